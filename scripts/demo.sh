#!/bin/sh
# Runs korvex twice on a scratch copy of the demo BBS and shows what it
# printed and wrote. The tracked example is never modified.
set -eu
BUILD=$(cd "${1:-build}" && pwd)
KORVEX="$BUILD/korvex"
SOURCE=$(cd "$(dirname "$0")/.." && pwd)/examples/demo-bbs
DEMO="$BUILD/demo"

rm -rf "$DEMO"
cp -R "$SOURCE" "$DEMO"
HOME_DIR="$DEMO/drive-c/TRIBBS"
WORK="$DEMO/work"

show_cp437() {
    if command -v iconv >/dev/null 2>&1; then iconv -f CP437 -t UTF-8 "$1"; else cat "$1"; fi
}

show_bulletins() {
    for ansi in "$HOME_DIR"/DISPLAY/*.ANS; do
        [ -f "$ansi" ] || continue
        echo "---- $(basename "$ansi") (code page 437 shown as UTF-8, escape sequences passed through)"
        show_cp437 "$ansi" | tr -d '\r'
        printf '\033[0m\n'
    done
}

show_state() {
    echo "---- files in the work folder:"
    ls "$WORK"
    if [ -f "$WORK/KORVEX.LOG" ]; then
        echo "---- KORVEX.LOG:"
        tr -d '\r' < "$WORK/KORVEX.LOG"
    fi
    if [ -n "$UPLOADS" ]; then
        echo "---- uploads folder: $(ls "$HOME_DIR/UPLOADS" | tr '\n' ' ')"
        echo "---- UPLOADS.LST:"
        tr -d '\r' < "$HOME_DIR/FILES/UPLOADS.LST"
    fi
    for listing in "$HOME_DIR"/FILES/*.LST; do
        [ -f "$listing" ] || continue
        if grep -q "# Downloads:" "$listing"; then
            echo "---- download counters in $(basename "$listing"):"
            tr -d '\r' < "$listing" | grep "# Downloads:" || true
        fi
    done
}

# Uploads are checked when the archivers and the scanner are installed; the
# scanner then uses the demo's own one-signature database, so the demo needs
# no download.
UPLOADS=""
if command -v zip >/dev/null 2>&1 && command -v unzip >/dev/null 2>&1 && command -v clamscan >/dev/null 2>&1; then
    UPLOADS=" /U"
    KORVEX_SCAN_DATABASE="$DEMO/scanner/DEMO.NDB"
    export KORVEX_SCAN_DATABASE
fi

cd "$WORK"
echo "==== First run (fresh start): korvex /L /D /H03$UPLOADS"
set +e
"$KORVEX" /L /D /H03$UPLOADS
echo "(exit code $?)"
set -e
show_state
show_bulletins

if [ -f "$DEMO/CALLERS-NEXT.LOG" ]; then
    cat "$DEMO/CALLERS-NEXT.LOG" >> "$HOME_DIR/MWORK/CALLERS.LOG"
fi
echo
echo "==== Second run (incremental, one more evening in the log): korvex /L /H03$UPLOADS"
set +e
"$KORVEX" /L /H03$UPLOADS
echo "(exit code $?)"
set -e
show_state
show_bulletins
echo
echo "The demo BBS is in $DEMO."
