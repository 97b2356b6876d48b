/*
 * Checks the host's services as their callers see them: property storage, form loading, picture
 * and animation controls, the command line, dialogs, guarded steps, web pages and the yield that
 * lets events run during long engine work. The outside world is replaced where it matters: fakes
 * answer for the file chooser and the shell, pictures are written to temporary directories, and
 * the yield reads a clock that is moved by hand. The arguments, the yield hook and that clock are
 * shared state, so the tests that use them set or reset them.
 */
#include "tests/support/Fakes.h"

#include "common/HostError.h"
#include "engine/clsCRC32.h"
#include "platform/controls/AniGif.h"
#include "platform/controls/PictureBox.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/PropertyBag.h"
#include "platform/forms/StepGuard.h"
#include "platform/services/App.h"
#include "platform/services/DoEvents.h"
#include "platform/services/Shell.h"

#include <QFont>
#include <QImage>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QMovie>
#include <QPalette>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

TEST(PropertyBagTest, KeysIgnoreCaseAndValuesRoundTripThroughJson)
{
    PropertyBag bag;
    QFont font("Arial");
    font.setPointSizeF(9.75);
    font.setBold(true);
    bag.WriteProperty("Caption", QStringLiteral("E&xit"));
    bag.WriteProperty("ForeColor", 0);
    bag.WriteProperty("Font", font);
    bag.WriteProperty("BackColor", qint64(0x8000000F));
    bag.WriteProperty("UseMaskColor", true);
    bag.WriteProperty("NoBackground", false, false);  // equal to its default: left out

    EXPECT_EQ(bag.ReadProperty("caption").toString(), QStringLiteral("E&xit"));
    EXPECT_EQ(bag.ReadProperty("CAPTION").toString(), QStringLiteral("E&xit"));
    EXPECT_FALSE(bag.contains("NoBackground"));
    // The false passed when writing was only compared and not stored, so the reader's own default,
    // true, comes back.
    EXPECT_EQ(bag.ReadProperty("NoBackground", true).toBool(), true);

    // The bag rebuilt from JSON must still ignore case, keep the colour 0x8000000F, which is too
    // large for an int, and restore the font's family, fractional size and weight.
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
    // The description must contain the unknown kind, so that a bad definition can be traced to its
    // control.
    try {
        FormLoader::load(&form, def);
        FAIL() << "an unknown control kind must not load";
    } catch (const HostError& e) {
        EXPECT_NE(QString::fromStdString(e.Description).indexOf("Gizmo"), -1);
    }
    EXPECT_THROW(FormLoader::load(&form, QStringLiteral("/nonexistent/definition.json")), HostError);
}

// Pictures are decoded while the other controls are made; the boxes must end
// up as if each picture had been loaded when its box was made.
TEST(FormLoaderTest, PictureBoxesGetTheirPicturesAndAutoSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pngPath = dir.filePath("pic.png");
    QImage img(37, 21, QImage::Format_RGB32);
    img.fill(qRgb(10, 200, 30));
    ASSERT_TRUE(img.save(pngPath));

    struct Case {
        bool autoSize;
        QSize expected;
    };
    // The box is 1500 by 750 twips, 100 by 50 pixels. With autoSize it takes the picture's 37 by
    // 21 pixels instead; without it the defined size stays. The position, 10, 20, is the same in
    // both cases.
    for (const Case c : {Case{true, QSize(37, 21)}, Case{false, QSize(100, 50)}}) {
        Form form;
        const QJsonObject box{{"name", "pic"}, {"kind", "PictureBox"}, {"left", 150},        {"top", 300},
                              {"width", 1500}, {"height", 750},        {"picture", pngPath}, {"autoSize", c.autoSize}};
        // The label names the box as its container, so the load also covers a box that holds
        // another control.
        const QJsonObject label{{"name", "lbl"}, {"kind", "Label"}, {"container", "pic"}, {"caption", "x"}};
        FormLoader::load(&form, QJsonObject{{"name", "frmTest"},
                                            {"clientWidth", 3000},
                                            {"clientHeight", 3000},
                                            {"controls", QJsonArray{box, label}}});
        auto* pic = qobject_cast<PictureBox*>(form.Control("pic"));
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(pic->pos(), QPoint(10, 20));
        EXPECT_EQ(pic->size(), c.expected) << "autoSize " << c.autoSize;
        EXPECT_EQ(pic->grab().toImage().pixel(5, 5), qRgb(10, 200, 30));
    }

    // A picture that cannot be read fails the load with the picture's name.
    Form form;
    const QJsonObject bad{{"name", "pic"}, {"kind", "PictureBox"}, {"picture", dir.filePath("missing.png")}};
    try {
        FormLoader::load(&form, QJsonObject{{"name", "frmTest"}, {"controls", QJsonArray{bad}}});
        FAIL() << "a missing picture must not load";
    } catch (const HostError& e) {
        EXPECT_EQ(e.Number, 481);
        EXPECT_NE(QString::fromStdString(e.Description).indexOf("missing.png"), -1);
    }
}

