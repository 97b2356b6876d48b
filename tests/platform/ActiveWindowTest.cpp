// The widgets' active window follows the window that has the keyboard, also
// when the keyboard came to it while a popup was open.
#include "platform/forms/Form.h"

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

TEST(ActiveWindowSync, AnActivationWhileAPopupIsOpenIsMadeUpForWhenItCloses)
{
    Form owner;
    owner.show();
    QWidget dialog;
    dialog.show();
    dialog.activateWindow();
    settle();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    // A completion list is open when the window system gives the owner the
    // keyboard (the dialog closing): the widgets ignore the activation.
    QWidget popup(&dialog, Qt::Popup);
    popup.resize(50, 50);
    popup.show();
    settle();
    ASSERT_EQ(QApplication::activePopupWidget(), &popup);
    dialog.hide();
    owner.windowHandle()->requestActivate();
    settle();
    ASSERT_EQ(QGuiApplication::focusWindow(), owner.windowHandle());
    EXPECT_NE(QApplication::activeWindow(), &owner);  // what Qt 6.4 leaves

    popup.hide();
    settle();
    EXPECT_EQ(QApplication::activeWindow(), &owner);
}

// Without a popup the widgets' own activation stands, and nothing else
// moves it.
TEST(ActiveWindowSync, AnOrdinaryActivationIsLeftAsItIs)
{
    Form first;
    first.show();
    Form second;
    second.show();
    second.activateWindow();
    settle();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
    first.windowHandle()->requestActivate();
    settle();
    EXPECT_EQ(QApplication::activeWindow(), &first);
    EXPECT_EQ(QGuiApplication::focusWindow(), first.windowHandle());
}

}  // namespace
