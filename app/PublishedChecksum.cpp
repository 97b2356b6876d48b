#include "app/PublishedChecksum.h"

#include "platform/services/OleColor.h"

#include <QStringList>
#include <algorithm>

namespace {

std::string_view viewOf(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

}  // namespace

PublishedChecksum::Collector::Collector(const std::vector<DigestAlgorithm>& algorithms)
    : set_(algorithms),
      sink_{[](void* context, const std::uint8_t* data, std::size_t size) {
                static_cast<DigestSet*>(context)->update(data, size);
            },
            &set_}
{
}

std::vector<DigestAlgorithm> PublishedChecksum::candidates(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const auto found = longChecksumCandidates(viewOf(bytes));
    return {found.begin(), found.end()};
}

std::unique_ptr<PublishedChecksum::Collector> PublishedChecksum::collectorFor(const QString& text)
{
    const std::vector<DigestAlgorithm> algorithms = candidates(text);
    if (algorithms.empty())
        return nullptr;
    return std::make_unique<Collector>(algorithms);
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

PublishedChecksum::Verdict PublishedChecksum::neutral(const QString& words)
{
    return {OleColor::ButtonFace, words};
}

void PublishedChecksum::forget()
{
    path_.clear();
    crc_.clear();
    rereadable_ = false;
    known_ = false;
    digests_.clear();
}

void PublishedChecksum::rememberFirstFile(const QByteArray& path, const QString& crc, bool rereadable,
                                          Collector* collected)
{
    forget();
    path_ = path;
    crc_ = crc;
    rereadable_ = rereadable;
    known_ = true;
    if (collected)
        digests_ = collected->finish();
}

std::optional<PublishedChecksum::Verdict> PublishedChecksum::knownVerdict(const QString& text) const
{
    const std::vector<DigestAlgorithm> algorithms = candidates(text);
    if (!known_ || algorithms.empty())
        return std::nullopt;
    for (DigestAlgorithm a : algorithms)
        if (std::none_of(digests_.begin(), digests_.end(), [a](const DigestValue& v) { return v.algorithm == a; }))
            return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    if (const auto match = matchingDigest(viewOf(bytes), digests_))
        return Verdict{OleColor::Green, names({*match}) + QStringLiteral(" matches")};
    return Verdict{OleColor::Red, names(algorithms) + QStringLiteral(" does not match")};
}

QString PublishedChecksum::whyNotVerifiable(const QString& text) const
{
    const QString what = names(candidates(text));
    if (!known_)
        return what + QStringLiteral(" not verified: no file has been read");
    if (!rereadable_)
        return what + QStringLiteral(" not verified: the file cannot be read again");
    return {};
}

PublishedChecksum::Verdict PublishedChecksum::addDigests(const QString& text, const QString& crc, Collector& collected)
{
    std::vector<DigestValue> more = collected.finish();
    // Other bytes than those of the first checksum say nothing of it.
    if (!known_ || crc.compare(crc_, Qt::CaseInsensitive) != 0)
        return neutral(names(candidates(text)) +
                       QStringLiteral(" not verified: the file has changed since its checksum was taken"));
    for (DigestValue& v : more)
        if (std::none_of(digests_.begin(), digests_.end(),
                         [&v](const DigestValue& d) { return d.algorithm == v.algorithm; }))
            digests_.push_back(std::move(v));
    if (auto verdict = knownVerdict(text))
        return *verdict;
    return neutral(names(candidates(text)) + QStringLiteral(" not verified"));
}