// The box paints all of its face itself: the picture where it lies, its back
// colour elsewhere and under the picture's transparent pixels. The form's own
// background under the box never shows.
TEST(PictureBoxTest, PaintsThePictureOverItsBackColourAndNothingOfTheFormUnderIt)
{
    // The three colours differ, so each pixel tells whether the picture, the box or the form
    // painted it.
    const QRgb green = qRgb(10, 200, 30), blue = qRgb(0, 0, 255), formColour = qRgb(255, 0, 255);
    QImage opaque(20, 10, QImage::Format_RGB32);
    opaque.fill(green);
    QImage seeThrough(20, 10, QImage::Format_ARGB32);
    seeThrough.fill(Qt::transparent);
    seeThrough.setPixel(0, 0, green);
    struct Case {
        const char* name;
        QImage picture;
        double scale;
        std::vector<std::pair<QPoint, QRgb>> expected;
    };
    // The picture is 20 by 10 pixels, so 19, 9 is its last pixel, while 20, 5 and 5, 10 are the
    // first ones beside and below it. The last pixel of the box is 49, 29. At scale 2 the picture
    // covers 40 by 20 pixels: 35, 15 is inside it, but 45, 25 and 5, 25 are not.
    const Case cases[] = {
        {"opaque",
         opaque,
         1.0,
         {{{5, 5}, green}, {{19, 9}, green}, {{20, 5}, blue}, {{5, 10}, blue}, {{49, 29}, blue}}},
        {"transparent pixels", seeThrough, 1.0, {{{0, 0}, green}, {{5, 5}, blue}, {{30, 5}, blue}}},
        {"no picture", QImage(), 1.0, {{{0, 0}, blue}, {{49, 29}, blue}}},
        {"scaled", opaque, 2.0, {{{35, 15}, green}, {{45, 25}, blue}, {{5, 25}, blue}}},
    };
    for (const Case& c : cases) {
        QWidget form;
        form.resize(60, 40);
        QPalette palette = form.palette();
        palette.setColor(QPalette::Window, QColor::fromRgb(formColour));
        form.setPalette(palette);
        // Makes the form fill itself with its palette colour, which would then show wherever the
        // box left a pixel unpainted.
        form.setAutoFillBackground(true);
        auto* box = new PictureBox(&form);
        box->setGeometry(0, 0, 50, 30);
        box->setBackColor(0x00FF0000);  // blue, as the definitions write it
        box->setPicture(c.picture);
        box->setPictureScale(c.scale, c.scale);
        const QImage shown = form.grab().toImage();
        for (const auto& [at, colour] : c.expected)
            EXPECT_EQ(shown.pixel(at), colour) << c.name << " at " << at.x() << "," << at.y();
        // The box ends at 50, 30, so this pixel belongs to the form. It proves that the form's
        // background really was painted and could have shown through.
        EXPECT_EQ(shown.pixel(55, 35), formColour) << c.name << ": the form beside the box";
    }
}

TEST(HostServicesTest, CommandJoinsArgumentsWithSingleSpacesUnchanged)
{
    // The last argument begins with a space of its own, so two spaces stand before the x: one from
    // the join and one from the argument. The quotes stay where they were.
    App::setArguments({"\"/tmp/a", "b.txt\"", " x"});
    EXPECT_EQ(App::Command(), QStringLiteral("\"/tmp/a b.txt\"  x"));
    App::setArguments({});
    EXPECT_TRUE(App::Command().isEmpty());
    EXPECT_FALSE(App::Path().endsWith('/'));
}

