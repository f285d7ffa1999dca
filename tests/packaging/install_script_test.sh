#!/usr/bin/env bash
# packaging/linux/install.sh with stand-in release archives, into a data
# folder whose path holds a space, a quote, a dollar sign, a backslash and
# backquotes:
# - the menu entry's Exec names the installed program, read back as a
#   desktop reads it (quotes and escapes undone);
# - a broken archive, one without a terminal, and one needing a package
#   that is not installed are refused, leaving the installed terminal and its
#   menu entry as they were; the last names the apt line to run;
# - a newer archive replaces the terminal and leaves nothing staged behind.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
installer=$here/../../packaging/linux/install.sh

die() { echo "FAIL: $*" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/install-script-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/data \"home\" \$HOME \\ \`x\`"
bundle="$XDG_DATA_HOME/velto-revodivi/VELTO Revodivi.app"
entry="$XDG_DATA_HOME/applications/velto-revodivi.desktop"

# An archive as scripts/package.sh lays it out, with `version` as its
# program and `packages` as what it needs.
release() {
  local name=$1 version=$2 packages=$3 app=$scratch/$1/"VELTO Revodivi.app"
  mkdir -p "$app"
  printf '#!/bin/sh\necho %s\n' "$version" >"$app/revodivi"
  chmod 0755 "$app/revodivi"
  printf '%s\n' "$packages" >"$app/DEBIAN-PACKAGES"
  echo "$version" >"$app/VERSION"
  cp "$here/../../packaging/linux/velto-revodivi.svg" "$app/"
  tar -C "$scratch/$1" -czf "$scratch/$name.tar.gz" "VELTO Revodivi.app"
}
installed_version() { "$bundle/revodivi"; }
# The Exec key's arguments as a desktop reads them: the string escapes of
# every value first (a backslash doubled), then the quoting of arguments.
exec_line() {
  python3 - "$entry" <<'PY'
import sys
line = next(l for l in open(sys.argv[1], encoding="utf-8") if l.startswith("Exec="))
value, text = line[len("Exec="):].rstrip("\n"), ""
escapes = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
index = 0
while index < len(value):
    if value[index] == "\\" and value[index + 1:index + 2] in escapes:
        text, index = text + escapes[value[index + 1]], index + 2
    else:
        text, index = text + value[index], index + 1
arguments, current, quoted, index = [], None, False, 0
while index < len(text):
    char = text[index]
    if quoted and char == "\\" and text[index + 1:index + 2] in ('"', "`", "$", "\\"):
        current, index = current + text[index + 1], index + 2
        continue
    if char == '"':
        quoted, current = not quoted, current or ""
    elif char == " " and not quoted:
        if current is not None:
            arguments.append(current)
        current = None
    else:
        current = (current or "") + char
    index += 1
if current is not None:
    arguments.append(current)
print(*arguments, sep="\n")
PY
}

release first 1.0.0 libc6
"$installer" "$scratch/first.tar.gz" >/dev/null
[ "$(installed_version)" = 1.0.0 ] || die "the first install does not run"
[ "$(exec_line)" = "$bundle/revodivi" ] || die "the menu entry runs '$(exec_line)'"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || die "the menu entry is not valid"
fi
entry_before=$(cat "$entry")

echo "not gzip" >"$scratch/broken.tar.gz"
mkdir -p "$scratch/empty/VELTO Revodivi.app"
tar -C "$scratch/empty" -czf "$scratch/no-terminal.tar.gz" "VELTO Revodivi.app"
release missing 2.0.0 revodivi-no-such-package
# archive | what the refusal says
refusals=(
  "broken|is not a release archive"
  "no-terminal|holds no terminal"
  "missing|sudo apt-get install revodivi-no-such-package"
)
for refusal in "${refusals[@]}"; do
  IFS='|' read -r name said <<<"$refusal"
  if "$installer" "$scratch/$name.tar.gz" >"$scratch/out" 2>&1; then
    die "$name was installed"
  fi
  grep -qF "$said" "$scratch/out" || die "$name: $(cat "$scratch/out")"
  [ "$(installed_version)" = 1.0.0 ] || die "$name changed the installed terminal"
  [ "$(cat "$entry")" = "$entry_before" ] || die "$name changed the menu entry"
done

release second 1.1.0 libc6
"$installer" "$scratch/second.tar.gz" >/dev/null
[ "$(installed_version)" = 1.1.0 ] || die "the newer archive did not replace the terminal"
leftover=$(find "$XDG_DATA_HOME/velto-revodivi" -mindepth 1 -maxdepth 1 ! -name "VELTO Revodivi.app")
[ -z "$leftover" ] || die "left behind: $leftover"
echo "install_script_test: ok"
