#include "controls/share/SocialShare.h"

#include "controls/share/ShareImage.h"
#include "controls/share/ShareImageAccessible.h"
#include "platform/forms/PropertyBag.h"
#include "platform/forms/PropertyReaders.h"
#include "platform/services/PictureFile.h"
#include "platform/services/Shell.h"

#include <QCursor>
#include <array>
#include <QImage>
#include <QPixmap>

namespace {

// Design geometry in pixels (4665 x 690 twips; the image 4650 x 495 at 0, 60).
constexpr QSize kDesignSize(311, 46);
constexpr QRect kImageGeometry(0, 4, 310, 33);
// The fingertip of the hand cursor.
constexpr QPoint kCursorHotSpot(11, 1);

// Borders of the five bands as ratios of the image's width, in single
// precision like the ratio they are compared with.
constexpr float kTwitterBelow = 0.31f;
constexpr float kPinterestAbove = 0.826f;
constexpr float kFacebookBelow = 0.55f;
constexpr float kGoogleUpTo = 0.721f;

struct PropertyRow {
    const char* name;
    const char* fixedDefault;  // nullptr: taken from the program's settings
};

constexpr std::array<PropertyRow, SocialShare::PropertyCount> kProperties{{
    {"TooltipTwitter", "Share on twitter."},
    {"TooltipFacebook", "Share on Facebook."},
    {"TooltipGoogle", "Share on Google."},
    {"TooltipLinkedin", "Share on LinkedIn."},
    {"TooltipPinterest", "Share on Pinterest."},
    {"PostMessageTwitter", "Message to post to Twitter (140 characters max)."},
    {"PostMessagePinterest", "Message to post to Pinterest"},
    {"PostMessageLinkedin", "Message to post to LinkedIn."},
    {"PostTitleLinkedIn", "LinkedIn share title"},
    {"PostPhotoUrlPinterest", nullptr},
    {"UrlToShare", nullptr},
}};

// A network of the strip and the property holding its tooltip.
struct Band {
    const char* key;
    SocialShare::Property tooltip;
    const char* name;  // as screen readers say it
};
constexpr Band kTwitter{"twitter", SocialShare::TooltipTwitterProperty, "Twitter"};
constexpr Band kFacebook{"facebook", SocialShare::TooltipFacebookProperty, "Facebook"};
constexpr Band kGoogle{"google", SocialShare::TooltipGoogleProperty, "Google"};
constexpr Band kLinkedin{"linkedin", SocialShare::TooltipLinkedinProperty, "LinkedIn"};
constexpr Band kPinterest{"pinterest", SocialShare::TooltipPinterestProperty, "Pinterest"};
// Left to right on the picture.
constexpr std::array<const Band*, 5> kBands{&kTwitter, &kFacebook, &kGoogle, &kLinkedin, &kPinterest};

QCursor handCursor()
{
    const QPixmap pixmap = QPixmap::fromImage(readPictureFile(QString::fromLatin1(SocialShare::kCursorPath)));
    if (pixmap.isNull())
        return QCursor(Qt::PointingHandCursor);
    return QCursor(pixmap, kCursorHotSpot.x(), kCursorHotSpot.y());
}

// The first rule that holds picks the network.
const Band& bandAt(float r)
{
    if (r < kTwitterBelow)
        return kTwitter;
    if (r > kPinterestAbove)
        return kPinterest;
    if (r < kFacebookBelow)
        return kFacebook;
    if (r <= kGoogleUpTo)
        return kGoogle;
    return kLinkedin;
}

}  // namespace

QString SocialShare::propertyName(Property p)
{
    return QString::fromLatin1(kProperties.at(p).name);
}

QString SocialShare::defaultValue(Property p)
{
    if (p == PostPhotoUrlPinterestProperty)
        return socialShareSettings().postPhotoUrlPinterest;
    if (p == UrlToShareProperty)
        return socialShareSettings().urlToShare;
    return QString::fromLatin1(kProperties.at(p).fixedDefault);
}

QString SocialShare::networkAt(float r)
{
    return QString::fromLatin1(bandAt(r).key);
}

