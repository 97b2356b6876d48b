/*
 * Takes the main window through start-up and shut-down and checks its boxes, the clipboard colour,
 * the messages and the release of the engine. Most tests begin with startWith(), which receives
 * the argument and the clipboard content as text. The raw-name tests instead call
 * App::setArguments() and then Form_Load(), since a QString cannot carry bytes that are not valid
 * UTF-8. App holds the arguments for the whole program, so one test's arguments last until they
 * are replaced.
 */
#include "tests/support/AppFixture.h"

#include "controls/button/VistaButton.h"
#include "platform/controls/AniGif.h"
#include "platform/controls/CheckBox.h"
#include "platform/controls/TextBox.h"
#include "platform/services/App.h"
#include "platform/services/Clipboard.h"
#include "platform/services/OleColor.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <fstream>
#include <vector>

TEST_F(AppFixture, StartWithoutArgumentShowsEmptyWindowCentred)
{
    startWith(QString(), QStringLiteral("some clipboard text"));

    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Velko-Quorbit  v1.0.9"));
    EXPECT_EQ(form->size(), QSize(761, 449));
    const QRect avail = form->screen()->availableGeometry();
    // geometry() leaves out the window frame and the width of 761 is odd, so the centres may
    // differ by a few pixels.
    EXPECT_NEAR(form->geometry().center().x(), avail.center().x(), 4);
    EXPECT_NEAR(form->geometry().center().y(), avail.center().y(), 4);

    EXPECT_TRUE(form->txtMD5File->Text().isEmpty());
    EXPECT_TRUE(form->txtVerify->Text().isEmpty());
    EXPECT_TRUE(form->txtComparePath->Text().isEmpty());
    EXPECT_TRUE(form->txtCompareFile->Text().isEmpty());
    EXPECT_EQ(form->txtClipboard->Text(), QStringLiteral("some clipboard text"));
    // Without a checksum there is nothing to compare, so clipboard text alone leaves the box in
    // its neutral colour.
    EXPECT_EQ(clipboardColor(), OleColor::ButtonFace);
    EXPECT_FALSE(form->cmdCompare->Enabled());
    EXPECT_FALSE(form->txtMD5File->isEnabled());
    EXPECT_FALSE(form->txtComparePath->isEnabled());
    EXPECT_FALSE(form->AniGif2->isVisible());
    EXPECT_EQ(form->chkUppercase->Value(), 0);
    EXPECT_NE(form->engine(), nullptr);
    EXPECT_TRUE(fakes.messages->shown.isEmpty());
}

// One clipboard content and the colour it must give. The lower flag matters only when the text
// contains %1.
struct ClipboardCase {
    const char* name;
    QString clipboard;  // %1 is replaced by the file's checksum in upper case
    bool lower;
    std::uint32_t expectedColor;
};

