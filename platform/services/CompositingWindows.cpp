#include "platform/services/Compositing.h"

#include <QGuiApplication>

namespace {
// Windows composes layered windows itself, with or without the desktop
// window manager, on every version the program runs on: nothing to watch.
class LayeredWindows final : public Compositing {
public:
    bool running() const override { return true; }
};
}  // namespace

std::unique_ptr<Compositing> Compositing::watch(std::function<void()>)
{
    if (QGuiApplication::platformName() != QLatin1String("windows"))
        return nullptr;
    return std::make_unique<LayeredWindows>();
}
