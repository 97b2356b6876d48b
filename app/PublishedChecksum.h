#pragma once

#include "engine/ChecksumLines.h"
#include "engine/Digest.h"
#include "engine/FileCrc32.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// What is known of the first file for the checksums download pages publish
// (MD5, SHA-1, SHA-2, SHA-3, BLAKE2b): its path, its CRC-32, whether it can
// be read again, and the digests computed of its bytes. A verdict is only
// ever given from digests of bytes that were read.
class PublishedChecksum {
public:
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

    // What the digests known so far say of a published checksum.
    struct Standing {
        std::optional<DigestAlgorithm> match;     // the algorithm that matches
        std::vector<DigestAlgorithm> untried;     // candidates not computed yet, most likely first
        std::vector<DigestAlgorithm> mismatched;  // computed and different
    };

    // A new first file is on its way (or none): everything known is void.
    void forget();
    // The first file's read ended with crc. rereadable: it had a size, so it
    // can be read again for another algorithm. What the read's collector (if
    // any) computed is kept.
    void rememberFirstFile(const QByteArray& path, const QString& crc, bool rereadable, Collector* collected);

    bool known() const { return known_; }
    bool rereadable() const { return rereadable_; }
    const QByteArray& firstPath() const { return path_; }
    Standing standing(const PublishedDigest& digest) const;

    // A later read of the first file ended, with crc as the CRC-32 of the
    // same bytes. Its digests count only if that is the first file's CRC-32
    // (the file did not change since); false when it has changed.
    bool addDigests(const QString& crc, Collector& collected);

    // "SHA-256", or "SHA-256 or SHA3-256".
    static QString names(const std::vector<DigestAlgorithm>& algorithms);

private:
    QByteArray path_;
    QString crc_;
    bool rereadable_ = false;
    bool known_ = false;  // a first file is remembered
    std::vector<DigestValue> digests_;
};
