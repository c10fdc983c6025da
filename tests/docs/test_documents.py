#!/usr/bin/env python3
"""The documents against the code: the settings, the version, the layout and
what stands at the repository's root.

Settings: the simulated platform reads them in one place (sim/settings.cpp)
and the README's table lists exactly those; the viewer's own settings are
named in the README too. Version: include/pirt.h gives it; the README's
package names and find_package calls, the changelog's newest entry and the
CMake files take it from there (cmake/version.cmake alone reads it).

Layout: every file of the product's folders (include/, program/, runtime/,
sim/, viewer/, web/) is named in the README's layout, in the entry of its
own folder (NAME, or STEM.cpp/.h for a pair). Root: only the files and
folders a checkout is made of stand there (a run's output left there is not
one of them).

Plants that this catches: a setting read somewhere else in sim/, a name in
the record that the README leaves out, a README row for a setting no code
reads, a version left behind in a document, a second reader of the
version, a file the layout does not name, a stray file at the root."""
import pathlib
import re
import sys

top = pathlib.Path(__file__).resolve().parents[2]
problems = []

record = set(re.findall(r'"(PIRT_SIM_\w+)"', (top / "sim/settings.cpp").read_text()))
readme = (top / "README.md").read_text()
table = set(re.findall(r"^\| `(PIRT_SIM_\w+)[=`]", readme, re.M))
for name in sorted(record - table):
    problems.append(f"{name} is read (sim/settings.cpp) but has no row in the README's table")
for name in sorted(table - record):
    problems.append(f"{name} has a row in the README's table but sim/settings.cpp does not read it")

for path in sorted((top / "sim").glob("*.cpp")):
    if path.name != "settings.cpp" and "getenv(" in path.read_text():
        problems.append(f"{path.relative_to(top)} reads the environment itself: through settings::get()")

viewer = set(re.findall(r'"(PIRT_VIEW_\w+)"', (top / "viewer/view.cpp").read_text()))
for name in sorted(viewer):
    if name not in readme:
        problems.append(f"the viewer reads {name}, which the README does not name")

header = (top / "include/pirt.h").read_text()
parts = [re.search(rf"#define PIRT_VERSION_{p} (\d+)", header) for p in ("MAJOR", "MINOR", "PATCH")]
if not all(parts):
    problems.append("include/pirt.h gives no PIRT_VERSION_MAJOR, _MINOR and _PATCH")
else:
    version = ".".join(m.group(1) for m in parts)
    short = ".".join(version.split(".")[:2])
    documents = {p: (top / p).read_text() for p in ("README.md", "docs/reference.md")}
    for name, text in documents.items():
        for v in re.findall(r"pirt-dev_(\d+\.\d+\.\d+)-\d+_", text):
            if v != version:
                problems.append(f"{name} names the package of version {v}; pirt.h gives {version}")
        for v in re.findall(r"find_package\(pirt (\d+\.\d+)", text):
            if v != short:
                problems.append(f"{name} asks find_package for pirt {v}; pirt.h gives {version}")
    newest = re.search(r"^## (\S+) — ", (top / "CHANGELOG.md").read_text(), re.M)
    if newest is None or newest.group(1) != version:
        problems.append(f"CHANGELOG.md's newest entry is {newest.group(1) if newest else 'missing'}; pirt.h gives {version}")
    for path in sorted(top.glob("**/CMakeLists.txt")) + sorted((top / "cmake").glob("**/*.cmake")):
        if "build" in path.relative_to(top).parts or path.name == "version.cmake":
            continue
        if re.search(r"PIRT_VERSION_(MAJOR|MINOR|PATCH)", path.read_text()):
            problems.append(f"{path.relative_to(top)} reads the version itself: include cmake/version.cmake")


def layout_entries(text):
    """The README's layout block as {folder: the text of its entry}: a line
    starting at column 0 begins a folder's entry (its first word, a folder or
    a file), an indented line naming a folder begins a room of the last
    runtime/ folder, any other indented line goes on the entry above it."""
    block = text.split("## Layout", 1)[1].split("```", 2)[1]
    entries, current, parent = {}, None, None
    for line in block.splitlines():
        top_ = re.match(r"^(\S+)", line)
        room = re.match(r"^\s+(\w+)/\s", line)
        if top_:
            word = top_.group(1)
            current = word if word.endswith("/") else word.rsplit("/", 1)[0] + "/"
            parent = current if word.startswith("runtime/") else None
        elif room and parent is not None:
            current = parent + room.group(1) + "/"
        if current is not None:
            entries[current] = entries.get(current, "") + " " + line
    return entries


entries = layout_entries(readme)
named = 0
for folder in ("include", "program", "runtime", "sim", "viewer", "web"):
    for path in sorted((top / folder).rglob("*")):
        if not path.is_file() or path.name == "CMakeLists.txt":
            continue
        where = str(path.parent.relative_to(top)) + "/"
        entry = entries.get(where, "")
        stem, suffix = path.stem, path.suffix
        pair = suffix in (".cpp", ".h") and re.search(rf"\b{re.escape(stem)}\.cpp/\.h\b", entry)
        if not pair and not re.search(rf"(?<![\w.]){re.escape(path.name)}(?![\w])", entry):
            problems.append(f"{path.relative_to(top)} is not named in the README's layout, under {where}")
        named += 1

ROOT = {".ci", ".git", ".gitignore", "build", "CHANGELOG.md", "CMakeLists.txt", "CMakePresets.json", "LICENSE",
        "README.md", "bench", "cmake", "docs", "examples", "include", "program", "runtime", "scripts", "sim",
        "tests", "tools", "viewer", "web"}
for path in sorted(top.iterdir()):
    if path.name not in ROOT:
        problems.append(f"{path.name} stands at the repository's root, where only what a checkout holds may")

for p in problems:
    print("documents:", p)
print(f"documents: {len(record)} settings of the platform, {len(viewer)} of the viewer, the version, "
      f"{named} files of the layout, the root; {len(problems)} problems")
sys.exit(1 if problems else 0)
