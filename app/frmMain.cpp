#include "frmMain.h"

#include "AniGif.h"
#include "App.h"
#include "CheckBox.h"
#include "ChecksumText.h"
#include "Clipboard.h"
#include "DoEvents.h"
#include "FileCrc32.h"
#include "FormLoader.h"
#include "MsgBox.h"
#include "OleColor.h"
#include "PictureBox.h"
#include "StepGuard.h"
#include "TextBox.h"
#include "VistaButton.h"
#include "clsCRC32.h"
#include "clsShadow.h"

#include <QFile>

namespace {
const QString kMessageTitle = QStringLiteral("Velko-CRC32");

bool keepReading(void* context)
{
    return !static_cast<frmMain*>(context)->isUnloaded();
}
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
    Picture1 = control<PictureBox>("Picture1");

    connect(cmdBrowse, &VistaButton::Click, this, &frmMain::cmdBrowse_Click);
    connect(cmdCompare, &VistaButton::Click, this, &frmMain::cmdCompare_Click);
    connect(cmdClear, &VistaButton::Click, this, &frmMain::cmdClear_Click);
    connect(cmdExit, &VistaButton::Click, this, &frmMain::cmdExit_Click);
    connect(cbCopy, &VistaButton::Click, this, [this] { cbCopy_Click(1); });
    connect(cbCopy2, &VistaButton::Click, this, &frmMain::cbCopy2_Click);
    connect(cbPaste, &VistaButton::Click, this, &frmMain::cbPaste_Click);
    connect(chkUppercase, &CheckBox::Click, this, &frmMain::chkUppercase_Click);
    connect(txtClipboard, &TextBox::Change, this, &frmMain::txtClipboard_Change);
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
    runSteps([&] { FormShadow = std::make_shared<clsShadow>(); },
             [&] { if (FormShadow) FormShadow->Shadow(this); },
             [&] { if (FormShadow) FormShadow->setColor(0x00FF0000); });  // blue
}

void frmMain::Form_Load()
{
    HandlerScope scope(this);
    HandlerSteps steps([this] { return !isUnloaded(); });
    bool upper = false;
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
         ([&] { CRCEngine = std::make_shared<clsCRC32>(); })
         ([&] {
             if (App::Command().isEmpty())
                 steps.end();
         })
         ([&] { AniGif2->setVisible(true); })
         ([&] { DoEvents(); })
         ([&] { upper = upperCaseChosen(); })
         ([&] { txtMD5File->setText(App::Command()); })
         ([&] { DoEvents(); })
         ([&] { txtVerify->setText(checksumForDisplay(FileCRC32(App::Command()), upper)); })
         ([&] { compareClipboardWithVerify(); })
         ([&] { cmdCompare->setEnabledFlag(true); })
         ([&] { AniGif2->setVisible(false); })
         ([&] { DoEvents(); });
}

void frmMain::Form_Unload(int&)
{
    HandlerScope scope(this);
    // A checksum still running holds its own reference and stops at its next
    // block, because the window is gone.
    runSteps([&] { CRCEngine.reset(); });
}

void frmMain::cmdExit_Click()
{
    HandlerScope scope(this);
    runSteps([&] { FormShadow.reset(); },
             [&] { Unload(); },
             [&] { instance() = nullptr; });
}

QString frmMain::FileCRC32(const QString& path)
{
    if (isUnloaded())
        return {};
    // The engine is released when the window unloads during a yield; this
    // reference keeps it valid until the running block returns. Before
    // start-up has created the engine, a private one serves.
    std::shared_ptr<clsCRC32> engine = CRCEngine ? CRCEngine : std::make_shared<clsCRC32>();
    const FileCrcResult result =
        fileCrc32(QFile::encodeName(path).toStdString(), *engine, &keepReading, this);
    switch (result.status) {
    case FileCrcResult::Status::Ok:
        return QString::fromStdString(result.text);
    case FileCrcResult::Status::Abandoned:
        return {};
    case FileCrcResult::Status::Failed:
        break;
    }
    MsgBox(QStringLiteral("%1 - %2").arg(result.errorNumber).arg(QString::fromLocal8Bit(result.errorDescription)),
           MsgBoxStyle::Exclamation | MsgBoxStyle::OkOnly, kMessageTitle);
    return {};
}

