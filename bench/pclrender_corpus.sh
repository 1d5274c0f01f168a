# Sourced by the pclrender comparison scripts. pclrender_corpus BUILD_DIR SOURCE_DIR WORK [JOB_DIR...]
# writes jobs of real drivers into WORK/corpus and prints their paths, one a line: Ghostscript's
# LaserJet 4 driver over Ghostscript's own examples (where installed) and over a manual page set
# in PostScript by groff, at 300 and at 600 dpi; groff's own LaserJet 4 output of manual pages;
# netpbm's pbmtolj of a picture at 75, 150 and 300 dpi; twoup's listing and zov's picture from
# this build; and any *.pcl in each JOB_DIR, read where it lies.
pclrender_corpus() {
  local build=$1 source=$2 work=$3
  shift 3
  local corpus="$work/corpus" page example name dpi
  mkdir -p "$corpus"
  for example in /usr/share/ghostscript/*/examples/*.ps /usr/share/ghostscript/*/examples/*.eps; do
    [[ -f $example ]] || continue
    name=$(basename "${example%.*}")
    gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ljet4 -r300 -sOutputFile="$corpus/gs-$name.pcl" \
      "$example" > /dev/null 2>&1 && echo "$corpus/gs-$name.pcl"
  done
  for page in ls bash; do
    [[ -n $(man -w "$page" 2> /dev/null) ]] || continue
    zcat -f "$(man -w "$page")" | groff -Tlj4 -man > "$corpus/groff-$page.pcl" 2> /dev/null &&
      echo "$corpus/groff-$page.pcl"
  done
  groff -Tps -man "$source/man/pclrender.1" > "$corpus/manual.ps" 2> /dev/null ||
    zcat -f "$(man -w ls)" | groff -Tps -man > "$corpus/manual.ps" 2> /dev/null
  for dpi in 300 600; do
    gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ljet4 -r$dpi -sOutputFile="$corpus/gs-manual$dpi.pcl" \
      "$corpus/manual.ps" > /dev/null 2>&1 && echo "$corpus/gs-manual$dpi.pcl"
  done
  pgmramp -ellipse 1800 2400 | pgmtopbm -fs > "$corpus/picture.pbm"
  for dpi in 75 150 300; do
    pbmtolj -resolution $dpi -packbits "$corpus/picture.pbm" > "$corpus/pbmtolj-$dpi.pcl" &&
      echo "$corpus/pbmtolj-$dpi.pcl"
  done
  (cd "$corpus" && LPT1=twoup.pcl "$build/twoup/twoup" \
    "$source/samples/twoup/long-listing.txt" > /dev/null 2>&1) && echo "$corpus/twoup.pcl"
  "$build/picprint/zov" "$source/samples/zov/sunrise.mac" "$corpus/zov.pcl" -p 300 > /dev/null 2>&1 &&
    echo "$corpus/zov.pcl"
  local dir job
  for dir in "$@"; do
    for job in "$dir"/*.pcl; do [[ -f $job ]] && echo "$job"; done
  done
  return 0
}

# reference_compare BUILD_DIR SOURCE_DIR WORK PEER DPI RUNS [JOB_DIR...] prints, for each job of
# the corpus, pclrender and the peer PCL interpreter run in turn (paired_runs.py): PNG at DPI
# against the peer's 1-bit PNG device, and PDF against its PDF device; median seconds and peak
# KiB of each, and the peer's over pclrender's.
reference_compare() {
  local build=$1 source=$2 work=$3 peer=$4 dpi=$5 runs=$6
  shift 6
  local pclrender="$build/pclrender/pclrender" job name a b
  local bench
  bench=$(dirname "${BASH_SOURCE[0]}")
  mkdir -p "$work/ours" "$work/peer"
  printf "%-18s %-6s %9s %9s %7s %10s %10s %7s\n" job output ours peer "speed" "ours KiB" \
    "peer KiB" memory
  while read -r job; do
    name=$(basename "$job" .pcl)
    for output in png pdf; do
      if [[ $output == png ]]; then
        a="'$pclrender' '$job' -r $dpi -o '$work/ours/s-%d.png'"
        b="'$peer' -dNOPAUSE -sDEVICE=pngmono -r$dpi -o '$work/peer/s-%03d.png' '$job'"
      else
        a="'$pclrender' '$job' -o '$work/ours/out.pdf'"
        b="'$peer' -dNOPAUSE -sDEVICE=pdfwrite -o '$work/peer/out.pdf' '$job'"
      fi
      read -r t_a t_b k_a k_b < <(python3 "$bench/paired_runs.py" "$runs" "$a" "$b")
      awk -v j="$name" -v o="$output" -v ta="$t_a" -v tb="$t_b" -v ka="$k_a" -v kb="$k_b" \
        'BEGIN { printf "%-18s %-6s %8.3fs %8.3fs %6.1fx %10d %10d %6.2fx\n", j, o, ta, tb,
                 tb / (ta > 0.001 ? ta : 0.001), ka, kb, kb / ka }'
      rm -f "$work"/ours/* "$work"/peer/*
    done
  done < <(pclrender_corpus "$build" "$source" "$work" "$@")
}
