#!/usr/bin/env bash
# Side by side, in one run, on a 64 MiB program-text corpus in ASCII and the same corpus in UTF-8
# (accented words, which twoup prints in PC-8): twoup listing it to a file, enscript's two-up
# PostScript listing of it, and cat as the floor. With a second twoup (an older build, say), that
# one runs beside it on both corpora too.
# Usage: twoup_compare.sh [BUILD_DIR] [OTHER_TWOUP]
set -euo pipefail
build=${1:-build}
twoup=$(realpath "$build/twoup/twoup")
other=${2:+$(realpath "$2")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$(dirname "$0")/listing_corpus.py" "$work/ascii.txt"
sed 's/printer/impriméur/g; s/column/colonne « x »/g' "$work/ascii.txt" > "$work/utf8.txt"

source "$(dirname "$0")/best_seconds.sh"
seconds() { best_seconds 5 "$1"; }  # best of five

have_enscript=$(command -v enscript > /dev/null && echo yes || true)
for corpus in ascii utf8; do
  file=$work/$corpus.txt
  size=$(stat -c %s "$file")
  t_cat=$(seconds "cat '$file' > '$work/cat.out'")
  t_twoup=$(seconds "rm -f '$work/lpt1'; LPT1='$work/lpt1' '$twoup' '$file'")
  t_other=
  [[ -n $other ]] && t_other=$(seconds "rm -f '$work/lpt1'; LPT1='$work/lpt1' '$other' '$file'")
  t_enscript=
  [[ -n $have_enscript ]] &&
    t_enscript=$(seconds "enscript -q -2 -r -o '$work/enscript.ps' '$file'")
  awk -v name="$corpus" -v s="$size" -v c="$t_cat" -v t="$t_twoup" -v o="$t_other" \
      -v e="$t_enscript" 'BEGIN {
    printf "%s corpus: %.1f MiB\n", name, s / 1048576
    printf "  %-12s %8.3f s %9.1f MB/s\n", "cat", c, s / c / 1e6
    printf "  %-12s %8.3f s %9.1f MB/s\n", "twoup", t, s / t / 1e6
    if (o != "") printf "  %-12s %8.3f s %9.1f MB/s\n", "other twoup", o, s / o / 1e6
    if (e != "") printf "  %-12s %8.3f s %9.1f MB/s\n", "enscript", e, s / e / 1e6
    printf "  twoup time / cat time:         %.2f\n", t / c
    if (o != "") printf "  twoup time / other twoup time: %.2f\n", t / o
    if (e != "") printf "  enscript time / twoup time:    %.1f\n", e / t
  }'
done
