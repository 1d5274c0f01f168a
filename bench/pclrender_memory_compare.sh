#!/usr/bin/env bash
# Peak resident memory (and time) of pclrender over jobs that fill a sheet to its limits: two
# million rules at one spot and spread with cursor moves, a pattern of 200,000 rules on each of
# 10 sheets, a million raster blocks, 50,000 on each of 20 sheets, 100,000 sheets, a million
# downloaded characters, two million characters on each of 5 sheets, and one duplex sheet of
# everything at once; each to PDF and to PNG at 100, 300 and 600 dpi. With PEER, a PCL
# interpreter run as `PEER -dNOPAUSE -sDEVICE=pbmraw -rDPI -o /dev/null JOB`, beside it in the
# same run. With --reference, the peer's 1-bit PNG and PDF devices run in turn with pclrender
# over the corpus of real drivers' jobs instead, as pclrender_speed_compare.sh --reference does,
# at 300 and at 600 dpi: the memory column is the peer's peak over pclrender's.
# Usage: pclrender_memory_compare.sh BUILD_DIR [PEER]
#        pclrender_memory_compare.sh BUILD_DIR --reference INTERPRETER [RUNS [JOB_DIR...]]
set -euo pipefail
build=$(realpath "${1:?build directory}")
peer=${2:-}
pclrender="$build/pclrender/pclrender"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [[ $peer == --reference ]]; then
  source "$(dirname "$0")/pclrender_corpus.sh"
  source_dir=$(cd "$(dirname "$0")/.." && pwd)
  for dpi in 300 600; do
    echo "at $dpi dpi"
    reference_compare "$build" "$source_dir" "$work/$dpi" "${3:?the reference interpreter}" \
      "$dpi" "${4:-3}" "${@:5}"
  done
  exit 0
fi

python3 - "$work" <<'PY'
import os, struct, sys
E = b"\x1b"
def job(name, data):
    open(os.path.join(sys.argv[1], name + ".pcl"), "wb").write(E + b"E" + data)
job("rules-one-spot", E + b"*c3a3b" + b"0p" * 1999999 + b"0P\f")
job("rules-spread", E + b"*c2a2b" + b"".join(
    E + b"*p%dx%dY" % ((i * 7) % 2400, (i * 13) % 3000) + E + b"*c0P"
    for i in range(2000000)) + b"\f")
row = (E + b"*c0P" + E + b"*p+6X") * 400
job("rules-pattern-sheets", (E + b"*c4a4b" + b"".join(
    E + b"*p0x%dY" % (r * 6) + row for r in range(500)) + b"\f") * 10)
block = E + b"*rB" + E + b"&a0V" + E + b"*r1A" + E + b"*b1Wx"
job("raster-blocks", block * 1000000 + b"\f")
job("raster-blocks-sheets", (block * 50000 + b"\f") * 20)
job("many-sheets", b"A\f" * 100000)
def font(number, side, characters):
    header = bytearray(26)
    header[17] = 120
    data = E + b"*c%dD" % number + E + b")s26W" + bytes(header)
    for c in range(characters):
        glyph = bytes([4, 0, 14, 1, 0, 0, 0, 0, 0, 10]) + struct.pack(">HHH", side, side, 240)
        glyph += bytes([0xAA, 0x55]) * (side * side // 16)
        data += E + b"*c%dE" % (33 + c % 222) + E + b"(s%dW" % len(glyph) + glyph
    return data
line = b"".join(bytes([33 + i % 200]) for i in range(80)) + b"\r"
job("downloaded-characters", b"".join(font(f, 64, 222) for f in range(1, 65)) + E + b"(1X" +
    (E + b"&a0V" + line * 12500 + b"\f") * 4)
text = bytes(range(0x21, 0x7f))[:80] + b"\r"
job("text-pages", (text * 25000 + b"\f") * 5)
# Fonts to their limit, duplex with copies, and a front of 64 MiB of raster, a million rules,
# 900,000 characters and 49,000 downloaded ones.
tall = (E + b"&a0V" + E + b"*t300R" + E + b"*b0M" + E + b"*r1A" + E + b"*b300W" + b"\xff" * 300 +
        E + b"*b3M" + (E + b"*b0W") * 3299 + E + b"*rB")
job("worst-sheet", font(1, 64, 222) + b"".join(font(f, 256, 222) for f in range(2, 65)) +
    E + b"&l1S" + E + b"&l2X" + tall * 66 + E + b"&a0V" + E + b"*c3a3b" + b"0p" * 999999 +
    b"0P" + E + b"&a0V" + text * 11250 + E + b"(1X" + E + b"&a0V" + line * 612 + b"\fthe back\f")
PY

peak() {  # peak resident KiB, seconds and exit status of a command
  /usr/bin/time -f "%M %e %x" -o "$work/time" "$@" > /dev/null 2>&1 || true
  tail -1 "$work/time"
}

printf "%-22s %-9s %12s %8s %6s\n" job output "peak KiB" seconds status
for path in "$work"/*.pcl; do
  name=$(basename "$path" .pcl)
  for output in pdf png100 png300 png600; do
    case $output in
      pdf) args=(-o "$work/out.pdf") ;;
      *) args=(-o "$work/out.png" -r "${output#png}") ;;
    esac
    read -r kib seconds status < <(peak "$pclrender" "$path" "${args[@]}")
    printf "%-22s %-9s %12s %8s %6s\n" "$name" "$output" "$kib" "$seconds" "$status"
    rm -f "$work"/out*
  done
  if [[ -n $peer ]]; then
    for dpi in 100 300 600; do
      read -r kib seconds status < <(peak "$peer" -dNOPAUSE -sDEVICE=pbmraw -r$dpi -o /dev/null \
        "$path")
      printf "%-22s %-9s %12s %8s %6s\n" "$name" "peer$dpi" "$kib" "$seconds" "$status"
    done
  fi
done
