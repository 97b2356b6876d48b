// The products window: its layout, the hover rules of its two links, their
// pages, and how the window loads, closes and comes back.
#include "tests/support/AppFixture.h"

#include "app/LinkRow.h"
#include "app/WebAddresses.h"
#include "app/frmProducts.h"
#include "controls/button/VistaButton.h"
#include "platform/controls/Label.h"
#include "platform/controls/PictureBox.h"
#include "platform/forms/Form.h"
#include "platform/services/OleColor.h"
#include "shadow/clsShadow.h"
#include "tests/support/Fakes.h"
#include "tests/support/HostOnce.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QUrl>
#include <QTest>

namespace {

// deleteLater() just posts an event, which Qt handles when control returns to an event loop, and
// processEvents() leaves it in the queue. Tests call this before they check that a QPointer has
// become null. The null receiver stands for the events of all objects.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Opens the products window through the default instance, with no main window, and takes it down
// after each test. The member window points at the one made in SetUp and becomes null when that is
// deleted, whereas products() and control() ask for the current one each time.
class ProductsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpHostOnce();
        frmProducts::Default().Show();
        window = frmProducts::Default().window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    void TearDown() override
    {
        // Dropping the instance can leave its window waiting for deferred deletion, so the flush
        // follows and the next test starts without it.
        frmProducts::dropDefault();
        flushDeletes();
    }

    // Default() makes a new instance when none is left, so calling this after the Close button has
    // worked would bring one back. Tests ask hasDefault() first at that point.
    frmProducts& products() { return frmProducts::Default(); }
    // The controls of the default instance's loaded window, found by name.
    template <class T>
    T* control(const char* name)
    {
        return products().window()->control<T>(QString::fromLatin1(name));
    }

    // URL, Larkbyte: 'B' bold, 'N' normal.
    QString weights()
    {
        QString out;
        out += control<Label>("lblURL")->FontBold() ? QLatin1Char('B') : QLatin1Char('N');
        out += control<Label>("lblLarkbyte")->FontBold() ? QLatin1Char('B') : QLatin1Char('N');
        return out;
    }

    void moveOver(const QString& where)
    {
        if (where == QLatin1String("background")) {
            // Right of the bottom banner, below the top one: no control.
            ASSERT_EQ(window->childAt(kBare), nullptr);
            QTest::mouseMove(window, kBare);
        } else {
            QWidget* w = window->Control(where);
            ASSERT_NE(w, nullptr) << where.toStdString();
            // The links lie on the heading strip: aim at a part of the
            // strip they do not cover.
            const QPoint at = where == QLatin1String("lblProducts") ? QPoint(w->width() / 2, 4) : w->rect().center();
            // For the heading this is (404, 4) on a strip 809 wide, between the links that begin
            // at x 16 and x 624.
            QTest::mouseMove(w, at);
        }
    }

    // Bare at the design size of 805 by 670: the bottom banner covers x 0 to 800, so 803 lies in
    // the narrow gap right of it, and y 600 is below the middle banner, which ends at 486. Moving
    // or widening a banner can cover this point.
    static constexpr QPoint kBare{803, 600};
    QPointer<Form> window;
};

TEST_F(ProductsWindow, WindowSettings)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("About Other Norvale LLC Products"));
    EXPECT_EQ(window->size(), QSize(805, 670));
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(255, 255, 255));
    EXPECT_EQ(window->font().family(), QStringLiteral("Segoe UI"));
    EXPECT_DOUBLE_EQ(window->font().pointSizeF(), 12.0);
    const QList<QSize> iconSizes = window->windowIcon().availableSizes();
    EXPECT_TRUE(iconSizes.contains(QSize(16, 16)));
    EXPECT_TRUE(iconSizes.contains(QSize(32, 32)));
    for (const char* file : {":/velko/products-icon-16.png", ":/velko/products-icon-32.png"}) {
        const QImage icon(QString::fromLatin1(file));
        // Qt has no 4-bit image format, so a 16-colour picture loads as 8-bit indexed. The size of
        // its colour table is what shows that it kept to 16 colours.
        EXPECT_EQ(icon.format(), QImage::Format_Indexed8) << file;
        EXPECT_LE(icon.colorCount(), 16) << file;
    }
    // The outer frame is centred on the screen.
    const QRect screen = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    // One pixel is allowed because the centre of a QRect is rounded to whole pixels when the width
    // or height is even.
    EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1);
    EXPECT_EQ(window->parentWidget(), nullptr);
}

