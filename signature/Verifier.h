#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "signature/KeySet.h"
#include "signature/Trust.h"
#include "signature/Verdict.h"

// Checking the OpenPGP signature of a checksum list or of a file with
// Debian's gpgv, the verifier apt uses, against the keys the person added.
// No cryptography of our own: gpgv decides, and its machine-readable status
// lines are read into a value. Every call is self-contained (a private
// temporary folder, removed before it returns) and may run on any thread;
// for a window, run it on a worker thread and post the result back.
namespace signature {

struct SignatureResult {
    Verdict verdict = Verdict::NoSignature;
    SignerInfo signer;               // the good signer, or the one the verdict is about
    std::string signatureName;       // the signature file's name (no folder), for words
    std::string detail;              // what failed, in words ("No such file or directory")
    std::vector<std::string> notes;  // key files skipped, in words
    std::string keyFolder;           // where keys are added (for the words of UnknownKey)
    // The bytes the signature covers, for the caller to read checksums from:
    // a clear-signed text's signed part as gpgv wrote it out, or a detached
    // list's bytes as verified. Empty unless the verdict is Good.
    std::string signedText;
    bool good() const { return verdict == Verdict::Good; }
    Trust trust() const { return trustOf(verdict); }
};

struct VerifyOptions {
    KeySources keys;
    // gpgv's longest run; a file's own signature adds time for its size.
    std::chrono::milliseconds timeout{10'000};
    // The folders searched for gpgv, as PATH lists them; nothing means this
    // process's PATH.
    std::optional<std::string> searchPath;
    // A stop request ends the run (gpgv is killed) with Verdict::Stopped.
    std::stop_token stop;
};

// Limits beyond any real signature or checksum list.
inline constexpr std::uint64_t kMaxSignatureBytes = 1u << 20;
inline constexpr std::uint64_t kMaxSignedTextBytes = 16u << 20;

// A detached signature (the file at signaturePath, binary or armored) of a
// checksum list's bytes. The caller reads the list once and passes those
// bytes: they are the ones verified and, when good, handed back in
// signedText, so the checksums read are the signed ones.
SignatureResult verifyDetached(std::string_view data, const std::string& signaturePath, const VerifyOptions& options);

// A detached signature of a file itself (file.iso.sig): gpgv reads the file
// through a descriptor we opened, so the file's name never reaches it.
SignatureResult verifyFileSignature(const std::string& filePath, const std::string& signaturePath,
                                    const VerifyOptions& options);

// A clear-signed text (a file's bytes, or a block the person pasted). When
// good, signedText holds only the signed part, as gpgv wrote it out: text
// before or after the signed block, or a second block, never reaches it.
// `name` is the list's file name, or words for a pasted text, for the result.
SignatureResult verifyClearSigned(std::string_view text, std::string_view name, const VerifyOptions& options);

}  // namespace signature
