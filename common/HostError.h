#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// A failure of a host operation: the error number and its description, as the
// form host's error object reports them. Plain C++ so the engine can raise it
// without depending on the window system.
struct HostError : std::runtime_error {
    HostError(std::int32_t number, std::string description)
        : std::runtime_error(description), Number(number), Description(std::move(description)) {}

    std::int32_t Number;
    std::string Description;
};

// The host's own error numbers (as opposed to operating-system errno values).
namespace HostErrors {
inline constexpr std::int32_t SubscriptOutOfRange = 9;
inline constexpr std::int32_t InvalidProcedureCall = 5;
inline constexpr std::int32_t InputPastEndOfFile = 62;
}  // namespace HostErrors
