// The clipboard box's verdict joined by a signature's: the list beside the
// file, a pasted clear-signed block or the file's own signature, checked by
// the real gpgv on a worker thread against keys a test-only gpg made.
#include "tests/app/VerdictBox.h"
#include "tests/signature/SignedFiles.h"

#include "app/ClipboardVerdict.h"
#include "platform/controls/TextBox.h"
#include "platform/services/DoEvents.h"
#include "platform/services/OleColor.h"
#include "signature/SignatureWords.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <csignal>
#include <string>
#include <thread>

namespace {

namespace sf = signedfiles;

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

class SignedBox : public VerdictBox {
protected:
    void SetUp() override
    {
        VerdictBox::SetUp();
        // The person's keys folder holds the test signer's key alone.
        keys.write("data/velko-crc32/keys/signer.asc", sf::readAll(sf::file("keys/signer.asc")));
        dataHome.emplace("XDG_DATA_HOME", (keys.path() / "data").string());
        ASSERT_TRUE(QDir().mkpath(files.path(QStringLiteral("dl"))));
        startWith(QString());
        QObject::connect(form->txtClipboard, &TextBox::VerdictAnnounced, form,
                         [this](const QString& v) { announced << v; });
    }
    void TearDown() override
    {
        VerdictBox::TearDown();
        dataHome.reset();
    }

public:
    // A made file copied into the download folder under `name`.
    QString place(const std::string& made, const QString& name)
    {
        const QString to = files.path(QStringLiteral("dl/") + name);
        QFile::remove(to);
        EXPECT_TRUE(QFile::copy(q(sf::file(made).string()), to)) << made;
        return to;
    }
    QString placeBytes(const QString& name, const std::string& bytes)
    {
        return files.write(QStringLiteral("dl/") + name, QByteArray::fromStdString(bytes));
    }
    // The keys folder emptied: the signer's key is no longer added.
    void removeKeys() { std::filesystem::remove(keys.path() / "data/velko-crc32/keys/signer.asc"); }

protected:
    bool heard(const QString& part) const
    {
        for (const QString& v : announced)
            if (v.contains(part))
                return true;
        return false;
    }

public:
    static QString signedBy(const char* what)
    {
        return QStringLiteral("%1 is signed by Velko Test Signer <signer@test.invalid> (%2)")
            .arg(QLatin1String(what), q(signature::groupedFingerprint(sf::fingerprint("signer"))));
    }
    QString notAdded(const std::string& who) const
    {
        return QStringLiteral(
                   "the list is signed by a key you have not added (%1); to trust it, add the key's file to %2")
            .arg(q(signature::groupedFingerprint(sf::fingerprint(who))),
                 q(signature::homeShortened((keys.path() / "data/velko-crc32/keys").string(), std::getenv("HOME"))));
    }

protected:
    sf::ScratchFolder keys;
    std::optional<ScopedEnv> dataHome;
    QStringList announced;
    static constexpr const char* kIso = "debian-12.11.0-amd64-netinst.iso";
    static constexpr const char* kBad =
        "BAD signature: SHA256SUMS.sign does not match the list; do not trust the list or the files it names";
};

// A Debian-like download: the iso, SHA256SUMS and SHA256SUMS.sign in
// whatever form each case gives.
struct ListCase {
    const char* label;
    std::function<void(SignedBox&)> make;
    std::uint32_t color;
    std::function<QString(const SignedBox&)> clause;
    const char* part = nullptr;  // when the clause is not known in full
};

TEST_F(SignedBox, AListBesideTheFileIsTrustedOnlyWhenSignedByAnAddedKey)
{
    const QString iso = place(std::string("debian/") + kIso, QString::fromLatin1(kIso));
    const std::string list = sf::readAll(sf::file("debian/SHA256SUMS"));
    // One byte changed in the other file's line: this file's line, and so
    // its checksum, still matches.
    const std::string otherLineChanged = sf::flipped(list, -5);
    ASSERT_NE(otherLineChanged.find(kIso), std::string::npos);
    const ListCase cases[] = {
        {"armored signature by the added key",
         [](SignedBox& t) { t.place("debian/SHA256SUMS.sign", QStringLiteral("SHA256SUMS.sign")); }, OleColor::Green,
         [](const SignedBox&) { return signedBy("the list"); }},
        {"binary signature by the added key",
         [](SignedBox& t) { t.place("lists/binary.sig", QStringLiteral("SHA256SUMS.sign")); }, OleColor::Green,
         [](const SignedBox&) { return signedBy("the list"); }},
        {"the list changed by one byte",
         [&](SignedBox& t) {
             t.placeBytes(QStringLiteral("SHA256SUMS"), otherLineChanged);
             t.place("debian/SHA256SUMS.sign", QStringLiteral("SHA256SUMS.sign"));
         },
         OleColor::Red, [](const SignedBox&) { return QString::fromLatin1(kBad); }},
        {"the signature changed by one byte",
         [](SignedBox& t) {
             t.placeBytes(QStringLiteral("SHA256SUMS.sign"),
                          sf::flipped(sf::readAll(sf::file("lists/binary.sig")), -3));
         },
         OleColor::Red, [](const SignedBox&) { return QString::fromLatin1(kBad); }},
        {"signed by a key not added",
         [](SignedBox& t) { t.place("lists/other.sig", QStringLiteral("SHA256SUMS.sign")); }, OleColor::Green,
         [](const SignedBox& t) { return t.notAdded("other"); }},
        {"no signature", [](SignedBox&) {}, OleColor::Green,
         [](const SignedBox&) { return QStringLiteral("the list has no signature"); }},
        {"garbage as the signature",
         [](SignedBox& t) { t.placeBytes(QStringLiteral("SHA256SUMS.sign"), "not a signature\n"); },
         OleColor::ButtonFace, nullptr, "the signature cannot be checked: "},
        {"an expired key", [](SignedBox& t) { t.place("lists/expired-key.sig", QStringLiteral("SHA256SUMS.gpg")); },
         OleColor::ButtonFace, nullptr, "(EXPIRED), whose key has expired; do not rely on it"},
        {"a revoked key", [](SignedBox& t) { t.place("lists/revoked.sig", QStringLiteral("SHA256SUMS.sig")); },
         OleColor::ButtonFace, nullptr, "(REVOKED), whose key its owner has revoked; do not trust it"},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.label);
        for (const char* name : {"SHA256SUMS.sign", "SHA256SUMS.gpg", "SHA256SUMS.sig"})
            QFile::remove(files.path(QStringLiteral("dl/") + QLatin1String(name)));
        placeBytes(QStringLiteral("SHA256SUMS"), list);
        c.make(*this);
        // The expired and revoked keys must be known to gpgv for their
        // verdict; the added key alone would call them unknown.
        for (const char* who : {"expired", "revoked"})
            keys.copy(std::string("keys/") + who + ".gpg", std::string("data/velko-crc32/keys/") + who + ".gpg");
        click(form->cmdClear);
        announced.clear();
        browse(iso);
        // Until the signature is known the box is never green.
        if (form->signaturePending()) {
            EXPECT_NE(clipboardColor(), OleColor::Green);
            EXPECT_TRUE(words().endsWith(QStringLiteral("checking the list's signature ..."))) << words().toStdString();
        }
        settleSignatures();
        EXPECT_EQ(clipboardColor(), c.color);
        if (c.clause) {
            EXPECT_EQ(words(), QStringLiteral("SHA-256 from SHA256SUMS matches; ") + c.clause(*this))
                << words().toStdString();
        } else {
            EXPECT_TRUE(words().startsWith(QStringLiteral("SHA-256 from SHA256SUMS matches; ")))
                << words().toStdString();
            QString part = QString::fromLatin1(c.part);
            for (const char* who : {"expired", "revoked"})
                part.replace(QString::fromLatin1(who).toUpper(),
                             q(signature::groupedFingerprint(sf::fingerprint(who))));
            EXPECT_TRUE(words().contains(part)) << words().toStdString();
        }
        EXPECT_EQ(announced.isEmpty() ? QString() : announced.last(), words());
        if (c.color != OleColor::Green) {
            EXPECT_FALSE(heard(QStringLiteral("is signed by Velko")));
        }
    }
}

