#include "app/frmMain.h"

#include "app/ChecksumProgress.h"
#include "app/ChecksumText.h"
#include "app/FileDrops.h"
#include "app/WebAddresses.h"
#include "app/frmProducts.h"
#include "controls/button/VistaButton.h"
#include "engine/FileCrc32.h"
#include "engine/clsCRC32.h"
#include "platform/controls/AniGif.h"
#include "platform/controls/CheckBox.h"
#include "platform/controls/Label.h"
#include "platform/controls/PictureBox.h"
#include "platform/controls/TextBox.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/StepGuard.h"
#include "platform/services/App.h"
#include "platform/services/Clipboard.h"
#include "platform/services/DoEvents.h"
#include "platform/services/MsgBox.h"
#include "platform/services/OleColor.h"
#include "platform/services/Shell.h"
#include "shadow/clsShadow.h"

#include <QFile>
#include <optional>

namespace {
const QString kMessageTitle = QStringLiteral("Velko-CRC32");

struct ReadContext {
    const frmMain* form;
    const std::uint64_t* row;
    std::uint64_t mine;
    ChecksumProgress::Run* progress;
};

// Asked after every block: the checksum goes on only while its window is
// loaded and no newer command of its row has overtaken it.
bool keepReading(void* context)
{
    const auto* c = static_cast<const ReadContext*>(context);
    const bool keep = !c->form->isUnloaded() && (c->row == nullptr || *c->row == c->mine);
    if (keep)
        c->progress->blockDone();
    return keep;
}
}  // namespace

// Shows the busy animation while it lives; the animation hides only when the
// last running checksum has ended.
class frmMain::BusyScope {
public:
    explicit BusyScope(frmMain& form) : form_(form)
    {
        if (form_.runningChecksums_ == 0)
            form_.AniGif2->setVisible(true);
        ++form_.runningChecksums_;
    }
    ~BusyScope()
    {
        if (--form_.runningChecksums_ == 0) {
            try {
                form_.AniGif2->setVisible(false);
            } catch (...) {
                // A failed hide is skipped like any other handler step.
            }
        }
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    frmMain& form_;
};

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
    connectLinkLabels();

    progress_ = std::make_unique<ChecksumProgress>(this, AniGif2);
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
    runSteps([&] { FormShadow = std::make_shared<clsShadow>(); },
             [&] { if (FormShadow) FormShadow->Shadow(this); },
             [&] { if (FormShadow) FormShadow->setColor(0x00FF0000); });  // blue
}

void frmMain::Form_Load()
{
    HandlerScope scope(this);
    RowTicket ticket;
    HandlerSteps steps([this, &ticket] { return stillCurrent(ticket); });
    std::optional<BusyScope> busy;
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
         ([&] {
             ticket = RowTicket{&firstRow_, ++firstRow_};
             busy.emplace(*this);
         })
         ([&] { DoEvents(); })
         ([&] { upper = upperCaseChosen(); })
         ([&] { txtMD5File->setText(App::Command()); })
         ([&] { DoEvents(); })
         ([&] {
             // The box shows the text the arguments make; the file is named
             // by their exact bytes, which need not be valid text.
             const Checksum crc = checksumFile(App::CommandBytes(), ticket);
             if (crc.outcome != Checksum::Outcome::Abandoned)
                 txtVerify->setText(checksumForDisplay(crc.text, upper));
         })
         ([&] { compareClipboardWithVerify(); })
         ([&] { cmdCompare->setEnabledFlag(true); })
         ([&] { busy.reset(); })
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
    HandlerScope scope(this);
    return checksumFile(QFile::encodeName(path), RowTicket{}).text;
}

bool frmMain::stillCurrent(RowTicket ticket) const
{
    return !isUnloaded() && (ticket.row == nullptr || *ticket.row == ticket.mine);
}

frmMain::Checksum frmMain::checksumFile(const QByteArray& nativePath, RowTicket ticket)
{
    if (!stillCurrent(ticket))
        return {};
    // The engine is released when the window unloads during a yield; this
    // reference keeps it valid until the running block returns. Before
    // start-up has created the engine, a private one serves.
    std::shared_ptr<clsCRC32> engine = CRCEngine ? CRCEngine : std::make_shared<clsCRC32>();
    FileCrcResult result;
    {
        // The percentage leaves the title before any message is shown.
        ChecksumProgress::Run progress(*progress_, nativePath);
        ReadContext context{this, ticket.row, ticket.mine, &progress};
        result = fileCrc32(nativePath.toStdString(), *engine, &keepReading, &context);
    }
    switch (result.status) {
    case FileCrcResult::Status::Ok:
        return {Checksum::Outcome::Ok, QString::fromStdString(result.text)};
    case FileCrcResult::Status::Abandoned:
        return {};
    case FileCrcResult::Status::Failed:
        break;
    }
    MsgBox(this, QStringLiteral("%1 - %2").arg(result.errorNumber).arg(QString::fromLocal8Bit(result.errorDescription)),
           MsgBoxStyle::Exclamation | MsgBoxStyle::OkOnly, kMessageTitle);
    // The person may have started something newer while the message showed.
    if (!stillCurrent(ticket))
        return {};
    return {Checksum::Outcome::Failed, QString()};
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
                 // A checksum this Browse interrupted is still running.
                 if (runningChecksums_ == 0)
                     AniGif2->setVisible(false);
             }
         })
         ([&] { checksumFirstFile(dlgMount.FileName()); });
}

