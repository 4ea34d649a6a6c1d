#pragma once
#include <QMargins>
#include <functional>
#include <memory>

class QAbstractNativeEventFilter;
class QWindow;

// What the window system around the program does, where the toolkit does not
// say it.

// Whether a window manager acts on the window's maximise request and
// configures it: on X11 one that announces itself on the root window
// (_NET_SUPPORTING_WM_CHECK); on the toolkit's offscreen and minimal
// platforms none; on any other platform (Wayland) the compositor does.
bool WindowManagerActs();

// Asks the window manager, before the window is mapped, for the frame it
// will put around it (X11's _NET_REQUEST_FRAME_EXTENTS), without waiting for
// the answer: some managers (fluxbox, KWin) never give one.
void RequestFrameExtents(QWindow* window);

// The frame around the window as far as it is known now: on X11 the window
// manager's _NET_FRAME_EXTENTS (before mapping, its answer to the request if
// it has come; once the window is mapped, the frame it has); elsewhere what
// the toolkit knows. In the window's pixels: at a device pixel ratio that
// does not divide the frame, fractions of them.
QMarginsF FrameMargins(QWindow* window);

// Whether the window manager has the window maximised now: on X11 its
// _NET_WM_STATE as the server has it, ahead of the toolkit's state, which
// follows a change of the manager's only once its event is handled (a frame
// change the manager makes with a maximise or a restore may be handled
// first); elsewhere the toolkit's state.
bool ManagerMaximized(QWindow* window);

// Calls onDestroyed once when the window system reports the window destroyed
// (X11's DestroyNotify), for as long as the returned watch lives: end it
// before the program destroys the window itself. Null where nothing can be
// watched.
std::unique_ptr<QAbstractNativeEventFilter> WatchForDestruction(QWindow* window, std::function<void()> onDestroyed);

// Calls onChange whenever the window manager sets the frame it has put
// around the window (X11's _NET_FRAME_EXTENTS), for as long as the returned
// watch lives. Null where nothing can be watched.
std::unique_ptr<QAbstractNativeEventFilter> WatchFrameExtents(QWindow* window, std::function<void()> onChange);
