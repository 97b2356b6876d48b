#include "platform/services/DisplayInfo.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <cstdlib>

#include <xcb/xcb.h>

namespace {

// A compositing manager owns the selection _NET_WM_CM_S<screen>.
bool x11CompositingManagerRunning()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t* c = x11->connection();
    static xcb_atom_t atom = XCB_ATOM_NONE;
    if (atom == XCB_ATOM_NONE) {
        char* host = nullptr;
        int display = 0, screen = 0;
        if (!xcb_parse_display(nullptr, &host, &display, &screen))
            screen = 0;
        std::free(host);
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, name.size(), name.constData()), nullptr);
        if (!reply)
            return false;
        atom = reply->atom;
        std::free(reply);
    }
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom), nullptr);
    if (!owner)
        return false;
    const bool running = owner->owner != XCB_NONE;
    std::free(owner);
    return running;
}

}  // namespace

bool SystemDisplayInfo::perPixelAlphaWindows() const
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("windows"))
        return true;
    if (platform == QLatin1String("xcb"))
        return x11CompositingManagerRunning();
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
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // X11 announces a new selection owner only through an extension;
        // asking twice a second costs one round trip and finds it as well.
        compositing_ = x11CompositingManagerRunning();
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &DisplayWatcher::pollCompositing);
        timer->start(500);
    }
}

void DisplayWatcher::watchScreen(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, [this] { notify(); });
}

void DisplayWatcher::pollCompositing()
{
    const bool now = x11CompositingManagerRunning();
    if (now != compositing_) {
        compositing_ = now;
        notify();
    }
}

void DisplayWatcher::notify()
{
    emit displayChanged();
}
