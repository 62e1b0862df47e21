#!/usr/bin/env bash
# Runs one test executable in the headless environment its kind needs.
#   run-test.sh offscreen EXE [args]   widgets and core: offscreen platform
#   run-test.sh map EXE [args]         real WebGL map: Xvfb, GPU blocklist ignored
set -u
mode=$1; shift
if [ "$(id -u)" -eq 0 ]; then
    # The web engine refuses to start sandboxed as root; users never run it as root.
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
# Runs "$@" against an X server of its own. The server picks a free display itself
# (-displayfd), so tests started side by side never race for one display number, as
# guessing a free number from the lock files does.
with_display() {
    local dir pid n="" rc waited=0
    dir=$(mktemp -d) || return 1
    Xvfb -displayfd 9 -screen 0 1920x1080x24 -nolisten tcp 9>"$dir/display" \
        >"$dir/log" 2>&1 &
    pid=$!
    # Wait for the server to name its display; a dead server or a minute without one fails.
    while [ -z "$n" ]; do
        n=$( { tr -dc 0-9 <"$dir/display"; } 2>/dev/null)
        [ -n "$n" ] && break
        if ! kill -0 "$pid" 2>/dev/null || [ "$waited" -ge 600 ]; then
            echo "run-test.sh: the X server did not start:" >&2
            cat "$dir/log" >&2
            kill "$pid" 2>/dev/null
            rm -rf "$dir"
            return 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    DISPLAY=":$n" "$@"
    rc=$?
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    rm -rf "$dir"
    return "$rc"
}

case "$mode" in
    offscreen)
        export QT_QPA_PLATFORM=offscreen
        exec "$@"
        ;;
    map)
        unset QT_QPA_PLATFORM
        export QTWEBENGINE_CHROMIUM_FLAGS="--ignore-gpu-blocklist ${QTWEBENGINE_CHROMIUM_FLAGS:-}"
        # The software GL driver under Xvfb now and then crashes in the web engine's GPU thread
        # (a race inside the driver, not in the program). A run that died by a signal is run
        # once more; a test that fails its checks is never retried.
        with_display "$@"
        rc=$?
        if [ "$rc" -gt 128 ] && [ "$rc" -lt 160 ]; then
            echo "run-test.sh: killed by signal $((rc - 128)); running it once more" >&2
            with_display "$@"
            rc=$?
        fi
        exit "$rc"
        ;;
    *)
        echo "run-test.sh: unknown mode $mode" >&2
        exit 2
        ;;
esac
