#!/bin/sh
# Listing updates against a plain copy, side by side: on the board of
# bench/gen_areas.py (200 areas of 2,000 entries) with a caller log of 11,654
# downloads, each round restores the board, times `cp -r` of the listings
# folder and then a "/D" run (a fresh start that records every download in
# the listings). Prints every round, the best time of each, their ratio and
# the largest peak resident set size of the runs.
#
# usage: bench/listings_bench.sh [build-dir] [rounds]
set -eu
BUILD=$(cd "${1:-build}" && pwd)
ROUNDS=${2:-5}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TREE=$(mktemp -d "${TMPDIR:-/tmp}/korvex-listings.XXXXXX")
trap 'rm -rf "$TREE"' EXIT INT TERM

echo "generating the board in $TREE ..."
python3 "$ROOT/bench/gen_areas.py" "$TREE/board" --downloads 11654
FILES=drive-c/TRIBBS/FILES

# timed OUTPUT COMMAND...: runs the command under /usr/bin/time, which writes
# the wall seconds and the peak RSS in KB to OUTPUT.
timed() {
    out=$1
    shift
    /usr/bin/time -f "%e %M" -o "$out" "$@"
}

for round in $(seq 1 "$ROUNDS"); do
    rm -rf "$TREE/run" "$TREE/copy"
    cp -r "$TREE/board" "$TREE/run"
    sync
    timed "$TREE/cp.txt" cp -r "$TREE/run/$FILES" "$TREE/copy"
    (cd "$TREE/run/work" && timed "$TREE/korvex.txt" "$BUILD/korvex" /D > "$TREE/console.txt" 2>&1) || :
    read -r cp_s cp_kb < "$TREE/cp.txt"
    read -r kx_s kx_kb < "$TREE/korvex.txt"
    echo "round $round: cp -r $cp_s s, korvex /D $kx_s s, peak RSS $kx_kb KB"
    echo "$cp_s $kx_s $kx_kb" >> "$TREE/rounds.txt"
done
found=$(grep -c '^Download: ' "$TREE/console.txt" || :)
awk -v f="$found" '
    NR == 1 || $1 < cp { cp = $1 }
    NR == 1 || $2 < kx { kx = $2 }
    $3 > rss { rss = $3 }
    END {
        printf "best: cp -r %.2f s, korvex /D %.2f s (%d downloads found): %.1f times the copy; peak RSS %d KB\n",
            cp, kx, f, (cp > 0 ? kx / cp : 0), rss
    }' "$TREE/rounds.txt"
