#!/bin/sh
# Inside the fresh root: starts Xvfb and the installed program as the desktop
# entry says, and waits (at most 30 s) for a screenshot showing the time plot.
set -eu
export XDG_RUNTIME_DIR=/tmp/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

# The server picks a free display number (the root shares the machine's
# abstract X sockets, so a fixed one could be someone else's) and writes it
# into the FIFO once it accepts clients.
rm -f /tmp/display && mkfifo /tmp/display
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>/tmp/display >/tmp/xvfb.log 2>&1 &
xvfb=$!
program=
trap 'kill $program $xvfb 2>/dev/null || true' EXIT
read -r number </tmp/display || { cat /tmp/xvfb.log; echo "Xvfb did not start"; exit 1; }
[ -n "$number" ] || { cat /tmp/xvfb.log; echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$number"

entry=/usr/share/applications/quorvel4.desktop
command=$(sed -n 's/^Exec=//p' "$entry")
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
        exit 0
    fi
    i=$((i + 1))
    if [ $i -ge 60 ]; then
        echo "$report"
        cat /tmp/program.log
        exit 1
    fi
done
