#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Tests that
# need PostgreSQL, a keyring or an X server start their own private ones.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/bootstrap.sh
scripts/check-format.sh
cmake --preset ci
cmake --build --preset ci -j "$(nproc)"
ctest --preset ci -LE e2e
# The end-to-end tests drive the real window over the accessibility bus.
ctest --preset ci -L e2e
