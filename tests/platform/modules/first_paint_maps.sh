#!/bin/sh
# The program's start, to its first painted window, through its set-up (the
# log's "Finished 2n Part of Init": the window paints before its pages are
# built) and two seconds on, in a data root with one rider: it loads neither
# the system's OpenGL driver nor the web, media or device modules (the first
# window draws no OpenGL and shows no web page, video or device). Needs an X
# server (DISPLAY).
# usage: first_paint_maps.sh PROGRAM RIDERS_FILE
program=$1
riders=$2
home=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
mkdir -p "$home/run" "$home/Documents/Spindora"
chmod 700 "$home/run"
printf '\357\273\277<?xml version="1.0" ?>\r\n<Spindora>\r\n  <SpindoraConfig>\r\n    <ConfigEntry key="ShowCompressedView" value="false"/>\r\n  </SpindoraConfig>\r\n</Spindora>\r\n' \
  > "$home/Documents/Spindora/Spindora.sptc"
cp "$riders" "$home/Documents/Spindora/Spindora.spcc"
HOME=$home XDG_RUNTIME_DIR=$home/run XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
  QT_QPA_PLATFORM=xcb SPINDORA_REPORT_FIRST_PAINT=1 "$program" simulate > /dev/null 2> "$home/stderr" &
pid=$!
i=0
while ! grep -q "^first paint" "$home/stderr"; do
  if ! kill -0 "$pid" 2>/dev/null || [ $i -ge 1800 ]; then
    echo "no first paint"; tail -20 "$home/stderr"; exit 1
  fi
  sleep 0.1; i=$((i + 1))
done
while ! cat "$home"/Documents/Spindora/logs/*.log 2>/dev/null | grep -q "Finished 2n Part of Init"; do
  if ! kill -0 "$pid" 2>/dev/null || [ $i -ge 3600 ]; then
    echo "no set-up"; tail -20 "$home/stderr"; exit 1
  fi
  sleep 0.1; i=$((i + 1))
done
sleep 2
mapped=$(awk '{print $6}' "/proc/$pid/maps" | grep '\.so' | sort -u)
echo "$(echo "$mapped" | wc -l) shared objects mapped"
offenders=$(echo "$mapped" | grep -E 'libGLX_mesa|_dri\.so|libLLVM|libEGL_mesa|spindora-(web|media|bluetooth|ant|tether-bt)\.so')
if [ -n "$offenders" ]; then
  echo "loaded at the start:"; echo "$offenders"; exit 1
fi
exit 0
