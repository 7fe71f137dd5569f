#!/usr/bin/env bash
# Installs what Tarvik needs on Debian 12 (only what is missing) and builds it.
# Usage: scripts/setup.sh [build-folder]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-webengine-dev qt6-charts-dev libzip-dev libssl-dev ca-certificates
          xvfb xauth fonts-dejavu-core adwaita-icon-theme libgtest-dev libgmock-dev nginx zip unzip
          xdotool imagemagick desktop-file-utils appstream shared-mime-info man-db groff-base
          bash-completion)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build"
