#!/usr/bin/env bash
# Photographs the window: starts tonalis1 on a virtual display, types the
# pitch 220, runs "Create", draws a fade on the waveform panel's time
# envelope, turns Play Keys on and holds a chord on the computer keys (lit on
# the piano strip), and saves the picture.
#   scripts/screenshot.sh [PROGRAM] [OUTPUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/app/tonalis1}
output=${2:-docs/screenshot.png}
[ -x "$program" ] || { echo "screenshot.sh: build the program first (make)" >&2; exit 1; }

if [ -z "${TONALIS1_ON_XVFB:-}" ]; then
  TONALIS1_ON_XVFB=1 exec scripts/with-xvfb.sh "$0" "$program" "$output"
fi

# Settings of this run stay in a folder of their own.
scratch=$(mktemp -d)
trap 'kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; rm -rf "$scratch"' EXIT
export HOME=$scratch XDG_CONFIG_HOME=$scratch/config

"$program" 2>&1 &
app=$!
window=$(xdotool search --sync --onlyvisible --name "Tonalis1" | head -n 1)
xdotool windowfocus --sync "$window"
sleep 0.5
# The pitch box has the focus first: replace its text; Enter runs "Create".
xdotool key --window "$window" ctrl+a
xdotool type --window "$window" --delay 50 "220"
xdotool key --window "$window" Return
sleep 1.5
# A fade over the waveform panel, found by its colours: the first row of the
# picture with the panel's black frame and the orange envelope on it.
import -window "$window" "$scratch/before.png"
top=$(convert "$scratch/before.png" -fill none -fuzz 2% -fill white +opaque "#E67800" -fill black -opaque "#E67800" \
        -negate -trim -format '%Y' info: 2>/dev/null | tr -d '+' || true)
if [ -n "$top" ] && [ "$top" -gt 0 ]; then
  xdotool mousemove --window "$window" 20 $((top + 8)) mousedown 1
  for x in 120 220 320 420 520 607; do
    xdotool mousemove --window "$window" "$x" $((top + 8 + (x - 20) * 80 / 587))
    sleep 0.05
  done
  xdotool mouseup 1
  sleep 0.3
  xdotool mousemove --window "$window" 300 80
  sleep 1
fi
# C3, E3 and G3, held while the picture is taken.
xdotool key --window "$window" ctrl+k
sleep 0.3
xdotool keydown z keydown c keydown b
sleep 0.4
import -window "$window" "$output"
xdotool keyup z keyup c keyup b
echo "screenshot.sh: wrote $output"
