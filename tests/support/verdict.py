"""What the scripted tests share: a check that prints "ok WHAT" or
"FAIL WHAT" with the detail that explains it and counts the failures, the
exit status they make, whether an executable names a dynamic linker, and
whether a 32-bit ARM one loads where pages are 16 KiB."""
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


def _headers(data):
    """The ELF file's program headers, each as a reader of its words."""
    is64, order = data[4] == 2, "little" if data[5] == 1 else "big"
    word = (lambda at, n: int.from_bytes(data[at:at + n], order))
    phoff, phentsize, phnum = (word(32, 8), word(54, 2), word(56, 2)) if is64 else \
        (word(28, 4), word(42, 2), word(44, 2))
    return [(lambda at, n, base=phoff + i * phentsize: word(base + at, n)) for i in range(phnum)]


def dynamic(exe):
    """True when the ELF executable names a dynamic linker (PT_INTERP)."""
    return any(h(0, 4) == 3 for h in _headers(pathlib.Path(exe).read_bytes()))


def arm_elf(path):
    """True when the file is a 32-bit ARM ELF executable."""
    with open(path, "rb") as f:
        head = f.read(20)
    return head[:5] == b"\x7fELF\x01" and head[16] == 2 and head[18] == 40


def off_page(exe, page=0x4000):
    """The load segments of a 32-bit ELF file that a kernel with pages of
    page bytes cannot map (address and file offset differ modulo a page), as
    (address, offset) pairs: a program with any dies before its first
    instruction."""
    data = pathlib.Path(exe).read_bytes()
    loads = [(h(8, 4), h(4, 4)) for h in _headers(data) if h(0, 4) == 1]
    return [(vaddr, offset) for vaddr, offset in loads if (vaddr - offset) % page]
