#!/usr/bin/env python3
"""A window manager for the end-to-end tests, nothing more: it maximises a
window that asks for it as it maps it, and it tells the frame it puts around
a window (_NET_FRAME_EXTENTS) only once the window is mapped and maximised,
never in answer to _NET_REQUEST_FRAME_EXTENTS before that. It draws no frame
(it does not reparent); it keeps the window where a frame of the extents it
tells would put it, as a real one does.

    maximising-wm.py FRAME MAXIMISED-FRAME ORDER LAG

FRAME and MAXIMISED-FRAME are the extents (LEFT,RIGHT,TOP,BOTTOM) of the
frame around a restored and a maximised window: some managers take the frame
off a maximised window. The frame is told again after each maximise and
restore, last, LAG milliseconds after the configure, as a manager busy
drawing its decorations tells it: the client has handled the configure by
then.

ORDER says in which order a restore reaches the client:
    state-first      _NET_WM_STATE changed, then the window configured
    configure-first  the window configured, then _NET_WM_STATE changed
and with it in which order the maximise at map comes: the frame told after
the maximised configure (state-first) or before it (configure-first).

It prints "ready" on standard output once it has announced itself.
"""
import select
import sys
import time

from Xlib import X, Xatom, display
from Xlib.protocol import event


def main():
    extents = [int(v) for v in sys.argv[1].split(",")]
    maximised_extents = [int(v) for v in sys.argv[2].split(",")]
    order = sys.argv[3]
    lag = int(sys.argv[4]) / 1000
    left, right, top, bottom = maximised_extents
    d = display.Display()
    screen = d.screen()
    root = screen.root
    atom = d.intern_atom

    net_state = atom("_NET_WM_STATE")
    vert = atom("_NET_WM_STATE_MAXIMIZED_VERT")
    horz = atom("_NET_WM_STATE_MAXIMIZED_HORZ")
    frame = atom("_NET_FRAME_EXTENTS")
    request = atom("_NET_REQUEST_FRAME_EXTENTS")

    root.change_attributes(event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    d.sync()
    check = root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent)
    for w in (root, check):
        w.change_property(atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW, 32, [check.id])
    check.change_property(atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, b"maximising-wm")
    root.change_property(atom("_NET_SUPPORTED"), Xatom.ATOM, 32,
                         [net_state, vert, horz, frame, request, atom("_NET_WORKAREA")])
    width, height = screen.width_in_pixels, screen.height_in_pixels
    root.change_property(atom("_NET_WORKAREA"), Xatom.CARDINAL, 32, [0, 0, width, height])
    maximised_client = (left, top, width - left - right, height - top - bottom)

    restored = {}   # window id: its client rectangle when not maximised
    maximised = set()

    def configure(w, rect):
        x, y, cw, ch = rect
        w.configure(x=x, y=y, width=cw, height=ch, border_width=0)
        # ICCCM: the client's place on the screen, told by the manager.
        w.send_event(event.ConfigureNotify(event=w, window=w, above_sibling=X.NONE, x=x, y=y, width=cw,
                                           height=ch, border_width=0, override=False),
                     event_mask=X.StructureNotifyMask)

    def set_state(w, on):
        w.change_property(net_state, Xatom.ATOM, 32, [vert, horz] if on else [])

    def tell_frame(w):
        w.change_property(frame, Xatom.CARDINAL, 32, maximised_extents if w.id in maximised else extents)

    def wants_maximised(w):
        p = w.get_full_property(net_state, Xatom.ATOM)
        return p is not None and vert in p.value and horz in p.value

    pending = []  # (when, window): frames to tell

    def next_event():
        while True:
            if pending and time.monotonic() >= pending[0][0]:
                tell_frame(pending.pop(0)[1])
                d.flush()
                continue
            if d.pending_events():
                return d.next_event()
            select.select([d.fileno()], [], [], max(0, pending[0][0] - time.monotonic()) if pending else None)

    print("ready", flush=True)
    while True:
        e = next_event()
        if e.type == X.MapRequest:
            w = e.window
            g = w.get_geometry()
            restored[w.id] = (g.x, g.y, g.width, g.height)
            w.change_attributes(event_mask=X.PropertyChangeMask | X.StructureNotifyMask)
            if wants_maximised(w):
                maximised.add(w.id)
                if order == "configure-first":
                    tell_frame(w)
                configure(w, maximised_client)
                w.map()
                set_state(w, True)
                if order != "configure-first":
                    d.sync()
                    tell_frame(w)
            else:
                w.map()
                tell_frame(w)
            w.set_input_focus(X.RevertToParent, X.CurrentTime)
        elif e.type == X.ConfigureRequest:
            w = e.window
            g = w.get_geometry()
            rect = list(restored.get(w.id, (g.x, g.y, g.width, g.height)))
            for i, (flag, value) in enumerate(((X.CWX, e.x), (X.CWY, e.y), (X.CWWidth, e.width),
                                               (X.CWHeight, e.height))):
                if e.value_mask & flag:
                    rect[i] = value
            restored[w.id] = tuple(rect)
            if w.id not in maximised:
                configure(w, restored[w.id])
        elif e.type == X.ClientMessage and e.client_type == net_state:
            w = e.window
            action, first, second = e.data[1][0], e.data[1][1], e.data[1][2]
            if {first, second} != {vert, horz} or w.id not in restored:
                continue
            on = action == 1 or (action == 2 and w.id not in maximised)
            if on == (w.id in maximised):
                continue
            (maximised.add if on else maximised.discard)(w.id)
            rect = maximised_client if on else restored[w.id]
            if order == "configure-first":
                configure(w, rect)
                set_state(w, on)
            else:
                set_state(w, on)
                d.sync()
                configure(w, rect)
            d.flush()
            pending.append((time.monotonic() + lag, w))
        elif e.type == X.ClientMessage and e.client_type == request:
            pass  # told once the window is mapped
        elif e.type == X.DestroyNotify:
            restored.pop(e.window.id, None)
            maximised.discard(e.window.id)


if __name__ == "__main__":
    main()
