#!/bin/bash
# Runs a command against a private Xvfb server and stops the server after it.
#
#   with-xvfb.sh [--without-record] COMMAND [ARGUMENT...]
#
# Xvfb picks a free display number itself (-displayfd), so tests running side
# by side never meet on one display. RECORD is switched on explicitly (the key
# tap listens through it); --without-record switches it off to test a server
# that lacks it. The command's exit status is the script's.
set -u

record="+extension RECORD"
if [ "${1:-}" = "--without-record" ]; then
  record="-extension RECORD"
  shift
fi
if [ $# -eq 0 ]; then
  echo "usage: $0 [--without-record] COMMAND [ARGUMENT...]" >&2
  exit 2
fi

workdir=$(mktemp -d "${TMPDIR:-/tmp}/with-xvfb.XXXXXX") || exit 1
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 143' INT TERM

# shellcheck disable=SC2086 # $record is two words on purpose
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset $record \
  3>"$workdir/display" 2>"$workdir/xvfb.log" &
xvfb_pid=$!

# Xvfb writes the display number once it accepts connections.
for _ in $(seq 1 200); do
  [ -s "$workdir/display" ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "with-xvfb.sh: Xvfb did not start:" >&2
    cat "$workdir/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
if [ ! -s "$workdir/display" ]; then
  echo "with-xvfb.sh: Xvfb did not report a display within 10 seconds" >&2
  exit 1
fi

export DISPLAY=":$(head -n 1 "$workdir/display")"
unset WAYLAND_DISPLAY
# In the background, so a time-out's TERM reaches the command and Xvfb at once
# instead of after the command has ended by itself.
"$@" &
child=$!
trap 'kill -TERM "$child" 2>/dev/null; wait "$child"; exit 143' INT TERM
wait "$child"
exit $?
