/*
 * Runs callbacks once after a delay and gives out ids to cancel them. The map holds the pending
 * timers and has no lock, so calls belong on one thread, one with a Qt event loop.
 */
#include "ThreadTimer.h"

#include <QTimer>
#include <unordered_map>

namespace ThreadTimer {
namespace {

std::unordered_map<std::uintptr_t, QTimer*>& timers()
{
    static std::unordered_map<std::uintptr_t, QTimer*> t;
    return t;
}

std::uintptr_t nextId = 1;

}  // namespace

std::uintptr_t SetTimer(int milliseconds, std::function<void()> callback)
{
    const std::uintptr_t id = nextId++;
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [id, timer, cb = std::move(callback)] {
        // Removed before cb runs, so inside the callback KillTimer(id) returns false and
        // pendingCount leaves this timer out.
        timers().erase(id);
        // Deleted later because the timer is still emitting timeout.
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
    it->second->stop();
    it->second->deleteLater();
    timers().erase(it);
    return true;
}

int pendingCount()
{
    return static_cast<int>(timers().size());
}

}  // namespace ThreadTimer