// The busy animation starts hidden: its picture is read only when it is
// first shown, and a file that cannot be read leaves the one before playing.
TEST(AniGifTest, ReadsItsPictureWhenFirstShownAndKeepsItOverAnUnreadableOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage frame(12, 8, QImage::Format_RGB32);
    frame.fill(qRgb(200, 40, 90));
    // Both files hold the same image, so the checks below tell them apart by the movie's file
    // name.
    const QString first = dir.filePath("first.png");
    const QString second = dir.filePath("second.png");
    ASSERT_TRUE(frame.save(first));
    ASSERT_TRUE(frame.save(second));

    QWidget window;
    auto* gif = new AniGif(&window);
    gif->setGeometry(0, 0, 40, 40);
    gif->LoadFile(first, false);
    EXPECT_EQ(gif->movie(), nullptr) << "read before it is shown";
    // Showing the window also shows its child, since the child was not hidden explicitly, and that
    // is the first moment the file is read.
    window.show();
    ASSERT_NE(gif->movie(), nullptr);
    EXPECT_EQ(gif->movie()->fileName(), first);
    EXPECT_EQ(gif->movie()->state(), QMovie::Running);

    // Visible: read at once; unreadable: the first stays.
    gif->LoadFile(dir.filePath("missing.gif"), false);
    EXPECT_EQ(gif->movie()->fileName(), first);

    // Hidden: read when shown again, and the animation stopped meanwhile.
    gif->setVisible(false);
    EXPECT_NE(gif->movie()->state(), QMovie::Running);
    // While hidden, the control only remembers the new file; the old movie stays in place until
    // setVisible(true).
    gif->LoadFile(second, false);
    EXPECT_EQ(gif->movie()->fileName(), first);
    gif->setVisible(true);
    EXPECT_EQ(gif->movie()->fileName(), second);
    EXPECT_EQ(gif->movie()->state(), QMovie::Running);
}

TEST(HostServicesTest, DialogFilterBecomesOneEntryMatchingEveryFile)
{
    // Only the pattern changes, not the label: *.* becomes *, because in a Qt filter *.* would
    // leave out names without a dot. Semicolons between patterns become spaces, and entries are
    // joined by two semicolons.
    EXPECT_EQ(CommonDialog::toQtFilter("All Files [*.*]|*.*"), QStringLiteral("All Files [*.*] (*)"));
    EXPECT_EQ(CommonDialog::toQtFilter("Text|*.txt;*.log|All|*.*"), QStringLiteral("Text (*.txt *.log);;All (*)"));
}

TEST(HostServicesTest, DialogKeepsFileNameOnCancel)
{
    ScopedFakes fakes;
    CommonDialog dlg;
    dlg.setFileName("keep");
    // With no answer queued, the fake chooser acts as if the user had cancelled, and the old name
    // must survive.
    dlg.ShowOpen();
    EXPECT_EQ(dlg.FileName(), QStringLiteral("keep"));
    fakes.chooser->answers << "/tmp/chosen";
    dlg.ShowOpen();
    EXPECT_EQ(dlg.FileName(), QStringLiteral("/tmp/chosen"));
}

// Each statement is a callable of its own, so an exception ends only that step. HostError and
// other standard exceptions are both swallowed, and steps 3 and 5 still run.
TEST(HostServicesTest, StepGuardSkipsAFailingStatementOnly)
{
    QStringList ran;
    // clang-format off
    runSteps([&] { ran << "1"; }, [&] { throw HostError(5, "Invalid procedure call"); },
             [&] { ran << "3"; }, [&] { throw std::runtime_error("x"); }, [&] { ran << "5"; });
    // clang-format on
    EXPECT_EQ(ran, (QStringList{"1", "3", "5"}));
}

