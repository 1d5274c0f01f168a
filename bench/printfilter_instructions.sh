#!/bin/sh
# Instructions a byte in ZENKO's filter, counted by callgrind (the same count on every run, on a
# loaded machine too): filter_bytes and all it calls, over 8 MiB of program text as lpcopy sends
# it and over twoup's listing of that text, each through the filter in one process
# (printfilter_one_process), from a reset state. Given a second build directory (an earlier
# version's, with its benchmarks), its filter is counted over the same inputs.
#
# Usage: bench/printfilter_instructions.sh [BUILD_DIR [OTHER_BUILD_DIR]]   (default: build)
set -eu

build=${1:-build}
other=${2:-}
for tool in "$build/bench/printfilter_one_process" ${other:+"$other/bench/printfilter_one_process"} \
  "$build/twoup/twoup" valgrind python3; do
  command -v "$tool" >/dev/null 2>&1 || [ -x "$tool" ] || { echo "missing: $tool" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM

python3 "$(dirname "$0")/listing_corpus.py" "$tmp/corpus.txt"
head -c $((8 << 20)) "$tmp/corpus.txt" > "$tmp/program.txt"
# twoup's own bytes, with no filter between it and the file.
ZENKO_RUNTIME_DIR="$tmp/none" LPT1="$tmp/listing.pcl" "$build/twoup/twoup" "$tmp/program.txt" \
  >/dev/null 2>&1

printf '%-8s %-12s %10s %14s %8s\n' build input bytes instructions "a byte"
for side in this ${other:+other}; do
  dir=$build
  [ "$side" = other ] && dir=$other
  for input in program.txt listing.pcl; do
    valgrind --tool=callgrind --callgrind-out-file="$tmp/callgrind.out" \
      --toggle-collect='printfilter::filter_bytes(*' \
      "$dir/bench/printfilter_one_process" "$tmp/$input" "$tmp/out" >/dev/null 2>&1
    bytes=$(wc -c <"$tmp/$input")
    instructions=$(sed -n 's/^summary: *//p' "$tmp/callgrind.out")
    awk -v side="$side" -v name="$input" -v b="$bytes" -v i="$instructions" \
      'BEGIN { printf "%-8s %-12s %10d %14d %8.2f\n", side, name, b, i, i / b }'
  done
done
