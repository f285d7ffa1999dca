#!/usr/bin/env bash
# Writes a backup of the Revodivi database: pg_dump's custom format, readable
# by its owner only, written whole or not at all.
#
#   backup.sh [--output FILE] [DATABASE_URL]
#
#   DATABASE_URL   the schema owner's connection (libpq URL; the password in
#                  PGPASSWORD or ~/.pgpass, not in the URL). Default: the
#                  migration settings of /etc/revodivi/gateway.env
#                  (REVODIVI_MIGRATION_DATABASE_URL and PGPASSWORD), or of the
#                  file in $REVODIVI_GATEWAY_ENV.
#   --output FILE  default: ./revodivi-<UTC time>.dump
#
# Programs: pg_dump from $REVODIVI_PG_BIN when set, else from PATH.
set -euo pipefail

die() { echo "backup: $*" >&2; exit 1; }

output=""
database_url=""
while [ $# -gt 0 ]; do
  case "$1" in
    --output) output=${2:?}; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    -*) die "unknown option $1" ;;
    *) [ -z "$database_url" ] || die "one database only"; database_url=$1; shift ;;
  esac
done

# A value of the settings file, read literally: the file is systemd's
# KEY=value list, not a shell script, so nothing in it is run or expanded.
env_value() {
  local key=$1 file=$2 line
  while IFS= read -r line || [ -n "$line" ]; do
    case "$line" in "$key="*) printf '%s' "${line#"$key="}"; return 0 ;; esac
  done <"$file"
  return 1
}

if [ -z "$database_url" ]; then
  env_file=${REVODIVI_GATEWAY_ENV:-/etc/revodivi/gateway.env}
  [ -r "$env_file" ] || die "no DATABASE_URL given and $env_file cannot be read"
  database_url=$(env_value REVODIVI_MIGRATION_DATABASE_URL "$env_file") ||
    die "$env_file has no REVODIVI_MIGRATION_DATABASE_URL"
  if password=$(env_value PGPASSWORD "$env_file"); then
    export PGPASSWORD=$password
  fi
fi
[ -n "$output" ] || output=revodivi-$(date -u +%Y%m%dT%H%M%SZ).dump

pg_dump_bin=pg_dump
[ -z "${REVODIVI_PG_BIN:-}" ] || pg_dump_bin=$REVODIVI_PG_BIN/pg_dump

umask 077
partial=$output.partial
trap 'rm -f "$partial"' EXIT
"$pg_dump_bin" --format=custom --compress=6 --file="$partial" "$database_url" ||
  die "pg_dump failed; nothing was written to $output"
chmod 0600 "$partial"
mv "$partial" "$output"
trap - EXIT
echo "$output"
