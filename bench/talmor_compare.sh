#!/usr/bin/env bash
# Whole runs of TALMOR over a file in the page cache (1 GiB unless a size in MiB is given),
# beside its floor and its peers, interleaved in one run: 1, 2, 4 and 8 `dd` readers at once,
# each reading its share of the file to /dev/null (reading and nothing else), `cat FILE >
# /dev/null` and GNU cksum (a CRC tool of the same kind). Every side runs once a round, in
# turn, so that a machine whose load changes slows them all alike; prints the median of the
# rounds after a warming one, and TALMOR's time over the fastest set of readers. Given another
# TALMOR (an earlier build, say), it runs in the same rounds too.
# Usage: bench/talmor_compare.sh [path/to/TALMOR] [rounds] [MiB] [OTHER_TALMOR]
set -euo pipefail

talmor=${1:-build/crccheck/TALMOR}
rounds=${2:-9}
mib=${3:-1024}
other=${4:-}
[[ -x $talmor ]] || { echo "no TALMOR at $talmor (build it, or pass its path)" >&2; exit 1; }
for tool in dd cksum python3; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/talmor-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
file=$work/data.bin

head -c $((mib << 20)) /dev/urandom > "$file"
cat "$file" > /dev/null   # into the page cache

"$talmor" "$file" | sed 's/^/  /'
python3 - "$talmor" "$file" "$rounds" "$mib" "$other" <<'PY'
import statistics, subprocess, sys, time

talmor, file, rounds, mib, other = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]

def readers(n):
    # n dd processes at once, each over its own run of 1 MiB blocks.
    share = -(-mib // n)
    return [["dd", f"if={file}", "of=/dev/null", "bs=1M", f"skip={i * share}",
             f"count={share}", "status=none"] for i in range(n)]

sides = {"TALMOR": [[talmor, file]]}
if other:
    sides["other"] = [[other, file]]
for n in (1, 2, 4, 8):
    sides[f"{n} readers"] = readers(n)
sides["cat"] = [["cat", file]]
sides["cksum"] = [["cksum", file]]

def timed(commands):
    start = time.perf_counter()
    running = [subprocess.Popen(c, stdout=subprocess.DEVNULL) for c in commands]
    if any(p.wait() != 0 for p in running):
        sys.exit(f"failed: {commands[0][0]}")
    return time.perf_counter() - start

times = {name: [] for name in sides}
for run in range(rounds + 1):
    for name, commands in sides.items():
        seconds = timed(commands)
        if run > 0:
            times[name].append(seconds)

median = {name: statistics.median(t) for name, t in times.items()}
for name, seconds in median.items():
    print(f"{name:<10s} {seconds:8.4f} s {mib / 1024 / seconds:7.2f} GiB/s")
floor = min((median[f"{n} readers"], n) for n in (1, 2, 4, 8))
print(f"TALMOR / fastest readers ({floor[1]}) = {median['TALMOR'] / floor[0]:.2f}")
if other:
    print(f"other / fastest readers ({floor[1]}) = {median['other'] / floor[0]:.2f}")
print(f"TALMOR / cat   = {median['TALMOR'] / median['cat']:.2f}")
print(f"cksum / TALMOR = {median['cksum'] / median['TALMOR']:.2f}")
PY
