#!/usr/bin/env python3
"""Goal: a user's program can be tested reproducibly on the simulated
platform: the virtual clock, the input script and the pictures compared.
Method: the golden program (random numbers, the date, a line read, the
pointer moved by mouse packets, the key state, drawing) runs twice under
PIRT_SIM_CLOCK=virtual with the same script: the same bytes and the same
shots; its date is the virtual clock's start; a script with a mistake stops
the process, naming the line, before the program writes anything; a shot
compared with PIRT_SIM_EXPECT passes against itself and fails on a one-pixel
change, leaving the picture taken and the differences; a minute of frames
of virtual time passes in far less than a minute."""
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from verdict import check, finish  # noqa: E402


def expect(ok, what, detail=""):
    check(what, ok, detail)

bin_dir = pathlib.Path(os.environ["PIRT_BIN"])
emu = os.environ.get("PIRT_EMU", "").split()
golden = str(bin_dir / "tests" / "process" / "golden")

SCRIPT = """# the golden program's session
frame 0 keys "hello, \\"world\\"\\r"   # the line it reads
frame 3 mouse 10 5
frame 5 mouse 20 -3 left
frame 8 press KEY_LEFTSHIFT
frame 9 press 106                     # KEY_RIGHT by number
frame 12 mouse -4 0 right
frame 25 release KEY_LEFTSHIFT
300 ms shot a.png
frame 30 shot b.png
"""


def run(folder, script=SCRIPT, env=None, program=golden):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "s.script").write_text(script)
    environment = dict(os.environ, PIRT_SIM_CLOCK="virtual", PIRT_SIM_INPUT=str(folder / "s.script"))
    environment.update(env or {})
    return subprocess.run(emu + [program], stdin=subprocess.DEVNULL, capture_output=True, timeout=120, env=environment)


def text(r):
    out = r.stdout.replace(b"\r\n", b"\n")
    while b"\x1b[" in out:  # the console's escape sequences left out
        i = out.index(b"\x1b[")
        j = i + 2
        while j < len(out) and not chr(out[j]).isalpha():
            j += 1
        out = out[:i] + out[j + 1:]
    return out.decode("latin-1")


def png_pixels(path):
    """The 8-bit RGB pixels of a PNG as stb writes it (filters 0 to 4)."""
    data = pathlib.Path(path).read_bytes()
    pos, chunks = 8, {}
    idat = b""
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            chunks["w"], chunks["h"] = struct.unpack(">II", body[:8])
        if kind == b"IDAT":
            idat += body
        pos += 12 + n
    return chunks["w"], chunks["h"], zlib.decompress(idat)


