/*
 * Stands in for the message box, file chooser and shell by recording each request, so a test can
 * inspect it afterwards.
 */
#include "tests/support/Fakes.h"

int FakeMessageBox::show(QWidget* owner, const QString& text, int style, const QString& title)
{
    shown.append({text, style, title, owner});
    return 1;
}

QString FakeFileChooser::chooseOpen(QWidget*, const QString& title, const QString& qtFilter)
{
    titles << title;
    filters << qtFilter;
    // The hook runs before the queue is read, so it can still add the answer returned here.
    if (onChoose)
        onChoose();
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

void RecordingShell::open(QWidget* owner, const QString& verb, const QString& address)
{
    calls.append({verb, address, owner != nullptr, owner});
}

ScopedFakes::ScopedFakes()
{
    setMessageBoxService(messages);
    setFileChooser(chooser);
    setShell(shell);
}

ScopedFakes::~ScopedFakes()
{
    setMessageBoxService(nullptr);
    setFileChooser(nullptr);
    setShell(nullptr);
}
