#include "app/frmMain.h"

#include "app/ChecksumProgress.h"
#include "app/ChecksumText.h"
#include "app/ClipboardVerdict.h"
#include "app/FileDrops.h"
#include "app/LinkRow.h"
#include "app/VerdictWords.h"
#include "controls/button/VistaButton.h"
#include "controls/share/ShareImage.h"
#include "controls/share/SocialShare.h"
#include "engine/clsCRC32.h"
#include "platform/controls/AniGif.h"
#include "platform/controls/Announcer.h"
#include "platform/controls/CheckBox.h"
#include "platform/controls/TextBox.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/StepGuard.h"
#include "platform/services/App.h"
#include "platform/services/Clipboard.h"
#include "platform/services/DoEvents.h"
#include "platform/services/FreedMemory.h"
#include "platform/services/MsgBox.h"
#include "platform/services/OleColor.h"
#include "platform/services/SystemNames.h"
#include "shadow/clsShadow.h"

#include <QDir>
#include <QFileInfo>
#include <optional>
#include <utility>

namespace {
const QString kMessageTitle = QStringLiteral("Velko-CRC32");

// The name a path box's path ends in: the file as a person calls it.
QString fileNameOf(const QString& path)
{
    return QFileInfo(QDir::fromNativeSeparators(path)).fileName();
}

// Held while a command gives a box its verdict. When the command ends, a
// verdict it gave without a change of words (a second paste of a checksum
// that matches) is told once more, so every verdict given is heard; one
// told while the command ran is not told again.
class VerdictGiven {
public:
    explicit VerdictGiven(TextBox* box) : box_(box)
    {
        told_ = QObject::connect(box, &TextBox::VerdictAnnounced, box, [this] { wasTold_ = true; });
    }
    ~VerdictGiven()
    {
        QObject::disconnect(told_);
        if (box_ && !wasTold_)
            box_->announceVerdict();
    }
    VerdictGiven(const VerdictGiven&) = delete;
    VerdictGiven& operator=(const VerdictGiven&) = delete;

private:
    QPointer<TextBox> box_;
    QMetaObject::Connection told_;
    bool wasTold_ = false;
};

}  // namespace

frmMain::frmMain(QWidget* parent) : Form(parent), dlgMount(this)
{
    FormLoader::load(this, QStringLiteral(":/velko/forms/frmMain.json"));

    txtMD5File = control<TextBox>("txtMD5File");
    txtVerify = control<TextBox>("txtVerify");
    txtComparePath = control<TextBox>("txtComparePath");
    txtCompareFile = control<TextBox>("txtCompareFile");
    txtClipboard = control<TextBox>("txtClipboard");
    chkUppercase = control<CheckBox>("chkUppercase");
    cmdBrowse = control<VistaButton>("cmdBrowse");
    cmdCompare = control<VistaButton>("cmdCompare");
    cmdClear = control<VistaButton>("cmdClear");
    cmdExit = control<VistaButton>("cmdExit");
    cbCopy = control<VistaButton>("cbCopy(1)");
    cbCopy2 = control<VistaButton>("cbCopy2");
    cbPaste = control<VistaButton>("cbPaste");
    AniGif2 = control<AniGif>("AniGif2");

    connect(cmdBrowse, &VistaButton::Click, this, &frmMain::cmdBrowse_Click);
    connect(cmdCompare, &VistaButton::Click, this, &frmMain::cmdCompare_Click);
    connect(cmdClear, &VistaButton::Click, this, &frmMain::cmdClear_Click);
    connect(cmdExit, &VistaButton::Click, this, &frmMain::cmdExit_Click);
    connect(cbCopy, &VistaButton::Click, this, [this] { cbCopy_Click(1); });
    connect(cbCopy2, &VistaButton::Click, this, &frmMain::cbCopy2_Click);
    connect(cbPaste, &VistaButton::Click, this, &frmMain::cbPaste_Click);
    connect(chkUppercase, &CheckBox::Click, this, &frmMain::chkUppercase_Click);
    connect(txtClipboard, &TextBox::Change, this, &frmMain::txtClipboard_Change);
    // A pasted list is taken whole; one character more than that shows a
    // text was cut, which its verdict then says.
    txtClipboard->setMaxLength(ClipboardVerdict::kMostText + 1);

    // Names for screen readers: each box by the label beside it, each picture
    // button by what it does (captioned buttons are named by their caption).
    txtMD5File->setAccessibleName(QStringLiteral("File"));
    txtVerify->setAccessibleName(QStringLiteral("CRC32"));
    txtComparePath->setAccessibleName(QStringLiteral("Second file"));
    txtCompareFile->setAccessibleName(QStringLiteral("Second CRC32"));
    txtClipboard->setAccessibleName(QStringLiteral("Clipboard"));
    cbCopy->setAccessibleName(QStringLiteral("Copy checksum"));
    cbCopy2->setAccessibleName(QStringLiteral("Copy second checksum"));
    cbPaste->setAccessibleName(QStringLiteral("Paste checksum"));
    AniGif2->setAccessibleName(QStringLiteral("Computing checksum"));
    // Verdicts are spoken when they appear, with the focus left where it is.
    auto* announcer = new Announcer(this);
    for (TextBox* box : {txtCompareFile, txtClipboard})
        connect(box, &TextBox::VerdictAnnounced, announcer, [this, announcer, box](const QString& verdict) {
            if (!verdict.isEmpty() && !isUnloaded())
                announcer->announce(box->accessibleName() + QStringLiteral(": ") + verdict);
        });
    // Each checksum box names, to screen readers, the file in the path box
    // beside it: the path boxes stay disabled, out of the keyboard's reach.
    for (auto [pathBox, checksumBox] : {std::pair{txtMD5File, txtVerify}, std::pair{txtComparePath, txtCompareFile}})
        connect(pathBox, &TextBox::Change, checksumBox,
                [pathBox, checksumBox] { checksumBox->setSubject(fileNameOf(pathBox->Text())); });
    links_ = new LinkRow(*this);
    // The share strip's buttons come last, after the links.
    if (auto* share = control<SocialShare>(QStringLiteral("SocialShare")))
        appendToTabOrder(share->IMG());

    rows_ = std::make_unique<ChecksumRows>(static_cast<ChecksumRows::View&>(*this),
                                           std::make_unique<ChecksumProgress>(this, AniGif2));
    verdict_ = std::make_unique<ClipboardVerdict>(*this, txtClipboard, txtVerify, *rows_);
    drops_ = new FileDrops(*this);
}

