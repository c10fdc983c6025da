"""Goal: a program on the simulated platform trusts no link folder it is
handed: one that others may write is refused (no view, one line said), a
planted symbolic link is never written through, a state record cut short
does not kill it at start-up, and a link another program holds is not
shared (no view for the second, one line said). Method: the lines example
run with PIRT_SIM_VIEW set to folders made so, its status and the files
compared; for the shared link, the sketch example holding it first."""
import os
import stat
import subprocess
import sys
import tempfile
import time
import unittest

LINES = os.path.join(os.environ.get("PIRT_BIN", "build/host32"), "examples", "lines-sim")
SKETCH = os.path.join(os.environ.get("PIRT_BIN", "build/host32"), "examples", "sketch-sim")


def run(folder):
    env = dict(os.environ, PIRT_SIM_VIEW=folder)
    return subprocess.run([LINES], env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)


class Link(unittest.TestCase):
    def test_a_folder_others_can_write_gives_no_view(self):
        with tempfile.TemporaryDirectory() as tmp:
            os.chmod(tmp, 0o777)
            r = run(tmp)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stderr.count(b"no view"), 1, r.stderr)
            self.assertEqual(os.listdir(tmp), [], "nothing made in it")

    def test_a_planted_link_is_not_written_through(self):
        with tempfile.TemporaryDirectory() as tmp:
            link, outside = os.path.join(tmp, "link"), os.path.join(tmp, "outside")
            os.mkdir(link, 0o700)
            with open(outside, "wb") as f:
                f.write(b"mine")
            for name in ("screen", "state"):
                os.symlink(outside, os.path.join(link, name))
            os.mkfifo(os.path.join(link, "mice"), 0o600)
            r = run(link)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(outside, "rb") as f:
                self.assertEqual(f.read(), b"mine")
            self.assertTrue(stat.S_ISLNK(os.lstat(os.path.join(link, "screen")).st_mode))

    def test_a_state_record_cut_short_is_no_view(self):
        with tempfile.TemporaryDirectory() as tmp:
            os.chmod(tmp, 0o700)
            open(os.path.join(tmp, "state"), "wb").close()
            os.mkfifo(os.path.join(tmp, "mice"), 0o600)
            r = run(tmp)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(os.path.getsize(os.path.join(tmp, "state")), 0)

    def test_a_link_another_program_holds_is_not_shared(self):
        with tempfile.TemporaryDirectory() as tmp:
            os.chmod(tmp, 0o700)
            with open(os.path.join(tmp, "state"), "wb") as f:
                f.write(bytes(4096))
            os.mkfifo(os.path.join(tmp, "mice"), 0o600)
            screen = os.path.join(tmp, "screen")

            def shown():
                with open(screen, "rb") as f:
                    return f.read()
            keys_r, keys_w = os.pipe()
            first = subprocess.Popen([SKETCH], env=dict(os.environ, PIRT_SIM_VIEW=tmp), stdin=keys_r,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(keys_r)
            try:
                deadline = time.monotonic() + 30
                while not os.path.exists(screen) or os.path.getsize(screen) == 0:
                    self.assertLess(time.monotonic(), deadline, "the first program never took the link")
                    time.sleep(0.05)
                before = shown()
                r = run(tmp)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stderr.count(b"is the link of another program already: no view"), 1, r.stderr)
                self.assertEqual(shown(), before, "the first program's screen untouched")
            finally:
                os.write(keys_w, b"qk")
                os.close(keys_w)
                try:
                    first.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    first.kill()
                    first.wait()

if __name__ == "__main__":
    unittest.main(verbosity=2)
