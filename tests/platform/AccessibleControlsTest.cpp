// What screen readers and the keyboard get from the form host's own
// controls: link labels and forms.
#include "platform/controls/Label.h"
#include "platform/forms/Form.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(LinkLabel, IsAFocusableLinkThatEnterSpaceAndThePressActionClick)
{
    Form form;
    auto* link = new Label(&form);
    link->setText(QStringLiteral("Help"));
    link->setLink(true);
    auto* plain = new Label(&form);
    plain->setText(QStringLiteral("File:"));
    form.show();

    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(link);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Link);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Help"));
    EXPECT_EQ(link->focusPolicy(), Qt::TabFocus);
    QAccessibleInterface* p = QAccessible::queryAccessibleInterface(plain);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->role(), QAccessible::StaticText);
    EXPECT_EQ(plain->focusPolicy(), Qt::NoFocus);

    // The spy is not cleared between checks, so its count adds up: three from Return, Enter and
    // Space, still three after A, and four once the press action has run.
    QSignalSpy clicks(link, &Label::Click);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(link, key);
    QTest::keyClick(link, Qt::Key_A);  // any other key does nothing
    EXPECT_EQ(clicks.count(), 3);
    ASSERT_NE(a->actionInterface(), nullptr);
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks.count(), 4);

    // A plain label takes no keys for a click.
    QSignalSpy plainClicks(plain, &Label::Click);
    // QTest::keyClick hands the key straight to the widget it is given, so this one reaches the
    // label even though the label cannot take focus. A count of zero therefore shows that the
    // label itself ignores the key.
    QTest::keyClick(plain, Qt::Key_Return);
    EXPECT_EQ(plainClicks.count(), 0);
}

TEST(FormAccessible, ATopLevelFormIsAFrameNamedByItsTitle)
{
    Form form;
    form.setWindowTitle(QStringLiteral("Velko-Quorbit"));
    form.show();
    // The form has no parent, which makes it a top-level window, and its accessible name is
    // expected to be the window title set above.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&form);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Window);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Velko-Quorbit"));
}

}  // namespace
