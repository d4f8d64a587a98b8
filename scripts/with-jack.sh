#!/usr/bin/env bash
# Runs a command against a private JACK server on the dummy driver (no sound
# card needed), then stops the server again, whether the command passed or
# not:
#   scripts/with-jack.sh [-r RATE] [-p PERIOD] [-n NAME] COMMAND [ARGS...]
#
# The server has monitor ports, so what is played on system:playback_1 can
# be recorded from system:monitor_1 bit for bit. Its name is fixed (default
# tonalis1-test): JACK keeps a registry of only eight servers, and a server
# that died with a client attached keeps its slot until a server of the same
# name starts again. JACK_DEFAULT_SERVER points every client at it.
set -euo pipefail

rate=22050
period=128
name=tonalis1-test
while [ $# -gt 0 ]; do
  case "$1" in
    -r) rate=$2; shift 2 ;;
    -p) period=$2; shift 2 ;;
    -n) name=$2; shift 2 ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "usage: $0 [-r RATE] [-p PERIOD] [-n NAME] COMMAND [ARGS...]" >&2
  exit 2
fi

log=$(mktemp "${TMPDIR:-/tmp}/tonalis1-jack.XXXXXX")
server_pid=
command_pid=

stop_server() {
  if [ -n "$command_pid" ]; then
    kill "$command_pid" 2>/dev/null || true
    wait "$command_pid" 2>/dev/null || true
  fi
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -f "$log"
}
trap stop_server EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

export JACK_DEFAULT_SERVER="$name"
export JACK_NO_START_SERVER=1
# -r before -d would mean "no realtime"; after -d dummy it is the rate.
jackd -n "$name" -d dummy -r "$rate" -p "$period" -m </dev/null >"$log" 2>&1 &
server_pid=$!

if ! jack_wait -s "$name" -w -t 10 >/dev/null 2>&1; then
  echo "$0: the JACK server did not start; its log follows" >&2
  cat "$log" >&2 || true
  exit 1
fi

"$@" &
command_pid=$!
status=0
wait "$command_pid" || status=$?
command_pid=
exit "$status"
