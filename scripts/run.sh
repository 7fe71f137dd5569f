#!/usr/bin/env bash
# Sets up and builds Tarvik (scripts/setup.sh), then starts it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
"$here/scripts/setup.sh" "$build"
exec "$build/tarvik" "$@"
