#include "platform/services/Compositing.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

// Whether a compositing manager runs on the X11 screen, and word of it when
// one starts or stops. The manager owns the selection _NET_WM_CM_S<screen>;
// the XFixes extension announces a new owner (or none) as an event, so
// nothing is asked while nothing changes. Without XFixes the owner is asked
// twice a second instead. Compositing::watch gives one when the application
// runs on X11.
class X11Compositing final : public Compositing, public QAbstractNativeEventFilter {
public:
    // Null when the application does not run on X11.
    static std::unique_ptr<X11Compositing> create(std::function<void(bool running)> changed);
    // The filter's own destructor takes it off the event dispatcher.
    ~X11Compositing() override = default;

    bool running() const override { return running_; }
    bool watchesEvents() const { return xfixesFirstEvent_ >= 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    X11Compositing() = default;
    void setRunning(bool running);
    bool askOwner() const;

    std::function<void(bool)> changed_;
    void* connection_ = nullptr;
    std::uint32_t atom_ = 0;
    int xfixesFirstEvent_ = -1;
    bool running_ = false;
    std::unique_ptr<QTimer> poll_;
};

namespace {

xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

int screenNumber()
{
    char* host = nullptr;
    int display = 0, screen = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screen))
        screen = 0;
    std::free(host);
    return screen;
}

xcb_window_t rootWindow(xcb_connection_t* c, int screen)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem && i < screen; ++i)
        xcb_screen_next(&it);
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_atom_t internAtom(xcb_connection_t* c, const QByteArray& name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, name.size(), name.constData()), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// The selection events need XFixes 2 or later; -1 when it is missing.
int xfixesFirstEvent(xcb_connection_t* c)
{
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present)
        return -1;
    xcb_xfixes_query_version_reply_t* version =
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr);
    const bool usable = version && version->major_version >= 2;
    std::free(version);
    return usable ? ext->first_event : -1;
}

}  // namespace

std::unique_ptr<X11Compositing> X11Compositing::create(std::function<void(bool)> changed)
{
    xcb_connection_t* c = x11Connection();
    if (!c)
        return nullptr;
    std::unique_ptr<X11Compositing> watch(new X11Compositing);
    watch->changed_ = std::move(changed);
    watch->connection_ = c;
    const int screen = screenNumber();
    watch->atom_ = internAtom(c, "_NET_WM_CM_S" + QByteArray::number(screen));
    if (watch->atom_ == XCB_ATOM_NONE)
        return watch;
    const xcb_window_t root = rootWindow(c, screen);
    watch->xfixesFirstEvent_ = root == XCB_WINDOW_NONE ? -1 : xfixesFirstEvent(c);
    if (watch->watchesEvents()) {
        // Selected before the first question, so no change can fall between.
        xcb_xfixes_select_selection_input(c, root, watch->atom_,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xcb_flush(c);
        QCoreApplication::instance()->installNativeEventFilter(watch.get());
    } else {
        watch->poll_ = std::make_unique<QTimer>();
        QObject::connect(watch->poll_.get(), &QTimer::timeout, [w = watch.get()] { w->setRunning(w->askOwner()); });
        watch->poll_->start(500);
    }
    watch->running_ = watch->askOwner();
    return watch;
}

std::unique_ptr<Compositing> Compositing::watch(std::function<void()> changed)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return X11Compositing::create([changed = std::move(changed)](bool) { changed(); });
}

bool X11Compositing::askOwner() const
{
    auto* c = static_cast<xcb_connection_t*>(connection_);
    if (atom_ == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom_), nullptr);
    if (!owner)
        return false;
    const bool running = owner->owner != XCB_NONE;
    std::free(owner);
    return running;
}

void X11Compositing::setRunning(bool running)
{
    if (running == running_)
        return;
    running_ = running;
    if (changed_)
        changed_(running);
}

bool X11Compositing::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !watchesEvents())
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != xfixesFirstEvent_ + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->selection == atom_)
        setRunning(notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_NONE);
    // Qt's clipboard reads selection events too.
    return false;
}
