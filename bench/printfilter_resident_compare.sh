#!/bin/sh
# twoup listing a 64 MiB text file to LPT1 (a file), side by side: with ZENKO's filter off (not
# installed) and through a resident copy that is on. Two files: program text as twoup_compare.sh
# lists it, and a marked-up letter as printfilter_compare.sh filters it. Prints the median
# wall-clock times of seven runs each and the ratio on / off. The resident copy lives in a
# runtime directory of its own and ends when that directory is removed at the end; the script
# waits until it has gone.
#
# Usage: bench/printfilter_resident_compare.sh [BUILD_DIR]   (default: build)
set -eu

build=${1:-build}
twoup=$(realpath "$build/twoup/twoup")
zenko=$(realpath "$build/printfilter/ZENKO")
for tool in python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool" >&2; exit 1; }
done

tmp=$(mktemp -d)
runtime="$tmp/runtime"
resident=

# The resident copy's process id, asked of the copy itself.
resident_pid() {
  python3 - "$runtime/resident.sock" <<'PY'
import socket, struct, sys
link = socket.socket(socket.AF_UNIX)
link.connect(sys.argv[1])
link.sendall(b"I\0" + struct.pack("<I", 0))  # identify: type, flags, payload length
answer = b""
while len(answer) < 10:
    answer += link.recv(10 - len(answer))
print(struct.unpack("<I", answer[6:10])[0])
PY
}

finish() {
  status=$?
  rm -rf "$runtime"
  if [ -n "$resident" ]; then
    # The copy looks for its socket's name a few times a second.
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
resident=$(resident_pid)
[ -S "$runtime/printer.sock" ] || { echo "the filter did not come on" >&2; exit 1; }

# Off and on take turns, so that a machine whose speed changes meanwhile slows both alike.
python3 - "$tmp" "$twoup" "$runtime" <<'PY'
import os, statistics, subprocess, sys, time
tmp, twoup, runtime = sys.argv[1:]
lpt1 = f"{tmp}/lpt1"
split_positioning = b"\033&a0R\033&a85M\033&a5L"
print(f"{'file':<8s} {'off s':>10s} {'on s':>10s} {'on/off':>8s}")
for name in ("listing", "letter"):
    times = {"off": [], "on": []}
    for run in range(8):
        for mode, directory in (("off", f"{tmp}/none"), ("on", runtime)):
            if os.path.exists(lpt1):
                os.remove(lpt1)
            env = dict(os.environ, ZENKO_RUNTIME_DIR=directory, LPT1=lpt1)
            start = time.perf_counter()
            subprocess.run([twoup, f"{tmp}/{name}.txt"], env=env, check=True,
                           stdout=subprocess.DEVNULL)
            if run > 0:  # the first round warms the caches
                times[mode].append(time.perf_counter() - start)
            # The listing with the filter on went through it: the positioning strings are split.
            if (split_positioning in open(lpt1, "rb").read()) != (mode == "on"):
                sys.exit(f"{name}, filter {mode}: the listing did not go as it should")
    off, on = (statistics.median(times[mode]) for mode in ("off", "on"))
    print(f"{name:<8s} {off:10.3f} {on:10.3f} {on / off:8.2f}")
PY
