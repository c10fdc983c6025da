#!/usr/bin/env python3
"""Goal: the reference's pictures are what the runtime draws today.
Method: the pictures tool draws them all again into a scratch folder; each
must equal docs/pictures/NAME.png byte for byte (the same encoder, the same
pixels), and neither folder may hold a picture the other lacks. After an
intended change: build/host32/tools/pictures docs/pictures </dev/null."""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

top = pathlib.Path(__file__).resolve().parents[2]
tool = os.environ["PIRT_PICTURES"]
emu = os.environ.get("PIRT_EMU", "").split()
committed = top / "docs" / "pictures"
failures = []
with tempfile.TemporaryDirectory() as tmp:
    r = subprocess.run(emu + [tool, tmp], stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    if r.returncode != 0:
        failures.append(f"the tool ended with status {r.returncode}: {r.stderr.decode(errors='replace')}")
    made = {p.name for p in pathlib.Path(tmp).glob("*.png")}
    kept = {p.name for p in committed.glob("*.png")}
    for name in sorted(made | kept):
        if name not in kept:
            failures.append(f"{name} is drawn but not in docs/pictures")
        elif name not in made:
            failures.append(f"docs/pictures/{name} is no longer drawn")
        elif (pathlib.Path(tmp) / name).read_bytes() != (committed / name).read_bytes():
            shutil.copy(pathlib.Path(tmp) / name, f"/tmp/pirt-picture-{name}")
            failures.append(f"{name} differs from what the runtime draws now (see /tmp/pirt-picture-{name})")
        else:
            print(f"ok {name}")
for f in failures:
    print("FAIL", f)
sys.exit(1 if failures or not made else 0)
