#!/usr/bin/env bash
# Runs every libFuzzer target of an instrumented build for SECONDS each, JOBS at a time (each
# target is one process on one core), from the seeds fuzz_seeds writes and the corpus kept in
# BUILD/corpus. Prints each target's last line; on a failure, the last 60 lines of its log, and
# exits 1 once every started target has ended.
# Usage: fuzz.sh BUILD SECONDS JOBS
set -uo pipefail
build=$1 seconds=$2 jobs=$3
rm -rf "$build/seeds" && "$build/fuzz/fuzz_seeds" "$build/seeds" || exit 1

run() {
    local t=$1 n
    n=$(basename "$t")
    mkdir -p "$build/corpus/$n"
    if "$t" -max_total_time="$seconds" -timeout=10 -max_len=65536 -rss_limit_mb=2048 -artifact_prefix="$build/" \
        "$build/corpus/$n" "$build/seeds/$n" > "$build/$n.log" 2>&1; then
        echo "== $n ($seconds s): $(tail -n 1 "$build/$n.log")"
    else
        echo "== $n ($seconds s) failed:"
        tail -n 60 "$build/$n.log"
        return 1
    fi
}

status=0 running=0
for t in "$build"/fuzz/*_fuzz; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || status=1
        running=$((running - 1))
    fi
    run "$t" &
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
done
exit $status
