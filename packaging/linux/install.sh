#!/usr/bin/env bash
# Installs VELTO Revodivi for the current user, or removes it.
#
#   install.sh [ARCHIVE]   installs the release archive beside this script
#                          (or ARCHIVE) into ~/.local/share/velto-revodivi,
#                          with a menu entry and its icon; run again with a
#                          newer archive to replace the installed terminal
#   install.sh --uninstall removes the terminal, its menu entry and icon;
#                          the sales, settings and keys it keeps stay
#
# The terminal's update channel later replaces the installed bundle in place.
# XDG_DATA_HOME moves everything, as it does for the terminal's own data.
set -euo pipefail

bundle_name="VELTO Revodivi.app"
entry_name=velto-revodivi
data_home=${XDG_DATA_HOME:-}
case "$data_home" in
  /*) ;;
  *) data_home=$HOME/.local/share ;;
esac
install_root=$data_home/velto-revodivi
bundle=$install_root/$bundle_name
entry=$data_home/applications/$entry_name.desktop
icon=$data_home/icons/hicolor/scalable/apps/$entry_name.svg
# Where the terminal keeps its sales; never touched here.
user_data=$data_home/com.velto.revodivi

staging=""

die() { echo "install.sh: $*" >&2; exit 1; }

# Desktops that cache the menu see the change at once.
refresh_menu() {
  if command -v update-desktop-database >/dev/null; then
    update-desktop-database "$data_home/applications" 2>/dev/null || true
  fi
}

uninstall() {
  rm -f "$entry" "$icon"
  rm -rf "$bundle"
  rmdir "$install_root" 2>/dev/null || true
  refresh_menu
  echo "VELTO Revodivi was removed."
  [ -d "$user_data" ] && echo "Its saved sales and settings stay in $user_data."
  return 0
}

missing_packages() {
  local package
  while read -r package; do
    [ -n "$package" ] || continue
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      printf '%s ' "$package"
  done <"$1"
}

# A desktop entry's Exec quotes an argument holding spaces; inside the quotes
# a backslash, a quote, a backquote and a dollar sign are escaped. The value
# is then a string like any other, whose backslashes are doubled once more.
desktop_quoted() {
  local text=$1
  text=${text//\\/\\\\}
  text=${text//\"/\\\"}
  text=${text//\`/\\\`}
  text=${text//\$/\\\$}
  text="\"$text\""
  printf '%s' "${text//\\/\\\\}"
}

install_archive() {
  local archive=$1
  [ -r "$archive" ] || die "cannot read $archive"
  mkdir -p "$install_root"
  # Unpacked beside the installed bundle, so the swap is two renames on one
  # file system and a failed unpack leaves the installed terminal as it was.
  staging=$(mktemp -d "$install_root/.install.XXXXXX")
  trap 'rm -rf "$staging"; rmdir "$install_root" 2>/dev/null || true' EXIT
  tar -C "$staging" -xzf "$archive" || die "$archive is not a release archive"
  local unpacked
  unpacked=$(find "$staging" -mindepth 1 -maxdepth 2 -type d -name '*.app' -print -quit)
  if [ -z "$unpacked" ] || [ ! -x "$unpacked/revodivi" ]; then
    die "$archive holds no terminal"
  fi

  local missing=""
  [ -r "$unpacked/DEBIAN-PACKAGES" ] && command -v dpkg-query >/dev/null &&
    missing=$(missing_packages "$unpacked/DEBIAN-PACKAGES")
  if [ -n "$missing" ]; then
    die "the terminal needs these packages first: sudo apt-get install ${missing% }"
  fi

  if [ -e "$bundle" ]; then
    mv "$bundle" "$staging/previous"
  fi
  mv "$unpacked" "$bundle"

  mkdir -p "$(dirname "$entry")" "$(dirname "$icon")"
  install -m 0644 "$bundle/$entry_name.svg" "$icon"
  local entry_staged=$entry.new
  cat >"$entry_staged" <<EOF
[Desktop Entry]
Type=Application
Version=1.0
Name=VELTO Revodivi
Name[ar]=فيلتو ريفوديفي
Comment=Loyalty points and offers beside the till
Comment[ar]=نقاط الولاء والعروض بجانب الصندوق
Exec=$(desktop_quoted "$bundle/revodivi")
Icon=$entry_name
Terminal=false
Categories=Office;Finance;
StartupNotify=true
EOF
  mv "$entry_staged" "$entry"
  refresh_menu
  echo "VELTO Revodivi $(cat "$bundle/VERSION" 2>/dev/null || echo "") is installed in $bundle."
  echo "Open it from the applications menu, or run: \"$bundle/revodivi\""
}

case "${1:-}" in
  --uninstall) uninstall ;;
  -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//' ;;
  -*) die "unknown option $1 (see --help)" ;;
  "")
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    archives=("$here"/*.tar.gz)
    [ -e "${archives[0]}" ] || die "no release archive beside $0; give one"
    [ ${#archives[@]} -eq 1 ] || die "several archives beside $0; give the one to install"
    install_archive "${archives[0]}"
    ;;
  *) install_archive "$1" ;;
esac