struct ControlRow {
    const char* name;
    const char* container;
    // Given as x, y, width and height, with x and y relative to the container. cmdClose has {664,
    // 16, 81, 25} inside picBannerTop, which starts at y 32, so the button appears 48 pixels down
    // the window. The two links carry 0 for width and height because fixedSize is false and their
    // size goes unchecked here.
    QRect pixels;    // position and, unless sized to content, size
    bool fixedSize;  // false: sized to its text or picture
};

const ControlRow kControls[] = {
    {"lblProducts", "frmProducts", {0, 0, 809, 33}, true},
    {"lblURL", "frmProducts", {16, 0, 0, 0}, false},
    {"lblLarkbyte", "frmProducts", {624, 0, 0, 0}, false},
    {"picProducts", "frmProducts", {744, 8, 32, 32}, true},
    {"picBannerTop", "frmProducts", {0, 32, 1033, 233}, true},
    {"cmdClose", "picBannerTop", {664, 16, 81, 25}, true},
    {"picBannerMiddle", "frmProducts", {0, 262, 809, 225}, true},
    {"picBannerBottom", "frmProducts", {0, 488, 801, 201}, true},
};

class ProductsControls : public ProductsWindow, public ::testing::WithParamInterface<ControlRow> {};

TEST_P(ProductsControls, PlacedAsDesigned)
{
    const ControlRow row = GetParam();
    QWidget* w = window->Control(QString::fromLatin1(row.name));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(row.container));
    EXPECT_EQ(w->pos(), row.pixels.topLeft());
    if (row.fixedSize) {
        EXPECT_EQ(w->size(), row.pixels.size());
    }
    EXPECT_TRUE(w->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Table, ProductsControls, ::testing::ValuesIn(kControls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProductsWindow, PicturesAndTexts)
{
    // These are the sizes of the pictures held, not of the controls: picBannerTop is 1033 by 233
    // but holds a picture of 807 by 230.
    EXPECT_EQ(control<PictureBox>("picBannerTop")->Picture().size(), QSize(807, 230));
    EXPECT_EQ(control<PictureBox>("picBannerMiddle")->Picture().size(), QSize(796, 228));
    EXPECT_EQ(control<PictureBox>("picBannerBottom")->Picture().size(), QSize(796, 177));
    EXPECT_EQ(control<PictureBox>("picProducts")->Picture().size(), QSize(32, 32));
    // The top banner is wider than the window: its right part lies outside.
    EXPECT_GT(control<PictureBox>("picBannerTop")->geometry().right(), window->width());

    EXPECT_EQ(control<Label>("lblProducts")->text(), QStringLiteral("Other products by Norvale LLC."));
    EXPECT_TRUE(control<Label>("lblProducts")->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(control<Label>("lblProducts")->font(), window->font());
    EXPECT_TRUE(control<Label>("lblProducts")->autoFillBackground());
    EXPECT_EQ(control<Label>("lblProducts")->palette().color(QPalette::Window), QColor(255, 255, 255));

    EXPECT_EQ(control<Label>("lblURL")->text(), hostOf(webAddresses().productSite));
    EXPECT_EQ(control<Label>("lblLarkbyte")->text(), QStringLiteral("www.larkbyte.com"));
    for (Label* link : {control<Label>("lblURL"), control<Label>("lblLarkbyte")}) {
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        EXPECT_TRUE(link->font().underline());
        EXPECT_FALSE(link->font().bold());
        EXPECT_DOUBLE_EQ(link->font().pointSizeF(), 9.75);
        EXPECT_FALSE(link->autoFillBackground());
        EXPECT_EQ(link->size(), link->sizeHint());
        // Drawn above the heading strip.
        EXPECT_EQ(window->childAt(link->geometry().center()), link);
    }
}

TEST_F(ProductsWindow, CloseButtonSettings)
{
    VistaButton* close = control<VistaButton>("cmdClose");
    EXPECT_EQ(close->Caption(), QStringLiteral("C&lose"));
    EXPECT_EQ(close->ForeColor(), 0u);
    EXPECT_EQ(close->Font().family(), QStringLiteral("Arial"));
    EXPECT_DOUBLE_EQ(close->Font().pointSizeF(), 9.75);
    EXPECT_EQ(close->Pictures(), 2);
    EXPECT_TRUE(close->UseMaskColor());
    EXPECT_EQ(close->MaskColor(), 65280u);
    EXPECT_TRUE(close->Enabled());
    EXPECT_FALSE(close->NoBackground());
    EXPECT_EQ(close->BackColor(), 16777215u);
    EXPECT_EQ(close->PictureOffset(), 0);
}

TEST_F(ProductsWindow, ControlsFollowTheWindowSize)
{
    // Doubling both sides makes the expected numbers easy to derive: the bottom banner's {0, 488,
    // 801, 201} becomes {0, 976, 1602, 402}. The button's numbers double as well, still measured
    // from its banner.
    window->resize(805 * 2, 670 * 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(control<PictureBox>("picBannerBottom")->geometry(), QRect(0, 976, 1602, 402));
    EXPECT_EQ(control<VistaButton>("cmdClose")->geometry(), QRect(1328, 32, 162, 50));
    // Going back must give the design geometry exactly, so a resize may not leave rounding errors
    // behind.
    window->resize(805, 670);
    QCoreApplication::processEvents();
    EXPECT_EQ(control<PictureBox>("picBannerBottom")->geometry(), QRect(0, 488, 801, 201));
}

struct HoverCase {
    const char* name;
    std::vector<const char*> moves;
    // Runs parallel to moves, and the test indexes both with one counter, so each move needs an
    // entry. The moves build on each other: with lblURL and then lblLarkbyte, "BN" becomes "BB",
    // since a link turns itself bold and leaves the other as it was.
    std::vector<const char*> after;  // URL, Larkbyte after each move
};

const HoverCase kHoverCases[] = {
    {"UrlThenHeading", {"lblURL", "lblProducts"}, {"BN", "NN"}},
    {"LarkbyteThenHeading", {"lblLarkbyte", "lblProducts"}, {"NB", "NN"}},
    // Leaving through the top reports nothing; coming back over the other
    // link makes both bold.
    {"OutAndBackOverOther", {"lblURL", "lblLarkbyte", "lblProducts"}, {"BN", "BB", "NN"}},
    {"UrlThenBackground", {"lblURL", "lblLarkbyte", "background"}, {"BN", "BB", "NN"}},
    {"PicturesKeepTheWeights", {"lblURL", "picBannerTop", "picBannerMiddle", "picProducts"}, {"BN", "BN", "BN", "BN"}},
    {"CloseKeepsTheWeights", {"lblLarkbyte", "cmdClose", "picBannerBottom"}, {"NB", "NB", "NB"}},
};

void PrintTo(const HoverCase& c, std::ostream* os)
{
    *os << c.name;
}
void PrintTo(const ControlRow& r, std::ostream* os)
{
    *os << r.name;
}

class ProductsHover : public ProductsWindow, public ::testing::WithParamInterface<HoverCase> {};

TEST_P(ProductsHover, LinksFollowThePointer)
{
    const HoverCase& c = GetParam();
    EXPECT_EQ(weights(), QStringLiteral("NN"));
    for (std::size_t i = 0; i < c.moves.size(); ++i) {
        moveOver(QString::fromLatin1(c.moves[i]));
        EXPECT_EQ(weights(), QString::fromLatin1(c.after[i])) << "after moving over " << c.moves[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProductsHover, ::testing::ValuesIn(kHoverCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ProductsLinks : public ProductsWindow {
protected:
    // A member is constructed before SetUp and destroyed after TearDown, so the fakes are in place
    // for the whole life of the window.
    ScopedFakes fakes;
};

TEST_F(ProductsLinks, EachLinkOpensItsSite)
{
    frmProducts& p = products();
    MainWindowUnderTest::click(control<Label>("lblURL"));
    MainWindowUnderTest::click(control<Label>("lblLarkbyte"));
    ASSERT_EQ(fakes.shell->calls.size(), 2);
    EXPECT_EQ(fakes.shell->calls[0].address, webAddresses().productSite);
    EXPECT_EQ(fakes.shell->calls[1].address, webAddresses().makerSite);
    EXPECT_EQ(webAddresses().makerSite, QStringLiteral("http://www.larkbyte.com/"));
    for (const auto& call : fakes.shell->calls) {
        EXPECT_FALSE(call.hasOwner);
        EXPECT_TRUE(call.verb.isEmpty());
        // Home pages: scheme http, the host shown by the link, path "/".
        const QUrl url(call.address);
        EXPECT_EQ(url.scheme(), QStringLiteral("http"));
        // QUrl gives an empty path for an address without the final slash, so this also requires
        // the slash.
        EXPECT_EQ(url.path(), QStringLiteral("/"));
    }
    EXPECT_TRUE(p.isLoaded());
}

TEST_F(ProductsWindow, CloseReleasesShadowAndNextOpeningLoadsAFreshWindow)
{
    QPointer<frmProducts> first = &products();
    // Load attached a shadow; Close must end it before the window goes.
    std::weak_ptr<clsShadow> watch = AppTestAccess::shadow(*first);
    // watch is a weak pointer, so the test does not keep the shadow alive itself. It must refer to
    // a live shadow now, or the later check for an expired one would pass without proving
    // anything.
    ASSERT_FALSE(watch.expired());

    MainWindowUnderTest::click(control<VistaButton>("cmdClose"));
    // Read before flushDeletes(): the shadow has to end during the click, not with the deferred
    // deletion of the window.
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(frmProducts::hasDefault());
    flushDeletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(first.isNull());

    // Default() builds a new instance here. The spy is attached before Show() so that it catches
    // the load.
    QSignalSpy loads(&frmProducts::Default(), &frmProducts::Loaded);
    frmProducts::Default().Show();
    EXPECT_EQ(loads.count(), 1);
    ASSERT_NE(frmProducts::Default().window(), nullptr);
    EXPECT_TRUE(frmProducts::Default().window()->isVisible());
    // The new load made a shadow of its own.
    ASSERT_NE(AppTestAccess::shadow(frmProducts::Default()), nullptr);
    EXPECT_EQ(AppTestAccess::shadow(frmProducts::Default())->Color(), 0x00FF0000u);
}

TEST_F(ProductsWindow, TitleBarCloseKeepsTheObjectForTheNextLoad)
{
    frmProducts* object = &products();
    QSignalSpy loads(object, &frmProducts::Loaded);
    std::weak_ptr<clsShadow> watch = AppTestAccess::shadow(*object);
    ASSERT_FALSE(watch.expired());
    // Makes a link bold so that the check at the end can tell new labels from reused ones.
    moveOver(QStringLiteral("lblURL"));
    ASSERT_EQ(weights(), QStringLiteral("BN"));

    EXPECT_TRUE(window->close());
    EXPECT_FALSE(object->isLoaded());
    EXPECT_TRUE(frmProducts::hasDefault());
    // Here the title bar differs from the Close button: the window goes, but the instance stays
    // and the shadow lives on until the next load replaces it.
    EXPECT_FALSE(watch.expired());
    flushDeletes();
    EXPECT_TRUE(window.isNull());

    frmProducts::Default().Show();
    EXPECT_EQ(&frmProducts::Default(), object);
    EXPECT_EQ(loads.count(), 1);
    ASSERT_NE(object->window(), nullptr);
    EXPECT_TRUE(object->window()->isVisible());
    // The new load's shadow replaced, and so ended, the earlier one.
    EXPECT_TRUE(watch.expired());
    ASSERT_NE(AppTestAccess::shadow(*object), nullptr);
    // A new window: its links start in normal weight again.
    EXPECT_EQ(weights(), QStringLiteral("NN"));
}

class ProductsAndMain : public AppFixture {
protected:
    void TearDown() override
    {
        frmProducts::dropDefault();
        AppFixture::TearDown();
    }
};

TEST_F(ProductsAndMain, ProductsWindowOutlivesTheMainWindowsExit)
{
    form->show();
    form->links().click(LinkRow::Link::Products);
    ASSERT_TRUE(frmProducts::hasDefault());
    Form* products = frmProducts::Default().window();
    ASSERT_NE(products, nullptr);
    // The program runs while a window is open and ends with the last one.
    auto openWindows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->isVisible() ? 1 : 0;
        return n;
    };
    // With this setting Qt ends the program when the last window closes, so the counts of 1 and 0
    // below tell whether it would go on running.
    ASSERT_TRUE(QGuiApplication::quitOnLastWindowClosed());

    click(form->cmdExit);
    flushDeletes();
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(frmProducts::Default().isLoaded());
    EXPECT_TRUE(products->isVisible());
    EXPECT_EQ(openWindows(), 1);

    MainWindowUnderTest::click(products->control<VistaButton>(QStringLiteral("cmdClose")));
    // No flush is needed, since the count takes visible windows and a closed one is already
    // hidden.
    EXPECT_EQ(openWindows(), 0);
}

}  // namespace

// Keyboard users reach both links after Close; Space opens one; the window
// is a frame to screen readers.
TEST_F(ProductsWindow, TheKeyboardReachesBothLinksAfterClose)
{
    // This fixture has no fakes of its own, so they are set up here, before the key press that
    // opens a page.
    ScopedFakes fakes;
    QWidget* w = control<VistaButton>("cmdClose");
    QStringList order;
    for (int i = 0; i < 2; ++i) {
        w = w->nextInFocusChain();
        while (w && (w->focusPolicy() & Qt::TabFocus) == 0)
            w = w->nextInFocusChain();
        ASSERT_NE(w, nullptr);
        order << w->objectName();
    }
    EXPECT_EQ(order, (QStringList{"lblURL", "lblLarkbyte"}));
    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(control<Label>("lblURL"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->role(), QAccessible::Link);
    QTest::keyClick(control<Label>("lblLarkbyte"), Qt::Key_Space);
    ASSERT_EQ(fakes.shell->calls.size(), 1);
    EXPECT_EQ(fakes.shell->calls[0].address, webAddresses().makerSite);
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(window.data());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->role(), QAccessible::Window);
}

// The banners are pictures of words: after Close and the two links, Tab
// reaches each, top to bottom, and screen readers read it as a picture by
// its name and words; then Close again.
TEST_F(ProductsWindow, TabReachesTheBannersAfterTheLinksAndTheyAreRead)
{
    // Unlike keys sent to a named widget, this test follows QApplication::focusWidget(), which
    // needs the window to be active.
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    control<VistaButton>("cmdClose")->setFocus(Qt::TabFocusReason);
    QStringList reached;
    for (int i = 0; i < 6; ++i) {
        // Sends Tab to whichever widget has the focus at that moment, so each step starts where
        // the last one ended. The sixth, after two links and three banners, wraps round to
        // cmdClose.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(reached,
              (QStringList{"lblURL", "lblLarkbyte", "picBannerTop", "picBannerMiddle", "picBannerBottom", "cmdClose"}));
    const struct {
        const char* banner;
        const char* name;
    } banners[] = {{"picBannerTop", "Pennant Text Studio"},
                   {"picBannerMiddle", "Pennant Text Lite"},
                   {"picBannerBottom", "Brambleclip"}};
    for (const auto& b : banners) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control<PictureBox>(b.banner));
        ASSERT_NE(a, nullptr) << b.banner;
        EXPECT_EQ(a->role(), QAccessible::Graphic) << b.banner;
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(b.name)) << b.banner;
        EXPECT_FALSE(a->text(QAccessible::Description).isEmpty()) << b.banner;
    }
}

// Escape closes the window as its Close button does: the shadow released,
// the default instance dropped, the window gone.
TEST_F(ProductsWindow, EscapeClosesTheWindowAsCloseDoes)
{
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    std::weak_ptr<clsShadow> watch = AppTestAccess::shadow(products());
    ASSERT_FALSE(watch.expired());
    // The key is tried from a button, a link and a picture, because a focused control gets a key
    // first and could swallow it. The first turn uses the window from SetUp, and the later ones
    // open a new one.
    for (const char* focused : {"cmdClose", "lblURL", "picBannerMiddle"}) {
        SCOPED_TRACE(focused);
        if (!window) {
            frmProducts::Default().Show();
            window = frmProducts::Default().window();
            ASSERT_NE(window, nullptr);
            QApplication::setActiveWindow(window);
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            // The reopened window has a shadow of its own. Without this line the old, expired
            // pointer would make the check below pass for nothing.
            watch = AppTestAccess::shadow(products());
        }
        QWidget* w = window->Control(QString::fromLatin1(focused));
        ASSERT_NE(w, nullptr);
        w->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(watch.expired());
        EXPECT_FALSE(frmProducts::hasDefault());
        flushDeletes();
        EXPECT_TRUE(window.isNull());
    }
}
