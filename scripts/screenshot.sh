#!/usr/bin/env bash
# Photographs the window: starts tonalis1 on a virtual display, types the
# pitch 220, runs "Create" and saves the picture.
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
import -window "$window" "$output"
echo "screenshot.sh: wrote $output"
