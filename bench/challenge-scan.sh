#!/usr/bin/env bash
# The solvability scan of a challenge on the two gains (Mass 50, the other
# parameters locked, overshoot <= 5 % and settling <= 2 s): 10,201 settings,
# each judged on its second run, at the live window's 1920 x 1080 client.
# Runs `quorvel4-replay --scan` REPEAT times (5) with its shares spread over
# the machine's cores (or QUORVEL4_SCAN_WORKERS), and once with one worker
# for the ratio; prints the wall times, fastest and median, and whether the
# fastest is within GOAL seconds (1.0). Every run's report must be the same.
#   bench/challenge-scan.sh [path/to/quorvel4-replay]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
replay="${1:-$here/build/src/quorvel4-replay}"
repeat="${REPEAT:-5}"
goal="${GOAL:-1.0}"
client="${CLIENT:-1920x1080}"
setup='quorvel4.html#Mass=50&lock=Mass,Spring,Damp&goal.overshoot=5&goal.settling=2'
[ -x "$replay" ] || { echo "challenge-scan: no $replay (build it first)" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# One scan: its wall time in seconds on standard output, its report in $2.
scan() {
    local start end
    start=$(date +%s%N)
    "$replay" --client "$client" --setup "$setup" --scan > "$1"
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN { printf "%.3f\n", ns / 1e9 }'
}

times=()
for ((i = 0; i < repeat; i++)); do
    times+=("$(scan "$scratch/report$i")")
    cmp -s "$scratch/report0" "$scratch/report$i" || { echo "challenge-scan: run $i reported otherwise" >&2; exit 1; }
done
one=$(QUORVEL4_SCAN_WORKERS=1 scan "$scratch/one")
cmp -s "$scratch/report0" "$scratch/one" || { echo "challenge-scan: one worker reported otherwise" >&2; exit 1; }

sorted=$(printf '%s\n' "${times[@]}" | sort -n)
fastest=$(head -1 <<<"$sorted")
median=$(sed -n "$(((repeat + 1) / 2))p" <<<"$sorted")
cores=$(nproc)
echo "challenge scan, $client, $(head -1 "$scratch/report0"), $(sed -n 4p "$scratch/report0")"
echo "workers ${QUORVEL4_SCAN_WORKERS:-$cores} (cores $cores): fastest $fastest s, median $median s of $repeat"
echo "one worker: $one s ($(awk -v a="$one" -v b="$fastest" 'BEGIN { printf "%.1f", a / b }') times the fastest)"
if awk -v t="$fastest" -v g="$goal" 'BEGIN { exit !(t <= g) }'; then
    echo "within the goal of $goal s"
else
    echo "over the goal of $goal s" >&2
    exit 1
fi
