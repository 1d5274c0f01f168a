#!/usr/bin/env bash
# Makes the README's pictures of printouts: one sheet each of a twoup listing, a zov picture and
# the marked-up letter through ZENKO, drawn by pclrender. Usage: docs/make-images.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
docs=$PWD/docs
samples=$PWD/samples
# The listing's header shows the file's full path: list from a neutral place.
work=/tmp/laserkit-docs
rm -rf "$work"
mkdir -p "$work/samples"
runtime=$(mktemp -d)
trap 'rm -rf "$work" "$runtime"' EXIT
cp "$samples"/twoup/release-notes.txt "$work/samples/"

render() {  # job, picture
  "$build/pclrender/pclrender" "$1" -o "$work/sheet.png" --pages 1 -r 100 --grey
  mv "$work/sheet-1.png" "$2"
}

(cd "$work/samples" && LPT1="$work/twoup.pcl" "$build/twoup/twoup" release-notes.txt)
render "$work/twoup.pcl" "$docs/twoup-sheet.png"

"$build/picprint/zov" "$samples/zov/sunrise.mac" "$work/zov.pcl" -t > /dev/null
render "$work/zov.pcl" "$docs/zov-sheet.png"

export ZENKO_RUNTIME_DIR=$runtime
"$build/printfilter/ZENKO" > /dev/null
LPT1="$work/letter.pcl" "$build/lpcopy/lpcopy" "$samples/zenko/marked-up-letter.txt"
"$build/printfilter/ZENKO" > /dev/null
render "$work/letter.pcl" "$docs/marked-up-letter-sheet.png"
ls -l "$docs"/*.png
