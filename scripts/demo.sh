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

show_bulletins() {
    for ansi in "$HOME_DIR"/DISPLAY/*.ANS; do
        [ -f "$ansi" ] || continue
        echo "---- $(basename "$ansi") (as a caller's terminal shows it)"
        "$BUILD/korvex-view" "$ansi"
    done
}

show_state() {
    echo "---- files in the work folder:"
    ls "$WORK"
    if [ -f "$WORK/KORVEX.LOG" ]; then
        echo "---- KORVEX.LOG:"
        tr -d '\r' < "$WORK/KORVEX.LOG"
    fi
    echo "---- uploads folder: $(ls "$HOME_DIR/UPLOADS" | tr '\n' ' ')"
    echo "---- UPLOADS.LST:"
    tr -d '\r' < "$HOME_DIR/FILES/UPLOADS.LST"
    for listing in "$HOME_DIR"/FILES/*.LST; do
        [ -f "$listing" ] || continue
        if grep -q "# Downloads:" "$listing"; then
            echo "---- download counters in $(basename "$listing"):"
            tr -d '\r' < "$listing" | grep "# Downloads:" || true
        fi
    done
}

# The uploads are checked with the real archivers and ClamAV (make demo
# installs them); the scanner uses the demo's own one-signature database, so
# the demo needs no download of signatures.
UPLOADS=" /U"
KORVEX_SCAN_DATABASE="$DEMO/scanner/DEMO.NDB"
export KORVEX_SCAN_DATABASE

cd "$WORK"
echo "==== Set-up check (writes nothing; korvex --check /L /D /H03$UPLOADS shows every file):"
"$KORVEX" --check /L /D /H03$UPLOADS | grep -E '^(PROBLEM|A run would)'
echo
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
"$BUILD/korvex-view" --html "$BUILD/demo/bulletins.html" \
    "$HOME_DIR/DISPLAY/LASTCALL.ANS" "$HOME_DIR/DISPLAY/TALLY.ANS" "$HOME_DIR/DISPLAY/NEWCALL.ANS" \
    "$HOME_DIR/DISPLAY/TOP15.ANS" "$HOME_DIR/DISPLAY/HOURLY.ANS"
echo "The demo BBS is in $DEMO."
echo "The five bulletins as a caller sees them: $BUILD/demo/bulletins.html"
