#include "platform/messages/LayeredWindow.h"
#include "shadow/clsShadow.h"
#include "tests/shadow/ShadowFakes.h"
#include "tests/support/AppFixture.h"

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
    ASSERT_TRUE(form->FormShadow);
    EXPECT_EQ(form->FormShadow->Color(), 0x00FF0000u);
    EXPECT_EQ(form->FormShadow->Depth(), 7);
    EXPECT_EQ(form->FormShadow->Transparency(), 140);
    EXPECT_EQ(form->FormShadow->form(), form->hWnd());
    LayeredWindow* right = layeredWindowFromHandle(form->FormShadow->rightStrip());
    ASSERT_NE(right, nullptr);
    EXPECT_TRUE(right->isVisible());
    const QRect frame = form->frameGeometry();
    EXPECT_EQ(right->geometry(), QRect(frame.right() + 1, frame.top() + 7, 7, frame.height()));
    EXPECT_EQ(right->image().pixel(0, 150) & 0xFFFFFFu, 0x0000FFu);  // blue as QRgb
}

TEST_F(MainWindowShadow, WithoutPerPixelAlphaTheWindowOpensWithoutStrips)
{
    display.fake->alpha = false;
    startWith(QString());
    ASSERT_TRUE(form->FormShadow);
    EXPECT_EQ(form->FormShadow->rightStrip(), 0u);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(MainWindowShadow, ExitReleasesTheShadowBeforeTheWindowGoes)
{
    startWith(QString());
    const HWND right = form->FormShadow->rightStrip();
    std::weak_ptr<clsShadow> watched = form->FormShadow;
    bool windowAliveWhenStripWent = false;
    QObject::connect(layeredWindowFromHandle(right), &QObject::destroyed, [&] {
        windowAliveWhenStripWent = form && !form->isUnloaded();
    });
    form->cmdExit_Click();
    EXPECT_TRUE(watched.expired());
    EXPECT_TRUE(windowAliveWhenStripWent);
    EXPECT_FALSE(WindowHandles::IsWindow(right));
}

TEST_F(MainWindowShadow, TitleBarCloseKeepsTheShadowUntilTheWindowEnds)
{
    startWith(QString());
    std::weak_ptr<clsShadow> watched = form->FormShadow;
    form->close();
    EXPECT_FALSE(watched.expired());
    flushDeletes();
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(watched.expired());
}

}  // namespace
