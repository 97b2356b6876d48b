/*
 * Builds the program's fixed table of addresses once and derives the donation page and link label
 * host names from address text.
 */
#include "app/WebAddresses.h"

#include <QUrl>

const WebAddresses& webAddresses()
{
    // Built on the first call and shared by every later one, so the returned reference stays valid
    // between calls. The named fields must keep the order the struct declares them in.
    static const WebAddresses addresses{
        .helpPage = QStringLiteral("http://www.larkbyte.com/velko-crc32/help.html"),
        .downloadPage = QStringLiteral("http://www.larkbyte.com/download.html"),
        .homePage = QStringLiteral("http://www.larkbyte.com/"),
        .donationButtonId = QStringLiteral("LB7QX4VELKO32"),
        .productSite = QStringLiteral("http://www.pennanttext.com/"),
        .makerSite = QStringLiteral("http://www.larkbyte.com/"),
        .share =
            {
                .twitterPrefix = QStringLiteral("https://twitter.com/home?status="),
                .facebookPrefix = QStringLiteral("https://www.facebook.com/sharer/sharer.php?u="),
                .googlePrefix = QStringLiteral("https://plus.google.com/share?url="),
                .linkedinPrefix = QStringLiteral("https://www.linkedin.com/shareArticle?mini=true&url="),
                .pinterestPrefix = QStringLiteral("http://pinterest.com/pin/create/button/?url="),
                .urlToShare = QStringLiteral("http://www.larkbyte.com"),
                .postPhotoUrlPinterest = QStringLiteral("http://www.larkbyte.com/images/velko-crc32-box.jpg"),
            },
    };
    return addresses;
}

QString WebAddresses::donationPage() const
{
    // The id is appended unescaped, so it must hold only characters valid in a query value.
    return QStringLiteral("https://www.paypal.com/cgi-bin/webscr?cmd=_s-xclick&hosted_button_id=") + donationButtonId;
}

QString hostOf(const QString& address)
{
    return QUrl(address).host();
}
