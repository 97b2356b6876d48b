#pragma once

#include "signature/Trust.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The OpenPGP signature over what the clipboard box's checksum came from (a
// list beside the first file, a pasted clear-signed block) or over the first
// file itself, checked by gpgv (signature/) on a worker thread, so the
// window never waits for it. Each check has a stop request of its own: a
// newer check stops the older ones (their gpgv is killed), and what a
// stopped check found is never reported. The window's going stops them all
// and waits for their threads. A build without a verifier (Windows) starts
// none: nothing is ever found to check there.
class SignatureChecks {
public:
    // What the signature is over, as its words name it.
    enum class Subject { List, PastedText, File };

    struct Request {
        Subject subject = Subject::List;
        std::string bytes;          // List, PastedText: the text as read, which is verified
        std::string signaturePath;  // a detached signature; empty: bytes is clear-signed
        std::string filePath;       // File: the file it signs
        std::string name;           // a clear-signed list's name, for words
    };

    struct Outcome {
        signature::Trust trust = signature::Trust::CannotBeChecked;
        QString words;      // the signature's clause: "the list is signed by NAME (FINGERPRINT)"
        QStringList notes;  // key files skipped, in words
        // Of a good signature over a clear-signed text: whether what gpgv
        // wrote out as signed is, line for line, the signed part the box's
        // checksum was read from.
        bool covered = true;
    };
    using Done = std::function<void(const Outcome&)>;

    SignatureChecks();
    ~SignatureChecks();  // as shutdown()
    SignatureChecks(const SignatureChecks&) = delete;
    SignatureChecks& operator=(const SignatureChecks&) = delete;

    // Stops every check running and starts this one; done runs on this
    // thread, from its event loop, once the check has ended, unless it was
    // stopped before.
    void start(Request request, Done done);
    // Stops every check: nothing they find is reported.
    void stop();
    // Stops every check and waits for its thread (a few milliseconds: gpgv
    // is killed at once): the window is going.
    void shutdown();
    // Threads started and not yet joined.
    int threads() const { return static_cast<int>(runs_.size()); }

    // The signature published beside a list (LIST.sign, .gpg, .sig, .asc)
    // or a file (FILE.sig, .asc) in the same folder; nothing without a
    // verifier.
    static std::optional<std::string> besideList(const std::string& listPath);
    static std::optional<std::string> besideFile(const std::string& filePath);
    // Whether a text holds a clear-signed block; false without a verifier.
    static bool holdsClearSigned(std::string_view text);
    // The words for a list beside the file with no signature beside it
    // ("the list has no signature"); none without a verifier, which never
    // looks for one.
    static QString unsignedListWords();

private:
    struct Run;
    struct Found;
    // A check's end, on this thread.
    void finished(std::uint64_t id, const std::shared_ptr<Found>& found);

    std::vector<std::unique_ptr<Run>> runs_;
    std::uint64_t lastId_ = 0;
    // Where the workers post their findings; gone with this object, and with
    // it whatever was posted and not yet delivered.
    std::unique_ptr<QObject> context_;
};
