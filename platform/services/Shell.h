#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

// Hands web addresses to the system, which opens them in the default browser.
// Tests replace it and record the calls.
class Shell {
public:
    virtual ~Shell() = default;
    // owner: the window asking (nullptr for none); verb: empty for the
    // default action. The outcome is not reported.
    virtual void open(QWidget* owner, const QString& verb, const QString& address) = 0;
};

// The system's own opener. On Linux the address goes, byte for byte and as
// one argument, to a detached `xdg-open` started without a shell; on Windows
// to ShellExecuteW. An empty address starts nothing: there is no page to open
// and an opener given nothing would only complain or open a folder.
class SystemShell final : public Shell {
public:
    // Starts program with arguments, detached; true when it started.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;

    // launcher: how the Linux opener is started (QProcess::startDetached
    // unless a test records it instead).
    explicit SystemShell(Launcher launcher = {});

    void open(QWidget* owner, const QString& verb, const QString& address) override;

private:
    Launcher launcher_;
};

std::shared_ptr<Shell> setShell(std::shared_ptr<Shell> shell);
std::shared_ptr<Shell> currentShell();

// Opens a web page: no owner window, default action; failures are ignored.
void OpenWebPage(const QString& address);
