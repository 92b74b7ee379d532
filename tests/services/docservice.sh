#!/usr/bin/env bash
# Starts or stops the document service for a test run, on a free loopback
# port, with PAM answered by pam_wrapper and pam_matrix.
#   docservice.sh start DIR PROGRAM MAX_BYTES PRELOAD PAM_SERVICE_DIR DEEPBIND
#   docservice.sh stop DIR
# DIR receives the store, the URL file "url", the request log and the
# service's own output (service.log).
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

case ${1:-} in
  start)
    dir=$2 program=$3 max_bytes=$4 preload=$5 pam_services=$6 deepbind=$7
    stop "$dir"
    rm -rf "$dir"
    mkdir -p "$dir/store/integracion"
    deepbind_env=()
    [ "$deepbind" = 1 ] || deepbind_env=(PAM_WRAPPER_DISABLE_DEEPBIND=1)
    env LD_PRELOAD="$preload" PAM_WRAPPER=1 PAM_WRAPPER_SERVICE_DIR="$pam_services" \
        ZELVANO_PAM_SERVICE=zelvano "${deepbind_env[@]}" \
        "$program" serve --store "$dir/store" --port 0 --max-bytes "$max_bytes" \
        --ready-file "$dir/url" --request-log "$dir/peticiones.jsonl" \
        >"$dir/service.log" 2>&1 </dev/null &
    echo $! >"$dir/pid"
    for _ in $(seq 100); do
      if [ -s "$dir/url" ]; then
        echo "docservice: $(cat "$dir/url")"
        exit 0
      fi
      running "$(cat "$dir/pid")" || break
      sleep 0.1
    done
    echo "docservice: did not start" >&2
    cat "$dir/service.log" >&2
    stop "$dir"
    exit 1
    ;;
  stop)
    stop "$2"
    [ -f "$2/service.log" ] && echo "docservice: log in $2/service.log"
    exit 0
    ;;
  *)
    echo "usage: docservice.sh start DIR PROGRAM MAX_BYTES PRELOAD PAM_SERVICE_DIR DEEPBIND | stop DIR" >&2
    exit 2
    ;;
esac
