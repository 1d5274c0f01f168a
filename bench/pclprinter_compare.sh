#!/usr/bin/env bash
# pclprinter filing a job sent to its port against pclrender drawing the same bytes, interleaved
# in one run: a 20-sheet twoup listing and a zov picture at 300 dpi. For pclprinter the time is
# from connecting to the "filed" line on its standard error (received, drawn, written to disk,
# renamed); for pclrender the whole run of `pclrender JOB -o OUT.pdf`. Medians of 15 runs each,
# their ratio and difference.
# Usage: pclprinter_compare.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:?build directory}")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$(dirname "$0")/twenty_sheet_listing.py" "$work/listing.txt"
(cd "$work" && LPT1=listing.pcl SOURCE_DATE_EPOCH=0 "$build/twoup/twoup" listing.txt > /dev/null 2>&1)
"$build/picprint/zov" "$source_dir/samples/zov/sunrise.mac" "$work/picture.pcl" -p 300 > /dev/null

python3 - "$build" "$work" <<'PY'
import os, re, socket, statistics, subprocess, sys, time
build, work = sys.argv[1:]
folder = os.path.join(work, "filed")
os.mkdir(folder)
printer = subprocess.Popen([os.path.join(build, "pclprinter/pclprinter"), "--listen",
                            "127.0.0.1:0", "--into", folder], stderr=subprocess.PIPE, text=True)
port = int(re.search(r":(\d+),", printer.stderr.readline()).group(1))
pclrender = os.path.join(build, "pclrender/pclrender")

def filed(job):
    start = time.perf_counter()
    with socket.create_connection(("127.0.0.1", port)) as client:
        client.sendall(job)
        client.shutdown(socket.SHUT_WR)
        line = printer.stderr.readline()
    assert line.startswith("pclprinter: filed "), line
    return time.perf_counter() - start

def drawn(path):
    start = time.perf_counter()
    subprocess.run([pclrender, path, "-o", os.path.join(work, "out.pdf")], check=True)
    return time.perf_counter() - start

for name in ("listing.pcl", "picture.pcl"):
    path = os.path.join(work, name)
    job = open(path, "rb").read()
    filed(job), drawn(path)  # warm both
    a, b = [], []
    for _ in range(15):
        a.append(filed(job))
        b.append(drawn(path))
    fa, fb = statistics.median(a), statistics.median(b)
    print(f"{name:12} {len(job):9} bytes  pclprinter filed {fa * 1000:7.1f} ms  "
          f"pclrender drew {fb * 1000:7.1f} ms  ratio {fa / fb:.2f}  "
          f"difference {(fa - fb) * 1000:+.1f} ms")
printer.terminate()
printer.wait()
PY
