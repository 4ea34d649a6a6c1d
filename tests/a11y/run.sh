#!/bin/sh
# The program read over the accessibility bus: a private session bus
# (dbus-run-session) that starts at-spi2-core's bus and registry on demand,
# the program on its own Xvfb or headless weston, read with pyatspi; or
# heard through Orca on its own Xvfb (orca-check.py).
#   run.sh x11|wayland|orca PROGRAM
#   run.sh orca-page PAGE.html   (the page in Firefox ESR, heard through Orca)
# A missing tool skips (status 77), and fails with CI=true.
platform=$1 program=$2
here=$(dirname "$0")
missing=
need() { command -v "$1" >/dev/null 2>&1 || missing="$missing $1"; }
need dbus-run-session
[ -f /usr/share/dbus-1/services/org.a11y.Bus.service ] || missing="$missing at-spi2-core"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || missing="$missing python3-pyatspi"
case $platform in
x11) need Xvfb; need xdotool ;;
orca|orca-page)
    if [ "$platform" = orca-page ]; then
        need "${QUORVEL4_FIREFOX:-firefox-esr}"
        [ -f "$program" ] || missing="$missing $program (the page's build: emscripten)"
    fi
    need Xvfb; need xdotool; need xprop; need openbox; need orca; need speech-dispatcher
    [ -x /usr/lib/speech-dispatcher-modules/sd_dummy ] || missing="$missing sd_dummy"
    ls /usr/lib/*/speech-dispatcher/spd_alsa.so >/dev/null 2>&1 || missing="$missing speech-dispatcher-audio-plugins" ;;
wayland)
    need weston
    ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 || missing="$missing qt6-wayland" ;;
esac
if [ -n "$missing" ]; then
    if [ "${CI:-}" = true ]; then
        echo "missing:$missing (a failure with CI=true)"
        exit 1
    fi
    echo "skipped, missing:$missing"
    exit 77
fi
# A runtime folder of its own: the accessibility bus puts its socket there, and
# runs side by side would otherwise take each other's.
runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
if [ "$platform" = orca ] || [ "$platform" = orca-page ]; then
    # Orca will not start while another Orca of the same user runs anywhere
    # on the machine (a developer's own screen reader, say), and must not
    # replace it: its own process namespace, where it sees only this test's
    # processes (which end with it), where one can be made.
    isolate=
    unshare --pid --fork --mount-proc --kill-child true 2>/dev/null &&
        isolate="unshare --pid --fork --mount-proc --kill-child"
    check=orca-check.py
    [ "$platform" = orca-page ] && check=orca-page.py
    XDG_RUNTIME_DIR=$runtime $isolate dbus-run-session -- /usr/bin/python3 "$here/$check" "$program"
else
    XDG_RUNTIME_DIR=$runtime dbus-run-session -- /usr/bin/python3 "$here/atspi-check.py" "$platform" "$program"
fi
