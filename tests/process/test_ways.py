"""Goal: the terminal, the cursor and the screen come back on every way out,
a hang-up ends the process instead of a spin, and closed standard
descriptors take nothing from the program; a signal ends or stops a
program whose output nobody reads. Method: the ways program in a real
pseudo-terminal: signals sent to it, faults of its own, a hang-up with
SIGHUP ignored (as nohup leaves it), Ctrl-Z under job control, the terminal
or a FIFO left unread; the terminal settings are compared before, while
stopped and after."""
import os
import pty
import re
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest
import fcntl

from ptyrun import EMU, exe, israw, run

SHOW = b"\x1b[?25h"

# Job control: the program in a process group of its own, in the
# foreground of the terminal, with its parent in the same session (a
# process alone in its session is in an orphaned group, which never stops).
JOBS = r"""
import os, signal, sys
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpgrp())
    os.execvp(sys.argv[1], sys.argv[1:])
print("child", pid, flush=True)
while True:
    _, status = os.waitpid(pid, os.WUNTRACED)
    if os.WIFSTOPPED(status):
        print("stopped", flush=True)
        continue
    break
code = os.waitstatus_to_exitcode(status)
os._exit(code if code >= 0 else 128 - code)
"""


class Session:
    """The program in a fresh pseudo-terminal, read as it writes."""

    def __init__(self, args, jobs=False, nohup=False, quiet=False):
        self.master, self.slave = os.openpty()
        self.before = termios.tcgetattr(self.slave)
        argv = EMU + [exe("ways")] + args
        if jobs:
            argv = [sys.executable, "-c", JOBS] + argv

        def start():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            if nohup:
                signal.signal(signal.SIGHUP, signal.SIG_IGN)
        # quiet: standard error elsewhere, as a stalled terminal would stall
        # the emulator's own word of a signal that killed its program too.
        self.proc = subprocess.Popen(argv, stdin=self.slave, stdout=self.slave,
                                     stderr=subprocess.DEVNULL if quiet else self.slave,
                                     preexec_fn=start, close_fds=True)
        self.out = b""

    def read(self, until, timeout=30, after=b""):
        """What it wrote, once `until` is in it (after `after`, where given)."""
        deadline = time.monotonic() + timeout
        while after not in self.out or until not in self.out[self.out.index(after) + len(after):]:
            if time.monotonic() > deadline:
                raise TimeoutError(f"{until!r} not seen in {self.out!r}")
            r, _, _ = select.select([self.master], [], [], 0.05)
            if r:
                try:
                    self.out += os.read(self.master, 65536)
                except OSError:
                    time.sleep(0.05)
        return self.out

    def finish(self, timeout=30):
        try:
            status = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()  # hung: the test fails, and leaves nothing behind
            self.proc.wait()
            raise
        try:
            self.read(b"\x00never", timeout=0.2)
        except (TimeoutError, OSError):
            pass
        after = termios.tcgetattr(self.slave)
        os.close(self.master)
        os.close(self.slave)
        return status, after


def stops(pid, timeout=10):
    """Whether the process is seen stopped within the time."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with open(f"/proc/{pid}/stat") as f:
            if f.read().rsplit(")", 1)[1].split()[0] == "T":
                return True
        time.sleep(0.05)
    return False


def drain(session, seconds=1.0):
    """Whatever the terminal holds, read for a while."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        r, _, _ = select.select([session.master], [], [], 0.05)
        if r:
            try:
                os.read(session.master, 65536)
            except OSError:
                return


