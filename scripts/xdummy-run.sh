#!/usr/bin/env bash
# Runs a command on a private Xorg server whose single X screen RandR splits
# into monitors side by side, so that the program sees several monitors as
# on a desk (Xvfb's RandR keeps one monitor per screen, and windows moved
# between X screens cannot come back).
#
#   xdummy-run.sh <W>x<H> [<W>x<H>...] -- <command> [args...]
#
# The monitors stand left to right, top-aligned. The server runs the "dummy"
# video driver (xserver-xorg-video-dummy), listens on no network port, is
# always stopped at the end, and the command's exit code is returned.
# Xorg reads an absolute -config path only when run as root (CI and the
# development machine are); other users get a clear message.
set -uo pipefail

me=$(basename "$0")
fail() { echo "$me: $*" >&2; exit 2; }

monitors=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  [[ "$1" =~ ^[0-9]+x[0-9]+$ ]] || fail "monitor size '$1' is not <width>x<height>"
  monitors+=("$1")
  shift
done
[ "${1:-}" = "--" ] || fail "usage: $me <W>x<H> [<W>x<H>...] -- <command> [args...]"
shift
[ ${#monitors[@]} -gt 0 ] || fail "no monitor given"
[ $# -gt 0 ] || fail "no command given"
for tool in Xorg xrandr cvt; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup-deps.sh installs it)"
done
[ "$(id -u)" -eq 0 ] || fail "Xorg takes a configuration file outside /etc/X11 only from root; run as root"

# The screen holds all monitors side by side.
width=0
height=0
for m in "${monitors[@]}"; do
  w=${m%x*} h=${m#*x}
  width=$((width + w))
  [ "$h" -gt "$height" ] && height=$h
done
# The dummy driver only offers modes it is given; a low refresh keeps the
# pixel clock within its limit at large sizes.
modeline=$(cvt "$width" "$height" 30 | sed -n 's/^Modeline "[^"]*"/Modeline "spindora"/p')
[ -n "$modeline" ] || fail "cvt gave no mode for ${width}x${height}"

dir=$(mktemp -d "${TMPDIR:-/tmp}/xdummy.XXXXXX") || fail "no temporary folder"
mkdir "$dir/conf.d"
cat >"$dir/xorg.conf" <<EOF
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  $modeline
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual $width $height
    Modes "spindora"
  EndSubSection
EndSection
EOF

xpid=
stop() {
  if [ -n "$xpid" ] && kill -0 "$xpid" 2>/dev/null; then
    kill "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

serverFailed() {
  echo "$me: the Xorg server $*; the end of its log:" >&2
  tail -n 25 "$dir/Xorg.log" >&2 2>/dev/null || echo "(no log written)" >&2
  exit 2
}

# The server picks a free display itself and writes its number once it
# accepts clients. It shares the console's terminal and never switches it,
# so a desktop running beside it stays where it is.
Xorg -displayfd 3 -config "$dir/xorg.conf" -configdir "$dir/conf.d" -noreset -nolisten tcp -sharevts -novtswitch \
     -logfile "$dir/Xorg.log" 3>"$dir/display" >"$dir/Xorg.out" 2>&1 &
xpid=$!
for _ in $(seq 200); do
  [ -s "$dir/display" ] && break
  kill -0 "$xpid" 2>/dev/null || serverFailed "stopped at its start"
  sleep 0.1
done
[ -s "$dir/display" ] || serverFailed "did not answer within 20 s"
export DISPLAY=":$(head -n 1 "$dir/display")"

rr() { xrandr "$@" >>"$dir/xrandr.out" 2>&1 || { cat "$dir/xrandr.out" >&2; serverFailed "refused 'xrandr $*'"; }; }
output=$(xrandr --query | awk '/ connected/ { print $1; exit }')
[ -n "$output" ] || serverFailed "offers no connected output"
rr --output "$output" --mode spindora
# Physical sizes at 96 dots per inch, so that each monitor scales by 1.
x=0
i=0
for m in "${monitors[@]}"; do
  w=${m%x*} h=${m#*x}
  owner=none
  [ $i -eq 0 ] && owner=$output
  rr --setmonitor "M$i" "$w/$((w * 254 / 960))x$h/$((h * 254 / 960))+$x+0" "$owner"
  x=$((x + w))
  i=$((i + 1))
done

"$@"
