#!/usr/bin/env bash
# Installs the gateway, the migrations, the backup tools, the systemd unit and
# an example settings file, and creates the service user.
#
#   install-server.sh --gateway PATH [--admin PATH --release-tool PATH]
#                     [--destdir DIR] [--prefix /usr]
#
#   --gateway PATH   the built revodivi-gateway (cmake --build ... --target revodivi-gateway)
#   --admin PATH     also the built revodivi-admin (the shop's own data) and
#   --release-tool PATH  the revodivi-release it runs (targets of those names)
#   --destdir DIR    stage everything under DIR (packaging, tests): nothing
#                    outside DIR is touched, and the user is only declared
#   --prefix DIR     where programs go (default /usr); settings stay in /etc
#
# Layout (under DESTDIR):
#   PREFIX/lib/revodivi/revodivi-gateway, backup.sh, restore.sh
#   PREFIX/bin/revodivi-admin, revodivi-release  (with --admin)
#   PREFIX/lib/revodivi/sql/migrate.sh, sql/migrations/*.sql
#   PREFIX/lib/systemd/system/revodivi-gateway.service
#   PREFIX/lib/sysusers.d/revodivi.conf       (the "revodivi" system user)
#   PREFIX/share/doc/revodivi/README.md, haproxy.cfg
#   /etc/revodivi/gateway.env.example         (gateway.env is the operator's)
# Running it again replaces the programs and keeps /etc/revodivi/gateway.env.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
server=$(cd "$here/.." && pwd)

gateway=""
admin=""
release_tool=""
destdir=""
prefix=/usr

die() { echo "install-server: $*" >&2; exit 1; }

while [ $# -gt 0 ]; do
  case "$1" in
    --gateway) gateway=${2:?}; shift 2 ;;
    --admin) admin=${2:?}; shift 2 ;;
    --release-tool) release_tool=${2:?}; shift 2 ;;
    --destdir) destdir=${2:?}; shift 2 ;;
    --prefix) prefix=${2:?}; shift 2 ;;
    -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) die "unknown option $1" ;;
  esac
done
if [ -z "$gateway" ] || [ ! -x "$gateway" ]; then
  die "--gateway must name the built revodivi-gateway"
fi
if [ -n "$admin$release_tool" ]; then
  [ -x "$admin" ] || die "--admin must name the built revodivi-admin"
  [ -x "$release_tool" ] || die "--release-tool must name the built revodivi-release"
fi
case "$prefix" in /*) ;; *) die "--prefix must be absolute" ;; esac
if [ -n "$destdir" ]; then
  mkdir -p "$destdir"
  destdir=$(cd "$destdir" && pwd)
elif [ "$(id -u)" -ne 0 ]; then
  die "installing into the system needs root (or give --destdir)"
fi

libdir=$prefix/lib/revodivi
root=$destdir

install -d -m 0755 "$root$libdir" "$root$libdir/sql" "$root$libdir/sql/migrations" \
  "$root$prefix/lib/systemd/system" "$root$prefix/lib/sysusers.d" "$root$prefix/share/doc/revodivi"
# Settings hold secrets: the folder is root's alone.
install -d -m 0700 "$root/etc/revodivi"

install -m 0755 "$gateway" "$root$libdir/revodivi-gateway"
install -m 0755 "$server/sql/migrate.sh" "$root$libdir/sql/migrate.sh"
# Files of migrations that were renamed or removed would be applied again
# under their old names: the folder holds exactly this release's set.
rm -f "$root$libdir/sql/migrations/"*.sql
install -m 0644 "$server/sql/migrations/"[0-9][0-9][0-9][0-9]_*.sql "$root$libdir/sql/migrations/"
install -m 0755 "$here/backup.sh" "$here/restore.sh" "$root$libdir/"
install -m 0644 "$server/README.md" "$here/haproxy.cfg" "$root$prefix/share/doc/revodivi/"
install -m 0644 "$here/gateway.env.example" "$root/etc/revodivi/gateway.env.example"
if [ -n "$admin" ]; then
  # revodivi-admin finds the release tool beside itself.
  install -d -m 0755 "$root$prefix/bin"
  install -m 0755 "$admin" "$root$prefix/bin/revodivi-admin"
  install -m 0755 "$release_tool" "$root$prefix/bin/revodivi-release"
fi

unit=$root$prefix/lib/systemd/system/revodivi-gateway.service
# The unit names /usr/lib/revodivi; another prefix is written into it.
sed "s|/usr/lib/revodivi/|$libdir/|g" "$here/revodivi-gateway.service" >"$unit.new"
chmod 0644 "$unit.new"
mv "$unit.new" "$unit"

sysusers=$root$prefix/lib/sysusers.d/revodivi.conf
printf '%s\n' '# The unprivileged user of revodivi-gateway.service.' \
  'u revodivi - "VELTO Revodivi gateway" /var/lib/revodivi /usr/sbin/nologin' >"$sysusers"
chmod 0644 "$sysusers"

if [ -n "$destdir" ]; then
  echo "install-server: staged in $destdir (the user is declared in ${sysusers#"$root"})"
  exit 0
fi

systemd-sysusers "$sysusers"
if [ -d /run/systemd/system ]; then
  systemctl daemon-reload
fi
if [ ! -f /etc/revodivi/gateway.env ]; then
  echo "install-server: now write /etc/revodivi/gateway.env (mode 0600) from gateway.env.example,"
  echo "  then: systemctl enable --now revodivi-gateway"
else
  echo "install-server: installed; restart with: systemctl restart revodivi-gateway"
fi
