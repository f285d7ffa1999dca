#!/usr/bin/env bash
# Makes a release of the terminal for Linux desktops from an optimised build:
#
#   OUTPUT/update-channel/    what the backend's public storage serves: the
#                             archive signed by revodivi-release, its
#                             signature and latest.json (copy the first two
#                             into the storage, then announce the release
#                             with revodivi-admin release record)
#   OUTPUT/revodivi-VERSION-linux-ARCH/
#                             the installer: install.sh beside the same
#                             archive, also packed as a .tar.gz of that name
#
# Usage: package.sh --secret-key FILE --public-key FILE --backend-url URL
#                   --output DIR [options]
#   --secret-key FILE   minisign secret key of releases (made with minisign -G -W)
#   --public-key FILE   its public key; built into the terminal
#   --backend-url URL   the backend the terminal talks to (HTTPS)
#   --anon-key KEY      the backend's anonymous key (public: it ships in the app)
#   --update-endpoint URL  where the terminal reads latest.json (default: the
#                       backend's public storage)
#   --output DIR        where the release goes (made if missing)
#   --notes TEXT        release notes shown to the cashier
#   --build-dir DIR     package an existing build tree instead of configuring
#                       and building the release preset into build/package
#   --version V         the version to publish (default: the project's)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bundle_name="VELTO Revodivi.app"

secret_key="" public_key="" backend_url="" anon_key="" update_endpoint=""
output="" notes="" build_dir="" version=""

die() { echo "package: $*" >&2; exit 1; }

while [ $# -gt 0 ]; do
  case "$1" in
    --secret-key) secret_key=${2:?}; shift 2 ;;
    --public-key) public_key=${2:?}; shift 2 ;;
    --backend-url) backend_url=${2:?}; shift 2 ;;
    --anon-key) anon_key=${2:?}; shift 2 ;;
    --update-endpoint) update_endpoint=${2:?}; shift 2 ;;
    --output) output=${2:?}; shift 2 ;;
    --notes) notes=${2:?}; shift 2 ;;
    --build-dir) build_dir=${2:?}; shift 2 ;;
    --version) version=${2:?}; shift 2 ;;
    -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) die "unknown option $1 (see --help)" ;;
  esac
done
for required in secret_key public_key backend_url output; do
  [ -n "${!required}" ] || die "--${required//_/-} is required"
done
[ -r "$secret_key" ] || die "cannot read the secret key $secret_key"
[ -r "$public_key" ] || die "cannot read the public key $public_key"

if [ -z "$build_dir" ]; then
  case "$backend_url" in
    https://*) ;;
    *) die "--backend-url must start with https://: a release terminal talks to no other" ;;
  esac
  build_dir=$repo/build/package
  "$repo/scripts/bootstrap.sh"
  # The settings are fixed into a release build; it reads no environment.
  cmake --preset release -B "$build_dir" \
    -DREVODIVI_BACKEND_URL="$backend_url" -DREVODIVI_ANON_KEY="$anon_key" \
    -DREVODIVI_UPDATE_ENDPOINT="$update_endpoint" \
    -DREVODIVI_RELEASE_PUBLIC_KEY="$(base64 -w0 <"$public_key")"
  cmake --build "$build_dir" -j "$(nproc)" --target revodivi revodivi-ctl revodivi-release
fi
terminal=$build_dir/host/revodivi
ctl=$build_dir/host/revodivi-ctl
release_tool=$build_dir/host/updates/tool/revodivi-release
for built in "$terminal" "$ctl" "$release_tool"; do
  [ -x "$built" ] || die "$built is missing: build the tree first"
done
if [ -z "$version" ]; then
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
  [ -n "$version" ] || die "no project version in $build_dir/CMakeCache.txt; give --version"
fi

arch=$(uname -m)
installer_name=revodivi-$version-linux-$arch
mkdir -p "$output"
output=$(cd "$output" && pwd)
[ ! -e "$output/$installer_name" ] || die "$output/$installer_name exists already"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/revodivi-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The bundle holds everything the installer and the update channel replace
# together, the installer itself included, so an installed terminal can be
# removed by the version it runs.
bundle=$scratch/$bundle_name
mkdir -p "$bundle"
install -m 0755 "$terminal" "$bundle/revodivi"
install -m 0755 "$ctl" "$bundle/revodivi-ctl"
install -m 0755 "$repo/packaging/linux/install.sh" "$bundle/install.sh"
install -m 0644 "$repo/packaging/linux/velto-revodivi.svg" "$bundle/velto-revodivi.svg"

# The Debian packages the installer asks for: those holding the libraries the
# programs link directly (apt brings what those need), and the Qt plugins the
# terminal loads by name at run time.
packages_of_libraries() {
  local program library
  for program in "$@"; do
    # ldd resolves every library, readelf names the direct ones.
    ldd "$program" | awk -v direct="$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')" '
      BEGIN { split(direct, names, "\n"); for (i in names) wanted[names[i]] = 1 }
      $1 in wanted && $3 ~ /^\// { print $3 }' |
      while read -r library; do
        dpkg-query -S "$(readlink -f "$library")" 2>/dev/null || dpkg-query -S "$library" 2>/dev/null || true
      done
  done | cut -d: -f1 | sort -u
}
{
  packages_of_libraries "$terminal" "$ctl"
  printf '%s\n' qt6-qpa-plugins libqt6svg6
} | sort -u | grep -v -x -e libc6 -e libgcc-s1 -e libstdc++6 >"$bundle/DEBIAN-PACKAGES"
echo "$version" >"$bundle/VERSION"

"$release_tool" package --bundle "$bundle" --version "$version" \
  --secret-key "$secret_key" --public-key "$public_key" --backend-url "$backend_url" \
  --storage-dir "$scratch/storage" --notes "${notes:-VELTO Revodivi $version}" >/dev/null

channel=$scratch/storage/velto-terminal-updates/production
archive=$(find "$channel" -maxdepth 1 -name '*.tar.gz' -print -quit)
[ -n "$archive" ] || die "the release tool made no archive"

mkdir -p "$output/update-channel/velto-terminal-updates"
rm -rf "$output/update-channel/velto-terminal-updates/production"
cp -R "$channel" "$output/update-channel/velto-terminal-updates/production"

mkdir "$output/$installer_name"
install -m 0755 "$repo/packaging/linux/install.sh" "$output/$installer_name/install.sh"
install -m 0644 "$archive" "$output/$installer_name/$(basename "$archive")"
tar -C "$output" -czf "$output/$installer_name.tar.gz" "$installer_name"

echo "Release $version:"
echo "  update channel: $output/update-channel (see revodivi-admin release record --help)"
echo "  installer:      $output/$installer_name.tar.gz (unpack, then run install.sh)"
