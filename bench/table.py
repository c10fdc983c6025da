#!/usr/bin/env python3
"""Runs the benchmark program RUNS times (separate processes: each gets its
own placement of buffers and its own start on the machine) and prints one
table: for each row the median runtime, reference and ratio of the runs,
and the spread of the ratio, (largest - smallest) / median. A row whose
spread is large cannot judge an aim; it is marked with a "!" above 10 %.

Each run starts without address-space randomisation (setarch -R): where
the stack lands changed the runtime's side of the short rows by up to a
third from process to process (the stack and the state record falling on
the same offsets of a page), while the references stayed put.

usage: table.py RUNS COMMAND..."""
import shutil
import statistics
import subprocess
import sys

runs = int(sys.argv[1])
command = sys.argv[2:]
if shutil.which("setarch"):
    command = ["setarch", "-R"] + command
tables, header, notes = [], [], {}
for run in range(runs):
    out = subprocess.run(command, capture_output=True, text=True)
    if out.returncode != 0:
        sys.stderr.write(out.stdout + out.stderr)
        sys.exit(f"bench: the benchmark failed (status {out.returncode})")
    rows = {}  # by (name, how many rows of that name came before): names repeat
    for line in out.stdout.splitlines():
        fields = line[56:].split()
        if len(fields) == 5:
            try:
                name = line[:56].rstrip()
                key = (name, sum(k[0] == name for k in rows))
                rows[key] = (float(fields[0]), fields[1], float(fields[2]), float(fields[4]))
                continue
            except ValueError:
                pass
        if run == 0 and not rows and not line.startswith("benchmark"):
            header.append(line)
        elif run == 0 and line.startswith("  "):
            notes.setdefault(list(rows)[-1] if rows else "", []).append(line)  # the first run's
    tables.append(rows)

for line in header:
    print(line)
print(f"Medians of {runs} runs; spread = (largest - smallest) / median of the ratio.\n")
print(f"{'benchmark':56s} {'runtime':>14s} {'reference':>14s} {'ratio':>8s} {'spread':>7s}")
for key in tables[0]:
    name = key[0]
    got = [t[key] for t in tables if key in t]
    unit = got[0][1]
    ratios = [g[3] for g in got]
    median = statistics.median(ratios)
    spread = (max(ratios) - min(ratios)) / median * 100 if median else 0.0
    mark = "!" if spread > 10 else " "
    print(f"{name:56s} {statistics.median(g[0] for g in got):10.2f} {unit:3s} "
          f"{statistics.median(g[2] for g in got):10.2f} {unit:3s} {median:8.3g} {spread:5.1f}%{mark}")
    for note in notes.get(key, []):
        print(note)
