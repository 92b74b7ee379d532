#!/usr/bin/env bash
# The demo host's decision actions end to end, with the services of the demo
# (scripts/demo-services: the seeded SQLite database, the document service
# over HTTP, the SMTP sink, PAM through pam_wrapper), on free ports.
#   demo_decisions.sh SOURCE BIN walkthrough   the demo's walkthrough and its report
#   demo_decisions.sh SOURCE BIN credentials   the confirmation and credential answers:
#     No, cancelled, a refused password, the accepted one, a second approval
#     without a prompt, an empty rejection reason
#   demo_decisions.sh SOURCE BIN keys          a rejection by keys alone (focus, key)
set -euo pipefail
source_dir=$1 bin=$2 case=$3
work=$(mktemp -d /tmp/zelvano-hostapp.XXXXXX)
run=$work/run
trap '"$source_dir/scripts/demo-services" stop "$run"; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A password that appears nowhere else, so that a leak is seen.
export ZELVANO_DEMO_PASSWORD=Kx7-prueba-Qz
"$source_dir/scripts/demo-services" start "$run" "$bin" 0 >/dev/null

out=$work/out
. "$(dirname "$0")/run_host.sh"
expect() { grep -qF -- "$1" "$out" || fail "missing line: $1"; }
expect_re() { grep -qE -- "$1" "$out" || fail "missing line: $1"; }
absent() { ! grep -qF -- "$1" "$out" || fail "unexpected: $1"; }
# Lines of the output in this order, not necessarily adjacent.
in_order() {
  local from=1 pattern found
  for pattern in "$@"; do
    found=$(PATTERN=$pattern awk -v from="$from" 'NR >= from && index($0, ENVIRON["PATTERN"]) { print NR; exit }' "$out")
    [ -n "$found" ] || fail "missing or out of order: $pattern"
    from=$((found + 1))
  done
}
state() { /usr/bin/python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute(sys.argv[2], sys.argv[3:]).fetchone()[0])' "$run/zelvano.db" "$@"; }
maillog_path=$run/c/Velbor/Vevi/nm/wrk/MailLog.txt
# The document service's filings: case, user, password received, refused.
filings() {
  /usr/bin/python3 - "$run/docservice/peticiones.jsonl" <<'PY'
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    e = json.loads(line)
    if e["Operacion"] == "integracion":
        print(f"{e['Caso']}:{e['Usuario']}:{e['ClaveRecibida']}:{e['HayError']}")
PY
}

