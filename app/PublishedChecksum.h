#pragma once

#include "engine/Candidates.h"
#include "engine/Digest.h"
#include "engine/ListedFile.h"
#include "engine/FileReader.h"
#include "engine/FileStamp.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// What is known of the first file for the checksums download pages publish
// (MD5, SHA-1, SHA-2, SHA-3, BLAKE2b): its path, whether it can be read
// again, its stamp, and the digests computed of its bytes. A verdict is only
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

    // A new first file is on its way (or none): everything known is void.
    void forget();
    // The first file's read ended. rereadable: it had a size, so it
    // can be read again for another algorithm; its stamp from then tells
    // whether it is still the file that was read. What the read's collector
    // (if any) computed is kept.
    void rememberFirstFile(const QByteArray& path, bool rereadable, Collector* collected);
    // The stamp the first file has now; nothing when it cannot be had.
    std::optional<FileStamp> stampNow() const;

    bool known() const { return known_; }
    bool rereadable() const { return rereadable_; }
    const QByteArray& firstPath() const { return path_; }
    // What the digests known so far say of a published checksum; nothing
    // is known before the first file was read.
    Standing standing(const PublishedDigest& digest) const;

    // A later read of the first file ended; before and after are the
    // file's stamps from just before and just after it. Its digests count
    // only if the file was the one first read all along; false when it has
    // changed since.
    bool addDigests(const std::optional<FileStamp>& before, const std::optional<FileStamp>& after,
                    Collector& collected);

private:
    QByteArray path_;
    bool rereadable_ = false;
    bool known_ = false;  // a first file is remembered
    std::optional<FileStamp> stamp_;
    std::vector<DigestValue> digests_;
};
