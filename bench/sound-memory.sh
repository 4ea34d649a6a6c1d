#!/usr/bin/env bash
# The program's memory at rest with Play Response never used, against a
# build without the sound output: each program started STARTS times (3 by
# default) under an Xvfb of its own (1920 x 1080, no window manager), left
# at rest for REST_SECONDS (13 by default, as bench/cpu-idle.sh's first
# measurement ends), then its resident set (VmRSS), its private dirty pages
# (smaps_rollup) and whether Qt Multimedia is mapped; then Play Response
# (F8, after a click into the plot) and the same again, with whether the
# sound output module was loaded. PULSE_SERVER is left as it is: with no
# sound server the command only says so.
#   bench/sound-memory.sh [PROGRAM ...]    (default: build/src/quorvel4)
# e.g. bench/sound-memory.sh build/src/quorvel4 build-nosound/src/quorvel4
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -gt 0 ] || set -- "$here/build/src/quorvel4"
starts="${STARTS:-3}"
rest="${REST_SECONDS:-13}"
command -v Xvfb >/dev/null || { echo "sound-memory: Xvfb is not installed" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "sound-memory: xdotool is not installed" >&2; exit 1; }

xvfb= app=
scratch=$(mktemp -d)
mkfifo "$scratch/display"
cleanup() {
    for p in $app $xvfb; do kill "$p" 2>/dev/null || true; done
    for p in $app $xvfb; do wait "$p" 2>/dev/null || true; done
    app= xvfb=
}
trap 'cleanup; rm -rf "$scratch"' EXIT
state() { # resident and private dirty MB, Qt Multimedia and the module mapped
    awk '/^VmRSS/ { printf "%.1f ", $2 / 1024 }' "/proc/$app/status"
    awk '/^Private_Dirty/ { printf "%.1f ", $2 / 1024 }' "/proc/$app/smaps_rollup"
    if grep -q libQt6Multimedia "/proc/$app/maps"; then printf 'multimedia '; else printf -- '- '; fi
    if grep -q quorvel4-sound "/proc/$app/maps"; then printf 'module'; else printf -- '-'; fi
}

printf '%-40s %5s %8s %8s %-10s %-7s %8s %8s %-10s %s\n' program start rss dirty mapped module \
    rss-play dirty mapped module
for program in "$@"; do
    for i in $(seq "$starts"); do
        Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
        xvfb=$!
        read -r -t 30 number <"$scratch/display" || { echo "sound-memory: Xvfb did not start" >&2; exit 1; }
        DISPLAY=":$number" "$program" >/dev/null 2>&1 &
        app=$!
        sleep "$rest"
        at_rest=$(state)
        DISPLAY=":$number" xdotool mousemove 900 500 click 1 sleep 0.5 key F8
        sleep 3
        played=$(state)
        printf '%-40s %5s %8s %8s %-10s %-7s %8s %8s %-10s %s\n' "$program" "$i" $at_rest $played
        cleanup
    done
done
