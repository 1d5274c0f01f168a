#!/bin/sh
# ZENKO's filter beside the tools a user would reach for: GNU sed with one substitution for each
# simple marker (sed cannot toggle bold across lines, overstrike, or pass raster data untouched),
# tr and cat. Makes its own inputs under a temporary directory and prints MB/s and ratios.
#
# Usage: bench/printfilter_compare.sh [BUILD_DIR]   (default: build)
set -eu

build=${1:-build}
bench="$build/bench/printfilter_bench"
for tool in "$bench" python3 hyperfine sed tr taskset; do
  command -v "$tool" >/dev/null 2>&1 || [ -x "$tool" ] || { echo "missing: $tool" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM

python3 - "$tmp" <<'PY'
import sys
out = sys.argv[1]
size = 64 << 20
plain = "The quick brown fox jumps over the lazy dog, 0123456789 times a day.\r\n"
letter = (
    "Dear customer,\r\n\r\n"
    "Thank you for your order of |B|three|B| laser printers. The invoice below lists the\r\n"
    "items shipped today; please check them against the |U|packing slip|U| enclosed with\r\n"
    "the goods, and tell us within ten days if anything is missing or damaged in transit.\r\n"
    "Prices are quoted in dollars and include freight to your dock; sales tax is extra.\r\n"
    "Water is H|V|2|R|O, and the area of a circle is pi r|R|2|V|, as every schoolchild knows.\r\n"
    "Our |I|new catalogue|I| comes out in the spring and will be mailed to you free of charge.\r\n"
    "Plain lines make up most of any letter; a bar that is no marker, like a | b, passes.\r\n\r\n")
for name, unit in (("plain", plain), ("marked-up", letter)):
    with open(f"{out}/{name}.txt", "w", newline="") as f:
        f.write(unit * (size // len(unit) + 1))
PY

# The substitutions a user would write by hand for the simple markers.
sed_script='s/|R|/\x1b\&a-45V/g;s/|V|/\x1b\&a+45V/g;s/|L|/\x1b\&l1O/g;s/|P|/\x1b\&l0O/g;s/|U|/\x1b\&dD/g;s/|I|/\x1b(s1S/g;s/|B|//g'

# Every tool runs on the processor this script started on, so that all are measured alike on a
# machine whose processors differ in speed.
cpu=$(awk '{print $39}' /proc/self/stat)
pinned() { taskset -c "$cpu" "$@"; }

# Mean seconds of a command, from hyperfine.
seconds() {
  pinned hyperfine --style none --warmup 1 --runs 5 --export-json "$tmp/run.json" "$1" >/dev/null 2>&1
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["mean"])' "$tmp/run.json"
}

printf '%-10s %12s %10s %10s %10s %10s %10s %10s\n' input "filter MB/s" "sed MB/s" "tr MB/s" \
  "cat MB/s" "/sed" "/tr" "/cat"
for name in plain marked-up; do
  file="$tmp/$name.txt"
  bytes=$(wc -c <"$file")
  filter=$(PRINTFILTER_BENCH_INPUT="$file" pinned "$bench" --benchmark_filter='BM_InputFile/bulk:1' \
    --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; print(json.load(sys.stdin)["benchmarks"][0]["bytes_per_second"])')
  sed_s=$(seconds "LC_ALL=C sed -e '$sed_script' '$file' > '$tmp/out'")
  tr_s=$(seconds "tr '\\002' ' ' < '$file' > '$tmp/out'")
  cat_s=$(seconds "cat '$file' > '$tmp/out'")
  python3 - "$name" "$bytes" "$filter" "$sed_s" "$tr_s" "$cat_s" <<'PY'
import sys
name, size, filt, sed, tr, cat = sys.argv[1], *map(float, sys.argv[2:])
mb = 1e6
rates = [filt / mb] + [size / s / mb for s in (sed, tr, cat)]
print(f"{name:<10s} {rates[0]:12.0f} {rates[1]:10.0f} {rates[2]:10.0f} {rates[3]:10.0f}"
      f" {rates[0]/rates[1]:10.1f} {rates[0]/rates[2]:10.2f} {rates[0]/rates[3]:10.2f}")
PY
done
