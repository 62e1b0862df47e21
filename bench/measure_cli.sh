#!/usr/bin/env bash
# Side-by-side wall time and peak memory of vexa-cli gpx-info against coordinate-only parses of
# the same generated 1M-point file with 500 waypoints: pugixml (the floor; built where the
# library is installed) and expat.
# Usage: bash bench/measure_cli.sh [BUILD_DIR]
set -euo pipefail
BIN=${1:-build}/bin
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
"$BIN/gen_track" "$DIR/t1m.gpx" --points 1000000 --waypoints 500
ls -l "$DIR/t1m.gpx" | awk '{printf "file: %.1f MB\n", $5 / 1e6}'
measure() {
    local label=$1; shift
    /usr/bin/time -f "$label: %e s wall, %M KB peak" "$@" > /dev/null
}
cat "$DIR/t1m.gpx" > /dev/null # warm the page cache
for run in 1 2 3; do
    [ -x "$BIN/pugixml_coords" ] && measure "pugixml coordinates only" "$BIN/pugixml_coords" "$DIR/t1m.gpx"
    measure "expat coordinates only" "$BIN/expat_coords" "$DIR/t1m.gpx"
    measure "vexa-cli gpx-info" "$BIN/vexa-cli" gpx-info "$DIR/t1m.gpx"
    measure "vexa-cli gpx-info --thin" "$BIN/vexa-cli" gpx-info --thin "$DIR/t1m.gpx"
done
