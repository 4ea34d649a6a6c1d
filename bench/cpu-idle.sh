#!/usr/bin/env bash
# Starts the real program under Xvfb (no window manager) and measures, from
# /proc, the CPU time of all its threads over 10 s in each of these states, and its peak resident
# memory:
#   at rest      the time plot runs, no slider moves (the picture stays the same)
#   moving       the time plot runs while the reference slider is moved with
#                the arrow keys ten times a second
#   after sweep  a frequency sweep has finished
#   open loop    the controller switched off (back on the time plot) and left
#                so for OPEN_LOOP_WAIT seconds (60 by default): its CPU, and
#                its resident memory at the start and the end of the measuring
#                time, beside the resident memory at rest with the controller on
#   kept runs    the controller on again and eight runs kept (Ctrl+K), the
#                time plot running with them behind it: its CPU and resident
#                memory
# on a 1920 x 1080 screen at scale 1 and on a 3840 x 2160 screen at
# QT_SCALE_FACTOR=2 (the same window in the program's pixels); then on a
# headless weston (Wayland) at rest: its CPU and peak memory (NO_WAYLAND=1
# leaves it out). First it says how many fonts the system has (fc-list).
#   bench/cpu-idle.sh [path/to/quorvel4]
# SCREENS="1920x1080:1" (or any list of WIDTHxHEIGHT:SCALE) picks the screens;
# SECONDS_PER_STATE sets the measuring time.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$here/build/src/quorvel4}"
seconds="${SECONDS_PER_STATE:-10}"
open_loop_wait="${OPEN_LOOP_WAIT:-60}"
screens="${SCREENS:-1920x1080:1 3840x2160:2}"
command -v Xvfb >/dev/null || { echo "cpu-idle: Xvfb is not installed" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "cpu-idle: xdotool is not installed" >&2; exit 1; }

