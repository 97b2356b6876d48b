#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/Checklist.h"

// A checksum list's OpenPGP signature, checked before its lines are read: a
// detached signature (named, or beside the list) or a clear-signed list's
// own. The list is read once, so the bytes verified are the bytes whose lines
// are checked; of a clear-signed list with a good signature only the signed
// part is read.
namespace crcsum {

// Whether this build checks signatures (the Windows build has no verifier).
bool signaturesChecked();

struct ListSignatureRequest {
    std::optional<std::string> signature;  // --signature
    std::vector<std::string> keyrings;     // --keyring, in order
    bool asked = false;                    // a signature option was given: a list without one is said so
};

struct SignedList {
    enum class Trust {
        Unsigned,  // no signature and none asked for: nothing is said
        Good,      // signed by a key the person trusts, and the list is the signed one
        Bad,       // the signature does not match the list: nothing listed may be trusted
        Other,     // no signature, or one that cannot be relied on or checked: the words say which
    };
    Trust trust = Trust::Unsigned;
    std::vector<std::string> notes;  // key files skipped, in words
    std::string status;              // the verdict in words ("the list is signed by ..."); empty when Unsigned
    ReadFn read;                     // the text whose lines are read
};

// `source` reads the list named `listPath` ("-": standard input). A list
// typed on a terminal is read line by line as before unless a signature is
// named for it.
SignedList checkListSignature(const std::string& listPath, ReadFn source, bool typed,
                              const ListSignatureRequest& request);

}  // namespace crcsum
