#!/usr/bin/env bash
# The Debian package, made from this build's install rules into a folder of the test's own:
# unpacked with dpkg-deb (never installed), its vexa-cli run as an ordinary user on a test
# file, its desktop entry and metainfo checked by their validators.
#   test_package.sh BUILD_DIR DATA_DIR
set -u
build=$1
data=$2
skip() { echo "SKIP: $*"; exit 77; }
for tool in dpkg-deb cpack desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/setup.sh installs it)"
done

mkdir -p "$build/test-work"
work=$(mktemp -d "$build/test-work/package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" \
    -D CPACK_OUTPUT_FILE_PREFIX="$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/vexa-editor_*_amd64.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no vexa-editor_<version>_amd64.deb was written"

# Control data: the runtime packages only, nothing of the build.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for need in libqt6webenginewidgets6 libzip4 libexpat1 ffmpeg fonts-dejavu-core; do
    grep -q "$need" <<<"$depends" || fail "Depends lacks $need"
done
grep -Eq -- '-dev\b|cmake|ninja' <<<"$depends" && fail "Depends names a build package"

root="$work/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
for f in usr/bin/vexa-editor usr/bin/vexa-cli usr/share/vexa-editor/mappa.html \
         usr/share/vexa-editor/toolbar_buttons.json usr/share/vexa-editor/lib/maplibre-gl/maplibre-gl.js \
         usr/share/vexa-editor/Help.pdf usr/share/vexa-editor/Icons/a05_stop.png \
         usr/share/applications/vexa-editor.desktop usr/share/metainfo/com.dunel.VexaEditor.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/vexa-editor.svg \
         usr/share/icons/hicolor/48x48/apps/vexa-editor.png usr/share/man/man1/vexa-cli.1.gz \
         usr/share/doc/vexa-editor/copyright usr/share/doc/vexa-editor/changelog.gz; do
    [ -e "$root/$f" ] || fail "the package lacks /$f"
done
# Nothing of the build or the tests is shipped.
extra=$(cd "$root" && find . -name 'test_*' -o -name 'bench_*' -o -name '*.a' -o -name 'i18n' -o -name 'svg')
[ -z "$extra" ] || fail "the package ships build files: $extra"

desktop-file-validate "$root/usr/share/applications/vexa-editor.desktop" || fail "desktop entry"
grep -q '^MimeType=.*application/gpx+xml' "$root/usr/share/applications/vexa-editor.desktop" ||
    fail "the desktop entry does not open GPX files"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.dunel.VexaEditor.metainfo.xml" || fail "metainfo"

# The unpacked program finds its files from its own place, as an ordinary user.
cp "$data/gpx/encoding_utf-8.gpx" "$work/track.gpx"
mkdir -p "$work/home"
run() { "$@"; }
if [ "$(id -u)" -eq 0 ]; then
    # The build folder's parents may be closed to other users: the ordinary user gets a
    # folder of its own, open to it, holding the unpacked tree and the inputs.
    open=$(mktemp -d)
    built=$work
    trap 'rm -rf "$built" "$open"' EXIT
    chmod 755 "$open"
    cp -a "$root" "$open/root"
    cp "$work/track.gpx" "$open/track.gpx"
    mkdir -p "$open/home"
    chmod -R a+rX "$open"
    chown nobody "$open/home"
    root="$open/root"
    work="$open"
    run() { runuser -u nobody -- "$@"; }
fi
cli="$root/usr/bin/vexa-cli"
version=$(run env -i PATH=/usr/bin:/bin HOME="$work/home" "$cli" --version) || fail "vexa-cli --version"
echo "$version"
[[ "$version" == "vexa-cli "* ]] || fail "unexpected version line: $version"
run env -i PATH=/usr/bin:/bin HOME="$work/home" "$cli" gpx-info "$work/track.gpx" >"$work/info.json" ||
    fail "vexa-cli gpx-info as an ordinary user"
grep -q '"points"' "$work/info.json" || fail "gpx-info printed no summary"
# The PDF needs the icons and command bar files from share/vexa-editor.
run env -i PATH=/usr/bin:/bin HOME="$work/home" "$cli" gpx-to-roadbook "$work/track.gpx" -o "$work/home/rb.json" >/dev/null ||
    fail "gpx-to-roadbook"
echo "package test passed"