class Ways(unittest.TestCase):
    def test_signals_give_everything_back_and_kill_as_they_would(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT):
            with self.subTest(signal=sig):
                s = Session(["wait"])
                s.read(b"ready")
                time.sleep(0.2)  # in its read of a key
                os.kill(s.proc.pid, sig)
                status, after = s.finish()
                self.assertEqual(status, -sig)
                self.assertEqual(after, s.before, "terminal settings")
                self.assertIn(SHOW, s.out.split(b"ready", 1)[1])

    def test_a_signal_ends_or_stops_a_program_whose_output_is_stalled(self):
        # Nobody reads the terminal: the program is blocked in a write of its
        # console, and the handler's own writes must not wait too.
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT):
            with self.subTest(signal=sig):
                s = Session(["flood"], quiet=True)
                s.read(b"ready")
                time.sleep(0.5)  # the terminal's buffer full
                os.kill(s.proc.pid, sig)
                status, after = s.finish(timeout=10)
                self.assertEqual(status, -sig)
                self.assertEqual(after, s.before, "terminal settings")
        s = Session(["flood"], jobs=True)
        s.read(b"ready")
        pid = int(re.search(rb"child (\d+)\s", s.read(b"\n", after=b"child ")).group(1))
        time.sleep(0.5)
        os.kill(pid, signal.SIGTSTP)
        self.assertTrue(stops(pid), "stopped with its output stalled")
        self.assertEqual(termios.tcgetattr(s.slave), s.before, "while stopped")
        os.kill(pid, signal.SIGCONT)
        os.kill(pid, signal.SIGTERM)
        drain(s)  # the job wrapper's own word of the stop waits for a reader too
        status, after = s.finish(timeout=10)
        self.assertEqual(status, 128 + signal.SIGTERM)
        self.assertEqual(after, s.before)

    def test_a_signal_does_not_wait_for_a_file_nobody_reads(self):
        # Device 3's waiting output bound for a FIFO whose reader has stopped
        # reading, its buffer full: dropped, and the process dies at once.
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "fifo")
            os.mkfifo(path)
            reader = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
            writer = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
            try:
                while True:
                    os.write(writer, b"f" * 4096)
            except BlockingIOError:
                pass
            s = Session(["keep", path, "wait"])
            s.read(b"ready")
            time.sleep(0.2)
            os.kill(s.proc.pid, signal.SIGTERM)
            status, after = s.finish(timeout=10)
            os.close(writer)
            os.close(reader)
        self.assertEqual(status, -signal.SIGTERM)
        self.assertEqual(after, s.before, "terminal settings")

    def test_faults_give_everything_back_and_kill_as_they_would(self):
        for mode, sig in (("segv", signal.SIGSEGV), ("bus", signal.SIGBUS), ("fpe", signal.SIGFPE),
                          ("ill", signal.SIGILL), ("abort", signal.SIGABRT)):
            with self.subTest(mode=mode):
                s = Session([mode])
                s.read(b"ready")
                status, after = s.finish()
                self.assertEqual(status, -sig)
                self.assertEqual(after, s.before, "terminal settings")
                self.assertIn(SHOW, s.out)

    def test_a_hidden_cursor_comes_back_at_a_normal_end(self):
        r = run("ways", ["hide"])
        self.assertEqual(r.status, 0)
        self.assertTrue(r.output.endswith(SHOW), r.output)

    def test_no_sound_player_is_said_once_after_the_terminal_is_back(self):
        with tempfile.TemporaryDirectory() as empty:
            env = dict(os.environ, PATH=empty)
            r = run("ways", ["sound"], env=env)
        self.assertEqual(r.status, 0)
        note = b"NO SOUND PLAYER FOR tune.mp3: LOOKED FOR omxplayer, cvlc, mpg123, ffplay, mpv ON THE PATH\r\n"
        self.assertEqual(r.output.count(b"NO SOUND"), 1, r.output)
        self.assertTrue(r.output.endswith(SHOW + note), r.output)
        self.assertEqual(r.after, r.before)

    def test_a_hang_up_ends_the_process_instead_of_a_spin(self):
        # In its read when the terminal goes (the read fails), or busy
        # (every later read finds a hung-up terminal, which reads as nothing).
        for mode in ("wait", "late"):
            with self.subTest(mode=mode):
                s = Session([mode], nohup=True)
                s.read(b"ready\r\n")  # all of it: a write to the gone terminal would be error 3
                if mode == "wait":
                    time.sleep(0.2)
                os.close(s.master)  # the terminal goes away; SIGHUP is ignored
                s.master = os.open("/dev/null", os.O_RDONLY)
                try:
                    status = s.proc.wait(timeout=20)
                finally:
                    s.proc.kill()
                    os.close(s.master)
                    os.close(s.slave)
                self.assertEqual(status, 129)

    def test_stopped_the_terminal_is_as_found_and_raw_again_when_continued(self):
        s = Session(["wait"], jobs=True)
        out = s.read(b"ready")
        pid = int(out.split(b"child ", 1)[1].split()[0])
        time.sleep(0.2)
        self.assertTrue(israw(s.slave))
        os.kill(pid, signal.SIGTSTP)
        s.read(b"stopped")
        self.assertEqual(termios.tcgetattr(s.slave), s.before, "while stopped")
        os.kill(pid, signal.SIGCONT)
        deadline = time.monotonic() + 10
        while not israw(s.slave) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertTrue(israw(s.slave), "raw again")
        os.kill(pid, signal.SIGTERM)
        status, after = s.finish()
        self.assertEqual(status, 128 + signal.SIGTERM)
        self.assertEqual(after, s.before)

    def test_a_signal_writes_the_files_waiting_output_before_the_end(self):
        want = bytes(ord("a") + i % 26 for i in range(890))
        for way, sig in (("wait", signal.SIGTERM), ("wait", signal.SIGHUP), ("wait", signal.SIGINT),
                         ("wait", signal.SIGQUIT), ("segv", signal.SIGSEGV)):
            with self.subTest(signal=sig), tempfile.TemporaryDirectory() as tmp:
                path = os.path.join(tmp, "saved")
                s = Session(["keep", path, way])
                s.read(b"ready")
                if way == "wait":
                    time.sleep(0.2)
                    os.kill(s.proc.pid, sig)
                status, after = s.finish()
                self.assertEqual(status, -sig)
                self.assertEqual(after, s.before, "terminal settings")
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), want)

    def test_output_the_end_cannot_write_is_reported_and_fails_the_exit(self):
        r = run("ways", ["full"])
        self.assertIn(b"RUN-TIME ERROR 3", r.output)
        self.assertEqual(r.status, 1)

    def test_stopped_and_continued_after_the_end_leaves_the_terminal_to_the_shell(self):
        s = Session(["linger"], jobs=True)
        out = s.read(b"ready")
        pid = int(out.split(b"child ", 1)[1].split()[0])
        time.sleep(0.3)  # in the second after the end sequence
        self.assertEqual(termios.tcgetattr(s.slave), s.before, "given back at the end")
        os.kill(pid, signal.SIGTSTP)
        s.read(b"stopped")
        os.kill(pid, signal.SIGCONT)
        status, after = s.finish()
        self.assertEqual(status, 0)
        self.assertEqual(after, s.before, "not raw again")

    def test_a_key_typed_while_stopped_is_read_after_the_continue(self):
        s = Session(["onekey"], jobs=True)
        out = s.read(b"ready")
        pid = int(out.split(b"child ", 1)[1].split()[0])
        time.sleep(0.2)
        os.kill(pid, signal.SIGTSTP)
        s.read(b"stopped")
        os.write(s.master, b"k")
        time.sleep(0.1)
        os.kill(pid, signal.SIGCONT)
        s.read(b"KEY 107", timeout=10)
        status, after = s.finish()
        self.assertEqual(status, 0)
        self.assertEqual(after, s.before)

    def test_closed_standard_descriptors_take_nothing_from_the_program(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "written")

            def closed():
                os.close(0)
                os.close(1)
            r = subprocess.run(EMU + [exe("ways"), "files", path], preexec_fn=closed, stderr=subprocess.PIPE,
                               timeout=60)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(path, "rb") as f:
                self.assertEqual(f.read(), b"x")


if __name__ == "__main__":
    unittest.main(verbosity=2)
