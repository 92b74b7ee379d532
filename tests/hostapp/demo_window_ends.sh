#!/usr/bin/env bash
# The demo window's report comes however the host ends: the host killed on
# its own, or its whole process group hung up or terminated (the terminal
# closed), each against the demo's own services on free ports.
#   demo_window_ends.sh SOURCE BIN
set -euo pipefail
source_dir=$1 bin=$2
work=$(mktemp -d /tmp/zelvano-window.XXXXXX)
run=$work/run
trap '"$source_dir/scripts/demo-services" stop "$run"; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
"$source_dir/scripts/demo-services" start "$run" "$bin" 0 >/dev/null

# The child of PID, once it runs.
child_of() {
  local stat rest
  while :; do
    for stat in /proc/[0-9]*/stat; do
      read -r rest 2>/dev/null < "$stat" || continue
      rest=${rest##*) }
      set -- $rest
      [ "$2" = "$parent" ] && { basename "$(dirname "$stat")"; return; }
    done
    kill -0 "$parent" 2>/dev/null || return 1
  done
}

for ending in host:TERM group:HUP group:TERM; do
  out=$work/$ending.out
  QT_QPA_PLATFORM=offscreen DISPLAY=:0 setsid "$source_dir/scripts/demo-window" "$run" "$bin" >"$out" 2>&1 &
  parent=$!
  host=$(child_of) || { cat "$out"; fail "$ending: the host did not start"; }
  case $ending in
    host:*)  kill -"${ending#*:}" "$host" ;;
    group:*) kill -"${ending#*:}" -- "-$parent" ;;
  esac
  status=0
  wait "$parent" || status=$?
  [ "$status" -ne 0 ] || fail "$ending: ended with status 0"
  grep -qF "== Requests (NM_TERET)" "$out" || { cat "$out"; fail "$ending: no report"; }
  grep -qF "CAS_CONT 1001" "$out" || { cat "$out"; fail "$ending: the report has no case 1001"; }
  echo "$ending: report printed"
done
