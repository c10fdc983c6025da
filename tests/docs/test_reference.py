#!/usr/bin/env python3
"""Goal: docs/reference.md is complete and its examples are true.
Method: every function include/pirt.h declares has a row in one of the
reference's tables of entry points and a place in its index, every section tag of the header names a
section, every text the runtime can print is listed, every picture it shows
exists; and each C block that defines progrm is compiled as C99 against the
simulated library (the flavour's compiler and link flags), run in a
scratch folder with standard input from /dev/null, and must end with status 0
and write what the "text output" block after it shows (the console's escape
sequences left out, lines compared without their carriage returns). The
questions programs written from the documents alone had to answer by
trying each have their sentence, which the test finds (a table below)."""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

top = pathlib.Path(__file__).resolve().parents[2]
ref = (top / "docs" / "reference.md").read_text()
header = (top / "include" / "pirt.h").read_text()
failures = []

# ---- completeness -----------------------------------------------------------
declared = re.findall(r"^[\w ]+?\**\s*\b(\w+)\([^;]*\)[^;]*;", header, re.M)
declared = [n for n in declared if n != "progrm"]  # the program's, not the runtime's
rows = set()
for line in ref.splitlines():
    if line.lstrip().startswith("| `"):
        rows.update(re.findall(r"`(\w+)`", line.split("|")[1]))
indextext = ref.split('<a id="index"></a>', 1)[-1]
index = set(re.findall(r"`(\w+)`", indextext))
for a, b in re.findall(r"`intr(\d+)` to `intr(\d+)`", indextext):  # a range names those between
    index.update(f"intr{n}" for n in range(int(a), int(b) + 1))
for name in declared:
    if name not in rows:
        failures.append(f"{name} (declared in pirt.h) has no row in the reference")
    if name not in index:
        failures.append(f"{name} (declared in pirt.h) is missing from the reference's index")
if len(declared) < 100:
    failures.append(f"only {len(declared)} functions found in pirt.h: the pattern is wrong")

anchors = set(re.findall(r'<a id="(\w+)"></a>', ref))
for tag in set(re.findall(r"\[(\w+)\] \*/", header)):
    if tag not in anchors:
        failures.append(f"pirt.h names a section [{tag}] the reference does not have")
for link in set(re.findall(r"\]\(#(\w[\w-]*)\)", ref)):
    if link not in anchors:
        failures.append(f"the reference links to #{link}, which is no section")

texts = re.findall(r'\{rt::\w+, "([^"]+)"\}', (top / "runtime/core/errors.cpp").read_text())
for path in (top / "runtime").rglob("*.cpp"):
    texts += re.findall(r'diagnostic\("([^"]+)"\)', path.read_text())
texts += ["RUN-TIME ERROR ", "NO SOUND PLAYER FOR ", "ON THE PATH"]
if len(texts) < 18:
    failures.append(f"only {len(texts)} texts found in the runtime: the patterns are wrong")
for t in texts:
    if t.strip() not in ref:
        failures.append(f"the runtime can print {t!r}, which the reference does not list")

for picture in re.findall(r"\]\((pictures/[\w-]+\.png)\)", ref):
    if not (top / "docs" / picture).is_file():
        failures.append(f"the reference shows {picture}, which is missing")

# ---- what programs written from the documents had to find out ----------------
readme = (top / "README.md").read_text()


def flat(text):
    return " ".join(text.split())


ANSWERS = [  # the question, the document, a sentence of its answer
    ("depth 32's other pixels of a cell", ref, "floor(c × 255 / 256), a little darker at every character"),
    ("DEL from a file and the ring", ref, "a file (device 3) and the ring (device 8) give every byte as it is, 127 included"),
    ("whether a pixel read sees the pointer", ref, "`intr44` reads its pixels where it is shown"),
    ("drawing under the pointer", ref, "drawing inside its box is put back as it was when the pointer hides or moves"),
    ("the position again without a packet", ref, "read them there (or `dseg.micex`, `micey`, `micebut`) without another call"),
    ("whether a packet came", ref, "`dseg.micedx` and `micedy`, is 0 when none did"),
    ("a script's mouse at a frame", readme, "at `frame N` or `N ms` as every event"),
    ("the players' command lines", ref, "`mpg123 -q NAME`"),
    ("the players' environment", ref, "It inherits the program's environment, working folder and standard input"),
    ("a program's sounds tested", ref, "a program's sounds can be tested with a stand-in player"),
    ("device 6 text on page 1", ref, "`intr70(0, 25, 39, 49, mode, 0)` makes a window of all of page 1"),
    ("a text cursor on the graphics screen", ref, "The graphics screen has none of its own (`intr88` shows and hides the console's)"),
    ("a plus sign in the readers", ref, "(`+2` is 2, `1e+3` is 1000)"),
    ("device 3's bytes", ref, "device 3 reads and writes all 256 byte values unchanged"),
    ("the line editor's echo in a pipe", ref, "a line ended by a line feed (a file or a pipe of lines) echoes one line feed"),
    ("polling intr33 at the end of input", ref, "false, for ever: a loop that polls it learns nothing of the end"),
]
for question, document, sentence in ANSWERS:
    if flat(sentence) not in flat(document):
        failures.append(f"no answer to {question!r}: the documents lost {sentence!r}")

# ---- examples ---------------------------------------------------------------
cc = os.environ["PIRT_CC"].split()
ldflags = os.environ.get("PIRT_LDFLAGS", "-static").split()
lib = os.environ["PIRT_SIMLIB"]
emu = os.environ.get("PIRT_EMU", "").split()
escape = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")

blocks = list(re.finditer(r"```c\n(.*?)```(?:\s*```text output\n(.*?)```)?", ref, re.S))
examples = [(b.group(1), b.group(2)) for b in blocks if "progrm" in b.group(1)]
if len(examples) < 5:
    failures.append(f"only {len(examples)} examples found")
with tempfile.TemporaryDirectory() as tmp:
    for i, (source, shown) in enumerate(examples, 1):
        line = ref[: ref.index(source)].count("\n") + 1
        src, exe = pathlib.Path(tmp) / f"example{i}.c", pathlib.Path(tmp) / f"example{i}"
        src.write_text(source)
        build = cc + ["-std=c99", "-pedantic", "-Wall", "-Wextra", "-Werror", f"-I{top / 'include'}",
                      str(src), lib, "-lm", "-o", str(exe)] + ldflags
        r = subprocess.run(build, capture_output=True, text=True)
        if r.returncode != 0:
            failures.append(f"the example at line {line} does not build:\n{r.stdout}{r.stderr}")
            continue
        work = pathlib.Path(tmp) / f"run{i}"
        work.mkdir()
        r = subprocess.run(emu + [str(exe)], cwd=work, stdin=subprocess.DEVNULL, capture_output=True, timeout=120,
                           env=dict(os.environ, PIRT_SIM_VIEW=""))
        out = escape.sub(b"", r.stdout).replace(b"\r\n", b"\n").decode("latin-1")
        if r.returncode != 0:
            failures.append(f"the example at line {line} ended with status {r.returncode}:\n{out}")
        elif shown is not None and out != shown:
            failures.append(f"the example at line {line} wrote {out!r}, the reference shows {shown!r}")
        else:
            print(f"ok example at line {line}")

for f in failures:
    print("FAIL", f)
print(f"{len(declared)} entry points, {len(texts)} texts, {len(examples)} examples, {len(ANSWERS)} answers")
sys.exit(1 if failures else 0)
