#!/usr/bin/env bash
# Builds the Debian package build/vexa-editor_<version>_amd64.deb from the install rules.
#   bash scripts/package.sh           set-up, build, package
#   bash scripts/package.sh --check   the same, then lintian, the desktop entry and metainfo
#                                     validators, a real install, the programs run as an
#                                     ordinary user (the editor under Xvfb, with a screenshot),
#                                     and the removal, which must leave nothing in /usr.
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
[ "${1:-}" = "--check" ] && check=1

bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
deb=$(ls -t "$BUILD_DIR"/vexa-editor_*_amd64.deb | head -n 1)
echo "package: $deb"
[ "$check" -eq 1 ] || exit 0

fail() { echo "package check: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== lintian"
# Errors fail the check; the warnings kept are listed with their reasons in the README.
lintian --no-tag-display-limit "$deb" | tee "$work/lintian.txt"
if grep -q '^E:' "$work/lintian.txt"; then fail "lintian reports errors"; fi

echo "== desktop entry and metainfo"
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/vexa-editor.desktop"
appstreamcli validate --no-net --explain "$work/root/usr/share/metainfo/com.dunel.VexaEditor.metainfo.xml"

echo "== install"
export DEBIAN_FRONTEND=noninteractive
# A failed check removes the package again, so the next check installs this build's.
installed=1
apt-get install -y -qq --reinstall "./$deb" >/dev/null
[ -x /usr/bin/vexa-editor ] && [ -x /usr/bin/vexa-cli ] || fail "programs not in /usr/bin"
dpkg -L vexa-editor > "$work/files.txt"

# An ordinary user: the nobody account, with a home of its own for settings and caches.
user=nobody
home="$work/home"
mkdir -p "$home"
cp tests/data/gpx/real/commons-dost__Ennstalerhuette_und_Tamischbachturm.gpx "$home/track.gpx"
chown -R "$user" "$home"
chmod 755 "$work"
as_user() { runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/run" "$@"; }
mkdir -p "$home/run" && chown "$user" "$home/run" && chmod 700 "$home/run"

echo "== vexa-cli as $user"
as_user vexa-cli --version
as_user vexa-cli gpx-info "$home/track.gpx" > "$work/info.json"
grep -q '"points"' "$work/info.json" || fail "vexa-cli gpx-info printed no summary"

echo "== vexa-editor as $user under Xvfb"
shot=$BUILD_DIR/screenshots/installed_editor.png
mkdir -p "$(dirname "$shot")"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
    kill "$xvfb" 2>/dev/null
    [ -n "${editor:-}" ] && kill "$editor" 2>/dev/null
    [ "${installed:-0}" -eq 1 ] && apt-get remove -y -qq vexa-editor >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
as_user env DISPLAY="$display" QTWEBENGINE_CHROMIUM_FLAGS=--ignore-gpu-blocklist \
    vexa-editor "$home/track.gpx" > "$work/editor.log" 2>&1 &
editor=$!
# The track is drawn when the map's orange line shows up on screen.
drawn=0
for _ in $(seq 1 120); do
    kill -0 "$editor" 2>/dev/null || { cat "$work/editor.log" >&2; fail "the editor exited"; }
    if ffmpeg -loglevel error -y -f x11grab -video_size 1400x900 -i "$display" -frames:v 1 \
        -f rawvideo -pix_fmt rgb24 "$work/frame.rgb" 2>/dev/null &&
        python3 - "$work/frame.rgb" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
orange = sum(1 for i in range(0, len(data) - 2, 3)
             if data[i] > 230 and 90 < data[i + 1] < 130 and data[i + 2] < 40)
sys.exit(0 if orange > 200 else 1)
PY
    then drawn=1; break; fi
    sleep 1
done
ffmpeg -loglevel error -y -f x11grab -video_size 1400x900 -i "$display" -frames:v 1 "$shot"
[ "$drawn" -eq 1 ] || { cat "$work/editor.log" >&2; fail "the track was not drawn (see $shot)"; }
grep -q 'sandbox is off' "$work/editor.log" && fail "the sandbox was turned off for an ordinary user"
echo "screenshot: $shot"
kill "$editor"; wait "$editor" 2>/dev/null || true
editor=

echo "== removal"
apt-get remove -y -qq vexa-editor >/dev/null
installed=0
# Every file and folder the package brought must be gone, but folders other packages share.
left=""
while read -r f; do
    [ -e "$f" ] || continue
    if [ -d "$f" ]; then
        [ -n "$(ls -A "$f")" ] && continue
        dpkg -S "$f" >/dev/null 2>&1 && continue
    fi
    left+="$f"$'\n'
done < "$work/files.txt"
[ -z "$left" ] || { echo "$left" >&2; fail "files left behind in /usr"; }
[ -d /usr/share/vexa-editor ] && fail "/usr/share/vexa-editor left behind"
echo "package check passed"