SocialShare::SocialShare(QWidget* parent) : QWidget(parent), img_(new ShareImage(this))
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    resize(kDesignSize);

    // The image keeps its place and size whatever the control's size.
    img_->setObjectName(QStringLiteral("IMG"));
    img_->setGeometry(kImageGeometry);
    img_->setPicture(readPictureFile(QString::fromLatin1(kPicturePath)));
    img_->setCursor(handCursor());
    connect(img_, &ShareImage::MouseMove, this, &SocialShare::onImgMouseMove);
    connect(img_, &ShareImage::Click, this, &SocialShare::onImgClick);
    // The keyboard and screen readers choose a button as a move over its
    // middle would, and activate it as a click does.
    img_->setBandEdges({0.0f, kTwitterBelow, kFacebookBelow, kGoogleUpTo, kPinterestAbove, 1.0f});
    connect(img_, &ShareImage::BandChosen, this, [this](int band) {
        const Band& chosen = *kBands.at(std::size_t(band));
        selectedNetwork_ = QString::fromLatin1(chosen.key);
        img_->setToolTipText(value(chosen.tooltip));
    });
    connect(img_, &ShareImage::BandActivated, this, &SocialShare::onImgClick);
    ShareImageAccessible::install();
}

QString SocialShare::networkName(int band)
{
    return band >= 0 && band < int(kBands.size()) ? QString::fromLatin1(kBands.at(std::size_t(band))->name) : QString();
}

void SocialShare::InitProperties()
{
    for (int p = 0; p < PropertyCount; ++p)
        values_[p] = defaultValue(Property(p));
}

void SocialShare::ReadProperties(const PropertyBag& bag)
{
    for (int p = 0; p < PropertyCount; ++p)
        values_[p] =
            PropertyReaders::readString(bag.ReadProperty(propertyName(Property(p)), defaultValue(Property(p))));
}

void SocialShare::WriteProperties(PropertyBag& bag) const
{
    for (int p = 0; p < PropertyCount; ++p)
        bag.WriteProperty(propertyName(Property(p)), values_[p], defaultValue(Property(p)));
}

void SocialShare::setCaption(const QString&)
{
    emit PropertyChanged(QStringLiteral("Caption"));
}

void SocialShare::setForeColor(std::uint32_t)
{
    emit PropertyChanged(QStringLiteral("ForeColor"));
}

void SocialShare::setValue(Property p, const QString& text)
{
    values_.at(p) = text;
    emit PropertyChanged(propertyName(p));
}

QString SocialShare::shareAddress() const
{
    const ShareTexts texts{
        .urlToShare = UrlToShare(),
        .postMessageTwitter = PostMessageTwitter(),
        .postMessagePinterest = PostMessagePinterest(),
        .postMessageLinkedin = PostMessageLinkedin(),
        .postTitleLinkedIn = PostTitleLinkedIn(),
        .postPhotoUrlPinterest = PostPhotoUrlPinterest(),
    };
    return composeShareAddress(selectedNetwork_, socialShareSettings(), texts);
}

// Every move picks the network and sets its tooltip, also when nothing
// changed; the tooltip text is read now, so a new text shows from here on.
void SocialShare::onImgMouseMove(int, int, float x, float)
{
    const float width = img_->widthInTwips();
    if (!(width > 0.0f))
        return;  // an image without width cannot be under the pointer
    const float r = x / width;
    const Band& band = bandAt(r);
    selectedNetwork_ = QString::fromLatin1(band.key);
    img_->setToolTipText(value(band.tooltip));
}

// The click acts on the network the last move left; it does no hit test.
// A click before any move has no network and so no address: opening an
// empty address would show nothing, so the shell is not asked at all.
void SocialShare::onImgClick()
{
    if (selectedNetwork_.isEmpty())
        return;
    OpenShareUrl(shareAddress());
}

// The control's own window asks, with the "open" verb; the outcome is not
// looked at.
// The opener is handed the top-level window: asked for a native handle, a
// child control would turn itself, its parents and its siblings native.
void SocialShare::OpenShareUrl(const QString& address)
{
    currentShell()->open(window(), QStringLiteral("open"), address);
}
