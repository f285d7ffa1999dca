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
  state_dir="${XDG_RUNTIME_DIR:-/tmp}/revodivi-local-backend"
  backend/start-local-backend.sh --state-dir "$state_dir" --background
  # shellcheck disable=SC1091
  . "$state_dir/terminal.env"
  export REVODIVI_BACKEND_URL REVODIVI_ANON_KEY
  echo "Pair the terminal with: $(cat "$state_dir/pair-code")"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1440x900x24 +extension RECORD" build/dev/src/revodivi "$@"
fi
exec build/dev/src/revodivi "$@"
