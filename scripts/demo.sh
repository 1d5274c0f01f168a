#!/usr/bin/env bash
# The package's main job on the sample inputs: each program prints into a file under out/.
set -euo pipefail
cd "$(dirname "$0")/.."

# Only what building and running need: no tests, so no GoogleTest, and a folder of its own, so
# that the build/ of scripts/test.sh and of the README keeps its tests.
scripts/install-deps.sh
build=build-demo
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF > /dev/null
cmake --build "$build" -j"$(nproc)" > /dev/null
mkdir -p out
# Each printout is also drawn next to its PCL file: a PDF of every sheet, a PNG of the first.
export LASERKIT_PCLRENDER=$PWD/$build/pclrender/pclrender
render() {
  "$LASERKIT_PCLRENDER" "$1.pcl" -o "$1.pdf"
  "$LASERKIT_PCLRENDER" "$1.pcl" -o "$1.png" --pages 1
  echo "rendered: $1.pdf, first sheet $1-1.png"
}

echo "== twoup: two-up listing of samples/twoup/*.txt"
rm -f out/twoup-samples.pcl
LPT1=out/twoup-samples.pcl $build/twoup/twoup 'samples/twoup/*.txt'
echo "printer output: out/twoup-samples.pcl ($(wc -c < out/twoup-samples.pcl) bytes of PCL)"
render out/twoup-samples
echo "== twoup straight into a PDF through the pdf: printer destination"
LPT1=pdf:out/twoup-direct.pdf $build/twoup/twoup 'samples/twoup/*.txt'
echo "printer output: out/twoup-direct.pdf"

echo "== TALMOR: CRC-16/UMTS and byte count of samples/crc-sample.txt"
$build/crccheck/TALMOR samples/crc-sample.txt

echo "== zov: the sample picture samples/zov/sunrise.mac as framed PCL raster graphics"
$build/picprint/zov samples/zov/sunrise.mac out/sunrise.pcl
echo "printer output: out/sunrise.pcl ($(wc -c < out/sunrise.pcl) bytes of PCL)"
render out/sunrise

echo "== ZENKO and lpcopy: a marked-up letter printed through the resident filter"
# A resident copy of its own for the demo, in a directory of its own, ended by --stop.
runtime=$(mktemp -d "${TMPDIR:-/tmp}/laserkit-demo.XXXXXX")
trap 'rm -rf "$runtime"' EXIT
export ZENKO_RUNTIME_DIR=$runtime
rm -f out/marked-up-letter.pcl
$build/printfilter/ZENKO
LPT1=out/marked-up-letter.pcl $build/lpcopy/lpcopy samples/zenko/marked-up-letter.txt
$build/printfilter/ZENKO --stop
echo "printer output: out/marked-up-letter.pcl ($(wc -c < out/marked-up-letter.pcl) bytes from" \
  "$(wc -c < samples/zenko/marked-up-letter.txt) bytes of marked-up text)"
render out/marked-up-letter

echo "== pclprinter: a network printer on a free port, filing what twoup prints to it as a PDF"
mkdir -p out/printed
$build/pclprinter/pclprinter --listen 127.0.0.1:0 --into out/printed 2> out/pclprinter.log &
printer=$!
for _ in $(seq 50); do
  grep -q '^pclprinter: listening' out/pclprinter.log && break
  sleep 0.1
done
port=$(sed -n 's/^pclprinter: listening on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' out/pclprinter.log)
LPT1=socket://127.0.0.1:$port $build/twoup/twoup samples/twoup/release-notes.txt
kill -TERM "$printer"
wait "$printer"
grep '^pclprinter: filed ' out/pclprinter.log

echo "== VANDRELO is interactive; try it in a terminal of at least 80 x 25 with"
echo "   LPT1=out/kiss-setup.txt $build/setup/VANDRELO"
