#!/usr/bin/env bash
# Installs what building, testing and running the terminal need, and nothing
# when everything is already there.
set -euo pipefail

debian_packages=(
  build-essential cmake ninja-build pkg-config git clang clang-16 clang-format libclang-rt-14-dev libclang-rt-16-dev
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-websockets-dev qt6-httpserver-dev
  qt6-svg-dev qcoro-qt6-dev qtkeychain-qt6-dev
  libsodium-dev libicu-dev nlohmann-json3-dev libboost-dev libarchive-dev libpq-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  gnome-keyring dbus dbus-x11 libsecret-tools
  xvfb xdotool x11-utils libx11-dev libxtst-dev
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  minisign postgresql curl desktop-file-utils haproxy
  nodejs
  fonts-noto-core
)

case "$(uname -s)" in
Darwin)
  echo "On macOS install the toolchain with Homebrew:"
  echo "  brew install cmake ninja qt qcoro qtkeychain libsodium icu4c nlohmann-json boost libarchive libpq googletest google-benchmark minisign postgresql@15"
  exit 0
  ;;
esac

missing=()
for package in "${debian_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
