#pragma once

#include "signature/Verdict.h"

// How far a signature check lets a person rely on what was signed: the one
// value the window and the command line act on. Its words are describe()'s
// (SignatureWords.h), which name the signer, the key or what failed.
// Headers only, so that a build without a verifier (Windows) shares it.
namespace signature {

enum class Trust {
    Good,             // signed by a key the person added, over these very bytes
    Bad,              // the signature does not match: what it signs was changed
    KeyNotAdded,      // signed by a key the person has not added: the checksum alone decides
    Expired,          // the key or the signature has expired: never taken as good
    Revoked,          // the key's owner revoked it: never taken as good
    CannotBeChecked,  // no verifier, a damaged signature, a keyring that cannot be used, ...
    None,             // no signature at all
};

// The one mapping from what gpgv's report was judged to be.
constexpr Trust trustOf(Verdict verdict) {
    switch (verdict) {
        case Verdict::Good: return Trust::Good;
        case Verdict::Bad: return Trust::Bad;
        case Verdict::UnknownKey: return Trust::KeyNotAdded;
        case Verdict::ExpiredKey:
        case Verdict::ExpiredSignature: return Trust::Expired;
        case Verdict::RevokedKey: return Trust::Revoked;
        case Verdict::NoSignature: return Trust::None;
        case Verdict::Unsupported:
        case Verdict::NotSignature:
        case Verdict::Unreadable:
        case Verdict::TooLarge:
        case Verdict::KeyringUnreadable:
        case Verdict::VerifierMissing:
        case Verdict::VerifierTimedOut:
        case Verdict::VerifierFailed:
        case Verdict::Stopped: break;
    }
    return Trust::CannotBeChecked;
}

// Whether what was signed may be shown as verified: only a good signature.
constexpr bool vouches(Trust trust) { return trust == Trust::Good; }

}  // namespace signature
