#pragma once

#include <QString>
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

std::shared_ptr<Shell> setShell(std::shared_ptr<Shell> shell);
std::shared_ptr<Shell> currentShell();

// Opens a web page: no owner window, default action; failures are ignored.
void OpenWebPage(const QString& address);
