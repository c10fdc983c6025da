#!/usr/bin/env python3
"""Goal: a program's page works in a real browser as its users meet it: its
canvas shows exactly the screen host32's run leaves, during the run and
after the end; the page says the program's own end value (a return, intr16,
Ctrl-C), also when built unoptimised with emscripten's checks; a program
that spins on the key state, the mouse or the clock leaves the page live; a
mode larger than the window is shown whole, and full screen keeps whole
pixels; a console program has no canvas; the pointer stays under the
cursor; an abort, a bad setting and a page opened from a file are said in
the page; the console shows the line editor's erase as a terminal does and
keys the page has no code for still type; a sound plays; a file shipped
with the page is read and a file in kept/ survives a reload; a key ends
the lines, a held arrow moves Catch's paddle, a drag draws on the sketch
pad, and an emulated screen's timer shows what the program never marks as
a frame.
Method: the web build's folder is served from 127.0.0.1 by this test (a
thread of its own, stopped at the end); headless Chromium loads the pages
and is driven over its DevTools protocol (a small WebSocket client here):
the canvas's pixels are read back, keys and the mouse are dispatched as the
devices' own. tests/web/ways.cpp is the program of most of the pages, its
way the first word of ?args=.

usage: browser.py CHROMIUM WEB_BUILD_DIR HOST32_LINES_SIM
Exit status 0 passed, 1 failed, 77 when host32's build or Chromium (an
empty CHROMIUM: the configure step found none) is missing."""
import base64
import functools
import http.server
import json
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "process"))
import png  # noqa: E402  (host32's screenshot)


