#!/usr/bin/env bash
# Starts a complete local backend: a PostgreSQL 15 cluster of its own on
# loopback, the migrations, the demo data and the revodivi-gateway. Prints the
# base URL, the anonymous key and a fresh pair code for the terminal.
#
# Usage: start-local-backend.sh [options]
#   --gateway PATH     the revodivi-gateway executable (default: $REVODIVI_GATEWAY_BIN,
#                      else the newest build/*/server/revodivi-gateway)
#   --port N           gateway port on 127.0.0.1 (default 54321; 0 picks a free one)
#   --pg-port N        PostgreSQL port to try first (default: a free one)
#   --data-dir DIR     keep the database cluster in DIR and reuse it on the next start
#                      (default: a temporary cluster removed on stop)
#   --anon-key KEY     use this anonymous key (default: $REVODIVI_ANON_KEY, else a new one)
#   --no-seed          schema only, no demo data
#   --current-version V  the terminal version served as the release manifest while
#                      no release was published (default: the project version in
#                      CMakeLists.txt), so that a terminal of that version is current
#   --test-mode        gateway with fault injection and the /__revodivi test endpoints
#   --pair-device      also pair one register and print its credentials
#   --background       return once everything is up; stop with --stop STATE_DIR
#   --state-dir DIR    where pids, logs and the env file go (default: a new temporary dir)
#   --env-file FILE    also write the outputs as KEY=VALUE lines to FILE
#   --stop STATE_DIR   stop a backend started with --background
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
pg_bin=${REVODIVI_PG_BIN:-/usr/lib/postgresql/15/bin}

gateway=${REVODIVI_GATEWAY_BIN:-}
gateway_port=54321
pg_first_port=""
data_dir=""
anon_key=${REVODIVI_ANON_KEY:-}
seed=1
current_version=""
test_mode=0
pair_device=0
background=0
state_dir=""
env_file=""

die() { echo "start-local-backend: $*" >&2; exit 1; }

# Runs a PostgreSQL server program as the postgres user when we are root,
# since the server refuses to run as root.
as_pg_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

state_marker=.revodivi-backend-state

stop_backend() {
  local dir=$1
  [ -d "$dir" ] || return 0
  if [ -f "$dir/gateway.pid" ]; then
    local pid
    pid=$(cat "$dir/gateway.pid")
    # A stale pid may belong to another program by now: only the gateway is stopped.
    if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q revodivi-gateway; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$dir/gateway.pid"
  fi
  if [ -f "$dir/pgdata" ]; then
    local pgdata
    pgdata=$(cat "$dir/pgdata")
    if [ -f "$pgdata/postmaster.pid" ]; then
      as_pg_owner "$pg_bin/pg_ctl" -D "$pgdata" -m fast -w stop >/dev/null 2>&1 || true
    fi
    if [ -f "$dir/pgdata-temporary" ]; then
      rm -rf "$(dirname "$pgdata")"
    fi
  fi
  # Only a directory this script made its own is removed whole.
  if [ -f "$dir/$state_marker" ]; then
    rm -rf "$dir"
  fi
}

while [ $# -gt 0 ]; do
  case "$1" in
    --gateway) gateway=$2; shift 2 ;;
    --port) gateway_port=$2; shift 2 ;;
    --pg-port) pg_first_port=$2; shift 2 ;;
    --data-dir) data_dir=$2; shift 2 ;;
    --anon-key) anon_key=$2; shift 2 ;;
    --no-seed) seed=0; shift ;;
    --current-version) current_version=$2; shift 2 ;;
    --test-mode) test_mode=1; shift ;;
    --pair-device) pair_device=1; shift ;;
    --background) background=1; shift ;;
    --state-dir) state_dir=$2; shift 2 ;;
    --env-file) env_file=$2; shift 2 ;;
    --stop) stop_backend "$2"; exit 0 ;;
    -h|--help) sed -n '2,26p' "$0"; exit 0 ;;
    *) die "unknown option $1" ;;
  esac
done

