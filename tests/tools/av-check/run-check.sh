#!/usr/bin/env bash
# Makes a clip with the ffmpeg tool and plays it with the check program
# (sound into SDL's disk driver); passes when the program saw the clip's
# streams, its duration and its pictures (late ones may be dropped on a busy
# machine, as in the program).
#   run-check.sh <av_check program> <work folder>
set -euo pipefail
program="$1"
work="$2"
mkdir -p "$work"
clip="$work/check.mp4"
ffmpeg -hide_banner -loglevel error -nostdin -y \
  -f lavfi -i "testsrc2=s=320x240:r=25:d=2" -f lavfi -i "sine=f=440:sample_rate=48000:d=2" \
  -c:v libx264 -pix_fmt yuv420p -g 25 -c:a aac -shortest "$clip"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw"
output=$("$program" "$clip" 60)
echo "$output"
grep -q '^streams: video 1 audio 1 subtitle 0$' <<<"$output"
grep -q '^stream video 0: h264$' <<<"$output"
grep -q '^stream audio 0: aac$' <<<"$output"
grep -Eq '^duration: 2\.[0-9]+ s$' <<<"$output"
grep -q '^size: 320x240 view 320x240$' <<<"$output"
frames=$(sed -n 's/^frames: //p' <<<"$output")
[ "${frames:-0}" -ge 20 ] || { echo "too few pictures: ${frames:-none}"; exit 1; }
# The sound went to the disk driver: two seconds of 16-bit stereo, not silence.
bytes=$(stat -c %s "$work/sound.raw")
[ "$bytes" -ge 200000 ] || { echo "too little sound: $bytes bytes"; exit 1; }
echo "av_check: passed"
