#!/bin/sh
# File-library benchmark over a generated board (bench/gen_areas.py): 200
# areas with listings of 2,000 entries, half of them with an index file.
#   1. a "/D" fresh run over a caller log with 100,000 downloads;
#   2. an ordinary nightly run after 100 more downloads were logged.
# Reports the wall time and the peak resident set size of each run.
#
# usage: bench/filelib_bench.sh [build-dir] [--recorder]
#   --recorder  drives the download recorder alone (bench/recorder_drive.cpp,
#               built here against the core library) instead of the utility.
set -eu
BUILD=$(cd "${1:-build}" && pwd)
MODE=${2:-}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TREE=$(mktemp -d "${TMPDIR:-/tmp}/korvex-bench.XXXXXX")
trap 'rm -rf "$TREE"' EXIT INT TERM

echo "generating the board in $TREE ..."
python3 "$ROOT/bench/gen_areas.py" "$TREE"
LOG="$TREE/drive-c/TRIBBS/MWORK/CALLERS.LOG"

if [ "$MODE" = "--recorder" ]; then
    c++ -std=c++20 -O2 -I"$ROOT/src" "$ROOT/bench/recorder_drive.cpp" "$BUILD/libkorvex_core.a" \
        -o "$TREE/recorder_drive"
    FRESH="$TREE/recorder_drive 0 /D"
    NIGHTLY="$TREE/recorder_drive $(wc -c < "$LOG")"
else
    FRESH="$BUILD/korvex /D /F"
    NIGHTLY="$BUILD/korvex"
fi

# measure LABEL COMMAND...: runs the command in the work folder.
measure() {
    label=$1
    shift
    start=$(date +%s.%N)
    (cd "$TREE/work" && /usr/bin/time -v -o "$TREE/time.txt" "$@" > "$TREE/console.txt" 2>&1) || :
    end=$(date +%s.%N)
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$TREE/time.txt")
    found=$(grep -c '^Download: ' "$TREE/console.txt" || :)
    missing=$(grep -c 'No file area listing was found' "$TREE/console.txt" || :)
    awk -v l="$label" -v s="$start" -v e="$end" -v r="$rss" -v f="$found" -v m="$missing" \
        'BEGIN { printf "%-34s %9.2f s  %8d KB peak RSS  %6d found  %5d in no area\n", l, e - s, r, f, m }'
}

# shellcheck disable=SC2086
measure "fresh run with /D, 100,000 dl" $FRESH
cat "$TREE/NIGHTLY.LOG" >> "$LOG"
# shellcheck disable=SC2086
measure "nightly run, 100 dl" $NIGHTLY
