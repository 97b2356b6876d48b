#pragma once

#include "CommonDialog.h"
#include "Form.h"

#include <QPointer>
#include <cstdint>
#include <memory>

class AniGif;
class CheckBox;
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

protected:
    void Form_Unload(int& cancel) override;

private:
    void attachShadow();
    void compareClipboardWithVerify();
    // Green when the box equals the first checksum, red otherwise.
    std::uint32_t resultColor(const TextBox* box) const;
    bool upperCaseChosen() const;
};
