#!/usr/bin/env python3
"""Goal: the test command's check of the packages it needs counts a package
as there only when it is installed for this machine's own architecture
(or for all): another architecture's copy alone (libsdl2-dev:i386 on a PC)
is not what the build finds, and the test command must install the native
one. Method: scripts/deps.sh's check against a stand-in dpkg-query and dpkg
on the path, which answer as Debian's do for the installed copies given."""
import os
import pathlib
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from verdict import check, finish  # noqa: E402

top = pathlib.Path(__file__).resolve().parents[2]

DPKG_QUERY = """#!/bin/sh
# dpkg-query -W -f='${Status} ${Architecture}\\n' PACKAGE: a line per installed copy, as FAKE_COPIES gives them
[ -n "$FAKE_COPIES" ] || { echo "dpkg-query: no packages found matching $3" >&2; exit 1; }
printf '%s\\n' "$FAKE_COPIES"
"""

cases = [  # the copies installed (status words and architecture), whether it counts
    ("", False),
    ("install ok installed amd64", True),
    ("install ok installed i386", False),
    ("install ok installed i386\ninstall ok installed amd64", True),
    ("install ok installed all", True),
    ("deinstall ok config-files amd64", False),
    ("install ok half-configured amd64", False),
]

with tempfile.TemporaryDirectory() as tmp:
    bin_ = pathlib.Path(tmp)
    (bin_ / "dpkg-query").write_text(DPKG_QUERY)
    (bin_ / "dpkg").write_text("#!/bin/sh\necho amd64\n")
    for name in ("dpkg-query", "dpkg"):
        (bin_ / name).chmod(0o755)
    for copies, counts in cases:
        env = dict(os.environ, PATH=f"{bin_}:{os.environ['PATH']}", FAKE_COPIES=copies)
        r = subprocess.run(["bash", "-c", ". scripts/deps.sh && installed libsdl2-dev"], cwd=top, env=env,
                           capture_output=True, text=True, timeout=30)
        said = copies.replace("\n", " + ") or "no copy"
        check(f"{said}: {'installed' if counts else 'missing'}", (r.returncode == 0) == counts, r.stderr)
finish()
