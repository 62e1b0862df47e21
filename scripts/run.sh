#!/usr/bin/env bash
# Set up (packages, npm, build), then start the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ "$(id -u)" -eq 0 ]; then
    # The web engine will not start sandboxed as root.
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
exec "${BUILD_DIR:-build}/bin/vexa-editor"