// A clear-signed list (Fedora's CHECKSUM) beside the file, and the same
// text pasted: only the signed part counts.
TEST_F(SignedBox, AClearSignedListBesideOrPastedNamesItsSigner)
{
    const std::string checksum = "Fedora-Workstation-40-1.14-x86_64-CHECKSUM";
    const std::string isoName = "Fedora-Workstation-Live-x86_64-40-1.14.iso";
    const QString iso = place("fedora/" + isoName, q(isoName));
    place("fedora/" + checksum, q(checksum));
    browse(iso);
    settleSignatures();
    EXPECT_EQ(clipboardColor(), OleColor::Green);
    EXPECT_EQ(words(), QStringLiteral("SHA-256 from %1 matches; ").arg(q(checksum)) + signedBy("the list"));

    // Pasted: the box's text itself is the signed message.
    const std::string text = sf::readAll(sf::file("fedora/" + checksum));
    QFile::remove(files.path(QStringLiteral("dl/") + q(checksum)));
    click(form->cmdClear);
    browse(iso);
    form->txtClipboard->setText(q(text));
    settleSignatures();
    EXPECT_EQ(clipboardColor(), OleColor::Green);
    EXPECT_EQ(words(), QStringLiteral("SHA-256 matches; ") + signedBy("the pasted text"));

    // A line put before the signed block names the file too: only the
    // signed part is read, whatever the line outside says, and the words
    // say what was passed over.
    const std::string sha =
        hexOf(QByteArray::fromStdString(sf::readAll(sf::file("fedora/" + isoName))), QCryptographicHash::Sha256)
            .toStdString();
    const QString outside = QStringLiteral("; 1 line outside the signed text was not read");
    for (const std::string& before : {sha, std::string(64, '0')}) {
        form->txtClipboard->setText(q(before + "  " + isoName + "\n" + text));
        settleSignatures();
        EXPECT_EQ(clipboardColor(), OleColor::Green);
        EXPECT_EQ(words(), QStringLiteral("SHA-256 matches; ") + signedBy("the pasted text") + outside);
    }
    // With the signer's key not added the signed line still decides, not
    // the one before the block.
    removeKeys();
    form->txtClipboard->setText(QString());
    form->txtClipboard->setText(q(std::string(64, '0') + "  " + isoName + "\n" + text));
    settleSignatures();
    EXPECT_EQ(clipboardColor(), OleColor::Green);
    EXPECT_TRUE(
        words().startsWith(QStringLiteral("SHA-256 matches; the pasted text is signed by a key you have "
                                          "not added")))
        << words().toStdString();
    EXPECT_TRUE(words().endsWith(outside)) << words().toStdString();
}

