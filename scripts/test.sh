#!/usr/bin/env bash
# Set up (packages, npm, build), then run the whole test suite headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure --parallel "$jobs" "$@"
