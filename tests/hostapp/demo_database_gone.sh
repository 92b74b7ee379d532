#!/usr/bin/env bash
# The demo host's scripted mode while its PostgreSQL server goes away and
# comes back: the script arrives through a pipe, so that the server can be
# crashed (pg_ctl -m immediate) and started again between two actions. Each
# action that needs the database shows one Spanish message, the form shows
# where it is, the host never aborts, and once the server is back the next
# action works. The password appears nowhere.
#   demo_database_gone.sh BIN   (ZELVANO_PG_* and ZELVANO_PG_CONTROL from ctest)
set -euo pipefail
bin=$1
read -r control_script control_dir <<<"$ZELVANO_PG_CONTROL"
ZELVANO_PG_PORT=$(cat "$ZELVANO_PG_PORT_FILE")
work=$(mktemp -d /tmp/zelvano-dbgone.XXXXXX)
host_pid=
cleanup() {
  exec 3>&- 2>/dev/null || true
  [ -z "$host_pid" ] || kill "$host_pid" 2>/dev/null || true
  "$control_script" resume "$control_dir" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- host output"; cat "$out"; exit 1; }

ZELVANO_DB_PASSWORD=$ZELVANO_PG_PASSWORD "$bin/zelvano-dbinit" --pg "$ZELVANO_PG_HOST:$ZELVANO_PG_PORT" \
  "$ZELVANO_PG_DATABASE" "$ZELVANO_PG_USER" --seed >/dev/null
mkdir -p "$work/c/Integracion" "$work/c/Velbor/Vevi/nm/wrk"
cat > "$work/host.ini" <<INI
[carga]
protocolo=POSTGRESQL
alias=$ZELVANO_PG_DATABASE
servidor=$ZELVANO_PG_HOST:$ZELVANO_PG_PORT
usuario=$ZELVANO_PG_USER
INI

out=$work/out
mkfifo "$work/script"
VELBOR_DRIVE_C=$work/c ZELVANO_HOST_CLAVE=$ZELVANO_PG_PASSWORD QT_QPA_PLATFORM=offscreen \
  "$bin/zelvano-host" --settings "$work/host.ini" --login AGOMEZ 1 --script "$work/script" >"$out" 2>"$work/err" &
host_pid=$!
exec 3>"$work/script"

. "$(dirname "$0")/host_pipe.sh"
errors_of_last() { last | grep -c '^error: ' || true; }

act load
act "select 1002"
last | grep -qF "select: record 2 de 7, CAS_CONT 1002, EST_SOLI P, BitBtnAprobar enabled" || fail "select 1002 before the crash"

"$control_script" crash "$control_dir"
act "select 1001"
[ "$(errors_of_last)" -eq 1 ] || fail "select with the server gone: not one message"
last | grep -qF "error: Se perdió la conexión con la base de datos $ZELVANO_PG_USER@$ZELVANO_PG_HOST:$ZELVANO_PG_PORT/$ZELVANO_PG_DATABASE" \
  || fail "the message does not say the connection was lost"
last | grep -qF '\nDetalle: ' || fail "the driver's text is not kept below the message"
act state
last | grep -qF "state: record 1 de 7, CAS_CONT 1001" || fail "the form does not show where the move went"
act "navigate next"
[ "$(errors_of_last)" -eq 1 ] || fail "a move with the server gone: not one message"
last | grep -qF "navigate: record 2 de 7, CAS_CONT 1002" || fail "the navigator's move is not shown"
act "navigate prior"
last | grep -qF "navigate: record 1 de 7, CAS_CONT 1001" || fail "Prior is not available after a failed move"

"$control_script" resume "$control_dir"
act "select 1002"
[ "$(errors_of_last)" -eq 0 ] || fail "the first action after the server came back failed"
last | grep -qF "select: record 2 de 7, CAS_CONT 1002, EST_SOLI P, BitBtnAprobar enabled" || fail "select after the return"
echo quit >&3
exec 3>&-
status=0
wait "$host_pid" || status=$?
host_pid=
[ "$status" -eq 0 ] || fail "the host ended with status $status"
! grep -qF -- "$ZELVANO_PG_PASSWORD" "$out" "$work/err" || fail "the password was printed"
cat "$out"
echo "PASS"
