#pragma once

#include "platform/services/DoEvents.h"

#include <functional>
#include <map>
#include <utility>

// An engine yield that runs `everyBlock` and then the action scripted for
// this block (blocks counted over every checksum, nested ones included),
// then pumps events as the host's yield would. Install it with
// setYieldHook(&scriptedYield, &script).
struct YieldScript {
    int block = 0;
    std::map<int, std::function<void()>> actions;
    std::function<void()> everyBlock;
};

inline void scriptedYield(void* context)
{
    auto* s = static_cast<YieldScript*>(context);
    ++s->block;
    if (s->everyBlock)
        s->everyBlock();
    const auto it = s->actions.find(s->block);
    if (it != s->actions.end()) {
        auto action = std::move(it->second);
        s->actions.erase(it);
        action();
    }
    DoEvents();
}
