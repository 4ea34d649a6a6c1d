#!/usr/bin/env bash
# Runs the fuzz target for a bounded time on the seed corpus (which it does
# not change) and fails when it finds an input that breaks the replay; every
# such input is printed in base64 so that the log alone reproduces it.
#   fuzz/run.sh FUZZER [SECONDS] [WORKERS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fuzzer=$(realpath "$1")
seconds=${2:-60}
workers=${3:-4}
work=$(mktemp -d /tmp/quorvel4-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/findings"

# Fork mode: one process keeps the corpus and the time, the workers run the
# inputs; a crash, a timeout (an input running 10 s) or running out of memory
# ends the run.
status=0
(cd "$work" && "$fuzzer" -fork="$workers" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 -max_len=4096 -print_final_stats=1 \
    -dict="$here/replay.dict" -artifact_prefix="$work/findings/" "$work/corpus" "$here/corpus") \
    >"$work/log" 2>&1 || status=$?
grep -E '^#[0-9]+: ' "$work/log" | tail -1 || true

findings=("$work"/findings/*)
if [ "$status" -eq 0 ] && [ ! -e "${findings[0]}" ]; then
    echo "fuzz: no finding in ${seconds} s with ${workers} workers"
    exit 0
fi
tail -n 60 "$work/log"
echo "fuzz: FAILED (status $status)"
for f in "${findings[@]}"; do
    [ -e "$f" ] || continue
    echo "fuzz: finding $(basename "$f"); reproduce with:"
    echo "  echo $(base64 -w 0 "$f") | base64 -d > finding && $fuzzer finding"
done
exit 1
