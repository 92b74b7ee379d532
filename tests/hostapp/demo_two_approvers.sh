#!/usr/bin/env bash
# Two demo hosts, two approvers' sessions, on one SQLite file, each with the
# request list open and only its first packet read (the file holds more
# requests than a packet): each decides a request of its own while the
# other's list is open and after the other decided, and both then approve
# the same request at once, which gives one withdrawal and one workflow
# step: the other decision is refused because the request changed.
# Each host has a drive C: of its own (downloaded documents, mail log).
#   demo_two_approvers.sh SOURCE BIN
set -euo pipefail
source_dir=$1 bin=$2
work=$(mktemp -d /tmp/zelvano-two-approvers.XXXXXX)
run=$work/run
pids=()
cleanup() {
  exec 3>&- 4>&- 2>/dev/null || true
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$source_dir/scripts/demo-services" stop "$run" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for h in a b; do echo "--- host $h output"; cat "$work/out-$h" 2>/dev/null || true; echo "--- host $h errors"; cat "$work/err-$h" 2>/dev/null || true; done
  exit 1
}

export ZELVANO_DEMO_PASSWORD=Kx7-dos-Qz
"$source_dir/scripts/demo-services" start "$run" "$bin" 0 >/dev/null
db=$run/zelvano.db
state() { /usr/bin/python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute(sys.argv[2], sys.argv[3:]).fetchone()[0])' "$db" "$@"; }
# zelvano-dbinit left the file in WAL mode, which a list read blocks no writer in.
[ "$(state "PRAGMA journal_mode")" = wal ] || fail "the file is not in WAL mode"

# 300 more pending requests of company 1 (copies of case 1009) for another
# responsible, whose requests the list shows after those of AGOMEZ: each
# list reads its first packet of 100, AGOMEZ's requests among them, and stops.
/usr/bin/python3 - "$db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
def copy(table, where, **values):
    columns = [c[1] for c in db.execute(f"PRAGMA table_info({table})")]
    values["CAS_CONT"] = "?"
    chosen = ", ".join(str(values.get(c, c)) for c in columns)
    for case in range(5001, 5301):
        db.execute(f"INSERT INTO {table} ({', '.join(columns)}) SELECT {chosen} FROM {table} WHERE {where}", (case,))
with db:
    copy("NM_TERET", "COD_EMPR = 1 AND CAS_CONT = 1009")
    copy("WF_NHTAR", "COD_EMPR = 1 AND CAS_CONT = 1009 AND RMT_CONT = 1", COD_RESP=80123456)
PY
[ "$(state "SELECT COUNT(*) FROM NM_TERET WHERE COD_EMPR = 1")" -gt 300 ] || fail "the requests were not added"
cp -a "$run/c" "$run/c-b"

# Host a reads its script from file descriptor 3, host b from 4.
start_host() {
  local name=$1 drive=$2 fd=$3
  mkfifo "$work/script-$name"
  (
    . "$run/env.sh"
    export VELBOR_DRIVE_C=$drive
    QT_QPA_PLATFORM=offscreen exec "$bin/zelvano-host" --settings "$run/host.ini" --login AGOMEZ 1 \
      --script "$work/script-$name"
  ) >"$work/out-$name" 2>"$work/err-$name" &
  pids+=($!)
  eval "exec $fd>\"\$work/script-$name\""
}
start_host a "$run/c" 3
start_host b "$run/c-b" 4
fd_of() { [ "$1" = a ] && echo 3 || echo 4; }
pid_of() { [ "$1" = a ] && echo "${pids[0]}" || echo "${pids[1]}"; }

