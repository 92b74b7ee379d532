# Sourced by the scripted-host tests whose script is a pipe (file descriptor
# 3) that the test writes as it goes, the host's output in $out and its
# process in $host_pid; the test defines fail.
#   act ACTION...   sends the actions, then "identity", whose echo comes only
#                   once they and everything they showed are done; a host that
#                   ends meanwhile fails the test
#   last            what the last act printed, up to that echo
lines_before=0
act() {
  lines_before=$(wc -l <"$out")
  printf '%s\n' "$@" identity >&3
  local _
  for _ in $(seq 600); do
    last_all | grep -qx '> identity' && return 0
    kill -0 "$host_pid" 2>/dev/null || fail "the host ended during: $*"
    sleep 0.1
  done
  fail "no answer to: $*"
}
last_all() { tail -n +$((lines_before + 1)) "$out"; }
last() { last_all | sed '/^> identity$/,$d'; }
