#!/usr/bin/env bash
# Runs a command against a private, unlocked Secret Service: a throwaway HOME
# (with its own XDG directories), a private D-Bus session bus and a
# gnome-keyring-daemon whose "login" collection is created and unlocked with a
# known password. The user's own keychain and home are never reached. Both
# services are stopped afterwards; the command's exit status is returned.
#
#   tests/support/with-keyring.sh <command> [arguments...]
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 <command> [arguments...]" >&2
  exit 2
fi

if [ "${REVODIVI_KEYRING_STAGE:-}" != "inside-bus" ]; then
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/revodivi-keyring.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/home" "$scratch/data" "$scratch/config" "$scratch/cache" "$scratch/runtime"
  chmod 700 "$scratch/runtime"
  status=0
  # A desktop name could make the keychain library pick KWallet instead.
  env -u DBUS_SESSION_BUS_ADDRESS -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION \
    -u KDE_FULL_SESSION -u KDE_SESSION_VERSION -u GNOME_KEYRING_CONTROL \
    HOME="$scratch/home" \
    XDG_DATA_HOME="$scratch/data" \
    XDG_CONFIG_HOME="$scratch/config" \
    XDG_CACHE_HOME="$scratch/cache" \
    XDG_RUNTIME_DIR="$scratch/runtime" \
    REVODIVI_KEYRING_SCRATCH="$scratch" \
    REVODIVI_KEYRING_STAGE=inside-bus \
    dbus-run-session -- "$0" "$@" || status=$?
  exit "$status"
fi

# Inside the private session bus.
log="$REVODIVI_KEYRING_SCRATCH/gnome-keyring.log"
printf '%s' 'revodivi-test-keyring' |
  gnome-keyring-daemon --foreground --unlock --components=secrets >"$log" 2>&1 &
daemon=$!
stop_daemon() {
  kill "$daemon" 2>/dev/null || true
  wait "$daemon" 2>/dev/null || true
}
trap stop_daemon EXIT
trap 'exit 143' TERM INT

# Waits for the daemon's own name first: asking org.freedesktop.secrets
# before it is taken would have the bus start a second daemon.
ready=no
for _ in $(seq 1 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
      grep -q 'boolean true'; then
    ready=yes
    break
  fi
  if ! kill -0 "$daemon" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
if [ "$ready" != yes ]; then
  echo "with-keyring: the private keyring did not come up" >&2
  cat "$log" >&2 || true
  exit 1
fi
# New items go to the collection behind the "default" alias: it must be the
# login collection, unlocked.
default=$(dbus-send --session --print-reply --dest=org.freedesktop.secrets \
  /org/freedesktop/secrets org.freedesktop.Secret.Service.ReadAlias string:default 2>/dev/null |
  grep -o '/org/freedesktop/secrets/collection/[a-z_0-9]*' || true)
if [ "$default" != /org/freedesktop/secrets/collection/login ]; then
  echo "with-keyring: no login collection behind the default alias (${default:-none})" >&2
  cat "$log" >&2 || true
  exit 1
fi
locked=$(dbus-send --session --print-reply --dest=org.freedesktop.secrets \
  /org/freedesktop/secrets/collection/login org.freedesktop.DBus.Properties.Get \
  string:org.freedesktop.Secret.Collection string:Locked 2>/dev/null | grep -o 'boolean [a-z]*' || true)
if [ "$locked" != "boolean false" ]; then
  echo "with-keyring: the login collection is locked ($locked)" >&2
  exit 1
fi

status=0
"$@" || status=$?
exit "$status"
