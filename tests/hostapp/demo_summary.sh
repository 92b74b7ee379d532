#!/usr/bin/env bash
# The demo host's scripted summary of the company's requests, with the
# services of the demo (scripts/demo-services) on free ports: the requests
# by state, the pending ones by days waiting and type (the demo's requests
# are dated from yesterday back), and the oldest pending one; then the
# summary again after the script approves that oldest request.
#   demo_summary.sh SOURCE BIN
set -euo pipefail
source_dir=$1 bin=$2
work=$(mktemp -d /tmp/zelvano-summary.XXXXXX)
run=$work/run
trap '"$source_dir/scripts/demo-services" stop "$run"; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

export ZELVANO_DEMO_PASSWORD=Kx7-resumen-Qz
"$source_dir/scripts/demo-services" start "$run" "$bin" 0 >/dev/null

out=$work/out
. "$(dirname "$0")/run_host.sh"

cat > "$work/script" <<SCRIPT
load
summary $work/summary.png
select 1001
document
answer yes
password $ZELVANO_DEMO_PASSWORD
approve
summary
unload
SCRIPT
run_host
cat "$out"
[ "$status" -eq 0 ] || { cat "$work/err"; fail "the host ended with status $status"; }

states='^summary:   Estado [|] Solicitudes$'
ranges='^summary:   Días en espera [|] Parcial [|] Definitivo [|] Sin tipo [|] Total$'
oldest='^summary:   Caso [|] Identificación [|] Nombre Empleado [|] Fecha de Solicitud [|] Días en espera [|] Tipo Retiro$'
# What the seed holds for company 1, as its own statements count it.
db=$run/zelvano.db
count() { /usr/bin/python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute(sys.argv[2]).fetchone()[0])' "$db" "$1"; }
pending=$(count "SELECT COUNT(*) FROM NM_TERET WHERE COD_EMPR = 1 AND EST_SOLI = 'P'")
approved=$(count "SELECT COUNT(*) FROM NM_TERET WHERE COD_EMPR = 1 AND EST_SOLI = 'A'")
in_order '^> summary ' '^summary: Solicitudes por estado$' "$states" \
         "^summary:   Pendientes [|] $((pending + 1))$" "^summary:   Aprobadas [|] $((approved - 1))$" \
         '^summary: Solicitudes pendientes por días en espera$' "$ranges" '^summary:   0-2 [|] ' \
         '^summary:   Más de 20 [|] ' '^summary: Solicitud pendiente más antigua$' "$oldest" \
         '^summary:   1001 [|] 1032456789 [|] ' "^summary: screenshot $work/summary.png [0-9]+x[0-9]+$" \
         '^> approve$' '^approve: .*CAS_CONT 1001, EST_SOLI A' \
         '^> summary$' "^summary:   Pendientes [|] $pending$" "^summary:   Aprobadas [|] $approved$" \
         '^summary:   1002 [|] '
[ -s "$work/summary.png" ] || fail "no picture of the summary"
! grep -q '^error: ' "$out" || fail "an error was shown"
echo "ok: demo summary"
