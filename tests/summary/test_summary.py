#!/usr/bin/env python3
"""Goal: the test command's summary never counts a skipped test as passed,
and under CI a skip fails the run with its reason. Method: a scratch CMake
project with a passing, a skipped and (in one case) a failing test runs
under the real ctest with --output-junit, and scripts/summary.py reads the
file, with and without CI=true."""
import os
import pathlib
import subprocess
import sys
import tempfile

top = pathlib.Path(__file__).resolve().parents[2]
summary = top / "scripts" / "summary.py"
sys.path.insert(0, str(top / "tests" / "support"))
from verdict import check, finish  # noqa: E402
def project(tmp, with_failure):
    src = tmp / ("fail" if with_failure else "skip")
    src.mkdir()
    tests = ['add_test(NAME fine COMMAND sh -c "echo summary: 7 runs, 0 faults")',
             'add_test(NAME widget COMMAND sh -c "echo widget test skipped: no widget here; exit 77")',
             'set_tests_properties(widget PROPERTIES SKIP_RETURN_CODE 77)']
    if with_failure:
        tests.append('add_test(NAME broken COMMAND sh -c "exit 3")')
    (src / "CMakeLists.txt").write_text("cmake_minimum_required(VERSION 3.20)\nproject(toy NONE)\n"
                                        "enable_testing()\n" + "\n".join(tests) + "\n")
    build = src / "build"
    subprocess.run(["cmake", "-S", src, "-B", build], check=True, capture_output=True)
    junit = build / "results.xml"
    subprocess.run(["ctest", "--output-junit", junit], cwd=build, capture_output=True)
    return junit


def run(junit, ci):
    env = {k: v for k, v in os.environ.items() if k != "CI"}
    if ci:
        env["CI"] = "true"
    return subprocess.run([sys.executable, summary, "toy", junit, "1"], env=env,
                          capture_output=True, text=True)


with tempfile.TemporaryDirectory() as t:
    tmp = pathlib.Path(t)
    skip = project(tmp, with_failure=False)
    r = run(skip, ci=False)
    first = r.stdout.splitlines()[0] if r.stdout else ""
    check("a skip is counted as a skip, not a pass",
          "2 tests," in first and "1 passed," in first and "1 skipped" in first, r.stdout)
    check("outside CI a skip alone passes", r.returncode == 0, r.stdout + r.stderr)
    check("the skip's reason is shown", "widget: widget test skipped: no widget here" in r.stdout, r.stdout)
    check("a test's own figures are shown", "fine: 7 runs, 0 faults" in r.stdout, r.stdout)
    r = run(skip, ci=True)
    check("under CI a skip fails the run", r.returncode == 1, r.stdout + r.stderr)
    check("under CI it says why", "every test must run" in r.stdout, r.stdout)
    fail = project(tmp, with_failure=True)
    r = run(fail, ci=False)
    check("a failure fails the run and is named", r.returncode == 1 and "failed:  broken" in r.stdout, r.stdout)
    r = subprocess.run([sys.executable, summary, "--total", skip, fail], capture_output=True, text=True)
    check("the closing line adds the flavours up", r.stdout.strip() == "total: 2 passed, 1 failed, 2 skipped",
          r.stdout)
    r = run(tmp / "none.xml", ci=False)
    check("no results is a failure", r.returncode == 1 and "no results" in r.stdout, r.stdout)
finish()
