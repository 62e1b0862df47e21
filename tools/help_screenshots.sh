#!/usr/bin/env bash
# Makes the help guides' pictures from the real program and writes them to resources/help/img/:
#   editor.png                the editor window after a GPX load (map under Xvfb)
#   pdf_page1.png, pdf_page2  the first two pages of a printed roadbook
# Run after a build (BUILD_DIR, default build); commit the pictures it made. The build itself
# never needs a display: it only turns the committed pictures and texts into the PDFs.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
BIN=$BUILD_DIR/bin
OUT=resources/help/img
mkdir -p "$OUT"

# The editor window: the integration test that loads a GPX file into the real window and map.
ctest --test-dir "$BUILD_DIR" -R '^test_editor_screenshot$' --output-on-failure
cp "$BUILD_DIR/screenshots/editor_gpx.png" "$OUT/editor.png"

# A printed roadbook of the same GPX file (46 waypoints), through vexa-cli.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gpx=${VEXA_SHARED_DIR:-../shared}/corpus/gpx/togeojson__blue_hills.gpx
"$BIN/vexa-cli" gpx-to-roadbook "$gpx" --title "Rally delle Langhe" -o "$work/roadbook.json" >/dev/null
"$BIN/vexa-cli" pdf "$work/roadbook.json" -o "$work/roadbook.pdf" >/dev/null 2>&1
pdftoppm -r 60 -f 1 -l 2 -png "$work/roadbook.pdf" "$work/page"
cp "$work"/page-1.png "$OUT/pdf_page1.png" 2>/dev/null || cp "$work"/page-01.png "$OUT/pdf_page1.png"
cp "$work"/page-2.png "$OUT/pdf_page2.png" 2>/dev/null || cp "$work"/page-02.png "$OUT/pdf_page2.png"
echo "help_screenshots: pictures written to $OUT"
