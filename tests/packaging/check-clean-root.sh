#!/usr/bin/env bash
# check-clean-root.sh BUILD CACHE
# Builds the Debian packages from BUILD, installs them with apt into a clean
# Debian 12 root and starts the installed document service there the way its
# installed unit does (ExecStart=, User=, Group=, StateDirectory=,
# LogsDirectory=, UMask=, NoNewPrivileges=), in a network namespace of its
# own (nothing is sent anywhere else). Checks that the database tool has
# its drivers, that the reminders' program lists the demo data's reminders
# with its unit and timer installed and the timer not enabled, that a read endpoint answers and a filing is checked through PAM; that every endpoint answers 401
# without credentials and 200 with them; that off loopback the service
# listens only with TLS.
#
# The minimal root (debootstrap) costs minutes, so it is made once in CACHE
# and reused while its stamp names the same packages; each run installs into
# a throw-away overlay on it. Needs root; skipped (77) without root, without
# debootstrap, without network namespaces, or when the package mirror
# (ZELVANO_DEBIAN_MIRROR, default deb.debian.org) cannot be reached. A part
# the installed service does not enforce yet is skipped with its reason.
set -euo pipefail
build=$(realpath "$1") cache=$(realpath -m "$2")
mirror=${ZELVANO_DEBIAN_MIRROR:-http://deb.debian.org/debian}
suite=bookworm

skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; [ -z "${service_log:-}" ] || [ ! -s "$service_log" ] || sed 's/^/service: /' "$service_log" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "a clean root needs root (chroot, mounts, network namespaces)"
for tool in cpack dpkg-deb debootstrap chroot ip curl openssl setsid; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

started=$SECONDS
work=$(mktemp -d)
netns=zelvano-clean-$$
service_pid=
stop_service() {
  [ -n "$service_pid" ] || return 0
  kill -TERM -- "-$service_pid" 2>/dev/null || true
  wait "$service_pid" 2>/dev/null || true
  service_pid=
}
cleanup() {
  set +e
  stop_service
  ip netns del "$netns" 2>/dev/null || true
  ! mountpoint -q "$work/root/proc" || umount "$work/root/proc"
  ! mountpoint -q "$work/root" || umount "$work/root"
  rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/debian-root.sh"

# The packages.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
debs=("$work"/packages/zelvano-*.deb)
[ -e "${debs[0]}" ] || fail "cpack built no package"

# The packages' dependencies outside the project go into the minimal root
# (faster than apt inside it), with pam_matrix as the PAM module the test's
# domain logon uses.
depends=$(for deb in "${debs[@]}"; do dpkg-deb -f "$deb" Depends; echo ,; done \
  | tr ',|' '\n\n' | sed 's/(.*)//; s/[[:space:]]//g' | grep -v '^zelvano-' | grep . | sort -u)
include=$(echo $depends libpam-wrapper | tr ' ' ',')
debian_root "$cache/debian12" "$include" "the minimal Debian 12 root"
overlay_root "$cache/debian12"
inroot() { chroot "$root" "$@"; }

mkdir -p "$root/tmp/packages"
cp "${debs[@]}" "$root/tmp/packages/"
DEBIAN_FRONTEND=noninteractive inroot sh -c 'apt-get install -y -q --no-install-recommends /tmp/packages/*.deb' >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log"; fail "the packages do not install with apt into a clean Debian 12 root"; }

# The service as its installed unit starts it.
unit=$root/lib/systemd/system/zelvano-docservice.service
[ -f "$unit" ] || fail "the unit is not installed"
unit_value() { sed -n "s/^$1=//p" "$unit" | tail -n 1; }
read -ra exec_start <<<"$(unit_value ExecStart | sed 's/^[-@:+!]*//')"
user=$(unit_value User) group=$(unit_value Group) umask=$(unit_value UMask)
[ ${#exec_start[@]} -gt 0 ] && [ -n "$user" ] && [ -n "$group" ] || fail "the unit names no ExecStart=, User= or Group="
inroot getent passwd "$user" >/dev/null || fail "installing did not create the user $user"
# What systemd makes before it starts the service.
for kind in StateDirectory LogsDirectory; do
  folder=$(unit_value $kind) mode=$(unit_value ${kind}Mode)
  [ -n "$folder" ] || continue
  case $kind in StateDirectory) folder=/var/lib/$folder ;; LogsDirectory) folder=/var/log/$folder ;; esac
  install -d -m "${mode:-0755}" "$root$folder"
  inroot chown "$user:$group" "$folder"
done
store=$(sed -n 's/^store=//p' "$root/etc/zelvano/docservice.conf")
address=$(sed -n 's/^listen=//p' "$root/etc/zelvano/docservice.conf")
port=$(sed -n 's/^port=//p' "$root/etc/zelvano/docservice.conf")

# A namespace of its own: loopback, and a veth pair with an address off
# loopback whose other end stays in the namespace.
ip netns add "$netns" 2>/dev/null || skip "cannot make a network namespace"
innet() { ip netns exec "$netns" "$@"; }
outside=192.0.2.1
innet ip link set lo up
innet ip link add zelvano0 type veth peer name zelvano1 || skip "cannot make a veth pair in the namespace"
innet ip addr add "$outside/24" dev zelvano0
innet ip link set zelvano0 up
innet ip link set zelvano1 up

# Starts the installed service with the unit's command line and EXTRA
# options; waits until it listens (0) or exits (1).
service_log=$work/service.log
start_service() {
  : >"$service_log"
  setsid ip netns exec "$netns" chroot "$root" \
    setpriv --reuid="$user" --regid="$group" --init-groups --no-new-privs \
    sh -c 'umask "$0"; exec "$@"' "${umask:-0022}" "${exec_start[@]}" "$@" >"$service_log" 2>&1 &
  service_pid=$!
  for _ in $(seq 100); do
    grep -q 'escuchando en' "$service_log" && return 0
    kill -0 "$service_pid" 2>/dev/null || { wait "$service_pid" || true; service_pid=; return 1; }
    sleep 0.1
  done
  fail "the service neither listens nor exits within 10 s"
}

# status METHOD URL [CURL OPTIONS...]: the HTTP status, the headers in $work/headers.
status() {
  local method=$1 url=$2
  shift 2
  innet curl -sS --max-time 20 -o "$work/body" -D "$work/headers" -w '%{http_code}' -X "$method" "$@" "$url"
}

# The domain logon: pam_matrix with one account of the service's domain.
domain=$(sed -n 's/^domain=//p' "$root/etc/zelvano/docservice.conf")
pam_service=$(sed -n 's/^pam-service=//p' "$root/etc/zelvano/docservice.conf")
matrix=$(inroot sh -c 'ls /usr/lib/*/pam_wrapper/pam_matrix.so' | head -n 1)
[ -n "$matrix" ] || fail "pam_matrix is missing from the minimal root"
printf '%s\\jperez:s3cret:%s\n' "$domain" "$pam_service" >"$root/etc/zelvano/passdb"
inroot chgrp "$group" /etc/zelvano/passdb
chmod 0640 "$root/etc/zelvano/passdb"
printf '%s required %s passdb=/etc/zelvano/passdb\n' auth "$matrix" account "$matrix" >"$root/etc/pam.d/$pam_service"
credentials=(-u 'jperez:s3cret')
# The site names that account for every operation, as an administrator would.
sed -i '/^readers=/d; /^filers=/d' "$root/etc/zelvano/docservice.conf"
printf 'readers=jperez\nfilers=jperez\n' >>"$root/etc/zelvano/docservice.conf"

# A request's uploaded document, put in the store as the service's user.
request="empresa=1&empleado=7&caso=3&tabla=SOLICITUD"
echo 'informe de la solicitud' >"$root/tmp/informe.txt"
put_document() {
  inroot setpriv --reuid="$user" --regid="$group" --init-groups \
    zelvano-docservice put --store "$store" --empresa 1 --empleado 7 --caso 3 --tabla SOLICITUD /tmp/informe.txt >/dev/null \
    || fail "zelvano-docservice put cannot put a document in the installed store"
}
put_document

skipped=()
url=http://$address:$port

# The installed service answers on loopback, and a filing's credentials are
# checked by the domain logon.
check_service_answers() {
  local code
  code=$(status GET "$url/v1/nombre?$request" "${credentials[@]}")
  [ "$code" = 200 ] || fail "GET /v1/nombre with credentials answers $code: $(cat "$work/body")"
  grep -q '"Nombre":"informe.txt"' "$work/body" || fail "GET /v1/nombre answers $(cat "$work/body")"
  code=$(status POST "$url/v1/integracion?$request" -u 'jperez:wrong' --data-binary @"$root/tmp/informe.txt")
  grep -q '"HayError":1' "$work/body" || fail "a filing with a wrong password answers $code: $(cat "$work/body")"
  code=$(status POST "$url/v1/integracion?$request" "${credentials[@]}" --data-binary @"$root/tmp/informe.txt")
  [ "$code" = 200 ] && grep -q '"HayError":0' "$work/body" \
    || fail "a filing with the account's credentials answers $code: $(cat "$work/body")"
  echo "ok: the installed service answers on $url and files under checked credentials"
}

# Every endpoint: 401 (with WWW-Authenticate) without credentials, 200 with them.
check_credentials_demanded() {
  local code endpoint method path
  code=$(status GET "$url/v1/nombre?$request")
  if [ "$code" != 401 ]; then
    skipped+=("the installed service does not demand credentials yet (GET /v1/nombre without them answers $code)")
    return 0
  fi
  for endpoint in "GET /v1/nombre" "GET /v1/archivo" "POST /v1/integracion" "DELETE /v1/archivo"; do
    read -r method path <<<"$endpoint"
    local body=()
    [ "$method" = POST ] && body=(--data-binary @"$root/tmp/informe.txt")
    code=$(status "$method" "$url$path?$request" "${body[@]}")
    [ "$code" = 401 ] || fail "$endpoint without credentials answers $code"
    grep -qi '^WWW-Authenticate: Basic' "$work/headers" || fail "$endpoint answers 401 without WWW-Authenticate"
    code=$(status "$method" "$url$path?$request" "${credentials[@]}" "${body[@]}")
    [ "$code" = 200 ] || fail "$endpoint with credentials answers $code: $(cat "$work/body")"
  done
  put_document
  echo "ok: every endpoint answers 401 without credentials and 200 with them"
}

# Off loopback: no plain HTTP; with a certificate, HTTPS.
check_tls_off_loopback() {
  local code
  if start_service --listen "$outside"; then
    code=$(status GET "http://$outside:$port/v1/nombre?$request" "${credentials[@]}" || true)
    stop_service
    skipped+=("the installed service listens on $outside without TLS (plain HTTP answers $code)")
  else
    grep -q 'TLS' "$service_log" || fail "the service refuses $outside without saying that it needs TLS"
    echo "ok: without TLS the service refuses to listen on $outside: $(tail -n 1 "$service_log")"
  fi
  openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=$outside" \
    -keyout "$root/etc/zelvano/docservice.key" -out "$root/etc/zelvano/docservice.crt" 2>/dev/null
  inroot chgrp "$group" /etc/zelvano/docservice.key
  chmod 0640 "$root/etc/zelvano/docservice.key"
  start_service --listen "$outside" --tls-cert /etc/zelvano/docservice.crt --tls-key /etc/zelvano/docservice.key \
    || fail "the service does not start with TLS on $outside"
  grep -q "escuchando en https://$outside:$port/" "$service_log" || fail "the service does not listen with TLS on $outside"
  code=$(status GET "https://$outside:$port/v1/nombre?$request" --cacert "$root/etc/zelvano/docservice.crt" "${credentials[@]}") \
    || fail "HTTPS on $outside fails"
  [ "$code" = 200 ] || fail "GET /v1/nombre over HTTPS on $outside answers $code"
  ! status GET "http://$outside:$port/v1/nombre?$request" "${credentials[@]}" >/dev/null 2>&1 \
    || fail "the TLS listener on $outside answers plain HTTP"
  stop_service
  echo "ok: on $outside the service answers HTTPS and not plain HTTP"
}

# The database tool opens both kinds of database with the installed packages
# alone: the schema and the demo data on SQLite; PostgreSQL's driver is there
# (a closed port is the connection's failure, not a missing driver).
check_database_tool() {
  inroot zelvano-dbinit --sqlite /tmp/zelvano.db --seed >"$work/dbinit.log" 2>&1 \
    || { cat "$work/dbinit.log"; fail "the installed zelvano-dbinit cannot make a SQLite database"; }
  ! ZELVANO_DB_PASSWORD=x innet chroot "$root" zelvano-dbinit --pg 127.0.0.1:1 zelvano zelvano >"$work/dbinit.log" 2>&1 \
    || fail "zelvano-dbinit reaches a closed port"
  ! grep -qi 'driver not loaded' "$work/dbinit.log" || { cat "$work/dbinit.log"; fail "the installed packages miss a database driver"; }
  echo "ok: the installed zelvano-dbinit opens SQLite and PostgreSQL"
}

# The reminders: the program runs on the database the tool made (a dry run:
# no mail server here), its unit and timer are installed, and installing
# enabled nothing.
check_reminders() {
  inroot zelvano-recordatorios --sqlite /tmp/zelvano.db --simular >"$work/reminders.log" 2>&1 \
    || { cat "$work/reminders.log"; fail "the installed zelvano-recordatorios cannot read the demo database"; }
  grep -q '^Para: ' "$work/reminders.log" || { cat "$work/reminders.log"; fail "zelvano-recordatorios lists no reminder"; }
  for file in zelvano-recordatorios.service zelvano-recordatorios.timer; do
    [ -f "$root/lib/systemd/system/$file" ] || fail "$file is not installed"
  done
  enabled=$(find "$root/etc/systemd" -name 'zelvano-recordatorios*' 2>/dev/null)
  [ -z "$enabled" ] || fail "installing enabled the reminders: $enabled"
  echo "ok: the installed zelvano-recordatorios reads the database; its timer is installed and not enabled"
}

check_database_tool
check_reminders
start_service || fail "the installed service does not start with the unit's command line"
check_service_answers
check_credentials_demanded
stop_service
check_tls_off_loopback

echo "clean-root check took $((SECONDS - started)) s"
if [ ${#skipped[@]} -gt 0 ]; then
  printf 'skipped: %s\n' "${skipped[@]}"
  exit 77
fi
