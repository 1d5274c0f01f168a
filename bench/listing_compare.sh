#!/usr/bin/env bash
# The listing queue's filter beside twoup on the same 64 MiB program-text corpus, both through
# the one listing job, interleaved in one run: the filter's time over twoup's. Each writes its
# printer bytes to a file of its own.
# Usage: listing_compare.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
build=${1:-build}
rounds=${2:-11}
twoup=$(realpath "$build/twoup/twoup")
filter=$(realpath "$build/cups/laserkit-twoup")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$(dirname "$0")/listing_corpus.py" "$work/listing.txt"
source "$(dirname "$0")/interleaved_medians.sh"
mapfile -t medians < <(interleaved_medians "$rounds" \
  "rm -f '$work/twoup.out'; LPT1='$work/twoup.out' '$twoup' '$work/listing.txt'" \
  "rm -f '$work/filter.out'; '$filter' 1 user listing 1 '' '$work/listing.txt' > '$work/filter.out'")
awk -v s="$(stat -c %s "$work/listing.txt")" -v t="${medians[0]}" -v f="${medians[1]}" \
    -v r="$rounds" 'BEGIN {
  printf "listing corpus: %.1f MiB, median of %d interleaved rounds\n", s / 1048576, r
  printf "  %-16s %8.3f s %9.1f MB/s\n", "twoup", t, s / t / 1e6
  printf "  %-16s %8.3f s %9.1f MB/s\n", "laserkit-twoup", f, s / f / 1e6
  printf "  laserkit-twoup time / twoup time: %.2f\n", f / t
}'
