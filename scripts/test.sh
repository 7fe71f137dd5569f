#!/usr/bin/env bash
# Sets up and builds Tarvik (scripts/setup.sh), then runs every test.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
"$here/scripts/setup.sh" "$build"

# Tests never touch the real home: every folder they may write lives under one scratch folder.
# The name must not hold the product's name: tests check how folders without it are named.
scratch=$(mktemp -d /tmp/tk-scratch.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"/{runtime,config,data,home,tmp}
chmod 700 "$scratch/runtime"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 TZ=UTC
export XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
export HOME="$scratch/home" TARVIK_HOME="$scratch/home/tarvik" TMPDIR="$scratch/tmp"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 180
