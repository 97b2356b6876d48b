#pragma once

#include <exception>
#include <utility>

// Runs each statement of a handler on its own: a statement that throws is
// skipped without a message and the next one runs, as the windows' event
// handlers require.
template <class... Steps>
void runSteps(Steps&&... steps)
{
    auto one = [](auto&& step) {
        try {
            std::forward<decltype(step)>(step)();
        } catch (...) {
            // Deliberately silent: a failed statement does not stop the handler.
        }
    };
    (one(std::forward<Steps>(steps)), ...);
}

// A step-guarded handler whose steps stop once the handler has ended (an
// early exit) or its window has gone during a yield.
template <class Alive>
class HandlerSteps {
public:
    explicit HandlerSteps(Alive alive) : alive_(std::move(alive)) {}

    template <class Step>
    HandlerSteps& operator()(Step&& step)
    {
        if (ended_ || !alive_())
            return *this;
        try {
            std::forward<Step>(step)();
        } catch (...) {
            // A failed statement is skipped without a message.
        }
        return *this;
    }

    // Ends the handler: no later step runs.
    void end() { ended_ = true; }

private:
    Alive alive_;
    bool ended_ = false;
};
