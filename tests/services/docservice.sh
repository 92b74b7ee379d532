#!/usr/bin/env bash
# Runs a test with a document service of its own, on a free loopback port,
# with PAM answered by pam_wrapper and pam_matrix: the service starts just
# before the test's command and stops when it ends, so that it holds its
# pam_wrapper folder (one of a few dozen of the machine) only that long.
#   docservice.sh run DIR PROGRAM MAX_BYTES PRELOAD PAM_SERVICE_DIR DEEPBIND COMMAND [ARGS...]
# exits as COMMAND did, or 1 when the service did not start. DIR receives the
# store, the URL file "url", the request log and the service's own output
# (service.log).
set -euo pipefail

# Gone, or a zombie waiting for whoever adopted it to reap it.
running() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [[ $state != Z* ]]
}

stop() {
  local dir=$1
  if [ -f "$dir/pid" ]; then
    local pid
    pid=$(cat "$dir/pid")
    if kill "$pid" 2>/dev/null; then
      for _ in $(seq 50); do running "$pid" || break; sleep 0.1; done
    fi
    rm -f "$dir/pid"
  fi
}

# The service in the background; true once it has written its URL.
start() {
  local dir=$1 program=$2 max_bytes=$3 preload=$4 pam_services=$5 deepbind=$6
  stop "$dir"
  rm -rf "$dir"
  mkdir -p "$dir/store/integracion"
  local deepbind_env=()
  [ "$deepbind" = 1 ] || deepbind_env=(PAM_WRAPPER_DISABLE_DEEPBIND=1 UID_WRAPPER_DISABLE_DEEPBIND=1)
  env LD_PRELOAD="$preload" PAM_WRAPPER=1 PAM_WRAPPER_SERVICE_DIR="$pam_services" \
      ZELVANO_PAM_SERVICE=zelvano "${deepbind_env[@]}" \
      "$program" serve --store "$dir/store" --port 0 --max-bytes "$max_bytes" \
      --ready-file "$dir/url" --request-log "$dir/peticiones.jsonl" \
      --readers "${ZELVANO_DOCSERVICE_ACCOUNT_USER:-zelvano-docs}" --filers "${ZELVANO_TEST_WINDOWS_USER:-}" \
      >"$dir/service.log" 2>&1 </dev/null &
  echo $! >"$dir/pid"
  for _ in $(seq 100); do
    [ -s "$dir/url" ] && return 0
    running "$(cat "$dir/pid")" || break
    sleep 0.1
  done
  echo "docservice: did not start" >&2
  cat "$dir/service.log" >&2
  return 1
}

if [ "${1:-}" != run ] || [ $# -lt 8 ]; then
  echo "usage: docservice.sh run DIR PROGRAM MAX_BYTES PRELOAD PAM_SERVICE_DIR DEEPBIND COMMAND [ARGS...]" >&2
  exit 2
fi
dir=$2
trap 'stop "$dir"' EXIT
start "${@:2:6}" || exit 1
shift 7
status=0
"$@" || status=$?
exit "$status"
