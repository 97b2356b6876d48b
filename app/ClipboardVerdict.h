#pragma once

#include "app/ChecksumRows.h"
#include "app/PublishedChecksum.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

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
// had. An empty box is filled from a list beside a new first file.
class ClipboardVerdict {
public:
    using Checksum = ChecksumRows::Checksum;
    using Collector = PublishedChecksum::Collector;

    // box: the clipboard box; reference: the first checksum's box.
    ClipboardVerdict(Form& form, TextBox* box, TextBox* reference, ChecksumRows& rows);

    // The box's text changed (typed, pasted, set by a command).
    void textChanged();
    // A first file is chosen and about to be read: the box's digest is
    // verified against it from now on.
    void firstFileChosen(const QString& path);
    // For the first file's read: the box's most likely digest, computed by
    // the same read; null when the box holds none.
    std::unique_ptr<Collector> collectorForRead() const;
    // The first file's read ended with crc (Abandoned or Failed: nothing is
    // known of it).
    void firstFileRead(const QByteArray& path, const Checksum& crc, Collector* collected);
    // After a first checksum: a box that holds text is coloured.
    void judgeIfFilled();
    // Clear: nothing is known, nothing runs.
    void clear();

private:
    struct Judgement;

    QString firstName() const;
    // Whether text is the line this program put into the box from a list.
    bool fromList(const QString& text) const;
    // Only the algorithms this system computes stay candidates (Windows'
    // CNG lacks some, see engine/Digest.h); the others go to uncomputable.
    PublishedReading reading(const QString& text, std::vector<DigestAlgorithm>* uncomputable = nullptr) const;
    // "SHA-256", "SHA-256 from SHA256SUMS", "SHA-256 listed for other.iso".
    QString subject(const PublishedDigest& digest, const std::vector<DigestAlgorithm>& algorithms,
                    const QString& text) const;
    void judge();
    void show(std::uint32_t color, const QString& words);
    // Reads the first file again for algorithms of text's digest.
    void verify(const QString& text, const PublishedDigest& digest, std::vector<DigestAlgorithm> algorithms,
                const QString& waiting);
    void fillFromListBeside(const QString& path);

    Form& form_;
    TextBox* box_;
    TextBox* reference_;
    ChecksumRows& rows_;
    PublishedChecksum published_;
    QString chosenPath_;    // the first file chosen, read or being read
    bool reading_ = false;  // its first read is still on its way
    // The text this program put into the box from a list, and the list's
    // name; void once the box holds anything else.
    QString listText_;
    QString listName_;
};
