#!/usr/bin/env python3
"""Goal: a user builds programs against the installed kit the two ways the
README shows, and against the Debian package. Method: this flavour's build is
installed under a scratch prefix; examples/echoargs.c is compiled as C with
`pkg-config --cflags --libs pirt` (and pirt-sim), and tests/kit/project (C
and C++) is built as a CMake project outside the tree, configured with
nothing but the kit's own toolchain file; each executable runs with two
words on its command line, which it must echo, and is linked statically
where the flavour is. Where PIRT_PACKAGE is set, cpack makes the .deb,
whose fields and files are checked (and lintian, where it is installed,
must find no error and no warning), and the same builds run against it
unpacked into a scratch root."""
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

top = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(top / "tests" / "support"))
from verdict import arm_elf, check, dynamic, finish, off_page  # noqa: E402
build = os.environ["PIRT_BUILD"]
cc = shlex.split(os.environ["PIRT_CC"])
static = os.environ.get("PIRT_STATIC") == "1"
emu = shlex.split(os.environ.get("PIRT_EMU", ""))
version = os.environ["PIRT_VERSION"]
libdir = os.environ["PIRT_KIT_LIBDIR"]
cross = os.environ.get("PIRT_CROSS") == "1"
package = os.environ.get("PIRT_PACKAGE", "")
program = top / "examples" / "echoargs.c"

def sh(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def runs(what, exe):
    if static:
        check(f"{what}: linked statically", not dynamic(exe))
    if arm_elf(exe):  # a user's program loads on a Pi 5's 16 KiB pages, however big
        check(f"{what}: loads with 16 KiB pages", not off_page(exe), f"off a page: {off_page(exe)}")
    r = subprocess.run(emu + [str(exe), "abc", "de"], capture_output=True, stdin=subprocess.DEVNULL)
    check(what, r.returncode == 0 and r.stdout == b"abc de \n",
          f"status {r.returncode}, wrote {r.stdout!r}, wanted b'abc de \\n'")


def against(name, prefix, tmp):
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
    configure = ["cmake", "-S", str(top / "tests" / "kit" / "project"), "-B", str(out), "-G", "Ninja"]
    if cross:  # a kit for another machine brings its toolchain
        configure.append(f"-DCMAKE_TOOLCHAIN_FILE={prefix / 'share' / 'pirt' / 'toolchain.cmake'}")
    r = sh(configure)
    if check(f"{name}: find_package(pirt) in a C and C++ project with only the kit's toolchain file",
             r.returncode == 0, r.stdout + r.stderr):
        r = sh(["cmake", "--build", str(out)])
        if check(f"{name}: it builds with pirt::pirt and pirt::sim", r.returncode == 0, r.stdout + r.stderr):
            runs(f"{name}: its pirt::pirt program runs", out / "echo")
            runs(f"{name}: its pirt::sim program runs", out / "echo-sim")
            runs(f"{name}: its C++ program runs", out / "echo-cpp")


def lintian(deb):
    """lintian's errors and warnings on the package (none allowed)."""
    if not shutil.which("lintian"):
        print("lintian is not installed: its check is left out")
        return
    r = sh(["lintian", "--tag-display-limit", "0", str(deb)])
    bad = [line for line in r.stdout.splitlines() if line.startswith(("E:", "W:"))]
    check("lintian finds no error and no warning", not bad and r.returncode == 0, r.stdout + r.stderr)


def fields(deb):
    want = {"Package": "pirt-dev", "Version": f"{version}-1", "Architecture": package,
            "Section": "libdevel", "Depends": "gcc, libc6-dev, pkg-config"}
    got = sh(["dpkg-deb", "--field", str(deb)] + list(want)).stdout
    check("its fields", got == "".join(f"{k}: {v}\n" for k, v in want.items()), got)
    maintainer = sh(["dpkg-deb", "--field", str(deb), "Maintainer"]).stdout.strip()
    check("its maintainer is a name and an address", re.fullmatch(r"[^<>]+ <[^<>@ ]+@[^<>@ ]+>", maintainer),
          maintainer)


with tempfile.TemporaryDirectory() as t:
    tmp = pathlib.Path(t)
    prefix = tmp / "prefix"
    r = sh(["cmake", "--install", build, "--prefix", str(prefix)])
    if check("cmake --install", r.returncode == 0, r.stdout + r.stderr):
        against("installed", prefix, tmp)
    if package:
        r = sh(["cpack", "--config", f"{build}/CPackConfig.cmake", "-B", str(tmp / "pkg")])
        deb = tmp / "pkg" / f"pirt-dev_{version}-1_{package}.deb"
        if check(f"cpack makes {deb.name}", r.returncode == 0 and deb.exists(), r.stdout + r.stderr):
            fields(deb)
            lintian(deb)
            root = tmp / "root"
            r = sh(["dpkg-deb", "-x", str(deb), str(root)])
            files = ["usr/bin/pirev", "usr/include/pirt.h", f"usr/{libdir}/libpirt.a", f"usr/{libdir}/libpirtsim.a",
                     f"usr/{libdir}/pkgconfig/pirt.pc", "usr/share/man/man1/pirev.1.gz",
                     "usr/share/doc/pirt-dev/copyright", "usr/share/doc/pirt-dev/changelog.Debian.gz"]
            missing = [f for f in files if not (root / f).exists()]
            check("it unpacks with pirev, its man page, the header, both libraries, the licence and the changelog",
                  r.returncode == 0 and not missing, r.stderr + " missing: " + " ".join(missing))
            against("package", root / "usr", tmp)
finish()
