#!/usr/bin/env bash
# Installs what is missing, builds everything (programs, tests, benchmarks), and runs the whole
# test suite through CTest. BUILD_DIR and CMAKE_ARGS as for scripts/build.sh; extra arguments
# go to ctest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test
# A build folder that ./run.sh set up has the tests switched off: this switches them on.
export CMAKE_ARGS="${CMAKE_ARGS:-} -DBUILD_TESTING=ON"
scripts/build.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" "$@"
