/*
 * Checks the layer that hosts the main window: stored control properties, the loading of a form
 * definition, placement, tab order and scaling, and the services for arguments, dialogs, web pages
 * and yielding. Tests built on AppFixture look at a loaded main window; the plain tests call one
 * class or function directly and use ScopedFakes where a chooser or shell would be opened.
 * Arguments and the yield hook are shared by the whole program, so the tests that change them set
 * them again at the end.
 */
#include "AppFixture.h"

#include "ActiveResize.h"
#include "App.h"
#include "DoEvents.h"
#include "FormLoader.h"
#include "HostError.h"
#include "Label.h"
#include "PictureBox.h"
#include "PropertyBag.h"
#include "Shell.h"
#include "StepGuard.h"
#include "TextBox.h"
#include "VistaButton.h"
#include "clsCRC32.h"

#include <QFont>
#include <QJsonArray>
#include <QTimer>
#include <thread>

TEST(PropertyBagTest, KeysIgnoreCaseAndValuesRoundTripThroughJson)
{
    PropertyBag bag;
    QFont font("Arial");
    font.setPointSizeF(9.75);
    font.setBold(true);
    bag.WriteProperty("Caption", QStringLiteral("E&xit"));
    bag.WriteProperty("ForeColor", 0);
    bag.WriteProperty("Font", font);
    // Equals 2147483663, more than a signed 32-bit integer holds, so it is written and read back
    // as 64 bits.
    bag.WriteProperty("BackColor", qint64(0x8000000F));
    bag.WriteProperty("UseMaskColor", true);
    bag.WriteProperty("NoBackground", false, false);  // equal to its default: left out

    EXPECT_EQ(bag.ReadProperty("caption").toString(), QStringLiteral("E&xit"));
    EXPECT_EQ(bag.ReadProperty("CAPTION").toString(), QStringLiteral("E&xit"));
    EXPECT_FALSE(bag.contains("NoBackground"));
    // A value left out is read as whatever default the reader passes, here true although false was
    // written. Writer and reader must therefore use the same default for a property.
    EXPECT_EQ(bag.ReadProperty("NoBackground", true).toBool(), true);

    // The names are looked up in other spellings again, because ignoring case has to survive the
    // trip through JSON.
    const PropertyBag back = PropertyBag::fromJson(bag.toJson());
    EXPECT_EQ(back.ReadProperty("Caption").toString(), QStringLiteral("E&xit"));
    EXPECT_EQ(back.ReadProperty("forecolor").toInt(), 0);
    EXPECT_EQ(back.ReadProperty("backcolor").toLongLong(), qint64(0x8000000F));
    EXPECT_TRUE(back.ReadProperty("usemaskcolor").toBool());
    const QFont f = back.ReadProperty("font").value<QFont>();
    EXPECT_EQ(f.family(), QStringLiteral("Arial"));
    EXPECT_DOUBLE_EQ(f.pointSizeF(), 9.75);
    EXPECT_TRUE(f.bold());
}

// A pixel is 15 twips: 11415 / 15 = 761, 6735 / 15 = 449 and 195 / 15 = 13.
TEST(FormLoaderTest, ConvertsTwipsAndRejectsUnknownKinds)
{
    EXPECT_EQ(FormLoader::twipsToPixels(11415), 761);
    EXPECT_EQ(FormLoader::twipsToPixels(6735), 449);
    EXPECT_EQ(FormLoader::twipsToPixels(195), 13);

    Form form;
    QJsonObject def{{"name", "frmTest"},
                    {"clientWidth", 1500},
                    {"clientHeight", 1500},
                    {"controls", QJsonArray{QJsonObject{{"name", "x"}, {"kind", "Gizmo"}}}}};
    // Caught by hand rather than with EXPECT_THROW, because the description must also name the
    // kind that could not be loaded.
    try {
        FormLoader::load(&form, def);
        FAIL() << "an unknown control kind must not load";
    } catch (const HostError& e) {
        EXPECT_NE(QString::fromStdString(e.Description).indexOf("Gizmo"), -1);
    }
    EXPECT_THROW(FormLoader::load(&form, QStringLiteral("/nonexistent/definition.json")), HostError);
}

