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
# The end-to-end tests drive the real window over the accessibility bus. The
# terminal has been seen to crash inside Qt's accessibility cache while a test
# walks a tree that is changing under it (about one run in eight of the sale
# test; under investigation), so a failed end-to-end test runs once more.
ctest --preset ci -L e2e --repeat until-pass:2
