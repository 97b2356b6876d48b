#pragma once

#include "engine/Digest.h"
#include "engine/FileCrc32.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Checksums that download pages publish (MD5, SHA-1, SHA-2, SHA-3,
// BLAKE2b) in the clipboard box, verified against the first file's bytes.
// It remembers the first file (its path, its CRC-32, whether it can be read
// again) and the digests computed of it, and says the verdict in words. A
// verdict is only ever given from digests of bytes that were read: until
// then, or when they cannot be had, the box stays neutral.
class PublishedChecksum {
public:
    struct Verdict {
        std::uint32_t color;  // green, red, or the neutral button face
        QString words;        // tooltip and description: "SHA-256 matches"
    };

    // Digests of one read's bytes. Each read owns its own, so a read that
    // a newer command overtook never feeds what the newer one keeps.
    class Collector {
    public:
        explicit Collector(const std::vector<DigestAlgorithm>& algorithms);
        Collector(const Collector&) = delete;  // the sink points into it
        Collector& operator=(const Collector&) = delete;
        const ByteSink* sink() const { return &sink_; }
        std::vector<DigestValue> finish() { return set_.finish(); }

    private:
        DigestSet set_;
        ByteSink sink_;
    };

    // The algorithms a text names by its length: exactly 32, 40, 56, 64, 96
    // or 128 hex digits and nothing else; empty for any other text, which
    // is judged as a CRC-32.
    static std::vector<DigestAlgorithm> candidates(const QString& text);
    // A collector for text's algorithms; null when text is no long checksum.
    static std::unique_ptr<Collector> collectorFor(const QString& text);

    // A new first file is on its way (or none): everything known is void.
    void forget();
    // The first file's read ended with crc. rereadable: it had a size, so it
    // can be read again for another algorithm. What the read's collector (if
    // any) computed is kept.
    void rememberFirstFile(const QByteArray& path, const QString& crc, bool rereadable, Collector* collected);

    // The verdict for text when every algorithm it may name is known.
    std::optional<Verdict> knownVerdict(const QString& text) const;
    // Why text cannot be verified by reading the first file again (no first
    // file, or one that cannot be read again); empty when it can.
    QString whyNotVerifiable(const QString& text) const;
    const QByteArray& firstPath() const { return path_; }

    // A later read of the first file for text's algorithms ended, with crc
    // as the CRC-32 of the same bytes. Its digests count only if that is the
    // first file's CRC-32 (the file did not change since); the verdict.
    Verdict addDigests(const QString& text, const QString& crc, Collector& collected);

    static Verdict neutral(const QString& words);
    // "SHA-256", or "SHA-256 or SHA3-256".
    static QString names(const std::vector<DigestAlgorithm>& algorithms);

private:
    QByteArray path_;
    QString crc_;
    bool rereadable_ = false;
    bool known_ = false;  // a first file is remembered
    std::vector<DigestValue> digests_;
};
