#!/usr/bin/env bash
# bench_approval_killed.sh BENCH_APPROVAL
# The services bench_approval starts (its SMTP sink and document service)
# end with it also when it is killed (SIGKILL), so that none keeps running
# and holding the output the benchmark shared with them.
set -euo pipefail
bench=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

"$bench" 100000 >/dev/null 2>&1 &
pid=$!
children=
for _ in $(seq 300); do
  children=$(pgrep -P "$pid" | tr '\n' ' ' || true)
  [ "$(wc -w <<<"$children")" -ge 2 ] && break
  kill -0 "$pid" 2>/dev/null || fail "bench_approval ended before its services started"
  sleep 0.1
done
[ "$(wc -w <<<"$children")" -ge 2 ] || { kill -9 "$pid"; fail "bench_approval started no services within 30 s"; }
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
for _ in $(seq 100); do
  left=
  for child in $children; do
    state=$(ps -o stat= -p "$child" 2>/dev/null || true)
    [ -n "$state" ] && [[ $state != Z* ]] && left+=" $child"
  done
  [ -z "$left" ] && { echo "ok: the services ($children) ended with the killed benchmark"; exit 0; }
  sleep 0.1
done
kill $left 2>/dev/null || true
fail "the services$left outlived the killed benchmark"
