#!/usr/bin/env bash
# Runs a command on a private virtual X display, as the GUI tests need:
#   scripts/with-xvfb.sh COMMAND [ARGS...]
# -noreset keeps the lock-key state between clients; no accessibility bus and
# the X11 backend of GTK, so nothing waits for a desktop session.
set -euo pipefail
export NO_AT_BRIDGE=1 GDK_BACKEND=x11
# XVFB_SERVER_ARGS adds to the server's options: "-r" turns key auto-repeat off.
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset ${XVFB_SERVER_ARGS:-}" "$@"
