"""Goal: typing on a real terminal reaches the program as the console and
keyboard devices promise: edited lines with their echo, raw keys with
extended keys as 0 and a scan code, Ctrl-C ending the run or captured, and
the terminal left as it was found.
Method: the keys program in a pseudo-terminal; each item typed is one burst,
arriving together as a key's escape sequence does, with a pause between."""
import fcntl
import os
import termios
import unittest

from ptyrun import run

ESC = b"\x1b"

# What the Linux console's standard keymap sends for each key, and the scan
# code it stands for on a PC keyboard.
CONSOLE_KEYS = [
    (b"[[A", 59), (b"[[B", 60), (b"[[C", 61), (b"[[D", 62), (b"[[E", 63),      # F1-F5
    (b"[17~", 64), (b"[18~", 65), (b"[19~", 66), (b"[20~", 67), (b"[21~", 68),  # F6-F10
    (b"[25~", 84), (b"[26~", 85), (b"[28~", 86), (b"[29~", 87),                # Shift+F1-F4
    (b"[31~", 88), (b"[32~", 89), (b"[33~", 90), (b"[34~", 91),                # Shift+F5-F8
    (b"[A", 72), (b"[B", 80), (b"[C", 77), (b"[D", 75),                        # cursor keys
    (b"[1~", 71), (b"[2~", 82), (b"[3~", 83), (b"[4~", 79),                    # Home Ins Del End
    (b"[5~", 73), (b"[6~", 81), (b"[G", 76),                                   # PgUp PgDn keypad 5
] + [(bytes([c]), code) for c, code in zip(b"qwertyuiop", range(16, 26))] \
  + [(bytes([c]), code) for c, code in zip(b"asdfghjkl", range(30, 39))] \
  + [(bytes([c]), code) for c, code in zip(b"zxcvbnm", range(44, 51))]          # Alt+letter


def codes(values):
    return ("=" + "".join(f"{v} " for v in values) + "\r\n").encode()


class Keys(unittest.TestCase):
    def keys(self, mode, n, typed, status=0):
        r = run("keys", [mode, str(n)], keys=typed)
        self.assertEqual(r.status, status, r)
        self.assertEqual(r.after, r.before, "terminal settings changed")
        return r.written

    def test_line_editing_echo(self):
        cases = [
            ([b"a", b"b", b"\x08", b"c", b"\r"], b"ab\b \bc\r\n", [97, 99, 13]),
            ([b"a", b"\x7f", b"\r"], b"a\b \b\r\n", [13]),                  # DEL
            ([b"\x01", b"\x08", b"\r"], b"^A\b\b  \b\b\r\n", [13]),
            ([b"\x08", b"x", b"\n"], b"x\n", [120, 10]),                     # nothing to erase
            ([ESC, b"\r"], b"^[\r\n", [27, 13]),                             # an escape alone
            ([ESC + b"[A", b"q", b"\r"], b"q\r\n", [113, 13]),               # Up does nothing
            ([ESC + b"[17~", b"\r"], b"\r\n", [13]),
        ]
        for typed, echo, handed in cases:
            with self.subTest(typed=typed):
                self.assertEqual(self.keys("l", len(handed), typed), echo + codes(handed))

    def test_a_130_character_line_keeps_127(self):
        typed = [b"k" * 65, b"k" * 65, b"\r"]
        out = self.keys("l", 128, typed)
        self.assertEqual(out, b"k" * 127 + b"\r\n" + codes([107] * 127 + [13]))

    def test_raw_keys_and_sequences_arriving_whole(self):
        typed = [ESC + b"[A", ESC + b"[17~", ESC, b"x", b"\x7f", ESC + b"q"]
        self.assertEqual(self.keys("k", 9, typed), codes([0, 72, 0, 64, 27, 120, 8, 0, 16]))

    def test_pause_swallows_the_next_key(self):
        self.assertEqual(self.keys("k", 2, [ESC + b"[P", b"z", b"y"]), codes([0, 121]))
        self.assertEqual(self.keys("g", 2, [ESC + b"[P", b"z", b"y"]), codes([0, 121]))

    def test_console_keymap_decodes_to_scan_codes(self):
        typed = [ESC + seq for seq, _ in CONSOLE_KEYS]
        out = self.keys("g", len(typed), typed)
        self.assertEqual(out, codes([-code for _, code in CONSOLE_KEYS]))

    def test_ctrl_c_ends_the_run_without_a_report(self):
        self.assertEqual(self.keys("l", 3, [b"a", b"b", b"\x03"], status=3), b"ab")
        self.assertEqual(self.keys("k", 3, [b"a", b"\x03"], status=3), b"")

    def test_ctrl_c_captured_is_a_key(self):
        self.assertEqual(self.keys("c", 2, [b"\x03", b"\r"]), b"^C\r\n" + b"=3 13 -1\r\n")

    def test_key_state_without_the_pi_devices(self):
        # No console lock flags on a pseudo-terminal and no /dev/input/event0
        # here: the open failed silently and every bit is 0.
        if os.path.exists("/dev/input/event0"):
            self.skipTest("this machine has an event device")
        self.assertEqual(self.keys("s", 0, []), codes([0, -1]))

    def test_push_into_input(self):
        master, slave = os.openpty()
        try:
            fcntl.ioctl(slave, termios.TIOCSTI, b"A")
            allowed = True
        except OSError as e:
            allowed = False
            reason = f"the kernel refuses TIOCSTI here ({e.strerror})"
        finally:
            os.close(master)
            os.close(slave)
        if not allowed:
            self.skipTest(reason)
        self.assertEqual(self.keys("p", 1, []), codes([65]))


if __name__ == "__main__":
    unittest.main(verbosity=2)
