#pragma once

#include "platform/services/CommonDialog.h"
#include "platform/services/MsgBox.h"
#include "platform/services/Shell.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Records every message box instead of showing it.
class FakeMessageBox final : public MessageBoxService {
public:
    struct Shown {
        QString text;
        int style;
        QString title;
        QPointer<QWidget> owner;
    };
    int show(QWidget* owner, const QString& text, int style, const QString& title) override;
    QList<Shown> shown;
};

// Answers the open-file chooser from a queue; an empty answer is a cancel.
// onChoose runs while the chooser is "open", before it answers.
class FakeFileChooser final : public FileChooser {
public:
    QString chooseOpen(QWidget* parent, const QString& title, const QString& qtFilter) override;

    QStringList answers;
    QStringList titles;
    QStringList filters;
    std::function<void()> onChoose;
};

// Records the addresses handed to the shell; never starts a browser.
class RecordingShell final : public Shell {
public:
    struct Call {
        QString verb;
        QString address;
        bool hasOwner;
        QPointer<QWidget> owner;  // the window that asked, when there is one
    };
    void open(QWidget* owner, const QString& verb, const QString& address) override;
    QList<Call> calls;
};

// Installs the fakes for one test and restores the real services afterwards.
class ScopedFakes {
public:
    ScopedFakes();
    ~ScopedFakes();
    std::shared_ptr<FakeMessageBox> messages = std::make_shared<FakeMessageBox>();
    std::shared_ptr<FakeFileChooser> chooser = std::make_shared<FakeFileChooser>();
    std::shared_ptr<RecordingShell> shell = std::make_shared<RecordingShell>();
};
