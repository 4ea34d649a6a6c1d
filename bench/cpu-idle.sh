#!/usr/bin/env bash
# Starts the real program under Xvfb (1920 x 1080, no window manager) and
# measures, from /proc, its CPU use over 10 s while the time plot runs and
# over 10 s after a frequency sweep has finished, and its peak resident
# memory.
#   bench/cpu-idle.sh [path/to/quorvel4]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$here/build/src/quorvel4}"
seconds="${SECONDS_PER_STATE:-10}"
command -v Xvfb >/dev/null || { echo "cpu-idle: Xvfb is not installed" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "cpu-idle: xdotool is not installed" >&2; exit 1; }

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$app" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

DISPLAY="$display" "$program" >/dev/null 2>&1 &
app=$!
sleep 3

ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
hz=$(getconf CLK_TCK)
measure() {
    local t0 t1 s0 s1
    t0=$(ticks); s0=$(date +%s.%N)
    sleep "$seconds"
    t1=$(ticks); s1=$(date +%s.%N)
    awk -v t="$((t1 - t0))" -v hz="$hz" -v a="$s0" -v b="$s1" 'BEGIN { printf "%.2f", 100 * t / hz / (b - a) }'
}

running=$(measure)
# TargetPos sits at (80, 344), 97 x 25, in the client area at the screen's
# top-left corner.
DISPLAY="$display" xdotool mousemove 128 356 click 1
sleep 2
if [ -n "${SCREENSHOT:-}" ] && command -v import >/dev/null; then
    DISPLAY="$display" import -window root "$SCREENSHOT"
fi
after=$(measure)
peak=$(awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$app/status")

echo "CPU while the time plot runs:     $running % of one core"
echo "CPU after a sweep has finished:   $after % of one core"
echo "peak resident memory:             $peak MB"
