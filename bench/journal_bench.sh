#!/bin/sh
# The journal's cost on a small nightly run: "korvex /D /T80 /ST" over 300
# new calls (3,000 downloads, ten a call) on a generated board of 20 areas
# with listings of 500 entries (bench/gen_areas.py), whose earlier log of
# 2,000 downloads a first run has counted. Three builds are timed on copies
# of the same board, each run RUNS times (median wall time):
#   this     the build given (default: build)
#   main     main before the work folder's lock and the checked commit
#            (commit f20daf7), built here from git archive
#   noflush  this tree built with KORVEX_BENCH_NO_JOURNAL_FLUSH: the journal
#            never forces its records to disk
# and the ratios this/main and this/noflush are printed.
#
# usage: bench/journal_bench.sh [build-dir] [runs]
set -eu
BUILD=$(cd "${1:-build}" && pwd)
RUNS=${2:-7}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BASE_COMMIT=f20daf7
WORK="$BUILD/journal-bench"
GENERATOR=$(command -v ninja >/dev/null 2>&1 && echo "-G Ninja" || echo "")
rm -rf "$WORK/board" "$WORK/run"
mkdir -p "$WORK"
trap 'rm -rf "$WORK/board" "$WORK/run"' EXIT INT TERM

# build FOLDER SOURCE [CMAKE OPTIONS...]: the korvex binary alone.
build() {
    folder=$1
    source=$2
    shift 2
    # shellcheck disable=SC2086
    [ -f "$folder/CMakeCache.txt" ] || cmake -S "$source" -B "$folder" $GENERATOR -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > /dev/null
    cmake --build "$folder" --target korvex -j "${JOBS:-4}" > /dev/null
}

echo "building main at $BASE_COMMIT and the build without journal flushes ..."
if [ ! -f "$WORK/main-src/CMakeLists.txt" ]; then
    mkdir -p "$WORK/main-src"
    git -C "$ROOT" archive "$BASE_COMMIT" | tar -x -C "$WORK/main-src"
fi
build "$WORK/main-build" "$WORK/main-src"
build "$WORK/noflush-build" "$ROOT" -DKORVEX_BENCH_NO_JOURNAL_FLUSH=ON

echo "generating the board ..."
python3 "$ROOT/bench/gen_areas.py" "$WORK/board" --areas 20 --entries 500 --downloads 2000 --nightly 3000 > /dev/null
(cd "$WORK/board/work" && "$BUILD/korvex" /D > /dev/null 2>&1)

# median BINARY: the median wall time in seconds of RUNS nightly runs, each
# on a fresh copy of the counted board with the new calls appended.
median() {
    : > "$WORK/times.txt"
    k=0
    while [ "$k" -lt "$RUNS" ]; do
        rm -rf "$WORK/run"
        cp -a "$WORK/board" "$WORK/run"
        cat "$WORK/run/NIGHTLY.LOG" >> "$WORK/run/drive-c/TRIBBS/MWORK/CALLERS.LOG"
        sync
        start=$(date +%s.%N)
        (cd "$WORK/run/work" && "$1" /D /T80 /ST > /dev/null 2>&1) || :
        end=$(date +%s.%N)
        echo "$start $end" | awk '{ print $2 - $1 }' >> "$WORK/times.txt"
        k=$((k + 1))
    done
    sort -n "$WORK/times.txt" | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

this=$(median "$BUILD/korvex")
main=$(median "$WORK/main-build/korvex")
noflush=$(median "$WORK/noflush-build/korvex")
awk -v this="$this" -v main="$main" -v noflush="$noflush" -v runs="$RUNS" 'BEGIN {
    printf "nightly run /D /T80 /ST, 300 calls, 20 areas x 500 entries (median of %d runs)\n", runs
    printf "  this build            %8.4f s\n", this
    printf "  main at f20daf7       %8.4f s\n", main
    printf "  journal flushes off   %8.4f s\n", noflush
    printf "  this / main           %7.2f\n", this / main
    printf "  this / flushes off    %7.2f\n", this / noflush
}'
