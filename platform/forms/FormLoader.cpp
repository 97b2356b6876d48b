/*
 * Turns a JSON window definition into a populated Form. Window-wide settings come first, then the
 * controls in the order the definition lists them, and last the steps that need finished controls:
 * pictures, icon, Tab order and resizer. Registered factories are consulted before the built-in
 * kinds, so a factory has to be registered before a definition that uses it is loaded.
 * Coordinates, font sizes and colours are range-checked before use. An error leaves as HostError
 * and nothing is rolled back, so the form then keeps whatever was already built.
 */
#include "platform/forms/FormLoader.h"

#include "common/HostError.h"
#include "platform/controls/AniGif.h"
#include "platform/controls/CheckBox.h"
#include "platform/controls/Label.h"
#include "platform/controls/PictureBox.h"
#include "platform/controls/Shape.h"
#include "platform/controls/TextBox.h"
#include "platform/forms/ActiveResize.h"
#include "platform/forms/Form.h"
#include "platform/services/OleColor.h"
#include "platform/services/PictureFile.h"

#include <QFile>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <cmath>

namespace {

struct UserControl {
    FormLoader::UserControlFactory make;
    QStringList pictures;  // read by the control itself
};

// The map is created at the first call, so registration works even from another file's static
// initialiser. Nothing here locks it, so registering and loading belong on one thread.
QHash<QString, UserControl>& factories()
{
    static QHash<QString, UserControl> map;
    return map;
}

// Only the keys present override base: {"bold": true} on a control keeps the family and size it
// inherited from its container.
QFont fontFrom(const QJsonObject& o, const QFont& base)
{
    QFont f = base;
    if (o.contains("name"))
        f.setFamily(o.value("name").toString());
    if (o.contains("size"))
        f.setPointSizeF(PropertyBag::checkedPointSize(o.value("size").toDouble()));
    if (o.contains("bold"))
        f.setBold(o.value("bold").toBool());
    if (o.contains("underline"))
        f.setUnderline(o.value("underline").toBool());
    if (o.contains("italic"))
        f.setItalic(o.value("italic").toBool());
    return f;
}

[[noreturn]] void overflow(const QString& what, double value)
{
    // Seventeen significant digits tell any two doubles apart, so the message shows exactly the
    // value that failed.
    throw HostError(HostErrors::Overflow,
                    QStringLiteral("Overflow: %1 is %2").arg(what).arg(value, 0, 'g', 17).toStdString());
}

// A colour is a 32-bit value (system colours have the top bit set); it may be
// written signed. Anything outside is rejected before it is cast.
std::uint32_t colorFrom(const QJsonValue& v, const QString& what)
{
    const double d = std::nearbyint(v.toDouble());
    if (!(d >= double(INT32_MIN) && d <= double(UINT32_MAX)))  // also NaN
        overflow(what, v.toDouble());
    // Going through qint64 gives negative values a defined conversion: -2147483633 wraps to
    // 2147483663, the same 32 bits written unsigned. Casting a negative double straight to an
    // unsigned type would be undefined.
    return static_cast<std::uint32_t>(static_cast<qint64>(d));
}

// A position or size in twips, checked on the way to pixels.
int pixelsFrom(const QJsonValue& v, const QString& what)
{
    // twipsToPixels knows only the number, so its error is replaced by one that also names the
    // property. An absent value reads as 0 and passes.
    try {
        return FormLoader::twipsToPixels(v.toDouble());
    } catch (const HostError&) {
        overflow(what, v.toDouble());
    }
}

QImage pictureFrom(const QString& path)
{
    const QImage img = readPictureFile(path);
    // An empty path means no picture and yields whatever the reader returns for it; only a named
    // picture that comes back null is an error.
    if (!path.isEmpty() && img.isNull())
        throw HostError(HostErrors::InvalidPicture, QStringLiteral("Invalid picture: %1").arg(path).toStdString());
    return img;
}

// A picture box's picture is set once every control is made: the box's
// auto-size then sees its stored geometry, and the picture has had the whole
// build to be read ahead.
struct PendingPicture {
    // Turns null by itself if the box is deleted before its picture is due.
    QPointer<PictureBox> box;
    QString path;
};

using PendingPictures = QList<PendingPicture>;

// Every picture a definition names, in the order the build needs them: the
// controls' own first, then the picture boxes' and the icon, which are set
// at the end.
QStringList picturesNamedIn(const QJsonObject& def)
{
    QStringList early, late;
    for (const QJsonValue& value : def.value("controls").toArray()) {
        const QJsonObject c = value.toObject();
        const QString kind = c.value("kind").toString();
        // Tests the registered kinds first, as load does, so a registered kind named like a
        // built-in one is treated the same way in both places.
        if (factories().contains(kind)) {
            early << PropertyBag::picturesNamedIn(c.value("properties").toObject());
            early << factories().value(kind).pictures;
        } else if (kind == "PictureBox") {
            late << c.value("picture").toString();
        }
    }
    for (const QJsonValue& v : def.value("icon").toArray())
        late << v.toString();
    return early + late;
}

// Makes the control and sets what is peculiar to its kind; name, font, geometry and the other
// shared properties are left to load. The container becomes the Qt parent and so owns the widget.
// An unknown kind gives null, which load reports.
QWidget* createBuiltIn(const QString& kind, QWidget* container, const QJsonObject& c, PendingPictures& pending)
{
    if (kind == "TextBox") {
        auto* t = new TextBox(container);
        // The key is tested first because colorFrom reads an absent value as colour 0, which would
        // replace the control's own default.
        if (c.contains("backColor"))
            t->setBackColor(colorFrom(c.value("backColor"), c.value("name").toString() + ".backColor"));
        t->setLocked(c.value("locked").toBool());
        t->setText(c.value("text").toString());
        return t;
    }
    if (kind == "Label") {
        auto* l = new Label(container);
        if (c.contains("foreColor"))
            l->setForeColor(colorFrom(c.value("foreColor"), c.value("name").toString() + ".foreColor"));
        if (c.value("backStyle").toString() == "opaque")
            l->setOpaqueBackground(colorFrom(c.value("backColor"), c.value("name").toString() + ".backColor"));
        if (c.value("alignment").toString() == "center")
            l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        else
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setText(c.value("caption").toString());
        return l;
    }
    if (kind == "CheckBox") {
        auto* b = new CheckBox(container);
        b->setText(c.value("caption").toString());
        if (c.contains("backColor"))
            b->setBackColor(colorFrom(c.value("backColor"), c.value("name").toString() + ".backColor"));
        b->setValue(c.value("value").toInt());
        return b;
    }
    if (kind == "Shape") {
        auto* s = new Shape(container);
        s->setFillColor(colorFrom(c.value("fillColor"), c.value("name").toString() + ".fillColor"));
        if (c.contains("borderColor"))
            s->setBorderColor(colorFrom(c.value("borderColor"), c.value("name").toString() + ".borderColor"));
        return s;
    }
    if (kind == "PictureBox") {
        auto* p = new PictureBox(container);
        if (c.contains("backColor"))
            p->setBackColor(colorFrom(c.value("backColor"), c.value("name").toString() + ".backColor"));
        // Queued even when no picture is named, so setPicture is still called for that box.
        pending.append({p, c.value("picture").toString()});
        return p;
    }
    if (kind == "AniGif") {
        return new AniGif(container);
    }
    return nullptr;
}

}  // namespace

