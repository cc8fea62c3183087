#!/usr/bin/python3
"""Runs a command once for the import benchmark and prints what it cost: its
exit status, its wall time, and the most anonymous memory it held (RssAnon
of /proc/PID/status, sampled every 5 ms: memory not backed by a file, so
neither the page cache nor the mapped program), both while it had read
fewer bytes than READ_BYTES (the list: for tabrin-import, the time before
its index build) and over its whole run.

usage: measure_run.py <READ_BYTES> <OUTPUT> <command...>
The command's standard output and error go to OUTPUT. Prints one line:
"status=S ms=M anon_reading_kib=R anon_kib=A"
"""
import os
import subprocess
import sys
import threading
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
    peaks = {"reading": 0, "overall": 0}
    done = threading.Event()
    with open(sys.argv[2], "wb") as output:
        start = time.monotonic()
        try:
            proc = subprocess.Popen(sys.argv[3:], stdout=output, stderr=output)
        except OSError as e:
            output.write(("%s: %s\n" % (sys.argv[3], e.strerror)).encode())
            print("status=127 ms=0 anon_reading_kib=0 anon_kib=0")
            return

        def sampler():
            while not done.is_set():
                anon, rchar = sample(proc.pid)
                if anon is not None:
                    peaks["overall"] = max(peaks["overall"], anon)
                    if rchar is not None and rchar < limit:
                        peaks["reading"] = max(peaks["reading"], anon)
                time.sleep(0.005)

        thread = threading.Thread(target=sampler)
        thread.start()
        # The wait itself is not polled: the time ends when the command does.
        status = proc.wait()
        took = time.monotonic() - start
        done.set()
        thread.join()
    print("status=%d ms=%d anon_reading_kib=%d anon_kib=%d"
          % (status, round(took * 1000), peaks["reading"], peaks["overall"]))


if __name__ == "__main__":
    main()