class DevTools:
    """One page's DevTools connection: a WebSocket, text frames of JSON."""

    def __init__(self, url):
        host, rest = url[len("ws://"):].split("/", 1)
        name, port = host.split(":")
        self.s = socket.create_connection((name, int(port)), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.s.sendall((f"GET /{rest} HTTP/1.1\r\nHost: {host}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            head += self.s.recv(1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise RuntimeError(f"no WebSocket: {head!r}")
        self.id = 0

    def exact(self, n):
        data = b""
        while len(data) < n:
            chunk = self.s.recv(n - len(data))
            if not chunk:
                raise RuntimeError("the browser closed the connection")
            data += chunk
        return data

    def send(self, text):
        data, mask = text.encode(), os.urandom(4)
        n = len(data)
        head = bytes([0x81]) + (bytes([0x80 | n]) if n < 126 else
                                bytes([0x80 | 126]) + struct.pack(">H", n) if n < 65536 else
                                bytes([0x80 | 127]) + struct.pack(">Q", n))
        self.s.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def receive(self):
        message = b""
        while True:
            b0, b1 = self.exact(2)
            n = b1 & 127
            if n == 126:
                n = struct.unpack(">H", self.exact(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self.exact(8))[0]
            message += self.exact(n)
            if b0 & 0x80:
                return json.loads(message)

    def call(self, method, **params):
        self.id += 1
        self.send(json.dumps({"id": self.id, "method": method, "params": params}))
        while True:
            r = self.receive()
            if r.get("id") == self.id:
                if "error" in r:
                    raise RuntimeError(f"{method}: {r['error']}")
                return r.get("result", {})

    def value(self, expression, gesture=False):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True, userGesture=gesture)
        return r.get("result", {}).get("value")

    def key(self, kind, key, code, keycode, text=None, modifiers=0):
        params = dict(type=kind, key=key, code=code, windowsVirtualKeyCode=keycode, modifiers=modifiers)
        if text:
            params["text"] = text
        self.call("Input.dispatchKeyEvent", **params)

    def tap(self, key, code, keycode, text=None, modifiers=0):
        """A key pressed and let go."""
        self.key("keyDown" if text else "rawKeyDown", key, code, keycode, text, modifiers)
        self.key("keyUp", key, code, keycode, None, modifiers)

    def mouse(self, kind, x, y, buttons=0):
        self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left" if kind != "mouseMoved" or buttons else "none",
                  buttons=buttons, clickCount=0 if kind == "mouseMoved" else 1)


def until(what, test, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        v = test()
        if v:
            return v
        time.sleep(0.1)
    raise RuntimeError(f"waited {seconds} s for {what}")


READ = """(() => {
  const c = document.getElementById('screen'), d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let s = '';
  for (let i = 0; i < d.length; i += 32768) s += String.fromCharCode.apply(null, d.subarray(i, i + 32768));
  return [c.width, c.height, btoa(s)];
})()"""

BOX = """(() => { const r = document.getElementById('screen').getBoundingClientRect();
  return [r.left, r.top, r.width, r.height, innerWidth, innerHeight]; })()"""


def canvas(page):
    """The canvas's own pixels (not the page's scaled view of them) as rows of RGB."""
    w, h, data = page.value(READ)
    raw = base64.b64decode(data)
    return [[tuple(raw[(y * w + x) * 4:(y * w + x) * 4 + 3]) for x in range(w)] for y in range(h)]


def state(page):
    """The page's state line ("" while a page is still loading)."""
    return page.value("document.getElementById('state') ? document.getElementById('state').textContent : ''") or ""


def console(page):
    return page.value("document.getElementById('console') ? document.getElementById('console').textContent : ''") or ""


class Session:
    """The pages of one browser, with the checks' results."""

    def __init__(self, page, base, folder):
        self.page, self.base, self.folder, self.failures = page, base, folder, []

    def check(self, ok, what):
        print(f"{'PASS' if ok else 'FAIL'} {what}")
        if not ok:
            self.failures.append(what)

    def load(self, path, running="running"):
        """A page loaded (the one before it gone: a mark set in it is not
        seen any more), and, unless running is None, its program running."""
        self.page.value("window.pirtleaving = true")
        self.page.call("Page.navigate", url=f"{self.base}/{path}")
        until(f"{path} to load", lambda: self.page.value(
            "!window.pirtleaving && document.readyState !== 'loading' && !!document.getElementById('state')"))
        if running:
            until(f"{path} to run", lambda: state(self.page) == running)

    def ended(self, what):
        return until(f"{what}'s end", lambda: (lambda s: s if "ended" in s or "stopped" in s else None)(state(self.page)))

    def key(self):
        self.page.tap("k", "KeyK", 75, "k")

    def box(self):
        return self.page.value(BOX)


def lines(t, host_lines):
    """host32's picture, during the run and after the end; a typed key ends it."""
    with tempfile.TemporaryDirectory() as tmp:
        shot = os.path.join(tmp, "lines.png")
        subprocess.run([host_lines], stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                       env=dict(os.environ, PIRT_SIM_SCREENSHOT=shot))
        want = [[px[:3] for px in row] for row in png.read(shot)]
    t0 = time.time()
    t.load("examples/lines-sim.html")
    print(f"lines: running {time.time() - t0:.2f} s after the page was asked for")
    got = until("the picture host32 shows", lambda: (lambda c: c if c == want else None)(canvas(t.page)))
    t.check(got == want, f"the canvas equals host32's screenshot ({len(want[0])} x {len(want)})")
    t.key()
    ended = t.ended("the lines")
    t.check(ended == "the program ended (status 0)", f"a key typed in the page ends the program: {ended!r}")
    t.check(canvas(t.page) == want, "after the end the canvas still shows what the program left")


def ends(t):
    """The program's own end value, whichever way it ends, at every build type."""
    for page in ("ways", "ways-checked"):
        for way, status in (("end42", 42), ("abort42", 42)):
            t.load(f"tests/web/{page}.html?args={way}", running=None)
            ended = t.ended(way)
            t.check(ended == f"the program ended (status {status})", f"{page} {way}: {ended!r}")
    t.load("tests/web/ways.html?args=ctrlc")
    t.page.tap("c", "KeyC", 67, "c", modifiers=2)
    ended = t.ended("ctrlc")
    t.check(ended == "the program ended (status 3)", f"Ctrl-C ends line input with 3: {ended!r}")
    t.load("tests/web/ways-checked.html?args=large")
    until("the large mode", lambda: t.page.value("!document.getElementById('screen').hidden"))
    t.key()  # the program's
    t.key()  # the end's, which keeps the picture until a key
    ended = t.ended("the checked page's large mode")
    picture = canvas(t.page)
    t.check(ended == "the program ended (status 11)" and picture[16][16] == (255, 255, 255),
            f"the checked page ends with the program's picture, nothing called after the end: {ended!r}")


def spins(t):
    """A program that only polls leaves the page its turns: the key that ends
    the spin arrives, and the page answers while the clock spins."""
    t.load("tests/web/ways.html?args=keystate")
    time.sleep(0.3)
    t.page.key("rawKeyDown", "Shift", "ShiftLeft", 16)
    ended = t.ended("the key-state spin")
    t.page.key("keyUp", "Shift", "ShiftLeft", 16)
    t.check(ended == "the program ended (status 7)", f"a spin on the key state sees a held key: {ended!r}")
    t.load("tests/web/ways.html?args=mouse")
    x, y, w, h, _, _ = until("the mouse's screen", lambda: (lambda b: b if b[2] > 1 else None)(t.box()))
    time.sleep(0.3)
    t.page.mouse("mousePressed", x + w / 2, y + h / 2, 1)
    t.page.mouse("mouseReleased", x + w / 2, y + h / 2, 0)
    t.key()
    ended = t.ended("the mouse spin")
    t.check(ended == "the program ended (status 8)", f"a spin on the mouse sees a click: {ended!r}")
    t.load("tests/web/ways.html?args=clock")
    slowest = 0
    for _ in range(10):
        t0 = time.time()
        t.page.value("performance.now()")
        slowest = max(slowest, time.time() - t0)
        time.sleep(0.1)
    ended = t.ended("the clock spin")
    t.check(slowest < 1 and ended == "the program ended (status 10)",
            f"the page answers within a second while the program spins on the clock ({slowest:.3f} s): {ended!r}")


def screens(t):
    """A large mode wholly visible and said; full screen in whole pixels; no
    canvas for the console alone."""
    t.load("tests/web/ways.html?args=large")
    x, y, w, h, iw, ih = until("the large mode", lambda: (lambda b: b if b[2] > 1 else None)(t.box()))
    note = t.page.value("document.getElementById('scale').textContent")
    picture = canvas(t.page)
    t.check(x >= 0 and y >= 0 and x + w <= iw and y + h <= ih and "%" in note and picture[16][16] == (255, 255, 255),
            f"1920 x 1080 is shown whole in a {iw} x {ih} window: at ({x:.0f}, {y:.0f}) {w:.0f} x {h:.0f}, {note!r}")
    t.key()
    t.key()
    t.check(t.ended("large") == "the program ended (status 11)", "the large mode's end")
    t.load("tests/web/ways.html?args=pointer")
    until("the pointer's screen", lambda: t.box()[2] > 1)
    t.page.value("document.getElementById('full').click()", gesture=True)
    full = until("full screen", lambda: t.page.value(
        "document.fullscreenElement ? [document.fullscreenElement.id, document.getElementById('screen').style.width,"
        " document.getElementById('screen').getBoundingClientRect().width] : null"))
    width = float(full[1][:-2])
    t.check(full[0] == "stage" and width % 640 == 0 and abs(full[2] - width) < 0.5,
            f"full screen shows the page's stage, 640 pixels scaled by a whole factor: {full}")
    t.page.value("document.exitFullscreen()")
    t.key()
    t.key()
    t.check(t.ended("pointer") == "the program ended (status 12)", "the full-screen page's end")
    t.load("tests/web/ways.html?args=console")
    until("the console's text", lambda: "text only" in console(t.page))
    top = t.page.value("document.getElementById('console').getBoundingClientRect().top")
    hidden = t.page.value("document.getElementById('screen').hidden")
    t.check(hidden and top < 60, f"a console program shows no canvas, its text at the top (y = {top})")
    t.key()
    t.check(t.ended("console") == "the program ended (status 13)", "the console program's end")


def pointer(t):
    """The cursor entering the canvas from outside takes the program's pointer
    with it: a click lands where the cursor is, on a display of the
    program's mode and on one larger, which presents the program's picture
    centred."""
    for setting in ("", "&PIRT_SIM_DRIVER=kms"):
        t.load(f"tests/web/ways.html?args=pointer{setting}")
        x, y, w, h, _, _ = until("the pointer's screen", lambda: (lambda b: b if b[2] > 1 else None)(t.box()))
        cw, ch = t.page.value("[document.getElementById('screen').width, document.getElementById('screen').height]")
        s = w / cw
        t.page.mouse("mouseMoved", max(0, x - 40), max(0, y - 40))
        for step in range(1, 6):
            t.page.mouse("mouseMoved", x + (cw / 2 - 100 + 20 * step) * s, y + (ch / 2 - 100 + 20 * step) * s)
            time.sleep(0.02)
        # The canvas's pixel under the click, from the whole CSS pixels the
        # browser reports.
        cx, cy = int(x + (cw / 2 - 200) * s), int(y + (ch / 2 - 140) * s)
        sx, sy = int((cx - x) * cw / w), int((cy - y) * ch / h)
        t.page.mouse("mousePressed", cx, cy, 1)
        t.page.mouse("mouseReleased", cx, cy, 0)
        try:
            until("the click's mark", lambda: canvas(t.page)[sy][sx] == (255, 255, 255), 5)
        except RuntimeError:
            pass
        picture = canvas(t.page)
        marks = [(px, py) for py in range(ch) for px in range(cw) if picture[py][px] == (255, 255, 255)]
        t.check(marks[:1] == [(sx - 2, sy)] and len(marks) == 5,
                f"a click at ({sx}, {sy}) of a {cw} x {ch} canvas at scale {s:.2f}{setting} is drawn there: {marks[:5]}")
        if not setting:
            # A press, a drag and the release within one frame of the
            # program's: the press is drawn where it was, not where the
            # drag went.
            ax, ay, bx, by = int(x + 300 * s), int(y + 300 * s), int(x + 400 * s), int(y + 300 * s)
            t.page.mouse("mouseMoved", ax, ay)
            time.sleep(0.1)
            t.page.mouse("mousePressed", ax, ay, 1)
            t.page.mouse("mouseMoved", bx, by, 1)
            t.page.mouse("mouseReleased", bx, by, 0)
            pa = (int((ax - x) * cw / w), int((ay - y) * ch / h))
            try:
                until("the press's mark", lambda: canvas(t.page)[pa[1]][pa[0]] == (255, 255, 255), 5)
            except RuntimeError:
                pass
            t.check(canvas(t.page)[pa[1]][pa[0]] == (255, 255, 255), f"a press followed at once by a drag is drawn at {pa}")
        t.key()
        t.key()
        t.check(t.ended("pointer") == "the program ended (status 12)", "the pointer program's end")


def failures(t):
    """An abort, a setting the platform refuses and a page from a file, said;
    a key typed while the page still loads is no failure."""
    t.load("tests/web/ways.html?args=end42", running=None)
    early = state(t.page)
    t.key()
    ended = t.ended("end42 with an early key")
    t.check(ended == "the program ended (status 42)", f"a key typed while the page is {early!r}: {ended!r}")
    t.load("tests/web/ways.html?args=crash", running=None)
    ended = t.ended("the crash")
    t.check(ended.startswith("the program stopped: ") and "abort" in ended.lower(), f"an abort is said: {ended!r}")
    t.load("tests/web/ways.html?args=large&PIRT_SIM_FB=100000x100000x32", running=None)
    ended = t.ended("the refused setting")
    t.check(ended == "the program ended (status 2)" and "PIRT_SIM_FB=100000x100000x32: it takes" in console(t.page),
            f"a refused setting ends with 2 and its reason: {ended!r}")
    t.page.value("window.pirtleaving = true")
    t.page.call("Page.navigate", url=f"file://{os.path.abspath(t.folder)}/tests/web/ways.html")
    until("the file's page", lambda: t.page.value("!window.pirtleaving && !!document.getElementById('state')"))
    said = until("the page's word", lambda: (lambda s: s if "served" in s else None)(state(t.page)), 10)
    t.check("python3 -m http.server -b 127.0.0.1" in said, f"a page from a file says how to serve it: {said!r}")


def typing(t):
    """The line editor's erase shown as a terminal shows it; keys with no code
    of the page's type their characters."""
    t.load("tests/web/ways.html?args=name")
    for ch in "Bobx":
        t.page.tap(ch, f"Key{ch.upper()}", ord(ch.upper()), ch)
    t.page.tap("Backspace", "Backspace", 8)
    t.page.tap("<", "IntlBackslash", 226, "<")
    t.page.tap("\u00df", "", 0, "\u00df")
    t.page.tap("Enter", "Enter", 13, "\r")
    ended = t.ended("name")
    shown = [line.rstrip() for line in console(t.page).split("\n")]
    t.check(ended == "the program ended (status 45)" and "Bob<\u00df" in shown and "hello Bob<\u00df" in shown,
            f"Backspace erases, unlisted keys type: {shown[:4]}, {ended!r}")


def sound(t):
    """A sound of the page's files plays, after a key where the browser waits
    for one."""
    t.load("tests/web/ways.html?args=sound")
    time.sleep(0.3)
    t.key()
    ended = t.ended("sound")
    playing = until("the sound", lambda: (lambda s: s if "beep.wav" in s else None)(
        t.page.value("document.getElementById('sound').textContent")), 10)
    t.check(ended == "the program ended (status 14)" and "\u266a" in playing, f"the sound plays: {playing!r}")


def files(t):
    """A file shipped with the page read; kept/ across a reload."""
    seen = []
    for run in (1, 2):
        t.load("tests/web/ways.html?args=files")
        until("the runs", lambda: "runs" in console(t.page))
        t.key()
        ended = t.ended("files")
        until("the kept folder saved", lambda: t.page.value("document.body.dataset.kept") == "saved")
        seen.append((console(t.page), ended))
    t.check("a line of the page's own data" in seen[0][0], f"the page's data file is read: {seen[0][0][:60]!r}")
    t.check("runs 1" in seen[0][0] and seen[0][1] == "the program ended (status 21)" and
            "runs 2" in seen[1][0] and seen[1][1] == "the program ended (status 22)",
            f"kept/ survives a reload: {[s[1] for s in seen]}")


def examples(t):
    """Catch's paddle and the sketch pad, and the emulated screen's timer."""
    t.load("examples/catch-sim.html")

    def paddle():
        row = canvas(t.page)[194]  # the paddle's row: green, 40 wide
        xs = [x for x, px in enumerate(row) if px[1] > 200 and px[0] < 50 and px[2] < 50]
        return xs[0] if xs else None
    before = until("the paddle", paddle)
    t.page.key("rawKeyDown", "ArrowRight", "ArrowRight", 39)
    time.sleep(0.6)
    t.page.key("keyUp", "ArrowRight", "ArrowRight", 39)
    after = until("the paddle", paddle)
    t.check(after > before, f"a held arrow moves the paddle right ({before} -> {after})")
    t.page.tap("q", "KeyQ", 81, "q")
    ended = t.ended("Catch")
    t.check("status 0" in ended, f"q ends Catch: {ended!r}")

    t.load("examples/sketch-sim.html")
    time.sleep(0.3)
    x, y, w, _, _, _ = t.box()
    s = w / 640
    blank = canvas(t.page)
    t.page.mouse("mouseMoved", x + 320 * s, y + 240 * s)
    t.page.mouse("mousePressed", x + 320 * s, y + 240 * s, 1)
    for step in range(1, 11):
        t.page.mouse("mouseMoved", x + (320 + 8 * step) * s, y + 240 * s, 1)
        time.sleep(0.05)
    t.page.mouse("mouseReleased", x + 400 * s, y + 240 * s, 0)
    time.sleep(0.3)
    drawn = canvas(t.page)
    changed = sum(a != b for ra, rb in zip(blank, drawn) for a, b in zip(ra, rb))
    t.check(changed > 0, f"a drag over the canvas draws on the sketch pad ({changed} pixels changed)")
    for key, code, vk in (("q", "KeyQ", 81), ("k", "KeyK", 75)):
        t.page.tap(key, code, vk, key)
    ended = t.ended("the sketch pad")
    t.check("status 0" in ended, f"q and a key end the sketch pad: {ended!r}")

    t.load("tests/web/timed.html?PIRT_SIM_DRIVER=fixed")

    def white():
        return sum(px == (255, 255, 255) for row in canvas(t.page) for px in row)
    try:
        shown = until("the box the timer shows", white, 10)
    except RuntimeError:
        shown = 0
    t.check(shown >= 100 * 50, f"the emulated screen's timer shows what the program drew ({shown} white pixels)")
    t.key()


def main():
    chromium, folder, host_lines = sys.argv[1:4]
    if not chromium:
        print("no browser: chromium is not installed (Debian's chromium; scripts/test-all.sh installs it)")
        return 77
    if not os.path.exists(host_lines):
        print(f"no host32 build to compare with: {host_lines}")
        return 77

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass
    handler = functools.partial(Quiet, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    profile = tempfile.mkdtemp(prefix="pirt-chromium-")
    browser = subprocess.Popen([chromium, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                "--remote-debugging-port=0", f"--user-data-dir={profile}", "--window-size=1280,900",
                                "about:blank"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        port = None
        for line in browser.stderr:
            if "DevTools listening on ws://" in line:
                port = line.split("ws://", 1)[1].split("/", 1)[0].split(":")[1]
                break
        if port is None:
            raise RuntimeError("Chromium gave no DevTools address")
        threading.Thread(target=lambda: [None for _ in browser.stderr], daemon=True).start()
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=10))
        page = DevTools(next(t for t in targets if t["type"] == "page")["webSocketDebuggerUrl"])
        t = Session(page, base, folder)
        only = sys.argv[4:]
        for test in (lines, ends, spins, screens, pointer, failures, typing, sound, files, examples):
            if only and test.__name__ not in only:
                continue
            try:
                test(t, host_lines) if test is lines else test(t)
            except (RuntimeError, OSError) as e:  # a wait that ran out, or a page that froze
                t.check(False, f"{test.__name__}: {e!r}")
    finally:
        browser.kill()
        browser.wait()
        server.shutdown()
        subprocess.run(["rm", "-rf", profile])
    return 1 if t.failures else 0


if __name__ == "__main__":
    sys.exit(main())
