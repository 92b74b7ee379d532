#!/usr/bin/env bash
# The demo host's scripted history of a request, with the services of the
# demo (scripts/demo-services) on free ports: the history of a request
# decided before, then that of a request before and after the script
# approves it, one row a line, newest first.
#   demo_history.sh SOURCE BIN
set -euo pipefail
source_dir=$1 bin=$2
work=$(mktemp -d /tmp/zelvano-history.XXXXXX)
run=$work/run
trap '"$source_dir/scripts/demo-services" stop "$run"; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

export ZELVANO_DEMO_PASSWORD=Kx7-historial-Qz
"$source_dir/scripts/demo-services" start "$run" "$bin" 0 >/dev/null

out=$work/out
. "$(dirname "$0")/run_host.sh"
date_re='[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}'
today=$(date +%d/%m/%Y)

cat > "$work/script" <<SCRIPT
load
select 1004
history
select 1001
history
document
answer yes
password $ZELVANO_DEMO_PASSWORD
approve
history
unload
SCRIPT
run_host
cat "$out"
[ "$status" -eq 0 ] || { cat "$work/err"; fail "the host ended with status $status"; }

titles='^history: Fecha [|] Responsable [|] Nombre Responsable [|] Estado [|] Motivo [|] Usuario$'
# Case 1004, rejected before: the rejection with its reason, then the request's registration.
in_order '^> history$' '^history: Caso 1004, 2 rows$' "$titles" \
         "^history: $date_re [|] 52345678 [|] Lucía Martínez Ibáñez [|] Rechazada [|] La cotización no trae el NIT del contratista; adjúntela de nuevo, por favor[.] [|] LMARTINE$" \
         "^history: $date_re [|] 52345678 [|] Lucía Martínez Ibáñez [|] Pendiente [|]  [|] PORTAL$"
# Case 1001 before and after its approval: the approval comes first, dated today.
in_order '^> select 1001$' '^> history$' '^history: Caso 1001, 1 row$' "$titles" \
         "^history: $date_re [|] 79845123 [|] Andrés Felipe Gómez Peña [|] Pendiente [|]  [|] PORTAL$" \
         '^> approve$' '^approve: .*CAS_CONT 1001, EST_SOLI A' '^> history$' '^history: Caso 1001, 2 rows$' "$titles" \
         "^history: $today [0-9:]{8} [|] 79845123 [|] Andrés Felipe Gómez Peña [|] Aprobada [|]  [|] AGOMEZ$" \
         "^history: $date_re [|] 79845123 [|] Andrés Felipe Gómez Peña [|] Pendiente [|]  [|] PORTAL$"
[ "$(grep -c '^history: Caso' "$out")" -eq 3 ] || fail "not three histories"
! grep -q '^error: ' "$out" || fail "an error was shown"
! grep -qF -- "$ZELVANO_DEMO_PASSWORD" "$out" "$work/err" || fail "the password was printed"
echo "ok: demo history"
