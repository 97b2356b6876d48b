#pragma once

#include <string>

// What a signature check found, as a value the window and the command line
// both turn into their words.
namespace signature {

enum class Verdict {
    Good,               // signed by a key the person added, and the bytes are the signed ones
    Bad,                // the signature does not match: the list or file was changed
    UnknownKey,         // signed by a key the person has not added
    ExpiredKey,         // made by a key that has expired
    ExpiredSignature,   // the signature itself has expired
    RevokedKey,         // made by a key its owner revoked
    Unsupported,        // gpgv cannot check it (an unknown or refused algorithm, such as SHA-1)
    NotSignature,       // no signature in it: garbage, cut short, or another kind of OpenPGP data
    NoSignature,        // no signature found beside the list or file (set by callers)
    Unreadable,         // the signature or the signed data cannot be read
    TooLarge,           // the signature (or the clear-signed text) is larger than any real one
    KeyringUnreadable,  // a keyring the person named cannot be used
    VerifierMissing,    // gpgv is not installed
    VerifierTimedOut,   // gpgv did not finish in time and was stopped
    VerifierFailed,     // gpgv could not start, crashed, or said too much
    Stopped,            // the caller asked to stop (a newer check overtook this one)
};

// One signature's finding, for the person's words.
struct SignerInfo {
    std::string userId;       // "Debian CD signing key <debian-cd@lists.debian.org>"; may be empty
    std::string fingerprint;  // the primary key's full fingerprint, upper-case hex; or a long key id
};

}  // namespace signature