// A signature of the file itself (file.iso.sig) verifies it with an empty
// box; the file changed by one byte is red.
TEST_F(SignedBox, TheFilesOwnSignatureDecidesAnEmptyBox)
{
    const QString iso = place("files/file.iso", QStringLiteral("file.iso"));
    place("files/file.iso.sig", QStringLiteral("file.iso.sig"));
    browse(iso);
    settleSignatures();
    EXPECT_TRUE(form->txtClipboard->Text().isEmpty());
    EXPECT_EQ(clipboardColor(), OleColor::Green);
    EXPECT_EQ(words(), signedBy("the file"));

    placeBytes(QStringLiteral("file.iso"), sf::flipped(sf::readAll(sf::file("files/file.iso")), 1000));
    click(form->cmdClear);
    browse(iso);
    settleSignatures();
    EXPECT_EQ(clipboardColor(), OleColor::Red);
    EXPECT_EQ(words(), QStringLiteral("BAD signature: file.iso.sig does not match the file; do not trust the file"));
}

// No gpgv on PATH: a signed list is never green, and the words say why.
TEST_F(SignedBox, WithoutAVerifierASignedListIsNeverGreen)
{
    const QString iso = place(std::string("debian/") + kIso, QString::fromLatin1(kIso));
    place("debian/SHA256SUMS", QStringLiteral("SHA256SUMS"));
    place("debian/SHA256SUMS.sign", QStringLiteral("SHA256SUMS.sign"));
    const ScopedEnv path("PATH", (keys.path() / "empty-bin").string());
    browse(iso);
    settleSignatures();
    EXPECT_EQ(clipboardColor(), OleColor::ButtonFace);
    EXPECT_EQ(words(), QStringLiteral("SHA-256 from SHA256SUMS matches; the signature cannot be checked: gpgv is not "
                                      "installed (Debian package gpgv)"));
}

// ------------------------------------------------------------ overtaking

