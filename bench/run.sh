#!/bin/sh
# Runs every benchmark against the given build folder (default: build).
# Each script prints its own figures; the generated data stays under
# the build folder and is removed afterwards.
set -eu
BUILD=${1:-build}
HERE=$(cd "$(dirname "$0")" && pwd)
for bench in "$HERE"/scan_bench.sh "$HERE"/matcher_bench.sh "$HERE"/filelib_bench.sh "$HERE"/listings_bench.sh "$HERE"/journal_bench.sh \
    "$HERE"/uploads_bench.sh; do
    [ -f "$bench" ] || continue
    echo "==== $(basename "$bench")"
    sh "$bench" "$BUILD"
done
