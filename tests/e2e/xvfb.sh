#!/usr/bin/env bash
# Runs a program on a real X server of its own: a fresh Xvfb, which picks a
# free display number itself and tells it on a pipe once it accepts
# clients, and the program on Qt's xcb platform. The server stops when the
# program ends, however it ends; the program's status is the script's.
#   xvfb.sh PROGRAM [ARGS...]
set -euo pipefail
work=$(mktemp -d /tmp/zelvano-xvfb.XXXXXX)
mkfifo "$work/display"
xvfb=
cleanup() {
  [ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
display=
read -r display <"$work/display" || true
if [ -z "$display" ]; then
  echo "xvfb.sh: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
status=0
DISPLAY=:$display QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
