#!/usr/bin/env bash
# Installs what is missing, builds what running needs (not the tests), and starts Velorin.
#   ./run.sh             the program
#   ./run.sh scan ...    the command-line tool velorin-scan with the given arguments
#   ./run.sh --sane-test [scan ...]
#                        either of them with SANE's test backend as the only real scanner
set -euo pipefail
cd "$(dirname "$0")"
build_dir=${BUILD_DIR:-build}
scripts/install-deps.sh run
# A build folder of its own configures without the tests, whose packages may be missing;
# one that ./test.sh set up keeps them.
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  export CMAKE_ARGS="-DBUILD_TESTING=OFF ${CMAKE_ARGS:-}"
fi
scripts/build.sh --target velorin_programs >&2
bin=$build_dir/bin
if [ "${1:-}" = --sane-test ]; then
  shift
  SANE_CONFIG_DIR=$(scripts/sane-test-config.sh "$build_dir/sane-test")
  export SANE_CONFIG_DIR
fi
if [ "${1:-}" = scan ]; then
  shift
  exec "$bin/velorin-scan" "$@"
fi
exec "$bin/velorin" "$@"
