/*
 * Answers questions about a window's frame and state by asking the X server directly when the
 * program runs on the xcb platform. The helpers in the unnamed namespace borrow the toolkit's
 * connection, intern atoms and read 32-bit properties, and the public functions combine them.
 * Without xcb support, or where no connection or window is at hand, those functions fall back to
 * the toolkit's own values, a fixed answer or null. The two watches are native event filters that
 * pick one kind of event for one window out of the toolkit's event stream and pass every event on.
 */
#include "app/qt/WindowSystem.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#ifdef QUORVEL4_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

#ifdef QUORVEL4_HAVE_XCB
// Null without an application object or off X11, so callers test it before use. The connection
// belongs to the toolkit and must not be closed here.
xcb_connection_t* Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    // A round trip to the server: the 0 asks it to create the atom if no client has named it yet.
    // A failed request gives a null reply, which becomes XCB_ATOM_NONE.
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return atom;
}

// The values of a 32-bit property, empty when it is not set.
std::vector<uint32_t> Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type)
{
    std::vector<uint32_t> values;
    // Reads at most 16 values from the start and leaves the property in place. An error, such as a
    // window that no longer exists, gives a null reply and so an empty result.
    xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 16), nullptr);
    if (r && r->format == 32) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
        // The length is in bytes: 16 bytes make 4 values.
        values.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    free(r);
    return values;
}

xcb_window_t RootOf(xcb_connection_t* c)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    return xcb_setup_roots_iterator(setup).data->root;
}

class TDestroyWatch : public QAbstractNativeEventFilter {
public:
    TDestroyWatch(xcb_window_t window, std::function<void()> onDestroyed)
        : Window(window), OnDestroyed(std::move(onDestroyed)) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || !OnDestroyed)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit only marks an event sent by another client, so 0x91 and 0x11 both count as
        // DestroyNotify (17).
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
            return false;
        const auto* destroy = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (destroy->window != Window)
            return false;
        // Emptied before the call, so a nested event cannot run the callback twice; no member is
        // touched after it.
        auto callback = std::move(OnDestroyed);
        OnDestroyed = nullptr;
        callback();
        return false;
    }

private:
    xcb_window_t Window;
    std::function<void()> OnDestroyed;
};

class TFrameWatch : public QAbstractNativeEventFilter {
public:
    TFrameWatch(xcb_window_t window, xcb_atom_t extents, std::function<void()> onChange)
        : Window(window), Extents(extents), OnChange(std::move(onChange)) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        // Runs on each change of the property, its deletion included, so OnChange must not be
        // empty.
        if (change->window == Window && change->atom == Extents)
            OnChange();
        return false;
    }

private:
    xcb_window_t Window;
    xcb_atom_t Extents;
    std::function<void()> OnChange;
};
#endif

} // namespace

bool WindowManagerActs()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    if (!OnX11())
        return true;
#ifdef QUORVEL4_HAVE_XCB
    xcb_connection_t* c = Connection();
    if (!c)
        return true;
    // A window manager names a window of its own on the root window and the
    // same window on that window; a stale entry of one that has gone does
    // not point back at itself.
    const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
    const std::vector<uint32_t> onRoot = Property(c, RootOf(c), check, XCB_ATOM_WINDOW);
    if (onRoot.empty())
        return false;
    // If the named window has gone, this read comes back empty and the answer is false.
    const std::vector<uint32_t> onChild = Property(c, onRoot[0], check, XCB_ATOM_WINDOW);
    return !onChild.empty() && onChild[0] == onRoot[0];
#else
    return true; // assume one: the start waits at most the configure time-out
#endif
}

void RequestFrameExtents(QWindow* window)
{
#ifdef QUORVEL4_HAVE_XCB
    xcb_connection_t* c = OnX11() ? Connection() : nullptr;
    if (c && window) {
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = static_cast<xcb_window_t>(window->winId());
        request.type = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
        // Sent to the root window with the substructure masks, which is how a window manager
        // receives requests; the window meant is named inside the message.
        xcb_send_event(c, 0, RootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&request));
        // xcb buffers requests, and no reply is awaited here that would push this one out.
        xcb_flush(c);
    }
#else
    (void)window;
#endif
}

QMarginsF FrameMargins(QWindow* window)
{
#ifdef QUORVEL4_HAVE_XCB
    xcb_connection_t* c = OnX11() ? Connection() : nullptr;
    if (c && window) {
        const std::vector<uint32_t> v = Property(c, static_cast<xcb_window_t>(window->winId()),
                                                 Atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
        // Not set yet counts as no frame.
        if (v.size() != 4)
            return QMarginsF();
        // left, right, top, bottom, in the display's pixels: the window's are
        // those divided by its device pixel ratio.
        const qreal r = window->devicePixelRatio();
        // The order changes to left, top, right, bottom: 4, 6, 30, 8 at ratio 2 gives 2, 15, 3, 4.
        return QMarginsF(v[0] / r, v[2] / r, v[1] / r, v[3] / r);
    }
#endif
    return window ? QMarginsF(window->frameMargins()) : QMarginsF();
}

bool ManagerMaximized(QWindow* window)
{
#ifdef QUORVEL4_HAVE_XCB
    xcb_connection_t* c = OnX11() ? Connection() : nullptr;
    if (c && window) {
        const std::vector<uint32_t> states = Property(c, static_cast<xcb_window_t>(window->winId()),
                                                      Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM);
        const auto has = [&](xcb_atom_t a) { return std::find(states.begin(), states.end(), a) != states.end(); };
        // Both directions are needed: a window maximised only in height does not count.
        return has(Atom(c, "_NET_WM_STATE_MAXIMIZED_VERT")) && has(Atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    }
#endif
    return window && (window->windowStates() & Qt::WindowMaximized);
}

std::unique_ptr<QAbstractNativeEventFilter> WatchForDestruction(QWindow* window, std::function<void()> onDestroyed)
{
#ifdef QUORVEL4_HAVE_XCB
    if (OnX11() && window && qApp) {
        auto watch = std::make_unique<TDestroyWatch>(static_cast<xcb_window_t>(window->winId()), std::move(onDestroyed));
        // The application does not own the filter; destroying the returned watch removes it. The
        // window's id was copied above, so a native window created later under another id is not
        // watched.
        qApp->installNativeEventFilter(watch.get());
        return watch;
    }
#else
    (void)window;
    (void)onDestroyed;
#endif
    return nullptr;
}

std::unique_ptr<QAbstractNativeEventFilter> WatchFrameExtents(QWindow* window, std::function<void()> onChange)
{
#ifdef QUORVEL4_HAVE_XCB
    xcb_connection_t* c = OnX11() ? Connection() : nullptr;
    if (c && window && qApp) {
        auto watch = std::make_unique<TFrameWatch>(static_cast<xcb_window_t>(window->winId()),
                                                   Atom(c, "_NET_FRAME_EXTENTS"), std::move(onChange));
        qApp->installNativeEventFilter(watch.get());
        return watch;
    }
#else
    (void)window;
    (void)onChange;
#endif
    return nullptr;
}
