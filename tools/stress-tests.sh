#!/usr/bin/env bash
# Runs the whole suite N times, each with as many tests side by side as the machine has cores,
# while a load generator keeps every core busy. A suite that passes here does not flake on a
# busy machine.
#   tools/stress-tests.sh [N=10] [BUILD_DIR=build]
# Environment: STRESS_LOAD (busy processes; default the core count), STRESS_REGEX (ctest -R).
# Each run's output is kept in BUILD_DIR/stress/run-K.log.
set -u
cd "$(dirname "$0")/.."
runs=${1:-10}
build=${2:-build}
cores=$(nproc)
load=${STRESS_LOAD:-$cores}
case "$runs" in '' | *[!0-9]*) echo "usage: $0 [N] [BUILD_DIR]" >&2; exit 2 ;; esac
[ -f "$build/CTestTestfile.cmake" ] || { echo "stress-tests: no test build in $build" >&2; exit 2; }
logs="$build/stress"
mkdir -p "$logs"

busy=()
suite=""
stop_load() {
    [ "${#busy[@]}" -gt 0 ] && kill "${busy[@]}" 2>/dev/null
    wait "${busy[@]}" 2>/dev/null
    busy=()
}
# An interrupted run takes its whole suite with it: ctest runs in a process group of its own.
stop_suite() {
    [ -n "$suite" ] || return 0
    kill -TERM -- "-$suite" 2>/dev/null
    sleep 2
    kill -KILL -- "-$suite" 2>/dev/null
    suite=""
}
trap 'stop_suite; stop_load' EXIT
trap 'exit 130' INT TERM
for _ in $(seq "$load"); do
    (while :; do :; done) &
    busy+=("$!")
done

filter=()
[ -n "${STRESS_REGEX:-}" ] && filter=(-R "$STRESS_REGEX")
passed=0
failed=0
echo "stress-tests: $runs runs, $cores cores, ctest --parallel $cores, $load busy processes"
for k in $(seq "$runs"); do
    start=$SECONDS
    setsid ctest --test-dir "$build" --parallel "$cores" --output-on-failure "${filter[@]}" \
        >"$logs/run-$k.log" 2>&1 &
    suite=$!
    wait "$suite"
    rc=$?
    suite=""
    if [ "$rc" -eq 0 ]; then
        passed=$((passed + 1))
        echo "run $k: passed ($((SECONDS - start)) s)"
    else
        failed=$((failed + 1))
        echo "run $k: FAILED ($((SECONDS - start)) s); see $logs/run-$k.log"
        grep -E '^\s+[0-9]+ - ' "$logs/run-$k.log" | sed 's/^/    /'
    fi
done
stop_load
echo "$passed passed, $failed failed ($cores cores)"
[ "$failed" -eq 0 ]
