#!/usr/bin/env bash
# zov printing a full picture, as a whole process, against the netpbm pipeline a user would
# otherwise run (macptopbm, then pbmtolj at 100 dpi), side by side in one hyperfine run.
# Usage: bench/zov_compare.sh [path/to/zov] [runs]
set -euo pipefail

zov=${1:-build/picprint/zov}
runs=${2:-200}
[[ -x $zov ]] || { echo "no zov at $zov (build it, or pass its path)" >&2; exit 1; }
for tool in macptopbm pbmtolj pbmtomacp python3 hyperfine; do
  command -v "$tool" > /dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
zov=$(cd "$(dirname "$zov")" && pwd)/$(basename "$zov")

work=$(mktemp -d "${TMPDIR:-/tmp}/zov-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# A busy full-page drawing: circles, stripes and some noise, so both runs and literals occur.
python3 - > drawing.pbm <<'PY'
import random, sys
random.seed(1987)
rows = []
for y in range(720):
    row = bytearray(72)
    for x in range(576):
        dx, dy = x - 288, y - 360
        ring = int((dx * dx + dy * dy) ** 0.5) // 12 % 2
        stripe = (x // 48 + y // 60) % 3 == 0
        speck = random.random() < 0.03
        if ring ^ stripe ^ speck:
            row[x // 8] |= 0x80 >> (x % 8)
    rows.append(bytes(row))
sys.stdout.buffer.write(b"P4\n576 720\n" + b"".join(rows))
PY
pbmtomacp drawing.pbm > raw.mac
# netpbm writes version 0; a MacPaint picture carries version 2.
printf '\0\0\0\2' | dd of=raw.mac bs=1 seek=0 count=4 conv=notrunc status=none
mv raw.mac picture.mac
echo "picture: $(wc -c < picture.mac) bytes, packed from a 576 x 720 drawing"

hyperfine --runs "$runs" --warmup 10 --shell=none --export-json times.json \
  --command-name zov "$zov picture.mac zov.pcl" \
  --command-name "macptopbm | pbmtolj" \
  "sh -c 'macptopbm picture.mac 2>/dev/null | pbmtolj -resolution 100 > netpbm.pcl'" |
  grep -v '^ *$'

python3 - <<'PY'
import json
results = {r["command"]: r for r in json.load(open("times.json"))["results"]}
zov = results["zov"]["mean"]
netpbm = results["macptopbm | pbmtolj"]["mean"]
print(f"zov:                 {zov * 1e3:8.3f} ms")
print(f"macptopbm | pbmtolj: {netpbm * 1e3:8.3f} ms")
print(f"ratio (netpbm / zov): {netpbm / zov:.2f}")
PY
