#!/usr/bin/env bash
# twoup beside its floor, cat copying the same file to a file (cat IN > OUT), interleaved in one
# run and each the median of ROUNDS rounds: on 1 MB and 64 MiB of program text in ASCII, the
# same 64 MiB in UTF-8 (accented words, which twoup prints in PC-8), and the ASCII listing with
# only its pages from 20000 on printed (--pages=20000-). Prints each time over cat's. With a
# second twoup (an older build, say), that one runs beside it too; with enscript installed, its
# two-up PostScript listing of the 64 MiB corpora as well.
# Usage: twoup_compare.sh [BUILD_DIR] [OTHER_TWOUP] [ROUNDS]
set -euo pipefail
build=${1:-build}
twoup=$(realpath "$build/twoup/twoup")
other=${2:+$(realpath "$2")}
rounds=${3:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$(dirname "$0")/listing_corpus.py" "$work/ascii.txt"
sed 's/printer/impriméur/g; s/column/colonne « x »/g' "$work/ascii.txt" > "$work/utf8.txt"
head -c 1000000 "$work/ascii.txt" > "$work/small.txt"
source "$(dirname "$0")/interleaved_medians.sh"

have_enscript=$(command -v enscript > /dev/null && echo yes || true)
# NAME FILE [TWOUP OPTION]
compare() {
  local name=$1 file=$2 option=${3:-}
  local -a commands=("rm -f '$work/cat.out'; cat '$file' > '$work/cat.out'"
    "rm -f '$work/lpt1'; LPT1='$work/lpt1' '$twoup' $option '$file'")
  [[ -n $other ]] && commands+=("rm -f '$work/lpt1'; LPT1='$work/lpt1' '$other' $option '$file'")
  [[ -n $have_enscript && $name == *MiB* && -z $option ]] &&
    commands+=("enscript -q -2 -r -o '$work/enscript.ps' '$file'")
  local -a medians
  mapfile -t medians < <(interleaved_medians "$rounds" "${commands[@]}")
  awk -v name="$name" -v s="$(stat -c %s "$file")" -v r="$rounds" -v c="${medians[0]}" \
      -v t="${medians[1]}" -v o="${other:+${medians[2]}}" \
      -v e="${medians[${#medians[@]} - 1]}" -v has_e="${have_enscript:+${#medians[@]}}" \
      -v n="${#commands[@]}" 'BEGIN {
    printf "%s, %.1f MiB, median of %d interleaved rounds\n", name, s / 1048576, r
    printf "  %-12s %8.4f s %9.1f MB/s\n", "cat", c, s / c / 1e6
    printf "  %-12s %8.4f s %9.1f MB/s\n", "twoup", t, s / t / 1e6
    if (o != "") printf "  %-12s %8.4f s %9.1f MB/s\n", "other twoup", o, s / o / 1e6
    if (has_e != "" && n > (o != "" ? 3 : 2)) printf "  %-12s %8.4f s\n", "enscript", e
    printf "  twoup time / cat time:         %.2f\n", t / c
    if (o != "") printf "  twoup time / other twoup time: %.2f\n", t / o
  }'
}
compare "ASCII, 1 MB" "$work/small.txt"
compare "ASCII, 64 MiB" "$work/ascii.txt"
compare "UTF-8, 64 MiB" "$work/utf8.txt"
compare "ASCII, 64 MiB, --pages=20000-" "$work/ascii.txt" --pages=20000-
