#!/usr/bin/env python3
"""Checks that every function fits on a screen: at most 60 lines from its
first line to its closing brace, in the product (runtime/, sim/, viewer/,
program/) and in what measures and tests it (bench/, tests/, tools/); the
generated font tables are data, not functions.

A function here is what this code base writes as one: a definition starting
at column 0 (namespaces are not indented), its head holding a parameter
list, its body closing with a brace at column 0. Class members, lambdas and
tables are part of what holds them.

Usage: functions.py [SOURCE_DIR] [LIMIT]
"""
import pathlib
import re
import sys

NOT_A_FUNCTION = re.compile(r'^(namespace|struct|class|enum|union|extern "C"\s*\{|#|//|/\*|\}|template|static_assert|using|typedef)')


def functions(path):
    """(first line, lines, name) of each function definition in the file."""
    lines = path.read_text().splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line or line[0].isspace() or NOT_A_FUNCTION.match(line):
            i += 1
            continue
        j, text = i, line
        while "{" not in text and ";" not in text and j + 1 < len(lines):
            j += 1
            text += lines[j]
        head = text.split("{")[0]
        if "{" not in text or ";" in head or "(" not in head or "=" in head.split("(")[0]:
            i = j + 1
            continue
        end = j
        if text.count("{") != text.count("}"):
            while end + 1 < len(lines) and not lines[end + 1].startswith("}"):
                end += 1
            end += 1
        names = re.findall(r"([\w:~]+)\s*\(", head)
        yield i + 1, end - i + 1, names[0] if names else head.strip()
        i = end + 1


def main():
    top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else __file__).resolve()
    while not (top / "README.md").exists():
        top = top.parent
    limit = int(sys.argv[2]) if len(sys.argv) > 2 else 60
    problems, count = [], 0
    for folder in ("runtime", "sim", "viewer", "program", "bench", "tests", "tools"):
        for path in sorted((top / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h") or "fonts" in path.relative_to(top).parts:
                continue
            for first, n, name in functions(path):
                count += 1
                if n > limit:
                    problems.append(f"{path.relative_to(top)}:{first}: {name} is {n} lines (at most {limit})")
    for p in problems:
        print("functions:", p)
    print(f"functions: {count} functions, {len(problems)} longer than {limit} lines")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
