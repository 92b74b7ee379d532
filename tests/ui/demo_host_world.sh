# Sourced by the demo host's scripted tests of the approval form. In $work:
# the seeded SQLite database, drive C: with C:\Integracion\Documentos\ (the
# folder route of company 2, whose documents put_document places there) and
# the host's settings; run_script runs the host on $work/script as HZUNIGA of
# company 2 on the offscreen display, prints what it printed into $work/out
# and fails when it ends badly or shows an error. Needs $host, $dbinit,
# $docservice, $work and fail.
"$dbinit" --sqlite "$work/zelvano.db" --seed >/dev/null
export VELBOR_DRIVE_C=$work/c
mkdir -p "$work/c/Integracion/Documentos"
cat > "$work/host.ini" <<INI
[carga]
protocolo=SQLITE
alias=$work/zelvano.db
version=7.1;2024-05-01
INI

# put_document CASE NAME FILE (the employee of cases 2001 and 2002)
put_document() {
  "$docservice" put --store "$work/c/Integracion/Documentos" --empresa 2 --empleado 43987654 --caso "$1" \
    --tabla VNmRetce --nombre "$2" "$3" >/dev/null
}

run_script() {
  local status=0
  QT_QPA_PLATFORM=offscreen ZELVANO_SHELL_PROGRAM=xdg-open \
    "$host" --login HZUNIGA 2 --settings "$work/host.ini" --script "$work/script" >"$work/out" 2>"$work/err" || status=$?
  cat "$work/out"
  [ "$status" -eq 0 ] || { cat "$work/err"; fail "the host ended with status $status"; }
  ! grep -q '^error:' "$work/out" || fail "an error was shown"
}
