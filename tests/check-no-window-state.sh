#!/usr/bin/env bash
# Checks that none of the programs or shared objects given carries the
# window's sound model (engine/SoundModel.h): the plugin and the renderer work
# on copies of a design, and linking the model would bring its globals and
# their buffers along, allocated as soon as a host or a shell loads them.
set -euo pipefail
model='outWave|mixWave|partials|formWindow|renderThreadCount|specAmp|specY|envAmp|pitchY|pitchRatio|timeEnv|specCount|envCount|pitchCount|timeCount'
status=0
for file in "$@"; do
  found=$(nm -C "$file" | awk 'NF == 3 { print $3 }' | grep -xE "$model" | sort -u | tr '\n' ' ' || true)
  if [ -n "$found" ]; then
    echo "$file carries the window's sound model: $found"
    status=1
  fi
done
[ $status -ne 0 ] || echo "no window state in: $*"
exit $status
