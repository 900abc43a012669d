#!/bin/sh
# Runs every fuzz target of a fuzz build for SECONDS each, all at once, from
# the seed corpora (fuzz/seeds.sh) and the corpus kept from earlier runs.
# A crash, a hang, a sanitizer report or a memory blow-up (one allocation
# above 32 MB, or the process above FUZZ_RSS_MB, default 192, which leaves
# room for the sanitizers' own memory) leaves its input in BUILD/findings
# and makes the script fail.
# Usage: fuzz/run.sh BUILD-FOLDER SECONDS [TARGET...]
set -eu
BUILD=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
SECONDS_EACH=$2
shift 2
sh "$HERE/seeds.sh" "$BUILD"
if [ $# -eq 0 ]; then
    set -- $(cd "$BUILD" && ls *_fuzzer)
fi
mkdir -p "$BUILD/findings" "$BUILD/fuzz-logs"
# The whole-run targets rewrite files with a flush to disk; in memory that is cheap.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
pids=
for target; do
    mkdir -p "$BUILD/corpus/$target"
    dictionary=$HERE/$target.dict
    if [ -f "$dictionary" ]; then dictionary=-dict=$dictionary; else dictionary=; fi
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=16:malloc_context_size=20 \
        "$BUILD/$target" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=${FUZZ_RSS_MB:-192} -malloc_limit_mb=32 \
        -max_len=16384 -print_final_stats=1 $dictionary -artifact_prefix="$BUILD/findings/$target-" \
        "$BUILD/corpus/$target" "$BUILD/seeds/$target" > "$BUILD/fuzz-logs/$target.log" 2>&1 &
    pids="$pids $!:$target"
done
failed=0
for entry in $pids; do
    if wait "${entry%%:*}"; then
        echo "fuzz ${entry#*:}: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD/fuzz-logs/${entry#*:}.log" | grep -o '[0-9]*$') runs, no finding"
    else
        echo "fuzz ${entry#*:}: FINDING, see $BUILD/fuzz-logs/${entry#*:}.log"
        failed=1
    fi
done
exit $failed
