/*
 * Gives screen readers a tree for the share picture: one grouping with a button for each band,
 * though the bands are not widgets. ShareImageAccessible creates the band interfaces on demand and
 * keeps them until it is destroyed. Each band holds only its number and its parent, and asks the
 * ShareImage for position, focus and activation. Band numbers therefore have to mean the same in
 * the image's edges, in SocialShare's names and in the child index.
 */
#include "controls/share/ShareImageAccessible.h"

#include "controls/share/ShareImage.h"
#include "controls/share/SocialShare.h"

namespace {

// One button of the strip: it has no widget of its own, so it answers
// through its picture.
class ShareBandAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ShareBandAccessible(ShareImageAccessible* parent, int band) : parent_(parent), band_(band) {}

    bool isValid() const override { return parent_->isValid(); }
    // Null because no QObject stands for a single band; validity and window come from the parent
    // instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent_->window(); }
    QAccessibleInterface* parent() const override { return parent_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Button; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return QStringLiteral("Share on ") + SocialShare::networkName(band_);
        return {};
    }

    QRect rect() const override
    {
        ShareImage* image = parent_->image();
        const QRect local = image->bandRect(band_);
        // bandRect() is relative to the image, while accessibility clients expect screen
        // coordinates.
        return QRect(image->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        ShareImage* image = parent_->image();
        s.focusable = true;
        // Both conditions are needed: the image remembers its keyboard band after losing the
        // focus.
        s.focused = image->hasFocus() && image->keyboardBand() == band_;
        s.invisible = !image->isVisible();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt finds the press action through this cast; without it the band would appear as a
        // button that cannot be pressed.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // activateBand() announces the choice before the activation, so SocialShare has already
        // selected this network when it opens the address.
        if (name == pressAction())
            parent_->image()->activateBand(band_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Not owned; the parent outlives its bands because its destructor deletes them.
    ShareImageAccessible* parent_;
    int band_;
};

QAccessibleInterface* createInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String("ShareImage") && object && object->isWidgetType())
        if (auto* image = qobject_cast<ShareImage*>(object))
            return new ShareImageAccessible(image);
    return nullptr;
}

}  // namespace

ShareImageAccessible::ShareImageAccessible(ShareImage* image) : QAccessibleWidget(image, QAccessible::Grouping) {}

ShareImageAccessible::~ShareImageAccessible()
{
    // The bands were registered with Qt, so they are deleted by id, which also removes them from
    // Qt's registry.
    for (QAccessibleInterface* band : bands_)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(band));
}

void ShareImageAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(createInterface);
        return true;
    }();
    (void)installed;
}

ShareImage* ShareImageAccessible::image() const
{
    return static_cast<ShareImage*>(widget());
}

QString ShareImageAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return QStringLiteral("Share");
    return QAccessibleWidget::text(t);
}

int ShareImageAccessible::childCount() const
{
    return image()->bandCount();
}

QAccessibleInterface* ShareImageAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // Fills the list in order so that position and band number agree: a first call with index 2
    // creates bands 0, 1 and 2. Later calls return the same pointers, which indexOfChild() needs
    // for its comparison.
    while (bands_.size() <= index) {
        auto* band = new ShareBandAccessible(const_cast<ShareImageAccessible*>(this), int(bands_.size()));
        QAccessible::registerAccessibleInterface(band);
        bands_.append(band);
    }
    return bands_.at(index);
}

int ShareImageAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Going through child() means the search also creates the bands it passes.
    for (int i = 0; i < childCount(); ++i)
        if (this->child(i) == child)
            return i;
    return -1;
}

QAccessibleInterface* ShareImageAccessible::childAt(int x, int y) const
{
    const QPoint local = image()->mapFromGlobal(QPoint(x, y));
    // Neighbouring bands share a rounded edge but no pixel: with an edge at 0.31 and a width of
    // 310, the first covers x 0 to 95 and the second starts at 96.
    for (int i = 0; i < childCount(); ++i)
        if (image()->bandRect(i).contains(local))
            return child(i);
    return nullptr;
}

QAccessibleInterface* ShareImageAccessible::focusChild() const
{
    if (!image()->hasFocus())
        return nullptr;
    // Before a band is chosen keyboardBand() is -1, for which child() returns null.
    return child(image()->keyboardBand());
}