if [ -z "$gateway" ]; then
  gateway=$(ls -t "$repo"/build/*/server/revodivi-gateway 2>/dev/null | head -n1 || true)
fi
[ -n "$gateway" ] && [ -x "$gateway" ] || die "revodivi-gateway not found; build it or pass --gateway"
[ -x "$pg_bin/initdb" ] || die "PostgreSQL 15 server programs not found in $pg_bin"
if [ -z "$current_version" ]; then
  current_version=$(sed -n 's/^project(revodivi VERSION \([0-9][0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
  [ -n "$current_version" ] || die "no project version in $repo/CMakeLists.txt; pass --current-version"
fi

port_is_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

free_port() {
  local port
  for _ in $(seq 200); do
    port=$((20000 + RANDOM % 40000))
    if port_is_free "$port"; then
      echo "$port"
      return 0
    fi
  done
  die "no free port found"
}

random_hex() { openssl rand -hex "$1"; }

base64url() { openssl base64 -A | tr '+/' '-_' | tr -d '='; }

# A JSON Web Token for the anonymous role, signed with a throw-away secret:
# the gateway compares the whole key, so the secret is never needed again.
make_anon_key() {
  local header payload signature now ref
  now=$(date +%s)
  ref=$(tr -dc 'a-z' </dev/urandom | head -c 20 || true)
  header=$(printf '%s' '{"alg":"HS256","typ":"JWT"}' | base64url)
  payload=$(printf '{"iss":"supabase","ref":"%s","role":"anon","iat":%d,"exp":%d}' "$ref" "$now" $((now + 315360000)) | base64url)
  signature=$(printf '%s.%s' "$header" "$payload" | openssl dgst -sha256 -hmac "$(random_hex 32)" -binary | base64url)
  printf '%s.%s.%s' "$header" "$payload" "$signature"
}

[ -n "$state_dir" ] || state_dir=$(mktemp -d "${TMPDIR:-/tmp}/revodivi-backend.XXXXXX")
mkdir -p "$state_dir"
# The directory is removed whole by --stop, so it must hold nothing else.
if [ -n "$(ls -A "$state_dir")" ]; then
  die "the state directory $state_dir must be new or empty"
fi
chmod 700 "$state_dir"
touch "$state_dir/$state_marker"

pg_log_shown=0
cleanup_on_failure() {
  local status=$?
  if [ $status -ne 0 ]; then
    echo "start-local-backend: start failed; logs in $state_dir" >&2
    if [ $pg_log_shown -eq 0 ] && [ -f "$state_dir/postgres.log" ]; then
      tail -n 20 "$state_dir/postgres.log" >&2 || true
    fi
    [ -f "$state_dir/gateway.log" ] && tail -n 20 "$state_dir/gateway.log" >&2 || true
    stop_backend "$state_dir"
  fi
}
trap cleanup_on_failure EXIT

# --- PostgreSQL -------------------------------------------------------------
if [ -n "$data_dir" ]; then
  mkdir -p "$data_dir"
  pg_root=$(cd "$data_dir" && pwd)
else
  pg_root=$(mktemp -d "${TMPDIR:-/tmp}/revodivi-pg.XXXXXX")
  touch "$state_dir/pgdata-temporary"
fi
pgdata=$pg_root/cluster
echo "$pgdata" >"$state_dir/pgdata"
secrets=$pg_root/secrets.env

if [ "$(id -u)" -eq 0 ]; then
  chown postgres: "$pg_root"
fi
chmod 700 "$pg_root"

if [ ! -f "$pgdata/PG_VERSION" ]; then
  superuser_password=$(random_hex 24)
  authenticator_password=$(random_hex 24)
  umask 077
  printf 'superuser_password=%s\nauthenticator_password=%s\n' "$superuser_password" "$authenticator_password" >"$secrets"
  pwfile=$pg_root/pwfile
  printf '%s\n' "$superuser_password" >"$pwfile"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$pwfile"
  as_pg_owner "$pg_bin/initdb" -D "$pgdata" -U postgres --pwfile="$pwfile" --auth=scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 >"$state_dir/initdb.log" 2>&1
  rm -f "$pwfile"
  umask 022
fi
# shellcheck disable=SC1090
. "$secrets"

pg_log=$pg_root/postgres.log
ln -sf "$pg_log" "$state_dir/postgres.log"
# A port found free may be taken before the server binds it (another backend
# starting at the same moment): a start that could not bind is tried again
# on another port, a few times. Any other failure, or the last one, shows
# what the server logged.
pg_start_attempts=5
for attempt in $(seq "$pg_start_attempts"); do
  if [ "$attempt" -eq 1 ] && [ -n "$pg_first_port" ]; then
    pg_port=$pg_first_port
  else
    pg_port=$(free_port)
  fi
  log_offset=$(($(stat -c %s "$pg_log" 2>/dev/null || echo 0) + 1))
  if as_pg_owner "$pg_bin/pg_ctl" -D "$pgdata" -w -t 60 -l "$pg_log" \
       -o "-c listen_addresses=127.0.0.1 -c port=$pg_port -c unix_socket_directories='' -c max_connections=60 -c fsync=off -c synchronous_commit=off" \
       start >"$state_dir/pg_ctl.log" 2>&1; then
    break
  fi
  if [ "$attempt" -lt "$pg_start_attempts" ] &&
     tail -c "+$log_offset" "$pg_log" 2>/dev/null | grep -q 'could not create any TCP/IP sockets'; then
    echo "start-local-backend: PostgreSQL could not listen on port $pg_port; trying another" >&2
    continue
  fi
  {
    cat "$state_dir/pg_ctl.log"
    echo "start-local-backend: PostgreSQL did not start; its log ($pg_log):"
    tail -c "+$log_offset" "$pg_log" 2>/dev/null || echo "(no log written)"
  } >&2
  pg_log_shown=1
  die "PostgreSQL did not start"
done

admin_url="postgresql://postgres@127.0.0.1:$pg_port/revodivi"
export PGPASSWORD=$superuser_password
if ! "$pg_bin/psql" -X -q -t -A "postgresql://postgres@127.0.0.1:$pg_port/postgres" \
     -c "SELECT 1 FROM pg_database WHERE datname = 'revodivi'" | grep -q 1; then
  "$pg_bin/psql" -X -q "postgresql://postgres@127.0.0.1:$pg_port/postgres" -c "CREATE DATABASE revodivi" >/dev/null
fi
PSQL="$pg_bin/psql" "$here/sql/migrate.sh" "$admin_url" >"$state_dir/migrate.log"
# The password travels in the environment, not on a command line that every
# local user can read.
REVODIVI_AUTHENTICATOR_PASSWORD=$authenticator_password \
  "$pg_bin/psql" -X -q -v ON_ERROR_STOP=1 "$admin_url" >/dev/null <<'SQL'
\getenv password REVODIVI_AUTHENTICATOR_PASSWORD
ALTER ROLE authenticator WITH LOGIN PASSWORD :'password';
SQL
if [ $seed -eq 1 ]; then
  "$pg_bin/psql" -X -q -v ON_ERROR_STOP=1 "$admin_url" -f "$here/sql/seed/demo.sql" >/dev/null
fi

# --- gateway ----------------------------------------------------------------
[ -n "$anon_key" ] || anon_key=$(make_anon_key)
storage_dir=$pg_root/storage
mkdir -p "$storage_dir/velto-terminal-updates/production"
if [ "$gateway_port" != 0 ] && ! port_is_free "$gateway_port"; then
  gateway_port=0
fi
rm -f "$state_dir/gateway.port"
# Until a release is published, the gateway serves a manifest for the
# version being built: a terminal's first check then finds it current rather
# than failing on a missing manifest.
gateway_args=(--listen 127.0.0.1 --port "$gateway_port" --port-file "$state_dir/gateway.port"
  --storage-dir "$storage_dir" --current-version "$current_version")
[ $test_mode -eq 1 ] && gateway_args+=(--test-mode)
# Further gateway options, such as --busy-poll-us, from the environment.
# shellcheck disable=SC2206
[ -n "${REVODIVI_GATEWAY_ARGS:-}" ] && gateway_args+=($REVODIVI_GATEWAY_ARGS)
# Secrets reach the gateway through its environment, never its command line,
# and the gateway never needs the superuser's password.
(
  unset PGPASSWORD
  export REVODIVI_ANON_KEY=$anon_key
  export REVODIVI_GATEWAY_DATABASE_URL="postgresql://authenticator:$authenticator_password@127.0.0.1:$pg_port/revodivi"
  exec "$gateway" "${gateway_args[@]}"
) >"$state_dir/gateway.log" 2>&1 &
gateway_pid=$!
echo "$gateway_pid" >"$state_dir/gateway.pid"

for _ in $(seq 200); do
  [ -s "$state_dir/gateway.port" ] && break
  kill -0 "$gateway_pid" 2>/dev/null || die "the gateway exited"
  sleep 0.05
done
[ -s "$state_dir/gateway.port" ] || die "the gateway did not start listening"
gateway_port=$(cat "$state_dir/gateway.port")
base_url="http://127.0.0.1:$gateway_port/"
curl -fsS "${base_url}health" >/dev/null || die "the gateway does not answer"

rpc() {
  curl -fsS -X POST "${base_url}rest/v1/rpc/$1" -H "apikey: $anon_key" -H "Authorization: Bearer $anon_key" \
    -H 'Content-Type: application/json' -d "$2"
}

outputs=()
outputs+=("REVODIVI_BACKEND_URL=$base_url")
outputs+=("REVODIVI_ANON_KEY=$anon_key")
outputs+=("REVODIVI_DATABASE_URL=postgresql://postgres:$superuser_password@127.0.0.1:$pg_port/revodivi")
outputs+=("REVODIVI_STORAGE_DIR=$storage_dir")
outputs+=("REVODIVI_BACKEND_STATE_DIR=$state_dir")
[ $test_mode -eq 1 ] && outputs+=("REVODIVI_GATEWAY_ADMIN_URL=${base_url}__revodivi/")
if [ $seed -eq 1 ]; then
  merchant_id=7e1d0c4a-5b2f-4c61-9a8e-3f0d2b6c1a01
  outputs+=("REVODIVI_DEMO_MERCHANT_ID=$merchant_id")
  new_pair_code() {
    "$pg_bin/psql" -X -q -t -A -v ON_ERROR_STOP=1 -v label="$1" "$admin_url" <<SQL
SELECT revodivi.create_pair_code('$merchant_id', :'label', interval '$2');
SQL
  }
  if [ $pair_device -eq 1 ]; then
    code=$(new_pair_code "Test register" "15 minutes")
    answer=$(rpc pair_universal_pos_device "{\"p_pair_code\":\"$code\",\"p_platform\":\"macos\"}")
    device_id=$(printf '%s' "$answer" | sed -n 's/.*"device_id": *"\([^"]*\)".*/\1/p')
    device_token=$(printf '%s' "$answer" | sed -n 's/.*"device_token": *"\([^"]*\)".*/\1/p')
    [ -n "$device_id" ] && [ -n "$device_token" ] || die "pairing the test register failed"
    outputs+=("REVODIVI_TEST_DEVICE_ID=$device_id" "REVODIVI_TEST_DEVICE_TOKEN=$device_token")
  fi
  outputs+=("REVODIVI_PAIR_CODE=$(new_pair_code "Front counter" "12 hours")")
fi

# The files are sourced by shells: each value is quoted as the shell reads it
# back (a plain value stays as it is), so a directory name with a space or a
# "$" cannot break or run anything.
write_env() {
  local line
  for line in "${outputs[@]}"; do
    printf '%s=%q\n' "${line%%=*}" "${line#*=}"
  done
}
umask 077
write_env >"$state_dir/backend.env"
[ -n "$env_file" ] && write_env >"$env_file"
umask 022
trap - EXIT

if [ $background -eq 1 ]; then
  printf '%s\n' "${outputs[@]}"
  exit 0
fi

echo "Revodivi local backend is running. Give the terminal:"
for line in "${outputs[@]}"; do
  case "$line" in
    REVODIVI_BACKEND_URL=*|REVODIVI_ANON_KEY=*) echo "  export $line" ;;
  esac
done
for line in "${outputs[@]}"; do
  case "$line" in
    REVODIVI_PAIR_CODE=*) echo "Pair code (valid 12 hours): ${line#REVODIVI_PAIR_CODE=}" ;;
  esac
done
echo "Press Ctrl-C to stop."
trap 'stop_backend "$state_dir"; exit 0' INT TERM
wait "$gateway_pid" || true
stop_backend "$state_dir"