frmMain::~frmMain() = default;

QPointer<frmMain>& frmMain::instance()
{
    static QPointer<frmMain> form;
    return form;
}

bool frmMain::upperCaseChosen() const
{
    return chkUppercase->Value() == 1;
}

// The window's blue drop shadow: created, attached to this window and
// coloured, each step on its own with failures ignored.
void frmMain::attachShadow()
{
    // clang-format off
    runSteps([&] { FormShadow = std::make_shared<clsShadow>(); },
             [&] { if (FormShadow) FormShadow->Shadow(this); },
             [&] { if (FormShadow) FormShadow->setColor(0x00FF0000); });  // blue
    // clang-format on
}

void frmMain::Form_Load()
{
    HandlerScope scope(this);
    HandlerSteps steps([this] { return !isUnloaded(); });
    bool checkCommandLine = false;
    // clang-format off
    steps([&] { attachShadow(); })
         ([&] { cmdCompare->setEnabledFlag(false); })
         ([&] { txtMD5File->setEnabled(false); })
         ([&] { txtComparePath->setEnabled(false); })
         ([&] { AniGif2->LoadFile(App::Path() + QStringLiteral("/busy.gif"), false); })
         ([&] { AniGif2->setColor(OleColor::White); })
         ([&] { AniGif2->setVisible(false); })
         ([&] { txtClipboard->setText(Clipboard::GetText()); })
         ([&] { Show(); })
         ([&] { DoEvents(); })
         // Painted: what building the window freed is given back before the
         // checksum's buffers are taken.
         ([&] { returnFreedMemory(); })
         ([&] { CRCEngine = std::make_shared<clsCRC32>(); })
         ([&] { checkCommandLine = !App::Command().isEmpty(); });
    // clang-format on
    // Start-up's checksum belongs to the first row: a Browse overtakes it.
    if (checkCommandLine)
        checksumFirstFile(App::Command(), App::CommandBytes(), FirstFileCommand::StartUp);
}

void frmMain::Form_Unload(int&)
{
    HandlerScope scope(this);
    // A checksum still running holds its own reference and stops at its next
    // block, because the window is gone. A signature check is stopped and
    // waited for: no thread outlives the window.
    runSteps([&] { CRCEngine.reset(); }, [&] { verdict_->shutdown(); });
}

