// The clipboard box with a checksum a download page publishes (MD5, SHA-1,
// SHA-2, SHA-3, BLAKE2b): verified by the digest of the first file's bytes,
// neutral until that digest exists, and neutral with the reason when it
// cannot be had.
#include "tests/app/VerdictBox.h"

#include "common/YieldHook.h"
#include "engine/testing/EngineTesting.h"
#include "platform/controls/AniGif.h"
#include "platform/controls/TextBox.h"
#include "platform/services/Clipboard.h"
#include "platform/services/OleColor.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Digests of "abc", from Python's hashlib.
struct KnownAnswer {
    const char* name;
    const char* hex;
    const char* matchWords;
};
const KnownAnswer kAbc[] = {
    {"MD5", "900150983cd24fb0d6963f7d28e17f72", "MD5 matches"},
    {"SHA1", "a9993e364706816aba3e25717850c26c9cd0d89d", "SHA-1 matches"},
    {"SHA224", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7", "SHA-224 matches"},
    {"SHA256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "SHA-256 matches"},
    {"SHA384", "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7",
     "SHA-384 matches"},
    {"SHA512",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80"
     "e2a9ac94fa54ca49f",
     "SHA-512 matches"},
    {"SHA3_256", "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532", "SHA3-256 matches"},
    {"SHA3_512",
     "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec57647e3934057340b4cf408d5a5"
     "6592f8274eec53f0",
     "SHA3-512 matches"},
    {"BLAKE2b",
     "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925a"
     "b92386edd4009923",
     "BLAKE2b-512 matches"},
};

// The words of a mismatch for each length.
QString mismatchWords(qsizetype digits)
{
    switch (digits) {
    case 32: return QStringLiteral("MD5 does not match");
    case 40: return QStringLiteral("SHA-1 does not match");
    case 56: return QStringLiteral("SHA-224 does not match");
    case 64: return QStringLiteral("SHA-256 or SHA3-256 does not match");
    case 96: return QStringLiteral("SHA-384 does not match");
    default: return QStringLiteral("SHA-512 or SHA3-512 or BLAKE2b-512 does not match");
    }
}

class PublishedChecksumBox : public VerdictBox {
protected:
    QString clipboardWords() const { return words(); }
};

class AbcAnswers : public PublishedChecksumBox, public ::testing::WithParamInterface<KnownAnswer> {};

TEST_P(AbcAnswers, GreenInEitherCaseAndWithBlanksAroundRedForOneDigitOtherwiseTheChecksumRule)
{
    startWith(files.write("abc.txt", "abc"));
    const QString hex = QString::fromLatin1(GetParam().hex);
    struct Case {
        QString text;
        std::uint32_t color;
        QString words;
    };
    const Case cases[] = {
        {hex, OleColor::Green, QString::fromLatin1(GetParam().matchWords)},
        {hex.toUpper(), OleColor::Green, QString::fromLatin1(GetParam().matchWords)},
        {changedDigit(hex), OleColor::Red, mismatchWords(hex.size())},
        // Blanks and line breaks around it, as copied from a page.
        {hex + QLatin1Char(' '), OleColor::Green, QString::fromLatin1(GetParam().matchWords)},
        {QLatin1Char(' ') + hex, OleColor::Green, QString::fromLatin1(GetParam().matchWords)},
        {hex + QLatin1Char('\n'), OleColor::Green, QString::fromLatin1(GetParam().matchWords)},
        // No long checksum: the checksum rule, red.
        {hex + QLatin1Char('0'), OleColor::Red, QStringLiteral("does not match")},
        {hex.left(hex.size() - 1), OleColor::Red, QStringLiteral("does not match")},
    };
    for (const Case& c : cases) {
        Clipboard::SetText(c.text);
        click(form->cbPaste);
        EXPECT_EQ(clipboardColor(), c.color) << c.text.toStdString();
        EXPECT_EQ(clipboardWords(), c.words) << c.text.toStdString();
        EXPECT_EQ(form->txtClipboard->toolTip(),
                  c.color == OleColor::Green || c.words != QStringLiteral("does not match") ? c.words : QString())
            << c.text.toStdString();
    }
    // The CRC-32 keeps its own rule and words.
    Clipboard::SetText(QStringLiteral("352441C2"));
    click(form->cbPaste);
    EXPECT_EQ(clipboardColor(), OleColor::Green);
    EXPECT_EQ(clipboardWords(), QStringLiteral("matches"));
}

INSTANTIATE_TEST_SUITE_P(Algorithms, AbcAnswers, ::testing::ValuesIn(kAbc),
                         [](const auto& info) { return std::string(info.param.name); });

// A checksum already in the box when the file is read is verified by that
// same read: start-up with a file and a clipboard, and Browse after Paste.
TEST_F(PublishedChecksumBox, OneReadServesTheChecksumAndTheDigest)
{
    const QByteArray content = patternBytes(300 * 1024, 3);
    const QString path = files.write("download.iso", content);
    const QString sha256 = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());

    const ReadCounts before = readCounts();
    startWith(path, sha256);
    EXPECT_EQ(readCounts().sources - before.sources, 1u);
    EXPECT_EQ(clipboardColor(), OleColor::Green);
    EXPECT_EQ(clipboardWords(), QStringLiteral("SHA-256 matches"));

    const QByteArray other = patternBytes(100 * 1024, 4);
    const QString otherPath = files.write("other.iso", other);
    const ReadCounts again = readCounts();
    fakes.chooser->answers << otherPath;
    click(form->cmdBrowse);
    // SHA-256 by the Browse's own read; SHA3-256 only once it did not match.
    EXPECT_EQ(readCounts().sources - again.sources, 2u);
    EXPECT_EQ(clipboardColor(), OleColor::Red);
    EXPECT_EQ(clipboardWords(), QStringLiteral("SHA-256 or SHA3-256 does not match"));
}

// Pasted after the file was read, the digest needs a read of its own: the box
// is neutral and the busy animation runs until it is there.
TEST_F(PublishedChecksumBox, NeutralAndBusyUntilTheDigestIsComputed)
{
    const QByteArray content = patternBytes(1024 * 1024, 5);  // sixteen pieces for the digest alone
    const QString path = files.write("big.bin", content);
    startWith(path);
    const QString sha512 = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha512).toHex());
    int blocks = 0, neutralBlocks = 0, busyBlocks = 0;
    script.everyBlock = [&] {
        ++blocks;
        neutralBlocks += clipboardColor() == OleColor::ButtonFace ? 1 : 0;
        busyBlocks += form->AniGif2->isVisible() ? 1 : 0;
    };
    setYieldHook(&scriptedYield, &script);
    const ReadCounts before = readCounts();
    Clipboard::SetText(sha512.toUpper());
    click(form->cbPaste);
    EXPECT_EQ(readCounts().sources - before.sources, 1u);
    EXPECT_EQ(readCounts().bytes - before.bytes, std::uint64_t(content.size()));
    EXPECT_GT(blocks, 10);
    EXPECT_EQ(neutralBlocks, blocks);
    EXPECT_EQ(busyBlocks, blocks);
    EXPECT_EQ(clipboardColor(), OleColor::Green);
    EXPECT_EQ(clipboardWords(), QStringLiteral("SHA-512 matches"));
    EXPECT_FALSE(form->AniGif2->isVisible());
    // Known now: the same text again needs no read.
    const ReadCounts known = readCounts();
    form->txtClipboard->setText(QString());
    form->txtClipboard->setText(sha512);
    EXPECT_EQ(readCounts().sources, known.sources);
    EXPECT_EQ(clipboardColor(), OleColor::Green);
}

