"""Goal: a program moving the pointer and drawing where the button goes down
shows on the simulated screen what a person would see: its strokes, and the
pointer where the mouse stopped, nothing of it left behind where it was.
Method: the paint program on the simulated platform in a real
pseudo-terminal, its /dev/input/mice redirected to a file of packets; the
screenshot the runtime leaves is compared with the approved picture
(PIRT_UPDATE_PICTURES=1 approves a new one; look at it first)."""
import os
import pathlib
import shutil
import tempfile
import unittest

import png
from ptyrun import run

APPROVED = pathlib.Path(__file__).resolve().parents[1] / "fixtures" / "pictures" / "paint.png"


def packet(dx, dy, buttons=0):
    """A PS/2 packet: x right, y down on the screen (the device counts up)."""
    up = -dy
    return bytes([0x08 | buttons | (0x10 if dx < 0 else 0) | (0x20 if up < 0 else 0), dx & 255, up & 255])


def strokes():
    moves = [packet(-4, -3) for _ in range(20)]                 # to (80, 40), up and left
    moves += [packet(3, 1, buttons=1) for _ in range(40)]       # a stroke down and right
    moves += [packet(0, 2) for _ in range(15)]                  # down, button up
    moves += [packet(-3, 0, buttons=1) for _ in range(30)]      # a stroke to the left
    moves += [packet(5, -2) for _ in range(12)]                 # where it stops
    return b"".join(moves)


class Mouse(unittest.TestCase):
    def test_strokes_and_the_pointer_on_the_screen(self):
        with tempfile.TemporaryDirectory() as tmp:
            mice = os.path.join(tmp, "mice")
            shot = os.path.join(tmp, "paint.png")
            with open(mice, "wb") as f:
                f.write(strokes())
            env = dict(os.environ, PIRT_SIM_REDIRECT=f"/dev/input/mice={mice}", PIRT_SIM_SCREENSHOT=shot)
            r = run("paint", keys=[b"k"], env=env)
            self.assertEqual(r.status, 0, r.output)
            self.assertEqual(r.after, r.before)
            if os.environ.get("PIRT_UPDATE_PICTURES"):
                shutil.copy(shot, APPROVED)
            got, want = png.read(shot), png.read(str(APPROVED))
            self.assertEqual((len(got[0]), len(got)), (320, 200))
            differ = [(x, y) for y in range(200) for x in range(320) if got[y][x] != want[y][x]]
            if differ:
                keep = "/tmp/pirt-paint.png"
                shutil.copy(shot, keep)
                self.fail(f"{len(differ)} pixels differ from {APPROVED}, first at {differ[0]}; "
                          f"the new picture is {keep}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
