#!/usr/bin/env bash
# Draws every layout of the register in English and Arabic into
# docs/screenshots/ on a virtual X server. Look at each picture after a change
# to the interface: cut text, overlaps, a wrong direction or a missing glyph
# are defects.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/bootstrap.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target register_screenshots
tests/support/with-xvfb.sh env QT_QPA_PLATFORM=xcb REVODIVI_REDUCED_MOTION=1 \
  build/dev/tests/screenshots/register_screenshots docs/screenshots
