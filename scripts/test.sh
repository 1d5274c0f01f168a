#!/usr/bin/env bash
# Installs what is needed, builds the package twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer), runs every test in both, checks the sources' format and lints
# them with clang-tidy, gives each fuzz target a short run, and checks the Debian package as
# installed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --test
jobs=$(nproc)

# Testing named: a build folder that a build without tests left keeps its setting otherwise.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# Every C++ file as .clang-format has it: the tree's own, without git (a release tarball has
# none), leaving out the build and output folders that .gitignore names.
find . \( -name .git -o -path './build*' -o -path ./out \) -prune -o \
  -type f \( -name '*.cc' -o -name '*.h' \) -print0 | xargs -0 clang-format-14 --dry-run --Werror

# clang-tidy over every source that the build compiles; .clang-tidy makes any warning an error.
# Only the findings are shown, without colour, the commands and the counts of system warnings.
if ! run-clang-tidy-14 -p build -quiet -j "$jobs" >build/clang-tidy.log 2>&1; then
  sed 's/\x1b\[[0-9;]*m//g' build/clang-tidy.log |
    grep -v -e '^clang-tidy-14 ' -e ' warnings\? generated\.$' || true
  exit 1
fi

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DLASERKIT_SANITIZE=ON -DLASERKIT_BENCH=OFF \
  -DBUILD_TESTING=ON
cmake --build build-sanitize -j"$jobs"
# pclrender runs under many tests (the pdf: and png: printers, the README's examples).
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$PWD/pclrender/lsan.supp:print_suppressions=0 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

scripts/fuzz.sh "${FUZZ_SECONDS:-20}"

scripts/package-check.sh