// Bytes that cannot be read, or are no longer those the checksum was taken
// of, give no verdict: the box stays neutral and says why.
TEST_F(PublishedChecksumBox, NoVerdictWhenTheFileIsGoneChangedOrCannotBeReadAgain)
{
    const QByteArray content = patternBytes(10 * 1024, 6);
    const QString path = files.write("file.bin", content);
    const QString sha256 = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());

    startWith(path);
    // Replaced by another file of the same size (as a download tool
    // replaces it), or grown (a download still coming in).
    QByteArray changed = content;
    changed[100] = char(changed[100] ^ 1);
    const QString replacement = files.write("file.bin.part", changed);
    ASSERT_EQ(::rename(qPrintable(replacement), qPrintable(path)), 0);
    form->txtClipboard->setText(sha256);
    EXPECT_EQ(clipboardColor(), OleColor::ButtonFace);
    EXPECT_EQ(clipboardWords(),
              QStringLiteral("SHA-256 not verified: the file has changed since its checksum was taken"));
    form->txtClipboard->setText(QString());
    browse(path);
    QFile grown(path);
    ASSERT_TRUE(grown.open(QIODevice::Append));
    grown.write("more");
    grown.close();
    form->txtClipboard->setText(hexOf(changed, QCryptographicHash::Sha256));
    EXPECT_EQ(clipboardColor(), OleColor::ButtonFace);
    EXPECT_EQ(clipboardWords(),
              QStringLiteral("SHA-256 not verified: the file has changed since its checksum was taken"));

    ASSERT_TRUE(QFile::remove(path));
    form->txtClipboard->setText(md5);
    EXPECT_EQ(clipboardColor(), OleColor::ButtonFace);
    EXPECT_EQ(clipboardWords(), QStringLiteral("MD5 not verified: No such file or directory"));
    EXPECT_TRUE(fakes.messages->shown.isEmpty());  // said in the box, not in a message

    // A source without a size (a pipe, a pseudo-file) was used up by its
    // checksum and is not read again.
    fakes.chooser->answers << QStringLiteral("/proc/self/stat");
    click(form->cmdBrowse);
    ASSERT_FALSE(form->txtVerify->Text().isEmpty());
    form->txtClipboard->setText(sha256);
    EXPECT_EQ(clipboardColor(), OleColor::ButtonFace);
    EXPECT_EQ(clipboardWords(), QStringLiteral("SHA-256 or SHA3-256 not verified: the file cannot be read again"));

    // No file at all: nothing to verify against.
    click(form->cmdClear);
    form->txtClipboard->setText(sha256);
    EXPECT_NE(clipboardColor(), OleColor::Green);
    EXPECT_NE(clipboardColor(), OleColor::Red);
}

