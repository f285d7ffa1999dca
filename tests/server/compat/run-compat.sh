#!/bin/bash
# Installs the pinned JavaScript clients into a work directory (outside the
# source tree) with npm ci, then runs the compatibility tests with Node's test
# runner. Meant to run inside tests/support/with-backend.sh.
#
#   run-compat.sh WORK_DIR
set -eu

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=${1:?usage: $0 WORK_DIR}
mkdir -p "$work"
if ! cmp -s "$here/package-lock.json" "$work/package-lock.json" || [ ! -d "$work/node_modules" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$work/"
  (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
fi
cp "$here/compat.test.mjs" "$work/"
cd "$work"
exec node --test compat.test.mjs
