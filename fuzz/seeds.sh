#!/bin/sh
# Seed corpora for the fuzz targets, made from the demo board and from the
# files a run of the built korvex writes on a copy of it.
# Usage: fuzz/seeds.sh BUILD-FOLDER (the seeds go to BUILD-FOLDER/seeds).
set -eu
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
DEMO=$SOURCE/examples/demo-bbs
HOME_DIR=$DEMO/drive-c/TRIBBS
SEEDS=$BUILD/seeds
rm -rf "$SEEDS"

# seed TARGET NAME: standard input becomes the seed NAME of TARGET.
seed() {
    mkdir -p "$SEEDS/$1"
    cat > "$SEEDS/$1/$2"
}
byte() { printf "\\$(printf '%03o' "$1")"; }

for modes in "0 0" "3 2" "10 1" "143 20" "204 64"; do
    set -- $modes
    { byte "$1"; byte "$2"; cat "$HOME_DIR/MWORK/CALLERS.LOG" "$DEMO/CALLERS-NEXT.LOG"; } |
        seed run_log_fuzzer "mode$1-$2"
done

seed config_fuzzer demo < "$DEMO/work/KORVEX.CFG"

for file in "$DEMO/work/KORVEX.CFG" "$DEMO/work/KORVEX.CHK" "$HOME_DIR/NWORK/DOORS.MNU"; do
    for pattern in 0 170; do
        { byte $pattern; byte 0; cat "$file"; } | seed text_files_fuzzer "$(basename "$file").$pattern"
        { byte $pattern; byte 200; cat "$file"; } | seed text_files_fuzzer "$(basename "$file").$pattern.long"
    done
done

# The statistics files as a demo run writes them, with the reference lists.
RUN=$BUILD/seed-run
rm -rf "$RUN"
cp -R "$DEMO" "$RUN"
printf 'UTILS.ZIP\r\nGAME*.ARJ\r\n' > "$RUN/work/KORVEX.TTX"
(cd "$RUN/work" && "$BUILD/korvex" /L /D /H03 > /dev/null 2>&1 || true)
printf ' 1 , 3\r\n 2\r\n' > "$RUN/work/KORVEX.AFX"
index=0
for name in KORVEX.WRK KORVEX.TIM KORVEX.DOR KORVEX.DLD KORVEX.UPL KORVEX.FIL KORVEX.GUY \
            KORVEX.TTX KORVEX.XCL KORVEX.CLR KORVEX.AFX KORVEX.CHK DOORS.MNU; do
    file=$RUN/work/$name
    [ "$name" = DOORS.MNU ] && file=$RUN/drive-c/TRIBBS/NWORK/DOORS.MNU
    if [ "$name" = KORVEX.CLR ]; then
        file=$RUN/work/KORVEX.CLR
        for set in 1 2 3 4 5; do
            printf '"\033[37m","\033[1;34m","\033[1;33m","\033[35m","\033[31m","\033[36m","\033[32m",'
            printf '"@CLS@@MOREOFF@","@MOREON@@MORE@"\r\n'
        done > "$file"
    fi
    [ -f "$file" ] && { byte $index; byte 0; cat "$file"; } | seed statistics_fuzzer "$name"
    index=$((index + 1))
done

seed host_data_fuzzer demo < "$HOME_DIR/SYSDAT1.DAT"

afx=$(printf ' 1 , 3\r\n 2\r\n')
{ byte 7; byte 11; byte "$(wc -c < "$DEMO/work/KORVEX.CHK")"; printf '%s\r\n' "$afx"; cat "$DEMO/work/KORVEX.CHK" \
    "$HOME_DIR/MWORK/FAREA.DAT"; } | seed file_areas_fuzzer demo
{ byte 2; byte 0; byte 0; cat "$HOME_DIR/MWORK/FAREA.DAT"; } | seed file_areas_fuzzer plain

for name in "Joe Bloggs" "SYSOP" "Nobody Here"; do
    { printf '%s\n' "$name"; cat "$HOME_DIR/MWORK/USERS.DAT"; } | seed users_fuzzer "$(echo "$name" | tr ' ' _)"
done

for listing in "$HOME_DIR"/FILES/*.LST; do
    name=$(head -c 12 "$listing" | tr -d ' ')
    { printf '%s\n' "$name"; cat "$listing"; } | seed listing_edit_fuzzer "$(basename "$listing")"
done

{ printf 'C:\\TRIBBS\\MWORK\\CALLERS.LOG|D:\\UP|\\D\\\\UP|c:..\\..\\X|NUL|FILES\\A.LST\n'; cat "$DEMO/work/KORVEX.DRV"; } |
    seed drive_map_fuzzer demo

i=0
for line in 'PKZIP -M C:\TRIBBS\UPLOADS\NEWSTUFF.ZIP *.*  > NUL' \
            'PKZIP  C:\TRIBBS\UPLOADS\NEWSTUFF.ZIP -z < C:\WORK\KORVEX.MSG  > NUL' \
            'ARJ C -zC:\WORK\KORVEX.MSG C:\TRIBBS\UPLOADS\COOLGAME.ARJ  > NUL' \
            'DIR C:\TRIBBS\UPLOADS\NEWSTUFF.ZIP > T$' 'COPY C:\TRIBBS\UPLOADS\COOLGAME.ARJ' 'SCAN /A /NOMEM>NUL<x'; do
    printf '%s' "$line" | seed command_line_fuzzer "line$i"
    i=$((i + 1))
done
rm -rf "$RUN"
