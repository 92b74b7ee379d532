# Sourced by the scripted-host tests: run_host runs the demo host as AGOMEZ of
# company 1 on the script $work/script with the demo's services of $run
# (scripts/demo-services), its output in $out and its errors in $work/err;
# status holds how it ended. in_order checks that lines of $out come in the
# order given, each the next line matching its extended regular expression.
run_host() {
  status=0
  (
    . "$run/env.sh"
    QT_QPA_PLATFORM=offscreen exec "$bin/zelvano-host" --settings "$run/host.ini" --login AGOMEZ 1 --script "$work/script"
  ) >"$out" 2>"$work/err" || status=$?
}

in_order() {
  local from=1 pattern found
  for pattern in "$@"; do
    found=$(tail -n +"$from" "$out" | grep -nE -m1 -- "$pattern" | cut -d: -f1) || true
    [ -n "$found" ] || fail "missing or out of order: $pattern"
    from=$((from + found))
  done
}
