#!/usr/bin/env bash
# Restores a backup written by backup.sh into an empty database, then applies
# the migrations the backup predates, so an older backup comes up at this
# release's schema.
#
#   restore.sh DUMP_FILE DATABASE_URL
#
#   DATABASE_URL   an empty database (createdb), connected as the role that
#                  owned the schema when the backup was made, or a superuser;
#                  the password in PGPASSWORD or ~/.pgpass. The roles the
#                  schema grants to (anon, authenticator) are created when
#                  missing, which needs CREATEROLE; set authenticator's
#                  password afterwards, as on a new server.
#
# Nothing is left half-restored: the restore is one transaction. A database
# that already holds a Revodivi schema is refused.
#
# Programs: pg_restore and psql from $REVODIVI_PG_BIN when set, else from PATH.
set -euo pipefail

die() { echo "restore: $*" >&2; exit 1; }

[ $# -eq 2 ] || { echo "usage: $0 DUMP_FILE DATABASE_URL" >&2; exit 2; }
dump=$1
database_url=$2
[ -r "$dump" ] || die "cannot read $dump"

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Installed beside sql/, or in the source tree beside ../sql/.
migrate=$here/sql/migrate.sh
[ -x "$migrate" ] || migrate=$here/../sql/migrate.sh
[ -x "$migrate" ] || die "migrate.sh not found beside $here"

pg_restore_bin=pg_restore
psql_bin=psql
if [ -n "${REVODIVI_PG_BIN:-}" ]; then
  pg_restore_bin=$REVODIVI_PG_BIN/pg_restore
  psql_bin=$REVODIVI_PG_BIN/psql
fi

run_psql() {
  PGOPTIONS="${PGOPTIONS:-} -c client_min_messages=warning" \
    "$psql_bin" "$database_url" -X -q -t -A -v ON_ERROR_STOP=1 "$@"
}

"$pg_restore_bin" --list "$dump" >/dev/null 2>&1 || die "$dump is not a backup in pg_dump's custom format"

existing=$(run_psql -c "SELECT count(*) FROM pg_namespace WHERE nspname IN ('revodivi', 'revodivi_meta')")
[ "$existing" = 0 ] || die "the database already holds a Revodivi schema; restore into a new one (createdb)"

# Roles belong to the cluster, not to the backup. The same statements as the
# first migration: a backup made before it changed still finds its grantees.
run_psql <<'SQL'
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'anon') THEN
        CREATE ROLE anon NOLOGIN NOINHERIT;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'authenticator') THEN
        CREATE ROLE authenticator LOGIN NOINHERIT;
    END IF;
    IF NOT pg_has_role('authenticator', 'anon', 'MEMBER') THEN
        GRANT anon TO authenticator;
    END IF;
END
$$;
SQL

"$pg_restore_bin" --exit-on-error --single-transaction --dbname="$database_url" "$dump" ||
  die "pg_restore failed; the database was left as it was"
PSQL=$psql_bin "$migrate" "$database_url"
# The planner's statistics are not part of a backup. An owner that is not a
# superuser is told about each system catalogue it may not analyse: quietly.
run_psql -c 'SET client_min_messages = error' -c 'ANALYZE'
echo "restore: $dump restored"
