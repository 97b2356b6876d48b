#pragma once

#include <string>
#include <string_view>

#include "signature/Verifier.h"

// The words a person reads about a signature check, the same in the window's
// box (after "SHA-256 from SHA256SUMS matches; ") and on the command line.
namespace signature {

// What the signature is about, as the words name it.
enum class Subject { List, File, PastedText };

// One clause, beginning in lower case, without a final stop:
//   "the list is signed by NAME (FINGERPRINT)"
//   "BAD signature: SHA256SUMS.sign does not match the list; do not trust the list or the files it names"
//   "the list is signed by a key you have not added (FINGERPRINT); to trust it, add the key's file to
//    ~/.local/share/velko-crc32/keys"
//   "the signature cannot be checked: gpgv is not installed (Debian package gpgv)"
std::string describe(const SignatureResult& result, Subject subject);

// A fingerprint in groups of four, as publishers print it for comparing by
// eye: "DF9B 9C49 EAA9 2984 ..."; other text as it is.
std::string groupedFingerprint(std::string_view fingerprint);

// `path` with the home folder written as "~".
std::string homeShortened(const std::string& path, const char* home);

}  // namespace signature
