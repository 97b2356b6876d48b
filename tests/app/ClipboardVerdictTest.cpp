// The clipboard box's one verdict: every new text and every new first file
// overtakes what runs for the old ones; pasted text read as people copy it;
// the list beside the file.
#include "tests/app/VerdictBox.h"

#include "engine/testing/EngineTesting.h"
#include "platform/controls/AniGif.h"
#include "platform/controls/CheckBox.h"
#include "platform/controls/TextBox.h"
#include "platform/services/Clipboard.h"
#include "platform/services/OleColor.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ------------------------------------------------------------- overtaking

// Files and texts of one run of the table.
struct Scene {
    // Long enough for a digest's own read to be still under way at block 5, where the test steps
    // in. Sixteen pieces of 1 MiB are 64 KiB each, so most of the file is unread at that point.
    QByteArray content = patternBytes(1024 * 1024, 11);  // sixteen pieces for a digest read alone
    QByteArray otherContent = patternBytes(150 * 1024, 12);
    QString path, otherPath;
    // All three describe content; they stay empty until the test has written the files and fills
    // them in. The CRC-32 of otherContent is a local of the test.
    QString crc, sha256, sha384;
};

// The bool says whether the first pasted SHA-384 is the right one; the int is the row of the table
// in the test body, 0 to 5, that overtakes it.
class OvertakingTable : public VerdictBox, public ::testing::WithParamInterface<std::tuple<bool, int>> {};

// The box first gets a SHA-384, which starts a read. The yield hook runs one row of the table from
// inside that read, so the new text or file arrives while the first setText is still on the stack.
// Afterwards the row's verdict must stand, and the SHA-384's must not have been announced.
TEST_P(OvertakingTable, TheLastTextAndFileDecideAfterTheOldReadWouldHaveEnded)
{
    Scene s;
    s.path = files.write(QStringLiteral("big.iso"), s.content);
    s.otherPath = files.write(QStringLiteral("other.iso"), s.otherContent);
    s.crc = referenceCrcText(s.content);
    s.sha256 = hexOf(s.content, QCryptographicHash::Sha256);
    s.sha384 = hexOf(s.content, QCryptographicHash::Sha384);
    const QString otherCrc = referenceCrcText(s.otherContent);
    // The SHA-256 is known from the first read; the SHA-384 needs a read
    // of its own.
    startWith(s.path, s.sha256);
    // Starting from green makes the neutral colour checked inside the hook meaningful: it shows
    // that the new text took the old verdict away as soon as its read began.
    ASSERT_EQ(clipboardColor(), OleColor::Green);

    const bool firstRight = std::get<0>(GetParam());
    // One changed digit keeps the length, so the wrong text is still read as a SHA-384 and starts
    // the same read as the right one.
    const QString first = firstRight ? s.sha384 : changedDigit(s.sha384);
    // One overtaking step and what must hold after it: the colour and words of the clipboard box,
    // and in reference the CRC-32 expected in txtVerify, which changes only when the first file
    // does.
    struct Then {
        const char* label;
        std::function<void()> act;
        std::uint32_t color;
        QString words;
        QString reference;
    };
    // The actions capture the test's locals by reference, so they may run only while this test is
    // on the stack. An emptied box is expected red here, unlike after Clear. For a new first file
    // the SHA-384 of the old content stays in the box, so both values of firstRight must end in a
    // mismatch.
    const Then table[] = {
        {"right CRC-32", [&] { form->txtClipboard->setText(s.crc); }, OleColor::Green, QStringLiteral("matches"),
         s.crc},
        {"wrong CRC-32", [&] { form->txtClipboard->setText(QStringLiteral("DEADBEEF")); }, OleColor::Red,
         QStringLiteral("does not match"), s.crc},
        {"known right digest", [&] { form->txtClipboard->setText(s.sha256); }, OleColor::Green,
         QStringLiteral("SHA-256 matches"), s.crc},
        {"known wrong digest",
         [&] { form->txtClipboard->setText(QStringLiteral("SHA256: ") + changedDigit(s.sha256)); }, OleColor::Red,
         QStringLiteral("SHA-256 does not match"), s.crc},
        {"empty box", [&] { form->txtClipboard->setText(QString()); }, OleColor::Red, QStringLiteral("does not match"),
         s.crc},
        {"new first file", [&] { browse(s.otherPath); }, OleColor::Red, QStringLiteral("SHA-384 does not match"),
         otherCrc},
    };
    // The row is chosen by position. The order of the table must stay that of kThen in pairName,
    // and Range(0, 6) must cover it, or tests run under the wrong name.
    const Then& then = table[std::get<1>(GetParam())];
    SCOPED_TRACE(then.label);

    QStringList announced;
    QObject::connect(form->txtClipboard, &TextBox::VerdictAnnounced, form, [&](const QString& v) { announced << v; });
    // Installed after startWith, so that the blocks of the starting read do not count and block 5
    // falls into the read of the SHA-384.
    setYieldHook(&scriptedYield, &script);
    script.block = 0;
    script.actions[5] = [&] {
        // A failed ASSERT leaves just this lambda: the overtaking step is then skipped, while the
        // test goes on and its later checks fail as well.
        ASSERT_EQ(clipboardColor(), OleColor::ButtonFace);
        ASSERT_EQ(words(), QStringLiteral("Verifying SHA-384 ..."));
        // Drops what was announced up to this moment, so that the checks at the end see only what
        // came after the overtaking.
        announced.clear();
        then.act();
    };
    form->txtClipboard->setText(first);
    // The old read stopped at its next piece, long before its end.
    if (std::string(then.label) != "new first file") {
        // The step ran at block 5, so one more block at most may pass before the old read gives
        // up. A new first file is left out because its own read goes through the same hook and
        // raises the count.
        EXPECT_LE(script.block, 6);
    }
    // Past the point where the old read would have ended.
    removeYieldHook();
    // Gives queued events several turns, so that a late result of the overtaken read would show up
    // before the checks below instead of after the test.
    for (int i = 0; i < 5; ++i)
        DoEvents();
    // Compared in upper case, since the box may show the checksum in lower case.
    EXPECT_EQ(form->txtVerify->Text().toUpper(), then.reference);
    EXPECT_EQ(clipboardColor(), then.color);
    EXPECT_EQ(words(), then.words);
    // With the right SHA-384 this is the verdict the old read would have reached, so its
    // appearance would mean that an overtaken run still spoke.
    EXPECT_FALSE(announced.contains(QStringLiteral("SHA-384 matches")));
    if (std::string(then.label) != "new first file") {
        // With a new first file this mismatch is the rightful verdict, so it is forbidden only for
        // the other five rows.
        EXPECT_FALSE(announced.contains(QStringLiteral("SHA-384 does not match")));
    }
    EXPECT_FALSE(form->AniGif2->isVisible());
}

