#!/usr/bin/env bash
# Runs a command against a private, headless PulseAudio server, then stops the
# server again, whether the command passed or not:
#   scripts/with-pulse.sh COMMAND [ARGS...]
#
# The server's only sink is a null sink in the program's own sound format
# (22050 Hz, signed 16-bit, mono) and its monitor is the default source, so
# what is played comes back from a recording bit for bit. Its runtime folder
# is a fresh temporary one, so it never meets the user's own sound server.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi

runtime=$(mktemp -d "${TMPDIR:-/tmp}/tonalis1-pulse.XXXXXX")
server_pid=
command_pid=

stop_server() {
  if [ -n "$command_pid" ]; then
    kill "$command_pid" 2>/dev/null || true
  fi
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap stop_server EXIT
# A test runner's timeout ends this script with a signal: stop the server then too.
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# norewinds: an idle null sink otherwise sleeps in 2-second blocks, so a new
# stream could wait that long to start, and rewinding would overwrite its first
# samples with silence on the monitor. The matching format keeps PulseAudio
# from resampling, which would break bit-exact comparisons.
cat > "$runtime/test.pa" <<'PA'
load-module module-null-sink sink_name=test_sink rate=22050 format=s16le channels=1 channel_map=mono norewinds=1
load-module module-native-protocol-unix auth-anonymous=1
set-default-sink test_sink
set-default-source test_sink.monitor
PA

export XDG_RUNTIME_DIR="$runtime"
export PULSE_RUNTIME_PATH="$runtime/pulse"
export PULSE_SERVER="unix:$runtime/pulse/native"
# The user's saved client settings (cookie, autospawn) must not get involved.
export PULSE_CLIENTCONFIG=/dev/null
export HOME="$runtime"

# -n: no default.pa, so no stream-restore module brings back saved volumes.
pulseaudio --daemonize=no -n -F "$runtime/test.pa" --exit-idle-time=-1 \
  --use-pid-file=no --log-target="file:$runtime/pulse.log" </dev/null >/dev/null 2>&1 &
server_pid=$!

ready=
for _ in $(seq 250); do
  if pactl info >/dev/null 2>&1; then ready=1; break; fi
  if ! kill -0 "$server_pid" 2>/dev/null; then break; fi
  sleep 0.02
done
if [ -z "$ready" ]; then
  echo "$0: the PulseAudio server did not start; its log follows" >&2
  cat "$runtime/pulse.log" >&2 2>/dev/null || true
  exit 1
fi

# Not exec, and in the background: the traps must still stop the server once
# the command is done, and a signal must not wait for the command to end.
"$@" &
command_pid=$!
status=0
wait "$command_pid" || status=$?
command_pid=
exit "$status"