with tempfile.TemporaryDirectory() as tmp:
    tmp = pathlib.Path(tmp)
    first, second = run(tmp / "one"), run(tmp / "two")
    expect(first.returncode == 0 and second.returncode == 0, "both runs end with status 0",
          f"{first.returncode} {second.returncode}: {first.stderr!r} {second.stderr!r}")
    lines = text(first).splitlines()
    expect(text(first) == text(second), "two runs with one script write the same bytes", f"{text(first)!r} / {text(second)!r}")
    expect(len(lines) >= 4 and lines[0].endswith("2000-1-1"), "the date is the virtual clock's start", repr(lines[:1]))
    # The line as the console echoed it, then as the program wrote it.
    expect(len(lines) >= 5 and lines[1] == lines[2] == 'hello, "world"', "the line read is the script's keys",
           repr(lines[1:3]))
    expect(len(lines) >= 5 and lines[3] == "00000102", "the key state at frame 20: left Shift and Right held",
           repr(lines[3:4]))
    # 40 frames at 60 a second, and a little more: two thirds of a second.
    expect(len(lines) >= 5 and 650 <= int(lines[4]) <= 800, "40 frames take two thirds of a second of virtual time",
           repr(lines[4:5]))
    for shot in ("a.png", "b.png"):
        a, b = tmp / "one" / shot, tmp / "two" / shot
        expect(a.exists() and b.exists() and a.read_bytes() == b.read_bytes(), f"shot {shot} is the same in both runs")

    # A mistake in the script: named, and the program never starts.
    bad = run(tmp / "bad", SCRIPT + "frame 40 keys hello\n")
    expect(bad.returncode == 2 and b"s.script:11:" in bad.stderr and text(bad) == "",
          "a script with a mistake stops the process before the program, naming the line",
          f"{bad.returncode} {bad.stderr!r} {bad.stdout!r}")
    late = run(tmp / "late", "frame 5 keys \"a\"\nframe 2 keys \"b\"\n")
    expect(late.returncode == 2 and b":2:" in late.stderr, "events out of order are a mistake", repr(late.stderr))

    # A setting's value it cannot take: the process stops before the program
    # starts, naming the setting, the value and what it takes.
    for name, value, takes in (("PIRT_SIM_DRIVER", "bogus", b"kms:fbdev"),
                               ("PIRT_SIM_FB", "100000x100000x32", b"WIDTHxHEIGHTxBITS"),
                               ("PIRT_SIM_CLOCK", "virtual:12x", b"virtual:EPOCH"),
                               ("PIRT_SIM_REFUSE", "nosuchcall:0:5", b"a call of the seam")):
        r = run(tmp / "refused", "frame 0 keys \"x\"\n", env={name: value})
        said = f"pirt: {name}={value}: it takes ".encode()
        expect(r.returncode == 2 and r.stderr.startswith(said) and takes in r.stderr and text(r) == "",
               f"{name}={value} is refused with a word before the program starts",
               f"{r.returncode} {r.stderr!r} {r.stdout[-100:]!r}")

    # A lock key pressed in the script toggles its lock, as on a keyboard.
    locked = run(tmp / "locked", SCRIPT.replace("frame 8 press KEY_LEFTSHIFT\n",
                                                "frame 8 press KEY_LEFTSHIFT\nframe 8 press KEY_CAPSLOCK\n"))
    lines = text(locked).splitlines()
    expect(len(lines) >= 4 and lines[3] == "00000142", "a scripted Caps Lock sets its lock in the key state",
           repr(lines[3:4]))

    # More mouse packets at once than the mouse's queue holds (64 KiB): the
    # program runs on, the packets that do not fit are dropped with a word.
    flood = run(tmp / "flood", "frame 0 mouse 1 0\n" * 25000 + "frame 30 shot c.png\n")
    expect(flood.returncode == 0 and flood.stderr.count(b"queue is full") == 1 and (tmp / "flood" / "c.png").exists(),
           "a mouse backlog is dropped with one word, and the program goes on",
           f"{flood.returncode} {flood.stderr[-300:]!r}")
    # A shot before the program's first call: the screen as it starts.
    early = run(tmp / "early", "frame 0 shot z.png\n")
    zw = png_pixels(tmp / "early" / "z.png")[:2] if (tmp / "early" / "z.png").exists() else None
    expect(early.returncode == 0 and zw == (1280, 720), "a shot at frame 0 is the start-up screen",
           f"{early.returncode} {zw} {early.stderr[-300:]!r}")

    # Pictures compared: the approved picture passes, a pixel changed fails.
    expected = tmp / "expected"
    expected.mkdir()
    shutil.copy(tmp / "one" / "b.png", expected / "b.png")
    shutil.copy(tmp / "one" / "a.png", expected / "a.png")
    same = run(tmp / "three", env={"PIRT_SIM_EXPECT": str(expected)})
    expect(same.returncode == 0 and not (tmp / "three" / "b.png").exists(),
          "the approved pictures pass, and none is written beside the script", f"{same.returncode} {same.stderr!r}")
    w, h, raw = png_pixels(expected / "b.png")
    # Change the first pixel of row 7 (filter byte first): a one-pixel change.
    row = 1 + 3 * w
    changed = bytearray(raw)
    changed[7 * row + 1] ^= 0xFF
    # Write it back through the same PNG layout: filter bytes kept.
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    if raw[7 * row] == 0:  # an unfiltered row: its first byte is the pixel's red
        (expected / "b.png").write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                                         + chunk(b"IDAT", zlib.compress(bytes(changed))) + chunk(b"IEND", b""))
    else:  # rewrite every row unfiltered, then change the pixel
        plain = bytearray()
        for y in range(h):
            plain += b"\x00" + bytes(3 * w)
        (expected / "b.png").write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                                         + chunk(b"IDAT", zlib.compress(bytes(plain))) + chunk(b"IEND", b""))
    differ = run(tmp / "four", env={"PIRT_SIM_EXPECT": str(expected)})
    expect(differ.returncode == 1 and b"PIRT_SIM_EXPECT: shot b.png differs" in differ.stderr,
          "a changed picture ends the run with status 1 and says so", f"{differ.returncode} {differ.stderr!r}")
    expect((expected / "b-actual.png").exists() and (expected / "b-diff.png").exists(),
          "the picture taken and the differing pixels are left beside the expected one")
    last = max(differ.stdout.rfind(b"\x1b[?25l"), differ.stdout.rfind(b"\x1b[?25h"))
    expect(last >= 0 and differ.stdout[last:last + 6] == b"\x1b[?25h",
           "a failed comparison gives the console's cursor back", repr(differ.stdout[-40:]))
    missing = run(tmp / "five", env={"PIRT_SIM_EXPECT": str(tmp / "nothing-here")})
    expect(missing.returncode == 1 and b"no expected picture" in missing.stderr
           and b"could not be written" in missing.stderr,
           "a missing expected folder fails, and says the picture taken could not be written", repr(missing.stderr))
    # An expected picture that is there but is no picture: said so, not "approve it".
    broken = tmp / "broken"
    broken.mkdir()
    (broken / "a.png").write_bytes((expected / "a.png").read_bytes()[:40])  # truncated
    (broken / "b.png").mkdir()                                               # a folder
    for name, env in (("truncated", {"PIRT_SIM_EXPECT": str(broken)}),):
        r = run(tmp / "six", env=env)
        expect(r.returncode == 1 and b"a.png cannot be read" in r.stderr and b"approve" not in r.stderr,
               f"a {name} expected picture is said to be unreadable", repr(r.stderr))
    (broken / "a.png").write_bytes((tmp / "one" / "a.png").read_bytes())
    r = run(tmp / "seven", env={"PIRT_SIM_EXPECT": str(broken)})
    expect(r.returncode == 1 and b"b.png cannot be read (a folder)" in r.stderr,
           "an expected picture that is a folder is said to be one", repr(r.stderr))

    # A golden test that compares less than its script asks: a shot the
    # program never came to fails it, naming the line and the frame it ended at.
    approved = tmp / "approved"
    approved.mkdir()
    for name in ("a.png", "b.png"):
        shutil.copy(tmp / "one" / name, approved / name)
    r = run(tmp / "short", SCRIPT + "frame 36 hangup\nframe 5000 shot late.png\n", env={"PIRT_SIM_EXPECT": str(approved)})
    expect(r.returncode == 1 and b"shot late.png (line 12) was never taken: the program ended at frame 4" in r.stderr,
           "a shot never reached fails the golden test", f"{r.returncode} {r.stderr[-300:]!r}")

    # A picture that cannot be written is never lost without a word: the run
    # ends with status 1, saying which picture, where and why, and nothing
    # is left beside it. (A full disk: the writer's own test, png_test.)
    def trap(kind, where):
        if kind == "folder":
            where.mkdir()
        elif kind == "loop":
            where.symlink_to(where.name)
        return where
    for kind, reason in (("folder", b"a folder is there"), ("loop", b"symbolic links"), ("missing", b"No such file")):
        place = tmp / f"unwritable-{kind}"
        place.mkdir()
        target = trap(kind, place / ("nowhere/a.png" if kind == "missing" else "a.png"))
        r = run(place, "frame 0 keys \"\\r\"\n", env={"PIRT_SIM_SCREENSHOT": str(target)})
        said = f"PIRT_SIM_SCREENSHOT: the picture could not be written to {target}: ".encode()
        leftovers = [p.name for p in place.iterdir() if p.name not in ("s.script", "a.png")]
        expect(r.returncode == 1 and said in r.stderr and reason in r.stderr and not leftovers,
               f"PIRT_SIM_SCREENSHOT that cannot be written ({kind}) fails the run and says why",
               f"{r.returncode} {r.stderr[-300:]!r} {leftovers}")
        shots = tmp / f"unwritable-shot-{kind}"
        shots.mkdir()
        if kind != "missing":
            trap(kind, shots / "a.png")
        r = run(shots, SCRIPT) if kind != "missing" else None
        if r is not None:
            expect(r.returncode == 1 and b"line 9: shot a.png could not be written to" in r.stderr and reason in r.stderr,
                   f"a script's shot that cannot be written ({kind}) fails the run and says why",
                   f"{r.returncode} {r.stderr[-300:]!r}")
    r = run(tmp / "frames", "frame 3 keys \"\\r\"\n", env={"PIRT_SIM_FRAMES": str(tmp / "no-such-folder")})
    expect(r.returncode == 1 and b"PIRT_SIM_FRAMES: the picture could not be written to" in r.stderr,
           "PIRT_SIM_FRAMES into a missing folder fails the run and says so", f"{r.returncode} {r.stderr[-300:]!r}")
    # A program that dies of a signal leaves its picture too, on every kind
    # of display: the keys it echoed on its start-up screen.
    screenkeys = str(bin_dir / "tests" / "process" / "screenkeys")
    for kind in ("legacy", "fixed:2", "kms:fbdev", "kms"):
        shotfile = tmp / f"dying-{kind.replace(':', '-')}.png"
        keys_r, keys_w = os.pipe()
        p = subprocess.Popen(emu + [screenkeys], stdin=keys_r, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             env=dict(os.environ, PIRT_SIM_DRIVER=kind, PIRT_SIM_SCREENSHOT=str(shotfile)))
        os.close(keys_r)
        os.write(keys_w, b"ab")
        time.sleep(1.0)  # the keys echoed, the next one waited for
        p.terminate()
        try:
            p.wait(timeout=30)
        finally:
            os.close(keys_w)
            p.kill()
            p.wait()
        got = png_pixels(shotfile) if shotfile.exists() else None
        lit = got is not None and any(got[2][1 + y * (1 + 3 * got[0]) + x] for y in range(16) for x in range(48))
        expect(p.returncode == -15 and got is not None and got[:2] == (1280, 720) and lit,
               f"{kind}: a program killed by a signal leaves its picture in PIRT_SIM_SCREENSHOT",
               f"{p.returncode} {got[:2] if got else None} {lit}")

    # The simulated printer: its bytes in the file PIRT_SIM_PRINTER (or a
    # redirect of /dev/usb/lp0) names, made afresh by each run.
    printer = str(bin_dir / "tests" / "process" / "printer")
    for setting in ("PIRT_SIM_PRINTER", "PIRT_SIM_REDIRECT"):
        paper = tmp / f"paper-{setting}"
        value = str(paper) if setting == "PIRT_SIM_PRINTER" else f"/dev/usb/lp0={paper}"
        for word in ("longer-words", "short"):
            r = subprocess.run(emu + [printer, word], stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                               env=dict(os.environ, **{setting: value}))
            got = paper.read_bytes() if paper.exists() else None
            expect(r.returncode == 0 and got == word.encode(), f"{setting}: the printed bytes, and only this run's",
                   f"{r.returncode} {got!r} {r.stdout[-200:]!r}")

    # The catch game's 600 frames, ten seconds of virtual time, in a moment.
    t0 = time.monotonic()
    r = run(tmp / "game", "frame 700 hangup\n", program=str(bin_dir / "examples" / "catch-sim"))
    wall = time.monotonic() - t0
    expect(r.returncode == 0 and b"caught" in r.stdout and wall < 5, "ten seconds of a game pass in a moment",
           f"{wall:.2f} s, {r.returncode} {r.stderr!r}")
    print(f"summary: session: 600 frames of a game (10 s of virtual time) in {wall:.2f} s")
finish()
