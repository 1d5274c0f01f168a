#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each for SECONDS (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}

CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLASERKIT_FUZZ=ON \
  -DLASERKIT_SANITIZE=ON -DLASERKIT_BENCH=OFF -DBUILD_TESTING=ON > /dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_targets
mapfile -t targets < <(grep -v '^$' build-fuzz/fuzz_targets.txt)
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no fuzz targets were configured" >&2; exit 1; }
# The drawing's target runs fontconfig, which keeps its configuration until the process ends.
export LSAN_OPTIONS="suppressions=$PWD/pclrender/lsan.supp:print_suppressions=0"
for target in "${targets[@]}"; do
  corpus=$(mktemp -d)
  echo "fuzzing $(basename "$target") for ${seconds}s"
  "$target" -max_total_time="$seconds" -print_final_stats=0 "$corpus" 2>&1 | tail -n 2
  rm -rf "$corpus"
done
echo "fuzz: ${#targets[@]} targets ran clean"
