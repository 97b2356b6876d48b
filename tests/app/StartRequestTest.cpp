/*
 * Checks how a command line becomes a start request, and what the main window then does with it. A
 * table of argument lists goes through decideStartRequest() alone, with no window involved. The
 * tests at the end hand the decided request to loadMainWindow() and read the outcome from the
 * form's boxes. Arguments stay raw bytes all the way, so a file path is encoded before it is used
 * as one.
 */
#include "tests/support/AppFixture.h"

#include "app/AppSetup.h"
#include "common/Version.h"
#include "controls/button/VistaButton.h"
#include "platform/controls/TextBox.h"
#include "platform/services/Clipboard.h"
#include "platform/services/OleColor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <string>
#include <vector>

namespace {
using Action = StartRequest::Action;

// One row gives the arguments and the whole request expected from them. Both lists are compared in
// every row, so a row that fills one of them also requires the other to be empty.
struct DecisionCase {
    const char* name;
    std::vector<QByteArray> arguments;  // without the program
    Action action;
    QList<QByteArray> path;      // the arguments the start-up path is joined from
    QList<QByteArray> twoFiles;  // checked as a drop of two files
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DecisionCase. Without it a failing row would be printed as raw bytes.
inline void PrintTo(const DecisionCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartRequestDecision : public ::testing::TestWithParam<DecisionCase> {};
}  // namespace

TEST_P(StartRequestDecision, FollowsTheFirstArgument)
{
    const DecisionCase& c = GetParam();
    const StartRequest request = decideStartRequest(QList<QByteArray>(c.arguments.begin(), c.arguments.end()));
    EXPECT_EQ(request.action, c.action);
    EXPECT_EQ(request.pathArguments, c.path);
    EXPECT_EQ(request.twoFiles, c.twoFiles);
    // Only a usage error explains itself, and it names the option.
    if (c.action == Action::UsageError)
        EXPECT_TRUE(request.error.contains(QStringLiteral("--files"))) << request.error.toStdString();
    else
        EXPECT_TRUE(request.error.isEmpty()) << request.error.toStdString();
}

// After --files the number of names decides. One name becomes the path, as in FilesOne, and two
// fill twoFiles, as in FilesTwo. None or three are a usage error, and so is an empty name even
// when the count is two. Text after --files or -- is not read as an option again, so "--files
// --help" yields the path "--help". The first string also becomes part of the test's name, so it
// must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Arguments, StartRequestDecision,
    ::testing::Values(
        DecisionCase{"None", {}, Action::Window, {}, {}},
        DecisionCase{"OnePath", {"/tmp/a.bin"}, Action::Window, {"/tmp/a.bin"}, {}},
        // The whole argument text stays one path, spaces and all.
        DecisionCase{"PathInPieces", {"/tmp/a", "b.bin"}, Action::Window, {"/tmp/a", "b.bin"}, {}},
        DecisionCase{"Help", {"--help"}, Action::Help, {}, {}},
        DecisionCase{"Version", {"--version"}, Action::Version, {}, {}},
        DecisionCase{"HelpFirstWins", {"--help", "/tmp/a.bin"}, Action::Help, {}, {}},
        // A file named like an option is reached as ./NAME or after --.
        DecisionCase{"DotSlashHelp", {"./--help"}, Action::Window, {"./--help"}, {}},
        DecisionCase{"AfterDoubleDash", {"--", "--help"}, Action::Window, {"--help"}, {}},
        DecisionCase{"AfterDoubleDashInPieces", {"--", "--version", "x"}, Action::Window, {"--version", "x"}, {}},
        DecisionCase{"DoubleDashAlone", {"--"}, Action::Window, {}, {}},
        DecisionCase{"DoubleDashTwice", {"--", "--"}, Action::Window, {"--"}, {}},
        // Options appear only first; later they are part of the path.
        DecisionCase{"HelpNotFirst", {"/tmp/a", "--help"}, Action::Window, {"/tmp/a", "--help"}, {}},
        // Anything else that looks like an option is a path, as before.
        DecisionCase{"ToolkitOption", {"-style", "fusion"}, Action::Window, {"-style", "fusion"}, {}},
        DecisionCase{"UnknownLongOption", {"--helpme"}, Action::Window, {"--helpme"}, {}},
        DecisionCase{"ShortH", {"-h"}, Action::Window, {"-h"}, {}},
        DecisionCase{"FilesOne", {"--files", "/tmp/a b.bin"}, Action::Window, {"/tmp/a b.bin"}, {}},
        DecisionCase{"FilesOneNamedHelp", {"--files", "--help"}, Action::Window, {"--help"}, {}},
        DecisionCase{"FilesTwo", {"--files", "/tmp/a", "/tmp/b c"}, Action::Window, {}, {"/tmp/a", "/tmp/b c"}},
        DecisionCase{"FilesNone", {"--files"}, Action::UsageError, {}, {}},
        DecisionCase{"FilesThree", {"--files", "a", "b", "c"}, Action::UsageError, {}, {}},
        DecisionCase{"FilesEmptyName", {"--files", "a", ""}, Action::UsageError, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartRequestText, HelpNamesEveryOptionAndVersionTheRelease)
{
    const QByteArray help = helpText();
    for (const char* option : {"--files", "--help", "--version", "--", "./--help"})
        EXPECT_TRUE(help.contains(option)) << option;
    // The space after the name is part of the check, so a longer program name would not match.
    EXPECT_TRUE(help.startsWith("Usage: velko-crc32 "));
    EXPECT_TRUE(help.endsWith('\n'));
    const QByteArray version = versionText();
    // Starting from a QByteArray makes each + join text. The comparison is exact, including the
    // single line break at the end.
    EXPECT_EQ(version, QByteArray("velko-crc32 (Velko-Quorbit) ") + VELKO_VERSION + '\n');
}

namespace {
// The window started as main() starts it, with the event loop's queued work
// run as exec() would run it.
class StartFromCommandLine : public AppFixture {
protected:
    // Needs a live form. The clipboard is emptied first so that text left by an earlier test
    // cannot affect the load. The posted events are delivered before returning because the tests
    // read the boxes straight afterwards.
    void start(const std::vector<QByteArray>& arguments)
    {
        Clipboard::SetText(QString());
        loadMainWindow(*form, decideStartRequest(QList<QByteArray>(arguments.begin(), arguments.end())));
        QCoreApplication::sendPostedEvents();
    }
    static QByteArray bytesOf(const QString& path) { return QFile::encodeName(path); }
};
}  // namespace

TEST_F(StartFromCommandLine, TwoFilesGoToBrowseThenCompareAsADropDoes)
{
    const QByteArray first = patternBytes(5000, 1);
    const QByteArray second = patternBytes(3000, 2);
    const QString pathFirst = files.write("first file.bin", first);
    const QString pathSecond = files.write("second.bin", second);
    // Same bytes as the first file under another name, so a match can come only from the contents
    // and not from the path.
    const QString pathSame = files.write("same.bin", first);

    // The first name contains a space, which shows that each argument stays one file name and is
    // not split.
    start({"--files", bytesOf(pathFirst), bytesOf(pathSecond)});
    EXPECT_EQ(form->txtMD5File->Text(), pathFirst);
    EXPECT_EQ(form->txtVerify->Text(), referenceCrcText(first).toLower());
    EXPECT_EQ(form->txtComparePath->Text(), pathSecond);
    EXPECT_EQ(form->txtCompareFile->Text(), referenceCrcText(second).toLower());
    EXPECT_EQ(compareColor(), OleColor::Red);
    EXPECT_TRUE(form->cmdCompare->Enabled());
    EXPECT_TRUE(fakes.messages->shown.isEmpty());

    // The second round needs a window without the first round's results. Both form and the
    // program-wide instance must point to the new window before start() runs.
    delete form.data();
    form = new MainWindowUnderTest;
    frmMain::instance() = form;
    start({"--files", bytesOf(pathFirst), bytesOf(pathSame)});
    EXPECT_EQ(form->txtCompareFile->Text(), referenceCrcText(first).toLower());
    EXPECT_EQ(compareColor(), OleColor::Green);
}

// A single name after --files takes the ordinary start-up route: it is checksummed in the upper
// box, while both compare boxes stay empty.
TEST_F(StartFromCommandLine, OneFileIsTheStartUpPath)
{
    const QByteArray bytes = patternBytes(4100, 3);
    const QString path = files.write("one file.bin", bytes);
    start({"--files", bytesOf(path)});
    EXPECT_EQ(form->txtMD5File->Text(), path);
    EXPECT_EQ(form->txtVerify->Text(), referenceCrcText(bytes).toLower());
    EXPECT_TRUE(form->txtComparePath->Text().isEmpty());
    EXPECT_TRUE(form->txtCompareFile->Text().isEmpty());
    EXPECT_TRUE(form->cmdCompare->Enabled());
}

// A file really named like an option is still reached, either way round.
TEST_F(StartFromCommandLine, AFileNamedHelpIsReachedAfterDoubleDashOrAsDotSlash)
{
    const QByteArray bytes = patternBytes(777, 4);
    files.write("--help", bytes);
    const QString before = QDir::currentPath();
    // The names are relative, so they reach the file only from inside its folder.
    ASSERT_TRUE(QDir::setCurrent(files.path(QString())));
    for (const std::vector<QByteArray>& arguments :
         {std::vector<QByteArray>{"--", "--help"}, std::vector<QByteArray>{"./--help"},
          std::vector<QByteArray>{"--files", "--help"}}) {
        // The first pass uses the fixture's window. Each later pass builds its own, because the
        // pass before it ended by deleting the form.
        if (form.isNull()) {
            form = new MainWindowUnderTest;
            frmMain::instance() = form;
        }
        start(arguments);
        // In all three lists the last argument is the path, and the box shows it as typed:
        // "./--help" keeps its "./".
        EXPECT_EQ(form->txtMD5File->Text(), QString::fromUtf8(arguments.back())) << arguments.back().toStdString();
        EXPECT_EQ(form->txtVerify->Text(), referenceCrcText(bytes).toLower()) << arguments.back().toStdString();
        EXPECT_TRUE(fakes.messages->shown.isEmpty());
        delete form.data();
    }
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    QDir::setCurrent(before);
}
