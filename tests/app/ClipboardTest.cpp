/*
 * Drives the window's clipboard box by pasting, typing, setting text and copying, and checks the
 * text it holds and the colour it takes. Every test starts from a file holding abc, so txtVerify
 * shows 352441c2, the checksum the box is compared with. The whole text has to equal it, letter
 * case aside, to be green; other text is red. While txtVerify is empty nothing is compared, and
 * edits leave the colour as it was.
 */
#include "tests/support/AppFixture.h"

#include "controls/button/VistaButton.h"
#include "platform/controls/TextBox.h"
#include "platform/services/Clipboard.h"
#include "platform/services/OleColor.h"

#include <QTest>

class ClipboardBox : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        startWith(files.write("abc.txt", "abc"));  // txtVerify = 352441c2
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no colour is judged
        // against a checksum that never appeared.
        ASSERT_EQ(form->txtVerify->Text(), QStringLiteral("352441c2"));
    }
};

struct PasteCase {
    const char* name;
    QString clipboard;
    std::uint32_t color;
};

// Names the case in test output instead of dumping its bytes.
inline void PrintTo(const PasteCase& c, std::ostream* os)
{
    *os << c.name;
}

class PasteChecksum : public ClipboardBox, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(PasteChecksum, PasteTakesTheTextUnchangedAndColoursIt)
{
    // Start from the other colour, so every case shows a change.
    form->txtClipboard->setText(GetParam().color == OleColor::Green ? QStringLiteral("before")
                                                                    : QStringLiteral("352441c2"));
    // Guards the check below: if the box already had the expected colour, a paste that recoloured
    // nothing would still pass.
    ASSERT_NE(clipboardColor(), GetParam().color);
    Clipboard::SetText(GetParam().clipboard);
    click(form->cbPaste);
    EXPECT_EQ(form->txtClipboard->Text(), GetParam().clipboard);
    EXPECT_EQ(clipboardColor(), GetParam().color);
}

// The comparison ignores case but trims nothing: 352441C2 with a space after it has nine
// characters and is red. A null QString empties the box, which is red too, because a checksum is
// on screen.
INSTANTIATE_TEST_SUITE_P(Texts, PasteChecksum,
                         ::testing::Values(PasteCase{"SameCase", QStringLiteral("352441c2"), OleColor::Green},
                                           PasteCase{"OtherCase", QStringLiteral("352441C2"), OleColor::Green},
                                           PasteCase{"MixedCase", QStringLiteral("352441C2").replace(6, 1, 'c'),
                                                     OleColor::Green},
                                           PasteCase{"TrailingSpace", QStringLiteral("352441C2 "), OleColor::Red},
                                           PasteCase{"LeadingSpace", QStringLiteral(" 352441C2"), OleColor::Red},
                                           PasteCase{"LineBreak", QStringLiteral("352441C2\n"), OleColor::Red},
                                           PasteCase{"NoText", QString(), OleColor::Red},
                                           PasteCase{"Other", QStringLiteral("352441C3"), OleColor::Red}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClipboardBox, TypingIsRedUntilCompleteThenGreen)
{
    form->txtClipboard->setFocus();
    const QString typed = QStringLiteral("352441C2");
    for (int i = 1; i <= typed.size(); ++i) {
        // One key at a time, so the colour is checked after each edit: 352441C (i = 7) is still
        // red, and the eighth key turns it green.
        QTest::keyClicks(form->txtClipboard, typed.mid(i - 1, 1));
        EXPECT_EQ(form->txtClipboard->Text(), typed.left(i));
        EXPECT_EQ(clipboardColor(), i < typed.size() ? OleColor::Red : OleColor::Green) << i;
    }
    // Emptying it by hand while a checksum is shown: red.
    form->txtClipboard->selectAll();
    QTest::keyClick(form->txtClipboard, Qt::Key_Backspace);
    EXPECT_TRUE(form->txtClipboard->Text().isEmpty());
    EXPECT_EQ(clipboardColor(), OleColor::Red);
}

TEST_F(ClipboardBox, EditingWhileNoChecksumKeepsTheColour)
{
    form->txtClipboard->setText(QStringLiteral("352441c2"));
    ASSERT_EQ(clipboardColor(), OleColor::Green);
    click(form->cmdClear);
    ASSERT_EQ(clipboardColor(), OleColor::ButtonFace);
    // zz matches nothing, yet the box does not turn red: Clear emptied txtVerify, so there is
    // nothing to compare with.
    QTest::keyClicks(form->txtClipboard, QStringLiteral("zz"));
    EXPECT_EQ(clipboardColor(), OleColor::ButtonFace);

    // A colour given before the checksum went stays too.
    form->txtVerify->setText(QStringLiteral("352441c2"));
    form->txtClipboard->setText(QStringLiteral("nope"));
    ASSERT_EQ(clipboardColor(), OleColor::Red);
    form->txtVerify->setText(QString());
    // This would turn green if the old checksum were still remembered; with txtVerify emptied, the
    // red from nope stays.
    form->txtClipboard->setText(QStringLiteral("352441c2"));
    EXPECT_EQ(clipboardColor(), OleColor::Red);
}

TEST_F(ClipboardBox, CopyPutsTheShownTextOnTheClipboard)
{
    click(form->cbCopy);
    EXPECT_EQ(Clipboard::GetText(), QStringLiteral("352441c2"));

    form->txtCompareFile->setText(QStringLiteral("DEADBEEF"));
    click(form->cbCopy2);
    EXPECT_EQ(Clipboard::GetText(), QStringLiteral("DEADBEEF"));

    click(form->cmdClear);
    // Copying the emptied box must not leave DEADBEEF from the copy before on the clipboard.
    click(form->cbCopy);
    EXPECT_EQ(Clipboard::GetText(), QString());
}

TEST_F(ClipboardBox, CopyButtonsWorkByMouse)
{
    QTest::mouseClick(form->cbCopy, Qt::LeftButton, {}, QPoint(12, 16));
    EXPECT_EQ(Clipboard::GetText(), QStringLiteral("352441c2"));
    Clipboard::SetText(QStringLiteral("352441C2"));
    QTest::mouseClick(form->cbPaste, Qt::LeftButton, {}, QPoint(12, 16));
    EXPECT_EQ(form->txtClipboard->Text(), QStringLiteral("352441C2"));
    EXPECT_EQ(clipboardColor(), OleColor::Green);
}

TEST_F(ClipboardBox, ClipboardBoxIsNeverComparedWithTheSecondChecksum)
{
    form->txtCompareFile->setText(QStringLiteral("11111111"));
    // Both boxes hold 11111111, so green would mean the wrong checksum was consulted; txtVerify
    // still shows 352441c2.
    form->txtClipboard->setText(QStringLiteral("11111111"));
    EXPECT_EQ(clipboardColor(), OleColor::Red);
}
