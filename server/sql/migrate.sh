#!/usr/bin/env bash
# Applies the numbered migrations in order, each in its own transaction, and
# records them in revodivi_meta.migrations. Running it again applies only new
# files; a recorded file whose contents changed stops the run.
#
#   migrate.sh DATABASE_URL        (libpq connection string or URL; the
#                                   password may come from PGPASSWORD)
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 DATABASE_URL" >&2
  exit 2
fi
database_url=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
psql_bin=${PSQL:-psql}

run_psql() {
  PGOPTIONS="${PGOPTIONS:-} -c client_min_messages=warning" "$psql_bin" "$database_url" -X -q -v ON_ERROR_STOP=1 "$@"
}

run_psql <<'SQL'
CREATE SCHEMA IF NOT EXISTS revodivi_meta;
REVOKE ALL ON SCHEMA revodivi_meta FROM PUBLIC;
CREATE TABLE IF NOT EXISTS revodivi_meta.migrations (
    name text PRIMARY KEY,
    checksum text NOT NULL,
    applied_at timestamptz NOT NULL DEFAULT now()
);
SQL

applied=0
for file in "$here"/migrations/[0-9][0-9][0-9][0-9]_*.sql; do
  name=$(basename "$file")
  checksum=$(sha256sum "$file" | cut -d' ' -f1)
  recorded=$(run_psql -t -A -v name="$name" <<'SQL'
SELECT checksum FROM revodivi_meta.migrations WHERE name = :'name';
SQL
)
  if [ "$recorded" = "$checksum" ]; then
    continue
  fi
  if [ -n "$recorded" ]; then
    echo "migration $name was changed after it was applied" >&2
    exit 1
  fi
  {
    echo 'BEGIN;'
    # Two runners at once: the second waits here and then fails on the ledger key.
    echo 'SELECT pg_advisory_xact_lock(727001);'
    echo "INSERT INTO revodivi_meta.migrations (name, checksum) VALUES (:'name', :'checksum');"
    cat "$file"
    echo
    echo 'COMMIT;'
  } | run_psql -v name="$name" -v checksum="$checksum" >/dev/null
  applied=$((applied + 1))
done
echo "migrations applied: $applied"
