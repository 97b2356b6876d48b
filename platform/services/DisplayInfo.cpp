#include "platform/services/DisplayInfo.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/x11/X11Compositing.h"

bool SystemDisplayInfo::perPixelAlphaWindows() const
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("windows"))
        return true;
    // The watcher's state, which changes only together with its
    // displayChanged signal: a window never sees support flip without the
    // display-change message that creates or destroys its shadow strips.
    if (platform == QLatin1String("xcb"))
        return DisplayWatcher::instance().compositingRunning();
    return false;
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
#ifdef VELKO_X11
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        compositing_ = X11Compositing::create([this](bool) { notify(); });
#endif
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