TEST_F(AppFixture, MainWindowControlsSitWhereTheDefinitionPutsThem)
{
    struct Expect {
        const char* name;
        QRect geometry;
    };
    // Positions are in pixels, relative to each control's own parent.
    const Expect table[] = {
        {"txtMD5File", {88, 184, 577, 33}},  {"txtVerify", {88, 224, 577, 33}},
        {"txtClipboard", {88, 344, 577, 33}}, {"cmdBrowse", {672, 184, 81, 33}},
        {"cbCopy(1)", {672, 224, 25, 33}},    {"cbCopy2", {672, 304, 25, 33}},
        {"cmdExit", {672, 416, 81, 25}},      {"AniGif2", {712, 344, 41, 33}},
        {"chkUppercase", {480, 382, 185, 17}}, {"Shape(0)", {184, 384, 13, 13}},
        {"lblCMD5", {8, 304, 81, 33}},
    };
    for (const auto& e : table) {
        QWidget* w = form->Control(e.name);
        // Ends the test at a missing control, since the next line reads through the pointer.
        ASSERT_NE(w, nullptr) << e.name;
        EXPECT_EQ(w->geometry(), e.geometry) << e.name;
    }
    // Larger than the 761x449 window, so the background still covers it after some enlarging.
    EXPECT_EQ(form->Picture1->size(), QSize(1024, 768));
    EXPECT_EQ(form->cmdExit->Caption(), QStringLiteral("E&xit"));
    EXPECT_EQ(form->cbCopy->Pictures(), 1);
    EXPECT_EQ(form->cmdBrowse->BackColor(), 0xFFFFFFu);
    // cbCopy2 lies in front of the background picture, on the window itself.
    EXPECT_EQ(form->cbCopy2->parentWidget(), form.data());
    EXPECT_TRUE(form->txtVerify->Locked());
    EXPECT_FALSE(form->txtClipboard->Locked());
}

TEST_F(AppFixture, TabOrderFollowsTheDefinition)
{
    startWith(QString());
    const QStringList expected = {"cmdExit",  "cmdClear",     "cbPaste",        "cbCopy(1)", "cmdBrowse",
                                  "txtClipboard", "chkUppercase", "txtCompareFile", "txtVerify", "cbCopy2"};
    // Compare is disabled at start-up, so it is skipped.
    QWidget* w = form->Control("cmdExit");
    QStringList seen;
    for (int i = 0; i < expected.size(); ++i) {
        seen << w->objectName();
        w = w->nextInFocusChain();
        // The focus chain also holds widgets that Tab would pass over, so disabled, hidden and
        // non-tab ones are skipped to get the order a user meets.
        while (w && (!w->isEnabled() || !w->isVisible() || (w->focusPolicy() & Qt::TabFocus) == 0))
            w = w->nextInFocusChain();
    }
    EXPECT_EQ(seen, expected);
}

// Doubling the window doubles each number: 88, 224, 577, 33 become 176, 448, 1154, 66, and the
// font goes from 12 to 24 points. Going back must give the first geometry exactly, so rounding may
// not build up from one resize to the next.
TEST_F(AppFixture, ResizingScalesControlsAndRestores)
{
    startWith(QString());
    form->resize(761 * 2, 449 * 2);
    EXPECT_EQ(form->txtVerify->geometry(), QRect(176, 448, 1154, 66));
    EXPECT_EQ(form->cmdBrowse->geometry(), QRect(1344, 368, 162, 66));
    EXPECT_NEAR(form->txtVerify->font().pointSizeF(), 24.0, 0.01);
    form->resize(761, 449);
    EXPECT_EQ(form->txtVerify->geometry(), QRect(88, 224, 577, 33));
    EXPECT_NEAR(form->txtVerify->font().pointSizeF(), 12.0, 0.01);
}

