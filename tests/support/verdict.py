"""What the scripted tests share: a check that prints "ok WHAT" or
"FAIL WHAT" with the detail that explains it and counts the failures, the
exit status they make, and whether an executable names a dynamic linker."""
import pathlib
import sys

failures = 0


def check(what, ok, detail=""):
    global failures
    print(("ok " if ok else "FAIL ") + what + ("" if ok else "\n" + detail))
    failures += not ok
    return ok


def finish():
    sys.exit(1 if failures else 0)


def dynamic(exe):
    """True when the ELF executable names a dynamic linker (PT_INTERP)."""
    data = pathlib.Path(exe).read_bytes()
    is64, order = data[4] == 2, "little" if data[5] == 1 else "big"
    word = (lambda at, n: int.from_bytes(data[at:at + n], order))
    phoff, phentsize, phnum = (word(32, 8), word(54, 2), word(56, 2)) if is64 else \
        (word(28, 4), word(42, 2), word(44, 2))
    return any(word(phoff + i * phentsize, 4) == 3 for i in range(phnum))