// Builds names such as RightSha384ThenWrongCrc32 for (true, 1). The labels in the table cannot
// serve, because GoogleTest accepts only letters, digits and underscores in a test name and the
// labels contain spaces.
std::string pairName(const ::testing::TestParamInfo<std::tuple<bool, int>>& info)
{
    static const char* const kThen[] = {"RightCrc32",       "WrongCrc32", "KnownRightDigest",
                                        "KnownWrongDigest", "EmptyBox",   "NewFirstFile"};
    return std::string(std::get<0>(info.param) ? "RightSha384Then" : "WrongSha384Then") +
           kThen[std::get<1>(info.param)];
}

// Both first texts meet each of the six steps, which makes 2 x 6 = 12 tests.
INSTANTIATE_TEST_SUITE_P(Pairs, OvertakingTable, ::testing::Combine(::testing::Bool(), ::testing::Range(0, 6)),
                         pairName);

// While a new first file is read, the box never shows the old file's
// verdict: it waits, neutral, in words.
TEST_F(VerdictBox, WhileANewFirstFileIsReadTheOldVerdictIsGone)
{
    // Same length, different seeds: the files differ in content alone, and the SHA-256 of a cannot
    // match b.
    const QByteArray a = patternBytes(200 * 1024, 21);
    const QByteArray b = patternBytes(200 * 1024, 22);
    const QString pathA = files.write(QStringLiteral("a.iso"), a);
    const QString pathB = files.write(QStringLiteral("b.iso"), b);
    startWith(pathA, hexOf(a, QCryptographicHash::Sha256));
    ASSERT_EQ(clipboardColor(), OleColor::Green);
    ASSERT_EQ(words(), QStringLiteral("SHA-256 matches"));

    QSet<QString> sampled;
    int blocks = 0, coloured = 0;
    // Takes a sample of the words and the colour at each block of the read, the moments at which a
    // user could see the box. Any colour but ButtonFace counts as a verdict shown too early.
    script.everyBlock = [&] {
        ++blocks;
        sampled << words();
        coloured += clipboardColor() != OleColor::ButtonFace ? 1 : 0;
    };
    // Set after the first file is finished, so its green verdict is not among the samples.
    setYieldHook(&scriptedYield, &script);
    fakes.chooser->answers << pathB;
    click(form->cmdBrowse);
    // Without this the checks below could pass on nothing: had the hook not run, coloured would be
    // 0 as well.
    EXPECT_GT(blocks, 100);  // the new file's read, then its SHA3-256's
    EXPECT_EQ(coloured, 0);
    // Its SHA-256 was awaited, then SHA3-256 after SHA-256 did not match.
    EXPECT_EQ(sampled, (QSet<QString>{QStringLiteral("Verifying SHA-256 ..."),
                                      QStringLiteral("SHA-256 does not match; verifying SHA3-256 ...")}));
    // Red may come only now, when both algorithms that give 64 hex digits have been tried.
    EXPECT_EQ(clipboardColor(), OleColor::Red);
    EXPECT_EQ(words(), QStringLiteral("SHA-256 or SHA3-256 does not match"));
}

