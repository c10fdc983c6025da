"""Goal: keys typed on a real terminal and read through device 6 come back
as characters (DEL as 8) and are echoed on the graphics screen as their
glyphs. Method: the screenkeys program, built on the simulated platform, in
a real pseudo-terminal; it prints the codes it read and the rows of each
echoed cell, which are compared with the 16-row font's glyphs as
runtime/fonts/fonts.cpp holds them."""
import pathlib
import re
import unittest

from ptyrun import run

FONTS = pathlib.Path(__file__).resolve().parents[2] / "runtime" / "fonts" / "fonts.cpp"


def font16():
    body = FONTS.read_text().split("font16[256 * 16] = {", 1)[1].split("};", 1)[0]
    return bytes(int(x, 16) for x in re.findall(r"^\s*0x([0-9A-F]{2}),", body, re.M))


class Screen(unittest.TestCase):
    def test_keys_read_through_the_screen_are_echoed_as_glyphs(self):
        keys = [b"a", b"\x7f", b"Z", b"q"]
        r = run("screenkeys", keys=keys)
        self.assertEqual(r.status, 0, r.output)
        lines = r.written.replace(b"\r", b"").split(b"\n")
        self.assertEqual(lines[0], b"97 8 90 113 ")
        font = font16()
        cells = lines[1].split()
        for code, cell in zip((97, 8, 90, 113), cells):
            self.assertEqual(bytes.fromhex(cell.decode()), font[16 * code:16 * code + 16], code)
        self.assertEqual(r.after, r.before)


if __name__ == "__main__":
    unittest.main(verbosity=2)
