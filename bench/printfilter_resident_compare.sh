#!/bin/sh
# Printing through ZENKO's resident filter, side by side with its yardsticks, in one run:
# - twoup listing a 64 MiB file to LPT1 (a file) with the filter off (not installed) and on, for
#   program text as twoup_compare.sh lists it and for a marked-up letter;
# - lpcopy sending the 64 MiB marked-up letter with the filter on, and the same letter through
#   the filter in one process (printfilter_one_process).
# Prints the median wall-clock times of seven runs each and the ratios. The resident copy lives
# in a runtime directory of its own and ends when that directory is removed at the end; the
# script waits until it has gone.
#
# Usage: bench/printfilter_resident_compare.sh [BUILD_DIR]   (default: build)
set -eu

build=${1:-build}
twoup=$(realpath "$build/twoup/twoup")
zenko=$(realpath "$build/printfilter/ZENKO")
lpcopy=$(realpath "$build/printfilter/lpcopy")
one_process=$(realpath "$build/bench/printfilter_one_process")
for tool in python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool" >&2; exit 1; }
done

tmp=$(mktemp -d)
runtime="$tmp/runtime"
resident=

finish() {
  status=$?
  rm -rf "$runtime"
  if [ -n "$resident" ]; then
    # The copy looks for its directory a few times a second.
    tries=0
    while kill -0 "$resident" 2>/dev/null && [ $tries -lt 50 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
    if kill -0 "$resident" 2>/dev/null; then
      echo "resident copy $resident outlived its directory; ending it" >&2
      kill "$resident" 2>/dev/null || true
      status=1
    fi
  fi
  rm -rf "$tmp"
  exit $status
}
trap finish EXIT
trap 'exit 1' INT TERM

python3 "$(dirname "$0")/listing_corpus.py" "$tmp/listing.txt"
python3 - "$tmp" <<'PY'
import sys
out = sys.argv[1]
size = 64 << 20
letter = (
    "Dear customer,\n\n"
    "Thank you for your order of |B|three|B| laser printers. The invoice below lists the\n"
    "items shipped today; please check them against the |U|packing slip|U| enclosed with\n"
    "the goods, and tell us within ten days if anything is missing or damaged in transit.\n"
    "Prices are quoted in dollars and include freight to your dock; sales tax is extra.\n"
    "Water is H|V|2|R|O, and the area of a circle is pi r|R|2|V|, as every schoolchild knows.\n"
    "Our |I|new catalogue|I| comes out in the spring and will be mailed to you free of charge.\n"
    "Plain lines make up most of any letter; a bar that is no marker, like a | b, passes.\n\n")
open(f"{out}/letter.txt", "w").write(letter * (size // len(letter) + 1))
PY

ZENKO_RUNTIME_DIR="$runtime" LPT1="$tmp/install.out" "$zenko" >/dev/null
# The resident copy writes its process id into the lock that it holds.
resident=$(cat "$runtime/resident.lock")
[ -n "$resident" ] || { echo "no resident copy" >&2; exit 1; }

# The two sides take turns, so that a machine whose speed changes meanwhile slows both alike.
python3 - "$tmp" "$twoup" "$runtime" "$lpcopy" "$one_process" <<'PY'
import filecmp, os, statistics, subprocess, sys, time
tmp, twoup, runtime, lpcopy, one_process = sys.argv[1:]
lpt1 = f"{tmp}/lpt1"
split_positioning = b"\033&a0R\033&a85M\033&a5L"

def timed(command, directory):
    if os.path.exists(lpt1):
        os.remove(lpt1)
    env = dict(os.environ, ZENKO_RUNTIME_DIR=directory, LPT1=lpt1)
    start = time.perf_counter()
    subprocess.run(command, env=env, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start

print(f"{'job':<16s} {'yardstick s':>12s} {'on s':>10s} {'ratio':>8s}")
def report(name, times):
    base, on = (statistics.median(times[side]) for side in ("base", "on"))
    print(f"{name:<16s} {base:12.3f} {on:10.3f} {on / base:8.2f}")

for name in ("listing", "letter"):
    times = {"base": [], "on": []}
    for run in range(8):
        for side, directory in (("base", f"{tmp}/none"), ("on", runtime)):
            seconds = timed([twoup, f"{tmp}/{name}.txt"], directory)
            if run > 0:  # the first round warms the caches
                times[side].append(seconds)
            # The listing with the filter on went through it: the positioning strings are split.
            if (split_positioning in open(lpt1, "rb").read()) != (side == "on"):
                sys.exit(f"{name}, filter {side}: the listing did not go as it should")
    report(f"twoup {name}", times)

times = {"base": [], "on": []}
reference = f"{tmp}/one-process.out"
for run in range(8):
    start = time.perf_counter()
    subprocess.run([one_process, f"{tmp}/letter.txt", reference], check=True)
    seconds = time.perf_counter() - start
    if run > 0:
        times["base"].append(seconds)
    seconds = timed([lpcopy, f"{tmp}/letter.txt"], runtime)
    if run > 0:
        times["on"].append(seconds)
    if not filecmp.cmp(lpt1, reference, shallow=False):
        sys.exit("lpcopy letter: the printer did not get what the filter gives")
report("lpcopy letter", times)
PY