// ----------------------------------------------------------- pasted shapes

struct Shape {
    const char* label;
    // A plain function pointer, so the lambdas in the table must capture nothing. The test hands
    // over both digests of the file, and each shape uses the one it needs and wraps it as it would
    // be copied.
    QString (*text)(const QString& sha256, const QString& sha512);
    std::uint32_t color;
    const char* words;
};

// GoogleTest finds this by argument-dependent lookup and prints the label where it would otherwise
// dump the bytes of the struct.
void PrintTo(const Shape& s, std::ostream* os)
{
    *os << s.label;
}

class PastedShapes : public VerdictBox, public ::testing::WithParamInterface<Shape> {};

// Each shape goes through the real path: system clipboard, click on Paste, then the verdict. The
// box must keep the text exactly as copied, so the reading of line breaks, tags and names may not
// tidy up what is shown.
TEST_P(PastedShapes, AreReadAsPeopleCopyThem)
{
    // The CRC-32 of these three bytes is 352441C2. The Crc32 shapes therefore carry the right
    // digits and are still expected red, because of the line break or file name that follows them.
    const QByteArray content("abc");
    startWith(files.write(QStringLiteral("file.iso"), content));
    const QString sha256 = hexOf(content, QCryptographicHash::Sha256);
    const QString sha512 = hexOf(content, QCryptographicHash::Sha512);
    Clipboard::SetText(GetParam().text(sha256, sha512));
    click(form->cbPaste);
    EXPECT_EQ(form->txtClipboard->Text(), GetParam().text(sha256, sha512));  // pasted unchanged
    // Called before colour and words are read, because the clear-signed shapes end in a sentence
    // about their signature.
    settleSignatures();
    EXPECT_EQ(clipboardColor(), GetParam().color);
    EXPECT_EQ(words(), QString::fromUtf8(GetParam().words)) << words().toStdString();
}

// The shapes refer to this from their lambdas, which run inside a test, after all globals of the
// file have been set up.
const QString kOther = QStringLiteral("  other.iso\n");
// Wraps one checksum line in an OpenPGP clear-signed frame. The line gets the "- " prefix of dash
// escaping, which has to be taken off before the line can be read. The body between the signature
// markers is just "abc", so the digest can be judged but the signature cannot.
QString clearSigned(const QString& line)
{
    return QStringLiteral("-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n# images\n") + QString(64, 'a') +
           kOther + QStringLiteral("- ") + line + QStringLiteral("\n-----BEGIN PGP SIGNATURE-----\n\nabc\n") +
           QStringLiteral("-----END PGP SIGNATURE-----\n");
}

