#!/usr/bin/env python3
"""Checks that the runtime's folders are layers that point one way.

The order is the one the README's layout lists: each runtime/ folder there
may use only the folders listed below it. A folder uses another when one of
its files includes a header of the other, or calls a C entry point (an
intrinsic, sdiv, mkarray) that the other defines: between folders the runtime
calls the named routines of the callee's own header, and the C interface is
for compiled code. No file outside include/pirt.h declares an entry point
again. Every folder of runtime/ must have its place in the order, and every
folder inside one (the rooms of graphics/) must be listed under it, indented,
as the layout shows them; the rooms of one layer may use each other.

Usage: check.py [SOURCE_DIR]   (default: the repository holding this file)
"""
import pathlib
import re
import sys

ENTRY = r"\b(x?intr\d+[ab]?|sdivx?|mkarray)\b"


def layers(readme):
    """runtime/ folders from the README's layout block, top layer first."""
    text = readme.read_text()
    block = text.split("## Layout", 1)[1].split("```", 2)[1]
    return [m.group(1) for m in re.finditer(r"^runtime/(\w+)/", block, re.M)]


def rooms(readme):
    """For each runtime/ folder, the rooms listed under it (indented lines
    naming a folder) in the layout block."""
    text = readme.read_text()
    block = text.split("## Layout", 1)[1].split("```", 2)[1]
    found, current = {}, None
    for line in block.splitlines():
        top = re.match(r"^runtime/(\w+)/", line)
        room = re.match(r"^\s+(\w+)/", line)
        if top:
            current = top.group(1)
            found.setdefault(current, set())
        elif room and current is not None:
            found[current].add(room.group(1))
        elif not line[:1].isspace():  # another folder's line; an indented one goes on the one above
            current = None
    return found


def uncommented(code):
    """The code without comments (line numbers kept), and the same without
    the contents of its strings, which name no calls."""
    code = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), code, flags=re.S)
    code = re.sub(r"//[^\n]*", "", code)
    return code, re.sub(r'"(\\.|[^"\\\n])*"', '""', code)


def main():
    top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else __file__).resolve()
    while not (top / "README.md").exists():
        top = top.parent
    order = layers(top / "README.md")
    rank = {f: len(order) - i for i, f in enumerate(order)}  # higher is above
    runtime = top / "runtime"
    files = sorted(p for p in runtime.rglob("*") if p.suffix in (".h", ".cpp"))
    problems = []

    folders = sorted({p.relative_to(runtime).parts[0] for p in files})
    for f in folders:
        if f not in rank:
            problems.append(f"runtime/{f}/ has no place in the README's layout")
    listed = rooms(top / "README.md")
    inner = {(p.relative_to(runtime).parts[0], p.relative_to(runtime).parts[1])
             for p in files if len(p.relative_to(runtime).parts) > 2}
    for f, room in sorted(inner):
        if room not in listed.get(f, set()):
            problems.append(f"runtime/{f}/{room}/ is not listed under runtime/{f}/ in the README's layout")
    for f, names in sorted(listed.items()):
        for room in sorted(names - {r for g, r in inner if g == f}):
            problems.append(f"the README's layout lists runtime/{f}/{room}/, which holds no source")

    defined = {}  # entry point -> folder that defines it
    sources = {}
    for p in files:
        folder = p.relative_to(runtime).parts[0]
        code, bare = uncommented(p.read_text())
        sources[p] = (folder, code, bare)
        code = bare
        for m in re.finditer(r"^[A-Za-z_][\w \*]*?\b" + ENTRY + r"\s*\([^;{]*\)\s*(\{|__attribute__)", code, re.M):
            defined[m.group(1)] = folder

    def uses(p, line, what, other):
        folder = sources[p][0]
        if other == folder or other not in rank or folder not in rank:
            return
        if rank[other] >= rank[folder]:
            problems.append(f"{p.relative_to(top)}:{line}: {folder}/ uses {what} of {other}/, "
                            f"which is not below it")

    for p, (folder, code, bare) in sources.items():
        for n, (text, withstrings) in enumerate(zip(bare.split("\n"), code.split("\n")), 1):
            inc = re.match(r'\s*#\s*include\s+"(\w+)/', withstrings)
            if inc:
                uses(p, n, "a header", inc.group(1))
            if re.match(r"^[A-Za-z_][\w \*]*?" + ENTRY + r"\s*\([^{]*\)\s*;", text) and "alias" not in text:
                problems.append(f"{p.relative_to(top)}:{n}: declares a C entry point again "
                                f"(include/pirt.h has them all)")
                continue
            for m in re.finditer(ENTRY + r"\s*\(", text):
                owner = defined.get(m.group(1))
                if owner is not None and owner != folder and not re.match(
                        r"^[A-Za-z_][\w \*]*?\b" + m.group(1) + r"\s*\(", text):
                    problems.append(f"{p.relative_to(top)}:{n}: {folder}/ calls {m.group(1)}, "
                                    f"an entry point of {owner}/: call a routine of its header")

    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} layering problem(s); the order, top first: {' > '.join(order)}")
        return 1
    print(f"layers point one way: {' > '.join(order)} ({len(files)} files)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