case $case in
walkthrough)
  status=0
  "$source_dir/scripts/demo-walkthrough" "$run" "$bin" >"$out" 2>&1 || status=$?
  cat "$out"
  [ "$status" -eq 0 ] || fail "the walkthrough ended with status $status"
  # The host's trace: the refusal, the approval with its credential prompt,
  # the two rejections and each mail log.
  in_order "> approve" "error: No ha Visualizado el archivo Por Favor Verifique..." \
           "approve: record 7 de 8, CAS_CONT 1008, EST_SOLI P, BitBtnAprobar enabled, BitBtnRechazar enabled"
  # Case 1001 by keys alone: the list, the case, its detail, its document, Alt+A.
  in_order "> password ********" "> key Ctrl+G" "key: Ctrl+G -> DBGFrm" \
           "key: Ctrl+Home Down Down Down -> DBGFrm" "key: Return -> SpdBttnDocumentos" \
           "> key Space" "shell: open \"$run/c/Integracion/promesa-compraventa-1001.pdf\"" \
           "key: Space -> SpdBttnDocumentos" "> key Alt+A" \
           'confirm: "¿Confirma la aprobación de la solicitud?" answered Yes, buttons "Sí" "No"' \
           "confirm: screenshot $run/screenshots/02-confirmacion.png" \
           'credentials: Validación de Usuario shown, Usuario Windows "agomez"' \
           "credentials: password typed in EdtPass (not shown)" "credentials: Aceptar clicked" \
           "shell: open \"notepad.exe\" [$maillog_path]" "key: Alt+A -> SpdBttnDocumentos" \
           "state: record 4 de 8, CAS_CONT 1001, EST_SOLI A, BitBtnAprobar disabled, BitBtnRechazar disabled" \
           "maillog: Correo Enviado Exitosamente" \
           'confirm: "¿Confirma el rechazo de la solicitud?" answered Yes' \
           "reject: record 8 de 8, CAS_CONT 1010, EST_SOLI R, BitBtnAprobar disabled, BitBtnRechazar disabled" \
           "maillog: Correo Enviado Exitosamente" \
           "reject: record 5 de 8, CAS_CONT 1002, EST_SOLI R, BitBtnAprobar disabled, BitBtnRechazar disabled" \
           "maillog: Error Procesando (R)" "maillog: Armando Correo (R)" \
           "maillog: Enviando Correo (R): La cédula: 1020304050 no tiene parametrizada una dirección de correo válida" \
           "outbox: 1002 aviso de rechazo sin enviar desde el " \
           "resend: 1002 not sent: La cédula: 1020304050 no tiene parametrizada una dirección de correo válida"
  [ "$(grep -c '^   error: ' "$out")" -eq 1 ] || fail "an error besides the refusal was shown"
  # The preview of case 1010: what it shows, and its screenshot.
  in_order "> preview $run/screenshots/05-vista-previa-1010.png" \
           "preview: pdf cotizacion-1010.pdf, page 1 of 1, zoom 100%" \
           "preview: screenshot $run/screenshots/05-vista-previa-1010.png"
  # The list exported newest case first, as the grid shows it after the
  # decisions: the CSV's titles, its rows in that order, and the PDF.
  in_order "> key Home Ctrl+O Ctrl+O" "key: Home Ctrl+O Ctrl+O -> DBGFrm" \
           "export: $run/exportes/lista.csv, 8 rows written" "export: $run/exportes/lista.pdf, 8 rows written"
  [ "$(head -c 3 "$run/exportes/lista.csv" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "the CSV has no byte order mark"
  [ "$(/usr/bin/python3 -c 'import csv, sys; print(" ".join(r[0] + r[7] for r in csv.reader(open(sys.argv[1], newline="", encoding="utf-8-sig"))))' "$run/exportes/lista.csv")" \
    = "CasoEstado Solicitud 1010R 1009P 1008P 1007P 1004R 1003A 1002R 1001A" ] || fail "the CSV is not the list newest case first"
  [ "$(head -c 5 "$run/exportes/lista.pdf")" = "%PDF-" ] || fail "lista.pdf is not a PDF"
  # The report: rows, mail, the document service, the screenshots.
  expect_re "^   CAS_CONT 1001, COD_EMPL 1032456789, EST_SOLI A, ACT_USUA AGOMEZ, "
  expect_re "^   CAS_CONT 1010, COD_EMPL 1032456789, EST_SOLI R, ACT_USUA AGOMEZ, .*MOT_RECH La cotización no trae el NIT del contratista; adjúntela de nuevo, por favor\.$"
  expect_re "^   CAS_CONT 1002, COD_EMPL 1020304050, EST_SOLI R, ACT_USUA AGOMEZ, .*MOT_RECH El recibo de matrícula no es legible; envíe una copia escaneada\.$"
  # The demo's dates are as of the day it runs: the latest request came in
  # yesterday (case 1010), case 1008 three days before it; nothing happened
  # after today; no due date comes before its document's date.
  expect "   CAS_CONT 1008, COD_EMPL 80123456, EST_SOLI P, ACT_USUA PORTAL, ACT_HORA $(date -d '4 days ago' +%F) 15:00:00, ACT_ESTA A"
  [ "$(state "SELECT substr(MAX(FEC_INIC), 1, 10) FROM NM_TERET")" = "$(date -d yesterday +%F)" ] || fail "the latest request did not come in yesterday"
  for table in NM_TERET WF_NHTAR NM_RETCE; do
    [ "$(state "SELECT COUNT(*) FROM $table WHERE substr(ACT_HORA, 1, 10) > ?" "$(date +%F)")" = 0 ] || fail "$table has rows of a later day"
  done
  for table in NM_TERET NM_RETCE; do
    [ "$(state "SELECT COUNT(*) FROM $table WHERE substr(FEC_VENC, 1, 10) < substr(FEC_DOCU, 1, 10)")" = 0 ] || fail "$table has a due date before its document date"
  done
  expect_re "^   CAS_CONT 1001, COD_EMPL 1032456789, NRO_CONS [0-9]+, .*VAL_MONT 12500000, "
  [ "$(state "SELECT COUNT(*) FROM NM_RETCE WHERE CAS_CONT IN (1010, 1002, 1008)")" = 0 ] || fail "a withdrawal row for a rejected or pending case"
  expect_re "^   CAS_CONT 1001, RMT_CONT 2, PAD_CONT 2, COD_PROC 2, COD_ESTA 2, COD_RESP 79845123, ACT_USUA AGOMEZ, "
  expect_re "^   CAS_CONT 1010, RMT_CONT 3, PAD_CONT 3, COD_PROC 3, COD_ESTA 3, COD_RESP 79845123, ACT_USUA AGOMEZ, "
  expect_re "^   CAS_CONT 1002, RMT_CONT 3, PAD_CONT 3, COD_PROC 3, COD_ESTA 3, COD_RESP 79845123, ACT_USUA AGOMEZ, "
  [ "$(state "SELECT COUNT(*) FROM WF_NHTAR WHERE CAS_CONT = 1008")" = 1 ] || fail "a workflow row for case 1008"
  in_order "Subject: Aprobación de su solicitud de retiro de cesantías" \
           "envelope: from aprobaciones@velbor.example, to jose.munoz@correo.example" \
           "| Le informamos que su solicitud de retiro de cesantías número 1001 fue aprobada." \
           "To:      jose.munoz@correo.example" "Subject: Rechazo de su solicitud de retiro de cesantías" \
           "envelope: from aprobaciones@velbor.example, to jose.munoz@correo.example, andres.gomez@velbor.example" \
           "blind copy (envelope only, no Bcc header): andres.gomez@velbor.example"
  expect "From:    Gestión Humana Velbor <aprobaciones@velbor.example>"
  # The sink numbers the mail from 1 in arrival order; the failing notice never came.
  [ "$(ls "$run/mail/messages" | tr '\n' ' ')" = "1.json 2.json " ] || fail "the sink's files are not 1.json and 2.json"
  in_order "-- 1.json: " "Subject: Aprobación de su solicitud de retiro de cesantías" \
           "-- 2.json: " "Subject: Rechazo de su solicitud de retiro de cesantías"
  expect 'integracion caso 1001: HTTP 200, Codigo 700, Registro 1001, Usuario "agomez", password sent, "Documento integrado: promesa-compraventa-1001.pdf"'
  for c in 1001 1010 1002; do expect "borrar caso $c: HTTP 200"; done
  cmp -s "$run/docservice/store/integracion/1/1032456789/1001/VNmRetce/promesa-compraventa-1001.pdf" \
         "$source_dir/hostapp/demo/promesa-compraventa-1001.pdf" || fail "case 1001's document was not filed"
  expect 'Left in C:\Integracion: (nothing)'
  # The summary after the three decisions: what is still waiting, and its picture.
  in_order "> summary $run/screenshots/06-resumen.png" "summary: Solicitudes por estado" \
           "summary:   Pendientes | " "summary: Solicitudes pendientes por días en espera" \
           "summary: Solicitud pendiente más antigua" "summary: screenshot $run/screenshots/06-resumen.png"
  for shot in 01-solicitud-1001 02-confirmacion 02-credenciales 03-aprobada-1001 04-lista 05-vista-previa-1010 06-resumen; do
    expect "   $run/screenshots/$shot.png"
    [ "$(od -An -tx1 -N8 "$run/screenshots/$shot.png" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$shot is not a PNG"
  done
  # The password only in the walkthrough's hint, never in the host's trace.
  ! grep -qF -- "$ZELVANO_DEMO_PASSWORD" "$run/walkthrough.log" "$run/walkthrough.err" || fail "the password was printed"
  ;;

credentials)
  cat > "$work/script" <<SCRIPT
load
select 1001
document
answer no
approve
state
answer yes
cancel-credentials
approve
maillog
answer yes
password wrong-Kx7
approve
answer yes
password $ZELVANO_DEMO_PASSWORD
approve
maillog
select 1010
document
answer yes
password not-asked-Kx7
approve
select 1002
document
reason ""
answer yes
reject
state
unload
SCRIPT
  run_host
  cat "$out"
  [ "$status" -eq 0 ] || { cat "$work/err"; fail "the host ended with status $status"; }
  # No: nothing happens.
  in_order "> answer no" 'confirm: "¿Confirma la aprobación de la solicitud?" answered No' \
           "approve: record 4 de 8, CAS_CONT 1001, EST_SOLI P, BitBtnAprobar enabled" \
           "state: record 4 de 8, CAS_CONT 1001, EST_SOLI P, BitBtnAprobar enabled, BitBtnRechazar enabled"
  # Cancelled: no decision, no log.
  in_order "> cancel-credentials" "> approve" 'answered Yes' \
           'credentials: Validación de Usuario shown, Usuario Windows "agomez"' "credentials: Cancelar clicked" \
           "approve: record 4 de 8, CAS_CONT 1001, EST_SOLI P, BitBtnAprobar enabled" \
           "maillog: no file $maillog_path"
  # A refused password: the logon error, the dialog stays open and is given up.
  in_order "> password ********" "> approve" 'credentials: Validación de Usuario shown' \
           "credentials: password typed in EdtPass (not shown)" "credentials: Aceptar clicked" \
           'error: Error de inicio de Sesión \r\n' "credentials: the dialog stays open" "credentials: Cancelar clicked" \
           "approve: record 4 de 8, CAS_CONT 1001, EST_SOLI P, BitBtnAprobar enabled"
  expect_re '^error: Error de inicio de Sesión \\r\\n.+\\rPor favor verifique\.\.\.$'
  # The accepted password: approved; the dialog is shown again for it.
  in_order "> password ********" "> approve" 'credentials: Validación de Usuario shown' "credentials: Aceptar clicked" \
           "approve: record 4 de 8, CAS_CONT 1001, EST_SOLI A, BitBtnAprobar disabled, BitBtnRechazar disabled" \
           "maillog: Correo Enviado Exitosamente"
  [ "$(grep -c '^credentials: .* shown, Usuario Windows' "$out")" -eq 3 ] || fail "the dialog was not shown exactly three times"
  # A second approval asks for nothing and files with the same credentials.
  in_order "> select 1010" "> approve" "credentials: not asked; what was prepared is dropped" \
           "approve: record 8 de 8, CAS_CONT 1010, EST_SOLI A, BitBtnAprobar disabled, BitBtnRechazar disabled"
  filings=$(filings | tr '\n' ' ')
  [ "$filings" = "1001:agomez:True:0 1010:agomez:True:0 " ] || fail "filings: $filings"
  # An empty reason is refused and changes nothing.
  in_order '> reason ""' 'reason: DBMMotRech holds ""' "> reject" "error: Debe especificar el motivo de rechazo." \
           "state: record 5 de 8, CAS_CONT 1002, EST_SOLI P, BitBtnAprobar enabled, BitBtnRechazar enabled"
  [ "$(state "SELECT EST_SOLI FROM NM_TERET WHERE CAS_CONT = ?" 1002)" = P ] || fail "case 1002 changed"
  [ "$(state "SELECT COUNT(*) FROM NM_RETCE WHERE CAS_CONT IN (1001, 1010)")" = 2 ] || fail "not two withdrawal rows"
  [ "$(grep -c '^error: ' "$out")" -eq 2 ] || fail "errors besides the logon and the reason were shown"
  for secret in "$ZELVANO_DEMO_PASSWORD" wrong-Kx7 not-asked-Kx7; do
    ! grep -qF -- "$secret" "$out" "$work/err" || fail "a password was printed"
  done
  ;;

keys)
  # Case 1002 rejected by keys alone: the list, the case, its document, the
  # reason typed, Escape taking back what was typed and, with nothing to take
  # back, pressing Rechazar; Enter on the focused Rechazar, answered No and
  # then Yes. A name that no control has ends the script with the list.
  cat > "$work/script" <<'SCRIPT'
