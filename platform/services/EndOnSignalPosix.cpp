#include "platform/services/EndOnSignal.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <atomic>
#include <csignal>
#include <iterator>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
int wakeUp[2] = {-1, -1};
std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler writes it");

// On whatever thread the signal lands: all a handler may do is note it and
// wake the event loop.
extern "C" void noteSignal(int sig)
{
    int none = 0;
    received.compare_exchange_strong(none, sig);
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wakeUp[1], &byte, 1);
}

}  // namespace

void endOnSignals()
{
    if (wakeUp[0] >= 0 || ::pipe(wakeUp) != 0)
        return;
    auto* notifier = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier] {
        char bytes[16];
        [[maybe_unused]] const ssize_t ignored = ::read(wakeUp[0], bytes, sizeof bytes);
        notifier->setEnabled(false);
        // As a person closing each window: their Unload stops their work.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                window->close();
        QApplication::quit();
    });
    for (const int sig : kSignals) {
        struct sigaction note {};
        note.sa_handler = noteSignal;
        sigemptyset(&note.sa_mask);
        note.sa_flags = SA_RESTART;
        struct sigaction before {};
        ::sigaction(sig, nullptr, &before);
        if (before.sa_handler != SIG_IGN)
            ::sigaction(sig, &note, nullptr);
    }
}

bool endRequestedBySignal()
{
    return received.load() != 0;
}

void endAsTheSignalWould()
{
    const int sig = received.load();
    if (sig == 0)
        return;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}
