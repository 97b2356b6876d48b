#pragma once

#include "platform/forms/Form.h"
#include "platform/services/CommonDialog.h"

#include <QPointer>
#include <cstdint>
#include <memory>

class AniGif;
class CheckBox;
class ChecksumProgress;
class FileDrops;
class Label;
class PictureBox;
class TextBox;
class VistaButton;
class clsCRC32;
class clsShadow;

// The main window: a file's checksum, a second file's checksum compared with
// it, and a checksum from the clipboard compared with it.
class frmMain : public Form {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Start-up: the window's Load event.
    void Form_Load();

    // The program-wide reference to the main window.
    static QPointer<frmMain>& instance();

    // Checksum text of the file at path (8 upper-case hex digits), or the
    // empty text after a failure that has been shown to the person, or after
    // the window went away while reading.
    QString FileCRC32(const QString& path);

    // How many checksums are running now (the busy animation shows while
    // any is).
    int runningChecksums() const { return runningChecksums_; }

    // Handlers, public so tests can drive them as the controls would.
    void cmdBrowse_Click();
    void cmdCompare_Click();
    void cmdClear_Click();
    void cmdExit_Click();
    void chkUppercase_Click();
    void cbCopy_Click(int index);
    void cbCopy2_Click();
    void cbPaste_Click();
    void txtClipboard_Change();

    // Drops on the window (see FileDrops): a file for the first row as Browse
    // does with a chosen file, a file for the second row as Compare does, two
    // files as Browse then Compare, text for the clipboard box as Paste does.
    // True when the first file's checksum ran to its end.
    bool dropFirstFile(const QString& path);
    void dropSecondFile(const QString& path);
    void dropTwoFiles(const QString& first, const QString& second);
    void dropClipboardText(const QString& text);

    CommonDialog dlgMount;
    std::shared_ptr<clsCRC32> CRCEngine;
    // The window's shadow object; attached by the shadow's start-up steps.
    std::shared_ptr<clsShadow> FormShadow;

    TextBox* txtMD5File = nullptr;
    TextBox* txtVerify = nullptr;
    TextBox* txtComparePath = nullptr;
    TextBox* txtCompareFile = nullptr;
    TextBox* txtClipboard = nullptr;
    CheckBox* chkUppercase = nullptr;
    VistaButton* cmdBrowse = nullptr;
    VistaButton* cmdCompare = nullptr;
    VistaButton* cmdClear = nullptr;
    VistaButton* cmdExit = nullptr;
    VistaButton* cbCopy = nullptr;
    VistaButton* cbCopy2 = nullptr;
    VistaButton* cbPaste = nullptr;
    AniGif* AniGif2 = nullptr;
    PictureBox* Picture1 = nullptr;

    // --- Link labels: web pages and the products window ---------------------
    void lblHelp_Click();
    void lblUpdate_Click();
    void lblWebsite_Click();
    void lblDonate_Click();
    void lblProducts_Click();
    void lblHelp_MouseMove();
    void lblWebsite_MouseMove();
    void lblDonate_MouseMove();
    void lblProducts_MouseMove();
    void lblUpdate_MouseMove();
    void Picture1_MouseMove();
    void Form_MouseMove();

    Label* lblHelp = nullptr;
    Label* lblUpdate = nullptr;
    Label* lblWebsite = nullptr;
    Label* lblDonate = nullptr;
    Label* lblProducts = nullptr;

protected:
    void Form_Unload(int& cancel) override;

private:
    // Each row (first file, second file) counts the checksums started for it;
    // a running checksum whose number is no longer the row's latest has been
    // overtaken (a newer Browse or Compare, or Clear) and writes nothing.
    struct RowTicket {
        const std::uint64_t* row = nullptr;
        std::uint64_t mine = 0;
    };
    struct Checksum {
        enum class Outcome { Ok, Failed, Abandoned };
        Outcome outcome = Outcome::Abandoned;
        QString text;  // 8 upper-case hex digits when Ok
    };
    class BusyScope;

    // Reads the file named by the exact bytes nativePath; reports a failure
    // to the person unless the checksum was abandoned first.
    Checksum checksumFile(const QByteArray& nativePath, RowTicket ticket);
    bool stillCurrent(RowTicket ticket) const;
    enum class LinkWeight { Bold, Normal, Unchanged };
    void connectLinkLabels();
    // Sets the five links' weights in the order Help, Website, Donate,
    // Products, Update.
    void setLinkWeights(LinkWeight help, LinkWeight website, LinkWeight donate, LinkWeight products,
                        LinkWeight update);

    // What Browse and Compare do once a file is chosen. Browse's tells whether
    // its checksum ran to its end (neither overtaken nor left by the window).
    bool checksumFirstFile(const QString& path);
    void checksumSecondFile(const QString& path, RowTicket ticket);

    void attachShadow();
    void compareClipboardWithVerify();
    // Green when the box equals the first checksum, red otherwise.
    std::uint32_t resultColor(const TextBox* box) const;
    bool upperCaseChosen() const;

    std::uint64_t firstRow_ = 0;
    std::uint64_t secondRow_ = 0;
    int runningChecksums_ = 0;
    std::unique_ptr<ChecksumProgress> progress_;
    FileDrops* drops_ = nullptr;
};
