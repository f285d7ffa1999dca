#!/usr/bin/env bash
# Puts the shipped haproxy configuration (server/deploy/haproxy.cfg) in front
# of a running gateway, with a certificate for localhost from a private CA
# made for this run, and runs a command against it. Meant to run inside
# with-backend.sh, whose REVODIVI_BACKEND_URL (the gateway, plain HTTP on
# loopback) it reads.
#
#   with-tls-proxy.sh [--untrusted] COMMAND [ARGUMENT...]
#
# The command sees:
#   REVODIVI_BACKEND_URL     https://localhost:<port>/ (the proxy)
#   REVODIVI_TLS_CA_FILE     the private CA's certificate (PEM), which the
#                            command trusts as a shop's CA in the system store
#                            (the terminal's client tests add it to Qt's
#                            default TLS configuration; curl takes --cacert)
# REVODIVI_GATEWAY_ADMIN_URL keeps pointing at the gateway itself: the proxy
# refuses the test endpoints, as on a server.
#
# Qt 6.4's OpenSSL backend reads certificates from fixed system folders and
# ignores SSL_CERT_FILE and SSL_CERT_DIR, and the machine's store is not the
# test's to change, so the CA reaches the command as a file of its own.
#
# --untrusted: the command runs without REVODIVI_TLS_CA_FILE, with only the
# machine's own store, which does not hold the private CA. The run succeeds only when the command fails and its
# output shows a refused certificate. Before the command runs, the proxy is
# checked to answer /health over TLS to a client that trusts the CA, so the
# refusal is the certificate's and not a broken proxy's.
#
# Set REVODIVI_HAPROXY to use another haproxy executable.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
config_template=$here/../../server/deploy/haproxy.cfg
haproxy_bin=${REVODIVI_HAPROXY:-$(command -v haproxy || echo /usr/sbin/haproxy)}

untrusted=0
if [ "${1:-}" = "--untrusted" ]; then
  untrusted=1
  shift
fi
if [ $# -eq 0 ]; then
  echo "usage: $0 [--untrusted] COMMAND [ARGUMENT...]" >&2
  exit 2
fi

die() { echo "with-tls-proxy.sh: $*" >&2; exit 1; }

[ -x "$haproxy_bin" ] || die "haproxy not found (apt-get install haproxy)"
backend_url=${REVODIVI_BACKEND_URL:-}
case "$backend_url" in
  http://127.0.0.1:*/) gateway_port=${backend_url#http://127.0.0.1:}; gateway_port=${gateway_port%/} ;;
  *) die "REVODIVI_BACKEND_URL must be the gateway on http://127.0.0.1:PORT/ (run inside with-backend.sh)" ;;
esac

