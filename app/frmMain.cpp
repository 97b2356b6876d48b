#include "frmMain.h"

#include "AniGif.h"
#include "App.h"
#include "CheckBox.h"
#include "ChecksumText.h"
#include "Clipboard.h"
#include "DoEvents.h"
#include "FileCrc32.h"
#include "FormLoader.h"
#include "Label.h"
#include "MsgBox.h"
#include "OleColor.h"
#include "PictureBox.h"
#include "Shell.h"
#include "StepGuard.h"
#include "TextBox.h"
#include "VistaButton.h"
#include "WebAddresses.h"
#include "clsCRC32.h"
#include "frmProducts.h"

#include <QFile>
#include <QMouseEvent>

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
    connectLinkLabels();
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

void frmMain::attachShadow()
{
    // The drop shadow attaches here (create, attach, colour blue); until it
    // exists the window simply has none.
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

// --- Link labels: web pages and the products window -------------------------

void frmMain::connectLinkLabels()
{
    lblHelp = control<Label>("lblHelp");
    lblUpdate = control<Label>("lblUpdate");
    lblWebsite = control<Label>("lblWebsite");
    lblDonate = control<Label>("lblDonate");
    lblProducts = control<Label>("lblProducts");
    // The window reports moves over its bare client area too.
    setMouseTracking(true);

    connect(lblHelp, &Label::Click, this, &frmMain::lblHelp_Click);
    connect(lblUpdate, &Label::Click, this, &frmMain::lblUpdate_Click);
    connect(lblWebsite, &Label::Click, this, &frmMain::lblWebsite_Click);
    connect(lblDonate, &Label::Click, this, &frmMain::lblDonate_Click);
    connect(lblProducts, &Label::Click, this, &frmMain::lblProducts_Click);
    connect(lblHelp, &Label::MouseMove, this, &frmMain::lblHelp_MouseMove);
    connect(lblWebsite, &Label::MouseMove, this, &frmMain::lblWebsite_MouseMove);
    connect(lblDonate, &Label::MouseMove, this, &frmMain::lblDonate_MouseMove);
    connect(lblProducts, &Label::MouseMove, this, &frmMain::lblProducts_MouseMove);
    connect(lblUpdate, &Label::MouseMove, this, &frmMain::lblUpdate_MouseMove);
    // Picture1 also passes on moves that a control inside it let through;
    // only those over its own bare surface are its MouseMove.
    connect(Picture1, &PictureBox::MouseMove, this, [this](int, int, double x, double y) {
        if (!Picture1->childAt(QPointF(x, y).toPoint()))
            Picture1_MouseMove();
    });
}

void frmMain::mouseMoveEvent(QMouseEvent* event)
{
    Form::mouseMoveEvent(event);
    // Moves passed up from a control under the pointer are not the window's.
    if (!childAt(event->position().toPoint()))
        Form_MouseMove();
}

void frmMain::setLinkWeights(LinkWeight help, LinkWeight website, LinkWeight donate, LinkWeight products,
                             LinkWeight update)
{
    HandlerScope scope(this);
    HandlerSteps steps([this] { return !isUnloaded(); });
    const std::pair<Label* frmMain::*, LinkWeight> rows[] = {
        {&frmMain::lblHelp, help},         {&frmMain::lblWebsite, website}, {&frmMain::lblDonate, donate},
        {&frmMain::lblProducts, products}, {&frmMain::lblUpdate, update},
    };
    for (const auto& row : rows)
        if (row.second != LinkWeight::Unchanged)
            steps([&] { (this->*row.first)->setFontBold(row.second == LinkWeight::Bold); });
}

void frmMain::lblHelp_MouseMove()
{
    using enum LinkWeight;
    setLinkWeights(Bold, Normal, Normal, Normal, Normal);
}

void frmMain::lblWebsite_MouseMove()
{
    // Update keeps its weight: a fast move from Update leaves both bold.
    using enum LinkWeight;
    setLinkWeights(Normal, Bold, Normal, Normal, Unchanged);
}

void frmMain::lblDonate_MouseMove()
{
    using enum LinkWeight;
    setLinkWeights(Normal, Normal, Bold, Normal, Normal);
}

void frmMain::lblProducts_MouseMove()
{
    using enum LinkWeight;
    setLinkWeights(Normal, Normal, Normal, Bold, Normal);
}

void frmMain::lblUpdate_MouseMove()
{
    using enum LinkWeight;
    setLinkWeights(Normal, Normal, Normal, Normal, Bold);
}

void frmMain::Picture1_MouseMove()
{
    using enum LinkWeight;
    setLinkWeights(Normal, Normal, Normal, Normal, Normal);
}

void frmMain::Form_MouseMove()
{
    using enum LinkWeight;
    setLinkWeights(Normal, Normal, Normal, Normal, Unchanged);
}

void frmMain::lblHelp_Click()
{
    HandlerScope scope(this);
    runSteps([&] { OpenWebPage(webAddresses().helpPage); });
}

void frmMain::lblUpdate_Click()
{
    HandlerScope scope(this);
    runSteps([&] { OpenWebPage(webAddresses().downloadPage); });
}

void frmMain::lblWebsite_Click()
{
    HandlerScope scope(this);
    runSteps([&] { OpenWebPage(webAddresses().homePage); });
}

void frmMain::lblDonate_Click()
{
    HandlerScope scope(this);
    runSteps([&] { OpenWebPage(webAddresses().donationPage()); });
}

void frmMain::lblProducts_Click()
{
    HandlerScope scope(this);
    runSteps([&] { frmProducts::Default().Show(); });
}
