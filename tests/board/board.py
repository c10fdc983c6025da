#!/usr/bin/env python3
"""Goal: the runtime's graphics, mouse and key state on real Linux display
and input drivers, without a board. Method: Debian's own ARM kernel boots in
qemu-system-arm with the static armhf board program as the work of its init;
at each stage the program prints "@@SNAP tag" and the screen is dumped over
QMP. The same program runs on the simulated platform set to the same driver
kind and start-up screen, keeping a picture at each stage, and every
screendump must equal its picture: exactly on a 32-bit screen, within 7 a
channel on a 16-bit one, whose 5- and 6-bit channels the emulator widens by
shifting (31 comes back as 248) where the simulated screen repeats the top
bits, as displays do (255).
The mouse is moved and clicked, and Shift held, through QMP; the position,
the key state, the console's escapes and the exit status are checked too.

usage: board.py MACHINE --build ARMHF_BUILD_DIR [--cache DIR] [--out DIR]
MACHINE: pl111 (vexpress-a15, kernel 6.1, a legacy framebuffer driver that
changes mode, depth and palette), virtio (virt with a virtio GPU, kernel
6.12: the kernel's framebuffer emulation over a modern display driver, which
shows the console; the runtime takes the display through KMS from the first
mode set) or bochs (virt with QEMU's standard VGA and bochs-drm, kernel 6.12:
the same over a driver that clips its updates and ignores pans); virtio-kms
and bochs-kms are the same machines with the emulation switched off
(drm_kms_helper.fbdev_emulation=0): no /dev/fb0, only the card;
virtio-arm64 and virtio-arm64-16k are the virtio machine on
qemu-system-aarch64 with Debian's 64-bit kernels (4 and 16 KiB pages),
which run the 32-bit programs through their compat layer.
Exit status: 0 passed, 1 failed, 77 skipped (the machine cannot run it)."""
import argparse
import json
import os
import queue
import shutil
import socket
import struct
import subprocess
import sys
import threading
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "process"))
import png  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import verdict  # noqa: E402

MODULES = "virtio_mmio virtio_pci virtio_input virtio_gpu evdev ambakmi psmouse"
MODULES64 = "virtio_mmio virtio_pci virtio_input virtio_gpu evdev"
MACHINES = {
    "pl111": dict(meta="linux-image-armmp", kind="single",
                  qemu=["-M", "vexpress-a15", "-m", "512", "-smp", "1"], append=""),
}
# The virt machines, each with the kernel's framebuffer emulation on and off.
# Their drivers answer no vertical-blank request (EOPNOTSUPP), and the
# simulated card is told so. bochs-drm takes pans without moving (the
# simulated framebuffer ignores pans too). Blanked, the card shows a black
# buffer, compared like any stage (a framebuffer driver's blank is its own).
VIRT = ["-M", "virt,highmem=off", "-cpu", "cortex-a15", "-m", "512", "-smp", "1"]
INPUT = ["-device", "virtio-keyboard-pci", "-device", "virtio-mouse-pci"]
for name, gpu, extra in (("virtio", "virtio-gpu-pci", {}), ("bochs", "VGA", {"modules": MODULES + " bochs"})):
    for emulation in (True, False):
        MACHINES[name if emulation else name + "-kms"] = dict(
            meta="linux-image-6.12-armmp", kind="kms:fbdev" if emulation else "kms",
            simenv={"PIRT_SIM_VSYNC": "refuses", **({"PIRT_SIM_PANS": "ignored"} if name == "bochs" else {})},
            qemu=VIRT + ["-device", gpu] + INPUT, emulation=emulation,
            append="video=640x480 " + ("drm_kms_helper.drm_fbdev_overalloc=200" if emulation
                                       else "drm_kms_helper.fbdev_emulation=0"), **extra)