void frmMain::cmdExit_Click()
{
    HandlerScope scope(this);
    // clang-format off
    runSteps([&] { FormShadow.reset(); },
             [&] { Unload(); },
             [&] { instance() = nullptr; });
    // clang-format on
}

void frmMain::showBusy(bool shown)
{
    AniGif2->setVisible(shown);
}

void frmMain::showFailure(const QString& text)
{
    MsgBox(this, text, MsgBoxStyle::Exclamation | MsgBoxStyle::OkOnly, kMessageTitle);
}

void frmMain::cmdBrowse_Click()
{
    HandlerScope scope(this);
    HandlerSteps steps([this] { return !isUnloaded(); });
    // clang-format off
    steps([&] { dlgMount.setFileName(QString()); })
         ([&] { txtVerify->setText(QString()); })
         ([&] { dlgMount.setDialogTitle(QStringLiteral("Open File")); })
         ([&] { dlgMount.setFilter(QStringLiteral("All Files [*.*]|*.*")); })
         ([&] { dlgMount.ShowOpen(); })
         ([&] {
             if (dlgMount.FileName().isEmpty()) {
                 steps.end();
                 // A checksum this Browse interrupted is still running.
                 if (rows_->running() == 0)
                     AniGif2->setVisible(false);
             }
         })
         ([&] {
             checksumFirstFile(dlgMount.FileName(), SystemNames::encode(dlgMount.FileName()),
                               FirstFileCommand::Chosen);
         });
    // clang-format on
}

frmMain::Checksum frmMain::checksumShownPath(Job& job, TextBox* pathBox, const QString& shown,
                                             const QByteArray& nativePath, Collector* collector,
                                             bool* caseBeforeShowing)
{
    Checksum crc;
    // clang-format off
    job([&] { job.busy(); })
       ([&] { DoEvents(); })
       ([&] {
           if (caseBeforeShowing)
               *caseBeforeShowing = upperCaseChosen();
       })
       ([&] { pathBox->setText(shown); })
       ([&] { DoEvents(); })
       ([&] {
           const ByteSink* sink = nullptr;
           if (collector) {
               *collector = verdict_->collectorForRead();
               sink = *collector ? (*collector)->sink() : nullptr;
           }
           crc = job.checksum(nativePath, sink);
       });
    // clang-format on
    return crc;
}

bool frmMain::checksumFirstFile(const QString& shown, const QByteArray& nativePath, FirstFileCommand command)
{
    HandlerScope scope(this);
    // Every step runs only while this one is still the latest of the first
    // row.
    Job job = rows_->start(Row::First);
    // Nothing is known of a first file until this one is read.
    verdict_->firstFileChosen(SystemNames::decode(nativePath), nativePath);
    const bool startUp = command == FirstFileCommand::StartUp;
    bool upperAtStart = false;
    Collector collector;
    const Checksum crc =
        checksumShownPath(job, txtMD5File, shown, nativePath, &collector, startUp ? &upperAtStart : nullptr);
    // clang-format off
    job([&] { verdict_->firstFileRead(crc, collector.get()); })
       ([&] { txtVerify->setText(checksumForDisplay(crc.text, startUp ? upperAtStart : upperCaseChosen())); })
       ([&] {
           // A box that holds text gets its verdict for this file now.
           std::optional<VerdictGiven> given;
           if (!txtClipboard->Text().isEmpty())
               given.emplace(txtClipboard);
           verdict_->judgeIfFilled();
       })
       ([&] { cmdCompare->setEnabledFlag(true); })
       ([&] { job.idle(); })
       ([&] {
           if (startUp)
               DoEvents();
       });
    // clang-format on
    return crc.outcome != Checksum::Outcome::Abandoned && job.current();
}

void frmMain::cmdCompare_Click()
{
    HandlerScope scope(this);
    // This Compare empties the second row's boxes, so it overtakes any
    // Compare still running from here on.
    Job job = rows_->start(Row::Second);
    // clang-format off
    job([&] { txtComparePath->setText(QString()); })
       ([&] { txtCompareFile->setText(QString()); })
       ([&] { dlgMount.setFileName(QString()); })
       ([&] { dlgMount.setDialogTitle(QStringLiteral("Open File to verify")); })
       ([&] { dlgMount.setFilter(QStringLiteral("All Files [*.*]|*.*")); })
       ([&] { dlgMount.ShowOpen(); })
       ([&] {
           if (dlgMount.FileName().isEmpty())
               job.end();
       })
       ([&] { checksumSecondFile(dlgMount.FileName(), job); });
    // clang-format on
}

