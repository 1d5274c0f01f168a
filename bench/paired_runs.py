#!/usr/bin/env python3
"""Runs two commands in turn, RUNS times each, and prints the median wall-clock seconds of each
and the largest peak resident KiB of each: "seconds_a seconds_b kib_a kib_b". Each command is one
shell-quoted string, run without a shell under /usr/bin/time, which starts it from a small
process so that its peak is its own; its output is thrown away.
Usage: paired_runs.py RUNS COMMAND_A COMMAND_B"""
import shlex
import statistics
import subprocess
import sys
import tempfile
import time


def one_run(argv, timing):
    start = time.perf_counter()
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", timing] + argv,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    seconds = time.perf_counter() - start
    with open(timing) as f:
        return seconds, int(f.read().split()[-1])


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    runs = int(sys.argv[1])
    commands = [shlex.split(sys.argv[2]), shlex.split(sys.argv[3])]
    seconds = [[], []]
    kib = [[], []]
    with tempfile.NamedTemporaryFile() as timing:
        for _ in range(runs):
            for which, argv in enumerate(commands):
                s, k = one_run(argv, timing.name)
                seconds[which].append(s)
                kib[which].append(k)
    print("%.4f %.4f %d %d" % (statistics.median(seconds[0]), statistics.median(seconds[1]),
                               max(kib[0]), max(kib[1])))


main()
