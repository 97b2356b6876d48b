#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// A failure of a host operation: the error number and its description, as the
// form host's error object reports them. Plain C++ below every layer, so the
// engine, the form host and the command line raise and read the same error.
struct HostError : std::runtime_error {
    HostError(std::int32_t number, std::string description)
        : std::runtime_error(description), Number(number), Description(std::move(description))
    {
    }

    std::int32_t Number;
    std::string Description;
};

// The host's own error numbers (as opposed to operating-system errno values),
// under the names the host gives them. Every number raised is named here.
namespace HostErrors {
inline constexpr std::int32_t InvalidProcedureCall = 5;
inline constexpr std::int32_t Overflow = 6;
inline constexpr std::int32_t SubscriptOutOfRange = 9;
inline constexpr std::int32_t TypeMismatch = 13;
inline constexpr std::int32_t FileNotFound = 53;
inline constexpr std::int32_t InputPastEndOfFile = 62;
// A control names a container that is not in its window.
inline constexpr std::int32_t ControlArrayElementDoesNotExist = 340;
inline constexpr std::int32_t InvalidPropertyValue = 380;
inline constexpr std::int32_t InvalidPicture = 481;
inline constexpr std::int32_t CantOpenClipboard = 521;
// A control of a kind the host does not know.
inline constexpr std::int32_t InvalidClassString = 711;
}  // namespace HostErrors
