#!/usr/bin/env bash
# The demo host's scripted mode driving the approval form as a user would:
# select a request by case number, move with the navigator, filter by
# example, open the request's document (its folder route: company 2 keeps its
# documents under RUT_CONT "C:\Integracion\Documentos\"), clear the filter and
# save a screenshot. The shell call is printed, nothing is started.
#   demo_host_document.sh HOST DBINIT DOCSERVICE SCREENSHOT_DIR
set -euo pipefail
host=$1 dbinit=$2 docservice=$3 shots=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_host_world.sh"
printf '%%PDF-1.4 escritura\n' > "$work/escritura.pdf"
put_document 2001 'C:\Escaneos\escritura.pdf' "$work/escritura.pdf"

cat > "$work/script" <<SCRIPT
load
select 2002
navigate first
navigate last
filter EST_SOLI=p
view grid
view detail
document
screenshot $shots/zelvano-host-document.png
filter
select 2001
unload
SCRIPT

run_script

expect() { grep -qE -- "$1" "$work/out" || fail "missing line: $1"; }
expect '^select: record [12] de 2, CAS_CONT 2002, EST_SOLI A, BitBtnAprobar disabled, BitBtnRechazar disabled$'
expect '^navigate: record 1 de 2, CAS_CONT 200[12], '
expect '^navigate: record 2 de 2, CAS_CONT 200[12], '
expect '^filter: record 1 de 1, CAS_CONT 2001, EST_SOLI P, BitBtnAprobar enabled, BitBtnRechazar enabled$'
expect '^view: grid$'
expect '^document: SpdBttnDocumentos clicked$'
stored=$work/c/Integracion/escritura.pdf
grep -qxF "shell: open \"$stored\" [] -> xdg-open $stored" "$work/out" || fail "the shell call was not printed"
cmp -s "$stored" "$work/escritura.pdf" || fail "the document was not stored in C:\\Integracion"
expect '^filter: record 1 de 2, '
expect '^select: record [12] de 2, CAS_CONT 2001, EST_SOLI P, BitBtnAprobar enabled'
expect "^screenshot: $shots/zelvano-host-document.png [0-9]+x[0-9]+$"
[ "$(od -An -tx1 -N8 "$shots/zelvano-host-document.png" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the screenshot is not a PNG"
echo "ok: demo host document script"
