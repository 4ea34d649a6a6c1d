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

// The frame the window manager will put around the window, asked for before
// the window is mapped (X11's _NET_REQUEST_FRAME_EXTENTS); elsewhere what the
// toolkit knows. In the window's pixels: at a device pixel ratio that does
// not divide the frame, fractions of them.
QMarginsF ExpectedFrameMargins(QWindow* window);

// Calls onDestroyed once when the window system reports the window destroyed
// (X11's DestroyNotify), for as long as the returned watch lives: end it
// before the program destroys the window itself. Null where nothing can be
// watched.
std::unique_ptr<QAbstractNativeEventFilter> WatchForDestruction(QWindow* window, std::function<void()> onDestroyed);
