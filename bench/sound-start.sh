#!/usr/bin/env bash
# The start of Play Response's sound: from the F8 key to the first frame
# that is not silent, heard on a PulseAudio null sink's monitor. A
# PulseAudio server of its own (its own runtime folder and socket, a null
# sink as its only output), the real program under an Xvfb of its own
# (1920 x 1080, no window manager) with PULSE_SERVER on that socket; parec
# records the sink's monitor from before the key on. The key goes in
# through xdotool; its time is taken just before, the frame's as its bytes
# arrive from parec less the frames read after it (so the figure includes
# the monitor's own latency, a few milliseconds: an upper bound). PLAYS
# (3) plays per start, each after the last has ended, the first of them
# the program's first Play (the sound output module loaded then); STARTS
# (3) starts.
#   bench/sound-start.sh [PROGRAM]    (default: build/src/quorvel4)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$here/build/src/quorvel4}"
starts="${STARTS:-3}"
plays="${PLAYS:-3}"
for tool in Xvfb xdotool pulseaudio parec; do
    command -v "$tool" >/dev/null || { echo "sound-start: $tool is not installed (./setup bench installs it)" >&2; exit 1; }
done

scratch=$(mktemp -d)
chmod 700 "$scratch"
xvfb= app= pulse=
cleanup() { # the program and its Xvfb (the server too with "all")
    local p all=${1:-}
    for p in $app $xvfb ${all:+$pulse}; do kill "$p" 2>/dev/null || true; done
    for p in $app $xvfb ${all:+$pulse}; do wait "$p" 2>/dev/null || true; done
    app= xvfb=
}
trap 'cleanup all; rm -rf "$scratch"' EXIT

export XDG_RUNTIME_DIR="$scratch/runtime" PULSE_SERVER="unix:$scratch/pulse.sock"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkfifo "$scratch/display"
# The server's own configuration only (-n): a null sink, and the socket.
HOME="$scratch" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
    --load="module-null-sink sink_name=bench rate=48000" \
    --load="module-native-protocol-unix socket=$scratch/pulse.sock auth-anonymous=1" 2>"$scratch/pulse.log" &
pulse=$!
for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    [ -d "/proc/$pulse" ] || { echo "sound-start: pulseaudio did not start:" >&2; cat "$scratch/pulse.log" >&2; exit 1; }
    sleep 0.1 # the server's socket, polled until it answers
done
pactl set-default-sink bench

printf '%-6s %-5s %10s\n' start play ms
for i in $(seq "$starts"); do
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
    xvfb=$!
    read -r -t 30 number <"$scratch/display" || { echo "sound-start: Xvfb did not start" >&2; exit 1; }
    DISPLAY=":$number" "$program" >"$scratch/program.log" 2>&1 &
    app=$!
    DISPLAY=":$number" python3 - "$i" "$plays" <<'EOF'
import os, select, subprocess, sys, time
start, plays = sys.argv[1], int(sys.argv[2])
RATE = 48000
env = dict(os.environ)

def window():
    """The program's window, once it is mapped."""
    for _ in range(300):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Quorvel4"], capture_output=True,
                               text=True, env=env).stdout.split()
        if found:
            return found[0]
        time.sleep(0.1)  # the window mapped, polled
    sys.exit("sound-start: no window")

win = window()
time.sleep(3)  # the first runs drawn: the time plot's record filled
subprocess.run(["xdotool", "mousemove", "--window", win, "900", "500", "click", "1"], env=env)
time.sleep(0.5)
for play in range(1, plays + 1):
    rec = subprocess.Popen(["parec", "--device=bench.monitor", "--format=s16le", "--rate=%d" % RATE,
                            "--channels=1", "--latency-msec=2", "--raw"], stdout=subprocess.PIPE, env=env)
    fd = rec.stdout.fileno()
    # The recording runs (its first bytes) before the key.
    select.select([fd], [], [], 10)
    os.read(fd, 65536)
    time.sleep(0.3)
    while select.select([fd], [], [], 0)[0]:
        os.read(fd, 65536)
    key = time.monotonic()
    subprocess.Popen(["xdotool", "key", "--window", win, "F8"], env=env)
    heard = None
    pending = b""
    end = key + 5
    while heard is None and time.monotonic() < end:
        if not select.select([fd], [], [], 0.5)[0]:
            continue
        chunk = os.read(fd, 65536)
        arrived = time.monotonic()
        data = pending + chunk
        usable = len(data) - len(data) % 2
        pending = data[usable:]
        for n in range(0, usable, 2):
            if abs(int.from_bytes(data[n:n + 2], "little", signed=True)) > 32:
                after = (usable - n) // 2
                heard = arrived - after / RATE
                break
    rec.kill()
    rec.wait()
    print("%-6s %-5d %10s" % (start, play, "%.1f" % ((heard - key) * 1000) if heard else "silent"), flush=True)
    time.sleep(6)  # the response played to its end before the next
EOF
    cleanup
done