std::uint32_t frmMain::resultColor(const TextBox* box) const
{
    return checksumsEqual(box->Text(), txtVerify->Text()) ? OleColor::Green : OleColor::Red;
}

void frmMain::compareClipboardWithVerify()
{
    if (!txtClipboard->Text().isEmpty())
        txtClipboard->setBackColor(resultColor(txtClipboard));
}

void frmMain::cmdBrowse_Click()
{
    HandlerScope scope(this);
    HandlerSteps steps([this] { return !isUnloaded(); });
    steps([&] { dlgMount.setFileName(QString()); })
         ([&] { txtVerify->setText(QString()); })
         ([&] { dlgMount.setDialogTitle(QStringLiteral("Open File")); })
         ([&] { dlgMount.setFilter(QStringLiteral("All Files [*.*]|*.*")); })
         ([&] { dlgMount.ShowOpen(); })
         ([&] {
             if (dlgMount.FileName().isEmpty()) {
                 steps.end();
                 AniGif2->setVisible(false);
             }
         })
         ([&] { AniGif2->setVisible(true); })
         ([&] { DoEvents(); })
         ([&] { txtMD5File->setText(dlgMount.FileName()); })
         ([&] { DoEvents(); })
         ([&] {
             const QString crc = FileCRC32(txtMD5File->Text());
             if (isUnloaded())
                 return;
             txtVerify->setText(checksumForDisplay(crc, upperCaseChosen()));
         })
         ([&] { compareClipboardWithVerify(); })
         ([&] { cmdCompare->setEnabledFlag(true); })
         ([&] { AniGif2->setVisible(false); });
}

void frmMain::cmdCompare_Click()
{
    HandlerScope scope(this);
    HandlerSteps steps([this] { return !isUnloaded(); });
    steps([&] { txtComparePath->setText(QString()); })
         ([&] { txtCompareFile->setText(QString()); })
         ([&] { dlgMount.setFileName(QString()); })
         ([&] { dlgMount.setDialogTitle(QStringLiteral("Open File to verify")); })
         ([&] { dlgMount.setFilter(QStringLiteral("All Files [*.*]|*.*")); })
         ([&] { dlgMount.ShowOpen(); })
         ([&] {
             if (dlgMount.FileName().isEmpty())
                 steps.end();
         })
         ([&] { AniGif2->setVisible(true); })
         ([&] { DoEvents(); })
         ([&] { txtComparePath->setText(dlgMount.FileName()); })
         ([&] { DoEvents(); })
         ([&] {
             const QString crc = FileCRC32(txtComparePath->Text());
             if (isUnloaded())
                 return;
             txtCompareFile->setText(checksumForDisplay(crc, upperCaseChosen()));
         })
         ([&] { txtCompareFile->setBackColor(resultColor(txtCompareFile)); })
         ([&] { AniGif2->setVisible(false); })
         ([&] { DoEvents(); });
}

void frmMain::cmdClear_Click()
{
    HandlerScope scope(this);
    HandlerSteps steps([this] { return !isUnloaded(); });
    steps([&] { txtMD5File->setText(QString()); })
         ([&] { txtVerify->setText(QString()); })
         ([&] { cmdCompare->setEnabledFlag(false); })
         ([&] { txtComparePath->setEnabled(false); })
         ([&] { txtComparePath->setText(QString()); })
         ([&] { txtCompareFile->setText(QString()); })
         ([&] { txtClipboard->setText(QString()); })
         ([&] { txtVerify->setBackColor(OleColor::ButtonFace); })
         ([&] { txtCompareFile->setBackColor(OleColor::ButtonFace); })
         ([&] { txtClipboard->setBackColor(OleColor::ButtonFace); });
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
    runSteps([&] { txtClipboard->setText(Clipboard::GetText()); });
}

void frmMain::txtClipboard_Change()
{
    HandlerScope scope(this);
    runSteps([&] {
        if (!txtVerify->Text().isEmpty())
            txtClipboard->setBackColor(resultColor(txtClipboard));
    });
}
