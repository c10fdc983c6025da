#!/usr/bin/env python3
"""Goal: a user builds programs against the installed kit the two ways the
README shows, and against the Debian package. Method: this flavour's build is
installed under a scratch prefix; examples/echoargs.c is compiled as C with
`pkg-config --cflags --libs pirt` (and pirt-sim), and as a CMake project
outside the tree with find_package(pirt); each executable runs with two words
on its command line, which it must echo, and is linked statically where
the flavour is (from the kit's own flags: the outside project names only
the compiler, not the project's toolchain file). Where PIRT_PACKAGE is set, cpack
makes the .deb, whose fields and files are checked, and the same builds run
against it unpacked into a scratch root."""
import os
import pathlib
import shlex
import subprocess
import sys
import tempfile

top = pathlib.Path(__file__).resolve().parents[2]
build = os.environ["PIRT_BUILD"]
cc = shlex.split(os.environ["PIRT_CC"])
static = os.environ.get("PIRT_STATIC") == "1"
emu = shlex.split(os.environ.get("PIRT_EMU", ""))
version = os.environ["PIRT_VERSION"]
package = os.environ.get("PIRT_PACKAGE", "")
program = top / "examples" / "echoargs.c"

failures = 0


def check(what, ok, detail=""):
    global failures
    print(("ok " if ok else "FAIL ") + what + ("" if ok else "\n" + detail))
    failures += not ok
    return ok


def sh(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def interpreter(exe):
    """True when the ELF executable names a dynamic linker (PT_INTERP)."""
    data = pathlib.Path(exe).read_bytes()
    is64, little = data[4] == 2, data[5] == 1
    order = "little" if little else "big"
    word = (lambda at, n: int.from_bytes(data[at:at + n], order))
    phoff, phentsize, phnum = (word(32, 8), word(54, 2), word(56, 2)) if is64 else \
        (word(28, 4), word(42, 2), word(44, 2))
    return any(word(phoff + i * phentsize, 4) == 3 for i in range(phnum))


def runs(what, exe):
    if static:
        check(f"{what}: linked statically", not interpreter(exe))
    r = subprocess.run(emu + [str(exe), "abc", "de"], capture_output=True, stdin=subprocess.DEVNULL)
    check(what, r.returncode == 0 and r.stdout == b"abc de \n",
          f"status {r.returncode}, wrote {r.stdout!r}, wanted b'abc de \\n'")


def against(name, prefix, libdir, tmp):
    """The pkg-config and CMake builds against a kit under prefix."""
    env = dict(os.environ, PKG_CONFIG_LIBDIR=str(prefix / libdir / "pkgconfig"), PKG_CONFIG_PATH="")
    for pc in ("pirt", "pirt-sim"):
        flags = sh(["pkg-config", "--cflags", "--libs", pc], env=env)
        if not check(f"{name}: pkg-config finds {pc}", flags.returncode == 0, flags.stderr):
            continue
        exe = tmp / f"{name}-{pc}"
        r = sh(cc + ["-std=c99", "-pedantic", "-Wall", "-Werror", str(program)]
               + shlex.split(flags.stdout) + ["-o", str(exe)])
        if check(f"{name}: gcc with pkg-config's {pc} flags links", r.returncode == 0, r.stderr):
            runs(f"{name}: the {pc} program runs", exe)
    out = tmp / f"{name}-cmake"
    configure = ["cmake", "-S", str(top / "tests" / "kit" / "project"), "-B", str(out), "-G", "Ninja",
                 f"-Dpirt_DIR={prefix / libdir / 'cmake' / 'pirt'}", f"-DPROGRAM={program}"]
    configure += [f"-DCMAKE_C_COMPILER={cc[0]}", f"-DCMAKE_C_FLAGS={' '.join(cc[1:])}"]
    if emu:
        configure += ["-DCMAKE_SYSTEM_NAME=Linux", "-DCMAKE_SYSTEM_PROCESSOR=arm"]
    r = sh(configure)
    if check(f"{name}: find_package(pirt) in a project outside the tree", r.returncode == 0, r.stdout + r.stderr):
        r = sh(["cmake", "--build", str(out)])
        if check(f"{name}: it builds with pirt::pirt and pirt::sim", r.returncode == 0, r.stdout + r.stderr):
            runs(f"{name}: its pirt::pirt program runs", out / "echo")
            runs(f"{name}: its pirt::sim program runs", out / "echo-sim")


with tempfile.TemporaryDirectory() as t:
    tmp = pathlib.Path(t)
    prefix = tmp / "prefix"
    r = sh(["cmake", "--install", build, "--prefix", str(prefix)])
    if check("cmake --install", r.returncode == 0, r.stdout + r.stderr):
        against("installed", prefix, "lib", tmp)
    if package:
        r = sh(["cpack", "--config", f"{build}/CPackConfig.cmake", "-B", str(tmp / "pkg")])
        deb = tmp / "pkg" / f"pirt-dev_{version}_{package}.deb"
        if check(f"cpack makes {deb.name}", r.returncode == 0 and deb.exists(), r.stdout + r.stderr):
            fields = sh(["dpkg-deb", "--field", str(deb), "Package", "Version", "Architecture"]).stdout
            check("its fields", fields == f"Package: pirt-dev\nVersion: {version}\nArchitecture: {package}\n", fields)
            root = tmp / "root"
            r = sh(["dpkg-deb", "-x", str(deb), str(root)])
            files = ["usr/bin/pirev", "usr/include/pirt.h", "usr/lib/libpirt.a", "usr/lib/libpirtsim.a"]
            missing = [f for f in files if not (root / f).exists()]
            check("it unpacks with pirev, the header and both libraries", r.returncode == 0 and not missing,
                  r.stderr + " missing: " + " ".join(missing))
            against("package", root / "usr", "lib", tmp)
sys.exit(1 if failures else 0)
