#!/bin/sh
# Printing through ZENKO's resident filter, side by side with its yardsticks, in one run:
# - twoup listing a 64 MiB file to LPT1 (a file) with the filter off (not installed) and on, for
#   program text as twoup_compare.sh lists it and for a marked-up letter;
# - lpcopy sending the 64 MiB marked-up letter with the filter on, and the same letter through
#   the filter in one process (printfilter_one_process);
# - lpcopy sending the program text with the filter on, and `cat` copying it to the same file.
# Given a second build directory (an earlier version's programs, built without testing), its
# ZENKO, twoup and lpcopy are timed in the same rounds against the same yardsticks, so that two
# designs compare on one machine at one time. Every side of a round runs in turn, so that a
# machine whose speed changes meanwhile slows all alike. Prints the median wall-clock times of
# fifteen runs each (after one warming round) and the ratios. Each resident copy lives in a runtime
# directory of its own and ends when that directory is removed at the end.
#
# Usage: bench/printfilter_resident_compare.sh [BUILD_DIR [OTHER_BUILD_DIR]]   (default: build)
set -eu

build=${1:-build}
other=${2:-}
one_process=$(realpath "$build/bench/printfilter_one_process")
command -v python3 >/dev/null 2>&1 || { echo "missing: python3" >&2; exit 1; }

tmp=$(mktemp -d)
resident=

finish() {
  status=$?
  rm -rf "$tmp/runtime" "$tmp/other-runtime"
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

ZENKO_RUNTIME_DIR="$tmp/runtime" LPT1="$tmp/install.out" "$build/printfilter/ZENKO" >/dev/null
# The resident copy writes its process id into the lock that it holds.
resident=$(cat "$tmp/runtime/resident.lock")
[ -n "$resident" ] || { echo "no resident copy" >&2; exit 1; }
designs="this=$(realpath "$build"):$tmp/runtime"
if [ -n "$other" ]; then
  # The other version's copy ends by itself too once its directory goes.
  ZENKO_RUNTIME_DIR="$tmp/other-runtime" LPT1="$tmp/install.out" "$other/printfilter/ZENKO" \
    >/dev/null
  designs="$designs other=$(realpath "$other"):$tmp/other-runtime"
fi

python3 - "$tmp" "$one_process" $designs <<'PY'
import filecmp, os, statistics, subprocess, sys, time
tmp, one_process = sys.argv[1:3]
designs = []
for argument in sys.argv[3:]:
    name, rest = argument.split("=", 1)
    build, runtime = rest.split(":", 1)
    designs.append((name, build, runtime))
lpt1 = f"{tmp}/lpt1"
split_positioning = b"\033&a0R\033&a85M\033&a5L"
rounds = 16  # the first warms the caches

def timed(command, directory):
    if os.path.exists(lpt1):
        os.remove(lpt1)
    env = dict(os.environ, ZENKO_RUNTIME_DIR=directory, LPT1=lpt1)
    start = time.perf_counter()
    subprocess.run(command, env=env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start

def lpcopy(build):
    # A build from before lpcopy had a folder of its own has it beside ZENKO.
    moved = f"{build}/lpcopy/lpcopy"
    return moved if os.path.exists(moved) else f"{build}/printfilter/lpcopy"

print(f"{'job':<24s} {'yardstick s':>12s} {'on s':>10s} {'ratio':>8s}")
def report(name, base, on):
    base, on = statistics.median(base), statistics.median(on)
    print(f"{name:<24s} {base:12.3f} {on:10.3f} {on / base:8.2f}")

for job in ("listing", "letter"):
    times = {(name, side): [] for name, _, _ in designs for side in ("off", "on")}
    for run in range(rounds):
        for name, build, runtime in designs:
            for side, directory in (("off", f"{tmp}/none"), ("on", runtime)):
                seconds = timed([f"{build}/twoup/twoup", f"{tmp}/{job}.txt"], directory)
                if run > 0:
                    times[(name, side)].append(seconds)
                # With the filter on, the listing went through it: the positioning strings split.
                if (split_positioning in open(lpt1, "rb").read()) != (side == "on"):
                    sys.exit(f"{name} twoup {job}, filter {side}: the job did not go as it should")
    for name, _, _ in designs:
        report(f"{name}: twoup {job}", times[(name, "off")], times[(name, "on")])

def lpcopy_beside(job, yardstick, expected, label):
    # lpcopy sending the job through the filter, beside `yardstick` (a function that runs it once
    # and gives its seconds), in turn; the printer must get `expected`.
    base = []
    on = {name: [] for name, _, _ in designs}
    for run in range(rounds):
        seconds = yardstick()
        if run > 0:
            base.append(seconds)
        for name, build, runtime in designs:
            seconds = timed([lpcopy(build), f"{tmp}/{job}.txt"], runtime)
            if run > 0:
                on[name].append(seconds)
            if not filecmp.cmp(lpt1, expected, shallow=False):
                sys.exit(f"{name} lpcopy {job}: the printer did not get what the filter gives")
    for name, _, _ in designs:
        report(f"{name}: {label}", base, on[name])

reference = f"{tmp}/one-process.out"
def one_process_letter():
    start = time.perf_counter()
    subprocess.run([one_process, f"{tmp}/letter.txt", reference], check=True)
    return time.perf_counter() - start
lpcopy_beside("letter", one_process_letter, reference, "lpcopy letter")

# Program text has no markers: the filter should cost little more than the copy itself.
def cat_listing():
    return timed(["sh", "-c", f"cat '{tmp}/listing.txt' > '{lpt1}'"], f"{tmp}/none")
lpcopy_beside("listing", cat_listing, f"{tmp}/listing.txt", "lpcopy listing/cat")
PY
