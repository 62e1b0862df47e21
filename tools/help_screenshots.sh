#!/usr/bin/env bash
# Makes the help guides' pictures from the real program and writes them to resources/help/img/:
#   editor.png                the editor window with the drawn sample roadbook (map under Xvfb)
#   pdf_page1.png, pdf_page2  the first two pages of that roadbook printed
# The sample is the Blue Hills track (Massachusetts) of the test data, titled after its region
# and drawn by tools/help/draw_sample_roadbook.py; its copy in tests/data/roadbook is refreshed.
# Run after a build (BUILD_DIR, default build); commit the pictures it made. The build itself
# never needs a display: it only turns the committed pictures and texts into the PDFs.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
BIN=$BUILD_DIR/bin
OUT=resources/help/img
mkdir -p "$OUT"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gpx=tests/data/gpx/real/togeojson__blue_hills.gpx # copied into the repository with its licence
sample=tests/data/roadbook/blue_hills_drawn.json
"$BIN/vexa-cli" gpx-to-roadbook "$gpx" --thin --title "Blue Hills, Massachusetts" -o "$work/roadbook.json" >/dev/null
python3 tools/help/draw_sample_roadbook.py "$work/roadbook.json" "$sample"

# The editor window: the integration test that opens the sample in the real window and map.
ctest --test-dir "$BUILD_DIR" -R '^test_editor_screenshot$' --output-on-failure
cp "$BUILD_DIR/screenshots/editor_roadbook.png" "$OUT/editor.png"

# The printed sample, through vexa-cli.
"$BIN/vexa-cli" pdf "$sample" -o "$work/roadbook.pdf" >/dev/null 2>&1
pdftoppm -r 60 -f 1 -l 2 -png "$work/roadbook.pdf" "$work/page"
cp "$work"/page-1.png "$OUT/pdf_page1.png" 2>/dev/null || cp "$work"/page-01.png "$OUT/pdf_page1.png"
cp "$work"/page-2.png "$OUT/pdf_page2.png" 2>/dev/null || cp "$work"/page-02.png "$OUT/pdf_page2.png"
echo "help_screenshots: pictures written to $OUT"