TEST(HostServicesTest, OpenWebPageHandsEveryAddressToTheShellUnchanged)
{
    ScopedFakes fakes;
    // Neither an empty address nor a repeated one is filtered out, so three calls must arrive, in
    // order, without an owner window or a verb.
    OpenWebPage(QString());
    OpenWebPage("http://www.larkbyte.com/");
    OpenWebPage("http://www.larkbyte.com/");
    ASSERT_EQ(fakes.shell->calls.size(), 3);
    EXPECT_EQ(fakes.shell->calls[0].address, QString());
    EXPECT_EQ(fakes.shell->calls[2].address, QStringLiteral("http://www.larkbyte.com/"));
    EXPECT_FALSE(fakes.shell->calls[1].hasOwner);
    EXPECT_TRUE(fakes.shell->calls[1].verb.isEmpty());
}

namespace {

// Time as the yield sees it; each step of a case moves it forward by hand.
std::chrono::steady_clock::time_point g_fakeNow{};
// Handed to the yield as a plain function, which can capture nothing, so the time it returns lives
// in a global.
std::chrono::steady_clock::time_point fakeNow()
{
    return g_fakeNow;
}

struct YieldStep {
    int advanceMs;  // moved forward before the blocks
    int blocks;     // engine calls, one yield each
    bool pumps;     // whether events ran during these blocks
};

struct YieldCase {
    const char* name;
    std::vector<YieldStep> steps;
};

// Runs after each case, even a failed one, and installs the yield again with its default
// arguments, so that later tests do not depend on the fake clock.
class TimeSlicedYield : public ::testing::TestWithParam<YieldCase> {
protected:
    void TearDown() override { installTimeSlicedYield(); }
};

}  // namespace

TEST_P(TimeSlicedYield, PumpsOnlyOnceItsSliceHasPassed)
{
    clsCRC32 engine;
    const std::uint8_t byte = 'a';
    // Set before the hook goes in, because the first slice is counted from that time: a step of 49
    // ms must still be too short for the slice of 50.
    g_fakeNow = std::chrono::steady_clock::time_point(std::chrono::hours(1));
    installTimeSlicedYield(std::chrono::milliseconds(50), &fakeNow);
    bool pending = false;
    bool ran = false;
    int stepNo = 0;
    for (const YieldStep& step : GetParam().steps) {
        ++stepNo;
        // A zero timer fires only when events are processed, so it witnesses a pump. If it has not
        // fired it is still waiting, and a second one would only add to it.
        if (!pending) {
            pending = true;
            QTimer::singleShot(0, [&] {
                ran = true;
                pending = false;
            });
        }
        g_fakeNow += std::chrono::milliseconds(step.advanceMs);
        // Each pass is one engine call on a single byte, which counts as one block for the yield.
        for (int i = 0; i < step.blocks; ++i)
            engine.CRC32(0, {&byte, 1}, 0);
        EXPECT_EQ(ran, step.pumps) << "step " << stepNo;
        ran = false;
    }
    // The timer's lambda refers to locals of this test, so a timer still waiting must fire before
    // they go out of scope.
    removeYieldHook();
    DoEvents();  // nothing of this case may run in the next one
}

// The clock is read at every eighth block, so after 50 ms seven blocks do nothing and the next one
// pumps. A pump starts a new slice: 49 ms later nothing runs, and 1 ms more completes the 50. A
// pause of 500 ms spans ten slices but brings a single pump, and the 64 blocks after it, with no
// time passing, bring none.
INSTANTIATE_TEST_SUITE_P(
    Slices, TimeSlicedYield,
    ::testing::Values(YieldCase{"NoTimePassed", {{0, 64, false}}}, YieldCase{"JustShortOfTheSlice", {{49, 64, false}}},
                      YieldCase{"SliceReached", {{50, 8, true}}},
                      YieldCase{"ClockReadEveryEighthBlockOnly", {{50, 7, false}, {0, 1, true}}},
                      YieldCase{"AfterAPumpWaitsAWholeSliceAgain", {{50, 8, true}, {49, 64, false}, {1, 8, true}}},
                      YieldCase{"LongPauseGivesOnePumpNotACatchUp", {{500, 8, true}, {0, 64, false}}}),
    [](const ::testing::TestParamInfo<YieldCase>& info) { return std::string(info.param.name); });
