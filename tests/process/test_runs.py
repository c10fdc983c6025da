"""Goal: a whole process ends each way with the right bytes on the terminal,
the right exit status and the terminal as it was found.
Method: the built programs in a real pseudo-terminal (see ptyrun)."""
import unittest

from ptyrun import run


class Runs(unittest.TestCase):
    def check(self, r, status, output):
        self.assertEqual(r.written, output)
        self.assertEqual(r.status, status)
        self.assertEqual(r.after, r.before, "terminal settings changed")

    def test_divide_by_zero_trapped_reports_error_one(self):
        self.check(run("divzero"), 1, b"\a\r\nRUN-TIME ERROR 1: DIV BY 0\r\n")

    def test_exit_status_is_the_result_modulo_256(self):
        for given, status in [("-1", 255), ("2", 2), ("0", 0), ("256", 0)]:
            with self.subTest(given=given):
                self.check(run("result", [given]), status, b"")

    def test_command_line_reaches_device_eight(self):
        self.check(run("ringdump", ["abc", "de"]), 0,
                   b"97 98 99 32 100 101 32 13 26 ")
        self.check(run("ringdump"), 0, b"13 26 ")

    def test_restart_sees_rerun_flag_and_command_line_twice(self):
        line = b"97 98 99 32 100 101 32 13 "
        self.check(run("restart", ["abc", "de"]), 0, b"rerun " + line + line + b"26 ")

    def test_other_ways_of_ending(self):
        cases = [
            (["abort", "7"], 7, b""),
            (["untrapped"], 0, b"\a\r\nRUN-TIME ERROR 2: OUT OF MEMORY\r\n"),
            (["cleared"], 5, b""),
            # No printer here: the end sequence's flush fails.
            (["printer"], 4, b"\a\r\nRUN-TIME ERROR 3: I/O\r\n"),
        ]
        for args, status, output in cases:
            with self.subTest(args=args):
                self.check(run("ending", args), status, output)

    def test_unit_tests_leave_the_terminal_they_run_on_alone(self):
        # Mode sets write console escapes (clear, cursor off); a test binary
        # run by hand on a terminal keeps them from it.
        r = run("graphics_test", ["--gtest_filter=Picture.*:Modes.*"])
        self.assertEqual(r.status, 0, r.output[-2000:])
        for escape in (b"\x1b[?25l", b"\x1b[2J"):
            self.assertNotIn(escape, r.output)
        self.assertEqual(r.after, r.before)


if __name__ == "__main__":
    unittest.main(verbosity=2)
