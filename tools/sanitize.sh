#!/usr/bin/env bash
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-sanitize/ (clang by default; CC/CXX choose another compiler) and runs the test suite
# there. Not part of .ci/run.
#   tools/sanitize.sh [ctest arguments, e.g. -R gpx]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${SANITIZE_BUILD_DIR:-build-sanitize}
export CC=${CC:-clang} CXX=${CXX:-clang++}
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# Qt and the web engine keep some memory to the end on purpose: leaks are not reported. The web
# engine's own code (not built with the sanitizers) frees some objects with a sized delete of
# another size, which ASan would report against it: that check is off.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:new_delete_type_mismatch=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
[ -f node_modules/maplibre-gl/dist/maplibre-gl.js ] || npm ci --no-audit --no-fund --loglevel=error
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$dir" --parallel "${BUILD_JOBS:-6}"
ctest --test-dir "$dir" --parallel "${TEST_JOBS:-6}" --output-on-failure "$@"
