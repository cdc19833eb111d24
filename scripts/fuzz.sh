#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang, replays each target's seeds in
# tests/fuzz/corpus/<target>/, then fuzzes every target for FUZZ_SECONDS (default 60), all
# at once. A crash, a failed check, a leak, or one input running longer than
# FUZZ_INPUT_TIMEOUT seconds (default 30) fails the run; the input that did it is kept in
# <build>/fuzz/<target>/ and named in the output.
#   BUILD_DIR   build folder (default build-fuzz)
#   FUZZ_SECONDS, FUZZ_INPUT_TIMEOUT as above; FUZZ_SECONDS=0 only replays the seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
input_timeout=${FUZZ_INPUT_TIMEOUT:-30}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DVELORIN_FUZZ=ON -DBUILD_TESTING=OFF \
  >/dev/null
cmake --build "$build" --target velorin_fuzzers

export QT_QPA_PLATFORM=offscreen
targets=()
for seeds in tests/fuzz/corpus/*/; do targets+=("$(basename "$seeds")"); done
status=0

for t in "${targets[@]}"; do
  out="$build/fuzz/$t"
  rm -rf "$out"
  mkdir -p "$out/corpus"
  if ! timeout $((input_timeout * 10)) "$build/bin/$t" -timeout="$input_timeout" \
      -artifact_prefix="$out/" tests/fuzz/corpus/"$t"/* >"$out/replay.log" 2>&1; then
    echo "fuzz: $t fails on its seed corpus:" >&2
    tail -n 40 "$out/replay.log" >&2
    status=1
  fi
done
[ "$seconds" -gt 0 ] || exit $status

pids=()
for t in "${targets[@]}"; do
  out="$build/fuzz/$t"
  # The outer timeout catches a target that hangs outside any one input.
  timeout $((seconds + 120)) "$build/bin/$t" -max_total_time="$seconds" \
    -timeout="$input_timeout" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/" "$out/corpus" tests/fuzz/corpus/"$t" >"$out/fuzz.log" 2>&1 &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz: $t ran ${seconds}s: $(grep -m1 -o 'number_of_executed_units: [0-9]*' \
      "$build/fuzz/$t/fuzz.log" || true)"
  else
    echo "fuzz: $t failed; its log and the input that broke it are in $build/fuzz/$t/:" >&2
    grep -E 'ERROR|check failed|SUMMARY|Test unit written' "$build/fuzz/$t/fuzz.log" >&2 || true
    tail -n 60 "$build/fuzz/$t/fuzz.log" >&2
    status=1
  fi
done
exit $status
