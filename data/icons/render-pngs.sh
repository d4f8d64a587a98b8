#!/usr/bin/env bash
# Draws the PNG icons of the hicolor theme from their SVG drawings. The PNGs
# are committed, so the build needs no SVG renderer; run this again after
# changing a drawing (needs rsvg-convert, Debian package librsvg2-bin).
#   data/icons/render-pngs.sh
set -euo pipefail
cd "$(dirname "$0")/hicolor"
for drawing in scalable/*/*.svg; do
  context=$(basename "$(dirname "$drawing")")
  name=$(basename "$drawing" .svg)
  for side in 16 32 48 64 128 256; do
    mkdir -p "${side}x${side}/$context"
    rsvg-convert --width "$side" --height "$side" "$drawing" --output "${side}x${side}/$context/$name.png"
  done
done
