/*
 * Tests the main window as it stands after start-up: where its controls lie, the order Tab visits
 * them, how they scale with the window, and how one switch is painted. Controls are reached either
 * through members of the form or by name through Control(), which also takes indexed names such as
 * cbCopy(1). Expected positions are pixels at the unscaled window size of 761 by 449.
 */
#include "tests/support/AppFixture.h"

#include "controls/button/VistaButton.h"
#include "platform/controls/PictureBox.h"
#include "platform/controls/TextBox.h"

#include <QColor>
#include <QHash>
#include <QImage>

TEST_F(AppFixture, MainWindowControlsSitWhereTheDefinitionPutsThem)
{
    struct Expect {
        const char* name;
        QRect geometry;
    };
    const Expect table[] = {
        {"txtMD5File", {88, 184, 577, 33}}, {"txtVerify", {88, 224, 577, 33}}, {"txtClipboard", {88, 344, 577, 33}},
        {"cmdBrowse", {672, 184, 81, 33}},  {"cbCopy(1)", {672, 224, 25, 33}}, {"cbCopy2", {672, 304, 25, 33}},
        {"cmdExit", {672, 416, 81, 25}},    {"AniGif2", {712, 344, 41, 33}},   {"chkUppercase", {480, 382, 185, 17}},
        {"Shape(0)", {184, 384, 13, 13}},   {"lblCMD5", {8, 304, 81, 33}},
    };
    for (const auto& e : table) {
        QWidget* w = form->Control(e.name);
        ASSERT_NE(w, nullptr) << e.name;
        // geometry() is relative to the control's parent widget, so moving a control to another
        // parent can break a row even if it looks unmoved on screen.
        EXPECT_EQ(w->geometry(), e.geometry) << e.name;
    }
    EXPECT_EQ(form->Picture1->size(), QSize(1024, 768));
    EXPECT_EQ(form->cmdExit->Caption(), QStringLiteral("E&xit"));
    EXPECT_EQ(form->cbCopy->Pictures(), 1);
    EXPECT_EQ(form->cmdBrowse->BackColor(), 0xFFFFFFu);
    // cbCopy2 lies in front of the background picture, on the window itself.
    EXPECT_EQ(form->cbCopy2->parentWidget(), form.data());
    EXPECT_TRUE(form->txtVerify->Locked());
    EXPECT_FALSE(form->txtClipboard->Locked());
}

// Row by row from the top, each row's box before its button; the path boxes
// are disabled and Compare is disabled at start-up, so they are skipped.
TEST_F(AppFixture, TabOrderFollowsTheDefinition)
{
    startWith(QString());
    const QStringList expected = {"cmdBrowse",    "txtVerify", "cbCopy(1)",    "txtCompareFile", "cbCopy2",
                                  "txtClipboard", "cbPaste",   "chkUppercase", "cmdClear",       "cmdExit"};
    QWidget* w = form->Control("cmdBrowse");
    QStringList seen;
    // Each pass records the current control before advancing, so the last advance is never
    // compared.
    for (int i = 0; i < expected.size(); ++i) {
        seen << w->objectName();
        w = w->nextInFocusChain();
        // Qt's focus chain also holds widgets that Tab passes over, so disabled, hidden and
        // click-only ones are skipped here.
        while (w && (!w->isEnabled() || !w->isVisible() || (w->focusPolicy() & Qt::TabFocus) == 0))
            w = w->nextInFocusChain();
    }
    EXPECT_EQ(seen, expected);
}

TEST_F(AppFixture, ResizingScalesControlsAndRestores)
{
    startWith(QString());
    // Twice the base size doubles every figure: left 88 becomes 176, width 577 becomes 1154, and
    // the 12 point font 24.
    form->resize(761 * 2, 449 * 2);
    EXPECT_EQ(form->txtVerify->geometry(), QRect(176, 448, 1154, 66));
    EXPECT_EQ(form->cmdBrowse->geometry(), QRect(1344, 368, 162, 66));
    EXPECT_NEAR(form->txtVerify->font().pointSizeF(), 24.0, 0.01);
    // Going back must give the exact starting numbers, so rounding may not build up from one
    // resize to the next.
    form->resize(761, 449);
    EXPECT_EQ(form->txtVerify->geometry(), QRect(88, 224, 577, 33));
    EXPECT_NEAR(form->txtVerify->font().pointSizeF(), 12.0, 0.01);
}

// The upper-case switch sits on the white picture; its ground is its own
// white back colour, not the grey of a button face.
TEST_F(AppFixture, UpperCaseSwitchPaintsItsWhiteBackColour)
{
    startWith(QString());
    QWidget* chk = form->Control("chkUppercase");
    ASSERT_NE(chk, nullptr);
    // Grabbing from the form rather than the switch includes whatever the parents paint beneath
    // it.
    const QImage shot = form->grab(QRect(chk->mapTo(form.data(), QPoint(0, 0)), chk->size()))
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    // The image is in device pixels: at a ratio of 2, a 185 by 17 switch gives 370 by 34.
    ASSERT_EQ(shot.size(), chk->size() * shot.devicePixelRatio());

    QHash<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ++counts[shot.pixel(x, y) | 0xFF000000u];
    // Every key has its alpha bits set, so 0 is not in the table, counts as zero, and loses to the
    // first colour met.
    QRgb dominant = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(dominant))
            dominant = it.key();
    EXPECT_EQ(QColor(dominant).name().toStdString(), "#ffffff");
    // The commonest colour alone could hide a differently coloured edge, so the corners are
    // checked too.
    for (const QPoint corner : {QPoint(0, 0), QPoint(shot.width() - 1, 0), QPoint(shot.width() - 1, shot.height() - 1),
                                QPoint(0, shot.height() - 1)})
        EXPECT_EQ(QColor(shot.pixel(corner)).name().toStdString(), "#ffffff") << corner.x() << "," << corner.y();
}
