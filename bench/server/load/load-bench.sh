#!/bin/bash
# Runs the many-registers load bench inside tests/support/with-backend.sh:
# starts a second gateway on the same database, with the first one's
# settings, and haproxy in TCP mode in front of both, then runs the bench,
# which kills the second gateway in its last run.
#
#   with-backend.sh --gateway GATEWAY load-bench.sh BENCH GATEWAY [BENCH OPTION...]
#
# haproxy comes from Debian's package; when it is missing the script installs
# it with apt-get (as root) or runs the one-gateway part only.
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../../.." && pwd)
bench=${1:?usage: load-bench.sh BENCH GATEWAY [OPTION...]}
gateway=${2:?usage: load-bench.sh BENCH GATEWAY [OPTION...]}
shift 2
: "${REVODIVI_BACKEND_STATE_DIR:?run it through tests/support/with-backend.sh}"

if ! command -v haproxy >/dev/null 2>&1 && [ ! -x /usr/sbin/haproxy ]; then
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "load-bench: haproxy is missing; installing Debian's package (apt-get install haproxy)" >&2
    apt-get install -y -q haproxy >/dev/null || echo "load-bench: haproxy could not be installed" >&2
  else
    echo "load-bench: haproxy is missing (apt-get install haproxy); two-gateway runs skipped" >&2
  fi
fi
haproxy_bin=$(command -v haproxy || echo /usr/sbin/haproxy)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/load-bench.XXXXXX") || exit 1
second_pid=""
haproxy_pid=""
cleanup() {
  local pid
  for pid in $haproxy_pid $second_pid; do
    kill "$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

free_port() {
  local port
  for _ in $(seq 200); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

start_second_gateway() {
  # The same login and settings the start script gave the first gateway.
  local pg_root secrets pg_port version
  pg_root=$(dirname "$(cat "$REVODIVI_BACKEND_STATE_DIR/pgdata")")
  secrets=$pg_root/secrets.env
  [ -r "$secrets" ] || return 1
  # shellcheck disable=SC1090
  authenticator_password=$(. "$secrets" && echo "$authenticator_password")
  pg_port=$(printf '%s' "$REVODIVI_DATABASE_URL" | sed -n 's/.*@127\.0\.0\.1:\([0-9]*\)\/.*/\1/p')
  version=$(sed -n 's/^project(revodivi VERSION \([0-9][0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
  (
    unset PGPASSWORD
    export REVODIVI_GATEWAY_DATABASE_URL="postgresql://authenticator:$authenticator_password@127.0.0.1:$pg_port/revodivi"
    # shellcheck disable=SC2086
    exec "$gateway" --listen 127.0.0.1 --port 0 --port-file "$scratch/second.port" \
      --storage-dir "$REVODIVI_STORAGE_DIR" --current-version "$version" --test-mode \
      ${REVODIVI_GATEWAY_ARGS:-}
  ) >"$scratch/second-gateway.log" 2>&1 &
  second_pid=$!
  # The bench kills it on purpose: the shell need not report that.
  disown "$second_pid"
  for _ in $(seq 200); do
    [ -s "$scratch/second.port" ] && return 0
    kill -0 "$second_pid" 2>/dev/null || break
    sleep 0.05
  done
  cat "$scratch/second-gateway.log" >&2
  return 1
}

start_haproxy() {
  local first_port second_port port
  first_port=$(printf '%s' "$REVODIVI_BACKEND_URL" | sed -n 's/.*:\([0-9]*\)\/$/\1/p')
  second_port=$(cat "$scratch/second.port")
  for _ in 1 2 3; do
    port=$(free_port) || return 1
    # TCP mode: each register's keep-alive connection and its WebSocket go
    # to one gateway for their life; a connection to a dead gateway is tried
    # on the other one, and the health check takes a dead one out in 0.5 s.
    cat >"$scratch/haproxy.cfg" <<CFG
global
    maxconn 8000

defaults
    mode tcp
    timeout connect 2s
    timeout client 120s
    timeout server 120s
    retries 2
    option redispatch 1

frontend registers
    bind 127.0.0.1:$port
    default_backend gateways

backend gateways
    balance leastconn
    option httpchk GET /health
    http-check expect status 200
    server first 127.0.0.1:$first_port check inter 500ms fall 1 rise 2
    server second 127.0.0.1:$second_port check inter 500ms fall 1 rise 2
CFG
    "$haproxy_bin" -db -f "$scratch/haproxy.cfg" >"$scratch/haproxy.log" 2>&1 &
    haproxy_pid=$!
    for _ in $(seq 100); do
      if curl -fsS "http://127.0.0.1:$port/health" >/dev/null 2>&1; then
        balancer_url="http://127.0.0.1:$port/"
        return 0
      fi
      kill -0 "$haproxy_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill "$haproxy_pid" 2>/dev/null
    wait "$haproxy_pid" 2>/dev/null
    haproxy_pid=""
    grep -q 'cannot bind socket' "$scratch/haproxy.log" || break
  done
  cat "$scratch/haproxy.log" >&2
  return 1
}

if [ -x "$haproxy_bin" ]; then
  if start_second_gateway && start_haproxy; then
    second_url="http://127.0.0.1:$(cat "$scratch/second.port")/"
    export REVODIVI_LOAD_SECOND_GATEWAY_URL=$second_url
    export REVODIVI_LOAD_SECOND_GATEWAY_PID=$second_pid
    export REVODIVI_LOAD_BALANCER_URL=$balancer_url
    export REVODIVI_LOAD_BALANCER_PID=$haproxy_pid
    echo "second gateway $REVODIVI_LOAD_SECOND_GATEWAY_URL, haproxy $balancer_url ($("$haproxy_bin" -v | head -n1))"
  else
    echo "load-bench: the second gateway or haproxy did not start; two-gateway runs skipped" >&2
  fi
fi

"$bench" "$@"
