#!/usr/bin/env bash
# Draws the installation's own pictures into share/images from the program's
# SVG pictures: "Spindora.jpg" (the default start picture of a ride and the
# workout info panel's picture when a workout has none) and "Spindora.png"
# (the desktop link's icon). The files are kept in the repository, so a
# build needs no drawing; run this again after changing the logo.
set -euo pipefail
cd "$(dirname "$0")/.."
out=share/images
mkdir -p "$out"
logo=src/ui/pictures/LogoBigDark.svg
icon=src/ui/pictures/Spindora.svg
ffmpeg -v error -y -f lavfi -i "color=c=0x272727:s=1280x720" -i "$logo" \
  -filter_complex "[1:v]scale=900:-1[logo];[0:v][logo]overlay=(W-w)/2:(H-h)/2" \
  -frames:v 1 -q:v 3 "$out/Spindora.jpg"
ffmpeg -v error -y -i "$icon" -vf "scale=256:256" -frames:v 1 "$out/Spindora.png"
echo "draw-install-pictures: $out/Spindora.jpg $out/Spindora.png"
