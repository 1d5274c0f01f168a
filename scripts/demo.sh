#!/usr/bin/env bash
# The package's main job on the sample inputs: each program prints into a file under out/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$(nproc)" > /dev/null
mkdir -p out

echo "== twoup: two-up listing of samples/twoup/*.txt"
rm -f out/twoup-samples.pcl
LPT1=out/twoup-samples.pcl build/twoup/twoup 'samples/twoup/*.txt'
echo "printer output: out/twoup-samples.pcl ($(wc -c < out/twoup-samples.pcl) bytes of PCL)"

echo "== TALMOR: CRC-16/UMTS and byte count of samples/crc-sample.txt"
build/crccheck/TALMOR samples/crc-sample.txt
