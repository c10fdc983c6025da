#!/usr/bin/env python3
"""The environment settings: the simulated platform reads them in one place
(sim/settings.cpp) and the README's table lists exactly those; the viewer's
own settings are named in the README too.

Plants that this catches: a setting read somewhere else in sim/, a name in
the record that the README leaves out, a README row for a setting no code
reads."""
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

for p in problems:
    print("settings:", p)
print(f"settings: {len(record)} settings of the platform, {len(viewer)} of the viewer; {len(problems)} problems")
sys.exit(1 if problems else 0)
