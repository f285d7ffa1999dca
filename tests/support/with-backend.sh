#!/bin/bash
# Runs a command against a throw-away reference backend (a private PostgreSQL
# cluster, the migrations, the demo data and revodivi-gateway in test mode)
# and stops both after it.
#
#   with-backend.sh --gateway PATH COMMAND [ARGUMENT...]
#
# The command sees (see server/README.md):
#   REVODIVI_BACKEND_URL         gateway base URL, ending in "/"
#   REVODIVI_ANON_KEY            anonymous key the gateway accepts
#   REVODIVI_PAIR_CODE           a fresh pair code of the demo merchant
#   REVODIVI_TEST_DEVICE_ID, REVODIVI_TEST_DEVICE_TOKEN   a register already paired
#   REVODIVI_DEMO_MERCHANT_ID    the demo merchant of those
#   REVODIVI_GATEWAY_ADMIN_URL   test endpoints (faults, broadcast, stats)
#   REVODIVI_DATABASE_URL        superuser connection to the database
#   REVODIVI_STORAGE_DIR         root of the public storage buckets
# The storage serves a release manifest of the project's version (the start
# script reads it from CMakeLists.txt) until a release is published.
# The command's exit status is the script's.
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
start_script=$here/../../server/start-local-backend.sh

gateway=${REVODIVI_GATEWAY_BIN:-}
if [ "${1:-}" = "--gateway" ]; then
  gateway=$2
  shift 2
fi
if [ $# -eq 0 ] || [ -z "$gateway" ]; then
  echo "usage: $0 --gateway PATH COMMAND [ARGUMENT...]" >&2
  exit 2
fi

# The backend's own state directory must start empty; the start script's
# output goes beside it.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/with-backend.XXXXXX") || exit 1
state_dir=$scratch/state
cleanup() {
  "$start_script" --stop "$state_dir" >/dev/null 2>&1
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The start script tries PostgreSQL again on another port when the one it
# chose was taken meanwhile (several suites start backends at once); when
# the server still does not start, its output carries the server's own log.
if ! "$start_script" --gateway "$gateway" --port 0 --test-mode --pair-device --background \
     --state-dir "$state_dir" >"$scratch/start.out" 2>&1; then
  echo "with-backend.sh: the backend did not start:" >&2
  cat "$scratch/start.out" >&2
  exit 1
fi
set -a
# shellcheck disable=SC1091
. "$state_dir/backend.env"
set +a
"$@"
exit $?
