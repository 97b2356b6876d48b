/*
 * Holds the first file's digests with a stamp taken when they were handed over, and judges a
 * published checksum by them. Digests from a later read join only if the stamps before and after
 * it both equal the first.
 */
#include "app/PublishedChecksum.h"

#include <algorithm>

// The sink keeps the address of set_, so it must not be used after this collector is gone.
PublishedChecksum::Collector::Collector(const std::vector<DigestAlgorithm>& algorithms)
    : set_(algorithms),
      sink_{[](void* context, const std::uint8_t* data, std::size_t size) {
                static_cast<DigestSet*>(context)->update(data, size);
            },
            &set_}
{
}

void PublishedChecksum::forget()
{
    path_.clear();
    rereadable_ = false;
    known_ = false;
    stamp_.reset();
    digests_.clear();
}

void PublishedChecksum::rememberFirstFile(const QByteArray& path, bool rereadable, Collector* collected)
{
    forget();
    path_ = path;
    rereadable_ = rereadable;
    known_ = true;
    // stampNow() reads path_, so the path is set first.
    stamp_ = stampNow();
    if (collected)
        digests_ = collected->finish();
}

Standing PublishedChecksum::standing(const PublishedDigest& digest) const
{
    if (!known_)
        return ::standing(digest.algorithms, digest.digits, {});
    return ::standing(digest.algorithms, digest.digits, digests_);
}

std::optional<FileStamp> PublishedChecksum::stampNow() const
{
    return path_.isEmpty() ? std::nullopt : fileStamp(path_.toStdString());
}

// A missing stamp_ is refused explicitly: empty optionals compare equal, so three failed stamps
// would otherwise pass as an unchanged file.
bool PublishedChecksum::addDigests(const std::optional<FileStamp>& before, const std::optional<FileStamp>& after,
                                   Collector& collected)
{
    std::vector<DigestValue> more = collected.finish();
    // Other bytes than those of the first checksum say nothing of it.
    if (!known_ || !stamp_ || before != stamp_ || after != stamp_)
        return false;
    // An algorithm already held keeps its value: with SHA-256 held, SHA-256 and SHA-512 arriving
    // add only SHA-512.
    for (DigestValue& v : more)
        if (std::none_of(digests_.begin(), digests_.end(),
                         [&v](const DigestValue& d) { return d.algorithm == v.algorithm; }))
            digests_.push_back(std::move(v));
    return true;
}
