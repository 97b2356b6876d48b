#include "Shell.h"

#include "ServiceSlot.h"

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

using Slot = ServiceSlot<Shell, QtShell>;

}  // namespace

std::shared_ptr<Shell> setShell(std::shared_ptr<Shell> shell)
{
    return Slot::replace(std::move(shell));
}

std::shared_ptr<Shell> currentShell() { return Slot::current(); }

void OpenWebPage(const QString& address)
{
    try {
        currentShell()->open(nullptr, QString(), address);
    } catch (...) {
        // A failure of the shell is not reported.
    }
}
