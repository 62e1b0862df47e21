#!/usr/bin/env bash
# Installs every system and npm package the project needs, then configures and builds.
# Idempotent: re-running skips what is already present.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools
  qt6-multimedia-dev qt6-svg-dev qt6-tools-dev qt6-l10n-tools libqt6svg6
  qt6-image-formats-plugins
  libqt6opengl6-dev libgl-dev
  libzip-dev zipcmp zipmerge ziptool
  nlohmann-json3-dev libexpat1-dev libpugixml-dev
  libbenchmark-dev googletest
  ffmpeg gstreamer1.0-plugins-good gstreamer1.0-libav
  poppler-utils xvfb xauth
  fonts-dejavu-core fonts-liberation
  qt6-translations-l10n
  lintian desktop-file-utils appstream
  libxml2-utils libpng-dev fonts-noto-color-emoji
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js may come from elsewhere than Debian (its npm then ships with it); take Debian's only
# when there is no npm at all, since the two conflict.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if [ "${#missing[@]}" -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages (${missing[*]}); run as root to install them" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The map library comes from the npm registry at the version pinned in package-lock.json.
if [ ! -f node_modules/maplibre-gl/dist/maplibre-gl.js ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi

BUILD_DIR=${BUILD_DIR:-build}
# A compiler cache, where the machine has one, makes rebuilds of other checkouts cheap.
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "${launcher[@]}" >/dev/null
# One compiler process per 1.5 GB of free memory, at most one per core: the test sources that
# include the web engine take over 600 MB each, and a machine without swap must not run out.
jobs=$(nproc)
avail_kb=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)
mem_jobs=$(( avail_kb / 1572864 ))
[ "$mem_jobs" -lt 1 ] && mem_jobs=1
[ "$mem_jobs" -lt "$jobs" ] && jobs=$mem_jobs
cmake --build "$BUILD_DIR" --parallel "${VEXA_BUILD_JOBS:-$jobs}"
