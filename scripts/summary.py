#!/usr/bin/env python3
"""One flavour's line of the test command's summary, from ctest's JUnit file.

usage: summary.py NAME JUNIT.xml SECONDS
       summary.py --total JUNIT.xml...

Prints "NAME  N tests, P passed, F failed, S skipped  T s", then one line
for each test that failed or was skipped, a skipped one with the reason its
own output gave, and each line a test printed that begins "summary: " (its
own figures, such as the fault sweep's runs and faults). Exit status 1 when a test failed, when none ran, or when
one was skipped under CI (CI=true): there every test must run. --total
prints the closing line over every flavour: "total: P passed, F failed, S
skipped"."""
import os
import sys
import xml.etree.ElementTree as ET


def reason(case):
    """The last line the test printed, or ctest's own word."""
    out = (case.findtext("system-out") or "").strip().splitlines()
    if out:
        return out[-1].strip()
    skipped = case.find("skipped")
    return skipped.get("message", "") if skipped is not None else ""


def tally(junit):
    """The test cases, and those of them that failed and that were skipped."""
    cases = ET.parse(junit).getroot().findall("testcase")
    failed = [c for c in cases if c.get("status") == "fail"]
    skipped = [c for c in cases if c.get("status") in ("notrun", "disabled")]
    return cases, failed, skipped


def total(junits):
    counts = [0, 0, 0]
    for j in junits:
        try:
            cases, failed, skipped = tally(j)
        except (OSError, ET.ParseError):
            continue  # its flavour's own line has said so
        counts[0] += len(cases) - len(failed) - len(skipped)
        counts[1] += len(failed)
        counts[2] += len(skipped)
    print("total: %d passed, %d failed, %d skipped" % tuple(counts))
    return 0


def main(name, junit, seconds):
    try:
        cases, failed, skipped = tally(junit)
    except (OSError, ET.ParseError) as e:
        print(f"{name:<13} ctest gave no results ({e})")
        return 1
    passed = len(cases) - len(failed) - len(skipped)
    print(f"{name:<13} {len(cases):4d} tests, {passed:4d} passed, {len(failed):3d} failed, "
          f"{len(skipped):3d} skipped  {seconds:>4} s")
    for c in failed:
        print(f"{'':13} failed:  {c.get('name')}")
    for c in skipped:
        print(f"{'':13} skipped: {c.get('name')}: {reason(c)}")
    for c in cases:
        for line in (c.findtext("system-out") or "").splitlines():
            if line.startswith("summary: "):
                print(f"{'':13} {c.get('name')}: {line[len('summary: '):]}")
    strict = os.environ.get("CI", "").lower() in ("true", "1", "yes")
    if strict and skipped:
        print(f"{'':13} under CI every test must run: the skips above fail the run")
    return 1 if failed or not cases or (strict and skipped) else 0


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--total":
        sys.exit(total(sys.argv[2:]))
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