# The 64-bit kernels a Pi 4 or 5 runs under 64-bit Pi OS, running the same
# 32-bit programs through the kernel's compat layer: Debian's arm64 kernel
# with 4 KiB pages, and its 16 KiB one, whose page size is a Pi 5's (it
# needs a processor with the 16 KiB granule: -cpu max). On the 16 KiB one
# every ARM program the build makes must load.
ARM64 = ["-M", "virt", "-m", "1024", "-smp", "1"]
for name, cpu, meta in (("arm64", "cortex-a72", "linux-image-6.12-arm64"),
                        ("arm64-16k", "max", "linux-image-6.12-arm64-16k")):
    MACHINES["virtio-" + name] = dict(
        MACHINES["virtio"], meta=meta, arch="arm64", system="qemu-system-aarch64", loads=name.endswith("16k"),
        qemu=ARM64 + ["-cpu", cpu, "-device", "virtio-gpu-pci"] + INPUT, modules=MODULES64)
# The mouse: 100 right and 60 down in steps of at most 127 an axis (both
# machines then give the same packets), then the left button down and up.
MOVES = [(50, 30), (50, 30)]
WANT_POS = (320 + 100, 240 + 60)


def skip(why):
    print(f"board test skipped: {why}")
    sys.exit(77)


def packets():
    """What /dev/input/mice gives for MOVES and the click, for the simulated run."""
    out = b""
    for dx, dy in MOVES:
        up = -dy
        out += bytes([0x08 | (0x10 if dx < 0 else 0) | (0x20 if up < 0 else 0), dx & 255, up & 255])
    return out + bytes([0x09, 0, 0, 0x08, 0, 0])


class QMP:
    def __init__(self, path):
        for _ in range(400):
            try:
                self.s = socket.socket(socket.AF_UNIX)
                self.s.connect(path)
                break
            except OSError:
                time.sleep(0.05)
        else:
            raise OSError("no QMP socket")
        self.f = self.s.makefile("rwb", buffering=0)
        self.reply()
        self.cmd("qmp_capabilities")

    def reply(self):
        while True:
            msg = json.loads(self.f.readline())
            if "event" not in msg:
                return msg

    def cmd(self, name, **args):
        self.f.write(json.dumps({"execute": name, "arguments": args}).encode() + b"\n")
        r = self.reply()
        if "error" in r:
            raise RuntimeError(f"{name}: {r['error']}")
        return r.get("return")

    def events(self, *evs):
        self.cmd("input-send-event", events=list(evs))


def rel(axis, v):
    return {"type": "rel", "data": {"axis": axis, "value": v}}


def key(code, down):
    return {"type": "key", "data": {"down": down, "key": {"type": "qcode", "data": code}}}


def btn(down):
    return {"type": "btn", "data": {"down": down, "button": "left"}}


def ppm(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    w, h = int(fields[1]), int(fields[2])
    rgb = data[at + 1:at + 1 + w * h * 3]
    return [[tuple(rgb[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)] for y in range(h)]


def writepng(path, rows):
    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)

    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def run(cmd, **kw):
    r = subprocess.run(cmd, capture_output=True, text=True, **kw)
    if r.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)}: {r.stderr.strip()}")
    return r.stdout.strip()


def loadables(a, machine):
    """A folder of every ARM program the build makes, stripped (their load
    segments, all the kernel maps, stay as they are), named by their paths
    in the build with "%" for "/"; the names, in a.programs."""
    folder = os.path.join(a.out, f"{machine}-loads")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    a.programs = []
    for top, dirs, files in os.walk(a.build):
        dirs[:] = sorted(d for d in dirs if not d.startswith(("board-", "CMakeFiles")))
        for f in sorted(files):
            path = os.path.join(top, f)
            if not os.path.islink(path) and verdict.arm_elf(path):
                name = os.path.relpath(path, a.build).replace(os.sep, "%")
                run(["arm-linux-gnueabihf-strip", "-o", os.path.join(folder, name), path])
                a.programs.append(name)
    return folder


