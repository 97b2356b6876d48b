#include "controls/share/ShareAddress.h"

#include <array>
#include <utility>

namespace {

SocialShareSettings& settingsSlot()
{
    static SocialShareSettings settings;
    return settings;
}

// Ascending code order; no replacement contains a character of the table,
// so the order does not change the result.
constexpr std::array<std::pair<char16_t, const char16_t*>, 19> kEscapes{{
    {u' ', u"%20"}, {u'!', u"%21"}, {u'#', u"%23"}, {u'$', u"%24"}, {u'&', u"%26"}, {u'\'', u"%27"}, {u'(', u"%28"},
    {u')', u"%29"}, {u'*', u"%2A"}, {u'+', u"%2B"}, {u',', u"%2C"}, {u'/', u"%2F"}, {u':', u"%3A"},  {u';', u"%3B"},
    {u'=', u"%3D"}, {u'?', u"%3F"}, {u'@', u"%40"}, {u'[', u"%5B"}, {u']', u"%5D"},
}};

// Cuts to limit UTF-16 units, but never keeps the first half of a surrogate
// pair alone: half a character cannot be handed on as text.
QString cutTo(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype n = limit;
    if (n > 0 && text.at(n - 1).isHighSurrogate() && text.at(n).isLowSurrogate())
        --n;
    return text.left(n);
}

}  // namespace

void setSocialShareSettings(const SocialShareSettings& settings)
{
    settingsSlot() = settings;
}

const SocialShareSettings& socialShareSettings()
{
    return settingsSlot();
}

QString EncodeForUrl(const QString& text)
{
    QString result = text;
    for (const auto& [ch, escape] : kEscapes)
        result.replace(QChar(ch), QString::fromUtf16(escape));
    return result;
}

QString composeShareAddress(const QString& network, const SocialShareSettings& settings, const ShareTexts& texts)
{
    if (network == u"twitter") {
        const QString address =
            settings.twitterPrefix + texts.urlToShare + QLatin1Char(' ') + EncodeForUrl(texts.postMessageTwitter);
        return cutTo(address, kTwitterAddressLimit);
    }
    if (network == u"facebook")
        return settings.facebookPrefix + texts.urlToShare;
    if (network == u"google")
        return settings.googlePrefix + texts.urlToShare;
    if (network == u"linkedin")
        return settings.linkedinPrefix + texts.urlToShare + QStringLiteral("&title=") +
               EncodeForUrl(texts.postTitleLinkedIn) + QStringLiteral("&summary=") +
               EncodeForUrl(texts.postMessageLinkedin);
    if (network == u"pinterest")
        return settings.pinterestPrefix + texts.urlToShare + QStringLiteral("&media=") + texts.postPhotoUrlPinterest +
               QStringLiteral("&description=") + EncodeForUrl(texts.postMessagePinterest);
    return {};
}
