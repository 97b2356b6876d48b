#include "platform/services/DisplayInfo.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/services/Compositing.h"

bool SystemDisplayInfo::perPixelAlphaWindows() const
{
    // The watcher's state, which changes only together with its
    // displayChanged signal: a window never sees support flip without the
    // display-change message that creates or destroys its shadow strips.
    return DisplayWatcher::instance().compositingRunning();
}

int SystemDisplayInfo::bitsPerPixel() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 0;
}

QString SystemDisplayInfo::visualStyleName() const
{
    return {};
}

DisplayWatcher& DisplayWatcher::instance()
{
    static DisplayWatcher* watcher = new DisplayWatcher;
    return *watcher;
}

DisplayWatcher::DisplayWatcher()
{
    for (QScreen* s : QGuiApplication::screens())
        watchScreen(s);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
        watchScreen(s);
        notify();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { notify(); });
    compositing_ = Compositing::watch([this] { notify(); });
}

DisplayWatcher::~DisplayWatcher() = default;

bool DisplayWatcher::compositingRunning() const
{
    return compositing_ && compositing_->running();
}

void DisplayWatcher::watchScreen(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, [this] { notify(); });
}

void DisplayWatcher::notify()
{
    emit displayChanged();
}
