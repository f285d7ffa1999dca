#!/usr/bin/env bash
# Draws every layout of the register in English and Arabic into
# docs/screenshots/ on a virtual X server. Look at each picture after a change
# to the interface: cut text, overlaps, a wrong direction or a missing glyph
# are defects.
#
# The folder is this script's: a picture the program did not draw (left from
# an older look, or added by hand) would pass for the register as it is, so
# it fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/bootstrap.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target register_screenshots

drawn=$(mktemp)
trap 'rm -f "$drawn"' EXIT
tests/support/with-xvfb.sh env QT_QPA_PLATFORM=xcb REVODIVI_REDUCED_MOTION=1 \
  build/dev/tests/screenshots/register_screenshots docs/screenshots | tee "$drawn"

stray=0
for picture in docs/screenshots/*; do
  if ! grep -qxF "drew $picture" "$drawn"; then
    echo "not drawn by register_screenshots: $picture (remove it)" >&2
    stray=1
  fi
done
exit "$stray"
