#include "Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

class QtShell final : public Shell {
public:
    void open(QWidget*, const QString&, const QString& address) override
    {
        // Returns at once; whether a browser took it is not our concern.
        QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
    }
};

std::shared_ptr<Shell>& current()
{
    static std::shared_ptr<Shell> shell = std::make_shared<QtShell>();
    return shell;
}

}  // namespace

std::shared_ptr<Shell> setShell(std::shared_ptr<Shell> shell)
{
    auto previous = current();
    current() = shell ? std::move(shell) : std::make_shared<QtShell>();
    return previous;
}

std::shared_ptr<Shell> currentShell() { return current(); }

void OpenWebPage(const QString& address)
{
    try {
        currentShell()->open(nullptr, QString(), address);
    } catch (...) {
        // A failure of the shell is not reported.
    }
}
