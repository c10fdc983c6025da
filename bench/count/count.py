#!/usr/bin/env python3
"""Exact ARM instruction counts of the drawing paths (bench/run.sh --armhf
--count): pirtcount runs each path 1 and 11 times under qemu-arm with the
counting plugin; the difference over 10 repetitions, per pixel (per
character for text), is the path's own cost. Each blend path is counted
with the NEON form and with the scalar form of a board without NEON.

usage: count.py PLUGIN PROGRAM"""
import os
import subprocess
import sys
import tempfile

plugin, program = sys.argv[1:3]
paths = [  # path, units per repetition, unit, counted in both forms
    ("scroll32", 1280 * 704, "pixel", True),
    ("line32", 1280, "pixel", True),
    ("plot32", 1280, "plot", False),
    ("plot16", 1280, "plot", False),
    ("char16", 160, "character", False),
]


def count(args):
    with tempfile.NamedTemporaryFile("r", suffix=".txt") as out:
        r = subprocess.run(["qemu-arm", "-cpu", "cortex-a7", "-plugin", f"{plugin},out={out.name}", program] + args,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if r.returncode != 0:
            sys.exit(f"count: {' '.join(args)} failed: {r.stderr}")
        return int(open(out.name).read())


def per(path, units, extra):
    return (count([path, "11"] + extra) - count([path, "1"] + extra)) / (10 * units)


print("ARM instructions executed (qemu-arm -cpu cortex-a7, counted exactly by a plugin):\n")
print(f"{'path':12s} {'unit':10s} {'NEON':>10s} {'scalar':>10s} {'scalar / NEON':>14s}")
for path, units, unit, both in paths:
    neon = per(path, units, [])
    if both:
        scalar = per(path, units, ["scalar"])
        print(f"{path:12s} {unit:10s} {neon:10.2f} {scalar:10.2f} {scalar / neon:14.2f}")
    else:
        print(f"{path:12s} {unit:10s} {neon:10.2f}")