bool frmMain::checksumFirstFile(const QString& path)
{
    HandlerScope scope(this);
    // Every step runs only while this one is still the latest of the first
    // row.
    RowTicket ticket;
    HandlerSteps steps([this, &ticket] { return stillCurrent(ticket); });
    std::optional<BusyScope> busy;
    Checksum crc;
    steps([&] {
             ticket = RowTicket{&firstRow_, ++firstRow_};
             busy.emplace(*this);
         })
         ([&] { DoEvents(); })
         ([&] { txtMD5File->setText(path); })
         ([&] { DoEvents(); })
         ([&] {
             crc = checksumFile(QFile::encodeName(txtMD5File->Text()), ticket);
             if (crc.outcome == Checksum::Outcome::Abandoned)
                 steps.end();
         })
         ([&] { txtVerify->setText(checksumForDisplay(crc.text, upperCaseChosen())); })
         ([&] { compareClipboardWithVerify(); })
         ([&] { cmdCompare->setEnabledFlag(true); })
         ([&] { busy.reset(); });
    return crc.outcome != Checksum::Outcome::Abandoned && stillCurrent(ticket);
}

void frmMain::cmdCompare_Click()
{
    HandlerScope scope(this);
    // This Compare empties the second row's boxes, so it overtakes any
    // Compare still running from here on.
    const RowTicket ticket{&secondRow_, ++secondRow_};
    HandlerSteps steps([this, ticket] { return stillCurrent(ticket); });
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
         ([&] { checksumSecondFile(dlgMount.FileName(), ticket); });
}

void frmMain::checksumSecondFile(const QString& path, RowTicket ticket)
{
    HandlerScope scope(this);
    HandlerSteps steps([this, ticket] { return stillCurrent(ticket); });
    std::optional<BusyScope> busy;
    Checksum crc;
    steps([&] { busy.emplace(*this); })
         ([&] { DoEvents(); })
         ([&] { txtComparePath->setText(path); })
         ([&] { DoEvents(); })
         ([&] {
             crc = checksumFile(QFile::encodeName(txtComparePath->Text()), ticket);
             if (crc.outcome == Checksum::Outcome::Abandoned)
                 steps.end();
         })
         ([&] { txtCompareFile->setText(checksumForDisplay(crc.text, upperCaseChosen())); })
         ([&] {
             // A file that could not be read matches nothing: its empty box
             // stays neutral rather than equal to an empty first checksum.
             txtCompareFile->setBackColor(crc.outcome == Checksum::Outcome::Ok ? resultColor(txtCompareFile)
                                                                               : OleColor::ButtonFace);
         })
         ([&] { busy.reset(); })
         ([&] { DoEvents(); });
}

bool frmMain::dropFirstFile(const QString& path)
{
    HandlerScope scope(this);
    bool finished = false;
    // The old checksum goes before the new path shows, as with Browse.
    HandlerSteps steps([this] { return !isUnloaded(); });
    steps([&] { txtVerify->setText(QString()); })
         ([&] { finished = checksumFirstFile(path); });
    return finished;
}

void frmMain::dropSecondFile(const QString& path)
{
    HandlerScope scope(this);
    // Compare needs a first checksum; its button is off until there is one.
    if (isUnloaded() || !cmdCompare->Enabled())
        return;
    const RowTicket ticket{&secondRow_, ++secondRow_};
    HandlerSteps steps([this, ticket] { return stillCurrent(ticket); });
    steps([&] { txtComparePath->setText(QString()); })
         ([&] { txtCompareFile->setText(QString()); })
         ([&] { checksumSecondFile(path, ticket); });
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
    runSteps([&] { txtClipboard->setText(text); });
}

void frmMain::cmdClear_Click()
{
    HandlerScope scope(this);
    HandlerSteps steps([this] { return !isUnloaded(); });
    // Every checksum still running belongs to a row being emptied now.
    steps([&] { ++firstRow_; })
         ([&] { ++secondRow_; })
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
    connect(this, &Form::MouseMove, this, &frmMain::Form_MouseMove);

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
