"""Goal: pirt-view shows the simulated screen pixel for pixel at scale 1, the
mode in its title, and the keys and the mouse of its window reach the program
as on a Pi; when the program ends the window closes with its status. Method:
Xvfb, pirt-view on the sketch example, input from xdotool, a dump of the
window (xwd) compared with the simulated screen's picture of its last
vertical blank. Its own answers (help, version, no display, a program that
never opens the view, a program killed by a signal) are checked on small
commands. Skipped where Xvfb, xdotool, xwd or pirt-view is missing."""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import xwd

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import png  # noqa: E402

SKIP = 77
VIEW = os.environ.get("PIRT_VIEW", "build/viewer/pirt-view")
SKETCH = os.path.join(os.environ.get("PIRT_BIN", "build/host32"), "examples", "sketch-sim")


def missing():
    for tool in ("Xvfb", "xdotool", "xwd"):
        if shutil.which(tool) is None:
            return f"{tool} is not installed (apt-get install xvfb xdotool x11-apps)"
    if not os.access(VIEW, os.X_OK):
        return f"{VIEW} is not built (cmake -S viewer --preset viewer && cmake --build build/viewer)"
    return None


def withoutdisplay():
    """The environment with no display named in it."""
    return {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}


class View(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        r, w = os.pipe()
        cls.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                    pass_fds=(w,), stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        cls.env = dict(os.environ, DISPLAY=":" + number)

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.terminate()
        cls.xvfb.wait()

    def wait(self, ready, what, timeout=20):
        deadline = time.monotonic() + timeout
        while True:
            try:
                if ready():
                    return
            except (OSError, ValueError, AssertionError, IndexError):
                pass  # a picture not written whole yet
            if time.monotonic() > deadline:
                self.fail(f"{what}: not within {timeout} s")
            time.sleep(0.2)

    def xdo(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, check=True, capture_output=True, text=True,
                              timeout=30).stdout.strip()

    def stroke(self, window):
        """A stroke with the left button down from (100, 200) to (160, 220)."""
        self.xdo("mousemove", "--window", window, "100", "200")
        time.sleep(0.3)
        self.xdo("mousedown", "1")
        for x, y in ((130, 210), (160, 220)):
            time.sleep(0.2)
            self.xdo("mousemove", "--window", window, str(x), str(y))
        time.sleep(0.2)
        self.xdo("mouseup", "1")

    def view(self, *args, env=None, timeout=30):
        return subprocess.run([VIEW, *args], env=env if env is not None else self.env, capture_output=True,
                              text=True, timeout=timeout, stdin=subprocess.DEVNULL)

    def test_help_and_version_answer_without_a_display(self):
        bare = withoutdisplay()
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "include", "pirt.h")) as f:
            parts = dict(re.findall(r"#define PIRT_VERSION_(MAJOR|MINOR|PATCH) (\d+)", f.read()))
        for args, want in ((["--help"], "usage: pirt-view"),
                           (["--version"], f"pirt-view {parts['MAJOR']}.{parts['MINOR']}.{parts['PATCH']}\n")):
            with self.subTest(args=args):
                r = self.view(*args, env=bare)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(r.stdout.startswith(want), r.stdout)
        r = self.view("--bogus", env=bare)
        self.assertEqual(r.returncode, 125)
        self.assertIn("usage:", r.stderr)

    def test_a_refused_command_leaves_the_recording_file_alone(self):
        bare = withoutdisplay()
        with tempfile.TemporaryDirectory() as folder:
            kept = os.path.join(folder, "kept.script")
            for args in (["--record", kept, "--replay", kept, "true"], ["--record", kept],
                         ["--record", kept, "--scale", "99", "true"], ["--record", kept, "true"]):
                with open(kept, "w") as f:
                    f.write("frame 1 keys \"a\"\n")
                with self.subTest(args=args):
                    r = self.view(*args, env=bare, timeout=10)
                    self.assertNotEqual(r.returncode, 0)
                    with open(kept) as f:
                        self.assertEqual(f.read(), "frame 1 keys \"a\"\n", "the file was touched")

    def test_no_display_is_one_line_and_status_1(self):
        bare = withoutdisplay()
        r = self.view("true", env=bare, timeout=10)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.count("\n"), 1, r.stderr)
        self.assertIn("no display", r.stderr)
        r = self.view("true", env=dict(bare, DISPLAY=":9999"), timeout=10)  # a display nobody serves
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.count("\n"), 1, r.stderr)
        self.assertTrue(r.stderr.startswith("pirt-view: no display"), r.stderr)

    def test_a_program_that_never_opens_the_view_gets_a_hint(self):
        started = time.monotonic()
        r = self.view("sleep", "3")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("sleep has not opened the view after 2 s", r.stderr)
        self.assertIn("libpirtsim.a", r.stderr)
        self.assertLess(time.monotonic() - started, 20)
        r = self.view("true")  # one that ends at once has no time to be told
        self.assertNotIn("has not opened", r.stderr)

    def test_a_program_killed_by_a_signal_is_named(self):
        r = self.view("sh", "-c", "kill -SEGV $$")
        self.assertEqual(r.returncode, 128 + 11)
        self.assertIn("pirt-view: sh killed by signal 11 (Segmentation fault)", r.stderr)
        r = self.view("sh", "-c", "exit 3")
        self.assertEqual(r.returncode, 3)
        self.assertNotIn("killed", r.stderr)

    def test_a_link_written_with_nonsense_shows_nothing_and_harms_nothing(self):
        hostile = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hostile.py")
        with tempfile.TemporaryDirectory() as linkto:
            r = self.view(sys.executable, hostile, env=dict(self.env, TMPDIR=linkto), timeout=60)
            self.assertEqual(r.returncode, 3, r.stderr)
            self.assertIn("hostile done", r.stdout)
            self.assertEqual(os.listdir(linkto), [], "the link's folder is removed")

    def test_a_screen_that_grows_past_the_display_gets_the_window_fitted_again(self):
        # 320 x 200 fits four times over; 8192 x 8192 only once, and four
        # times it would be a window no X server makes.
        growing = os.path.join(os.path.dirname(os.path.abspath(__file__)), "growing.py")
        viewer = subprocess.Popen([VIEW, sys.executable, growing, "4"], env=self.env, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)
        try:
            sizes = {}

            def seen(mode):
                try:
                    found = self.xdo("search", "--name", mode, "getwindowgeometry", "%@")
                except subprocess.CalledProcessError:
                    return False  # no such window yet
                size = re.search(r"Geometry: (\d+)x(\d+)", found)
                if size:
                    sizes[mode] = size.groups()
                return size is not None
            self.wait(lambda: seen("^320 "), "the small mode's window")
            self.wait(lambda: seen("^8192 "), "the large mode's window")
            out, err = viewer.communicate(timeout=60)
        finally:
            viewer.kill()
        self.assertEqual(viewer.returncode, 0, err)
        self.assertEqual(sizes["^320 "], ("1280", "800"), "four times, fitted to 1280 x 1024")
        self.assertEqual(sizes["^8192 "], ("8192", "8192"), "once")

    def test_a_hang_up_removes_the_link_and_reaches_the_program(self):
        with tempfile.TemporaryDirectory() as linkto:
            viewer = subprocess.Popen([VIEW, "sleep", "30"], env=dict(self.env, TMPDIR=linkto),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            self.wait(lambda: len(os.listdir(linkto)) == 1 and
                      os.path.exists(os.path.join(linkto, os.listdir(linkto)[0], "mice")), "the link made")
            viewer.send_signal(signal.SIGHUP)
            self.assertEqual(viewer.wait(timeout=20), -signal.SIGHUP)
            self.assertEqual(os.listdir(linkto), [], "the link's folder is removed")

    def test_a_recorded_session_replays_headless_to_the_same_picture(self):
        with tempfile.TemporaryDirectory() as tmp:
            linkto, script = os.path.join(tmp, "link"), os.path.join(tmp, "session.script")
            frames = os.path.join(tmp, "frames")
            os.mkdir(linkto)
            os.mkdir(frames)
            live, replayed = os.path.join(tmp, "live.png"), os.path.join(tmp, "replayed.png")
            env = dict(self.env, TMPDIR=linkto, PIRT_SIM_SCREENSHOT=live, PIRT_SIM_FRAMES=frames)

            def settled():  # the program has taken every packet: its frames stay the same
                done = sorted(os.listdir(frames), key=lambda n: int(n.split(".")[0]))
                return len(done) > 40 and png.read(os.path.join(frames, done[-2])) == \
                    png.read(os.path.join(frames, done[-30]))
            viewer = subprocess.Popen([VIEW, "--scale", "1", "--record", script, SKETCH, "8"], env=env,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            out = bytearray()
            reader = threading.Thread(target=lambda: [out.extend(c) for c in iter(lambda: viewer.stdout.read1(4096), b"")],
                                      daemon=True)
            reader.start()
            try:
                window = self.xdo("search", "--sync", "--name", ", page [0-9]").split()[0]
                self.xdo("windowfocus", "--sync", window)
                self.stroke(window)
                # A click: its press and release reach the program in one
                # frame of the window, and must still leave a dot.
                self.xdo("mousemove", "--window", window, "400", "300")
                time.sleep(0.3)
                self.xdo("click", "1")
                time.sleep(0.3)
                self.xdo("mousemove", "--window", window, "500", "100")
                self.xdo("key", "a")
                self.wait(lambda: b"KEY 97" in out, "the key read")
                # Every packet taken before the end (a slow build on a busy
                # machine takes a while).
                self.wait(settled, "the program's frames settled", timeout=60)
                self.xdo("key", "q")
                time.sleep(0.3)
                self.xdo("key", "space")
                viewer.wait(timeout=30)
                reader.join(timeout=30)
            finally:
                if viewer.poll() is None:
                    viewer.kill()
                    viewer.wait()
            self.assertEqual(viewer.returncode, 0, viewer.stderr.read())
            with open(script) as f:
                recorded = f.read()
            self.assertIn(" mouse ", recorded)
            self.assertIn(' keys "a"', recorded)
            click = re.search(r"(mouse 0 0) left(\n.*mouse 0 0\n)", recorded)
            self.assertIsNotNone(click, "the click: a press, then a release, each a packet:\n" + recorded)

            def replay(script, picture):
                r = subprocess.run([SKETCH, "8"], stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                                   env=dict(withoutdisplay(), PIRT_SIM_CLOCK="virtual", PIRT_SIM_INPUT=script,
                                            PIRT_SIM_SCREENSHOT=picture))
                self.assertEqual(r.returncode, 0, r.stderr)
                return png.read(picture)
            shown, again = png.read(live), replay(script, replayed)
            differ = sum(a != b for ra, rb in zip(shown, again) for a, b in zip(ra, rb))
            self.assertEqual(differ, 0, "pixels the headless replay shows otherwise than the window did")
            # The replay in the window is frame-exact: it ends on the headless
            # replay's picture every time (the program plays the script itself,
            # at its frames, whatever the window's timing).
            for n in range(3):
                inwindow = os.path.join(tmp, f"window{n}.png")
                r = subprocess.run([VIEW, "--scale", "1", "--replay", script, SKETCH, "8"], capture_output=True,
                                   timeout=120, stdin=subprocess.DEVNULL,
                                   env=dict(self.env, TMPDIR=linkto, PIRT_SIM_SCREENSHOT=inwindow))
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(png.read(inwindow), again, f"replay {n} in the window ended elsewhere")
            # The click drew: without its press the replayed picture lacks it.
            noclick = os.path.join(tmp, "noclick.script")
            with open(noclick, "w") as f:
                f.write(recorded[:click.start()] + click.group(1) + click.group(2) + recorded[click.end():])
            self.assertNotEqual(replay(noclick, os.path.join(tmp, "noclick.png")), again, "the click left a dot")

    def test_the_window_shows_the_screen_and_takes_keys_and_mouse(self):
        for depth in (8, 16, 32):
            with self.subTest(depth=depth):
                self.sketch(depth)

    def sketch(self, depth):
        with tempfile.TemporaryDirectory() as tmp:
            frames, linkto = os.path.join(tmp, "frames"), os.path.join(tmp, "link")
            os.mkdir(frames)
            os.mkdir(linkto)
            env = dict(self.env, PIRT_SIM_FRAMES=frames, TMPDIR=linkto)  # the viewer makes its folder there
            viewer = subprocess.Popen([VIEW, "--scale", "1", SKETCH, str(depth)], env=env, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE)
            out = bytearray()

            def pump():
                for chunk in iter(lambda: viewer.stdout.read1(4096), b""):
                    out.extend(chunk)
            reader = threading.Thread(target=pump, daemon=True)
            reader.start()
            try:
                # (xdotool's search matches the title without its "×".)
                window = self.xdo("search", "--sync", "--name", ", page [0-9]").split()[0]
                self.assertEqual(self.xdo("getwindowname", window), f"640 × 480 × {depth}, page 0")
                self.xdo("windowfocus", "--sync", window)
                # A stroke with the left button down from (100, 200), then
                # Shift held over a key, then a plain one.
                self.stroke(window)
                self.xdo("mousemove", "--window", window, "300", "300")
                # Shift stays down until the program has read the key with it.
                self.xdo("keydown", "shift")
                self.xdo("key", "a")
                self.wait(lambda: b"KEY 65" in out, "the shifted key read")
                self.xdo("keyup", "shift")
                self.xdo("key", "b")
                self.wait(lambda: b"KEY 98" in out, "the plain key read")
                # Nothing moves now: once the program and the window have
                # caught up, the window shows the last frame's picture.
                dump = os.path.join(tmp, "window.xwd")
                shown = picture = None

                def settled():
                    nonlocal shown, picture
                    subprocess.run(["xwd", "-id", window, "-silent", "-out", dump], env=self.env, check=True,
                                   timeout=30)
                    shown = xwd.read(dump)
                    done = sorted(os.listdir(frames), key=lambda n: int(n.split(".")[0]))[-2]  # the last is being written
                    picture = [[r << 16 | g << 8 | b for r, g, b in row] for row in png.read(os.path.join(frames, done))]
                    return shown == picture
                self.wait(settled, "the window and the screen alike", timeout=20)
                if shown != picture and os.environ.get("PIRT_KEEP"):
                    xwd.writepng(shown, os.environ["PIRT_KEEP"])
                self.assertEqual(len(shown), 480)
                self.assertEqual(len(shown[0]), 640)
                differ = sum(a != b for ra, rb in zip(shown, picture) for a, b in zip(ra, rb))
                self.assertEqual(differ, 0, "pixels the window shows otherwise than the screen")
                yellow = picture[200][100]
                self.assertNotEqual(yellow, 0, "a dot where the button went down")
                self.assertEqual(picture[10][300], 0)
                box = [picture[300 + r][300 + c] for r in range(21) for c in range(12)]
                self.assertGreater(sum(p != 0 for p in box), 50, "the pointer where the mouse is")

                self.xdo("key", "q")
                time.sleep(0.3)
                self.xdo("key", "space")  # the key the end waits for before the text screen comes back
                viewer.wait(timeout=30)
                reader.join(timeout=30)
                err = viewer.stderr.read()
            finally:
                if viewer.poll() is None:
                    viewer.kill()
                    viewer.wait()
            self.assertEqual(viewer.returncode, 0, err)
            text = bytes(out).decode("latin-1")
            shifted = re.search(r"KEY 65 STATE (\d+)", text)
            self.assertIsNotNone(shifted, text)
            self.assertTrue(int(shifted.group(1)) & 2, "left Shift held: " + text)
            self.assertIn("KEY 98 STATE ", text)
            self.assertEqual(subprocess.run(["xdotool", "search", "--name", ", page [0-9]"], env=self.env,
                                            capture_output=True).returncode, 1, "the window is closed")
            self.assertEqual(os.listdir(linkto), [], "the link's folder is removed")


if __name__ == "__main__":
    why = missing()
    if why is not None:
        print("skipped:", why)
        sys.exit(SKIP)
    unittest.main(verbosity=2)
