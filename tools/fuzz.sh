#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang (ASan + UBSan) in build-fuzz/ and runs
# each for SECONDS (default 60), at most FUZZ_JOBS (default 4) at a time. Corpora grow in
# build-fuzz/corpus/<harness>, seeded from the test fixtures; crashes land in
# build-fuzz/findings/<harness>/. Not part of .ci/run.
#   tools/fuzz.sh [SECONDS] [harness ...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
jobs=${FUZZ_JOBS:-4}
dir=${FUZZ_BUILD_DIR:-build-fuzz}
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(fuzz_gpximport fuzz_gpx_fastscan fuzz_roadbook fuzz_packdocument fuzz_buttonsconfig
    fuzz_recorderpack fuzz_voicenotes)

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is needed (scripts/setup.sh installs it)" >&2; exit 1; }
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXA_FUZZ=ON \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$dir" --parallel "${BUILD_JOBS:-6}" --target "${harnesses[@]}"

seed() { # harness -> seed files
    case "$1" in
        fuzz_gpximport | fuzz_gpx_fastscan) ls tests/data/gpx/*.gpx tests/data/gpx/real/*.gpx ;;
        fuzz_recorderpack) ls tests/data/fuzz/*.zip ;;
        fuzz_voicenotes) ls tests/data/fuzz/voice_notes_*.json ;;
        fuzz_buttonsconfig) ls resources/toolbar_buttons.json ;;
        *) ls tests/data/roadbook/*.json tests/data/fuzz/*.json 2>/dev/null || true ;;
    esac
}
dict() {
    case "$1" in
        fuzz_gpximport | fuzz_gpx_fastscan) echo tests/fuzz/xml.dict ;;
        *) echo tests/fuzz/json.dict ;;
    esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
running=0
for h in "${harnesses[@]}"; do
    corpus="$dir/corpus/$h"
    findings="$dir/findings/$h"
    mkdir -p "$corpus" "$findings"
    for f in $(seed "$h"); do cp -n "$f" "$corpus/" 2>/dev/null || true; done
    (
        "$dir/fuzz/$h" "$corpus" -dict="$(dict "$h")" -max_total_time="$seconds" -max_len=262144 \
            -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 -artifact_prefix="$findings/" \
            >"$dir/$h.log" 2>&1
        rc=$?
        echo "$h: exit $rc, $(grep -E '^stat::number_of_executed_units' "$dir/$h.log" | awk '{print $2}') executions," \
            "$(ls "$findings" | wc -l) finding(s) (log: $dir/$h.log)"
        exit $rc
    ) &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || status=1
        running=$((running - 1))
    fi
done
while [ "$running" -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
done
exit $status
