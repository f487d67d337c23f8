#!/usr/bin/env bash
# The content pack: deterministic, archives that Python's zipfile accepts,
# a download list xmllint accepts, media ffprobe reads.
set -euo pipefail
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$script" "$work/a"
python3 "$script" "$work/b"
sums() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
diff <(sums "$work/a") <(sums "$work/b")
for archive in "$work"/a/downloads/*.zip; do python3 -m zipfile -t "$archive" >/dev/null; done
unzip -p "$work/a/downloads/Spindora.dlst.zip" | xmllint --noout -
[ "$(sed -n 3p "$work/a/installer/Spindora.version.win")" = "<programVersion>0.9.1</programVersion>" ]
(cd "$work/a/installer" && sha256sum -c SpindoraWin32.exe.sha256 >/dev/null)
[ "$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 \
      "$work/a/downloads/media/freeVideo/MTB/Trail Climb_H265.mp4")" = hevc ]
[ "$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 \
      "$work/a/downloads/media/freeMedia/Music/Pack Song One.mp3")" = mp3 ]
echo "content pack ok"