xvfb=
app=
keys=
scratch=$(mktemp -d)
mkfifo "$scratch/display"
cleanup() {
    for p in $keys $app $xvfb; do kill "$p" 2>/dev/null || true; done
    for p in $keys $app $xvfb; do wait "$p" 2>/dev/null || true; done
    keys= app= xvfb=
}
trap 'cleanup; rm -rf "$scratch"' EXIT
# CPU time in nanoseconds of all the program's threads (the toolkit reads X
# events in a thread of its own), from the scheduler's own accounting.
cputime() { cat /proc/"$app"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { printf "%d", t }'; }
# Resident memory now, in MB.
rss() { awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$app/status"; }
measure() {
    local t0 t1 s0 s1
    t0=$(cputime); s0=$(date +%s.%N)
    sleep "$seconds"
    t1=$(cputime); s1=$(date +%s.%N)
    awk -v t="$((t1 - t0))" -v a="$s0" -v b="$s1" 'BEGIN { printf "%.2f", 100 * t / 1e9 / (b - a) }'
}

run_screen() { # WIDTHxHEIGHT SCALE
    local size=$1 scale=$2 display number
    # The server picks a free display number and writes it into the pipe once
    # it accepts clients: never someone else's server.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
    xvfb=$!
    read -r -t 30 number <"$scratch/display" || { echo "cpu-idle: Xvfb did not start" >&2; exit 1; }
    display=":$number"

    DISPLAY="$display" QT_SCALE_FACTOR="$scale" "$program" >/dev/null 2>&1 &
    app=$!
    sleep 3
    # Positions in the program's pixels, times the scale for X: the client
    # area sits at the screen's top-left corner.
    at() { echo $(($1 * scale)) $(($2 * scale)); }

    local rest moving after peak rss_rest open rss0 rss1 kept rss_kept
    rest=$(measure)
    rss_rest=$(rss)

    # Focus the reference slider (a click on its track, below the thumb),
    # then move it one step down and back, each key 100 ms apart.
    DISPLAY="$display" xdotool mousemove $(at 232 200) click 1
    sleep 1
    DISPLAY="$display" xdotool key --delay 100 $(for _ in $(seq $((seconds * 5 + 10))); do printf 'Down Up '; done) &
    keys=$!
    sleep 0.5
    moving=$(measure)
    kill "$keys" 2>/dev/null || true
    wait "$keys" 2>/dev/null || true
    keys=
    # A key the killed xdotool left pressed would repeat for ever.
    DISPLAY="$display" xdotool keyup Down keyup Up

    # TargetPos sits at (80, 344), 97 x 25.
    DISPLAY="$display" xdotool mousemove $(at 128 356) click 1
    sleep 2
    if [ -n "${SCREENSHOT:-}" ] && command -v import >/dev/null; then
        DISPLAY="$display" import -window root "$SCREENSHOT"
    fi
    after=$(measure)

    # Back to the time plot (a second click on TargetPos), then the
    # controller off: Controlling sits at (0, 280), 75 x 25.
    DISPLAY="$display" xdotool mousemove $(at 128 356) click 1
    DISPLAY="$display" xdotool mousemove $(at 37 292) click 1
    sleep "$open_loop_wait"
    rss0=$(rss)
    open=$(measure)
    rss1=$(rss)

    # The controller on again, then eight runs kept, a run apart.
    DISPLAY="$display" xdotool mousemove $(at 37 292) click 1
    sleep 1
    for _ in $(seq 8); do
        DISPLAY="$display" xdotool key ctrl+k
        sleep 0.3
    done
    sleep 1
    kept=$(measure)
    rss_kept=$(rss)
    peak=$(awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$app/status")
    cleanup

    echo "$size, scale $scale:"
    echo "  CPU while the time plot runs, sliders at rest:  $rest % of one core"
    echo "  CPU while the time plot runs, a slider moving:  $moving % of one core"
    echo "  CPU after a sweep has finished:                 $after % of one core"
    echo "  resident memory at rest, controller on:         $rss_rest MB"
    echo "  CPU after $open_loop_wait s with the controller off:      $open % of one core"
    echo "  resident memory then, over $seconds s:               $rss0 -> $rss1 MB"
    echo "  CPU with eight kept runs:                       $kept % of one core"
    echo "  resident memory with eight kept runs:           $rss_kept MB"
    echo "  peak resident memory:                           $peak MB"
}

# On Wayland: a headless weston with a 1920 x 1080 output, the program at
# rest for the measuring time; its peak memory, and the same with the
# toolkit's OpenGL buffer integration that the program turns off (as a user
# may ask for with QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=wayland-egl).
run_weston() {
    command -v weston >/dev/null || { echo "cpu-idle: weston is not installed, no Wayland figures" >&2; return; }
    local runtime variant rest peak
    runtime=$(mktemp -d /tmp/quorvel4-bench-wayland.XXXXXX)
    export XDG_RUNTIME_DIR=$runtime
    weston --backend=headless-backend.so --socket=bench --width=1920 --height=1080 --idle-time=0 \
        >/dev/null 2>&1 &
    xvfb=$! # stopped by cleanup like the X server
    for _ in $(seq 50); do [ -e "$runtime/bench" ] && break; sleep 0.1; done
    for variant in "" wayland-egl; do
        env ${variant:+QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=$variant} WAYLAND_DISPLAY=bench QT_QPA_PLATFORM=wayland \
            "$program" >/dev/null 2>&1 &
        app=$!
        sleep 3
        rest=$(measure)
        peak=$(awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$app/status")
        kill "$app"; wait "$app" 2>/dev/null || true
        app=
        echo "Wayland (weston, headless) 1920x1080${variant:+, QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=$variant}:"
        echo "  CPU while the time plot runs, sliders at rest:  $rest % of one core"
        echo "  CPU with eight kept runs:                       $kept % of one core"
    echo "  resident memory with eight kept runs:           $rss_kept MB"
    echo "  peak resident memory:                           $peak MB"
    done
    cleanup
    rm -rf "$runtime"
}

# The fonts the system has: the window reads none of them (only its own
# typeface), so its memory should not follow this number.
if command -v fc-list >/dev/null; then
    echo "fonts installed (fc-list | wc -l): $(fc-list | wc -l)"
else
    echo "fonts installed: fc-list is not there"
fi
for s in $screens; do
    run_screen "${s%:*}" "${s#*:}"
done
[ -n "${NO_WAYLAND:-}" ] || run_weston
