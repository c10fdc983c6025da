#!/usr/bin/env python3
"""Goal: a program built for the web runs under node exactly as on host32.
Method: the same program of both builds runs with the same settings and the
same (empty) input; the console's bytes, the exit status and the screenshot
the simulated platform writes must be equal, byte for byte.

usage: same.py NODE WEB_PROGRAM.js HOST32_PROGRAM [NAME=VALUE ...]
Exit status 0 when equal, 1 when not, 77 when the host32 build is missing
(the test command builds host32 first)."""
import os
import subprocess
import sys
import tempfile

node, web, host, *settings = sys.argv[1:]
if not os.path.exists(host):
    print(f"no host32 build to compare with: {host}")
    sys.exit(77)
with tempfile.TemporaryDirectory() as tmp:
    results = {}
    for name, cmd in (("web", [node, web]), ("host32", [host])):
        shot = os.path.join(tmp, f"{name}.png")
        env = dict(os.environ, PIRT_SIM_SCREENSHOT=shot, **dict(s.split("=", 1) for s in settings))
        r = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, env=env, timeout=120)
        picture = open(shot, "rb").read() if os.path.exists(shot) else None
        results[name] = (r.returncode, r.stdout, picture)
        print(f"{name}: status {r.returncode}, {len(r.stdout)} console bytes, "
              f"{'a' if picture else 'no'} screenshot" + (f"; stderr: {r.stderr.decode(errors='replace')}" if r.stderr else ""))
    web_r, host_r = results["web"], results["host32"]
    failures = [what for what, i in (("the exit status", 0), ("the console's bytes", 1), ("the screenshot", 2))
                if web_r[i] != host_r[i]]
    if host_r[2] is None:
        failures.append("a screenshot (host32 wrote none)")
    for f in failures:
        print(f"FAIL {os.path.basename(web)}: {f} differs from host32's")
    sys.exit(1 if failures else 0)
