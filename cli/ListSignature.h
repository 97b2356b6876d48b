#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/ChecksumList.h"
#include "signature/Trust.h"

// A checksum list's OpenPGP signature, checked before its lines are read: a
// detached signature (named, or beside the list) or a clear-signed list's
// own. The list is read once, so the bytes verified are the bytes whose lines
// are checked; of a clear-signed list only the signed part is ever read,
// whatever the verdict.
namespace crcsum {

// Whether this build checks signatures (the Windows build has no verifier).
bool signaturesChecked();

struct ListSignatureRequest {
    std::optional<std::string> signature;  // --signature
    std::vector<std::string> keyrings;     // --keyring, in order
    bool asked = false;                    // a signature option was given: a list without one is said so
};

// A list about to be checked: read from its start, its shape known.
struct ListToCheck {
    ListSource read;
    ListShape shape = ListShape::Plain;
};

struct SignedList {
    signature::Trust trust = signature::Trust::None;
    std::vector<std::string> notes;  // key files skipped, in words
    // The verdict in words ("the list is signed by ..."); empty when nothing
    // is said (no signature, and none asked for).
    std::string status;
    ListSource read;  // the text whose lines are read, from its start
    ListShape shape = ListShape::Plain;
};

// `list` is the list named `listPath` ("-": standard input).
SignedList checkListSignature(const std::string& listPath, ListToCheck list, const ListSignatureRequest& request);

}  // namespace crcsum
