#pragma once

#include <QString>

#include "controls/share/ShareAddress.h"

// Every web address the program opens, in one place. They are settings of
// the program, not of the person: nothing changes them at run time.
struct WebAddresses {
    // Link labels of the main window.
    QString helpPage;
    QString downloadPage;
    QString homePage;
    QString donationButtonId;
    QString donationPage() const;  // the hosted donation button's page

    // Link labels of the products window.
    QString productSite;  // the product in the top two banners
    QString makerSite;

    // The share strip: endpoint prefixes (scheme, host, path and query key)
    // and the defaults of the address and picture it shares, handed to the
    // control as they stand.
    SocialShareSettings share;
};

const WebAddresses& webAddresses();

// The host name a link label shows for an address such as "http://host/".
QString hostOf(const QString& address);
