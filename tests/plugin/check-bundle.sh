#!/usr/bin/env bash
# Checks the plugin's bundle given as $1 as a host would find it: its Turtle
# files against the installed LV2 vocabularies, and a shared object that shows hosts
# nothing but lv2_descriptor and carries none of the window's state.
set -euo pipefail
bundle=$1
fail() { echo "$*"; exit 1; }
command -v lv2_validate > /dev/null || fail "lv2_validate is missing (lv2-dev)"
command -v sord_validate > /dev/null || fail "sord_validate is missing (sordi), which lv2_validate needs"

report=$(lv2_validate "$bundle"/*.ttl 2>&1) || fail "$report"
grep -q "Found 0 errors" <<< "$report" || fail "$report"

exported=$(nm -D --defined-only "$bundle/tonalis1.so" | awk '{print $3}')
[ "$exported" = lv2_descriptor ] || fail "the shared object exports more than lv2_descriptor: $exported"
state=$("$(dirname "$0")/../check-no-window-state.sh" "$bundle/tonalis1.so") || fail "$state"
echo "bundle valid: $(ls "$bundle" | tr '\n' ' ')"
