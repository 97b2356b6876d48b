#pragma once

#include "app/BoxVerdict.h"
#include "app/ChecksumRows.h"
#include "app/ListBeside.h"
#include "app/PublishedChecksum.h"
#include "app/SignatureChecks.h"
#include "app/VerdictWords.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class Form;
class TextBox;

// The one owner of the clipboard box's verdict. Every change of the box's
// text and every new first file overtakes whatever is still computed for
// the old ones, whatever the new judgement is, and a verdict is written
// only for the text and the first file it was computed for.
//
// A text is judged thus: a published checksum in any form people copy
// (readPastedChecksum) by the first file's digests, the most likely
// algorithm first and the others of its length only when it does not
// match; any other text by the checksum rule against the first checksum.
// Until a digest's verdict exists the box is neutral with words
// ("Verifying SHA-256 ..."), and neutral with the reason when it cannot be
// had; a text that gives two different checksums for the file is never
// green. An empty box is filled from a list beside a new first file.
//
// The signature over where the checksum came from (the list beside the
// file, a pasted clear-signed block) or, when there is none, over the first
// file itself (FILE.sig beside it) is checked on a worker thread, and its
// verdict joins the checksum's: its words follow the checksum's ("SHA-256
// from SHA256SUMS matches; the list is signed by NAME (FINGERPRINT)"); a
// BAD signature turns the box red whatever the checksum says; a signature
// that cannot be relied on or checked never lets it be green; one by a key
// not added leaves the checksum's colour; a list beside the file with no
// signature says so. Until it is known the box is never green. A new
// text or first file overtakes a check as it overtakes a digest.
class ClipboardVerdict {
public:
    using Checksum = ChecksumRows::Checksum;
    using Collector = PublishedChecksum::Collector;

    // The most text the box takes whole, in characters: far more than any
    // checksum list (a 100,000-line SHA256SUMS is about 8 MB). The box is
    // given one character more, so that a longer text, cut there, is known
    // to be too long: nothing in it is verified, and its words say so.
    static constexpr int kMostText = 16 * 1024 * 1024;

    // box: the clipboard box; reference: the first checksum's box.
    ClipboardVerdict(Form& form, TextBox* box, TextBox* reference, ChecksumRows& rows);

    // The box's text changed (typed, pasted, set by a command).
    void textChanged();
    // A first file is chosen and about to be read (path as shown, nativePath
    // its exact bytes): the box's digest is verified against it from now on.
    void firstFileChosen(const QString& path, const QByteArray& nativePath);
    // For the first file's read: the box's digests that read computes (the
    // most likely, or every candidate of a file that cannot be read again);
    // null when the box holds none.
    std::unique_ptr<Collector> collectorForRead() const;
    // The first file's read ended with crc (Abandoned or Failed: nothing is
    // known of it).
    void firstFileRead(const Checksum& crc, Collector* collected);
    // After a first checksum: a box that holds text is coloured.
    void judgeIfFilled();
    // Clear: nothing is known, nothing runs, no verdict.
    void clear();
    // The window is going: every signature check is stopped and its thread
    // joined.
    void shutdown();

private:
    // Tests wait for the signature checks through
    // tests/support/AppTestAccess.h.
    friend class AppTestAccess;

    // A signature check's verdict is awaited; its threads not yet joined.
    bool signaturePending() const { return signature_ && !signatureOutcome_; }
    int signatureThreads() const { return signatures_.threads(); }

    // The signature check the box and the first file call for.
    struct SignatureSubject {
        SignatureChecks::Subject subject = SignatureChecks::Subject::List;
        QString text;               // the box's text it is for (not for File)
        QString path;               // the first file
        std::string signaturePath;  // a detached signature; empty: clear-signed
        bool sameAs(const SignatureSubject& other) const;
    };
    // The checksum this program put into the box from a list beside the
    // first file.
    struct FromList {
        QString text;  // the box's text as put there
        ListBeside::Found found;
    };

    QString firstName() const;
    // Whether text is the line this program put into the box from a list.
    bool fromList(const QString& text) const;
    // The checksum text gives for the first file (the list's reading when
    // it is the list's line). Only the algorithms this system computes stay
    // candidates (Windows' CNG lacks some, see engine/Digest.h); the others
    // go to uncomputable.
    PublishedReading reading(const QString& text, std::vector<DigestAlgorithm>* uncomputable = nullptr) const;
    // "SHA-256", "SHA-256 from SHA256SUMS", "SHA-256 listed for other.iso".
    QString subject(const PublishedDigest& digest, const std::vector<DigestAlgorithm>& algorithms,
                    const QString& text) const;
    // Where a contradictory text came from, for its words.
    QString source(const QString& text) const;
    void judge();
    // The box's text is judged while no first checksum is there: it keeps
    // its colour, unless a digest for the file being read waits for that read.
    void judgeWithoutReference();
    void show(BoxVerdict verdict);
    // Keeps the colour the box has, without words of its own.
    void keep();
    // Reads the first file again for algorithms of text's digest.
    void verify(const QString& text, const PublishedDigest& digest, std::vector<DigestAlgorithm> algorithms,
                const QString& waiting);
    void fillFromListBeside(const QString& path);
    void forgetList();
    std::optional<SignatureSubject> wantedSignature() const;
    SignatureChecks::Request signatureRequest(const SignatureSubject& wanted) const;
    // Starts the check the box and the first file call for now, unless it
    // is the one already started (force: a new first file, whose list may
    // have changed).
    void checkSignature(bool force);
    void signatureFound(std::uint64_t ticket, const SignatureChecks::Outcome& outcome);
    // The checksum's verdict joined by the signature's, on the box.
    BoxVerdict joinedVerdict() const;
    void present();

    Form& form_;
    TextBox* box_;
    TextBox* reference_;
    ChecksumRows& rows_;
    PublishedChecksum published_;
    QString chosenPath_;      // the first file chosen, read or being read
    QByteArray chosenBytes_;  // its exact bytes
    bool reading_ = false;    // its first read is still on its way
    // Void once the box holds anything else.
    std::optional<FromList> list_;
    bool choosing_ = false;  // a first file is being chosen: its end starts the signature check
    // The checksum's own verdict, before the signature's joins it.
    BoxVerdict checksum_;
    SignatureChecks signatures_;
    std::optional<SignatureSubject> signature_;                 // the check started for the box now
    std::optional<SignatureChecks::Outcome> signatureOutcome_;  // its verdict, once known
    std::uint64_t signatureTicket_ = 0;
    // The last text read and what it gave (a long list is read once, not
    // at every step of judging it).
    struct Read {
        QString text;
        QString fileName;
        bool fromList = false;
        PublishedReading reading;
        std::vector<DigestAlgorithm> uncomputable;
    };
    mutable std::optional<Read> lastRead_;
};
