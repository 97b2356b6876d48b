#pragma once

#include <memory>

// One replaceable service of the host (message box, file chooser, shell):
// the real one by default, a fake in tests. Callers keep the returned
// reference for the length of a call, so a handler that swaps the service
// meanwhile does not pull it from under them.
template <class Interface, class Default>
class ServiceSlot {
public:
    static std::shared_ptr<Interface> current() { return slot(); }

    // Installs next (nullptr: the real one again); returns the previous one.
    static std::shared_ptr<Interface> replace(std::shared_ptr<Interface> next)
    {
        auto previous = slot();
        slot() = next ? std::move(next) : std::make_shared<Default>();
        return previous;
    }

private:
    static std::shared_ptr<Interface>& slot()
    {
        static std::shared_ptr<Interface> service = std::make_shared<Default>();
        return service;
    }
};
