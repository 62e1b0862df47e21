#!/usr/bin/env bash
# Peak memory and wall time of the vexa-cli readers on crafted roadbooks: one 256 MiB title,
# caption or icon name, and as many small notes as fill 256 MiB. Each run should peak under
# twice the file's size plus 100 MB. Nothing is kept: the files live in a temporary folder.
# Usage: bash bench/measure_hostile.sh [BUILD_DIR] [MIB] [KIND...]
set -euo pipefail
BIN=${1:-build}/bin
MIB=${2:-256}
shift $(( $# > 2 ? 2 : $# ))
KINDS=${*:-title caption icon notes}
HERE=$(cd "$(dirname "$0")" && pwd)
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
export QT_QPA_PLATFORM=offscreen
measure() {
    local label=$1 size=$2; shift 2
    local out
    # A refused or failing run still counts: its peak is what matters here.
    out=$( { /usr/bin/time -f "%e %M" "$@" > /dev/null 2> "$DIR/err"; } 2>&1 || true)
    out=$(tail -1 "$DIR/err")
    awk -v l="$label" -v s="$size" -v o="$out" 'BEGIN {
        split(o, f, " "); goal = 2 * s / 1e6 + 100; peak = f[2] / 1e3;
        printf "%-28s %8.1f s %8.0f MB peak (goal %4.0f MB) %s\n", l, f[1], peak, goal, peak <= goal ? "ok" : "OVER" }'
}
for kind in $KINDS; do
    python3 "$HERE/gen_hostile_roadbook.py" "$kind" "$DIR/$kind.json" --mib "$MIB" 2> /dev/null
    size=$(stat -c %s "$DIR/$kind.json")
    printf '%s: %.1f MB\n' "$kind" "$(echo "$size / 1000000" | bc -l)"
    cat "$DIR/$kind.json" > /dev/null
    measure "  roadbook-info" "$size" "$BIN/vexa-cli" roadbook-info "$DIR/$kind.json"
    measure "  check" "$size" "$BIN/vexa-cli" check "$DIR/$kind.json"
    measure "  pack" "$size" "$BIN/vexa-cli" pack "$DIR/$kind.json" -o "$DIR/out/pack.zip"
    measure "  openrally" "$size" "$BIN/vexa-cli" openrally "$DIR/$kind.json" -o "$DIR/out.gpx"
    measure "  pdf --profile race" "$size" "$BIN/vexa-cli" pdf "$DIR/$kind.json" -o "$DIR/out.pdf" --profile race
    rm -rf "$DIR/$kind.json" "$DIR/out" "$DIR/out.gpx" "$DIR/out.pdf"
done
