#!/usr/bin/env bash
# The demo host's scripted mode opening the approval form's document preview:
# case 2001 (company 2, whose folder route is "C:\Integracion\Documentos\")
# carries the demo's PDF, which the preview shows and which is stored in
# C:\Integracion as a viewing stores it; case 2002 has none, which the
# preview says. Nothing goes to the shell. The screenshot stays in the
# build folder.
#   demo_host_preview.sh HOST DBINIT DOCSERVICE PDF SCREENSHOT_DIR
set -euo pipefail
host=$1 dbinit=$2 docservice=$3 pdf=$4 shots=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_host_world.sh"
put_document 2001 promesa.pdf "$pdf"

cat > "$work/script" <<SCRIPT
load
select 2001
preview $shots/zelvano-host-preview.png
select 2002
preview
unload
SCRIPT

run_script
grep -q '^shell:' "$work/out" && fail "the shell was asked to open something"

expect() { grep -qxE -- "$1" "$work/out" || fail "missing line: $1"; }
expect 'preview: pdf promesa.pdf, page 1 of 1, zoom 100%'
expect "preview: screenshot $shots/zelvano-host-preview.png [0-9]+x[0-9]+"
expect 'preview: notice "No hay archivos adjuntos para esta persona."'
cmp -s "$work/c/Integracion/promesa.pdf" "$pdf" || fail "the document was not stored in C:\\Integracion"
[ "$(od -An -tx1 -N8 "$shots/zelvano-host-preview.png" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the screenshot is not a PNG"
echo "ok: demo host preview script"
