#!/usr/bin/env bash
# Side by side, in one run: pclrender drawing a 100-sheet twoup listing to PDF, Ghostscript
# drawing the same text's two-up PostScript from enscript to PDF, and cat of the job as the
# floor; then pclrender's peak memory for 10, 100 and 1000 sheets of the same listing.
# Usage: pclrender_compare.sh [BUILD_DIR]
set -euo pipefail
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Program-text lines; 66 lines to a logical page, two pages to a sheet. One line short of a
# whole number of sheets, so that no sheet holds a header alone.
listing() {  # sheets, file
  python3 - "$1" "$2" <<'PY'
import random, sys
sheets, path = int(sys.argv[1]), sys.argv[2]
random.seed(7)
words = ["int", "return", "printer", "page", "column", "the", "of", "a", "listing", "x = y + 1;",
         "for (i = 0; i < n; ++i)", "{", "}", "/* comment */", "if", "else", "while"]
lines = []
for _ in range(sheets * 2 * 66 - 1):
    line = "    " * random.choice([0, 0, 1, 2]) + " ".join(
        random.choice(words) for _ in range(random.choice([0, 1, 3, 6, 9])))
    lines.append(line[:80])
open(path, "w").write("\n".join(lines) + "\n")
PY
}

source "$(dirname "$0")/best_seconds.sh"
seconds() { best_seconds 3 "$1"; }  # best of three

peak_kib() {  # peak resident memory of a command, KiB
  /usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -1
}

job() {  # sheets: the twoup job of that many sheets, in $work/jobN.pcl
  listing "$1" "$work/text$1.txt"
  (cd "$work" && rm -f "job$1.pcl" && LPT1="job$1.pcl" "$build/twoup/twoup" "text$1.txt" > /dev/null)
}

job 100
sheets=$(tr -cd '\f' < "$work/job100.pcl" | wc -c)
enscript -q -2 -r -o "$work/text100.ps" "$work/text100.txt"

t_cat=$(seconds "cat '$work/job100.pcl' > '$work/cat.out'")
t_pclrender=$(seconds "'$build/pclrender/pclrender' '$work/job100.pcl' -o '$work/pclrender.pdf'")
t_gs=$(seconds "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile='$work/gs.pdf' '$work/text100.ps'")
pages_ours=$(pdfinfo "$work/pclrender.pdf" | awk '/^Pages:/ {print $2}')
pages_gs=$(pdfinfo "$work/gs.pdf" | awk '/^Pages:/ {print $2}')

awk -v n="$sheets" -v c="$t_cat" -v p="$t_pclrender" -v g="$t_gs" -v po="$pages_ours" \
    -v pg="$pages_gs" 'BEGIN {
  printf "job: %d sheets of twoup listing (%d PDF pages; Ghostscript: %d pages)\n", n, po, pg
  printf "%-28s %8.3f s\n", "cat of the job", c
  printf "%-28s %8.3f s\n", "pclrender to PDF", p
  printf "%-28s %8.3f s\n", "gs pdfwrite of enscript -2 -r", g
  printf "pclrender time / cat time:     %.1f\n", p / c
  printf "Ghostscript time / pclrender:  %.1f\n", g / p
}'

echo "peak memory of pclrender to PDF:"
for n in 10 100 1000; do
  [ -f "$work/job$n.pcl" ] || job "$n"
  printf "  %5d sheets: %6d KiB\n" "$n" "$(peak_kib "$build/pclrender/pclrender" "$work/job$n.pcl" -o "$work/m.pdf")"
done
