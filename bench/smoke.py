#!/usr/bin/env python3
"""The benchmark once through, one round a measure: every row runs and gives
a ratio (a finite positive number). No figure is judged here; the figures
come from bench/run.sh."""
import math
import os
import shlex
import subprocess
import sys

emu = shlex.split(os.environ.get("PIRT_EMU", ""))
bench, build, cpuinfo = sys.argv[1:4]
args = [bench, "", ""] if emu else [bench, build, cpuinfo]  # the report group runs host processes
r = subprocess.run(emu + args, env=dict(os.environ, PIRT_BENCH_ROUNDS="1"), capture_output=True, text=True,
                   timeout=600)
rows = [line for line in r.stdout.splitlines() if any(u in line for u in (" ns ", " us ", " ns/", " s  "))]
bad = []
for line in rows:
    try:
        ratio = float(line.split()[-1])
    except ValueError:
        bad.append(line)
        continue
    if not (math.isfinite(ratio) and ratio > 0):
        bad.append(line)
print(r.stdout)
if r.returncode != 0 or len(rows) < 30 or bad:
    print(f"FAIL: status {r.returncode}, {len(rows)} rows, without a ratio: {bad}\n{r.stderr}")
    sys.exit(1)
print(f"summary: benchmark smoke run: {len(rows)} rows, one round each")
