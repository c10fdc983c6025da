#!/usr/bin/env python3
"""Goal: each flavour builds what its name says. Method: the compile
commands CMake recorded for one C++ file of the runtime and one C file (the
C example) must carry the flavour's flags, and its programs must be linked
statically where the flavour says so (no dynamic linker named in pirev)."""
import json
import os
import shlex
import sys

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

with open(os.path.join(build, "compile_commands.json")) as f:
    commands = json.load(f)
failures = 0
for wanted in ("runtime/core/state.cpp", "examples/echoargs.c"):
    found = [c for c in commands if c["file"].endswith(wanted)]
    if not found:
        print(f"FAIL no compile of {wanted} recorded")
        failures += 1
        continue
    words = set(shlex.split(found[0]["command"]))
    missing, extra = need - words, never & words
    ok = not missing and not extra
    print(("ok " if ok else "FAIL ") + f"{wanted}: " +
          ("the flavour's flags" if ok else f"missing {sorted(missing)}, unwanted {sorted(extra)}"))
    failures += not ok

with open(os.path.join(build, "program", "pirev"), "rb") as f:
    data = f.read()
is64, order = data[4] == 2, "little" if data[5] == 1 else "big"
word = lambda at, n: int.from_bytes(data[at:at + n], order)  # noqa: E731
phoff, phentsize, phnum = (word(32, 8), word(54, 2), word(56, 2)) if is64 else (word(28, 4), word(42, 2), word(44, 2))
dynamic = any(word(phoff + i * phentsize, 4) == 3 for i in range(phnum))  # PT_INTERP
ok = dynamic != static
print(("ok " if ok else "FAIL ") + f"pirev is linked {'dynamically' if dynamic else 'statically'}")
failures += not ok
sys.exit(1 if failures else 0)
