#!/usr/bin/env bash
# Installs every Debian 12 package needed to build, run and test Spindora.
# Idempotent: quiet when everything is present; runs apt-get update only when
# something is missing; uses sudo when not run as root. While another package
# manager holds apt's lock it waits (SETUP_DEPS_LOCK_WAIT seconds, default
# 600) instead of failing at once.
#
#   scripts/setup-deps.sh           install what is missing
#   scripts/setup-deps.sh --check   install nothing; fail with one line naming
#                                   the package of every missing command
#   scripts/setup-deps.sh --list    the commands and their packages
#
# Every program that a build, a test or a script starts is a row of COMMANDS
# ("command package [folder]", the folder for a command outside the PATH),
# so the check finds it missing and the install brings its package. The check
# itself runs no program at all: it holds with any PATH.
set -euo pipefail

# Libraries, headers and data (no command of their own to look for).
PACKAGES=(
  # toolchain
  build-essential
  # Qt 6
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  qt6-connectivity-dev qt6-websockets-dev qt6-webengine-dev
  qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  libqt6svgwidgets6 qt6-qpa-plugins
  # graphics and media
  libgl-dev libgl1-mesa-dri libglu1-mesa-dev
  libsdl2-dev libsdl2-mixer-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  libswresample-dev libavfilter-dev libavdevice-dev
  # MP3 and WAV playing time and ID3 frames (TBPM)
  libtag1-dev
  # formats, network, compression
  libpugixml-dev libcurl4-openssl-dev libquazip1-qt6-dev zlib1g-dev
  libssl-dev libusb-1.0-0-dev
  # fonts embedded in the program
  fonts-inter
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev dbus
  # the local FTP server of the share picture's upload test
  python3-pyftpdlib
  # the dummy video driver of the multi-monitor Xorg server (scripts/xdummy-run.sh)
  xserver-xorg-video-dummy
  # the window test's move of a window onto another monitor, as a window
  # manager's configure request (tests/app/program/ride_split_monitor_gl.cpp)
  libxcb1-dev
  # the sanitizer runtimes of clang, which builds the test preset
  # and libFuzzer (scripts/fuzz.sh)
  libclang-rt-14-dev
  # clang 16 and its runtimes for the tsan preset: its ThreadSanitizer keeps
  # many tests in one process apart, where clang 14's and GCC 12's report
  # races under a held mutex once a process has run long
  clang-16 libclang-rt-16-dev
  # the symbolizer that ThreadSanitizer runs to name a report's functions:
  # the suppressions (tests/support/tsan.supp) match by those names, so
  # without it every suppressed library race fails its program
  llvm-16
  # the cloud table service spindora-cloud: HTTP server, SQLite and
  # PostgreSQL drivers, the server itself for its tests
  qt6-httpserver-dev libqt6sql6-sqlite libqt6sql6-psql postgresql-15
  # the route map's web page: Leaflet from disk, the page's channel to the program
  libjs-leaflet qt6-webchannel-dev
  # clicks and keys of scripts/x-drive.py, for trying the program under Xvfb
  libxtst6
)

# "command package": what builds, tests and scripts run, and where it comes from.
COMMANDS=(
  # the build: compiler, generator, cache, linker (cmake/Spindora.cmake)
  "cmake cmake" "ninja ninja-build" "ccache ccache" "c++ g++" "pkg-config pkg-config"
  "mold mold" "git git"
  # the official FIT decoder of the export tests (tests/tools/fit-check) and
  # busboy, the platform tests' multipart reader (tests/tools/multipart-check);
  # both installed by `npm ci` from their lock files with the test build
  "node nodejs" "npm npm"
  # X servers of the GL tests: Xvfb, and Xorg split into monitors
  # (scripts/xdummy-run.sh)
  "xvfb-run xvfb" "Xvfb xvfb" "xauth xauth"
  "Xorg xserver-xorg-core" "xrandr x11-xserver-utils" "cvt xcvt"
  # independent checkers of the files the program writes, and of its mails
  "xmllint libxml2-utils" "gpsbabel gpsbabel" "unzip unzip" "zip zip" "python3 python3"
  "jq jq"
  # the tests' screenshot writer: its files' chunks and packed rows, and
  # their pixels against the library writer's
  "pngcheck pngcheck" "compare imagemagick" "identify imagemagick"
  # the two-program window test's requests to the cloud service, as a rider
  # or an organizer would send them by hand
  "curl curl"
  # the mail catcher for trying the program's mails by hand makes its
  # certificate (tests/tools/smtp-sink)
  "openssl openssl"
  "desktop-file-validate desktop-file-utils" "gunzip gzip" "base64 coreutils" "true coreutils"
  "ffmpeg ffmpeg" "ffprobe ffmpeg"
  # the spreadsheet that opens the training CSV export with its formulas
  "soffice libreoffice-calc-nogui"
  # the CLI that checks the cloud's stored tables; the throw-away PostgreSQL
  # clusters of the cloud service's tests (outside the PATH, in the
  # server's own folder), started as the server's user when run as root
  "sqlite3 sqlite3" "initdb postgresql-15 /usr/lib/postgresql/15/bin"
  "pg_ctl postgresql-15 /usr/lib/postgresql/15/bin" "runuser util-linux"
  # the tethering tests' independent digest
  "sha1sum coreutils"
  # the keep-awake tests' private message bus
  "dbus-daemon dbus-daemon"
  # ThreadSanitizer without address randomisation (test.sh), two pinned
  # cores (scripts/ci-time.sh)
  "setarch util-linux" "taskset util-linux"
  # the test preset's compiler, libFuzzer (scripts/fuzz.sh)
  "clang clang" "clang++ clang"
  # the tsan preset's compiler
  "clang++-16 clang-16"
  # ThreadSanitizer's symbolizer
  "llvm-symbolizer-16 llvm-16"
)

