#!/usr/bin/env bash
# Whole runs of TALMOR over a 1 GiB file in the page cache, against `cat FILE > /dev/null` (the
# floor: reading and nothing else) and GNU cksum (a CRC tool of the same kind).
# Usage: bench/talmor_compare.sh [path/to/TALMOR] [runs]
set -euo pipefail

talmor=${1:-build/crccheck/TALMOR}
runs=${2:-7}
[[ -x $talmor ]] || { echo "no TALMOR at $talmor (build it, or pass its path)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/talmor-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
file=$work/one-gib.bin

head -c $((1 << 30)) /dev/urandom > "$file"
cat "$file" > /dev/null   # into the page cache

# Best wall time of $runs runs, in seconds.
best_time() {
  local best="" start end t
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$@" > /dev/null
    end=$(date +%s%N)
    t=$((end - start))
    if [[ -z $best || $t -lt $best ]]; then best=$t; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.4f", ns / 1e9 }'
}

cat_file() { cat "$file"; }

t_cat=$(best_time cat_file)
t_cksum=$(best_time cksum "$file")
t_talmor=$(best_time "$talmor" "$file")

"$talmor" "$file" | sed 's/^/  /'
printf '%-8s %8s s\n' cat "$t_cat" cksum "$t_cksum" TALMOR "$t_talmor"
awk -v a="$t_talmor" -v c="$t_cat" -v k="$t_cksum" 'BEGIN {
  printf "TALMOR / cat   = %.2f\n", a / c
  printf "cksum  / cat   = %.2f\n", k / c
  printf "cksum  / TALMOR = %.2f\n", k / a
}'
