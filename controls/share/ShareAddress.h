#pragma once

#include <QString>

// The share addresses of the strip, apart from any widget, so that they can
// be composed and checked without a window. Needs only QtCore.

// Where the five share pages live and what is shared by default. The program
// sets these once at start-up; the control itself knows no web address.
struct SocialShareSettings {
    // Scheme, host, path and query key of each network's share page; the
    // shared parts follow directly.
    QString twitterPrefix;
    QString facebookPrefix;
    QString googlePrefix;
    QString linkedinPrefix;
    QString pinterestPrefix;
    // Defaults of UrlToShare and PostPhotoUrlPinterest.
    QString urlToShare;
    QString postPhotoUrlPinterest;
};

void setSocialShareSettings(const SocialShareSettings& settings);
const SocialShareSettings& socialShareSettings();

// The texts a share address is made of: the control's properties.
struct ShareTexts {
    QString urlToShare;
    QString postMessageTwitter;
    QString postMessagePinterest;
    QString postMessageLinkedin;
    QString postTitleLinkedIn;
    QString postPhotoUrlPinterest;
};

// The finished Twitter address is cut to this many characters, escapes
// included.
inline constexpr qsizetype kTwitterAddressLimit = 140;

// Percent-encodes the space and the eighteen reserved characters (upper-case
// hex); every other character, "%" included, passes unchanged. Encoding an
// encoded text again changes nothing.
QString EncodeForUrl(const QString& text);

// The share address of one network ("twitter", "facebook", "google",
// "linkedin", "pinterest"); empty for any other key, the empty one included.
// UrlToShare and PostPhotoUrlPinterest go in as they stand; the message and
// title texts are encoded.
QString composeShareAddress(const QString& network, const SocialShareSettings& settings, const ShareTexts& texts);
