#!/usr/bin/env python3
"""Exact ARM instruction counts of the drawing paths (bench/run.sh --armhf
--count): pirtcount runs each path 1 and 11 times under qemu-arm with the
counting plugin; the difference over 10 repetitions, per pixel (per
character for text), is the path's own cost. Each blend path is counted
with the NEON form and with the scalar form of a board without NEON.

usage: count.py PLUGIN PROGRAM EMULATOR (the emulator's command, as one word)"""
import os
import subprocess
import sys
import tempfile

plugin, program, emulator = sys.argv[1], sys.argv[2], sys.argv[3].split()
def linepoints():
    """The points of pirtcount's 1000 lines (its walk: the same generator)."""
    s, points = 12345, 0
    for _ in range(1000):
        s = (s * 1103515245 + 12345) & 0xFFFFFFFF
        x0, y0 = s >> 8 & 1023, s >> 20 & 511
        s = (s * 1103515245 + 12345) & 0xFFFFFFFF
        x1, y1 = s >> 8 & 1023, s >> 20 & 511
        points += max(abs(x1 - x0), abs(y1 - y0)) + 1
    return points


paths = [  # path, units per repetition, unit, counted in both forms, the aim with NEON
    ("fill8", 640 * 480, "pixel", False, 0.17),
    ("fill16", 640 * 480, "pixel", False, 0.30),
    ("fill32", 640 * 480, "pixel", False, 0.59),
    ("image16", 640 * 480, "pixel", False, 0.54),
    ("image32", 640 * 480, "pixel", False, 1.08),
    ("lines16", linepoints(), "point", False, 13.6),
    ("scroll32", 1280 * 704, "pixel", True, 1.65),
    ("line32", 1280, "pixel", True, None),
    ("plot16", 1280, "plot", False, 14),
    ("plot32", 1280, "plot", True, 29),
    ("plot16-c", 1280, "plot", False, 7),  # plot16's plain C twin: a bounds-checked store
    ("char16", 40 * 128, "pixel", False, 10.9),
    ("present16", 1280 * 960, "pixel", False, 2.31),
]


def count(args):
    with tempfile.NamedTemporaryFile("r", suffix=".txt") as out:
        r = subprocess.run(emulator + ["-plugin", f"{plugin},out={out.name}", program] + args,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if r.returncode != 0:
            sys.exit(f"count: {' '.join(args)} failed: {r.stderr}")
        return int(open(out.name).read())


def per(path, units, extra):
    return (count([path, "11"] + extra) - count([path, "1"] + extra)) / (10 * units)


print(f"ARM instructions executed ({' '.join(emulator)}, counted exactly by a plugin):\n")
print(f"{'path':12s} {'unit':10s} {'NEON':>10s} {'scalar':>10s} {'aim':>8s}")
# The plots' own cost: the stepping of their points taken off.
stepping = per("steps", 1280, [])
for path, units, unit, both, aim in paths:
    neon = per(path, units, []) - (stepping if unit == "plot" else 0)
    scalar = f"{per(path, units, ['scalar']) - (stepping if unit == 'plot' else 0):10.2f}" if both else f"{'':10s}"
    goal = f"{aim:8.2f}" if aim is not None else f"{'':8s}"
    mark = " (met)" if aim is not None and neon <= aim else ""
    print(f"{path:12s} {unit:10s} {neon:10.2f} {scalar} {goal}{mark}")
