#include "app/SignatureChecks.h"

// A build without an OpenPGP verifier (Windows): no signature is ever found
// beside a list or a file, and no pasted text is taken as signed, so no check
// is ever started and the box's words are the checksum's alone.

struct SignatureChecks::Run {};
struct SignatureChecks::Found {};

SignatureChecks::SignatureChecks() = default;
SignatureChecks::~SignatureChecks() = default;

void SignatureChecks::start(Request, Done) {}
void SignatureChecks::stop() {}
void SignatureChecks::shutdown() {}
void SignatureChecks::finished(std::uint64_t, const std::shared_ptr<Found>&) {}

std::optional<std::string> SignatureChecks::besideList(const std::string&)
{
    return std::nullopt;
}

std::optional<std::string> SignatureChecks::besideFile(const std::string&)
{
    return std::nullopt;
}

bool SignatureChecks::holdsClearSigned(std::string_view)
{
    return false;
}

QString SignatureChecks::unsignedListWords()
{
    return QString();
}
