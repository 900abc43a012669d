#!/bin/sh
# Caller-log scan benchmark.
#
#   bench/scan_bench.sh [build-dir] [large-megabytes]
#
# Builds two synthetic BBS trees (bench/gen_tree.py) whose caller logs are
# about 200 and large megabytes (default 1000), each with 143 tally items,
# and reports for each:
#   - a fresh-start run of build-dir/korvex ("/F"): seconds, MB/s, lines/s;
#   - grep -c -F -f and grep -c -i -F -f with the same texts (the event
#     texts and the tally items) over the same log, and wc -l (the cost of
#     reading the log), each with the ratio of its time to the scan's
#     (above 1: the scan is faster);
#   - the same scan and grep -c -F -f on two processors (taskset -c 0,1);
#   - the peak resident memory of the scan;
#   - an incremental run after 100 more calls were appended to the log.
# The commands run in turns, RUNS rounds (default 5), and each figure is the
# best of its runs (the scan and grep -c -F -f also as medians of the
# rounds, on all cores and on two), with the log in the page cache; output
# goes to a file (grep stops early when it writes to /dev/null).
# The data lives in BENCH_DATA (default build-dir/bench-data) and is removed
# at the end unless KEEP_BENCH_DATA=1.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
large=${2:-1000}
runs=${RUNS:-5}
data=${BENCH_DATA:-$build/bench-data}
korvex=$build/korvex

[ -x "$korvex" ] || { echo "no $korvex: build first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time in /usr/bin/time" >&2; exit 1; }
rm -rf "$data"
mkdir -p "$data"
[ "${KEEP_BENCH_DATA:-0}" = 1 ] || trap 'rm -rf "$data"' EXIT

# Seconds taken by a command (its output goes to $data/out).
elapsed() {
    start=$(date +%s.%N)
    "$@" > "$data/out" 2>&1 || :  # korvex exits with 1 after a dropped carrier
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}

smaller() { awk -v a="${1:-1e9}" -v b="$2" 'BEGIN { print (b < a) ? b : a }'; }
# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Peak resident memory in MB of korvex run in the work folder with the given switches.
peak_mb() {
    (cd "$tree/work" && /usr/bin/time -v -o "$data/time" "$korvex" "$@" > "$data/out" 2>&1) || :
    awk -F': *' '/Maximum resident set size/ { printf "%.1f\n", $2 / 1024 }' "$data/time"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
rate() { awk -v amount="$1" -v t="$2" 'BEGIN { printf "%.0f", amount / t }'; }

in_work() { (cd "$tree/work" && "$@"); }
fresh_run() { in_work "$korvex" /F; }
incremental_run() { in_work "$korvex"; }
store_position() { printf ' %s \r\n' "$before" > "$tree/work/KORVEX.WRK"; }
fresh_run_on_two_cores() { in_work taskset -c 0,1 "$korvex" /F; }

report() {
    printf '%-30s %s\n' "$1" "$2"
}

for size in 200 "$large"; do
    tree=$data/tree-$size
    echo "== caller log of about $size MB (generating...)"
    python3 "$here/gen_tree.py" "$tree" --megabytes "$size"
    log=$tree/drive-c/BBS/MWORK/CALLERS.LOG
    patterns=$tree/patterns.txt
    bytes=$(wc -c < "$log")
    lines=$(wc -l < "$log")
    mb=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }')
    cat "$log" > /dev/null

    scan= grep_case= grep_nocase= count= scan2= grep2=
    scans= greps= scans2= greps2=
    round=0
    while [ "$round" -lt "$runs" ]; do
        took=$(elapsed fresh_run)
        scan=$(smaller "$scan" "$took")
        scans="$scans $took"
        took=$(elapsed grep -c -F -f "$patterns" "$log")
        grep_case=$(smaller "$grep_case" "$took")
        greps="$greps $took"
        grep_nocase=$(smaller "$grep_nocase" "$(elapsed grep -c -i -F -f "$patterns" "$log")")
        count=$(smaller "$count" "$(elapsed wc -l "$log")")
        if command -v taskset > /dev/null; then
            took=$(elapsed fresh_run_on_two_cores)
            scan2=$(smaller "$scan2" "$took")
            scans2="$scans2 $took"
            took=$(elapsed taskset -c 0,1 grep -c -F -f "$patterns" "$log")
            grep2=$(smaller "$grep2" "$took")
            greps2="$greps2 $took"
        fi
        round=$((round + 1))
    done
    memory=$(peak_mb /F)

    # The fresh starts left UPLOAD.DAT hundreds of MB long and much unwritten
    # data in the page cache; the listing rewrites of the incremental run
    # would wait for that on their flush to disk.
    : > "$tree/drive-c/BBS/UPLOAD.DAT"
    sync
    before=$bytes
    python3 "$here/gen_tree.py" "$tree" --append 100
    after=$(wc -c < "$log")
    incremental=
    round=0
    while [ "$round" -lt "$runs" ]; do
        store_position
        incremental=$(smaller "$incremental" "$(elapsed incremental_run)")
        round=$((round + 1))
    done
    store_position
    incremental_memory=$(peak_mb)

    report "log" "$mb MB, $lines lines, $(grep -c -F 'Logged on at' "$log") calls, $(($(wc -l < "$patterns") - 12)) tally items"
    report "fresh-start scan" "$scan s, $(rate "$mb" "$scan") MB/s, $(rate "$lines" "$scan") lines/s, peak RSS $memory MB"
    report "grep -c -F -f" "$grep_case s, $(rate "$mb" "$grep_case") MB/s; ratio grep/scan = $(ratio "$grep_case" "$scan")"
    report "grep -c -i -F -f" "$grep_nocase s, $(rate "$mb" "$grep_nocase") MB/s; ratio grep -i/scan = $(ratio "$grep_nocase" "$scan")"
    report "wc -l" "$count s, $(rate "$mb" "$count") MB/s; ratio wc/scan = $(ratio "$count" "$scan")"
    if [ -n "$scan2" ]; then
        report "2 cores (taskset -c 0,1)" "scan $scan2 s, grep -c -F -f $grep2 s; ratio grep/scan = $(ratio "$grep2" "$scan2")"
    fi
    scan_median=$(median $scans) grep_median=$(median $greps)
    report "medians of the rounds" "all cores: scan $scan_median s, grep -c -F -f $grep_median s; ratio grep/scan = $(ratio "$grep_median" "$scan_median")"
    if [ -n "$scan2" ]; then
        scan2_median=$(median $scans2) grep2_median=$(median $greps2)
        report "" "2 cores: scan $scan2_median s, grep -c -F -f $grep2_median s; ratio grep/scan = $(ratio "$grep2_median" "$scan2_median")"
    fi
    report "incremental, 100 calls" "$incremental s for $((after - before)) new bytes, peak RSS $incremental_memory MB"
    rm -rf "$tree"
done
