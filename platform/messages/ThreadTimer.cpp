/*
 * Keeps pending single-shot timers in a table by identifier. An entry leaves the table when its
 * timer fires or when KillTimer cancels it, so killing a timer that has already fired returns
 * false.
 */
#include "platform/messages/ThreadTimer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <unordered_map>

namespace ThreadTimer {
namespace {

std::unordered_map<std::uintptr_t, QPointer<QTimer>>& timers()
{
    static std::unordered_map<std::uintptr_t, QPointer<QTimer>> t;
    return t;
}

std::uintptr_t nextId = 1;

}  // namespace

std::uintptr_t SetTimer(int milliseconds, std::function<void()> callback)
{
    const std::uintptr_t id = nextId++;
    // Owned by the application, so a timer still pending at exit goes with it.
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [id, timer, cb = std::move(callback)] {
        // The entry goes before the callback runs, so the callback may call KillTimer on its own
        // id or arm a new timer. Deletion is deferred because the timer owns the lambda that is
        // still running.
        timers().erase(id);
        timer->deleteLater();
        cb();
    });
    timers().emplace(id, timer);
    timer->start(milliseconds);
    return id;
}

bool KillTimer(std::uintptr_t id)
{
    const auto it = timers().find(id);
    if (it == timers().end())
        return false;
    if (QTimer* timer = it->second) {
        timer->stop();
        timer->deleteLater();
    }
    timers().erase(it);
    return true;
}

}  // namespace ThreadTimer
