#pragma once

#include "app/frmMain.h"
#include "controls/button/VistaButton.h"
#include "platform/controls/AniGif.h"
#include "platform/controls/CheckBox.h"
#include "platform/controls/PictureBox.h"
#include "platform/controls/TextBox.h"
#include "tests/support/AppTestAccess.h"

#include <QTest>

// The main window as its tests see it: the controls found by name in its
// definition, as the window finds them, pressed as a person presses them,
// and what else a test reads inside it through AppTestAccess.
class MainWindowUnderTest : public frmMain {
public:
    using frmMain::frmMain;

    TextBox* const txtMD5File = control<TextBox>(QStringLiteral("txtMD5File"));
    TextBox* const txtVerify = control<TextBox>(QStringLiteral("txtVerify"));
    TextBox* const txtComparePath = control<TextBox>(QStringLiteral("txtComparePath"));
    TextBox* const txtCompareFile = control<TextBox>(QStringLiteral("txtCompareFile"));
    TextBox* const txtClipboard = control<TextBox>(QStringLiteral("txtClipboard"));
    CheckBox* const chkUppercase = control<CheckBox>(QStringLiteral("chkUppercase"));
    VistaButton* const cmdBrowse = control<VistaButton>(QStringLiteral("cmdBrowse"));
    VistaButton* const cmdCompare = control<VistaButton>(QStringLiteral("cmdCompare"));
    VistaButton* const cmdClear = control<VistaButton>(QStringLiteral("cmdClear"));
    VistaButton* const cmdExit = control<VistaButton>(QStringLiteral("cmdExit"));
    VistaButton* const cbCopy = control<VistaButton>(QStringLiteral("cbCopy(1)"));
    VistaButton* const cbCopy2 = control<VistaButton>(QStringLiteral("cbCopy2"));
    VistaButton* const cbPaste = control<VistaButton>(QStringLiteral("cbPaste"));
    AniGif* const AniGif2 = control<AniGif>(QStringLiteral("AniGif2"));
    PictureBox* const Picture1 = control<PictureBox>(QStringLiteral("Picture1"));

    // A left click in the middle of the control, through the host's mouse
    // input. It runs the control's Click handler when the control takes it.
    static void click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center()); }

    std::shared_ptr<clsCRC32>& engine() { return AppTestAccess::engine(*this); }
    std::shared_ptr<clsShadow>& shadow() { return AppTestAccess::shadow(*this); }
    int runningChecksums() const { return AppTestAccess::runningChecksums(*this); }
    bool signaturePending() const { return AppTestAccess::signaturePending(*this); }
    int signatureThreads() const { return AppTestAccess::signatureThreads(*this); }
    LinkRow& links() { return AppTestAccess::links(*this); }
};