// Names the case in test output instead of dumping its bytes.
inline void PrintTo(const ClipboardCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartupWithFile : public AppFixture, public ::testing::WithParamInterface<ClipboardCase> {};

TEST_P(StartupWithFile, ChecksumsTheArgumentAndComparesTheClipboard)
{
    const QByteArray bytes = patternBytes(5000);
    const QString path = files.write("data.bin", bytes);
    const QString crc = referenceCrcText(bytes);
    QString clip = GetParam().clipboard;
    // arg() prints a warning when the text has no place marker, so rows with fixed text skip it.
    if (clip.contains("%1"))
        clip = clip.arg(GetParam().lower ? crc.toLower() : crc);

    startWith(path, clip);

    EXPECT_EQ(form->txtMD5File->Text(), path);
    // The box shows lower case whatever the clipboard holds, so the SameUpper row turns green only
    // if the comparison ignores case.
    EXPECT_EQ(form->txtVerify->Text(), crc.toLower());
    EXPECT_TRUE(form->cmdCompare->Enabled());
    EXPECT_FALSE(form->AniGif2->isVisible());
    EXPECT_EQ(clipboardColor(), GetParam().expectedColor);
    EXPECT_TRUE(fakes.messages->shown.isEmpty());
}

// An empty clipboard stays neutral instead of counting as a mismatch. TrailingSpace has nine
// characters against the eight of the checksum and must be red, so the clipboard text is not
// trimmed before comparing.
INSTANTIATE_TEST_SUITE_P(Clipboard, StartupWithFile,
                         ::testing::Values(ClipboardCase{"Empty", QString(), false, OleColor::ButtonFace},
                                           ClipboardCase{"SameUpper", QStringLiteral("%1"), false, OleColor::Green},
                                           ClipboardCase{"SameLower", QStringLiteral("%1"), true, OleColor::Green},
                                           ClipboardCase{"TrailingSpace", QStringLiteral("%1 "), false, OleColor::Red},
                                           ClipboardCase{"Other", QStringLiteral("00000000"), false, OleColor::Red}),
                         [](const auto& info) { return std::string(info.param.name); });

// The quotes count as part of the name, so no such file exists. The clipboard holds the right
// checksum of "abc", yet the box turns red because no checksum was made. Compare is still enabled
// after the failure.
TEST_F(AppFixture, QuotedPathIsTakenUnchangedAndReportedOnce)
{
    const QString path = files.write("x.bin", "abc");
    const QString quoted = QStringLiteral("\"%1\"").arg(path);

    startWith(quoted, QStringLiteral("352441c2"));

    EXPECT_EQ(form->txtMD5File->Text(), quoted);
    EXPECT_TRUE(form->txtVerify->Text().isEmpty());
    EXPECT_TRUE(form->cmdCompare->Enabled());
    EXPECT_EQ(clipboardColor(), OleColor::Red);
    // This stops the test when the count is wrong, because the next lines index the first message.
    ASSERT_EQ(fakes.messages->shown.size(), 1);
    EXPECT_EQ(fakes.messages->shown[0].text, QStringLiteral("2 - No such file or directory"));
    EXPECT_EQ(fakes.messages->shown[0].style, 48);
    EXPECT_EQ(fakes.messages->shown[0].title, QStringLiteral("Velko-CRC32"));
}

// CRC-32 of no bytes is zero, and it must still be shown with all eight digits. An empty file is a
// valid input, not a failure.
TEST_F(AppFixture, EmptyFileShowsEightZeros)
{
    startWith(files.write("empty.bin", QByteArray()));
    EXPECT_EQ(form->txtVerify->Text(), QStringLiteral("00000000"));
    EXPECT_TRUE(form->cmdCompare->Enabled());
}

// A fixed value checks the engine independently of referenceCrcText(). The clipboard has it in
// upper case and the box in lower case, and they still match.
TEST_F(AppFixture, ArgumentOfThreeBytesGivesKnownChecksum)
{
    startWith(files.write("abc.txt", "abc"), QStringLiteral("352441C2"));
    EXPECT_EQ(form->txtVerify->Text(), QStringLiteral("352441c2"));
    EXPECT_EQ(clipboardColor(), OleColor::Green);
}

TEST_F(AppFixture, ExitUnloadsReleasesEngineAndDropsTheReference)
{
    startWith(QString());
    // A weak pointer does not keep the engine alive, so expired() tells whether the last owner has
    // let go.
    std::weak_ptr<clsCRC32> engine = form->engine();
    ASSERT_FALSE(engine.expired());
    click(form->cmdExit);
    EXPECT_TRUE(engine.expired());
    EXPECT_TRUE(frmMain::instance().isNull());
    // The form object still exists here, because its deletion is only queued. It can be asked for
    // its state until flushDeletes() runs.
    EXPECT_TRUE(form->isUnloaded());
    flushDeletes();
    EXPECT_TRUE(form.isNull());
}

// Closing the window by itself must release the engine and queue the form's deletion, without help
// from the Exit button.
TEST_F(AppFixture, ClosingFromTitleBarRunsOnlyUnload)
{
    startWith(QString());
    std::weak_ptr<clsCRC32> engine = form->engine();
    form->close();
    EXPECT_TRUE(engine.expired());
    // The program-wide reference is only dropped by Exit.
    flushDeletes();
    EXPECT_TRUE(form.isNull());
}

// The arguments as the program received them, before the toolkit could take
// any away, become the argument text joined by single spaces.
struct ArgumentsCase {
    const char* name;
    std::vector<const char*> argv;  // argv[0] is the program
    QByteArray command;
};

inline void PrintTo(const ArgumentsCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartupArguments : public ::testing::TestWithParam<ArgumentsCase> {
protected:
    // Clears the program-wide arguments so that a later test does not start with them.
    void TearDown() override { App::setArguments({}); }
};

TEST_P(StartupArguments, BecomeTheCommandUnchanged)
{
    std::vector<const char*> argv = GetParam().argv;
    App::setArguments(int(argv.size()), argv.data());
    EXPECT_EQ(App::CommandBytes(), GetParam().command);
    EXPECT_EQ(App::Command(), QString::fromUtf8(GetParam().command));
}

// argv[0] is left out, so the program name alone gives an empty command. In SpacesKept one joining
// space meets the space that begins " c", which makes two in the result.
INSTANTIATE_TEST_SUITE_P(
    Argv, StartupArguments,
    ::testing::Values(ArgumentsCase{"None", {"velko-crc32"}, QByteArray()},
                      ArgumentsCase{"ToolkitOptionReverse", {"velko-crc32", "-reverse"}, "-reverse"},
                      ArgumentsCase{"ToolkitOptionStyle", {"velko-crc32", "-style", "fusion"}, "-style fusion"},
                      ArgumentsCase{"SpacesKept", {"velko-crc32", "/tmp/a b", " c"}, "/tmp/a b  c"},
                      ArgumentsCase{"QuotesKept", {"velko-crc32", "\"/tmp/x\""}, "\"/tmp/x\""}),
    [](const auto& info) { return std::string(info.param.name); });

// A name that is not valid UTF-8 shows as the text its bytes make, and the
// file read is the one those exact bytes name.
struct RawNameCase {
    const char* name;
    QByteArray fileName;
};

inline void PrintTo(const RawNameCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartupRawName : public AppFixture, public ::testing::WithParamInterface<RawNameCase> {};

TEST_P(StartupRawName, ReadsTheFileTheArgumentBytesName)
{
    const QByteArray bytes = patternBytes(4097, 5);
    // Joined as bytes, because a trip through QString would replace the invalid ones and name
    // another file.
    const QByteArray rawPath = QFile::encodeName(files.path(QString())) + '/' + GetParam().fileName;
    {
        // The stream accepts the name as bytes. The inner block closes it, so the content is on
        // disk before Form_Load() reads the file.
        std::ofstream out(rawPath.toStdString(), std::ios::binary);
        ASSERT_TRUE(out.good());
        out.write(bytes.constData(), bytes.size());
    }
    std::vector<const char*> argv = {"velko-crc32", rawPath.constData()};
    App::setArguments(int(argv.size()), argv.data());
    Clipboard::SetText(QString());

    form->Form_Load();

    EXPECT_TRUE(fakes.messages->shown.isEmpty())
        << (fakes.messages->shown.isEmpty() ? "" : fakes.messages->shown[0].text.toStdString());
    // The box shows the decoded name, in which invalid bytes are already replaced. The right
    // checksum below therefore proves that the file was opened by the argument's bytes and not by
    // this text.
    EXPECT_EQ(form->txtMD5File->Text(), QFile::decodeName(rawPath));
    EXPECT_EQ(form->txtVerify->Text(), referenceCrcText(bytes).toLower());
    EXPECT_TRUE(form->cmdCompare->Enabled());
}

// The byte ff never occurs in UTF-8, e9 needs two further bytes but meets a dot, and c3 at the end
// lacks its second byte. The last row is valid UTF-8 and shows that ordinary names take the same
// route.
INSTANTIATE_TEST_SUITE_P(Names, StartupRawName,
                         ::testing::Values(RawNameCase{"ByteFF", QByteArray("\xff.bin")},
                                           RawNameCase{"Latin1", QByteArray("caf\xe9.bin")},
                                           RawNameCase{"TruncatedSequence", QByteArray("a\xc3")},
                                           RawNameCase{"Utf8", QByteArray("caf\xc3\xa9.bin")}),
                         [](const auto& info) { return std::string(info.param.name); });