// The words tell how far a text narrows the choice. A bare value of 64 digits can be SHA-256 or
// SHA3-256, so a changed one names both; 128 digits name three algorithms. A tag or label settles
// on one, and a mismatch then names that one alone. A single line for another file is still
// compared, but the words give the name it was listed for.
INSTANTIATE_TEST_SUITE_P(
    Forms, PastedShapes,
    ::testing::Values(
        Shape{"TrailingLineBreak", [](const QString& h, const QString&) { return h + QStringLiteral("\n"); },
              OleColor::Green, "SHA-256 matches"},
        Shape{"TrailingSpace", [](const QString& h, const QString&) { return h + QStringLiteral(" "); },
              OleColor::Green, "SHA-256 matches"},
        Shape{"ListLine", [](const QString& h, const QString&) { return h + QStringLiteral("  file.iso\n"); },
              OleColor::Green, "SHA-256 matches"},
        Shape{"BinaryListLine", [](const QString& h, const QString&) { return h + QStringLiteral(" *file.iso"); },
              OleColor::Green, "SHA-256 matches"},
        Shape{"BsdTag", [](const QString& h, const QString&) { return QStringLiteral("SHA256 (file.iso) = ") + h; },
              OleColor::Green, "SHA-256 matches"},
        Shape{"OpenSslTag", [](const QString&, const QString& h) { return QStringLiteral("SHA512(file.iso)= ") + h; },
              OleColor::Green, "SHA-512 matches"},
        Shape{"Label", [](const QString& h, const QString&) { return QStringLiteral("sha256:") + h; }, OleColor::Green,
              "SHA-256 matches"},
        Shape{"SpelledLabel", [](const QString& h, const QString&) { return QStringLiteral("SHA-256: ") + h; },
              OleColor::Green, "SHA-256 matches"},
        Shape{"Sha512", [](const QString&, const QString& h) { return h; }, OleColor::Green, "SHA-512 matches"},
        Shape{"OtherName", [](const QString& h, const QString&) { return h + QStringLiteral("  other.iso"); },
              OleColor::Green, "SHA-256 listed for other.iso matches"},
        Shape{"List",
              [](const QString& h, const QString&) {
                  // The line for other.iso comes first and also has 64 hex digits. Green thus
                  // shows that the line was chosen by file name, not by position.
                  return QString(64, 'a') + kOther + h + QStringLiteral("  file.iso\n");
              },
              OleColor::Green, "SHA-256 matches"},
        Shape{"ListNotNamingIt",
              [](const QString& h, const QString&) {
                  // The right digest stands here under a name that is not the file's. With several
                  // lines to choose from it must not be picked just because it would match, so the
                  // box stays neutral.
                  return QString(64, 'a') + kOther + h + QStringLiteral("  third.iso\n");
              },
              OleColor::ButtonFace, "the pasted list does not name file.iso"},
        Shape{"ClearSigned",
              [](const QString& h, const QString&) { return clearSigned(QStringLiteral("SHA256 (file.iso) = ") + h); },
              // Its signature is no signature: the digest matches, but the
              // box is never green.
              OleColor::ButtonFace,
              "SHA-256 matches; the signature cannot be checked: the pasted text has a damaged or cut-short "
              "signature"},
        // One digit changed: red, with every algorithm tried named.
        Shape{"ChangedBare", [](const QString& h, const QString&) { return changedDigit(h) + QStringLiteral("\n"); },
              OleColor::Red, "SHA-256 or SHA3-256 does not match"},
        Shape{"ChangedTag",
              [](const QString& h, const QString&) { return QStringLiteral("SHA256 (file.iso) = ") + changedDigit(h); },
              OleColor::Red, "SHA-256 does not match"},
        Shape{"ChangedLabel",
              [](const QString& h, const QString&) { return QStringLiteral("SHA-256: ") + changedDigit(h); },
              OleColor::Red, "SHA-256 does not match"},
        Shape{"ChangedSha512", [](const QString&, const QString& h) { return changedDigit(h); }, OleColor::Red,
              "SHA-512 or SHA3-512 or BLAKE2b-512 does not match"},
        Shape{"ChangedOtherName",
              [](const QString& h, const QString&) { return changedDigit(h) + QStringLiteral("  other.iso"); },
              OleColor::Red, "SHA-256 or SHA3-256 listed for other.iso does not match"},
        Shape{"ChangedInList",
              [](const QString& h, const QString&) {
                  // The first line cannot match either, so the red alone would not show which line
                  // was taken; the green List shape above settles that.
                  return QString(64, 'a') + kOther + changedDigit(h) + QStringLiteral("  file.iso\n");
              },
              OleColor::Red, "SHA-256 or SHA3-256 does not match"},
        Shape{"ChangedClearSigned",
              [](const QString& h, const QString&) {
                  // A mismatch outweighs the missing signature result: red here, where the
                  // matching digest in the same frame gives the neutral colour.
                  return clearSigned(QStringLiteral("SHA256 (file.iso) = ") + changedDigit(h));
              },
              OleColor::Red,
              "SHA-256 does not match; the signature cannot be checked: the pasted text has a damaged or cut-short "
              "signature"},
        // Nothing read as a digest: the checksum rule, as always.
        Shape{"Crc32WithLineBreak", [](const QString&, const QString&) { return QStringLiteral("352441C2\n"); },
              OleColor::Red, "does not match"},
        Shape{"Crc32ListLine", [](const QString&, const QString&) { return QStringLiteral("352441c2  file.iso"); },
              OleColor::Red, "does not match"},
        Shape{"OneDigitMissing", [](const QString& h, const QString&) { return h.left(63); }, OleColor::Red,
              "does not match"}),
    [](const auto& info) { return std::string(info.param.label); });

