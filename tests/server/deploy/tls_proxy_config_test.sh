#!/usr/bin/env bash
# What server/deploy/haproxy.cfg promises besides forwarding (the terminal's
# own client tests cover that): old protocol versions and weak suites are
# refused, answers carry HSTS, the gateway's test endpoints stay unreachable
# from outside, and a WebSocket upgrade passes. Runs inside
# with-backend.sh and with-tls-proxy.sh.
set -euo pipefail

: "${REVODIVI_BACKEND_URL:?run inside with-tls-proxy.sh}" "${REVODIVI_TLS_CA_FILE:?}" "${REVODIVI_GATEWAY_ADMIN_URL:?}"
proxy=${REVODIVI_BACKEND_URL%/}
hostport=${proxy#https://}

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# name | s_client options | accepted? (Debian 12's OpenSSL refuses TLS 1.1 by
# itself too; the case guards the promise on a build that would not)
handshakes=(
  "TLS 1.3|-tls1_3|yes"
  "TLS 1.2 with an ECDHE AEAD suite|-tls1_2 -cipher ECDHE-ECDSA-AES128-GCM-SHA256|yes"
  "TLS 1.2 with a CBC suite|-tls1_2 -cipher ECDHE-ECDSA-AES128-SHA:@SECLEVEL=0|no"
  "TLS 1.1|-tls1_1 -cipher DEFAULT:@SECLEVEL=0|no"
)
for case in "${handshakes[@]}"; do
  IFS='|' read -r name options expected <<<"$case"
  # shellcheck disable=SC2086 # the options are separate words
  if openssl s_client -connect "$hostport" -servername localhost -CAfile "$REVODIVI_TLS_CA_FILE" \
       -verify_return_error $options </dev/null >/dev/null 2>&1; then
    accepted=yes
  else
    accepted=no
  fi
  [ "$accepted" = "$expected" ] || fail "$name: accepted=$accepted, expected $expected"
done

headers=$(curl -sS --max-time 10 --cacert "$REVODIVI_TLS_CA_FILE" -D - -o /dev/null "$proxy/health")
max_age=$(grep -i '^strict-transport-security:' <<<"$headers" | grep -o 'max-age=[0-9]*' | cut -d= -f2 || true)
if [ -z "$max_age" ] || [ "$max_age" -lt 31536000 ]; then
  fail "HSTS missing or shorter than a year: $headers"
fi

stats_direct=$(curl -sS --max-time 10 -o /dev/null -w '%{http_code}' -H "apikey: $REVODIVI_ANON_KEY" \
  "${REVODIVI_GATEWAY_ADMIN_URL}stats")
stats_proxied=$(curl -sS --max-time 10 --cacert "$REVODIVI_TLS_CA_FILE" -o /dev/null -w '%{http_code}' \
  -H "apikey: $REVODIVI_ANON_KEY" "$proxy/__revodivi/stats")
[ "$stats_direct" = 200 ] || fail "the gateway's own test endpoint answered $stats_direct"
[ "$stats_proxied" = 404 ] || fail "the test endpoint answered $stats_proxied through the proxy"

# The handshake only: curl then waits on the open channel until --max-time.
upgrade=$(curl -sS --max-time 2 --cacert "$REVODIVI_TLS_CA_FILE" --http1.1 -o /dev/null -w '%{http_code}' \
  -H 'Connection: Upgrade' -H 'Upgrade: websocket' -H 'Sec-WebSocket-Version: 13' \
  -H 'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==' \
  "$proxy/realtime/v1/websocket?apikey=$REVODIVI_ANON_KEY&vsn=2.0.0" 2>/dev/null || true)
[ "$upgrade" = 101 ] || fail "the WebSocket upgrade answered $upgrade"

[ $failures -eq 0 ] || exit 1
echo "tls_proxy_config_test: ok"
