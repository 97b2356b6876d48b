/*
 * Turns a finished signature check into one English clause. The verdict picks the sentence, the
 * subject names what was signed, and the signer or the detail fills in the rest. Verdicts that
 * mean no check could be made share one ending built from the detail alone. Apart from reading
 * HOME to shorten the keys folder, the words depend only on the arguments.
 */
#include "signature/SignatureWords.h"

#include <cstdlib>

namespace signature {

namespace {

std::string subjectWords(Subject subject) {
    switch (subject) {
        case Subject::List: return "the list";
        case Subject::File: return "the file";
        case Subject::PastedText: return "the pasted text";
    }
    // The switch has no default, so a compiler can warn when a new subject lacks its words; this
    // line only serves a value outside the enum.
    return "the list";
}

// "NAME (FINGERPRINT)", or the fingerprint alone when the key has no user id.
std::string signerWords(const SignerInfo& signer) {
    const std::string fingerprint = groupedFingerprint(signer.fingerprint);
    if (signer.userId.empty()) return "the key " + fingerprint;
    return signer.userId + " (" + fingerprint + ")";
}

}  // namespace

std::string groupedFingerprint(std::string_view fingerprint) {
    // Only full fingerprints of 40 or 64 hex digits are split; a 16-digit key id passes unchanged.
    // Forty digits become ten groups with nine spaces, 49 characters.
    if (fingerprint.size() != 40 && fingerprint.size() != 64) return std::string(fingerprint);
    std::string out;
    for (std::size_t i = 0; i < fingerprint.size(); i += 4) {
        if (i) out += ' ';
        out += fingerprint.substr(i, 4);
    }
    return out;
}

std::string homeShortened(const std::string& path, const char* home) {
    if (!home || home[0] != '/') return path;
    std::string prefix(home);
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    // The slash after the prefix must be checked too: with home /home/me, /home/me/keys becomes
    // ~/keys but /home/me2/keys stays whole. The home folder itself, with nothing after it, also
    // stays as it is.
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 && path[prefix.size()] == '/')
        return std::string("~").append(path, prefix.size());
    return path;
}

std::string describe(const SignatureResult& result, Subject subject) {
    const std::string what = subjectWords(subject);
    const std::string signer = signerWords(result.signer);
    switch (result.verdict) {
        case Verdict::Good: return what + " is signed by " + signer;
        case Verdict::Bad:
            return "BAD signature: " + result.signatureName + " does not match " + what + "; do not trust " + what +
                   (subject == Subject::File ? "" : " or the files it names");
        case Verdict::UnknownKey: {
            const std::string folder = homeShortened(result.keyFolder, std::getenv("HOME"));
            // Only the fingerprint or key id is shown here, not a user id, because the key is not
            // among those added.
            return what + " is signed by a key you have not added (" + groupedFingerprint(result.signer.fingerprint) +
                   "); to trust it, add the key's file to " + (folder.empty() ? "the keys folder" : folder);
        }
        case Verdict::ExpiredKey:
            return what + "'s signature was made by " + signer + ", whose key has expired; do not rely on it";
        case Verdict::ExpiredSignature: return what + "'s signature by " + signer + " has expired; do not rely on it";
        case Verdict::RevokedKey:
            return what + " is signed by " + signer + ", whose key its owner has revoked; do not trust it";
        case Verdict::NoSignature: return what + " has no signature";
        case Verdict::Stopped: return "the signature check was stopped";
        // These verdicts say nothing about the signer; the reason is in `detail`, which must be
        // filled for the sentence to make sense.
        case Verdict::Unsupported:
        case Verdict::NotSignature:
        case Verdict::Unreadable:
        case Verdict::TooLarge:
        case Verdict::KeyringUnreadable:
        case Verdict::VerifierMissing:
        case Verdict::VerifierTimedOut:
        case Verdict::VerifierFailed: break;
    }
    return "the signature cannot be checked: " + result.detail;
}

}  // namespace signature