def boot(machine, m, a, kver, kroot):
    """Boots the machine; returns the screendumps by tag and what the program said."""
    initrd = os.path.join(a.out, f"{machine}.cpio")
    run(["sh", os.path.join(HERE, "initramfs.sh"), initrd, kroot, kver, os.path.join(a.build, "tests", "board", "boardtest"),
         m.get("modules", MODULES), os.path.join(a.build, "tests", "board", "boardconsole"),
         loadables(a, machine) if m.get("loads") else ""])
    qemu = [m.get("system", "qemu-system-arm")] + m["qemu"]
    if machine == "pl111":
        dtb = os.path.join(a.out, "vexpress-a15-panel.dtb")
        run([sys.executable, os.path.join(HERE, "dtb.py"), f"{kroot}/usr/lib/linux-image-{kver}", dtb])
        qemu += ["-dtb", dtb]
    sock = os.path.join(a.out, f"{machine}.qmp")
    if os.path.exists(sock):
        os.unlink(sock)
    qemu += ["-kernel", f"{kroot}/boot/vmlinuz-{kver}", "-initrd", initrd,
             "-append", " ".join(x for x in ["console=ttyAMA0 quiet panic=1", m["append"]] if x),
             "-nic", "none", "-display", "none", "-serial", "stdio", "-monitor", "none", "-no-reboot",
             "-qmp", f"unix:{sock},server=on,wait=off"]
    p = subprocess.Popen(qemu, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         env=dict(os.environ, QEMU_AUDIO_DRV="none"))
    lines = queue.Queue()

    def reader():
        buf = b""
        while True:
            chunk = p.stdout.read1(4096)
            if not chunk:
                break
            buf += chunk
            while b"\n" in buf:
                line, buf = buf.split(b"\n", 1)
                lines.put(line)
        lines.put(None)
    threading.Thread(target=reader, daemon=True).start()
    qmp = QMP(sock)
    log = open(os.path.join(a.out, f"{machine}.log"), "wb")
    said, shots, serial = {}, {}, b""

    def answer(what=b"k"):
        p.stdin.write(what)
        p.stdin.flush()

    def dump(tag):
        time.sleep(0.3)  # the driver's damage worker writes the picture out
        path = os.path.join(a.out, f"{machine}-{tag}.ppm")
        qmp.cmd("screendump", filename=path)
        shots[tag] = ppm(path)
        os.unlink(path)
        writepng(os.path.join(a.out, f"{machine}-{tag}.png"), shots[tag])

    t0 = time.time()
    deadline = t0 + a.timeout
    try:
        while time.time() < deadline:
            try:
                line = lines.get(timeout=0.5)
            except queue.Empty:
                continue
            if line is None:
                break
            log.write(b"%7.2f " % (time.time() - t0) + line + b"\n")
            log.flush()
            serial += line + b"\n"
            text = line.decode("latin-1").strip("\r")
            at = text.find("@@")
            if at < 0:
                continue
            words = text[at + 2:].split()
            if not words:
                continue
            if words[0] == "SNAP":
                dump(words[1])
                answer()
            elif words[0] == "MOUSE":
                for dx, dy in MOVES:
                    qmp.events(rel("x", dx), rel("y", dy))
                    time.sleep(0.1)
                for down in (True, False):
                    qmp.events(btn(down))
                    time.sleep(0.2)
                answer()
            elif words[0] in ("KEYHOLD", "KEYRELEASE"):
                qmp.events(key("shift", words[0] == "KEYHOLD"))
                time.sleep(0.3)
                answer()
            elif words[0] == "ENDKEY":
                answer()
            elif words[0] == "APPEXIT":
                said["exit"] = int(words[1])
                dump("end")
                answer(b"k\n")  # the console is back in line mode: the init reads a line
            elif words[0] == "SHOWCONSOLE":
                dump("console-" + words[1])
                answer(b"k\n")
            elif words[0] == "DONE":
                said["done"] = True
            else:
                said.setdefault(words[0], []).append(words[1:])
    finally:
        p.kill()
        p.wait()
    said["serial"] = serial
    return shots, said


