/*
 * Turns verdicts and their circumstances into the text and colour a result box shows, keeping no
 * state between calls. Sentences are built by nesting: algorithms() feeds subject(), whose result
 * fits the subject parameter of matches(), verifying(), notVerified() and their kin. joined() then
 * adds a further clause.
 */
#include "app/VerdictWords.h"

#include "engine/ChecksumList.h"
#include "platform/services/OleColor.h"

#include <QStringList>

std::uint32_t verdictColor(BoxVerdict::Kind kind)
{
    // There is no default, so a compiler that warns about unhandled enumerators points here when a
    // Kind is added. Kinds that decide nothing get the neutral colour.
    switch (kind) {
    case BoxVerdict::Kind::Match: return OleColor::Green;
    case BoxVerdict::Kind::Mismatch: return OleColor::Red;
    case BoxVerdict::Kind::None:
    case BoxVerdict::Kind::Pending:
    case BoxVerdict::Kind::Unverified:
    case BoxVerdict::Kind::Contradictory: break;
    }
    return OleColor::ButtonFace;
}

namespace VerdictWords {

QString plain(BoxVerdict::Kind kind)
{
    switch (kind) {
    case BoxVerdict::Kind::Match: return QStringLiteral("matches");
    case BoxVerdict::Kind::Mismatch: return QStringLiteral("does not match");
    default: return QString();
    }
}

QString of(const BoxVerdict& verdict)
{
    // A verdict with only its kind set, as the second file's comparison makes, falls back to the
    // plain words; a Pending one without words shows nothing.
    return verdict.words.isEmpty() ? plain(verdict.kind) : verdict.words;
}

QString algorithms(const std::vector<DigestAlgorithm>& algorithms)
{
    if (algorithms.empty())
        return QStringLiteral("CRC-32");
    QStringList out;
    for (DigestAlgorithm a : algorithms) {
        const std::string_view name = digestDisplayName(a);
        // A string_view need not end in a null, so the length is passed along.
        out << QString::fromLatin1(name.data(), qsizetype(name.size()));
    }
    return out.join(QStringLiteral(" or "));
}

QString subject(const std::vector<DigestAlgorithm>& digests, const QString& listName, const QString& listedFor)
{
    // Either part may be missing: with no list name, SHA-256 and other.iso give "SHA-256 listed
    // for other.iso".
    QString s = algorithms(digests);
    if (!listName.isEmpty())
        s += QStringLiteral(" from ") + listName;
    if (!listedFor.isEmpty())
        s += QStringLiteral(" listed for ") + listedFor;
    return s;
}

QString matches(const QString& subject)
{
    return subject + QStringLiteral(" matches");
}

QString doesNotMatch(const QString& subject)
{
    return subject + QStringLiteral(" does not match");
}

QString verifying(const QString& subject)
{
    return QStringLiteral("Verifying ") + subject + QStringLiteral(" ...");
}

QString thenVerifying(const QString& mismatched, const std::vector<DigestAlgorithm>& next)
{
    // mismatched is a bare subject: a finished sentence would say "does not match" twice. An empty
    // next reads as CRC-32.
    return doesNotMatch(mismatched) + QStringLiteral("; verifying ") + algorithms(next) + QStringLiteral(" ...");
}

QString notVerified(const QString& subject, const QString& reason)
{
    return subject + QStringLiteral(" not verified: ") + reason;
}

QString notVerifiedAfter(const QString& tried, const QString& subject, const QString& reason)
{
    // "SHA-256" tried, then "SHA3-256" with notComputedHere(), gives "SHA-256 does not match;
    // SHA3-256 not verified: this system does not compute it".
    return tried.isEmpty() ? notVerified(subject, reason)
                           : doesNotMatch(tried) + QStringLiteral("; ") + notVerified(subject, reason);
}

QString noFileRead()
{
    return QStringLiteral("no file has been read");
}

QString cannotBeReadAgain()
{
    return QStringLiteral("the file cannot be read again");
}

QString notComputedHere()
{
    return QStringLiteral("this system does not compute it");
}

QString fileChanged()
{
    return QStringLiteral("the file has changed since its checksum was taken");
}

QString notNamed(const QString& fileName)
{
    return QStringLiteral("the pasted list does not name ") + fileName;
}

QString tooLong(int most)
{
    // The division drops the remainder: 4194304 shows as 4, 1572864 as 1.
    return QStringLiteral(
               "not verified: the text is longer than the box takes whole (%1 MiB), far longer than any "
               "checksum list; it may have been cut")
        .arg(most / (1024 * 1024));
}

QString contradicts(const QString& source, const std::vector<DigestAlgorithm>& digests, const QString& fileName)
{
    QString s = source + QStringLiteral(" contradicts itself: it gives two different ") + algorithms(digests) +
                QStringLiteral(" checksums");
    if (!fileName.isEmpty())
        s += QStringLiteral(" for ") + fileName;
    return s;
}

QString checkingSignature(Signed what)
{
    // Indexed by the enumerator's value, so the order must follow Signed, and a new enumerator
    // needs its entry here.
    static const char* const kWhose[] = {"the list's", "the pasted text's", "the file's"};
    return QStringLiteral("checking ") + QLatin1String(kWhose[int(what)]) + QStringLiteral(" signature ...");
}

QString notWhatWasSigned(Signed what)
{
    // File would take the list's wording, but SignatureChecks reports file signatures as covered.
    return what == Signed::PastedText
             ? QStringLiteral("the checksum shown is not in the signed part of the pasted text; do not trust it")
             : QStringLiteral("the checksum shown is not in the signed part of the list; do not trust it");
}

QString outside(std::size_t lines)
{
    return QString::fromStdString(outsideWords(lines));
}

QString joined(const QString& words, const QString& clause)
{
    // The separator appears only between two non-empty parts.
    if (clause.isEmpty())
        return words;
    return words.isEmpty() ? clause : words + QStringLiteral("; ") + clause;
}

}  // namespace VerdictWords
