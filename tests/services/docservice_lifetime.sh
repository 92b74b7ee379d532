#!/usr/bin/env bash
# The document service that docservice.sh runs a test with is up and has
# written its URL while the test's command runs, and is gone once the command
# ends, however it ends; docservice.sh exits as the command did.
#   docservice_lifetime.sh DIR PROGRAM MAX_BYTES PRELOAD PAM_SERVICE_DIR DEEPBIND
set -euo pipefail
here=$(dirname "$0")
dir=$1

for expected in 0 3; do
  status=0
  "$here/docservice.sh" run "$@" \
    sh -c 'test -s "$1/url" && kill -0 "$(cat "$1/pid")" && cp "$1/pid" "$1/seen" && exit "$2"' sh "$dir" "$expected" \
    || status=$?
  if [ "$status" != "$expected" ]; then
    echo "the test's command ended with $expected, docservice.sh with $status" >&2
    exit 1
  fi
  pid=$(cat "$dir/seen")
  # Gone, or a zombie that its new parent has yet to reap.
  if [[ $(ps -o stat= -p "$pid" 2>/dev/null) == [^Z]* ]]; then
    echo "the document service $pid still runs after its test" >&2
    exit 1
  fi
done
echo "the document service ran exactly as long as its test"
