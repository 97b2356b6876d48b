#include "tests/shadow/ShadowFakes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

ScopedReports::ScopedReports()
{
    SubclassOwner::reportWatcher() = [this](const QString& routine, const QString& text) {
        reports.append({routine, text});
    };
}

ScopedReports::~ScopedReports()
{
    SubclassOwner::reportWatcher() = nullptr;
}

WNDPROC RecordingProcedure::procedure()
{
    return [calls = calls](HWND h, UINT m, WPARAM w, LPARAM l) {
        calls->append({h, m, w, l});
        return answerFor(m);
    };
}

bool waitUntilFreed(std::uintptr_t address, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (SubclassOwner::zThunkAt(address)) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}
