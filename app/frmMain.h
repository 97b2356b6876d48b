#pragma once

#include "app/ChecksumRows.h"
#include "app/PublishedChecksum.h"
#include "platform/forms/Form.h"
#include "platform/services/CommonDialog.h"

#include <QPointer>
#include <cstdint>
#include <memory>

class AniGif;
class ClipboardVerdict;
class CheckBox;
class FileDrops;
class LinkRow;
class TextBox;
class VistaButton;
class clsCRC32;
class clsShadow;

// The main window: a file's checksum, a second file's checksum compared with
// it, and a checksum from the clipboard compared with it. The checksums run
// in ChecksumRows, the link labels are a LinkRow; the window binds its
// controls to them and holds the commands.
class frmMain : public Form, private ChecksumRows::View {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Start-up: the window's Load event.
    void Form_Load();

    // The program-wide reference to the main window.
    static QPointer<frmMain>& instance();

    // Drops on the window (see FileDrops): a file for the first row as Browse
    // does with a chosen file, a file for the second row as Compare does, two
    // files as Browse then Compare, text for the clipboard box as Paste does.
    // True when the first file's checksum ran to its end.
    bool dropFirstFile(const QString& path);
    void dropSecondFile(const QString& path);
    void dropTwoFiles(const QString& first, const QString& second);
    void dropClipboardText(const QString& text);

protected:
    void Form_Unload(int& cancel) override;

private:
    // Tests reach the engine, the shadow and the checksums' state through
    // tests/support/AppTestAccess.h, and the controls by name.
    friend class AppTestAccess;

    using Row = ChecksumRows::Row;
    using Job = ChecksumRows::Job;
    using Checksum = ChecksumRows::Checksum;

    // ChecksumRows::View
    bool gone() const override { return isUnloaded(); }
    void showBusy(bool shown) override;
    void showFailure(const QString& text) override;

    // Shows the busy animation and the path in its box, yielding before and
    // after, then checksums the file named by nativePath's exact bytes (the
    // box only shows it). With a collector, the same read computes the
    // digests the clipboard box asks for just before it. With
    // caseBeforeShowing, the upper-case switch is read just before the path
    // shows.
    using Collector = std::unique_ptr<PublishedChecksum::Collector>;
    Checksum checksumShownPath(Job& job, TextBox* pathBox, const QString& shown, const QByteArray& nativePath,
                               Collector* collector = nullptr, bool* caseBeforeShowing = nullptr);
    // The first row's command, once a file is chosen: start-up's check of a
    // path given on the command line (which reads the upper-case switch
    // before the path shows and yields once more at its end), Browse and a
    // dropped file (which read it when the checksum is stored). Tells
    // whether its checksum ran to its end (neither overtaken nor left by the
    // window).
    enum class FirstFileCommand { StartUp, Chosen };
    bool checksumFirstFile(const QString& shown, const QByteArray& nativePath, FirstFileCommand command);
    void checksumSecondFile(const QString& path, Job& job);

    void attachShadow();
    bool upperCaseChosen() const;

    void cmdBrowse_Click();
    void cmdCompare_Click();
    void cmdClear_Click();
    void cmdExit_Click();
    void chkUppercase_Click();
    void cbCopy_Click(int index);
    void cbCopy2_Click();
    void cbPaste_Click();
    void txtClipboard_Change();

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

    std::unique_ptr<ChecksumRows> rows_;
    // The clipboard box's verdict.
    std::unique_ptr<ClipboardVerdict> verdict_;
    LinkRow* links_ = nullptr;
    FileDrops* drops_ = nullptr;
};
