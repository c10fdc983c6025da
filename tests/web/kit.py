#!/usr/bin/env python3
"""Goal: a user builds programs for the web against the installed web kit as
the README shows: `cmake --install`, the kit's toolchain file, find_package
and pirt_web_page. Method: this build is installed under a scratch prefix;
tests/kit/project is configured with nothing but the kit's toolchain file
and built (with no build type: the kit's own, optimised); its pirt::sim
and pirt::pirt programs run under node with two words on their command
line, which they must echo, its page lies beside it, naming it, and the
kit's own report runs under node as on the PC.

usage: kit.py NODE WEB_BUILD_DIR"""
import pathlib
import subprocess
import sys
import tempfile

top = pathlib.Path(__file__).resolve().parents[2]
node, build = sys.argv[1:3]
failures = []


def check(what, ok, detail=""):
    print(f"{'PASS' if ok else 'FAIL'} {what}" + (f": {detail.strip()}" if not ok and detail else ""))
    if not ok:
        failures.append(what)
    return ok


def sh(cmd):
    return subprocess.run(cmd, capture_output=True, text=True)


with tempfile.TemporaryDirectory() as t:
    prefix, out = pathlib.Path(t) / "prefix", pathlib.Path(t) / "outside"
    r = sh(["cmake", "--install", build, "--prefix", str(prefix)])
    toolchain = prefix / "share" / "pirt" / "toolchain.cmake"
    if check("cmake --install gives share/pirt/toolchain.cmake", r.returncode == 0 and toolchain.exists(),
             r.stdout + r.stderr):
        r = sh(["cmake", "-S", str(top / "tests" / "kit" / "project"), "-B", str(out), "-G", "Ninja",
                f"-DCMAKE_TOOLCHAIN_FILE={toolchain}"])
        if check("find_package(pirt) with only the kit's toolchain file", r.returncode == 0, r.stdout + r.stderr):
            cache = (out / "CMakeCache.txt").read_text()
            check("the kit's build type is an optimised one", "CMAKE_BUILD_TYPE:STRING=Release" in cache)
            r = sh(["cmake", "--build", str(out)])
            if check("the project builds with pirt::sim", r.returncode == 0, r.stdout + r.stderr):
                for name in ("echo-sim", "echo"):
                    r = subprocess.run([node, str(out / f"{name}.js"), "abc", "de"], capture_output=True,
                                       stdin=subprocess.DEVNULL)
                    check(f"its program {name} runs under node", r.returncode == 0 and r.stdout == b"abc de \n",
                          f"status {r.returncode}, wrote {r.stdout!r} {r.stderr[-300:]!r}")
                r = subprocess.run([node, str(prefix / "bin" / "pirev.js")], capture_output=True, stdin=subprocess.DEVNULL)
                check("the kit's report runs under node", r.returncode == 0 and r.stdout.startswith(b"Rev:\t$"),
                      f"status {r.returncode}, wrote {r.stdout!r} {r.stderr[-300:]!r}")
                page = out / "echo-sim.html"
                check("pirt_web_page made its page, which loads it",
                      page.exists() and "script.src = 'echo-sim.js'" in page.read_text())
sys.exit(1 if failures else 0)