// A file that gives its bytes once (a FIFO) is read once for every
// algorithm the box's checksum may be: a SHA3-256 is green, not "cannot be
// read again" after SHA-256 did not match.
TEST_F(PublishedChecksumBox, WhatIsThereOnceIsReadOnceForEveryCandidate)
{
    const QByteArray content("abc");
    const QString fifo = files.path(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(qPrintable(fifo), 0600), 0);
    startWith(QString());
    const QString sha3 = hexOf(content, QCryptographicHash::Sha3_256);
    form->txtClipboard->setText(sha3);
    std::thread writer([&] {
        for (int tries = 0; tries < 5000; ++tries) {
            const int fd = ::open(qPrintable(fifo), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                (void)!::write(fd, content.constData(), std::size_t(content.size()));
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    fakes.chooser->answers << fifo;
    click(form->cmdBrowse);
    writer.join();
    EXPECT_EQ(form->txtVerify->Text(), QStringLiteral("352441c2"));
    EXPECT_EQ(clipboardColor(), OleColor::Green);
    EXPECT_EQ(clipboardWords(), QStringLiteral("SHA3-256 matches"));
}

// A newer first file or Clear overtakes the digest's read: it then writes
// nothing, and the box shows only what belongs to what is on screen.
TEST_F(PublishedChecksumBox, ANewerBrowseOrClearOvertakesTheDigestsRead)
{
    // Sixteen pieces for a digest read on its own.
    const QByteArray content = patternBytes(1024 * 1024, 7);
    const QString path = files.write("big.bin", content);
    const QString sha256 = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    const QString smallPath = files.write("small.bin", "abc");
    startWith(path);
    setYieldHook(&scriptedYield, &script);

    QStringList colours;
    QObject::connect(form->txtClipboard, &TextBox::VerdictAnnounced, form, [&](const QString& v) { colours << v; });
    fakes.chooser->answers << smallPath;
    script.block = 0;
    script.actions[5] = [this] { click(form->cmdBrowse); };
    form->txtClipboard->setText(sha256);
    // The small file's own read judged the box; the big file's digest never did.
    EXPECT_EQ(form->txtVerify->Text(), QStringLiteral("352441c2"));
    EXPECT_EQ(clipboardColor(), OleColor::Red);
    EXPECT_FALSE(colours.contains(QStringLiteral("SHA-256 matches")));
    EXPECT_FALSE(form->AniGif2->isVisible());

    fakes.chooser->answers << path;
    click(form->cmdBrowse);
    ASSERT_EQ(clipboardColor(), OleColor::Green);  // the read served the box's SHA-256 too
    // Another length needs a read of its own; Clear comes during it.
    const QString sha512 = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha512).toHex());
    colours.clear();
    script.block = 0;
    script.actions[3] = [this] { click(form->cmdClear); };
    form->txtClipboard->setText(changedDigit(sha512));
    EXPECT_TRUE(form->txtClipboard->Text().isEmpty());
    EXPECT_EQ(clipboardColor(), OleColor::ButtonFace);
    EXPECT_FALSE(colours.contains(QStringLiteral("SHA-512 or SHA3-512 or BLAKE2b-512 does not match")));
    EXPECT_FALSE(form->AniGif2->isVisible());
}

}  // namespace
