#!/usr/bin/env python3
"""Goal: include/pirt.h is a C interface and the README's program is a whole
program. Method: the C block of the README's "Linking your own program" is
compiled as strict C99 with this flavour's C compiler (-std=c99 -pedantic
-Wall -Wextra -Werror), once more after <time.h> and <stdio.h> (whose names
the header must not clash with), linked with libpirt.a as the README links
it (with the flavour's link flags), and run with two words on its
command line, which it must echo."""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

top = pathlib.Path(__file__).resolve().parents[2]
cc = os.environ["PIRT_CC"].split()
# The flavour's own link flags: -static for the product's flavours, as the
# README links; the sanitizer flavour links its runtimes dynamically.
ldflags = os.environ.get("PIRT_LDFLAGS", "-static").split()
lib = os.environ["PIRT_LIB"]
emu = os.environ.get("PIRT_EMU", "").split()

readme = (top / "README.md").read_text()
section = readme.split("## Linking your own program", 1)[1]
program = re.search(r"```c\n(.*?)```", section, re.S).group(1)

failures = 0
with tempfile.TemporaryDirectory() as tmp:
    for name, prefix in (("readme", ""), ("after-libc-headers", "#include <time.h>\n#include <stdio.h>\n")):
        src = pathlib.Path(tmp) / f"{name}.c"
        exe = pathlib.Path(tmp) / name
        src.write_text(prefix + program)
        build = cc + ["-std=c99", "-pedantic", "-Wall", "-Wextra", "-Werror",
                      f"-I{top / 'include'}", str(src), lib, "-lm", "-o", str(exe)] + ldflags
        r = subprocess.run(build, capture_output=True, text=True)
        if r.returncode != 0:
            print(f"FAIL {name}: does not build as C99:\n{' '.join(build)}\n{r.stdout}{r.stderr}")
            failures += 1
            continue
        r = subprocess.run(emu + [str(exe), "abc", "de"], capture_output=True, stdin=subprocess.DEVNULL)
        if r.returncode != 0 or r.stdout != b"abc de \n":
            print(f"FAIL {name}: status {r.returncode}, wrote {r.stdout!r}, wanted b'abc de \\n'")
            failures += 1
        else:
            print(f"ok {name}")
sys.exit(1 if failures else 0)