# send HOST ACTION...: the actions, then "identity", whose echo comes once
# they are done. await HOST: waits for that echo; last HOST: what the host
# printed since the send.
declare -A sent_at
send() {
  local host=$1; shift
  sent_at[$host]=$(wc -l <"$work/out-$host")
  printf '%s\n' "$@" identity >&"$(fd_of "$host")"
}
last() { tail -n +$((sent_at[$1] + 1)) "$work/out-$1" | sed '/^> identity$/,$d'; }
await() {
  local host=$1 _
  for _ in $(seq 600); do
    tail -n +$((sent_at[$host] + 1)) "$work/out-$host" | grep -qx '> identity' && return 0
    kill -0 "$(pid_of "$host")" 2>/dev/null || fail "host $host ended"
    sleep 0.1
  done
  fail "no answer from host $host"
}
act() { send "$@"; await "$1"; }
expect() { grep -qF -- "$2" <<<"$(last "$1")" || fail "host $1 did not print: $2"; }
decided() {
  [ "$(state "SELECT EST_SOLI FROM NM_TERET WHERE COD_EMPR = 1 AND CAS_CONT = ?" "$1")" = "$2" ] \
    || fail "case $1 is not $2 after $3's decision"
}

act a load
act b load

# Each decides while the other's list is open ("de 100+": it has read its
# first packet and has more to read); from the second decision on, the other
# has written since this list was read.
act a "select 1010" document "reason \"Falta la cotización firmada.\"" "answer yes" reject maillog
expect a "select: record 8 de 100+, CAS_CONT 1010, EST_SOLI P"
expect a "maillog: Correo Enviado Exitosamente"
decided 1010 R a
act b "select 1002" document "reason \"El recibo no es legible.\"" "answer yes" reject maillog
expect b "select: record 5 de 100+, CAS_CONT 1002, EST_SOLI P"
expect b "maillog: Enviando Correo (R): La cédula: 1020304050 no tiene parametrizada una dirección de correo válida"
decided 1002 R b
act a "select 1008" document "answer yes" "password $ZELVANO_DEMO_PASSWORD" approve maillog
expect a "select: record 7 de 100+, CAS_CONT 1008, EST_SOLI P"
expect a "maillog: Enviando Correo (A): La cédula: 80123456 no tiene parametrizado el campo Mail Box"
decided 1008 A a

# Both approve 1001 at once, each with its document opened first.
act a "select 1001" document
expect a "select: record 4 de 100+, CAS_CONT 1001, EST_SOLI P"
act b "select 1001" document
expect b "select: record 4 de 100+, CAS_CONT 1001, EST_SOLI P"
withdrawals_before=$(state "SELECT COUNT(*) FROM NM_RETCE")
send a "answer yes" approve maillog
send b "answer yes" "password $ZELVANO_DEMO_PASSWORD" approve maillog
await a
await b
decided 1001 A "both hosts'"
[ $(( $(state "SELECT COUNT(*) FROM NM_RETCE") - withdrawals_before )) -eq 1 ] || fail "not one withdrawal"
[ "$(state "SELECT COUNT(*) FROM NM_RETCE WHERE COD_EMPR = 1 AND CAS_CONT = 1001")" = 1 ] || fail "not one withdrawal of 1001"
[ "$(state "SELECT COUNT(*) FROM WF_NHTAR WHERE COD_EMPR = 1 AND CAS_CONT = 1001 AND RMT_CONT = 2")" = 1 ] \
  || fail "not one approval step of 1001"
# One recorded it and sent its notice, the other was refused and recorded nothing.
outcomes=$( (last a; last b) | grep -E '^maillog: ' | sort)
[ "$outcomes" = "maillog: Correo Enviado Exitosamente
maillog: Error Procesando (A): El registro fue modificado o eliminado por otro usuario." ] \
  || fail "the race's outcomes: $outcomes"

for fd in 3 4; do echo quit >&"$fd"; done
exec 3>&- 4>&-
for i in 0 1; do
  status=0
  wait "${pids[$i]}" || status=$?
  [ "$status" -eq 0 ] || fail "a host ended with status $status"
done
pids=()
! grep -qiF "database is locked" "$work"/out-* "$work"/err-* || fail "a decision found the database locked"
for h in a b; do echo "--- host $h"; cat "$work/out-$h"; done
echo "ok: two approvers on one file"