load
key Ctrl+G
key Ctrl+Home Down Down Down Down
key Return
state
key Space
key Shift+Tab
key Escape
key Shift+S i n
key Escape
key Shift+S i n Space f i r m a .
key Tab
key Tab Tab Tab Tab
answer no
key Return
state
answer yes
key Return
state
focus Nada
SCRIPT
  run_host
  cat "$out"
  [ "$status" -eq 1 ] || { cat "$work/err"; fail "the host ended with status $status, not 1"; }
  in_order "key: Ctrl+G -> DBGFrm" "key: Ctrl+Home Down Down Down Down -> DBGFrm" "key: Return -> SpdBttnDocumentos" \
           "state: record 5 de 8, CAS_CONT 1002, EST_SOLI P, BitBtnAprobar enabled, BitBtnRechazar enabled" \
           "key: Space -> SpdBttnDocumentos" "key: Shift+Tab -> DBMMotRech" \
           "> key Escape" "error: Debe especificar el motivo de rechazo." "key: Escape -> DBMMotRech" \
           "key: Shift+S i n -> DBMMotRech" "> key Escape" "key: Escape -> DBMMotRech" \
           "key: Shift+S i n Space f i r m a . -> DBMMotRech" "key: Tab -> SpdBttnDocumentos" \
           "key: Tab Tab Tab Tab -> BitBtnRechazar" \
           "> key Return" 'confirm: "¿Confirma el rechazo de la solicitud?" answered No' "key: Return -> BitBtnRechazar" \
           "state: record 5 de 8, CAS_CONT 1002, EST_SOLI P" \
           "> key Return" 'confirm: "¿Confirma el rechazo de la solicitud?" answered Yes' \
           "state: record 5 de 8, CAS_CONT 1002, EST_SOLI R, BitBtnAprobar disabled, BitBtnRechazar disabled" \
           "script:20: focus failed"
  # In tab order; the detail's scroll box is no stop of Tab, the disabled buttons neither.
  expect "focus: no control Nada can take the focus; these can: NotasVelbor, TBtnFiltro, TBtnGrilla, DBMMotRech, SpdBttnDocumentos, DBEdit1, DBCheckBox1"
  # The second Escape took back "Sin": one error, one confirmation each way.
  [ "$(grep -c '^error: ' "$out")" -eq 1 ] || fail "Escape after typing pressed Rechazar"
  absent "approv"
  [ "$(state "SELECT MOT_RECH FROM NM_TERET WHERE CAS_CONT = ?" 1002)" = "Sin firma." ] || fail "the reason recorded"
  [ "$(state "SELECT EST_SOLI FROM NM_TERET WHERE CAS_CONT = ?" 1001)" = P ] || fail "case 1001 changed"
  # A key that is none ends the script before any key is sent.
  printf 'load\nkey Tab Ctrl+Nada\n' >"$work/script"
  run_host
  [ "$status" -eq 1 ] || fail "a key that is none: status $status"
  in_order "key: Ctrl+Nada is not a key (Return, Alt+R, Shift+Tab, Escape, ...)" "script:2: key failed"
  absent "key: Tab"
  ;;

*) echo "usage: demo_decisions.sh SOURCE BIN walkthrough|credentials|keys" >&2; exit 2 ;;
esac
echo "ok: demo decisions ($case)"
