#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite through CTest.
# BUILD_DIR and CMAKE_ARGS as for scripts/build.sh; extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" "$@"
