#!/usr/bin/env bash
# Installs what is missing, builds the terminal, starts the local reference
# backend (it prints a pair code) and opens the terminal against it. Without
# a display the window opens on a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/bootstrap.sh
cmake --preset dev
cmake --build --preset dev -j "$(nproc)" --target revodivi revodivi-ctl revodivi-gateway

if [ -z "${REVODIVI_BACKEND_URL:-}" ]; then
  state_dir=$(mktemp -d "${TMPDIR:-/tmp}/revodivi-local-backend.XXXXXX")
  server/start-local-backend.sh --gateway build/dev/server/revodivi-gateway \
    --background --state-dir "$state_dir"
  trap 'server/start-local-backend.sh --stop "$state_dir" >/dev/null 2>&1' EXIT
  set -a
  # shellcheck disable=SC1091
  . "$state_dir/backend.env"
  set +a
  echo "Pair the terminal with the code $REVODIVI_PAIR_CODE"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1440x900x24 +extension RECORD" build/dev/host/revodivi "$@"
else
  build/dev/host/revodivi "$@"
fi