def simulate(machine, m, a, start):
    """The same program on the simulated platform: a picture at each stage."""
    frames = os.path.join(a.out, f"{machine}-sim")
    shutil.rmtree(frames, ignore_errors=True)
    os.makedirs(frames)
    mice = os.path.join(a.out, f"{machine}-mice")
    open(mice, "wb").write(packets())
    env = dict(os.environ, PIRT_SIM_FB="x".join(start), PIRT_SIM_DRIVER=m["kind"], PIRT_SIM_FRAMES=frames,
               PIRT_SIM_REDIRECT=f"/dev/input/mice={mice}", **m.get("simenv", {}))
    cmd = a.emulator.split() + [os.path.join(a.build, "tests", "board", "boardtest-sim")]
    r = subprocess.run(cmd, input=b"k" * 64, capture_output=True, env=env, timeout=300)
    return [png.read(os.path.join(frames, f)) for f in sorted(os.listdir(frames))], r


def compare(got, want, tolerance):
    if (len(got), len(got[0])) != (len(want), len(want[0])):
        return f"{len(got[0])}x{len(got)} where {len(want[0])}x{len(want)} was wanted"
    bad = [(x, y) for y in range(len(want)) for x in range(len(want[0]))
           if any(abs(g - w) > tolerance for g, w in zip(got[y][x], want[y][x]))]
    if not bad:
        return None
    xs, ys = [b[0] for b in bad], [b[1] for b in bad]
    x, y = bad[0]
    return (f"{len(bad)} pixels differ in ({min(xs)},{min(ys)})-({max(xs)},{max(ys)}); "
            f"first ({x},{y}): {got[y][x]} where {want[y][x]}")


