#!/usr/bin/env bash
# Installs what is missing, builds, and starts Velorin.
#   ./run.sh             the program
#   ./run.sh scan ...    the command-line tool velorin-scan with the given arguments
#   ./run.sh --sane-test [scan ...]
#                        either of them with SANE's test backend as the only real scanner
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh >&2
bin=${BUILD_DIR:-build}/bin
if [ "${1:-}" = --sane-test ]; then
  shift
  SANE_CONFIG_DIR=$(scripts/sane-test-config.sh "${BUILD_DIR:-build}/sane-test")
  export SANE_CONFIG_DIR
fi
if [ "${1:-}" = scan ]; then
  shift
  exec "$bin/velorin-scan" "$@"
fi
exec "$bin/velorin" "$@"
