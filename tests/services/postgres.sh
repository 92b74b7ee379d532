#!/usr/bin/env bash
# postgres.sh start DIR PORT [DATABASE...]: a throw-away PostgreSQL 15 cluster
# in DIR, listening on 127.0.0.1:PORT, with the role the tests use and the
# database zelvano_test, and each DATABASE named, all owned by that role; a
# PORT of 0 takes a free one below the ephemeral range. DIR/port holds the
# port it listens on. postgres.sh stop DIR stops it and removes it.
# postgres.sh crash DIR: the server goes away at once, as a crash or a pulled
# cable leaves its clients (pg_ctl -m immediate); resume DIR starts it again
# on the same port.
set -euo pipefail
action=$1 dir=$2 port=${3:-}
databases=(zelvano_test "${@:4}")
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)

# initdb refuses to run as root: run the server as the postgres user then.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then (cd /tmp && runuser -u postgres -- "$@"); else "$@"; fi
}

stop() {
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$pgbin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
}

serve() {
  as_owner "$pgbin/pg_ctl" -D "$1/data" -l "$1/server.log" -w -t 60 \
    -o "-p $port -k $1/sock -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=60" start >/dev/null
}

case $action in
start)
  stop
  rm -rf "$dir"
  # The postgres user cannot enter /root or a checkout below it: keep the
  # cluster in /tmp and point DIR at it.
  real=$(mktemp -d /tmp/zelvano-pg.XXXXXX)
  mkdir -p "$(dirname "$dir")" && ln -sfn "$real" "$dir"
  mkdir "$real/sock"
  [ "$(id -u)" -eq 0 ] && chown -R postgres:postgres "$real"
  as_owner "$pgbin/initdb" -D "$real/data" -U postgres -E UTF8 --locale=C.UTF-8 \
    --auth-local=trust --auth-host=scram-sha-256 >"$real/initdb.log"
  if [ "$port" = 0 ]; then
    # A free port below the kernel's ephemeral range (32768-60999), so that
    # no outgoing connection takes it while the server is away between crash
    # and resume; another run may take the one tried first, hence a few tries.
    for _ in $(seq 20); do
      port=$((26000 + RANDOM % 6000))
      serve "$real" 2>/dev/null && break
      port=0
    done
    [ "$port" != 0 ] || { echo "postgres.sh: no free port found" >&2; exit 1; }
  else
    serve "$real"
  fi
  echo "$port" > "$real/port"
  statements=(-c "CREATE ROLE zelvano_test LOGIN CREATEROLE PASSWORD 'zelvano_pw'")
  for database in "${databases[@]}"; do
    statements+=(-c "CREATE DATABASE $database OWNER zelvano_test")
  done
  as_owner psql -h "$real/sock" -p "$port" -U postgres -v ON_ERROR_STOP=1 -q "${statements[@]}"
  echo "postgres listening on 127.0.0.1:$port"
  ;;
crash)
  as_owner "$pgbin/pg_ctl" -D "$(readlink -f "$dir")/data" -m immediate -w stop >/dev/null
  ;;
resume)
  port=$(cat "$dir/port")
  serve "$(readlink -f "$dir")"
  ;;
stop)
  if [ -e "$dir" ]; then
    real=$(readlink -f "$dir")
    stop
    rm -rf "$real" "$dir"
  fi
  ;;
esac
