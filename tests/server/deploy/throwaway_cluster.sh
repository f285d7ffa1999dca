# Sourced by the deployment tests: a private PostgreSQL 15 cluster on a free
# loopback port, stopped and removed by stop_cluster (call it from the
# caller's EXIT trap).
#
#   start_cluster DIR      initdb in DIR/cluster, start; sets cluster_port and
#                          cluster_superuser_url (password in PGPASSWORD)
#   stop_cluster DIR
#   make_scratch NAME      a scratch folder in $scratch, removed on exit with
#                          the cluster in $scratch/pg and the gateway whose
#                          pid the test puts in $gateway_pid
# shellcheck shell=bash

pg_bin=${REVODIVI_PG_BIN:-/usr/lib/postgresql/15/bin}

# The server refuses to run as root.
as_pg_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

cluster_port_is_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

start_cluster() {
  local dir=$1 password attempt
  mkdir -p "$dir"
  [ "$(id -u)" -ne 0 ] || chown postgres: "$dir"
  chmod 700 "$dir"
  password=$(openssl rand -hex 16)
  printf '%s\n' "$password" >"$dir/pwfile"
  [ "$(id -u)" -ne 0 ] || chown postgres: "$dir/pwfile"
  as_pg_owner "$pg_bin/initdb" -D "$dir/cluster" -U postgres --pwfile="$dir/pwfile" \
    --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; return 1; }
  rm -f "$dir/pwfile"
  # A port found free may be taken before the server binds it.
  for attempt in 1 2 3 4 5; do
    cluster_port=$((20000 + RANDOM % 40000))
    cluster_port_is_free "$cluster_port" || continue
    if as_pg_owner "$pg_bin/pg_ctl" -D "$dir/cluster" -w -t 60 -l "$dir/postgres.log" \
         -o "-c listen_addresses=127.0.0.1 -c port=$cluster_port -c unix_socket_directories='' -c fsync=off" \
         start >"$dir/pg_ctl.log" 2>&1; then
      export PGPASSWORD=$password
      # shellcheck disable=SC2034 # read by the test that sources this file
      cluster_superuser_url="postgresql://postgres@127.0.0.1:$cluster_port"
      return 0
    fi
    echo "throwaway_cluster: start $attempt failed" >&2
  done
  cat "$dir/postgres.log" >&2 || true
  return 1
}

stop_cluster() {
  local dir=$1
  if [ -f "$dir/cluster/postmaster.pid" ]; then
    as_pg_owner "$pg_bin/pg_ctl" -D "$dir/cluster" -m immediate -w stop >/dev/null 2>&1 || true
  fi
}

# psql against URL with the superuser's password; extra arguments follow.
cluster_psql() {
  local url=$1
  shift
  "$pg_bin/psql" "$url" -X -q -t -A -v ON_ERROR_STOP=1 "$@"
}

make_scratch() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  # The cluster's owner (postgres, when the test runs as root) passes through.
  chmod 711 "$scratch"
  gateway_pid=""
  trap remove_scratch EXIT
}

remove_scratch() {
  if [ -n "$gateway_pid" ]; then
    kill "$gateway_pid" 2>/dev/null || true
    wait "$gateway_pid" 2>/dev/null || true
  fi
  stop_cluster "$scratch/pg"
  rm -rf "$scratch"
}
