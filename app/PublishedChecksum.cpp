/*
 * Holds the digests computed for the first file and compares a published digest with them.
 * rememberFirstFile replaces the whole record, standing sorts a digest's candidate algorithms by
 * what is known so far, and addDigests adds the results of a later read, provided the file's stamp
 * is still the remembered one.
 */
#include "app/PublishedChecksum.h"

#include <QStringList>
#include <algorithm>

// The sink carries the address of set_, so it is valid only while this collector stays alive and
// in place.
PublishedChecksum::Collector::Collector(const std::vector<DigestAlgorithm>& algorithms)
    : set_(algorithms),
      sink_{[](void* context, const std::uint8_t* data, std::size_t size) {
                static_cast<DigestSet*>(context)->update(data, size);
            },
            &set_}
{
}

QString PublishedChecksum::names(const std::vector<DigestAlgorithm>& algorithms)
{
    QStringList out;
    for (DigestAlgorithm a : algorithms) {
        const std::string_view name = digestDisplayName(a);
        out << QString::fromLatin1(name.data(), qsizetype(name.size()));
    }
    return out.join(QStringLiteral(" or "));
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
    // stampNow reads path_, so the path must be set first. An empty path gives no stamp, and
    // addDigests then refuses everything.
    stamp_ = stampNow();
    if (collected)
        digests_ = collected->finish();
}

// With two candidates of which only the first was computed and differs, the first lands in
// mismatched and the second in untried. Letter case is ignored; a different length is a mismatch.
PublishedChecksum::Standing PublishedChecksum::standing(const PublishedDigest& digest) const
{
    Standing s;
    for (DigestAlgorithm a : digest.algorithms) {
        const auto computed =
            std::find_if(digests_.begin(), digests_.end(), [a](const DigestValue& v) { return v.algorithm == a; });
        if (!known_ || computed == digests_.end())
            s.untried.push_back(a);
        else if (std::equal(computed->hex.begin(), computed->hex.end(), digest.digits.begin(), digest.digits.end(),
                            [](char x, char y) { return QChar::toLower(x) == QChar::toLower(y); }))
            s.match = a;
        else
            s.mismatched.push_back(a);
    }
    return s;
}

std::optional<FileStamp> PublishedChecksum::stampNow() const
{
    return path_.isEmpty() ? std::nullopt : fileStamp(path_.toStdString());
}

// Both stamps must equal the stored one, so a change during the read is caught too. The separate
// test of stamp_ matters because empty optionals compare equal.
bool PublishedChecksum::addDigests(const std::optional<FileStamp>& before, const std::optional<FileStamp>& after,
                                   Collector& collected)
{
    std::vector<DigestValue> more = collected.finish();
    // Other bytes than those of the first checksum say nothing of it.
    if (!known_ || !stamp_ || before != stamp_ || after != stamp_)
        return false;
    // A digest already held for an algorithm is kept and the new one dropped, so each added
    // algorithm appears once.
    for (DigestValue& v : more)
        if (std::none_of(digests_.begin(), digests_.end(),
                         [&v](const DigestValue& d) { return d.algorithm == v.algorithm; }))
            digests_.push_back(std::move(v));
    return true;
}
