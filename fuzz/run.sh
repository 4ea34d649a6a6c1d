#!/usr/bin/env bash
# Runs the fuzz targets side by side for a bounded time on their seed corpora
# (which they do not change) and fails when one finds an input that breaks
# the replay; every such input is printed in base64 so that the log alone
# reproduces it.
#   fuzz/run.sh FUZZER [SECONDS] [WORKERS]
# FUZZER is build-fuzz/fuzz/quorvel4-fuzz; every target of the table below
# found beside it runs for the same SECONDS, the WORKERS shared among them
# (at least one each).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
folder=$(dirname "$(realpath "$1")")
seconds=${2:-60}
workers=${3:-4}
# target  dictionary  seed corpus
targets=(
    "quorvel4-fuzz replay.dict corpus"
    "quorvel4-tool-fuzz tool.dict corpus-tool"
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

# Fork mode: one process per target keeps its corpus and the time, its
# workers run the inputs; a crash, a timeout (an input running 10 s) or
# running out of memory ends the run.
pids=()
for t in "${present[@]}"; do
    read -r name dict corpus <<<"$t"
    mkdir -p "$work/$name/corpus" "$work/$name/findings"
    (cd "$work/$name" && "$folder/$name" -fork="$each" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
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
