#!/usr/bin/env python3
"""Goal: a program's page works in a real browser: its canvas shows exactly
the screen host32's run leaves, a key typed in the page reaches the program
and ends it, a held arrow moves Catch's paddle, a drag of the mouse draws on
the sketch pad, and on an emulated screen
(the page's address sets PIRT_SIM_DRIVER) a picture the program never marks
as a frame is shown by the emulated screen's timer.
Method: the web build's folder is served from 127.0.0.1 by this test (a
thread of its own, stopped at the end); headless Chromium loads the pages
and is driven over its DevTools protocol (a small WebSocket client here):
the canvas is read back as PNG, keys are dispatched as the keyboard's.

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

    def value(self, expression):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return r.get("result", {}).get("value")

    def key(self, kind, key, code, keycode, text=None):
        params = dict(type=kind, key=key, code=code, windowsVirtualKeyCode=keycode)
        if text:
            params["text"] = text
        self.call("Input.dispatchKeyEvent", **params)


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


def canvas(page):
    """The canvas's own pixels (not the page's scaled view of them) as rows of RGB."""
    w, h, data = page.value(READ)
    raw = base64.b64decode(data)
    return [[tuple(raw[(y * w + x) * 4:(y * w + x) * 4 + 3]) for x in range(w)] for y in range(h)]


def state(page):
    return page.value("document.getElementById('state').textContent")


def main():
    chromium, folder, host_lines = sys.argv[1:4]
    if not chromium:
        print("no browser: chromium is not installed (Debian's chromium; scripts/test-all.sh installs it)")
        return 77
    if not os.path.exists(host_lines):
        print(f"no host32 build to compare with: {host_lines}")
        return 77
    failures = []

    def check(ok, what):
        print(f"{'PASS' if ok else 'FAIL'} {what}")
        if not ok:
            failures.append(what)

    # host32's picture of the lines, as the page must show it.
    with tempfile.TemporaryDirectory() as tmp:
        shot = os.path.join(tmp, "lines.png")
        subprocess.run([host_lines], stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                       env=dict(os.environ, PIRT_SIM_SCREENSHOT=shot))
        want = [[px[:3] for px in row] for row in png.read(shot)]

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass
    handler = functools.partial(Quiet, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    profile = tempfile.mkdtemp(prefix="pirt-chromium-")
    browser = subprocess.Popen([chromium, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                "--remote-debugging-port=0", f"--user-data-dir={profile}", "about:blank"],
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
        t0 = time.time()
        page.call("Page.navigate", url=f"{base}/examples/lines-sim.html")
        until("the lines program to run", lambda: state(page) == "running")
        print(f"lines: running {time.time() - t0:.2f} s after the page was asked for")
        got = until("the picture host32 shows", lambda: (lambda c: c if c == want else None)(canvas(page)))
        check(got == want, f"the canvas equals host32's screenshot ({len(want[0])} x {len(want)})")
        page.key("keyDown", "k", "KeyK", 75, "k")
        page.key("keyUp", "k", "KeyK", 75)
        ended = until("the program's end", lambda: (lambda s: s if "ended" in s else None)(state(page)))
        check(ended == "the program ended (status 0)", f"a key typed in the page ends the program: {ended!r}")

        page.call("Page.navigate", url=f"{base}/examples/catch-sim.html")
        until("Catch to run", lambda: state(page) == "running")

        def paddle():
            row = canvas(page)[194]  # the paddle's row: green, 40 wide
            xs = [x for x, px in enumerate(row) if px[1] > 200 and px[0] < 50 and px[2] < 50]
            return xs[0] if xs else None
        before = until("the paddle", paddle)
        page.key("rawKeyDown", "ArrowRight", "ArrowRight", 39)
        time.sleep(0.6)
        page.key("keyUp", "ArrowRight", "ArrowRight", 39)
        after = until("the paddle", paddle)
        check(after > before, f"a held arrow moves the paddle right ({before} -> {after})")
        page.key("keyDown", "q", "KeyQ", 81, "q")
        page.key("keyUp", "q", "KeyQ", 81)
        ended = until("Catch's end", lambda: (lambda s: s if "ended" in s else None)(state(page)))
        check("status 0" in ended, f"q ends Catch: {ended!r}")

        page.call("Page.navigate", url=f"{base}/examples/sketch-sim.html")
        until("the sketch pad to run", lambda: state(page) == "running")
        time.sleep(0.3)
        box = page.value("(() => { const r = document.getElementById('screen').getBoundingClientRect();"
                         " return [r.left, r.top, r.width]; })()")
        s = box[2] / 640
        blank = canvas(page)

        def mouse(kind, x, y, pressed):
            page.call("Input.dispatchMouseEvent", type=kind, x=box[0] + x * s, y=box[1] + y * s, button="left",
                      buttons=1 if pressed else 0, clickCount=1 if kind != "mouseMoved" else 0)
        mouse("mouseMoved", 320, 240, False)
        mouse("mousePressed", 320, 240, True)
        for step in range(1, 11):
            mouse("mouseMoved", 320 + 8 * step, 240, True)
            time.sleep(0.05)
        mouse("mouseReleased", 400, 240, False)
        time.sleep(0.3)
        drawn = canvas(page)
        changed = sum(a != b for ra, rb in zip(blank, drawn) for a, b in zip(ra, rb))
        check(changed > 0, f"a drag over the canvas draws on the sketch pad ({changed} pixels changed)")
        for key, code, vk in (("q", "KeyQ", 81), ("k", "KeyK", 75)):
            page.key("keyDown", key, code, vk, key)
            page.key("keyUp", key, code, vk)
        ended = until("the sketch pad's end", lambda: (lambda s: s if "ended" in s else None)(state(page)))
        check("status 0" in ended, f"q and a key end the sketch pad: {ended!r}")

        page.call("Page.navigate", url=f"{base}/tests/web/timed.html?PIRT_SIM_DRIVER=fixed")
        until("the timed program to run", lambda: state(page) == "running")

        def white():
            return sum(px == (255, 255, 255) for row in canvas(page) for px in row)
        try:
            shown = until("the box the timer shows", white, 10)
        except RuntimeError:
            shown = 0
        check(shown >= 100 * 50, f"the emulated screen's timer shows what the program drew ({shown} white pixels)")
        page.key("keyDown", "k", "KeyK", 75, "k")
        page.key("keyUp", "k", "KeyK", 75)
    finally:
        browser.kill()
        browser.wait()
        server.shutdown()
        subprocess.run(["rm", "-rf", profile])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
