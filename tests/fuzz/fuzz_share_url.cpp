// Fuzzes the share strip's percent-encoding and address composition.
// Input: byte 0 picks the network, the rest is UTF-8 split at NUL bytes into
// UrlToShare, the Twitter, Pinterest and LinkedIn messages, the LinkedIn title
// and the picture address (missing fields are empty).
#include "controls/share/ShareAddress.h"
#include "tests/share/ShareTestSettings.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QString kReserved = QStringLiteral(" !#$&'()*+,/:;=?@[]");

// An independent encoder: one pass, character by character.
QString referenceEncode(const QString& text)
{
    static const char* const kHex = "0123456789ABCDEF";
    QString out;
    for (QChar c : text) {
        if (kReserved.contains(c)) {
            out += QLatin1Char('%');
            out += QLatin1Char(kHex[c.unicode() >> 4]);
            out += QLatin1Char(kHex[c.unicode() & 0xF]);
        } else {
            out += c;
        }
    }
    return out;
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

const SocialShareSettings& settings()
{
    static const SocialShareSettings s = testShareSettings();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char* const kNetworks[] = {"twitter", "facebook", "google", "linkedin", "pinterest", "", "other"};
    const QString network = QString::fromLatin1(kNetworks[data[0] % 7]);
    const QStringList fields =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)).split(QChar(u'\0'));
    auto field = [&](int i) { return i < fields.size() ? fields.at(i) : QString(); };
    const ShareTexts texts{
        .urlToShare = field(0),
        .postMessageTwitter = field(1),
        .postMessagePinterest = field(2),
        .postMessageLinkedin = field(3),
        .postTitleLinkedIn = field(4),
        .postPhotoUrlPinterest = field(5),
    };

    // Encoding: matches the reference, leaves no reserved character, and is
    // idempotent.
    for (const QString& text : fields) {
        const QString encoded = EncodeForUrl(text);
        check(encoded == referenceEncode(text));
        for (QChar c : encoded)
            check(!kReserved.contains(c));
        check(EncodeForUrl(encoded) == encoded);
    }

    const QString address = composeShareAddress(network, settings(), texts);
    const SocialShareSettings& s = settings();
    if (network == u"twitter") {
        const QString whole =
            s.twitterPrefix + texts.urlToShare + QLatin1Char(' ') + EncodeForUrl(texts.postMessageTwitter);
        check(address.size() <= kTwitterAddressLimit);
        check(whole.startsWith(address));
        // Cut only when too long, and by at most half a surrogate pair more.
        check(whole.size() <= kTwitterAddressLimit ? address == whole : address.size() >= kTwitterAddressLimit - 1);
        check(address.isEmpty() || !address.back().isHighSurrogate() || whole.size() == address.size());
    } else if (network == u"facebook") {
        check(address == s.facebookPrefix + texts.urlToShare);
    } else if (network == u"google") {
        check(address == s.googlePrefix + texts.urlToShare);
    } else if (network == u"linkedin") {
        check(address == s.linkedinPrefix + texts.urlToShare + QStringLiteral("&title=") +
                             referenceEncode(texts.postTitleLinkedIn) + QStringLiteral("&summary=") +
                             referenceEncode(texts.postMessageLinkedin));
    } else if (network == u"pinterest") {
        check(address == s.pinterestPrefix + texts.urlToShare + QStringLiteral("&media=") +
                             texts.postPhotoUrlPinterest + QStringLiteral("&description=") +
                             referenceEncode(texts.postMessagePinterest));
    } else {
        check(address.isEmpty());
    }
    return 0;
}
