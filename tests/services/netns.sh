#!/usr/bin/env bash
# Runs a test in a network namespace of its own whose loopback interface also
# holds the address ADDR, which is not a loopback address: the test can serve
# and connect off loopback while nothing it sends leaves the namespace.
#   netns.sh ADDR PROGRAM [ARG...]
# Exits 77 (the test is skipped) when this machine cannot make one.
set -euo pipefail
addr=$1
shift
if ! unshare -rn true 2>/dev/null; then
  echo "SKIP: no network namespace of its own can be made here (unshare -rn fails)"
  exit 77
fi
exec unshare -rn sh -c '
  ip link set lo up && ip addr add "$0/32" dev lo || { echo "SKIP: the namespace gets no address $0"; exit 77; }
  exec "$@"' "$addr" "$@"
