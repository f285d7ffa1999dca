#!/usr/bin/env bash
# backup.sh and restore.sh against real clusters. Runs inside with-backend.sh:
# sales are recorded through its gateway, the database is backed up, restored
# into a new cluster, and compared table by table, row by row. A gateway on
# the restored database then gets one of the sales again under its key.
# A backup of an older schema, made and restored by its non-superuser owner,
# comes up to date on restore.
#
#   with-backend.sh --gateway GATEWAY backup_restore_test.sh GATEWAY
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 GATEWAY (inside with-backend.sh)" >&2; exit 2; }
gateway_bin=$1
: "${REVODIVI_BACKEND_URL:?run inside with-backend.sh}" "${REVODIVI_DATABASE_URL:?}"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../../.." && pwd)
deploy=$repo/server/deploy
# shellcheck source=tests/server/deploy/throwaway_cluster.sh
. "$here/throwaway_cluster.sh"

die() { echo "FAIL: $*" >&2; exit 1; }

make_scratch backup-restore-test

source_url=$REVODIVI_DATABASE_URL
source_server=${source_url%/*}

# POST /rest/v1/rpc/NAME BODY against BASE; prints the body, fails unless 200.
rpc() {
  local base=$1 name=$2 body=$3 answer
  answer=$(curl -sS --max-time 10 -w '\n%{http_code}' -X POST "${base}rest/v1/rpc/$name" \
    -H "apikey: $REVODIVI_ANON_KEY" -H "Authorization: Bearer $REVODIVI_ANON_KEY" \
    -H 'Content-Type: application/json' -d "$body")
  [ "${answer##*$'\n'}" = 200 ] || die "$name answered: $answer"
  printf '%s' "${answer%$'\n'*}"
}

checkout() {
  local key=$1 customer=$2 total=$3
  printf '{"p_device_id":"%s","p_device_token":"%s","p_sale":{"id":"%s","idempotencyKey":"%s","customerCodeOrPhone":"%s","totalMinor":%d,"currency":"USD","lineItems":[{"product_id":null,"barcode":null,"name":"Manual item","quantity":1,"unit_price_minor":%d}],"occurredAt":"2026-12-15T10:00:00.000Z","createdAt":1765792800000,"status":"pending","discountMinor":0,"redemptionId":null,"merchantId":"%s","deviceId":"%s"}}' \
    "$REVODIVI_TEST_DEVICE_ID" "$REVODIVI_TEST_DEVICE_TOKEN" "$(cat /proc/sys/kernel/random/uuid)" \
    "$key" "$customer" "$total" "$total" "$REVODIVI_DEMO_MERCHANT_ID" "$REVODIVI_TEST_DEVICE_ID"
}

# The source's URLs carry its password; the new cluster's is in PGPASSWORD.
source_psql() { (unset PGPASSWORD; cluster_psql "$@"); }

# --- sales through the gateway ---------------------------------------------
run_id=$(openssl rand -hex 6)
sales=("VT-ZK81TT 2000" "VT-AB12CD 4550" "VT-ZK81TT 999" "VT-NOSUCH 1500")
first_key=""
first_answer=""
for i in "${!sales[@]}"; do
  read -r customer total <<<"${sales[$i]}"
  key=revodivi-backup-$run_id-$i
  answer=$(rpc "$REVODIVI_BACKEND_URL" submit_universal_pos_checkout "$(checkout "$key" "$customer" "$total")")
  if [ "$i" -eq 0 ]; then first_key=$key; first_answer=$answer; fi
done
# A hand adjustment too: its own ledger table.
adjusted=$(source_psql "$source_url" -c "SELECT revodivi.adjust_wallet(w.merchant_id, w.customer_id, -25, 'Backup test')
  FROM revodivi.wallets w JOIN revodivi.customers c ON c.id = w.customer_id
  WHERE c.member_code = 'VT-AB12CD'")
[ -n "$adjusted" ] || die "no wallet was adjusted"

# --- backup -----------------------------------------------------------------
dump=$scratch/out/revodivi.dump
mkdir "$scratch/out"
REVODIVI_PG_BIN=$pg_bin "$deploy/backup.sh" --output "$dump" "$source_url" >/dev/null
[ "$(stat -c %a "$dump")" = 600 ] || die "the backup is mode $(stat -c %a "$dump"), not 0600"
[ ! -e "$dump.partial" ] || die "the partial file was left behind"

# A backup that fails leaves nothing that looks like one.
if REVODIVI_PG_BIN=$pg_bin "$deploy/backup.sh" --output "$scratch/out/failed.dump" \
     "postgresql://postgres@127.0.0.1:1/revodivi" >/dev/null 2>&1; then
  die "backup.sh succeeded against a server that is not there"
fi
left=("$scratch"/out/*)
[ "${left[*]}" = "$dump" ] || die "a failed backup left ${left[*]}"

# --- restore into a new cluster ---------------------------------------------
start_cluster "$scratch/pg" || die "the second cluster did not start"
target_server=$cluster_superuser_url
target_password=$PGPASSWORD
target_psql() { cluster_psql "$@"; }
target_psql "$target_server/postgres" -c 'CREATE DATABASE revodivi' >/dev/null
PGPASSWORD=$target_password REVODIVI_PG_BIN=$pg_bin \
  "$deploy/restore.sh" "$dump" "$target_server/revodivi" >"$scratch/restore.out" 2>&1 ||
  { cat "$scratch/restore.out" >&2; die "restore.sh failed"; }
grep -qx 'migrations applied: 0' "$scratch/restore.out" || die "a current backup needed migrations: $(cat "$scratch/restore.out")"

# Every row of every table, in a fixed order, as text.
table_rows() {
  local psql_fn=$1 url=$2 table
  for table in $("$psql_fn" "$url" -c "SELECT schemaname || '.' || tablename FROM pg_tables
                   WHERE schemaname IN ('revodivi', 'revodivi_meta') ORDER BY 1"); do
    echo "== $table"
    "$psql_fn" "$url" -c "SELECT t::text FROM $table AS t ORDER BY 1"
  done
}
table_rows source_psql "$source_url" >"$scratch/source.rows"
table_rows target_psql "$target_server/revodivi" >"$scratch/target.rows"
for table in revodivi.sales revodivi.wallets revodivi.wallet_adjustments revodivi_meta.migrations; do
  grep -qxF "== $table" "$scratch/source.rows" || die "no table $table in the source"
done
sale_rows=$(source_psql "$source_url" -c "SELECT count(*) FROM revodivi.sales WHERE idempotency_key LIKE 'revodivi-backup-$run_id-%'")
[ "$sale_rows" = "${#sales[@]}" ] || die "$sale_rows of ${#sales[@]} sales were recorded before the backup"
diff -u "$scratch/source.rows" "$scratch/target.rows" >"$scratch/rows.diff" ||
  { head -40 "$scratch/rows.diff" >&2; die "the restored database differs from the source"; }

# A database that already holds the schema is not restored over.
if PGPASSWORD=$target_password REVODIVI_PG_BIN=$pg_bin "$deploy/restore.sh" "$dump" "$target_server/revodivi" \
     >"$scratch/again.out" 2>&1; then
  die "restore.sh restored over a database that holds the schema"
fi
grep -q 'already holds' "$scratch/again.out" || die "unexpected refusal: $(cat "$scratch/again.out")"

# --- the same sale again, through a gateway on the restored database --------
auth_password=$(openssl rand -hex 16)
target_psql "$target_server/revodivi" -v pw="$auth_password" >/dev/null <<'SQL'
ALTER ROLE authenticator WITH LOGIN PASSWORD :'pw';
SQL
gateway_port=$((20000 + RANDOM % 40000))
cluster_port_is_free "$gateway_port" || gateway_port=$((gateway_port + 1))
(
  unset PGPASSWORD
  export REVODIVI_GATEWAY_DATABASE_URL="postgresql://authenticator:$auth_password@127.0.0.1:$cluster_port/revodivi"
  exec "$gateway_bin" --listen 127.0.0.1 --port "$gateway_port" --storage-dir "$scratch/storage"
) >"$scratch/gateway.log" 2>&1 &
gateway_pid=$!
restored_base=http://127.0.0.1:$gateway_port/
deadline=$((SECONDS + 20))
until curl -fsS --max-time 2 "${restored_base}health" 2>/dev/null | grep -q '"status": *"ok"'; do
  kill -0 "$gateway_pid" 2>/dev/null || { cat "$scratch/gateway.log" >&2; die "the gateway on the restored database exited"; }
  [ $SECONDS -lt $deadline ] || die "the gateway on the restored database did not answer"
  sleep 0.1
done
read -r customer total <<<"${sales[0]}"
again=$(rpc "$restored_base" submit_universal_pos_checkout "$(checkout "$first_key" "$customer" "$total")")
points() { grep -o '"points": *[0-9]*' <<<"$1" | grep -o '[0-9]*$'; }
[ -n "$(points "$first_answer")" ] || die "the first answer carries no points: $first_answer"
[ "$(points "$again")" = "$(points "$first_answer")" ] || die "the repeated sale answered $again, first $first_answer"
table_rows target_psql "$target_server/revodivi" >"$scratch/after.rows"
diff -u "$scratch/target.rows" "$scratch/after.rows" >"$scratch/after.diff" ||
  { head -40 "$scratch/after.diff" >&2; die "the repeated sale changed the restored database"; }

# --- an older backup, restored by its owner, comes up to date ----------------
# As on a server: the schema belongs to an ordinary role, which makes the
# backup and restores it; the roles exist in both clusters beforehand.
migrations=("$repo"/server/sql/migrations/*.sql)
older=$((${#migrations[@]} - 2))
old_release=$scratch/old-release/sql
mkdir -p "$old_release/migrations"
cp "$repo/server/sql/migrate.sh" "$old_release/"
cp "${migrations[@]:0:$older}" "$old_release/migrations/"
owner_password=$(openssl rand -hex 16)
for psql_fn in source_psql target_psql; do
  if [ $psql_fn = source_psql ]; then server=$source_server; else server=$target_server; fi
  "$psql_fn" "$server/postgres" -v pw="$owner_password" >/dev/null <<'SQL'
CREATE ROLE revodivi_owner LOGIN PASSWORD :'pw';
CREATE DATABASE older OWNER revodivi_owner;
SQL
done
source_owner_url=postgresql://revodivi_owner@${source_server##*@}/older
target_owner_url=postgresql://revodivi_owner@127.0.0.1:$cluster_port/older
(
  export PGPASSWORD=$owner_password REVODIVI_PG_BIN=$pg_bin
  PSQL=$pg_bin/psql "$old_release/migrate.sh" "$source_owner_url" >/dev/null
  "$deploy/backup.sh" --output "$scratch/out/older.dump" "$source_owner_url" >/dev/null
  "$deploy/restore.sh" "$scratch/out/older.dump" "$target_owner_url"
) >"$scratch/older.out" 2>&1 || { cat "$scratch/older.out" >&2; die "backing up or restoring the older schema failed"; }
grep -qx "migrations applied: 2" "$scratch/older.out" || die "the older backup was not migrated: $(cat "$scratch/older.out")"
[ "$(target_psql "$target_server/older" -c 'SELECT string_agg(name, $$ $$ ORDER BY name) FROM revodivi_meta.migrations')" = \
  "$(source_psql "$source_url" -c 'SELECT string_agg(name, $$ $$ ORDER BY name) FROM revodivi_meta.migrations')" ] ||
  die "the restored older backup does not have this release's migrations"
owners=$(target_psql "$target_server/older" -c "SELECT DISTINCT pg_get_userbyid(relowner) FROM pg_class
  WHERE relnamespace = 'revodivi'::regnamespace")
[ "$owners" = revodivi_owner ] || die "the restored tables belong to $owners"
echo "backup_restore_test: ok (${#sales[@]} sales, $(grep -c '' "$scratch/source.rows") lines of rows compared)"
