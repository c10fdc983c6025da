"""Goal: pirev prints the revision code and its bits 12 to 15 exactly, and
exits with that field, on the cpuinfo of real boards and on the awkward ones.
Method: the real executable reads the real path /proc/cpuinfo. As root, in a
private mount namespace with the fixture bound over /proc/cpuinfo (and /proc
hidden for the file that cannot be opened); otherwise the simulated build
with its path redirect. The run is in a pseudo-terminal like any other."""
import os
import re
import shutil
import subprocess
import unittest

from ptyrun import run

FIXTURES = os.path.join(os.path.dirname(__file__), "..", "fixtures", "cpuinfo")


def namespaces_work():
    if os.environ.get("PIRT_NO_NAMESPACES") or os.geteuid() != 0 or shutil.which("unshare") is None:
        return False
    # Both ways of covering /proc/cpuinfo must be allowed here.
    fixture = os.path.join(FIXTURES, "pi3b.txt")
    probe = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c",
                            'mount --bind "$0" /proc/cpuinfo && mount -t tmpfs none /proc',
                            fixture], capture_output=True)
    return probe.returncode == 0


NAMESPACES = namespaces_work()
print("pirev reads /proc/cpuinfo:",
      "the real path, fixture bound over it in a private mount namespace" if NAMESPACES
      else "through the simulated platform's path redirect (not root)")


def report(fixture):
    """Runs the report with /proc/cpuinfo showing the fixture (None: absent)."""
    if NAMESPACES:
        cover = ("mount -t tmpfs none /proc" if fixture is None else
                 'mount --bind "$0" /proc/cpuinfo')
        wrap = ["unshare", "-m", "--propagation", "private", "sh", "-c",
                cover + ' && exec "$@"', os.path.join(FIXTURES, fixture or "")]
        return run("pirev", wrap=wrap)
    env = dict(os.environ)
    target = os.path.join(FIXTURES, fixture) if fixture else "/nonexistent/cpuinfo"
    env["PIRT_SIM_REDIRECT"] = "/proc/cpuinfo=" + target
    return run("pirev-sim", env=env)


def expected(code, model):
    return f"Rev:\t${code}\r\nModel:\t{model}\r\n\r\n".encode()


class Report(unittest.TestCase):
    def test_boards_and_odd_files(self):
        cases = [
            ("pi3b.txt", "00A02082", 2),
            ("pi2b.txt", "00A01041", 1),
            ("pi4b.txt", "00C03111", 3),
            ("pi5-64bit-kernel.txt", "00D04170", 4),  # after an empty line
            ("pi1b-old-style.txt", "0000000E", 0),
            ("long-code.txt", "12345678", 5),    # only the first 8 digits
            ("no-revision.txt", "00000000", 0),  # ends in a line feed
            ("short-r.txt", "00000000", 0),      # "R" hides the next line
            ("short-re.txt", "00000000", 0),
            ("first-line.txt", "00000000", 0),   # no line feed before it
        ]
        for fixture, code, model in cases:
            with self.subTest(fixture=fixture):
                r = report(fixture)
                self.assertEqual(r.written, expected(code, model))
                self.assertEqual(r.status, model)
                self.assertEqual(r.after, r.before)

    def test_unopenable_cpuinfo(self):
        r = report(None)
        # With /proc hidden, AddressSanitizer's start-up cannot read the
        # executable's name and says so on stderr; that note is not ours.
        written = re.sub(rb"==\d+==WARNING: reading executable name[^\n]*\n", b"", r.written)
        self.assertEqual(written, b"Failed to open /proc/cpuinfo")
        self.assertEqual(r.status, 0)
        self.assertEqual(r.after, r.before)

    def test_a_report_nobody_can_read_is_not_a_success(self):
        # Output to a full disk: the first byte fails, error 3 ends the run,
        # and the exit status says so instead of the board's model.
        env = dict(os.environ, PIRT_SIM_REDIRECT="/proc/cpuinfo=" + os.path.join(FIXTURES, "pi3b.txt"))
        from ptyrun import EMU, exe
        with open("/dev/full", "w") as full:
            r = subprocess.run(EMU + [exe("pirev-sim")], stdin=subprocess.DEVNULL, stdout=full,
                               stderr=subprocess.PIPE, env=env, timeout=60)
        self.assertEqual(r.returncode, 3)


if __name__ == "__main__":
    unittest.main(verbosity=2)
