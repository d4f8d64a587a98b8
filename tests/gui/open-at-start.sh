#!/usr/bin/env bash
# A patch file named on the command line, as the desktop starts the program
# for a double-clicked file, under a name that is not valid UTF-8 (file names
# on Linux are bytes): the window tests' command-line suite, then the program
# itself, whose caption must name the file.
#   open-at-start.sh GUI_TESTS TONALIS1 PATCH
set -euo pipefail
gui_tests=$1 program=$2 patch=$3
with_xvfb="$(cd "$(dirname "$0")/../../scripts" && pwd)/with-xvfb.sh"
folder=$(mktemp -d "${TMPDIR:-/tmp}/tonalis1-open-at-start.XXXXXX")
trap 'rm -rf "$folder"' EXIT
# A space, "é" in UTF-8, and a byte that begins no UTF-8 character.
name="$folder/$(printf 'bell \303\251 \377.tnw')"
cp "$patch" "$name"

"$with_xvfb" "$gui_tests" --gtest_filter='CommandLine.*' "$name"

export HOME=$folder XDG_CONFIG_HOME=$folder/config PULSE_SERVER=unix:$folder/no-sound-server
"$with_xvfb" bash -c '
  "$1" "$2" 2> "$3/stderr" &
  program=$!
  # The window shows first as Untitled, then the file opens: wait for it,
  # however slow a sanitized build on a busy machine.
  for _ in $(seq 300); do
    title=$(xdotool search --name " - Tonalis1\$" getwindowname 2> /dev/null) || title=
    case "$title" in *bell*) break ;; esac
    sleep 0.1
  done
  kill $program; wait $program 2> /dev/null || true
  printf "%s\n" "$title" > "$3/title"
' opened "$program" "$name" "$folder"
title=$(cat "$folder/title")
case "$title" in
  *"bell é "*".tnw - Tonalis1") ;;
  *) echo "the window shows \"$title\", not the file named on its command line"; cat "$folder/stderr"; exit 1 ;;
esac
if grep -q "couldn't be converted" "$folder/stderr"; then
  echo "the file name was dropped:"; cat "$folder/stderr"; exit 1
fi
