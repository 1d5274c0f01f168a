#!/usr/bin/env bash
# pclrender's HP-GL/2 against a reference PCL interpreter (a gpcl6 given by its path), in one
# run: for jobs that Debian's plotting programs write on the spot (plotutils' graph and plot,
# pstoedit's plot-pcl) and the public sample jobs, where each sheet's ink lies at 100 dpi (its
# bounding box, the edge furthest from the reference's in dots); then the time that each takes
# to draw a plot of 60,000 vectors to PDF and to PNG, best of three.
# Usage: pclrender_hpgl_compare.sh BUILD_DIR REFERENCE_GPCL6 [SAMPLE_JOBS_DIR]
set -euo pipefail
build=$(realpath "${1:?build directory}")
reference=$(realpath "${2:?the reference interpreter}")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
samples=${3:-$source_dir/../shared/fixtures/pcl}
ours="$build/pclrender/pclrender"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/best_seconds.sh"
cd "$work"

# The plots.
python3 -c "
import math
for i in range(200): print(i / 10, math.sin(i / 10))" > sine.dat
printf '0 0\n1 1\n2 4\n3 9\n' > squares.dat
graph -T pcl -L Squares squares.dat > graph-squares.pcl
graph -T pcl -m 2 -S 3 -X time -Y amplitude -L 'A sine' sine.dat > graph-symbols.pcl
graph -T pcl -g 3 -m -1 -S 4 sine.dat > graph-grid.pcl
graph -T pcl -W 0.01 -q 0.3 sine.dat > graph-filled.pcl
graph -T pcl -C -m 3 sine.dat -m 4 squares.dat > graph-dashed.pcl
graph -T pcl -l x -l y squares.dat > graph-log.pcl 2> /dev/null
graph -T meta sine.dat | plot -T pcl > plot-sine.pcl
graph -T pcl --portrait-fontsize 0.05 -F HersheySerif -L 'Title' sine.dat > graph-font.pcl 2>/dev/null ||
  true
if command -v pstoedit > /dev/null; then
  cat > drawing.ps <<'PS'
%!PS
newpath 100 100 moveto 400 100 lineto 400 400 lineto closepath 0.5 setgray fill
0 setgray 4 setlinewidth 100 500 moveto 300 700 lineto 500 500 lineto stroke
newpath 300 300 80 0 360 arc stroke
showpage
PS
  pstoedit -q -f plot-pcl drawing.ps pstoedit-drawing.pcl 2> /dev/null || rm -f pstoedit-drawing.pcl
fi
for job in grashopp grid gl-chars origins owl; do
  [[ -f "$samples/$job.pcl" ]] && cp "$samples/$job.pcl" "sample-$job.pcl"
done

# Each sheet's ink box; a picture on its side (a landscape sheet) is turned upright first.
ink_box() {  # PBM file
  python3 - "$1" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
fields, i = [], 0
while len(fields) < 3:
    while data[i:i + 1].isspace(): i += 1
    if data[i:i + 1] == b'#':
        i = data.index(b'\n', i)
        continue
    j = i
    while not data[j:j + 1].isspace(): j += 1
    fields.append(data[i:j]); i = j
i += 1
w, h = int(fields[1]), int(fields[2])
stride = (w + 7) // 8
rows = [data[i + y * stride:i + (y + 1) * stride] for y in range(h)]
inked = [y for y in range(h) if any(rows[y])]
if not inked: print("blank"); sys.exit()
xs = [x for x in range(w) if any(r[x >> 3] & (0x80 >> (x & 7)) for r in rows)]
box = (xs[0], inked[0], xs[-1], inked[-1])
if w > h: box = (h - 1 - box[3], box[0], h - 1 - box[1], box[2])  # turned upright
print(*box)
PY
}

printf '%-28s %-26s %-26s %s\n' job reference pclrender "furthest edge (dots)"
for job in *.pcl; do
  name=${job%.pcl}
  "$reference" -q -dNOPAUSE -dBATCH -sDEVICE=pbmraw -r100 -o "ref-$name-%03d.pbm" "$job" > /dev/null 2>&1 || true
  "$ours" "$job" -r 100 -o "ours-$name-%d.png" 2> /dev/null || true
  n=1
  for ref in ref-"$name"-*.pbm; do
    [[ -f "$ref" ]] || continue
    mine="ours-$name-$n.png"
    if [[ -f "$mine" ]]; then
      pngtopnm "$mine" | pamthreshold -simple -threshold 0.5 2> /dev/null | pamtopnm > "ours-$name-$n.pbm"
      box_ours=$(ink_box "ours-$name-$n.pbm")
    else
      box_ours="no sheet"
    fi
    box_ref=$(ink_box "$ref")
    edge=$(awk -v a="$box_ref" -v b="$box_ours" 'BEGIN {
      n = split(a, x, " "); m = split(b, y, " "); if (n != 4 || m != 4) { print "-"; exit }
      d = 0; for (i = 1; i <= 4; ++i) { e = x[i] - y[i]; if (e < 0) e = -e; if (e > d) d = e }
      print d }')
    printf '%-28s %-26s %-26s %s\n' "$name/$n" "$box_ref" "$box_ours" "$edge"
    n=$((n + 1))
  done
done

# Speed: a random walk of 60,000 steps, plotted.
python3 -c "
import random
random.seed(3); y = 0
for i in range(60000):
    y += random.uniform(-1, 1); print(i, y)" > walk.dat
graph -T pcl walk.dat > walk.pcl
t_ref_pdf=$(best_seconds 3 "'$reference' -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -o ref.pdf walk.pcl")
t_ours_pdf=$(best_seconds 3 "'$ours' walk.pcl -o ours.pdf")
t_ref_png=$(best_seconds 3 "'$reference' -q -dNOPAUSE -dBATCH -sDEVICE=pnggray -r100 -o ref.png walk.pcl")
t_ours_png=$(best_seconds 3 "'$ours' walk.pcl -r 100 -o ours.png")
t_ref_png300=$(best_seconds 3 "'$reference' -q -dNOPAUSE -dBATCH -sDEVICE=pnggray -r300 -o ref.png walk.pcl")
t_ours_png300=$(best_seconds 3 "'$ours' walk.pcl -r 300 -o ours.png")
printf '\nplot of 60,000 vectors (%d bytes)   reference    pclrender\n' "$(stat -c %s walk.pcl)"
printf '%-34s %8.3f s %10.3f s\n' "to PDF" "$t_ref_pdf" "$t_ours_pdf"
printf '%-34s %8.3f s %10.3f s\n' "to PNG at 100 dpi" "$t_ref_png" "$t_ours_png"
printf '%-34s %8.3f s %10.3f s\n' "to PNG at 300 dpi" "$t_ref_png300" "$t_ours_png300"
if command -v pdffonts > /dev/null && command -v pdfimages > /dev/null; then
  printf 'pclrender PDF pictures: %d (lines stay vectors when 0)\n' \
    "$(pdfimages -list ours.pdf 2> /dev/null | tail -n +3 | wc -l)"
fi
