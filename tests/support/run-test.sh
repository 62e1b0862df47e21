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
case "$mode" in
    offscreen)
        export QT_QPA_PLATFORM=offscreen
        exec "$@"
        ;;
    map)
        unset QT_QPA_PLATFORM
        export QTWEBENGINE_CHROMIUM_FLAGS="--ignore-gpu-blocklist ${QTWEBENGINE_CHROMIUM_FLAGS:-}"
        xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
        rc=$?
        # The software GL driver under Xvfb now and then crashes in the web engine's GPU thread
        # (a race inside the driver, not in the program). A run that died by a signal is run
        # once more; a test that fails its checks is never retried.
        if [ "$rc" -gt 128 ] && [ "$rc" -lt 160 ]; then
            echo "run-test.sh: killed by signal $((rc - 128)); running it once more" >&2
            xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
            rc=$?
        fi
        exit "$rc"
        ;;
    *)
        echo "run-test.sh: unknown mode $mode" >&2
        exit 2
        ;;
esac
