#!/usr/bin/env python3
"""The web flavour against host32 (bench/run.sh --web): the same benchmark
group run by both builds, each row's runtime time under node divided by
host32's (above 1: the web is slower), and the size of the .wasm without
its debugging sections, as a page loads it, plain and compressed.

usage: web.py NODE WEB_PIRTBENCH.js HOST32_PIRTBENCH GROUP..."""
import gzip
import os
import re
import subprocess
import sys
import tempfile

node, web, host, *groups = sys.argv[1:]
row = re.compile(r"^(\S.{0,55}?)\s{2,}([0-9.]+) (\S+)\s+([0-9.]+) \S+\s+\S+\s*$")


def times(cmd):
    out = subprocess.run(cmd + ["", ""] + groups, capture_output=True, text=True, check=True).stdout
    found = {}
    for line in out.splitlines():
        m = row.match(line)
        if m:
            found[m.group(1).strip()] = (float(m.group(2)), m.group(3))
    return found


w, h = times([node, web]), times([host])
print(f"{'benchmark (runtime way)':56s} {'web':>12s} {'host32':>12s} {'web/host32':>10s}")
for name, (t, unit) in w.items():
    if name in h:
        print(f"{name:56s} {t:9.2f} {unit:3s}{h[name][0]:9.2f} {unit:3s}{t / h[name][0]:10.2f}")
wasm = web[:-3] + ".wasm"
with tempfile.TemporaryDirectory() as tmp:
    stripped = os.path.join(tmp, "stripped.wasm")
    subprocess.run(["wasm-opt", "--enable-simd", "--strip-debug", wasm, "-o", stripped], check=True)
    data = open(stripped, "rb").read()
print(f"\n{os.path.basename(wasm)} without debugging sections: {len(data) / 1024:.0f} KiB, "
      f"{len(gzip.compress(data, 9)) / 1024:.0f} KiB compressed")
