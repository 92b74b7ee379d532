#!/usr/bin/env bash
# The demo host's scripted "outbox" and "resend" while the demo's SMTP sink is
# stopped and started again: the script arrives through a pipe, so that the
# sink can go away and come back between two actions. Two decisions taken
# with the sink stopped keep their notices; "outbox" lists them, "resend"
# says why they are still pending, and once the sink is back it sends each
# once; then nothing is pending.
#   demo_outbox.sh SOURCE BIN
set -euo pipefail
source_dir=$1 bin=$2
work=$(mktemp -d /tmp/zelvano-outbox.XXXXXX)
run=$work/run
host_pid=
sink_pid=
cleanup() {
  exec 3>&- 2>/dev/null || true
  [ -z "$host_pid" ] || kill "$host_pid" 2>/dev/null || true
  [ -z "$sink_pid" ] || kill "$sink_pid" 2>/dev/null || true
  "$source_dir/scripts/demo-services" stop "$run" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
out=$work/out
fail() { echo "FAIL: $*"; echo "--- host output"; cat "$out"; exit 1; }

export ZELVANO_DEMO_PASSWORD=Kx7-aviso-Qz
"$source_dir/scripts/demo-services" start "$run" "$bin" 0 >/dev/null
port=$(sed -n 's/^PORT=\([0-9]*\).*/\1/p' "$run/c/Velbor/Version/Textos.ini")
port_open() { /usr/bin/python3 -c 'import socket, sys; s = socket.socket(); s.settimeout(0.2); sys.exit(s.connect_ex(("127.0.0.1", int(sys.argv[1]))))' "$port"; }

stop_sink() {
  local pid
  pid=$(cat "$run/mail/pid")
  kill "$pid"
  for _ in $(seq 50); do port_open || return 0; sleep 0.1; done
  fail "the SMTP sink did not stop"
}
# A loaded machine may miss the sink's start-up time once: a few tries.
start_sink() {
  local _try
  for _try in 1 2 3; do
    /usr/bin/python3 "$source_dir/tests/services/smtp_server.py" serve "$run/mail" "$port" \
      aprobaciones@velbor.example Buzon.2024 >>"$run/mail/server.log" 2>&1 </dev/null &
    sink_pid=$!
    for _ in $(seq 100); do
      port_open && return 0
      kill -0 "$sink_pid" 2>/dev/null || break
      sleep 0.1
    done
  done
  fail "the SMTP sink did not start again"
}

mkfifo "$work/script"
(
  . "$run/env.sh"
  QT_QPA_PLATFORM=offscreen exec "$bin/zelvano-host" --settings "$run/host.ini" --login AGOMEZ 1 --script "$work/script"
) >"$out" 2>"$work/err" &
host_pid=$!
exec 3>"$work/script"

. "$(dirname "$0")/host_pipe.sh"
expect() { last | grep -qxF -- "$1" || fail "missing line: $1"; }
expect_re() { last | grep -qE -- "$1" || fail "missing line: $1"; }
count() { last | grep -c -- "$1" || true; }

act load outbox
expect "outbox: No hay avisos pendientes de envío."

stop_sink
act "select 1010" document "reason \"Falta la cotización firmada.\"" "answer yes" reject maillog
expect_re "^maillog: Enviando Correo \(R\): Error Conectando al SMTP :\\\\rNo se pudo conectar a 127.0.0.1:$port: "
act "select 1001" document "answer yes" "password $ZELVANO_DEMO_PASSWORD" approve maillog
expect_re "^maillog: Enviando Correo \(A\): Error Conectando al SMTP :"

act outbox
expect_re "^outbox: 1010 aviso de rechazo sin enviar desde el [0-9/]+ [0-9:]+\. Último error: Error Conectando al SMTP : No se pudo conectar a 127\.0\.0\.1:$port: "
expect_re "^outbox: 1001 aviso de aprobación sin enviar desde el "
[ "$(count '^outbox: ')" -eq 2 ] || fail "not two pending notices"

act resend
expect_re "^resend: 1010 not sent: Error Conectando al SMTP : No se pudo conectar a 127\.0\.0\.1:$port: "
expect_re "^resend: 1001 not sent: Error Conectando al SMTP : "
[ -z "$(ls "$run/mail/messages")" ] || fail "mail arrived while the sink was stopped"

start_sink
act resend
expect "resend: 1010 sent"
expect "resend: 1001 sent"
[ "$(count '^resend: ')" -eq 2 ] || fail "not one line per notice"
act resend outbox
expect "resend: No hay avisos pendientes de envío."
expect "outbox: No hay avisos pendientes de envío."

echo quit >&3
exec 3>&-
status=0
wait "$host_pid" || status=$?
host_pid=
[ "$status" -eq 0 ] || { cat "$work/err"; fail "the host ended with status $status"; }
# Each notice arrived once.
[ "$(ls "$run/mail/messages" | tr '\n' ' ')" = "1.json 2.json " ] || fail "the sink did not get two mails"
subjects=$(/usr/bin/python3 -c 'import json, sys; print(" | ".join(sorted(json.load(open(f))["decoded"]["subject"] for f in sys.argv[1:])))' "$run"/mail/messages/*.json)
[ "$subjects" = "Aprobación de su solicitud de retiro de cesantías | Rechazo de su solicitud de retiro de cesantías" ] \
  || fail "the mails are not the two notices: $subjects"
! grep -qF -- "$ZELVANO_DEMO_PASSWORD" "$out" "$work/err" || fail "the password was printed"
cat "$out"
echo "ok: demo outbox"