int FormLoader::twipsToPixels(double twips)
{
    // Rounding comes before the range check: 22 twips (1.47) give 1 pixel and 23 (1.53) give 2,
    // while 491512 twips still round to 32767 and 491513 reach 32768 and throw.
    const double pixels = std::round(twips / 15.0);
    if (!(pixels >= kMinPixels && pixels <= kMaxPixels))  // also NaN
        throw HostError(HostErrors::Overflow,
                        QStringLiteral("Overflow: %1 twips").arg(twips, 0, 'g', 17).toStdString());
    return int(pixels);
}

void FormLoader::registerUserControl(const QString& kind, UserControlFactory factory, QStringList pictures)
{
    // Registering a kind again replaces its earlier factory and pictures. Kinds are matched with
    // regard to letter case, unlike control names.
    factories().insert(kind, {std::move(factory), std::move(pictures)});
}

void FormLoader::load(Form* form, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw HostError(HostErrors::FileNotFound, QStringLiteral("File not found: %1").arg(path).toStdString());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // Well-formed JSON whose root is an array is refused too, since the other overload needs an
    // object.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw HostError(
            HostErrors::InvalidPropertyValue,
            QStringLiteral("Invalid window definition %1: %2").arg(path, error.errorString()).toStdString());
    load(form, doc.object());
}

