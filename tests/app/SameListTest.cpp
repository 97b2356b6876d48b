// Every shape of checksum list through both programs: the window (the list
// beside the file, and the same text pasted) and velko-crc32sum -c on the
// same folder. The window is green exactly when every line -c reads for the
// file says OK, red when every one fails, and neutral, in words, when the
// list contradicts itself; neither reads what a clear-signed list holds
// outside its signed text. Signatures are made here with the test-only key
// whose secret make-signed-files.sh exports, and checked by the real gpgv.
#include "tests/app/VerdictBox.h"
#include "tests/signature/SignedFiles.h"

#include "platform/controls/TextBox.h"
#include "platform/services/OleColor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace sf = signedfiles;

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// A program run to its end: its standard output and exit status.
struct Ran {
    QByteArray out;
    QByteArray err;
    int status = -1;
};

Ran runProgram(const QString& program, const QStringList& args, const QByteArray& input, const QProcessEnvironment& env,
               const QString& folder = QString())
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(program, args);
    if (!p.waitForStarted(10'000))
        return {};
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60'000);
    return {p.readAllStandardOutput(), p.readAllStandardError(),
            p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1};
}

// Signs with the key whose secret the fixture exports (other@test.invalid),
// in a home of its own; its agent is stopped when the signer goes.
class TestSigner {
public:
    TestSigner()
    {
        env_.insert(QStringLiteral("GNUPGHOME"), q((home_ / "g").string()));
        QDir().mkpath(q((home_ / "g").string()));
        QFile::setPermissions(q((home_ / "g").string()), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const Ran imported =
            gpg({QStringLiteral("--import")}, QByteArray::fromStdString(sf::readAll(sf::file("keys/secret.asc"))));
        EXPECT_EQ(imported.status, 0) << imported.err.toStdString();
    }
    ~TestSigner()
    {
        runProgram(QStringLiteral("gpgconf"), {QStringLiteral("--kill"), QStringLiteral("all")}, {}, env_);
    }
    TestSigner(const TestSigner&) = delete;
    TestSigner& operator=(const TestSigner&) = delete;

    QByteArray clearSigned(const QByteArray& text) { return sign({QStringLiteral("--clearsign")}, text); }
    QByteArray detached(const QByteArray& text) { return sign({QStringLiteral("--detach-sign")}, text); }

private:
    Ran gpg(QStringList args, const QByteArray& input)
    {
        args.prepend(QStringLiteral("--no-tty"));
        args.prepend(QStringLiteral("--batch"));
        return runProgram(QStringLiteral("gpg"), args, input, env_);
    }
    QByteArray sign(QStringList how, const QByteArray& text)
    {
        how << QStringLiteral("--pinentry-mode") << QStringLiteral("loopback") << QStringLiteral("--passphrase")
            << QString() << QStringLiteral("--digest-algo") << QStringLiteral("SHA256")
            << QStringLiteral("--local-user") << QStringLiteral("other@test.invalid") << QStringLiteral("--output")
            << QStringLiteral("-");
        const Ran signedText = gpg(how, text);
        EXPECT_EQ(signedText.status, 0) << signedText.err.toStdString();
        return signedText.out;
    }

    sf::ScratchFolder home_;
    QProcessEnvironment env_ = QProcessEnvironment::systemEnvironment();
};

// What the window showed for the file.
enum class Shown { Green, Red, Neutral, Nothing };

const char* nameOf(Shown s)
{
    switch (s) {
    case Shown::Green: return "green";
    case Shown::Red: return "red";
    case Shown::Neutral: return "neutral";
    case Shown::Nothing: return "nothing";
    }
    return "?";
}

// The window and -c agree on a file: green when -c's every line for it is
// OK, red when every one failed, neutral when it lists the file with two
// answers (the list contradicts itself), nothing when it has no line for it.
bool agree(Shown shown, const QStringList& lines)
{
    if (lines.isEmpty())
        return shown == Shown::Nothing;
    const bool allOk = lines.filter(QRegularExpression(QStringLiteral("^OK$"))).size() == lines.size();
    const bool noneOk = lines.filter(QRegularExpression(QStringLiteral("^OK$"))).isEmpty();
    if (allOk)
        return shown == Shown::Green;
    if (noneOk)
        return shown == Shown::Red || (shown == Shown::Neutral && lines.size() > 1);
    return shown == Shown::Neutral;
}

// The files of every case: a.iso ("abc"), b.iso and one whose name starts
// with a dash (which a clear signature writes "- -dash.iso").
const QByteArray kA("abc");
const QByteArray kB("123456789");
const QString kSha = hexOf(kA, QCryptographicHash::Sha256);
const QString kShaB = hexOf(kB, QCryptographicHash::Sha256);
const QString kWrong = QString(64, QLatin1Char('0'));
const QString kMd5 = hexOf(kA, QCryptographicHash::Md5);

enum class Signing { None, ClearGood, ClearKeyNotAdded, ClearChanged, DetachedGood, DetachedChanged };

struct ListCase {
    const char* label;
    QString listName;    // beside the files
    QString signedPart;  // the list's lines (signed as `signing` says)
    Signing signing = Signing::None;
    QString before = {};                     // unsigned lines before a clear-signed block
    QString after = {};                      // and after it
    QString file = QStringLiteral("a.iso");  // the file the window checks
    Shown beside;                            // what the window shows for it
    QStringList cli;                         // -c's verdicts for it, in order
    std::optional<Shown> pasted = {};        // the same text pasted, when pasting reads that shape
};

void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.label;
}

const QString kLines = kSha + QStringLiteral("  a.iso\n") + kShaB + QStringLiteral("  b.iso\n");
const QString kOk = QStringLiteral("OK");
const QString kFailed = QStringLiteral("FAILED");
const QString kNotChecked = QStringLiteral("FAILED (not checked: the list's signature is BAD)");

const ListCase kCases[] = {
    {"two blanks", "SHA256SUMS", kLines, Signing::None, {}, {}, "a.iso", Shown::Green, {kOk}, Shown::Green},
    {"byte-order mark",
     "SHA256SUMS",
     QChar(0xFEFF) + kLines,
     Signing::None,
     {},
     {},
     "a.iso",
     Shown::Green,
     {kOk},
     Shown::Green},
    {"CR LF",
     "SHA256SUMS",
     QString(kLines).replace(QStringLiteral("\n"), QStringLiteral("\r\n")),
     Signing::None,
     {},
     {},
     "a.iso",
     Shown::Green,
     {kOk},
     Shown::Green},
    {"BSD tags",
     "a.iso.sha256",
     QStringLiteral("SHA256 (a.iso) = ") + kSha + QStringLiteral("\n"),
     Signing::None,
     {},
     {},
     "a.iso",
     Shown::Green,
     {kOk},
     Shown::Green},
    {"a mismatch",
     "SHA256SUMS",
     kWrong + QStringLiteral("  a.iso\n"),
     Signing::None,
     {},
     {},
     "a.iso",
     Shown::Red,
     {kFailed},
     Shown::Red},
    {"SFV",
     "files.sfv",
     QStringLiteral("; made by hand\na.iso 352441C2\nb.iso CBF43926\n"),
     Signing::None,
     {},
     {},
     "a.iso",
     Shown::Green,
     {kOk}},
    // "352441c2 abcdef01" fits two shapes: a file abcdef01 in the usual
    // tools' one-blank form, until the list has shown it is SFV; then it
    // names a file 352441c2, and the list names no abcdef01.
    {"an ambiguous line",
     "files.sfv",
     QStringLiteral("352441c2 abcdef01\n"),
     Signing::None,
     {},
     {},
     "abcdef01",
     Shown::Green,
     {kOk}},
    {"SFV settles an ambiguous line",
     "files.sfv",
     QStringLiteral("b.iso CBF43926\n352441c2 abcdef01\n"),
     Signing::None,
     {},
     {},
     "abcdef01",
     Shown::Nothing,
     {}},
    {"listed twice alike",
     "SHA256SUMS",
     kSha + QStringLiteral("  a.iso\n") + kSha + QStringLiteral(" *a.iso\n"),
     Signing::None,
     {},
     {},
     "a.iso",
     Shown::Green,
     {kOk, kOk},
     Shown::Green},
    {"listed twice, right first",
     "SHA256SUMS",
     kSha + QStringLiteral("  a.iso\n") + kWrong + QStringLiteral("  a.iso\n"),
     Signing::None,
     {},
     {},
     "a.iso",
     Shown::Neutral,
     {kOk, kFailed},
     Shown::Neutral},
    {"listed twice, wrong first",
     "SHA256SUMS",
     kWrong + QStringLiteral("  a.iso\n") + kSha + QStringLiteral("  ./a.iso\n"),
     Signing::None,
     {},
     {},
     "a.iso",
     Shown::Neutral,
     {kFailed, kOk},
     Shown::Neutral},
    {"listed twice, two kinds",
     "CHECKSUMS",
     QStringLiteral("MD5 (a.iso) = ") + kMd5 + QStringLiteral("\nSHA256 (a.iso) = ") + kSha + QStringLiteral("\n"),
     Signing::None,
     {},
     {},
     "a.iso",
     Shown::Green,
     {kOk, kOk},
     Shown::Green},
    {"clear-signed, good, text around it",
     "CHECKSUM",
     kLines,
     Signing::ClearGood,
     kWrong + QStringLiteral("  a.iso\n"),
     kWrong + QStringLiteral("  a.iso\n"),
     "a.iso",
     Shown::Green,
     {kOk},
     Shown::Green},
    {"clear-signed, key not added, a line before it",
     "CHECKSUM",
     kLines,
     Signing::ClearKeyNotAdded,
     kWrong + QStringLiteral("  a.iso\n"),
     {},
     "a.iso",
     Shown::Green,
     {kOk},
     Shown::Green},
    {"clear-signed, a second block",
     "CHECKSUM",
     kShaB + QStringLiteral("  b.iso\n"),
     Signing::ClearGood,
     {},
     QStringLiteral("-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n") + kSha +
         QStringLiteral("  a.iso\n-----BEGIN PGP SIGNATURE-----\n\nxx\n-----END PGP SIGNATURE-----\n"),
     // Pasted, its one signed checksum is checked whatever it was listed
     // for, as any single pasted checksum is.
     "a.iso",
     Shown::Nothing,
     {},
     Shown::Red},
    {"clear-signed, a dash-escaped line",
     "files.sfv",
     QStringLiteral("-dash.iso 352441C2\nb.iso CBF43926\n"),
     Signing::ClearGood,
     {},
     {},
     "-dash.iso",
     Shown::Green,
     {kOk}},
    {"clear-signed, signed wrong",
     "CHECKSUM",
     kWrong + QStringLiteral("  a.iso\n"),
     Signing::ClearGood,
     {},
     {},
     "a.iso",
     Shown::Red,
     {kFailed},
     Shown::Red},
    {"clear-signed, changed after signing",
     "CHECKSUM",
     kLines,
     Signing::ClearChanged,
     {},
     {},
     "a.iso",
     Shown::Red,
     {kNotChecked},
     Shown::Red},
    {"detached, good", "SHA256SUMS", kLines, Signing::DetachedGood, {}, {}, "a.iso", Shown::Green, {kOk}},
    {"detached, changed after signing",
     "SHA256SUMS",
     kLines,
     Signing::DetachedChanged,
     {},
     {},
     "a.iso",
     Shown::Red,
     {kNotChecked}},
};

class SameList : public VerdictBox, public ::testing::WithParamInterface<ListCase> {
protected:
    void SetUp() override
    {
        VerdictBox::SetUp();
        keys_ = (scratch_ / "data/velko-crc32/keys").string();
        std::filesystem::create_directories(keys_);
        oldDataHome_ =
            std::getenv("XDG_DATA_HOME") ? std::optional<std::string>(std::getenv("XDG_DATA_HOME")) : std::nullopt;
        ::setenv("XDG_DATA_HOME", (scratch_ / "data").c_str(), 1);
        startWith(QString());
    }
    void TearDown() override
    {
        VerdictBox::TearDown();
        if (oldDataHome_)
            ::setenv("XDG_DATA_HOME", oldDataHome_->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    // The list's bytes as the case makes them, and its detached signature.
    QByteArray makeList(const ListCase& c, TestSigner& signer, QByteArray* detached)
    {
        const QByteArray lines = c.signedPart.toUtf8();
        switch (c.signing) {
        case Signing::None: return lines;
        case Signing::ClearGood:
        case Signing::ClearKeyNotAdded:
        case Signing::ClearChanged: {
            QByteArray block = signer.clearSigned(lines);
            // One digit of the signed text changed: the signature is BAD.
            if (c.signing == Signing::ClearChanged)
                block.replace(kShaB.left(8).toLatin1(), QByteArray(8, '0'));
            return c.before.toUtf8() + block + c.after.toUtf8();
        }
        case Signing::DetachedGood:
        case Signing::DetachedChanged:
            *detached = signer.detached(lines);
            if (c.signing == Signing::DetachedChanged)
                return QByteArray(lines).replace(kShaB.left(8).toLatin1(), QByteArray(8, '0'));
            return lines;
        }
        return lines;
    }

    Shown shown() const
    {
        if (form->txtClipboard->Text().isEmpty())
            return Shown::Nothing;
        switch (clipboardColor()) {
        case OleColor::Green: return Shown::Green;
        case OleColor::Red: return Shown::Red;
        default: return Shown::Neutral;
        }
    }

    sf::ScratchFolder scratch_;
    std::string keys_;
    std::optional<std::string> oldDataHome_;
};

TEST_P(SameList, TheWindowAndTheCommandLineGiveTheSameVerdict)
{
    const ListCase& c = GetParam();
    TestSigner signer;
    if (c.signing != Signing::ClearKeyNotAdded)
        sf::writeAll(std::filesystem::path(keys_) / "other.asc", sf::readAll(sf::file("keys/other.asc")));

    const QString dl = files.path(QStringLiteral("dl"));
    ASSERT_TRUE(QDir().mkpath(dl));
    for (const QString& name : {QStringLiteral("a.iso"), QStringLiteral("-dash.iso"), QStringLiteral("abcdef01")})
        files.write(QStringLiteral("dl/") + name, kA);
    files.write(QStringLiteral("dl/b.iso"), kB);
    QByteArray detached;
    const QByteArray list = makeList(c, signer, &detached);
    files.write(QStringLiteral("dl/") + c.listName, list);
    if (!detached.isEmpty())
        files.write(QStringLiteral("dl/") + c.listName + QStringLiteral(".sig"), detached);

    // velko-crc32sum -c on the same folder: its lines for the file.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("HOME"), q(scratch_.path().string()));
    env.insert(QStringLiteral("XDG_DATA_HOME"), q((scratch_ / "data").string()));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    const Ran cli = runProgram(QStringLiteral(VELKO_CRC32SUM), {QStringLiteral("-c"), c.listName}, {}, env, dl);
    QStringList lines;
    for (const QByteArray& line : cli.out.split('\n'))
        for (const QByteArray& name : {c.file.toUtf8(), "./" + c.file.toUtf8()})
            if (line.startsWith(name + ": "))
                lines << QString::fromUtf8(line.mid(name.size() + 2));
    EXPECT_EQ(lines, c.cli) << cli.out.toStdString() << cli.err.toStdString();

    // The window: the list beside the file fills the empty box.
    fakes.chooser->answers << dl + QStringLiteral("/") + c.file;
    click(form->cmdBrowse);
    settleSignatures();
    EXPECT_EQ(shown(), c.beside) << nameOf(shown()) << ": " << words().toStdString();
    EXPECT_TRUE(agree(shown(), lines)) << nameOf(shown()) << " against " << lines.join(',').toStdString();

    // The same text pasted into the box.
    if (c.pasted) {
        form->txtClipboard->setText(QString::fromUtf8(list));
        settleSignatures();
        EXPECT_EQ(shown(), *c.pasted) << nameOf(shown()) << ": " << words().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryShape, SameList, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* ch = info.param.label; *ch; ++ch)
        name += std::isalnum(static_cast<unsigned char>(*ch)) ? *ch : '_';
    return name;
});

}  // namespace
