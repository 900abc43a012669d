#!/bin/sh
# Listing updates, in two parts:
#  1. against a plain copy: on the board of bench/gen_areas.py (200 areas of
#     2,000 entries) with a caller log of 11,654 downloads, each round
#     restores the board, times `cp -r` of the listings folder and then a
#     "/D" run (a whole-log scan that records every download in the
#     listings);
#  2. many downloads: on the board of bench/gen_tree.py with a caller log of
#     about MANY_MB megabytes (default 100: some 290,000 downloads), each
#     round restores the board and times a fresh start ("/F") and a fresh
#     start that records the downloads ("/F /D").
# Prints every round, the median time of each command, their ratio and the
# largest peak resident set size of the korvex runs. Times are wall times in
# milliseconds around each command; /usr/bin/time gives the peak RSS.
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

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# timed OUTPUT COMMAND...: runs the command under /usr/bin/time and writes
# its wall milliseconds and peak RSS in KB to OUTPUT.
timed() {
    out=$1
    shift
    start=$(now_ms)
    /usr/bin/time -f "%M" -o "$out.rss" "$@"
    end=$(now_ms)
    echo "$((end - start)) $(tail -n 1 "$out.rss")" > "$out"
}

for round in $(seq 1 "$ROUNDS"); do
    rm -rf "$TREE/run" "$TREE/copy"
    cp -r "$TREE/board" "$TREE/run"
    sync
    timed "$TREE/cp.txt" cp -r "$TREE/run/$FILES" "$TREE/copy"
    (cd "$TREE/run/work" && timed "$TREE/korvex.txt" "$BUILD/korvex" /D > "$TREE/console.txt" 2>&1) || :
    read -r cp_ms cp_kb < "$TREE/cp.txt"
    read -r kx_ms kx_kb < "$TREE/korvex.txt"
    echo "round $round: cp -r $cp_ms ms, korvex /D $kx_ms ms ($((kx_ms / (cp_ms > 0 ? cp_ms : 1))) times), peak RSS $kx_kb KB"
    echo "$cp_ms $kx_ms $kx_kb" >> "$TREE/rounds.txt"
done
found=$(grep -c '^Download: ' "$TREE/console.txt" || :)
# median MS-COLUMN: the median of a column of the rounds.
median() { cut -d' ' -f"$1" "$TREE/rounds.txt" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
cp_med=$(median 1)
kx_med=$(median 2)
rss=$(cut -d' ' -f3 "$TREE/rounds.txt" | sort -n | tail -n 1)
awk -v cp="$cp_med" -v kx="$kx_med" -v f="$found" -v rss="$rss" 'BEGIN {
    printf "median of the rounds: cp -r %d ms, korvex /D %d ms (%d downloads found): %.1f times the copy; peak RSS %d KB\n",
        cp, kx, f, (cp > 0 ? kx / cp : 0), rss
}'

MANY_MB=${MANY_MB:-100}
echo "generating a board with a caller log of about $MANY_MB MB ..."
python3 "$ROOT/bench/gen_tree.py" "$TREE/many" --megabytes "$MANY_MB"
downloads=$(grep -c 'Downloaded file' "$TREE/many/drive-c/BBS/MWORK/CALLERS.LOG" || :)
rm -f "$TREE/rounds.txt"
# many_run NAME SWITCHES...: a fresh copy of the board, korvex run in it.
many_run() {
    name=$1
    shift
    rm -rf "$TREE/run"
    cp -r "$TREE/many" "$TREE/run"
    (cd "$TREE/run/work" && timed "$TREE/$name.txt" "$BUILD/korvex" "$@" > "$TREE/console.txt" 2>&1) || :
}
for round in $(seq 1 "$ROUNDS"); do
    many_run plain /F
    many_run recorded /F /D
    read -r plain_ms plain_kb < "$TREE/plain.txt"
    read -r rec_ms rec_kb < "$TREE/recorded.txt"
    echo "round $round: korvex /F $plain_ms ms ($plain_kb KB), korvex /F /D $rec_ms ms ($rec_kb KB)"
    echo "$plain_ms $rec_ms $plain_kb $rec_kb" >> "$TREE/rounds.txt"
done
plain_med=$(median 1)
rec_med=$(median 2)
rss=$(cut -d' ' -f3,4 "$TREE/rounds.txt" | tr ' ' '\n' | sort -n | tail -n 1)
awk -v p="$plain_med" -v r="$rec_med" -v d="$downloads" -v rss="$rss" 'BEGIN {
    printf "median of the rounds, %d downloads: korvex /F %d ms, korvex /F /D %d ms: %.2f times; peak RSS %d KB\n",
        d, p, r, (p > 0 ? r / p : 0), rss
}'