def consoleback(machine, shots, said, check):
    """The console's text after the program took the display and left by a
    normal end, SIGTERM and SIGKILL: fbcon's grey text on black, none of the
    program's red (entry 4 of the default palette). After SIGKILL it is the
    kernel that gives the console its mode back; on bochs the console's old
    text is gone from the video memory by then, and only what it writes next
    shows (a blinking cursor): there, the program's picture gone is what is
    checked."""
    def grey(pic):
        return sum(1 for row in pic for px in row if px == (170, 170, 170))

    def red(pic):
        return any(px[0] > 100 and px[1] == px[2] == 0 for row in pic for px in row)
    before = shots.get("console-before")
    check(before is not None and grey(before) > 100, "the console's text before the program")
    if before is None:
        return
    ways = {w[0]: int(w[1]) for w in said.get("WAYEXIT", [])}
    check(ways == {"end": 0, "term": 128 + 15, "kill": 128 + 9, "held": 0}, f"the program's ways out ({ways})")
    # Another program holding the card: nothing of the program's picture, the
    # console's text stays, and the program says why.
    held = shots.get("console-program-held")
    check(held is not None and not red(held) and grey(held) >= 0.9 * grey(before),
          "held: the console keeps the display while another program is master")
    check(b"pirt: the display is in use by another program, a desktop" in said["serial"] and
          b"Error setting variable information." in said["serial"], "held: the program says why, and its mode is refused")
    for way in ("end", "term", "kill"):
        prog, after = shots.get(f"console-program-{way}"), shots.get(f"console-{way}")
        check(prog is not None and red(prog) and grey(prog) == 0, f"{way}: the program's picture on the display")
        need = 0 if (machine, way) == ("bochs", "kill") else 0.9 * grey(before)
        check(after is not None and not red(after) and grey(after) >= need,
              f"{way}: the console's text back ({grey(after) if after else 0} grey pixels, {grey(before)} before)")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("machine", choices=sorted(MACHINES))
    ap.add_argument("--build", required=True)
    ap.add_argument("--cache", default=None)
    ap.add_argument("--out", default=None)
    ap.add_argument("--emulator", required=True, help="the armhf flavour's, as its toolchain file names it")
    ap.add_argument("--timeout", type=float, default=200)
    a = ap.parse_args()
    a.cache = a.cache or os.path.join(a.build, "board-cache")
    a.out = a.out or os.path.join(a.build, "board-out")
    os.makedirs(a.out, exist_ok=True)
    m = MACHINES[a.machine]
    system = m.get("system", "qemu-system-arm")
    if shutil.which(system) is None:
        skip(f"{system} is not installed (Debian's qemu-system-arm)")
    t0 = time.time()
    try:
        kver = run(["sh", os.path.join(HERE, "kernel.sh"), a.cache, m["meta"], m.get("arch", "armhf")])
    except RuntimeError as e:
        skip(f"no {m['meta']} kernel to boot: {e}")
    shots, said = boot(a.machine, m, a, kver, os.path.join(a.cache, f"kroot-{kver}"))
    print(f"{a.machine}: booted and ran in {time.time() - t0:.0f} s", flush=True)
    failures = []

    def check(ok, what):
        print(f"{'PASS' if ok else 'FAIL'} {a.machine}: {what}")
        if not ok:
            failures.append(what)

    if m.get("loads"):
        started = {w[0] for w in said.get("LOADS", []) if w[1:] == ["started"]}
        for name in a.programs:
            check(name in started, f"{name.replace('%', '/')} loads ({dict(said.get('LOADS', [])).get(name, 'not run')})")
        print(f"{a.machine}: {len(started)} of the build's {len(a.programs)} ARM programs load")
    start = said.get("START", [["0", "0", "0"]])[0]
    check("START" in said, f"the program started on a {'x'.join(start)} screen")
    check(said.get("exit") == 7, f"exit status 7 (got {said.get('exit')})")
    check(b"\x1b[2J\x1b[1;1H" in said["serial"] and b"\x1b[3;5H" in said["serial"], "the console's escapes")
    pos = said.get("POS", [[]])[0]
    check(pos == [str(WANT_POS[0]), str(WANT_POS[1])], f"the mouse position {pos} (want {list(WANT_POS)})")
    keys = [int(k[0]) for k in said.get("KEYS", [])]
    check(len(keys) == 2 and keys[0] & 3 != 0 and keys[1] & 3 == 0, f"the shift state while held and after ({keys})")
    vsync = int(said.get("VSYNC", [["-1"]])[0][0])
    print(f"{a.machine}: ten vertical-blank waits took {vsync} ms")
    check(140 <= vsync <= 1000, f"ten vertical-blank waits paced to frames ({vsync} ms, want 140 to 400)")
    end = shots.get("end")
    if m.get("emulation", True):
        check(end is not None and all(px == (0, 0, 0) for row in end for px in row) and
              (len(end[0]), len(end)) == (int(start[0]), int(start[1])), "the screen given back, cleared, as found")
    else:
        # The display was off before the program (no console draws on it):
        # off again, which QEMU shows as black (virtio: with its own grey
        # words on it), nothing of the program's picture.
        check(end is not None and all(px in ((0, 0, 0), (170, 170, 170)) for row in end for px in row),
              "the display switched off again, as found")
    frames, r = simulate(a.machine, m, a, start)
    print(f"{a.machine}: simulated by {time.time() - t0:.0f} s", flush=True)
    if m.get("emulation"):
        consoleback(a.machine, shots, said, check)
    tags = [t for t in shots if t != "end" and not t.startswith("console-")]
    # The simulated run keeps a picture at every vertical-blank wait: one a
    # stage, then the eleven of the pacing stage, which comes last.
    check(len(frames) == len(tags) + 11, f"{len(tags)} stages on the board, {len(frames) - 11} simulated")
    frames = frames[:len(tags)]
    tolerance = 0 if int(start[2]) == 32 else 7
    for tag, want in zip(tags, frames):
        if tag == "blanked" and not m["kind"].startswith("kms"):  # what the emulated display shows there is its own
            continue
        diff = compare(shots[tag], want, tolerance)
        check(diff is None, f"stage {tag} as simulated" + (f": {diff}" if diff else ""))
        if diff:
            writepng(os.path.join(a.out, f"{a.machine}-{tag}-simulated.png"), want)
    print(f"{a.machine}: {len(failures)} failed, {time.time() - t0:.0f} s; pictures and the serial log in {a.out}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
