#!/usr/bin/env bash
# Runs revodivi-gateway.service as systemd would, without systemd: the unit
# and the example settings come from an install-server.sh staging tree, the
# unit's ExecStartPre and ExecStart lines are expanded with the settings file
# the unit names (systemd's ${VAR} and $VAR rules) and run against a
# throw-away cluster whose schema is one release old.
#
#   unit_run_test.sh GATEWAY
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 GATEWAY" >&2; exit 2; }
gateway_bin=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../../.." && pwd)
# shellcheck source=tests/server/deploy/throwaway_cluster.sh
. "$here/throwaway_cluster.sh"

die() { echo "FAIL: $*" >&2; exit 1; }

make_scratch unit-run-test

root=$scratch/root
"$repo/server/deploy/install-server.sh" --gateway "$gateway_bin" --destdir "$root" >/dev/null
unit=$root/usr/lib/systemd/system/revodivi-gateway.service
[ -f "$unit" ] || die "install-server.sh did not install the unit"

# All values of KEY in the unit's [Service] section, one a line.
service_values() {
  awk -v key="$1" '
    /^\[/ { in_service = ($0 == "[Service]") }
    in_service && index($0, key "=") == 1 { print substr($0, length(key) + 2) }' "$unit"
}

mapfile -t pre_lines < <(service_values ExecStartPre)
mapfile -t start_lines < <(service_values ExecStart)
env_file_setting=$(service_values EnvironmentFile)
[ ${#pre_lines[@]} -ge 1 ] || die "the unit runs nothing before the gateway (migrations)"
[ ${#start_lines[@]} -eq 1 ] || die "the unit must have one ExecStart, has ${#start_lines[@]}"
case "$env_file_setting" in
  /etc/revodivi/*) ;;
  *) die "EnvironmentFile must be a required file under /etc/revodivi, is '$env_file_setting'" ;;
esac
[ "$(service_values User)" = revodivi ] || die "the unit must run as user revodivi"

# What the service may write besides its private /tmp.
mapfile -t writable < <(service_values ReadWritePaths | tr ' ' '\n')
for state in $(service_values StateDirectory); do writable+=("/var/lib/$state"); done

# --- a cluster one release behind -----------------------------------------
start_cluster "$scratch/pg" || die "the throw-away cluster did not start"
superuser_password=$PGPASSWORD
owner_password=$(openssl rand -hex 16)
authenticator_password=$(openssl rand -hex 16)
# What server/README.md has the operator do once: the schema's owner is not
# a superuser, the roles the schema grants to exist.
cluster_psql "$cluster_superuser_url/postgres" \
  -v owner_password="$owner_password" -v auth_password="$authenticator_password" >/dev/null <<'SQL'
CREATE ROLE revodivi_owner LOGIN PASSWORD :'owner_password';
CREATE ROLE anon NOLOGIN NOINHERIT;
CREATE ROLE authenticator LOGIN NOINHERIT PASSWORD :'auth_password';
GRANT anon TO authenticator;
CREATE DATABASE revodivi OWNER revodivi_owner;
SQL

migrations=("$root"/usr/lib/revodivi/sql/migrations/*.sql)
total=${#migrations[@]}
older=$((total - 3))
old_release=$scratch/old-release/sql
mkdir -p "$old_release/migrations"
cp "$repo/server/sql/migrate.sh" "$old_release/"
cp "${migrations[@]:0:$older}" "$old_release/migrations/"
PGPASSWORD=$owner_password "$old_release/migrate.sh" "postgresql://revodivi_owner@127.0.0.1:$cluster_port/revodivi" \
  >/dev/null || die "the older release's migrations failed"

# --- the settings file, from the shipped example ----------------------------
gateway_port=$((20000 + RANDOM % 40000))
cluster_port_is_free "$gateway_port" || gateway_port=$((gateway_port + 1))
anon_key=test-anon-$(openssl rand -hex 12)
declare -A settings=(
  [REVODIVI_ANON_KEY]=$anon_key
  [REVODIVI_GATEWAY_DATABASE_URL]="postgresql://authenticator:$authenticator_password@127.0.0.1:$cluster_port/revodivi"
  [REVODIVI_MIGRATION_DATABASE_URL]="postgresql://revodivi_owner@127.0.0.1:$cluster_port/revodivi"
  [PGPASSWORD]=$owner_password
  [REVODIVI_GATEWAY_LISTEN]=127.0.0.1
  [REVODIVI_GATEWAY_PORT]=$gateway_port
  [REVODIVI_GATEWAY_OPTIONS]="--pool-size 2 --current-version 9.8.7"
)
# Paths keep the example's value, moved under the staging root.
path_settings=(REVODIVI_STORAGE_DIR)

env_file=$root$env_file_setting
example=$root/etc/revodivi/gateway.env.example
declare -A seen=()
while IFS= read -r line || [ -n "$line" ]; do
  case "$line" in ''|'#'*) continue ;; esac
  key=${line%%=*}
  value=${line#*=}
  seen[$key]=1
  if [ -n "${settings[$key]+set}" ]; then
    printf '%s=%s\n' "$key" "${settings[$key]}"
  elif [[ " ${path_settings[*]} " == *" $key "* ]]; then
    inside=0
    for dir in "${writable[@]}"; do
      case "$value/" in "$dir"/*) inside=1 ;; esac
    done
    [ $inside -eq 1 ] || die "$key=$value is not among the paths the unit may write (${writable[*]})"
    printf '%s=%s\n' "$key" "$root$value"
  else
    die "the example sets $key, which this test does not know"
  fi
done <"$example" >"$env_file"
chmod 0600 "$env_file"
for key in "${!settings[@]}" "${path_settings[@]}"; do
  [ -n "${seen[$key]+set}" ] || die "the example does not mention $key"
done
# systemd creates the state folders before the first command runs, owned by
# the service's user. As root the commands run as an unprivileged user as
# well ("nobody" stands in for revodivi), so a file the service cannot read
# or a folder it cannot write fails here as it would under systemd.
as_service_user=()
for dir in "${writable[@]}"; do mkdir -p "$root$dir"; done
if [ "$(id -u)" -eq 0 ]; then
  as_service_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  for dir in "${writable[@]}"; do chown -R nobody:nogroup "$root$dir"; done
fi

# --- systemd's expansion of a command line ---------------------------------
service_env=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
declare -A env_values=()
while IFS= read -r line || [ -n "$line" ]; do
  case "$line" in ''|'#'*) continue ;; esac
  service_env+=("$line")
  env_values[${line%%=*}]=${line#*=}
done <"$env_file"

# Fills `words` from a unit command line: ${VAR} is one word (empty too),
# $VAR splits at white space, an absolute path is taken from the staging
# tree when it was installed there. Other syntax is refused, so a unit that
# starts to rely on it fails here rather than being run differently.
expand_command() {
  local line=$1 token name
  line=${line#[-+!:@]}
  case "$line" in *\"*|*\'*|*\\*) die "quoting in '$line' is not understood here" ;; esac
  words=()
  for token in $line; do
    if [[ $token =~ ^\$\{([A-Za-z_][A-Za-z0-9_]*)\}$ ]]; then
      words+=("${env_values[${BASH_REMATCH[1]}]-}")
    elif [[ $token =~ ^\$([A-Za-z_][A-Za-z0-9_]*)$ ]]; then
      name=${BASH_REMATCH[1]}
      # shellcheck disable=SC2206 # splitting is systemd's rule for $VAR
      words+=(${env_values[$name]-})
    elif [[ $token == *\$* ]]; then
      die "'$token' mixes text and a variable"
    elif [[ $token == /* && -e $root$token ]]; then
      words+=("$root$token")
    else
      words+=("$token")
    fi
  done
}

# No secret may appear on a command line, where every local user can read it.
check_no_secret() {
  local what=$1 secret
  shift
  for secret in "$owner_password" "$authenticator_password" "$anon_key" "$superuser_password"; do
    [[ "$*" != *"$secret"* ]] || die "a secret is on the command line of $what"
  done
}

run_pre_start() {
  local status=0 line
  for line in "${pre_lines[@]}"; do
    expand_command "$line"
    check_no_secret ExecStartPre "${words[@]}"
    (cd / && exec "${as_service_user[@]}" env -i "${service_env[@]}" "${words[@]}") >"$scratch/pre.out" 2>&1 || status=$?
    [ $status -eq 0 ] || return $status
  done
}

# --- first start: the pending migrations, then the gateway -------------------
run_pre_start || { cat "$scratch/pre.out" >&2; die "ExecStartPre failed"; }
grep -qx "migrations applied: $((total - older))" "$scratch/pre.out" ||
  die "ExecStartPre should have applied the $((total - older)) newer migrations: $(cat "$scratch/pre.out")"
recorded=$(cluster_psql "$cluster_superuser_url/revodivi" -c 'SELECT count(*) FROM revodivi_meta.migrations')
[ "$recorded" = "$total" ] || die "$recorded migrations recorded, $total shipped"

expand_command "${start_lines[0]}"
check_no_secret ExecStart "${words[@]}"
(cd / && exec "${as_service_user[@]}" env -i "${service_env[@]}" "${words[@]}") >"$scratch/gateway.log" 2>&1 &
gateway_pid=$!
base=http://127.0.0.1:$gateway_port
deadline=$((SECONDS + 20))
until curl -fsS --max-time 2 "$base/health" 2>/dev/null | grep -q '"status": *"ok"'; do
  kill -0 "$gateway_pid" 2>/dev/null || { cat "$scratch/gateway.log" >&2; die "the gateway exited"; }
  [ $SECONDS -lt $deadline ] || { cat "$scratch/gateway.log" >&2; die "/health did not answer ok"; }
  sleep 0.1
done

# The gateway holds its own login and the anonymous key, nothing of the
# migration role.
mapfile -d '' gateway_environ <"/proc/$gateway_pid/environ"
for entry in "${gateway_environ[@]}"; do
  case "$entry" in
    PGPASSWORD=*|REVODIVI_MIGRATION_DATABASE_URL=*) die "the gateway was started with ${entry%%=*}" ;;
  esac
done
[[ " ${gateway_environ[*]} " == *" REVODIVI_ANON_KEY=$anon_key "* ]] || die "the gateway lacks the anonymous key"

# A procedure through the gateway: a register pairs with a fresh code.
cluster_psql "$cluster_superuser_url/revodivi" -f "$repo/server/sql/seed/demo.sql" >/dev/null
code=$(cluster_psql "$cluster_superuser_url/revodivi" -c \
  "SELECT revodivi.create_pair_code('7e1d0c4a-5b2f-4c61-9a8e-3f0d2b6c1a01', 'Unit test', interval '5 minutes')")
answer=$(curl -sS --max-time 10 -w '\n%{http_code}' -X POST "$base/rest/v1/rpc/pair_universal_pos_device" \
  -H "apikey: $anon_key" -H "Authorization: Bearer $anon_key" -H 'Content-Type: application/json' \
  -d "{\"p_pair_code\":\"$code\",\"p_platform\":\"macos\"}")
[ "${answer##*$'\n'}" = 200 ] || die "pairing through the gateway answered: $answer"
grep -q '"device_token"' <<<"$answer" || die "pairing returned no device token: $answer"

# The options setting reaches the gateway word by word, and the storage
# folder is where it writes.
manifest=$(curl -fsS --max-time 5 "$base/storage/v1/object/public/velto-terminal-updates/production/latest.json") ||
  die "no release manifest in the storage"
grep -q '"version": *"9.8.7"' <<<"$manifest" || die "the manifest is not for --current-version 9.8.7: $manifest"

# --- a restart: nothing left to migrate ------------------------------------
kill "$gateway_pid"
wait "$gateway_pid" 2>/dev/null || true
gateway_pid=""
run_pre_start || { cat "$scratch/pre.out" >&2; die "ExecStartPre failed on a restart"; }
grep -qx "migrations applied: 0" "$scratch/pre.out" || die "a restart applied migrations again"

# --- a migration that cannot log in stops the start --------------------------
sed -i "s/^PGPASSWORD=.*/PGPASSWORD=wrong-$owner_password/" "$env_file"
env_values[PGPASSWORD]=wrong-$owner_password
for i in "${!service_env[@]}"; do
  [[ ${service_env[$i]} != PGPASSWORD=* ]] || service_env[i]=PGPASSWORD=wrong-$owner_password
done
if run_pre_start; then
  die "ExecStartPre succeeded with a wrong migration password"
fi
grep -q 'password authentication failed' "$scratch/pre.out" || die "unexpected failure: $(cat "$scratch/pre.out")"
echo "unit_run_test: ok ($((total - older)) migrations applied before start; gateway up; pairing answered)"
