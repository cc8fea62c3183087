#!/usr/bin/python3
"""Runs a command and prints the most anonymous memory (RssAnon) it held
while it had read fewer bytes than READ_BYTES (the list: the time before the
index build), and the most over its whole run, in KiB, sampled every 5 ms.

usage: anon_peak.py <READ_BYTES> <command...>
prints: "<peak while reading> <peak overall>" on the last line of stderr
"""
import subprocess
import sys
import time


def sample(pid):
    anon = rchar = None
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("RssAnon:"):
                    anon = int(line.split()[1])
        with open("/proc/%d/io" % pid) as f:
            for line in f:
                if line.startswith("rchar:"):
                    rchar = int(line.split()[1])
    except (OSError, ValueError):
        pass
    return anon, rchar


def main():
    limit = int(sys.argv[1])
    proc = subprocess.Popen(sys.argv[2:])
    reading = overall = 0
    while proc.poll() is None:
        anon, rchar = sample(proc.pid)
        if anon is not None:
            overall = max(overall, anon)
            if rchar is not None and rchar < limit:
                reading = max(reading, anon)
        time.sleep(0.005)
    print("%d %d" % (reading, overall), file=sys.stderr)
    return proc.returncode


if __name__ == "__main__":
    sys.exit(main())
