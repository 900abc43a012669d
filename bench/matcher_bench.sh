#!/bin/sh
# Line-matcher benchmark: the matcher alone on one processor
# (bench/matcher_drive.cpp, built here against the core library) over the
# caller log of a generated tree (bench/gen_tree.py, 143 tally items), against
# grep -c -F -f with the same texts over the same log on the same processor.
#
#   bench/matcher_bench.sh [build-dir] [megabytes] [cpu] [two-cpus]
#
# megabytes: the log's size (default 200); cpu: the processor both are
# pinned to (default 0). Then the log is read from the file and matched as
# the scan does it, on two processors (two-cpus, default 0,1: one worker and
# the visiting thread, which only visits the lines), against grep on the
# same two: the most a two-processor scan could reach with this matching.
# Each figure is the best of RUNS rounds (default 5),
# the log in memory for the matcher and in the page cache for grep. The
# matcher's MB/s are given without and with the workers' notes on the logon
# and logoff lines; its digest of what it found must not change with a change
# of the matcher's inner workings. The data lives in BENCH_DATA (default
# build-dir/matcher-bench-data) and is removed at the end unless
# KEEP_BENCH_DATA=1; an existing tree there of the same size is used again.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
size=${2:-200}
cpu=${3:-0}
two=${4:-0,1}
runs=${RUNS:-5}
data=${BENCH_DATA:-$build/matcher-bench-data}
tree=$data/tree-$size

[ -f "$build/libkorvex_core.a" ] || { echo "no $build/libkorvex_core.a: build first" >&2; exit 1; }
mkdir -p "$data"
[ "${KEEP_BENCH_DATA:-0}" = 1 ] || trap 'rm -rf "$data"' EXIT
[ -f "$tree/patterns.txt" ] || python3 "$here/gen_tree.py" "$tree" --megabytes "$size"
log=$tree/drive-c/BBS/MWORK/CALLERS.LOG
c++ -std=c++20 -O2 -I"$here/../src" "$here/matcher_drive.cpp" "$build/libkorvex_core.a" -lpthread \
    -o "$data/matcher_drive"

mb=$(awk -v b="$(wc -c < "$log")" 'BEGIN { printf "%.1f", b / 1e6 }')
cat "$log" > /dev/null
# The best MB/s of grep -c -F -f pinned to the processors given.
grep_rate() {
    best=
    round=0
    while [ "$round" -lt "$runs" ]; do
        start=$(date +%s.%N)
        taskset -c "$1" grep -c -F -f "$tree/patterns.txt" "$log" > "$data/out"
        end=$(date +%s.%N)
        best=$(awk -v b="${best:-1e9}" -v s="$start" -v e="$end" 'BEGIN { t = e - s; print (t < b) ? t : b }')
        round=$((round + 1))
    done
    awk -v m="$mb" -v t="$best" 'BEGIN { printf "%.0f", m / t }'
}
rate_of() { echo "$1" | awk '{ print $3 }'; }
# report LABEL DRIVE-OUTPUT GREP-RATE
report() {
    printf '%-26s %s; ratio matcher/grep = %s\n' "$1" "$2" \
        "$(awk -v a="$(rate_of "$2")" -v b="$3" 'BEGIN { printf "%.2f", a / b }')"
}
grep_one=$(grep_rate "$cpu")
plain=$(cd "$tree/work" && taskset -c "$cpu" "$data/matcher_drive" "$runs")
noted=$(cd "$tree/work" && taskset -c "$cpu" "$data/matcher_drive" "$runs" notes)
grep_two=$(grep_rate "$two")
read_two=$(cd "$tree/work" && taskset -c "$two" "$data/matcher_drive" "$runs" log)
printf '%-26s %s MB\n' "log" "$mb"
printf '%-26s %s MB/s\n' "grep -c -F -f, 1 cpu" "$grep_one"
report "matcher" "$plain" "$grep_one"
report "matcher with notes" "$noted" "$grep_one"
printf '%-26s %s MB/s\n' "grep -c -F -f, cpus $two" "$grep_two"
report "read and matched, 2 cpus" "$read_two" "$grep_two"
