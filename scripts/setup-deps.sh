#!/usr/bin/env bash
# Installs every Debian 12 package needed to build, run and test Spindora.
# Idempotent: quiet when everything is present; runs apt-get update only when
# something is missing; uses sudo when not run as root.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # Qt 6
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  qt6-connectivity-dev qt6-websockets-dev qt6-webengine-dev
  qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  libqt6svgwidgets6 qt6-qpa-plugins
  # graphics and media
  libgl-dev libgl1-mesa-dri libglu1-mesa-dev
  libsdl2-dev libsdl2-mixer-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  libswresample-dev libavfilter-dev libavdevice-dev ffmpeg
  # formats, network, compression
  libpugixml-dev libcurl4-openssl-dev libquazip1-qt6-dev zlib1g-dev
  libssl-dev libusb-1.0-0-dev
  # fonts embedded in the program
  fonts-inter
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth libxml2-utils dbus
  # an Xorg server whose one screen RandR splits into several monitors
  # (scripts/xdummy-run.sh)
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  # independent checkers of the exported TCX and FIT files, and of the mails
  # sent (Python's e-mail package decodes attachment names)
  gpsbabel python3
  # the log archive and the desktop starter are checked by their own tools
  unzip desktop-file-utils
  # fuzzing the readers (scripts/fuzz.sh): clang with libFuzzer and the
  # sanitizer runtimes
  clang libclang-rt-14-dev
  # the cloud table service spindora-cloud: HTTP server, SQLite and
  # PostgreSQL drivers, the server itself for its tests and the CLIs that
  # check the stored tables
  qt6-httpserver-dev libqt6sql6-sqlite libqt6sql6-psql postgresql-15 sqlite3
)
# The FIT checker runs on Node.js; a newer Node already on the PATH is kept.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  PACKAGES+=(nodejs npm)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "setup-deps: installing ${#missing[@]} missing package(s): ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup-deps: done"
