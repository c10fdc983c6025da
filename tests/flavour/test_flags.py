#!/usr/bin/env python3
"""Goal: each flavour builds what its name says. Method: the compile
commands CMake recorded for one C++ file of the runtime and one C file (the
C example) must carry the flavour's flags, and its programs must be linked
statically where the flavour says so (no dynamic linker named in pirev).
On ARM every program the build makes must also load where pages are 16 KiB
(a Pi 5's kernel), whatever its size happens to be."""
import json
import os
import pathlib
import shlex
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from verdict import arm_elf, check, dynamic, finish, off_page  # noqa: E402

build = os.environ["PIRT_BUILD"]
processor = os.environ["PIRT_PROCESSOR"]
sanitize = os.environ.get("PIRT_SANITIZE", "")

# Flags every compile of the flavour must have, and flags none may.
if processor == "arm":
    need, never, static = {"-fno-pie"}, {"-fsanitize=undefined", "-fsanitize=address,undefined"}, True
elif sanitize == "undefined":
    need = {"-msse2", "-mfpmath=sse", "-fno-pie", "-fsanitize=undefined", "-fsanitize-undefined-trap-on-error"}
    never, static = {"-fsanitize=address,undefined"}, True
elif sanitize == "address":
    need = {"-msse2", "-mfpmath=sse", "-fsanitize=address,undefined", "-fno-omit-frame-pointer"}
    never, static = {"-fno-pie"}, False
else:
    need, never, static = {"-msse2", "-mfpmath=sse", "-fno-pie"}, {"-fsanitize=undefined"}, True

need |= {"-D_FILE_OFFSET_BITS=64", "-D_TIME_BITS=64"}  # every flavour: past 2038 and 2 GiB

with open(os.path.join(build, "compile_commands.json")) as f:
    commands = json.load(f)
for wanted in ("runtime/core/state.cpp", "examples/echoargs.c"):
    found = [c for c in commands if c["file"].endswith(wanted)]
    if not check(f"a compile of {wanted} recorded", bool(found)):
        continue
    words = set(shlex.split(found[0]["command"]))
    missing, extra = need - words, never & words
    check(f"{wanted}: the flavour's flags", not missing and not extra,
          f"missing {sorted(missing)}, unwanted {sorted(extra)}")

linked = dynamic(os.path.join(build, "program", "pirev"))
check(f"pirev is linked {'dynamically' if linked else 'statically'}", linked != static)

if processor == "arm":
    programs = sorted(p for p in pathlib.Path(build).rglob("*")
                      if p.is_file() and not p.is_symlink() and arm_elf(p))
    check("the build's ARM programs found", len(programs) > 30, f"found {len(programs)}")
    for exe in programs:
        bad = off_page(exe)
        check(f"{exe.relative_to(build)} loads with 16 KiB pages", not bad,
              "load segments whose address and offset differ modulo 0x4000: "
              + ", ".join(f"address {a:#x} offset {o:#x}" for a, o in bad))
finish()