void FormLoader::load(Form* form, const QJsonObject& def)
{
    // Has to be a named local: it then lives until load returns and spans the factories' picture
    // reads as well as those at the end. A temporary would be destroyed at the end of this
    // statement.
    const PictureReadAhead pictures(picturesNamedIn(def));
    form->setObjectName(def.value("name").toString());
    form->setWindowTitle(def.value("caption").toString());
    // Set before any control exists, so the controls inherit it and their own font entries merge
    // into it.
    if (def.contains("font"))
        form->setFont(fontFrom(def.value("font").toObject(), form->font()));
    // Fixed light colours throughout: the window is drawn on light artwork.
    form->setPalette(OleColor::classicPalette());
    if (def.contains("backColor")) {
        // Starts from the classic palette just set and changes the window colour alone; setting
        // that palette afterwards would undo this.
        QPalette pal = form->palette();
        pal.setColor(QPalette::Window, OleColor::toQColor(colorFrom(def.value("backColor"), "backColor")));
        form->setPalette(pal);
    }
    const QSize client(pixelsFrom(def.value("clientWidth"), "clientWidth"),
                       pixelsFrom(def.value("clientHeight"), "clientHeight"));
    form->setDesignClientSize(client);
    form->resize(client);
    form->setStartUpPosition(def.value("startUpPosition").toInt());

    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (def.value("minButton").toBool(true))
        flags |= Qt::WindowMinimizeButtonHint;
    if (def.value("maxButton").toBool(true))
        flags |= Qt::WindowMaximizeButtonHint;
    // Replaces all the window's flags, and Qt hides a visible window when they change, so a form
    // is best loaded before it is shown.
    form->setWindowFlags(flags);
    if (def.value("borderStyle").toString() == "fixed")
        form->setFixedSize(client);

    PendingPictures pending;
    for (const QJsonValue& value : def.value("controls").toArray()) {
        const QJsonObject c = value.toObject();
        QString name = c.value("name").toString();
        // An element of a control array is known by its full name: "Shape" with index 1 becomes
        // "Shape(1)", and container and tabOrder entries must spell it that way.
        if (c.contains("index"))
            name += QStringLiteral("(%1)").arg(c.value("index").toInt());
        const QString kind = c.value("kind").toString();
        QWidget* container = form;
        if (c.contains("container")) {
            // Finds only controls already added, so a container must stand before its contents in
            // the definition.
            container = form->Control(c.value("container").toString());
            if (!container)
                throw HostError(HostErrors::ControlArrayElementDoesNotExist,
                                QStringLiteral("Control %1 lies in unknown container %2")
                                    .arg(name, c.value("container").toString())
                                    .toStdString());
        }

        QWidget* w = nullptr;
        if (factories().contains(kind)) {
            const PropertyBag bag = PropertyBag::fromJson(c.value("properties").toObject());
            w = factories().value(kind).make(container, name, bag);
        } else {
            w = createBuiltIn(kind, container, c, pending);
        }
        // Also reached when a registered factory returns null. Checked before addControl, so the
        // form never lists a null control from here.
        if (!w)
            throw HostError(HostErrors::InvalidClassString,
                            QStringLiteral("Unknown control kind %1 for %2").arg(kind, name).toStdString());

        form->addControl(name, w);
        if (c.contains("font"))
            w->setFont(fontFrom(c.value("font").toObject(), w->font()));
        // Left and top count from the container's corner, not the window's, because the container
        // is the widget's parent.
        w->setGeometry(pixelsFrom(c.value("left"), name + ".left"), pixelsFrom(c.value("top"), name + ".top"),
                       pixelsFrom(c.value("width"), name + ".width"), pixelsFrom(c.value("height"), name + ".height"));
        if (c.contains("toolTip"))
            w->setToolTip(c.value("toolTip").toString());
        if (c.contains("enabled"))
            w->setEnabled(c.value("enabled").toBool());
        // Only hiding is passed on: a child that was never hidden appears together with its
        // window.
        if (c.value("visible").toBool(true) == false)
            w->setVisible(false);
        // Switched on after the caption, font and geometry are in place, so auto-sizing starts
        // from their final values. An absent autoSize turns it off.
        if (auto* label = qobject_cast<Label*>(w))
            label->setAutoSize(c.value("autoSize").toBool());
        if (auto* pic = qobject_cast<PictureBox*>(w))
            pic->setAutoSize(c.value("autoSize").toBool());
    }

    // Every box has its stored geometry and auto-size setting by now; the
    // picture then sizes an auto-sized box exactly as if it had come first.
    for (const PendingPicture& p : pending) {
        const QImage picture = pictureFrom(p.path);  // throws for a picture that cannot be read
        if (p.box)
            p.box->setPicture(picture);
    }
    if (def.contains("icon")) {
        // QIcon::addFile would load every image-format plugin to guess the
        // format of each file.
        QIcon icon;
        for (const QJsonValue& v : def.value("icon").toArray()) {
            // Unlike a picture box's picture, an icon image that cannot be read is skipped and the
            // load goes on. Each readable one is added to the same icon, which lets it hold
            // several sizes.
            const QImage image = readPictureFile(v.toString());
            if (!image.isNull())
                icon.addPixmap(QPixmap::fromImage(image));
        }
        form->setWindowIcon(icon);
    }

    // Links the controls in pairs: A, B, C gives A to B, then B to C. An unknown name is skipped
    // and the chain closes over it, so A, X, C links A to C.
    QWidget* previous = nullptr;
    for (const QJsonValue& v : def.value("tabOrder").toArray()) {
        QWidget* w = form->Control(v.toString());
        if (!w)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
    // Hands the end of the chain to appendToTabOrder, which continues from there. It is null when
    // no listed control was found, and the first widget appended later then starts the order.
    form->setLastInTabOrder(previous);

    if (def.contains("resize")) {
        const QJsonObject r = def.value("resize").toObject();
        ActiveResize::Settings s;
        // The design size comes from the resize object's own twips, not from the client size set
        // above.
        s.designClient = QSize(pixelsFrom(r.value("formscalewidthdt"), "resize.formscalewidthdt"),
                               pixelsFrom(r.value("formscaleheightdt"), "resize.formscaleheightdt"));
        s.resizePictureBoxContents = r.value("resizepictureboxcontents").toBool(true);
        auto* resizer = new ActiveResize(form, s);
        // Comes after all controls are made, placed and given their pictures, so that the captured
        // design is the finished layout.
        resizer->captureDesign();
        form->setResizer(resizer);
    }
}
