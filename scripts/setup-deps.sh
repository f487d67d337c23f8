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

# apt-get gives up at once while another package manager holds its lock
# ("Could not get lock"): wait for it, SETUP_DEPS_LOCK_WAIT seconds at most
# (default 600), trying again every SETUP_DEPS_LOCK_POLL seconds (default 5).
apt_get() {
  local waited=0 limit="${SETUP_DEPS_LOCK_WAIT:-600}" poll="${SETUP_DEPS_LOCK_POLL:-5}" told=no output status
  while true; do
    status=0
    output="$($SUDO apt-get "$@" 2>&1)" || status=$?
    if [ "$status" -eq 0 ]; then return 0; fi
    if ! grep -qE 'Could not get lock|Unable to acquire the dpkg frontend lock' <<<"$output"; then
      printf '%s\n' "$output" >&2
      return "$status"
    fi
    if [ "$waited" -ge "$limit" ]; then
      printf '%s\n' "$output" >&2
      echo "setup-deps: the package lock is still held after ${waited}s; giving up" >&2
      return "$status"
    fi
    if [ "$told" = no ]; then
      echo "setup-deps: another package manager holds the lock; waiting for it (at most ${limit}s)" >&2
      told=yes
    fi
    sleep "$poll"
    waited=$((waited + poll))
  done
}

echo "setup-deps: installing ${#missing[@]} missing package(s): ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
echo "setup-deps: done"
