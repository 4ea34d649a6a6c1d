#!/bin/sh
# Inside the fresh root: starts Xvfb and the installed program as the desktop
# entry says, and waits (at most 30 s) for a screenshot showing the time plot.
set -eu
export XDG_RUNTIME_DIR=/tmp/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

# On a free display that the server picks and writes to the file.
rm -f /tmp/display
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>/tmp/display >/tmp/xvfb.log 2>&1 &
xvfb=$!
program=
trap 'kill $program $xvfb 2>/dev/null || true' EXIT
i=0
until [ -s /tmp/display ]; do
    i=$((i + 1))
    [ $i -le 100 ] || { cat /tmp/xvfb.log; echo "Xvfb did not start"; exit 1; }
    kill -0 $xvfb 2>/dev/null || { cat /tmp/xvfb.log; echo "Xvfb ended"; exit 1; }
    sleep 0.1
done
DISPLAY=:$(cat /tmp/display)
export DISPLAY

entry=/usr/share/applications/quorvel4.desktop
# As a menu starts it: without a file, its field code (%f) dropped.
command=$(sed -n 's/^Exec=//p' "$entry" | sed 's/ %[fFuU]//g')
[ -n "$command" ] || { echo "no Exec line in $entry"; exit 1; }
echo "starting \"$command\" from $entry"
$command >/tmp/program.log 2>&1 &
program=$!

i=0
while :; do
    sleep 0.5
    kill -0 $program 2>/dev/null || { cat /tmp/program.log; echo "the program ended"; exit 1; }
    xwd -root -silent >/tmp/screen.xwd
    if report=$(perl /tmp/xwd-check.pl /tmp/screen.xwd); then
        echo "$report"
        # The window carries its icon for title bars and task switchers.
        icon=$(xprop -name Quorvel4 _NET_WM_ICON)
        for size in "16 x 16" "32 x 32" "48 x 48"; do
            case $icon in
            *"Icon ($size)"*) ;;
            *) echo "the window has no $size icon (_NET_WM_ICON): $(echo "$icon" | head -n 1)"; exit 1 ;;
            esac
        done
        echo "the window has its icons (_NET_WM_ICON)"
        exit 0
    fi
    i=$((i + 1))
    if [ $i -ge 60 ]; then
        echo "$report"
        cat /tmp/program.log
        exit 1
    fi
done