void frmMain::checksumSecondFile(const QString& path, Job& job)
{
    HandlerScope scope(this);
    const Checksum crc = checksumShownPath(job, txtComparePath, path, SystemNames::encode(path));
    // clang-format off
    job([&] { txtCompareFile->setText(checksumForDisplay(crc.text, upperCaseChosen())); })
       ([&] {
           // A file that could not be read matches nothing: its empty box
           // stays neutral rather than equal to an empty first checksum.
           BoxVerdict compared;
           VerdictGiven given(txtCompareFile);
           if (crc.outcome == Checksum::Outcome::Ok)
               compared.kind = checksumsEqual(txtCompareFile->Text(), txtVerify->Text()) ? BoxVerdict::Kind::Match
                                                                                         : BoxVerdict::Kind::Mismatch;
           txtCompareFile->setBackColorSpoken(verdictColor(compared.kind), VerdictWords::of(compared));
       })
       ([&] { job.idle(); })
       ([&] { DoEvents(); });
    // clang-format on
}

bool frmMain::dropFirstFile(const QString& path)
{
    HandlerScope scope(this);
    bool finished = false;
    // The old checksum goes before the new path shows, as with Browse.
    HandlerSteps steps([this] { return !isUnloaded(); });
    // clang-format off
    steps([&] { txtVerify->setText(QString()); })
         ([&] { finished = checksumFirstFile(path, SystemNames::encode(path), FirstFileCommand::Chosen); });
    // clang-format on
    return finished;
}

void frmMain::dropSecondFile(const QString& path)
{
    HandlerScope scope(this);
    // Compare needs a first checksum; its button is off until there is one.
    if (isUnloaded() || !cmdCompare->Enabled())
        return;
    Job job = rows_->start(Row::Second);
    // clang-format off
    job([&] { txtComparePath->setText(QString()); })
       ([&] { txtCompareFile->setText(QString()); })
       ([&] { checksumSecondFile(path, job); });
    // clang-format on
}

void frmMain::dropTwoFiles(const QString& first, const QString& second)
{
    HandlerScope scope(this);
    // The second file is compared only with the first one's own checksum.
    if (dropFirstFile(first))
        dropSecondFile(second);
}

void frmMain::dropClipboardText(const QString& text)
{
    HandlerScope scope(this);
    runSteps([&] {
        VerdictGiven given(txtClipboard);
        txtClipboard->setText(text);
    });
}

void frmMain::cmdClear_Click()
{
    HandlerScope scope(this);
    HandlerSteps steps([this] { return !isUnloaded(); });
    // Every checksum still running belongs to a row being emptied now.
    // clang-format off
    steps([&] { rows_->overtakeAll(); })
         ([&] { verdict_->clear(); })
         ([&] { txtMD5File->setText(QString()); })
         ([&] { txtVerify->setText(QString()); })
         ([&] { cmdCompare->setEnabledFlag(false); })
         ([&] { txtComparePath->setEnabled(false); })
         ([&] { txtComparePath->setText(QString()); })
         ([&] { txtCompareFile->setText(QString()); })
         ([&] { txtClipboard->setText(QString()); })
         ([&] { txtVerify->setBackColor(OleColor::ButtonFace); })
         ([&] { txtCompareFile->setBackColor(OleColor::ButtonFace); })
         ([&] { txtClipboard->setBackColor(OleColor::ButtonFace); });
    // clang-format on
}

void frmMain::chkUppercase_Click()
{
    HandlerScope scope(this);
    HandlerSteps steps([this] { return !isUnloaded(); });
    const bool upper = upperCaseChosen();
    for (TextBox* box : {txtVerify, txtCompareFile, txtClipboard})
        steps([&] { box->setText(upper ? box->Text().toUpper() : box->Text().toLower()); });
}

void frmMain::cbCopy_Click(int)
{
    HandlerScope scope(this);
    runSteps([&] { Clipboard::SetText(txtVerify->Text()); });
}

void frmMain::cbCopy2_Click()
{
    HandlerScope scope(this);
    runSteps([&] { Clipboard::SetText(txtCompareFile->Text()); });
}

void frmMain::cbPaste_Click()
{
    HandlerScope scope(this);
    runSteps([&] {
        VerdictGiven given(txtClipboard);
        txtClipboard->setText(Clipboard::GetText());
    });
}

void frmMain::txtClipboard_Change()
{
    HandlerScope scope(this);
    runSteps([&] { verdict_->textChanged(); });
}
