#!/usr/bin/env bash
# Configures (once) and builds incrementally. BUILD_DIR picks the folder (default build),
# CMAKE_ARGS adds configure options, e.g. CMAKE_ARGS=-DVELORIN_SANITIZE=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ] || [ -n "${CMAKE_ARGS:-}" ]; then
  # shellcheck disable=SC2086
  cmake -S . -B "$build_dir" -G Ninja ${CMAKE_ARGS:-} >/dev/null
fi
cmake --build "$build_dir" "$@"
