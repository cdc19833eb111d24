#!/usr/bin/env bash
# Installs what is missing, builds, and starts Velorin.
#   ./run.sh             the program
#   ./run.sh scan ...    the command-line tool velorin-scan with the given arguments
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh >&2
bin=${BUILD_DIR:-build}/bin
if [ "${1:-}" = scan ]; then
  shift
  exec "$bin/velorin-scan" "$@"
fi
exec "$bin/velorin" "$@"
