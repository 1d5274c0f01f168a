#!/usr/bin/env bash
# Side by side, in one run: twoup listing a 64 MiB text corpus to a file, enscript's two-up
# PostScript listing of the same corpus, and cat as the floor; then twoup on the same corpus in
# UTF-8 (accented words), which it prints in PC-8. Usage: twoup_compare.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
twoup=$(realpath "$build/twoup/twoup")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$(dirname "$0")/listing_corpus.py" "$work/corpus.txt"
size=$(stat -c %s "$work/corpus.txt")
sed 's/printer/impriméur/g; s/column/colonne « x »/g' "$work/corpus.txt" > "$work/utf8.txt"
utf8_size=$(stat -c %s "$work/utf8.txt")

seconds() {  # best of three wall-clock runs of a shell command
  local best=
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    bash -c "$1" > /dev/null 2>&1
    end=$(date +%s.%N)
    best=$(echo "$start $end ${best:-999}" | awk '{t = $2 - $1; print (t < $3 ? t : $3)}')
  done
  echo "$best"
}

t_cat=$(seconds "cat '$work/corpus.txt' > '$work/cat.out'")
t_twoup=$(seconds "rm -f '$work/lpt1'; LPT1='$work/lpt1' '$twoup' '$work/corpus.txt'")
t_cat_utf8=$(seconds "cat '$work/utf8.txt' > '$work/cat.out'")
t_utf8=$(seconds "rm -f '$work/lpt1'; LPT1='$work/lpt1' '$twoup' '$work/utf8.txt'")
if command -v enscript > /dev/null; then
  t_enscript=$(seconds "enscript -q -2 -r -o '$work/enscript.ps' '$work/corpus.txt'")
else
  t_enscript=
fi

awk -v s="$size" -v c="$t_cat" -v t="$t_twoup" -v e="$t_enscript" \
    -v us="$utf8_size" -v uc="$t_cat_utf8" -v u="$t_utf8" 'BEGIN {
  printf "corpus: %.1f MiB\n", s / 1048576
  printf "%-10s %8.3f s %9.1f MB/s\n", "cat", c, s / c / 1e6
  printf "%-10s %8.3f s %9.1f MB/s\n", "twoup", t, s / t / 1e6
  if (e != "") printf "%-10s %8.3f s %9.1f MB/s\n", "enscript", e, s / e / 1e6
  printf "twoup time / cat time:          %.2f\n", t / c
  if (e != "") printf "twoup throughput / enscript:    %.1f\n", e / t
  printf "UTF-8 corpus: %.1f MiB\n", us / 1048576
  printf "%-10s %8.3f s %9.1f MB/s\n", "cat", uc, us / uc / 1e6
  printf "%-10s %8.3f s %9.1f MB/s\n", "twoup", u, us / u / 1e6
  printf "twoup UTF-8 time / cat time:    %.2f\n", u / uc
}'
