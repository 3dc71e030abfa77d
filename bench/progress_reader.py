#!/usr/bin/env python3
"""Runs a program with its standard output on a pipe and notes when each
progress line of `sequential` ("... % simulated ...", each begun with a
carriage return and flushed on its own) arrives, as read from the pipe.

Usage: progress_reader.py <output copy> <program> [argument ...]
Prints one line: "<wall seconds> <processor seconds> <lines> <first> <median>",
first and median the arrival of the first and of the middle progress line
as a fraction of the run's wall time ("-" when no such line came), and ends
with the program's exit status.  The program's output is copied to the
first argument, so it can be compared with another build's.
"""
import os
import resource
import subprocess
import sys
import time


def main():
    copy, argv = sys.argv[1], sys.argv[2:]
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, bufsize=0)
    arrivals = []
    pending = b""
    counted = False  # the line in `pending` is noted already
    out = bytearray()
    fd = proc.stdout.fileno()
    while True:
        chunk = os.read(fd, 65536)
        if not chunk:
            break
        now = time.monotonic() - start
        out += chunk
        # A progress line counts once its closing ")" has come (each line
        # is begun with a carriage return and flushed on its own).
        pending += chunk
        parts = pending.replace(b"\n", b"\r").split(b"\r")
        pending = parts.pop()
        for p in parts:
            if b" % simulated (" in p and not counted:
                arrivals.append(now)
            counted = False
        if not counted and b" % simulated (" in pending and pending.endswith(b")"):
            arrivals.append(now)
            counted = True
    status = proc.wait()
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    with open(copy, "wb") as f:
        f.write(out)

    def at(t):
        return "%.3f" % (t / wall) if wall > 0 else "-"

    first = at(arrivals[0]) if arrivals else "-"
    median = at(arrivals[(len(arrivals) - 1) // 2]) if arrivals else "-"
    print("%.2f %.2f %d %s %s" % (wall, cpu, len(arrivals), first, median))
    sys.exit(status)


main()