// A pasted list of 100,000 lines (about 8 MB) naming the file near its end
// is taken whole: the box holds the very text and the file's line is found.
// A text longer than the box takes is never cut in silence: it is not
// verified, in words.
TEST_F(VerdictBox, ALongPastedListIsTakenWholeAndALongerOneRefusedInWords)
{
    const QByteArray content("abc");
    startWith(files.write(QStringLiteral("file.iso"), content));
    QString list;
    // The file's line goes in after 99,990 other lines and before the last ten, so a text cut at
    // the end or searched only at its start would miss it.
    for (int i = 0; i < 100'000; ++i) {
        if (i == 99'990)
            list += hexOf(content, QCryptographicHash::Sha256) + QStringLiteral("  file.iso\n");
        // A line with a five-digit number has 64 + 2 + 15 + 1 = 82 characters, which puts the
        // whole list at about 8.2 million.
        list += QString(64, QLatin1Char('a')) + QStringLiteral("  other-%1.iso\n").arg(i);
    }
    ASSERT_GT(list.size(), 8'000'000);
    Clipboard::SetText(list);
    click(form->cbPaste);
    EXPECT_EQ(form->txtClipboard->Text(), list);
    EXPECT_EQ(clipboardColor(), OleColor::Green);
    EXPECT_EQ(words(), QStringLiteral("SHA-256 matches"));

    // Adding kMostText spaces puts the text over the limit by the length of the list. The file's
    // line is still in it, so nothing but the length can be the reason for the refusal.
    const QString tooLong = list + QString(ClipboardVerdict::kMostText, QLatin1Char(' '));
    Clipboard::SetText(tooLong);
    click(form->cbPaste);
    EXPECT_EQ(clipboardColor(), OleColor::ButtonFace);
    EXPECT_EQ(words(), QStringLiteral("not verified: the text is longer than the box takes whole (16 MiB), far longer "
                                      "than any checksum list; it may have been cut"));
}

// The upper-case switch turns a pasted list's names and tags to upper case:
// its line for the file is still found.
TEST_F(VerdictBox, AListStaysReadAfterTheUpperCaseSwitch)
{
    const QByteArray content("abc");
    startWith(files.write(QStringLiteral("file.iso"), content));
    // The first line has 128 hex digits for another file, so the verdict depends on finding the
    // tagged line by its name.
    form->txtClipboard->setText(QString(128, 'a') + QStringLiteral("  other.iso\nBLAKE2b (file.iso) = ") +
                                hexOf(content, QCryptographicHash::Blake2b_512) + QStringLiteral("\n"));
    ASSERT_EQ(words(), QStringLiteral("BLAKE2b-512 matches"));
    QTest::keyClick(form->chkUppercase, Qt::Key_Space);
    ASSERT_EQ(form->chkUppercase->Value(), 1);
    // The switch rewrites the text in the box itself. The name there is now FILE.ISO while the
    // file is still file.iso, so the search for its line has to disregard case.
    ASSERT_TRUE(form->txtClipboard->Text().contains(QStringLiteral("BLAKE2B (FILE.ISO)")));
    EXPECT_EQ(clipboardColor(), OleColor::Green);
    EXPECT_EQ(words(), QStringLiteral("BLAKE2b-512 matches"));
}

// The most likely algorithm alone is computed when it matches: one read,
// of one digest.
TEST_F(VerdictBox, TheMostLikelyAlgorithmAloneWhenItMatches)
{
    const QByteArray content = patternBytes(100 * 1024, 31);
    startWith(files.write(QStringLiteral("file.iso"), content));
    // The counter runs on across reads, so each step takes a snapshot and compares the difference.
    const ReadCounts before = readCounts();
    form->txtClipboard->setText(hexOf(content, QCryptographicHash::Sha512));
    EXPECT_EQ(readCounts().sources - before.sources, 1u);
    EXPECT_EQ(words(), QStringLiteral("SHA-512 matches"));
    // A BLAKE2b-512 of the same length is found after SHA-512 did not match.
    const ReadCounts again = readCounts();
    // SHA3-512 and BLAKE2b-512 are both still open for this length, yet one more read of the file
    // must be enough.
    form->txtClipboard->setText(hexOf(content, QCryptographicHash::Blake2b_512));
    EXPECT_EQ(readCounts().sources - again.sources, 1u);  // SHA-512 is known already
    EXPECT_EQ(clipboardColor(), OleColor::Green);
    EXPECT_EQ(words(), QStringLiteral("BLAKE2b-512 matches"));
}

// A reason in words, without the platform's number.
TEST_F(VerdictBox, AFileThatIsGoneIsSaidInWords)
{
    const QString path = files.write(QStringLiteral("file.iso"), "abc");
    startWith(path);
    // The file has to go after startWith, which needs it for the CRC-32. The MD5 is not known by
    // then, so the next text forces a read that fails.
    ASSERT_TRUE(QFile::remove(path));
    form->txtClipboard->setText(hexOf("abc", QCryptographicHash::Md5));
    // Neutral, not red: a file that cannot be read has not been shown to differ.
    EXPECT_EQ(clipboardColor(), OleColor::ButtonFace);
    EXPECT_EQ(words(), QStringLiteral("MD5 not verified: No such file or directory"));
}

// ------------------------------------------------------- the list beside

class ListBesideBox : public VerdictBox {
protected:
    // Puts the file into dl, next to which the tests place their lists, and makes elsewhere as a
    // second folder. The window starts without a file, so that a test can write its list first and
    // then browse.
    void SetUp() override
    {
        VerdictBox::SetUp();
        ASSERT_TRUE(QDir().mkpath(files.path(QStringLiteral("dl"))));
        ASSERT_TRUE(QDir().mkpath(files.path(QStringLiteral("elsewhere"))));
        path = files.write(QStringLiteral("dl/file.iso"), content);
        sha256 = hexOf(content, QCryptographicHash::Sha256);
        startWith(QString());
    }
    QByteArray content = patternBytes(20 * 1024, 41);
    QString path, sha256;
};

// A list that gives two different checksums for the file contradicts
// itself: whichever line comes first, the box is never green, and its
// words say so; the same text pasted, too.
TEST_F(ListBesideBox, AListThatContradictsItselfIsNeverGreen)
{
    // Both orders are tried, right digest first and wrong digest first. The second text also
    // writes the name as ./file.iso and *file.iso, which must count as the same file for the
    // contradiction to be noticed.
    const QString twice[] = {
        sha256 + QStringLiteral("  file.iso\n") + changedDigit(sha256) + QStringLiteral("  file.iso\n"),
        changedDigit(sha256) + QStringLiteral("  ./file.iso\n") + sha256 + QStringLiteral(" *file.iso\n")};
    for (const QString& list : twice) {
        files.write(QStringLiteral("dl/SHA256SUMS"), list.toUtf8());
        // In the second round the box still holds the pasted text of the first. Browsing fills
        // only an empty box or one it filled itself, so without Clear the new list would not be
        // used.
        click(form->cmdClear);
        browse(path);
        EXPECT_EQ(clipboardColor(), OleColor::ButtonFace) << list.toStdString();
        EXPECT_EQ(words(), QStringLiteral("SHA256SUMS contradicts itself: it gives two different SHA-256 or SHA3-256 "
                                          "checksums for file.iso; the list has no signature"));
        form->txtClipboard->setText(list);
        EXPECT_EQ(clipboardColor(), OleColor::ButtonFace);
        EXPECT_EQ(words(), QStringLiteral("the pasted text contradicts itself: it gives two different SHA-256 or "
                                          "SHA3-256 checksums for file.iso"));
    }
    // Lines that agree are one checksum.
    form->txtClipboard->setText(sha256 + QStringLiteral("  file.iso\n") + sha256.toUpper() +
                                QStringLiteral("  ./file.iso\n"));
    // The two digests differ only in the case of their letters, which is no contradiction.
    EXPECT_EQ(clipboardColor(), OleColor::Green);
    EXPECT_EQ(words(), QStringLiteral("SHA-256 matches"));
}

TEST_F(ListBesideBox, FillsAnEmptyBoxAndNamesTheList)
{
    files.write(
        QStringLiteral("dl/SHA256SUMS"),
        (QString(64, 'a') + QStringLiteral("  other.iso\n") + sha256 + QStringLiteral(" *file.iso\n")).toUtf8());
    browse(path);
    // Only the digest is put in the box, not the line it came from.
    EXPECT_EQ(form->txtClipboard->Text(), sha256);
    EXPECT_EQ(clipboardColor(), OleColor::Green);
    EXPECT_EQ(words(), QStringLiteral("SHA-256 from SHA256SUMS matches; the list has no signature"));

    // One digit changed in the list: red.
    files.write(QStringLiteral("dl/SHA256SUMS"), (changedDigit(sha256) + QStringLiteral("  file.iso\n")).toUtf8());
    click(form->cmdClear);
    browse(path);
    EXPECT_EQ(clipboardColor(), OleColor::Red);
    EXPECT_EQ(words(), QStringLiteral("SHA-256 or SHA3-256 from SHA256SUMS does not match; the list has no signature"));

    // The file's own list comes first; a tag names its one algorithm.
    files.write(QStringLiteral("dl/file.iso.sha512"),
                (QStringLiteral("SHA512 (file.iso) = ") + hexOf(content, QCryptographicHash::Sha512)).toUtf8());
    // SHA256SUMS still holds the changed digest from the step before. Green can come only from
    // file.iso.sha512, which shows which of the two lists is preferred.
    click(form->cmdClear);
    browse(path);
    EXPECT_EQ(clipboardColor(), OleColor::Green);
    EXPECT_EQ(words(), QStringLiteral("SHA-512 from file.iso.sha512 matches; the list has no signature"));
}

TEST_F(ListBesideBox, AnSfvListGivesACrc32CheckedByTheChecksumRule)
{
    // An SFV line has the name first and the CRC-32 after it, the reverse of the other lists, and
    // a line that starts with a semicolon is a comment.
    files.write(QStringLiteral("dl/release.sfv"), ("; made by hand\nfile.iso " + referenceCrcText(content)).toUtf8());
    browse(path);
    EXPECT_EQ(form->txtClipboard->Text(), referenceCrcText(content));
    EXPECT_EQ(clipboardColor(), OleColor::Green);
    EXPECT_EQ(words(), QStringLiteral("CRC-32 from release.sfv matches; the list has no signature"));
}

TEST_F(ListBesideBox, OneReadServesTheListsChecksum)
{
    files.write(QStringLiteral("dl/file.iso.sha256"), (sha256 + QStringLiteral("  file.iso\n")).toUtf8());
    const ReadCounts before = readCounts();
    browse(path);
    // The CRC-32 for txtVerify and the SHA-256 for the list's verdict have to come out of the same
    // pass over the file.
    EXPECT_EQ(readCounts().sources - before.sources, 1u);
    EXPECT_EQ(words(), QStringLiteral("SHA-256 from file.iso.sha256 matches; the list has no signature"));
}

TEST_F(ListBesideBox, NothingIsFilledFromListsThatCannotBeTrusted)
{
    // A correct line for the file: if one of the lists made from it were used, the box would be
    // filled and turn green.
    const QByteArray line = (sha256 + QStringLiteral("  file.iso\n")).toUtf8();
    struct Case {
        const char* label;
        std::function<void()> make;
    };
    // Each case is wrong in one respect. The list that is too large begins with the correct line
    // and is then padded with 300 KiB, so its size alone rules it out. The pipe has no writer, and
    // a plain blocking open of it would hang the test.
    const Case cases[] = {
        {"no list", [] {}},
        {"a list of other files",
         [&] { files.write(QStringLiteral("dl/SHA256SUMS"), (sha256 + QStringLiteral("  other.iso\n")).toUtf8()); }},
        {"a list naming a file of that name in another folder",
         [&] { files.write(QStringLiteral("dl/SHA256SUMS"), (sha256 + QStringLiteral("  sub/file.iso\n")).toUtf8()); }},
        {"a list too large",
         [&] { files.write(QStringLiteral("dl/SHA256SUMS"), line + QByteArray(300 * 1024, '#').replace(0, 1, "\n")); }},
        {"a link to a list in another folder",
         [&] {
             files.write(QStringLiteral("elsewhere/SHA256SUMS"), line);
             // The target is relative and is resolved from dl, the folder that holds the link.
             ASSERT_EQ(::symlink("../elsewhere/SHA256SUMS", qPrintable(files.path(QStringLiteral("dl/SHA256SUMS")))),
                       0);
         }},
        {"a pipe named as a list",
         [&] { ASSERT_EQ(::mkfifo(qPrintable(files.path(QStringLiteral("dl/SHA256SUMS"))), 0600), 0); }},
        {"a folder named as a list",
         [&] { ASSERT_TRUE(QDir().mkpath(files.path(QStringLiteral("dl/file.iso.sha256")))); }},
        {"a list that cannot be read",
         [&] {
             const QString p = files.write(QStringLiteral("dl/SHA256SUMS"), line);
             ASSERT_EQ(::chmod(qPrintable(p), 0), 0);
             if (::access(qPrintable(p), R_OK) == 0)
                 QFile::remove(p);  // run as root, which reads it anyway: no list then
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const char* name : {"dl/SHA256SUMS", "dl/file.iso.sha256", "elsewhere/SHA256SUMS"}) {
            // Removes what the case before left behind. The names may stand for a file, a link, a
            // pipe or a folder, so both calls are made and the one that does not apply simply
            // fails.
            QFile::remove(files.path(QString::fromLatin1(name)));
            QDir().rmdir(files.path(QString::fromLatin1(name)));
        }
        c.make();
        click(form->cmdClear);
        browse(path);
        // The checksum shows that browsing itself worked, so the empty box below is due to the
        // list.
        EXPECT_EQ(form->txtVerify->Text().toUpper(), referenceCrcText(content));
        EXPECT_TRUE(form->txtClipboard->Text().isEmpty());
        EXPECT_EQ(clipboardColor(), OleColor::ButtonFace);
    }
}

TEST_F(ListBesideBox, ALinkInTheSameFolderIsFollowed)
{
    files.write(QStringLiteral("dl/SHA256SUMS-2024"), (sha256 + QStringLiteral("  file.iso\n")).toUtf8());
    ASSERT_EQ(::symlink("SHA256SUMS-2024", qPrintable(files.path(QStringLiteral("dl/SHA256SUMS")))), 0);
    browse(path);
    // The words give the name of the link, SHA256SUMS, not that of its target.
    EXPECT_EQ(words(), QStringLiteral("SHA-256 from SHA256SUMS matches; the list has no signature"));
}

TEST_F(ListBesideBox, OnlyAnEmptyBoxOrOneItFilledIsFilled)
{
    files.write(QStringLiteral("dl/SHA256SUMS"), (sha256 + QStringLiteral("  file.iso\n")).toUtf8());
    form->txtClipboard->setText(QStringLiteral("typed"));
    browse(path);
    EXPECT_EQ(form->txtClipboard->Text(), QStringLiteral("typed"));
    // The typed text is left alone but is judged against the new file, and it is no checksum of
    // it.
    EXPECT_EQ(clipboardColor(), OleColor::Red);

    click(form->cmdClear);
    browse(path);
    ASSERT_EQ(form->txtClipboard->Text(), sha256);
    // The next file has no list: the old file's checksum goes with it.
    const QString lonely = files.write(QStringLiteral("elsewhere/lonely.bin"), "abc");
    browse(lonely);
    EXPECT_TRUE(form->txtClipboard->Text().isEmpty());
    EXPECT_EQ(clipboardColor(), OleColor::ButtonFace);
    // Empty words with the neutral colour mean no verdict at all, as opposed to one that is still
    // awaited.
    EXPECT_TRUE(words().isEmpty());
}

}  // namespace
