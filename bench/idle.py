#!/usr/bin/env python3
"""The share of a core an idle program takes: the idle program on the
simulated platform, once on a screen it must emulate (a fixed 1920 x 1080 x
32 driver, as on current Pi OS) and once on one that applies its mode (the
reference), each waiting for a key for SECONDS after a first second of
start-up; its processor time over those seconds (the scheduler's count), against
the wall time.

usage: idle.py PROGRAM [SECONDS]"""
import os
import subprocess
import sys
import time

program = sys.argv[1]
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 5


def oncpu(pid):
    """Seconds the process has run on a processor: the scheduler's own count
    in nanoseconds (utime and stime come in 10 ms ticks, too coarse for a
    share of a few tenths of a per cent over seconds)."""
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e9


def share(env):
    r, w = os.pipe()  # the program's keyboard: nothing typed until the end
    proc = subprocess.Popen([program], stdin=r, stdout=subprocess.DEVNULL, env=dict(os.environ, **env))
    os.close(r)
    time.sleep(1)  # start-up and the first presents
    start = oncpu(proc.pid)
    t0 = time.monotonic()
    time.sleep(seconds)
    used = oncpu(proc.pid) - start
    wall = time.monotonic() - t0
    os.write(w, b"k")
    os.close(w)
    proc.wait(timeout=30)
    return used / wall


emulated = share({"PIRT_SIM_DRIVER": "fixed:2", "PIRT_SIM_FB": "1920x1080x32"})
direct = share({"PIRT_SIM_FB": "1920x1080x16"})
print(f"{'idle emulated 1920x1080x16, share of a core':44s} {100 * emulated:9.2f} %  (aim 0.3 %)")
print(f"{'idle direct 1920x1080x16 (the reference)':44s} {100 * direct:9.2f} %")
