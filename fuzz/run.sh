#!/usr/bin/env bash
# Runs the fuzz targets side by side for a bounded time on their seed corpora
# (which they do not change) and fails when one finds an input that breaks
# the replay; every such input is printed in base64 so that the log alone
# reproduces it.
#   fuzz/run.sh FUZZER [SECONDS] [WORKERS]
# FUZZER is build-fuzz/fuzz/quorvel4-fuzz; every target of the table below
# found beside it runs for the same SECONDS, the WORKERS shared among them
# (at least one each). Before that each runs once over its seeds, named
# relative to the current folder as by hand.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
folder=$(dirname "$(realpath "$1")")
seconds=${2:-60}
workers=${3:-4}
# target  dictionary  seed corpus
targets=(
    "quorvel4-fuzz replay.dict corpus"
    "quorvel4-tool-fuzz tool.dict corpus-tool"
    "quorvel4-gui-fuzz replay.dict corpus-gui"
)
work=$(mktemp -d /tmp/quorvel4-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT

present=()
for t in "${targets[@]}"; do
    read -r name _ _ <<<"$t"
    if [ -x "$folder/$name" ]; then
        present+=("$t")
    else
        echo "fuzz: $folder/$name is missing"
        exit 1
    fi
done
each=$((workers / ${#present[@]}))
[ "$each" -ge 1 ] || each=1

# First each target for 3 s, side by side, as a user runs it by hand: from
# another folder, its corpus named relative to it (the fuzzer reads that
# folder again every second: a target that changed the current folder for
# good stopped there).
checks=()
for t in "${present[@]}"; do
    read -r name _ corpus <<<"$t"
    mkdir -p "$work/by-hand/$name/tmp"
    cp -r "$here/$corpus" "$work/by-hand/$name/seeds"
    (cd "$work/by-hand/$name" && TMPDIR="$work/by-hand/$name/tmp" "$folder/$name" -max_total_time=3 -timeout=10 \
        -max_len=4096 seeds) >"$work/by-hand/$name.log" 2>&1 &
    checks+=($!)
done
for i in "${!present[@]}"; do
    read -r name _ _ <<<"${present[$i]}"
    status=0
    wait "${checks[$i]}" || status=$?
    if [ "$status" -ne 0 ] || ! grep -qE '^Done [0-9]+ runs' "$work/by-hand/$name.log"; then
        tail -n 20 "$work/by-hand/$name.log"
        echo "fuzz: $name FAILED run by hand on its seeds named relative to the current folder"
        exit 1
    fi
done

# Fork mode: one process per target keeps its corpus and the time, its
# workers run the inputs; a crash, a timeout (an input running 10 s) or
# running out of memory ends the run.
pids=()
for t in "${present[@]}"; do
    read -r name dict corpus <<<"$t"
    mkdir -p "$work/$name/corpus" "$work/$name/findings" "$work/$name/tmp"
    # Scratch folders inside the run's own (a crashing input leaves its
    # behind), removed with it.
    (cd "$work/$name" && TMPDIR="$work/$name/tmp" "$folder/$name" -fork="$each" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 -max_len=4096 -print_final_stats=1 \
        -dict="$here/$dict" -artifact_prefix="$work/$name/findings/" "$work/$name/corpus" "$here/$corpus") \
        >"$work/$name/log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!present[@]}"; do
    read -r name _ _ <<<"${present[$i]}"
    status=0
    wait "${pids[$i]}" || status=$?
    echo "fuzz: $name: $(grep -E '^#[0-9]+: ' "$work/$name/log" | tail -1 || true)"
    findings=("$work/$name"/findings/*)
    if [ "$status" -eq 0 ] && [ ! -e "${findings[0]}" ]; then
        echo "fuzz: $name: no finding in ${seconds} s with ${each} workers"
        continue
    fi
    failed=1
    tail -n 60 "$work/$name/log"
    echo "fuzz: $name FAILED (status $status)"
    for f in "${findings[@]}"; do
        [ -e "$f" ] || continue
        echo "fuzz: finding $(basename "$f"); reproduce with:"
        echo "  echo $(base64 -w 0 "$f") | base64 -d > finding && $folder/$name finding"
    done
done
exit "$failed"
