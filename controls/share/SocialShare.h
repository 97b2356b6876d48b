#pragma once

#include "controls/share/ShareAddress.h"

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

class PropertyBag;
class ShareImage;

// A strip of five share buttons (Twitter, Facebook, Google, LinkedIn,
// Pinterest). A pointer move over the strip picks the network under it and
// shows its tooltip; a click opens that network's share page for UrlToShare.
class SocialShare : public QWidget {
    Q_OBJECT

public:
    // The eleven persisted properties, in the order they are initialised,
    // read and written.
    enum Property : int {
        TooltipTwitterProperty,
        TooltipFacebookProperty,
        TooltipGoogleProperty,
        TooltipLinkedinProperty,
        TooltipPinterestProperty,
        PostMessageTwitterProperty,
        PostMessagePinterestProperty,
        PostMessageLinkedinProperty,
        PostTitleLinkedInProperty,
        PostPhotoUrlPinterestProperty,
        UrlToShareProperty,
        PropertyCount
    };

    // Property-bag key (the property's name, letter for letter) and default.
    static QString propertyName(Property p);
    static QString defaultValue(Property p);

    // The network key for a pointer at ratio r of the image's width.
    static QString networkAt(float r);
    // The name of the strip's button at band (0 to 4, left to right), as
    // screen readers say it: "Twitter", "Facebook", ...
    static QString networkName(int band);

    // The strip picture and the hand cursor, from the program's resources.
    static constexpr const char* kPicturePath = ":/velko/share-strip.jpg";
    static constexpr const char* kCursorPath = ":/velko/hand-cursor.png";

    explicit SocialShare(QWidget* parent = nullptr);

    // Host notifications of a new or loaded instance.
    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    // Write-only: accepted, kept nowhere, announced.
    void setCaption(const QString& value);
    void setForeColor(std::uint32_t value);

    QString value(Property p) const { return values_[p]; }
    // Stores the text, then announces the change by the property's name.
    void setValue(Property p, const QString& text);

    QString TooltipTwitter() const { return value(TooltipTwitterProperty); }
    void setTooltipTwitter(const QString& v) { setValue(TooltipTwitterProperty, v); }
    QString TooltipFacebook() const { return value(TooltipFacebookProperty); }
    void setTooltipFacebook(const QString& v) { setValue(TooltipFacebookProperty, v); }
    QString TooltipGoogle() const { return value(TooltipGoogleProperty); }
    void setTooltipGoogle(const QString& v) { setValue(TooltipGoogleProperty, v); }
    QString TooltipLinkedin() const { return value(TooltipLinkedinProperty); }
    void setTooltipLinkedin(const QString& v) { setValue(TooltipLinkedinProperty, v); }
    QString TooltipPinterest() const { return value(TooltipPinterestProperty); }
    void setTooltipPinterest(const QString& v) { setValue(TooltipPinterestProperty, v); }
    QString PostMessageTwitter() const { return value(PostMessageTwitterProperty); }
    void setPostMessageTwitter(const QString& v) { setValue(PostMessageTwitterProperty, v); }
    QString PostMessagePinterest() const { return value(PostMessagePinterestProperty); }
    void setPostMessagePinterest(const QString& v) { setValue(PostMessagePinterestProperty, v); }
    QString PostMessageLinkedin() const { return value(PostMessageLinkedinProperty); }
    void setPostMessageLinkedin(const QString& v) { setValue(PostMessageLinkedinProperty, v); }
    QString PostTitleLinkedIn() const { return value(PostTitleLinkedInProperty); }
    void setPostTitleLinkedIn(const QString& v) { setValue(PostTitleLinkedInProperty, v); }
    QString PostPhotoUrlPinterest() const { return value(PostPhotoUrlPinterestProperty); }
    void setPostPhotoUrlPinterest(const QString& v) { setValue(PostPhotoUrlPinterestProperty, v); }
    QString UrlToShare() const { return value(UrlToShareProperty); }
    void setUrlToShare(const QString& v) { setValue(UrlToShareProperty, v); }

    // The network last under the pointer; empty until the first move.
    QString SelectedNetwork() const { return selectedNetwork_; }

    // The address a click opens now (empty before the first move).
    QString shareAddress() const;

    ShareImage* IMG() const { return img_; }

signals:
    // The property-changed notification to the container, by name.
    void PropertyChanged(const QString& name);

private:
    void onImgMouseMove(int button, int shift, float x, float y);
    void onImgClick();
    void OpenShareUrl(const QString& address);

    std::array<QString, PropertyCount> values_;
    QString selectedNetwork_;
    ShareImage* img_;
};