// Quotes stay in the text and nothing is trimmed: the third argument starts with a space of its
// own, so two spaces stand before the x.
TEST(HostServicesTest, CommandJoinsArgumentsWithSingleSpacesUnchanged)
{
    App::setArguments({"\"/tmp/a", "b.txt\"", " x"});
    EXPECT_EQ(App::Command(), QStringLiteral("\"/tmp/a b.txt\"  x"));
    // Clears the arguments, which would otherwise stay set for later tests.
    App::setArguments({});
    EXPECT_TRUE(App::Command().isEmpty());
    EXPECT_FALSE(App::Path().endsWith('/'));
}

// Descriptions and patterns alternate between the bars; semicolons become spaces and entries are
// joined with two semicolons. "*.*" turns into "*", because as a Qt pattern it would want a dot in
// the name and leave out files without one.
TEST(HostServicesTest, DialogFilterBecomesOneEntryMatchingEveryFile)
{
    EXPECT_EQ(CommonDialog::toQtFilter("All Files [*.*]|*.*"), QStringLiteral("All Files [*.*] (*)"));
    EXPECT_EQ(CommonDialog::toQtFilter("Text|*.txt;*.log|All|*.*"), QStringLiteral("Text (*.txt *.log);;All (*)"));
}

TEST(HostServicesTest, DialogKeepsFileNameOnCancel)
{
    ScopedFakes fakes;
    CommonDialog dlg;
    dlg.setFileName("keep");
    // No answer is queued, which the fake chooser treats as a cancel.
    dlg.ShowOpen();
    EXPECT_EQ(dlg.FileName(), QStringLiteral("keep"));
    fakes.chooser->answers << "/tmp/chosen";
    dlg.ShowOpen();
    EXPECT_EQ(dlg.FileName(), QStringLiteral("/tmp/chosen"));
}

// Each step is guarded on its own, so steps 3 and 5 run although 2 and 4 throw, whether the
// exception is a HostError or another standard one.
TEST(HostServicesTest, StepGuardSkipsAFailingStatementOnly)
{
    QStringList ran;
    runSteps([&] { ran << "1"; }, [&] { throw HostError(5, "Invalid procedure call"); },
             [&] { ran << "3"; }, [&] { throw std::runtime_error("x"); }, [&] { ran << "5"; });
    EXPECT_EQ(ran, (QStringList{"1", "3", "5"}));
}

// An empty address is passed on too, and a repeated one is not merged with the call before.
TEST(HostServicesTest, OpenWebPageHandsEveryAddressToTheShellUnchanged)
{
    ScopedFakes fakes;
    OpenWebPage(QString());
    OpenWebPage("http://www.larkbyte.com/");
    OpenWebPage("http://www.larkbyte.com/");
    ASSERT_EQ(fakes.shell->calls.size(), 3);
    EXPECT_EQ(fakes.shell->calls[0].address, QString());
    EXPECT_EQ(fakes.shell->calls[2].address, QStringLiteral("http://www.larkbyte.com/"));
    EXPECT_FALSE(fakes.shell->calls[1].hasOwner);
    EXPECT_TRUE(fakes.shell->calls[1].verb.isEmpty());
}

TEST(HostServicesTest, TimeSlicedYieldPumpsOnlyAfterItsSlice)
{
    clsCRC32 engine;
    const std::uint8_t byte = 'a';
    int fired = 0;
    installTimeSlicedYield(std::chrono::milliseconds(50));
    // Due at once, but it can fire only when events are processed, so fired tells whether the
    // engine's yield has pumped them.
    QTimer::singleShot(0, [&] { ++fired; });
    for (int i = 0; i < 64; ++i)
        engine.CRC32(0, {&byte, 1}, 0);
    EXPECT_EQ(fired, 0) << "pumped before its slice had passed";
    // Outlasts the 50 ms slice, so one of the next calls has to pump. The timer is single-shot,
    // hence exactly 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    for (int i = 0; i < 16; ++i)
        engine.CRC32(0, {&byte, 1}, 0);
    EXPECT_EQ(fired, 1);
    // Puts the default slice back, since the installed yield outlives this test.
    installTimeSlicedYield();
}
