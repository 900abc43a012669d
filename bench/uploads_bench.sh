#!/bin/sh
# The time of the upload check: the demo board's first run with "/U", and a
# board whose one upload is a clean 10 MB ZIP, each the median of five runs.
# The public tools do the same work directly for comparison (unzip -t,
# unzip, clamscan with the demo's signatures), in the same run. Give a
# second korvex binary (an older build) to time it beside this one.
#   sh bench/uploads_bench.sh [BUILD] [OTHER_KORVEX]
set -eu
BUILD=$(cd "${1:-build}" && pwd)
OTHER=${2:-}
HERE=$(cd "$(dirname "$0")/.." && pwd)
DEMO=$HERE/examples/demo-bbs
SCRATCH=$(mktemp -d "$BUILD/uploads-bench.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT
ROUNDS=5
KORVEX_SCAN_DATABASE=$DEMO/scanner/DEMO.NDB
export KORVEX_SCAN_DATABASE

now() { date +%s.%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# A fresh copy of the demo board; with "big", its one upload is a 10 MB ZIP.
board() {
    rm -rf "$SCRATCH/board"
    cp -R "$DEMO" "$SCRATCH/board"
    if [ "$1" = big ]; then
        uploads=$SCRATCH/board/drive-c/TRIBBS/UPLOADS
        rm -f "$uploads"/*
        cp "$SCRATCH/NEWSTUFF.ZIP" "$uploads/NEWSTUFF.ZIP"
    fi
}

# Seconds of one korvex /U run on a fresh board of the kind, median of ROUNDS.
timed_run() {
    korvex=$1
    kind=$2
    for round in $(seq "$ROUNDS"); do
        board "$kind"
        start=$(now)
        (cd "$SCRATCH/board/work" && "$korvex" /L /D /H03 /U > /dev/null 2>&1)
        end=$(now)
        awk "BEGIN { printf \"%.3f\\n\", $end - $start }"
    done | median
}

# The same check done with the tools directly.
timed_tools() {
    for round in $(seq "$ROUNDS"); do
        rm -rf "$SCRATCH/tools" && mkdir "$SCRATCH/tools"
        start=$(now)
        unzip -tqq "$SCRATCH/NEWSTUFF.ZIP" > /dev/null
        (cd "$SCRATCH/tools" && unzip -qq "$SCRATCH/NEWSTUFF.ZIP")
        clamscan --no-summary --infected --database="$KORVEX_SCAN_DATABASE" "$SCRATCH/tools" > /dev/null
        end=$(now)
        awk "BEGIN { printf \"%.3f\\n\", $end - $start }"
    done | median
}

python3 -c "
import random, zipfile
random.seed(1993)
data = bytes(random.getrandbits(8) for _ in range(10 * 1024 * 1024))
with zipfile.ZipFile('$SCRATCH/NEWSTUFF.ZIP', 'w', zipfile.ZIP_STORED) as z:
    z.writestr('BIG.DAT', data)
"
tools=$(timed_tools)
echo "the tools alone on the 10 MB upload: ${tools} s"
for korvex in "$BUILD/korvex" $OTHER; do
    demo=$(timed_run "$korvex" demo)
    big=$(timed_run "$korvex" big)
    echo "$korvex: demo /U run ${demo} s; 10 MB upload ${big} s ($(awk "BEGIN { printf \"%.2f\", $big / $tools }") x the tools)"
done
