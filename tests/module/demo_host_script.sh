#!/usr/bin/env bash
# Runs the demo host's scripted mode on the offscreen display: load, resize,
# globals, identity, screenshot, unload, a second load and unload. Checks what
# it prints (the password never), and that the screenshot is a PNG of the
# size it reported.
#   demo_host_script.sh HOST_PROGRAM DBINIT_PROGRAM
set -euo pipefail
host=$1 dbinit=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$dbinit" --sqlite "$work/zelvano-test.db" --seed >/dev/null

cat > "$work/host.ini" <<INI
[carga]
protocolo=SQLITE
alias=$work/zelvano-test.db
servidor=srv01
usuario=appuser
clave=Pw-no-debe-verse
filtro=COD_EMPL 15 "AND A.COD_EMPL = 15"
version=7.1;2024-05-01
INI
cat > "$work/script" <<SCRIPT
# a walk through the host's sequence
load
resize 1000 700
globals
identity
screenshot $work/shot.png
unload
load
unload
SCRIPT

status=0
QT_QPA_PLATFORM=offscreen "$host" --login jperez 7 --settings "$work/host.ini" --script "$work/script" \
  >"$work/out" 2>"$work/err" || status=$?
cat "$work/out"
fail() { echo "FAIL: $*"; exit 1; }
[ "$status" -eq 0 ] || { cat "$work/err"; fail "the host ended with status $status"; }

expect() { grep -qxF -- "$1" "$work/out" || fail "missing line: $1"; }
expect 'host: user jperez, company 7, module '"$(dirname "$host")"'/CZelvano.so, platform offscreen'
expect 'globals: gStProtocolo = "SQLITE"'
expect 'globals: gStParSrv = "srv01"'
expect 'globals: gStParPas = "********"'
expect 'globals: gStParEmp = "7"'
expect 'globals: gStParHpv = "AND A.COD_EMPL = 15"'
expect 'globals: gSlParams = ["COD_EMPL", "15", "AND A.COD_EMPL = 15"]'
expect 'globals: gStVersionCliente = "7.1"'
expect 'globals: gStFechaCliente = "2024-05-01"'
expect 'globals: gStNombProg = "VZelvano"'
expect 'globals: gStCodiUsua = "jperez"'
expect 'globals: Application.Tag = 7'
expect 'identity: getServerGuidNet = {099CD934-8515-4791-A87E-728A2C37B617}'
expect 'identity: getServerPublicTW = 7d30a9e5f21c84b0'
! grep -q 'Pw-no-debe-verse' "$work/out" "$work/err" || fail "the password was printed"

[ "$(grep -c '^load: handle 0x[0-9a-f]*, embedded TFrmZelvano "GESTION ADMON. DE REC. HUMANOS - Nómina - Aprobación Retiro Cesantías Fondo" ' "$work/out")" -eq 2 ] \
  || fail "two loads should embed the approval form"
[ "$(grep -c '^unload: the module window is released$' "$work/out")" -eq 2 ] || fail "two unloads should release the window"
grep -q '^error:' "$work/out" && fail "an error was shown"

# The module window follows the host's central area.
resize=$(grep '^resize: ' "$work/out")
[[ $resize =~ ^resize:\ host\ 1000x700,\ area\ ([0-9]+x[0-9]+),\ module\ window\ ([0-9]+x[0-9]+)$ ]] \
  || fail "unexpected resize line: $resize"
[ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[2]}" ] || fail "the module window does not fill the area"
area=${BASH_REMATCH[1]}

# The screenshot: a PNG whose header has the size of the area.
expect "screenshot: $work/shot.png $area"
[ "$(od -An -tx1 -N8 "$work/shot.png" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the screenshot is not a PNG"
width=$((16#$(od -An -tx1 -j16 -N4 "$work/shot.png" | tr -d ' \n')))
height=$((16#$(od -An -tx1 -j20 -N4 "$work/shot.png" | tr -d ' \n')))
[ "${width}x${height}" = "$area" ] || fail "the PNG is ${width}x${height}, not $area"
echo "ok: demo host script"
