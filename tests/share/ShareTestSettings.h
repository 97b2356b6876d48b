/*
 * Supplies the fixed settings and texts from which the share tests' expected addresses are written
 * out.
 */
#pragma once

#include "controls/share/ShareAddress.h"

// Share pages and defaults of the tests' own; the Twitter prefix keeps the
// program's length of 32 characters.
inline SocialShareSettings testShareSettings()
{
    // Designated initialisers must follow the order in which the struct declares its members.
    // Changing the length of the shared address, now 22 characters, shifts the positions the
    // Twitter cut tests count on.
    return {
        .twitterPrefix = QStringLiteral("https://twitter.com/home?status="),
        .facebookPrefix = QStringLiteral("https://www.facebook.com/sharer/sharer.php?u="),
        .googlePrefix = QStringLiteral("https://plus.google.com/share?url="),
        .linkedinPrefix = QStringLiteral("https://www.linkedin.com/shareArticle?mini=true&url="),
        .pinterestPrefix = QStringLiteral("http://pinterest.com/pin/create/button/?url="),
        .urlToShare = QStringLiteral("http://www.example.org"),
        .postPhotoUrlPinterest = QStringLiteral("http://www.example.org/box.jpg"),
    };
}

// The control's default texts.
inline ShareTexts defaultTexts()
{
    // Both addresses repeat those in testShareSettings(), so a strip that gets its defaults from
    // those settings agrees with these texts.
    return {
        .urlToShare = QStringLiteral("http://www.example.org"),
        .postMessageTwitter = QStringLiteral("Message to post to Twitter (140 characters max)."),
        .postMessagePinterest = QStringLiteral("Message to post to Pinterest"),
        .postMessageLinkedin = QStringLiteral("Message to post to LinkedIn."),
        .postTitleLinkedIn = QStringLiteral("LinkedIn share title"),
        .postPhotoUrlPinterest = QStringLiteral("http://www.example.org/box.jpg"),
    };
}