me="setup-deps"

# --check: one line naming each missing command's package; no program runs.
check() {
  local row name package folder missing=() packages=()
  for row in "${COMMANDS[@]}"; do
    read -r name package folder <<<"$row"
    if [ -n "$folder" ]; then
      [ -x "$folder/$name" ] && continue
    elif command -v "$name" >/dev/null 2>&1; then
      continue
    fi
    missing+=("$name (package $package)")
    [[ " ${packages[*]-} " == *" $package "* ]] || packages+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local names="" m
  for m in "${missing[@]}"; do names+="${names:+, }$m"; done
  echo "$me: missing command(s): $names; scripts/setup-deps.sh installs them (apt-get install ${packages[*]})" >&2
  return 1
}

case "${1:-}" in
  --check) check; exit ;;
  --list) printf '%s\n' "${COMMANDS[@]}"; exit 0 ;;
  "") ;;
  *) echo "$me: unknown argument '$1' (--check, --list or none)" >&2; exit 2 ;;
esac

for row in "${COMMANDS[@]}"; do
  read -r _ package _ <<<"$row"
  # A newer Node.js already on the PATH (with its own npm) is kept.
  if [ "$package" = nodejs ] || [ "$package" = npm ]; then
    command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 && continue
  fi
  [[ " ${PACKAGES[*]} " == *" $package "* ]] || PACKAGES+=("$package")
done

# One question to dpkg for all of them; it fails when it knows some of them
# not at all (never installed), and still names the others.
installed=" $({ dpkg-query -W -f='${Package}:${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true; } |
              sed -n 's/:install ok installed$//p' | tr '\n' ' ') "
missing=()
for p in "${PACKAGES[@]}"; do
  [[ "$installed" == *" $p "* ]] || missing+=("$p")
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=()
if [ "$EUID" -ne 0 ]; then SUDO=(sudo); fi
lock_wait=${SETUP_DEPS_LOCK_WAIT:-600}
lock_poll=${SETUP_DEPS_LOCK_POLL:-5}

# apt-get with the given arguments; while another package manager (another
# set-up, unattended-upgrades) holds apt's or dpkg's lock it tries again,
# for lock_wait seconds at most. Other failures end it at once.
apt_get() {
  local deadline=$((SECONDS + lock_wait)) waiting="" out rc
  while :; do
    rc=0
    out=$("${SUDO[@]}" apt-get "$@" 2>&1) || rc=$?
    [ $rc -eq 0 ] && return 0
    if ! grep -qE 'Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock' <<<"$out"; then
      printf '%s\n' "$out" >&2
      return $rc
    fi
    if [ $SECONDS -ge $deadline ]; then
      echo "$me: apt is still locked by another package manager after ${lock_wait} s; giving up:" >&2
      printf '%s\n' "$out" >&2
      return $rc
    fi
    if [ -z "$waiting" ]; then
      echo "$me: another package manager holds apt's lock; waiting for it (at most ${lock_wait} s)"
      waiting=yes
    fi
    sleep "$lock_poll"
  done
}

echo "$me: installing ${#missing[@]} missing package(s): ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
echo "$me: done"