// A check whose result has already been posted when a newer file or text
// arrives is dropped: its words and colour are never shown.
TEST_F(SignedBox, AStaleResultIsNeverShown)
{
    const QString iso = place(std::string("debian/") + kIso, QString::fromLatin1(kIso));
    const std::string list = sf::readAll(sf::file("debian/SHA256SUMS"));
    placeBytes(QStringLiteral("SHA256SUMS"), sf::flipped(list, -5));
    place("debian/SHA256SUMS.sign", QStringLiteral("SHA256SUMS.sign"));
    // A second download in its own folder, signed and sound.
    ASSERT_TRUE(QDir().mkpath(files.path(QStringLiteral("ok"))));
    const QString good = files.path(QStringLiteral("ok/") + QLatin1String(kIso));
    for (const std::string& name : {std::string(kIso), std::string("SHA256SUMS"), std::string("SHA256SUMS.sign")})
        ASSERT_TRUE(QFile::copy(q(sf::file("debian/" + name).string()), files.path(QStringLiteral("ok/") + q(name))));

    struct Then {
        const char* label;
        std::function<void()> act;
        std::uint32_t color;
        QString words;
    };
    const Then table[] = {
        {"a new first file", [&] { browse(good); }, OleColor::Green,
         QStringLiteral("SHA-256 from SHA256SUMS matches; ") + signedBy("the list")},
        {"a checksum pasted over the list's",
         [&] {
             form->txtClipboard->setText(
                 QStringLiteral("SHA256: ") +
                 hexOf(QByteArray::fromStdString(sf::readAll(sf::file(std::string("debian/") + kIso))),
                       QCryptographicHash::Sha256));
         },
         OleColor::Green, QStringLiteral("SHA-256 matches")},
        {"Clear", [&] { click(form->cmdClear); }, OleColor::ButtonFace, QString()},
    };
    // gpgv waits for the gate, so that its verdict cannot arrive while the
    // file is still being read (the read lets events through); then it runs
    // as itself.
    const std::string gate = (keys.path() / "gate").string();
    const ScopedEnv path("PATH",
                         keys.program("gpgv", "#!/bin/sh\nwhile [ ! -e '" + gate +
                                                  "' ]; do /bin/sleep 0.01; done\nexec /usr/bin/gpgv \"$@\"\n"));
    for (const Then& then : table) {
        SCOPED_TRACE(then.label);
        std::filesystem::remove(gate);
        click(form->cmdClear);
        browse(iso);
        ASSERT_TRUE(form->signaturePending());
        keys.write("gate", "");
        // gpgv ends in milliseconds: its BAD is posted and waits in the
        // queue, undelivered, when the newer input arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        announced.clear();
        then.act();
        settleSignatures();
        EXPECT_EQ(clipboardColor(), then.color);
        EXPECT_EQ(words(), then.words);
        EXPECT_FALSE(heard(QStringLiteral("BAD"))) << announced.join(QLatin1Char('|')).toStdString();
    }
}

// A verifier that hangs is stopped by a newer file, a newer text, Clear and
// the window's going, at once, not after its time runs out; none of them
// leaves the check's temporary folder or the verifier behind.
TEST_F(SignedBox, AHangingVerifierIsStoppedNotWaitedFor)
{
    const QString iso = place(std::string("debian/") + kIso, QString::fromLatin1(kIso));
    place("debian/SHA256SUMS", QStringLiteral("SHA256SUMS"));
    place("debian/SHA256SUMS.sign", QStringLiteral("SHA256SUMS.sign"));
    const std::string pidFile = (keys.path() / "gpgv.pid").string();
    const ScopedEnv path("PATH", keys.program("gpgv", "#!/bin/sh\necho $$ > '" + pidFile + "'\nexec /bin/sleep 60\n"));
    std::filesystem::create_directories(keys.path() / "tmp");
    const ScopedEnv tmp("TMPDIR", (keys.path() / "tmp").string());
    ASSERT_TRUE(QDir().mkpath(files.path(QStringLiteral("elsewhere"))));
    const QString lonely = files.write(QStringLiteral("elsewhere/lonely.bin"), "abc");

    const struct {
        const char* what;
        std::function<void()> overtake;
    } overtakers[] = {
        {"a newer file", [&] { browse(lonely); }},
        {"a newer text", [&] { form->txtClipboard->setText(QStringLiteral("352441c2")); }},
        {"Clear", [&] { click(form->cmdClear); }},
        {"the window's going", [&] { delete form.data(); }},
    };
    for (const auto& o : overtakers) {
        SCOPED_TRACE(o.what);
        std::filesystem::remove(pidFile);
        click(form->cmdClear);
        browse(iso);
        ASSERT_TRUE(form->signaturePending());
        EXPECT_EQ(clipboardColor(), OleColor::ButtonFace);
        // Once gpgv runs, the newer thing.
        pid_t gpgv = 0;
        for (int tries = 0; tries < 2000 && gpgv == 0; ++tries) {
            if (std::filesystem::exists(pidFile))
                std::istringstream(sf::readAll(pidFile)) >> gpgv;
            if (gpgv == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_NE(gpgv, 0) << "gpgv never started";
        const auto start = std::chrono::steady_clock::now();
        o.overtake();
        if (form)
            settleSignatures();
        // Far less than gpgv's sleep or the verifier's own time limit.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        if (form) {
            EXPECT_NE(clipboardColor(), OleColor::Green);
            EXPECT_EQ(form->signatureThreads(), 0);
        }
        EXPECT_TRUE(std::filesystem::is_empty(keys.path() / "tmp")) << "a temporary folder is left";
        EXPECT_EQ(::kill(gpgv, 0), -1) << "gpgv still runs";
        if (::kill(gpgv, 0) == 0)
            ::kill(gpgv, SIGKILL);
        if (!form)
            break;
    }
}

}  // namespace
