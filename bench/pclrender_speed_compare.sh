#!/usr/bin/env bash
# pclrender of an earlier revision against this build, side by side in one run: a 20-sheet
# twoup listing; from Ghostscript's LaserJet 4 driver, 17 sheets of a picture at 300 and at
# 600 dpi (a netpbm ramp, halftoned by the driver), 17 sheets of as many different pictures at
# 300 dpi, and 10 text pages as raster; each to PDF and to PNG at 100 and at 300 dpi. Best of
# three wall-clock runs each.
# With --reference, a PCL interpreter of Ghostscript's kind instead, run in turn with pclrender
# on each job of a corpus of real drivers' jobs (pclrender_corpus.sh, and the *.pcl of each
# JOB_DIR): PNG at DPI (300 unless given) against its pngmono device, PDF against its pdfwrite;
# medians of RUNS runs (5 unless given), the peer's time over pclrender's and its peak memory
# over pclrender's.
# Usage: pclrender_speed_compare.sh BUILD_DIR BEFORE_REVISION
#        pclrender_speed_compare.sh BUILD_DIR --reference INTERPRETER [DPI [RUNS [JOB_DIR...]]]
set -euo pipefail
build=$(realpath "${1:?build directory}")
before_rev=${2:?the revision to compare with, or --reference}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/best_seconds.sh"
source "$(dirname "$0")/pclrender_corpus.sh"

if [[ $before_rev == --reference ]]; then
  peer=${3:?the reference interpreter}
  reference_compare "$build" "$source_dir" "$work" "$peer" "${4:-300}" "${5:-5}" "${@:6}"
  exit 0
fi

# The earlier pclrender, built from that revision's sources alone.
git -C "$source_dir" archive "$before_rev" | tar -x -C "$work" --one-top-level=before
cmake -S "$work/before" -B "$work/before-build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=OFF -DLASERKIT_BENCH=OFF > /dev/null
cmake --build "$work/before-build" -j4 --target pclrender > /dev/null
before="$work/before-build/pclrender/pclrender"
after="$build/pclrender/pclrender"

# The jobs.
python3 "$(dirname "$0")/twenty_sheet_listing.py" "$work/listing.txt"
(cd "$work" && LPT1=listing.pcl "$build/twoup/twoup" listing.txt > /dev/null 2>&1)
pgmramp -ellipse 1200 1500 | pnmtops -noturn -scale 0.5 > "$work/picture.ps" 2> /dev/null
python3 - "$work/text.ps" <<'PY'
import sys
lines = ["%!", "/Courier findfont 10 scalefont setfont"]
for page in range(10):
    for line in range(60):
        lines.append("36 %d moveto (Line %d of a text page the driver sends as raster) show"
                     % (760 - line * 12, line))
    lines.append("showpage")
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PY
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ljet4 -r300 -sOutputFile="$work/textraster.pcl" \
  "$work/text.ps"
for dpi in 300 600; do
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ljet4 -r$dpi -sOutputFile="$work/one$dpi.pcl" \
    "$work/picture.ps"
  for _ in $(seq 17); do cat "$work/one$dpi.pcl"; done > "$work/picture$dpi.pcl"
done

for i in $(seq 0 16); do
  pgmramp -ellipse $((1200 - 8 * i)) $((1500 - 6 * i)) | pnmtops -noturn -scale 0.5 \
    > "$work/different.ps" 2> /dev/null
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ljet4 -r300 -sOutputFile=- "$work/different.ps"
done > "$work/pictures300.pcl"

printf "%-22s %-9s %9s %9s %8s\n" job output before after speed-up
for job in listing picture300 picture600 pictures300 textraster; do
  for output in pdf png100 png300; do
    case $output in
      pdf) args="-o '$work/out.pdf'" ;;
      png100) args="-o '$work/out.png' -r 100" ;;
      png300) args="-o '$work/out.png' -r 300" ;;
    esac
    t_before=$(best_seconds 3 "'$before' '$work/$job.pcl' $args")
    t_after=$(best_seconds 3 "'$after' '$work/$job.pcl' $args")
    awk -v j="$job" -v o="$output" -v b="$t_before" -v a="$t_after" \
      'BEGIN { printf "%-22s %-9s %8.3fs %8.3fs %7.1fx\n", j, o, b, a, b / a }'
  done
done
