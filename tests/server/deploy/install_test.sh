#!/usr/bin/env bash
# install-server.sh into a staging tree, and systemd's own checks of what it
# installed, offline (systemd need not be running):
# - the layout and modes; a second run keeps the operator's gateway.env and
#   drops migration files the release no longer ships;
# - systemd-sysusers creates the service user from the declaration (in the
#   staging tree's /etc, not the machine's);
# - `systemd-analyze verify` has nothing to say about the unit (it reports
#   unknown keys and bad values only as warnings, with status 0), and the
#   exposure `systemd-analyze security` computes stays at 2.0 or below
#   (0 is sealed, 10 unprotected). verify also wants the unit's programs at
#   their installed paths: the staging tree is laid over /usr/lib in a mount
#   namespace of this test's own.
#
#   install_test.sh GATEWAY ADMIN RELEASE_TOOL
#
# Exits 77 (skipped) when the systemd checks cannot run here; the install
# checks ran by then.
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 GATEWAY ADMIN RELEASE_TOOL" >&2; exit 2; }
gateway_bin=$1
admin_bin=$2
release_tool_bin=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../../.." && pwd)

skip() { echo "SKIP: $*"; exit 77; }
die() { echo "FAIL: $*" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/install-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
"$repo/server/deploy/install-server.sh" --gateway "$gateway_bin" --admin "$admin_bin" \
  --release-tool "$release_tool_bin" --destdir "$root" >/dev/null
unit=/usr/lib/systemd/system/revodivi-gateway.service

# path | mode
installed=(
  "/etc/revodivi|700"
  "/etc/revodivi/gateway.env.example|644"
  "/usr/lib/revodivi/revodivi-gateway|755"
  "/usr/lib/revodivi/backup.sh|755"
  "/usr/lib/revodivi/restore.sh|755"
  "/usr/lib/revodivi/sql/migrate.sh|755"
  "$unit|644"
  "/usr/lib/sysusers.d/revodivi.conf|644"
  "/usr/share/doc/revodivi/haproxy.cfg|644"
  "/usr/bin/revodivi-admin|755"
  "/usr/bin/revodivi-release|755"
)
for entry in "${installed[@]}"; do
  IFS='|' read -r path mode <<<"$entry"
  [ -e "$root$path" ] || die "$path was not installed"
  [ "$(stat -c %a "$root$path")" = "$mode" ] || die "$path has mode $(stat -c %a "$root$path"), not $mode"
done
shipped=$(cd "$repo/server/sql/migrations" && ls)
[ "$(cd "$root/usr/lib/revodivi/sql/migrations" && ls)" = "$shipped" ] || die "the installed migrations differ"

# Again over the same tree: the settings stay, a stale migration goes.
printf 'REVODIVI_ANON_KEY=kept\n' >"$root/etc/revodivi/gateway.env"
touch "$root/usr/lib/revodivi/sql/migrations/0999_withdrawn.sql"
"$repo/server/deploy/install-server.sh" --gateway "$gateway_bin" --destdir "$root" >/dev/null
[ "$(cat "$root/etc/revodivi/gateway.env")" = REVODIVI_ANON_KEY=kept ] || die "a second install changed gateway.env"
[ "$(cd "$root/usr/lib/revodivi/sql/migrations" && ls)" = "$shipped" ] || die "a withdrawn migration was left installed"

command -v systemd-sysusers >/dev/null || skip "systemd-sysusers is not installed"
systemd-sysusers --root="$root" "$root/usr/lib/sysusers.d/revodivi.conf" >/dev/null 2>&1 ||
  die "systemd-sysusers refused the declaration"
IFS=: read -r _ _ uid _ _ home shell < <(grep '^revodivi:' "$root/etc/passwd") || die "no user revodivi was created"
if [ "$uid" -ge 1000 ] || [ "$home" != /var/lib/revodivi ] || [ "$shell" != /usr/sbin/nologin ]; then
  die "revodivi is not a system user without login (uid $uid, home $home, shell $shell)"
fi

command -v systemd-analyze >/dev/null || skip "systemd-analyze is not installed"
command -v unshare >/dev/null || skip "unshare is not installed"

unshare_args=(--mount --propagation private)
[ "$(id -u)" -eq 0 ] || unshare_args=(--user --map-root-user "${unshare_args[@]}")
# shellcheck disable=SC2016 # expanded by the inner shell
if ! unshare "${unshare_args[@]}" -- bash -c \
     'mount -t overlay overlay -o "lowerdir=$1/usr/lib:/usr/lib" /usr/lib' bash "$root" 2>"$scratch/overlay.err"; then
  skip "no private overlay mount here: $(cat "$scratch/overlay.err")"
fi
# shellcheck disable=SC2016
unshare "${unshare_args[@]}" -- bash -c \
  'mount -t overlay overlay -o "lowerdir=$1/usr/lib:/usr/lib" /usr/lib && exec systemd-analyze verify "$2"' \
  bash "$root" "$unit" >"$scratch/verify.out" 2>&1 || { cat "$scratch/verify.out" >&2; die "systemd-analyze verify failed"; }
if [ -s "$scratch/verify.out" ]; then
  cat "$scratch/verify.out" >&2
  die "systemd-analyze verify has remarks on the unit"
fi

# The threshold is in tenths.
if ! systemd-analyze security --offline=yes --threshold=20 "$root$unit" >"$scratch/security.out" 2>&1; then
  grep -E 'Overall exposure|✗' "$scratch/security.out" >&2 || cat "$scratch/security.out" >&2
  die "the unit's exposure is above 2.0"
fi
echo "install_test: ok ($(grep -o 'exposure level.*' "$scratch/security.out"))"