scratch=$(mktemp -d "${TMPDIR:-/tmp}/with-tls-proxy.XXXXXX")
haproxy_pid=""
cleanup() {
  if [ -n "$haproxy_pid" ]; then
    kill "$haproxy_pid" 2>/dev/null || true
    wait "$haproxy_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- a private CA and a server certificate for localhost ---------------------
ca_key=$scratch/ca.key
ca_cert=$scratch/ca.pem
server_key=$scratch/server.key
server_cert=$scratch/server.crt
server_pem=$scratch/revodivi.pem
openssl_quiet() { openssl "$@" 2>"$scratch/openssl.log" || { cat "$scratch/openssl.log" >&2; die "openssl $1 failed"; }; }
openssl_quiet req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
  -subj "/CN=Revodivi test CA $$" -keyout "$ca_key" -out "$ca_cert" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
openssl_quiet req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes \
  -subj "/CN=localhost" -keyout "$server_key" -out "$scratch/server.csr"
cat >"$scratch/server.ext" <<'EXT'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1
EXT
openssl_quiet x509 -req -in "$scratch/server.csr" -CA "$ca_cert" -CAkey "$ca_key" -CAcreateserial \
  -days 2 -extfile "$scratch/server.ext" -out "$server_cert"
(umask 077 && cat "$server_cert" "$server_key" >"$server_pem")

# --- the shipped configuration with this run's ports and paths ---------------
port_is_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
free_port() {
  local port
  for _ in $(seq 200); do
    port=$((20000 + RANDOM % 40000))
    if port_is_free "$port"; then echo "$port"; return 0; fi
  done
  die "no free port found"
}

# Each replacement must hit exactly one line: a configuration that drifted
# away from what this script knows fails here rather than testing something
# else.
render_config() {
  local port=$1 out=$2 text
  text=$(cat "$config_template")
  replace_once() {
    local from=$1 to=$2 count
    count=$(grep -cF -- "$from" <<<"$text" || true)
    [ "$count" -eq 1 ] || die "haproxy.cfg: expected one line with '$from', found $count"
    text=${text/"$from"/"$to"}
  }
  replace_once "bind :443 " "bind 127.0.0.1:$port "
  replace_once "crt /etc/haproxy/certs/revodivi.pem " "crt $server_pem "
  replace_once "server gateway 127.0.0.1:54321 " "server gateway 127.0.0.1:$gateway_port "
  if [ "$(id -u)" -ne 0 ]; then
    # Only root can change user or root directory; the rest is unchanged.
    text=$(grep -vE '^[[:space:]]*(chroot|user|group)[[:space:]]' <<<"$text")
  fi
  printf '%s\n' "$text" >"$out"
}

config=$scratch/haproxy.cfg
proxy_port=""
started=0
for _ in 1 2 3 4 5; do
  proxy_port=$(free_port)
  render_config "$proxy_port" "$config"
  "$haproxy_bin" -c -q -f "$config" >"$scratch/check.log" 2>&1 ||
    { cat "$scratch/check.log" >&2; die "haproxy refused the configuration"; }
  "$haproxy_bin" -db -f "$config" >"$scratch/haproxy.log" 2>&1 &
  haproxy_pid=$!
  deadline=$((SECONDS + 15))
  while [ $SECONDS -lt $deadline ] && kill -0 "$haproxy_pid" 2>/dev/null; do
    if curl -fsS --max-time 2 --cacert "$ca_cert" "https://localhost:$proxy_port/health" \
         >"$scratch/health" 2>/dev/null && grep -q '"status": *"ok"' "$scratch/health"; then
      started=1
      break
    fi
    sleep 0.1
  done
  [ $started -eq 1 ] && break
  if kill -0 "$haproxy_pid" 2>/dev/null; then
    cat "$scratch/haproxy.log" >&2
    die "haproxy is running but /health did not answer through it"
  fi
  wait "$haproxy_pid" 2>/dev/null || true
  haproxy_pid=""
  # Another program may have taken the port before haproxy bound it.
  grep -q 'cannot bind socket' "$scratch/haproxy.log" || { cat "$scratch/haproxy.log" >&2; die "haproxy did not start"; }
done
[ $started -eq 1 ] || die "haproxy could not bind a port"

export REVODIVI_BACKEND_URL="https://localhost:$proxy_port/"
if [ $untrusted -eq 0 ]; then
  export REVODIVI_TLS_CA_FILE=$ca_cert
  status=0
  "$@" || status=$?
  exit $status
fi

unset REVODIVI_TLS_CA_FILE
status=0
"$@" >"$scratch/untrusted.out" 2>&1 || status=$?
cat "$scratch/untrusted.out"
if [ $status -eq 0 ]; then
  die "the command succeeded although nothing it trusts signed the proxy's certificate"
fi
# Qt's words for a chain that ends at an unknown issuer.
if ! grep -qiE 'SSL handshake failed|certificate' "$scratch/untrusted.out"; then
  die "the command failed (status $status), but not on the proxy's certificate"
fi
echo "with-tls-proxy.sh: the command refused the untrusted proxy (status $status)"
