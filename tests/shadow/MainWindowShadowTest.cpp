/*
 * Follows the blue shadow of the main window and of the products window from opening to closing. A
 * shadow is drawn by two layered windows, a right and a bottom strip, which the tests reach
 * through handles from shadowState and compare with the owner's frame. The rest is about lifetime:
 * weak pointers, handles and a destroyed signal show when the shadow and its strips go, relative
 * to their window.
 */
#include "app/frmProducts.h"
#include "platform/messages/LayeredWindow.h"
#include "shadow/clsShadow.h"
#include "tests/shadow/ShadowFakes.h"
#include "tests/shadow/ShadowTestAccess.h"
#include "tests/support/AppFixture.h"
#include "tests/support/HostOnce.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The main window's start-up attaches a blue shadow; Exit releases it while
// the window still exists; a title-bar close leaves it to the window.
class MainWindowShadow : public AppFixture {
protected:
    ScopedDisplay display;
};

TEST_F(MainWindowShadow, StartUpAttachesABlueShadowThatFollowsTheWindow)
{
    startWith(QString());
    ASSERT_TRUE(form->shadow());
    // Packed with red in the low byte, so blue is 0xFF0000 here and 0x0000FF in the strip's image
    // below.
    EXPECT_EQ(form->shadow()->Color(), 0x00FF0000u);
    EXPECT_EQ(form->shadow()->Depth(), 7);
    EXPECT_EQ(form->shadow()->Transparency(), 140);
    EXPECT_EQ(shadowState(*form->shadow()).form(), form->hWnd());
    LayeredWindow* right = layeredWindowFromHandle(shadowState(*form->shadow()).rightStrip());
    ASSERT_NE(right, nullptr);
    EXPECT_TRUE(right->isVisible());
    const QRect frame = form->frameGeometry();
    // QRect::right() is the last column inside the frame, hence the + 1. The strip starts 7 lower
    // but keeps the full height, so it reaches 7 past the bottom and covers the corner.
    EXPECT_EQ(right->geometry(), QRect(frame.right() + 1, frame.top() + 7, 7, frame.height()));
    EXPECT_EQ(right->image().pixel(0, 150) & 0xFFFFFFu, 0x0000FFu);  // blue as QRgb

    // Moved, the strips go with it.
    form->move(form->pos() + QPoint(40, 25));
    const QRect moved = form->frameGeometry();
    ASSERT_EQ(moved.topLeft(), frame.topLeft() + QPoint(40, 25));
    EXPECT_EQ(right->geometry(), QRect(moved.right() + 1, moved.top() + 7, 7, moved.height()));
    LayeredWindow* bottom = layeredWindowFromHandle(shadowState(*form->shadow()).bottomStrip());
    ASSERT_NE(bottom, nullptr);
    // Starting 7 in and being 7 narrower, it ends level with the frame's right edge, where the
    // right strip takes over.
    EXPECT_EQ(bottom->geometry(), QRect(moved.left() + 7, moved.bottom() + 1, moved.width() - 7, 7));
    EXPECT_TRUE(bottom->isVisible());
}

// The products window carries a blue shadow of its own while it is open.
class ProductsWindowShadow : public ::testing::Test {
protected:
    void SetUp() override { setUpHostOnce(); }
    void TearDown() override
    {
        frmProducts::dropDefault();
        // Carries out pending deleteLater calls now, while the display member still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ScopedDisplay display;
};

TEST_F(ProductsWindowShadow, OpeningShowsBlueStripsThatFollowTheWindowAndCloseTakesThem)
{
    frmProducts::Default().Show();
    Form* window = frmProducts::Default().window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Not held: Close must be able to end it.
    clsShadow* shadow = AppTestAccess::shadow(frmProducts::Default()).get();
    ASSERT_NE(shadow, nullptr);
    LayeredWindow* right = layeredWindowFromHandle(shadowState(*shadow).rightStrip());
    LayeredWindow* bottom = layeredWindowFromHandle(shadowState(*shadow).bottomStrip());
    ASSERT_NE(right, nullptr);
    ASSERT_NE(bottom, nullptr);
    EXPECT_TRUE(right->isVisible());
    EXPECT_TRUE(bottom->isVisible());
    EXPECT_EQ(right->image().pixel(0, right->height() / 2) & 0xFFFFFFu, 0x0000FFu);

    window->move(window->pos() + QPoint(-30, 20));
    const QRect frame = window->frameGeometry();
    EXPECT_EQ(right->geometry(), QRect(frame.right() + 1, frame.top() + 7, 7, frame.height()));
    EXPECT_EQ(bottom->geometry(), QRect(frame.left() + 7, frame.bottom() + 1, frame.width() - 7, 7));

    // Fetched before the click, since the raw shadow and strip pointers may not be used once Close
    // has ended them.
    const HWND rightHandle = shadowState(*shadow).rightStrip();
    MainWindowUnderTest::click(window->control<VistaButton>(QStringLiteral("cmdClose")));
    EXPECT_FALSE(WindowHandles::IsWindow(rightHandle));
}

TEST_F(MainWindowShadow, WithoutPerPixelAlphaTheWindowOpensWithoutStrips)
{
    // Has to come before startWith, because start-up is what attaches the shadow.
    display.fake->alpha = false;
    startWith(QString());
    ASSERT_TRUE(form->shadow());
    EXPECT_EQ(shadowState(*form->shadow()).rightStrip(), 0u);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(MainWindowShadow, ExitReleasesTheShadowBeforeTheWindowGoes)
{
    startWith(QString());
    const HWND right = shadowState(*form->shadow()).rightStrip();
    // A weak pointer watches the shadow without keeping it alive.
    std::weak_ptr<clsShadow> watched = form->shadow();
    bool windowAliveWhenStripWent = false;
    // The order can be seen only while it happens: the slot runs as the strip is destroyed and
    // notes whether the form is still there and not unloaded.
    QObject::connect(layeredWindowFromHandle(right), &QObject::destroyed,
                     [&] { windowAliveWhenStripWent = form && !form->isUnloaded(); });
    click(form->cmdExit);
    EXPECT_TRUE(watched.expired());
    EXPECT_TRUE(windowAliveWhenStripWent);
    EXPECT_FALSE(WindowHandles::IsWindow(right));
}

TEST_F(MainWindowShadow, TitleBarCloseKeepsTheShadowUntilTheWindowEnds)
{
    startWith(QString());
    std::weak_ptr<clsShadow> watched = form->shadow();
    // Closing leaves the form object in place until flushDeletes, and the shadow must last just as
    // long.
    form->close();
    EXPECT_FALSE(watched.expired());
    flushDeletes();
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(watched.expired());
}

}  // namespace
