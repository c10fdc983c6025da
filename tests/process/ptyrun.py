"""Runs a built executable in a real pseudo-terminal and reports what it did.

The terminal starts in the ordinary cooked state of a login console. Keys
are typed only once the program has put the terminal into raw mode (doing it
earlier would lose them: the switch discards pending input).
"""
import os
import select
import shlex
import shutil
import struct
import subprocess
import termios
import time
import fcntl

BIN = os.environ.get("PIRT_BIN", "build/host32")
EMU = shlex.split(os.environ.get("PIRT_EMU", ""))
if EMU:  # found now, so that a test may give the program a search path of its own
    EMU[0] = shutil.which(EMU[0]) or EMU[0]
print("running", BIN, "programs", "under " + " ".join(EMU) if EMU else "natively")


def exe(name):
    """Path of a built program: test programs, the report, the examples."""
    for sub in ("tests/process", "program", "examples", "tests"):
        p = os.path.join(BIN, sub, name)
        if os.path.exists(p):
            return p
    raise FileNotFoundError(name)


class Result:
    def __init__(self, status, output, before, after):
        self.status = status    # exit status, or -signal
        self.output = output    # every byte written to the terminal
        self.before = before    # terminal settings before the run
        self.after = after      # and after it

    @property
    def written(self):
        """The bytes the program wrote. The terminal turns each line feed
        into carriage return and line feed (ONLCR, and nothing else of output
        processing, both in the raw mode and in the cooked one here), so
        every CR LF the terminal shows was a line feed written."""
        return self.output.replace(b"\r\n", b"\n")

    def __repr__(self):
        return f"Result(status={self.status}, output={self.output!r})"


def israw(fd):
    return not (termios.tcgetattr(fd)[3] & termios.ICANON)


def unread(fd):
    """Bytes typed that the program has not read yet."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def drain(master, timeout=5):
    """Everything left to read on the master side once no one holds the
    slave side: reads end with EIO when it is all read."""
    out = bytearray()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        r, _, _ = select.select([master], [], [], 0.1)
        if not r:
            continue
        try:
            chunk = os.read(master, 65536)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    return bytes(out)


def run(name, args=(), keys=(), timeout=60, env=None, wrap=()):
    """Runs the program with args; each item of keys (bytes) is typed as one
    burst once the terminal is raw, with a pause between bursts so that a
    burst arrives together and is read as one key sequence."""
    master, slave = os.openpty()
    try:
        before = termios.tcgetattr(slave)
        argv = list(wrap) + EMU + [exe(name)] + list(args)

        def ctty():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        proc = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave,
                                preexec_fn=ctty, env=env, close_fds=True)
        out = bytearray()
        pending = list(keys)
        deadline = time.monotonic() + timeout
        while True:
            r, _, _ = select.select([master], [], [], 0.02)
            if r:
                try:
                    out += os.read(master, 65536)
                except OSError:
                    pass
            if proc.poll() is not None and not r:
                break
            if pending and israw(slave) and unread(slave) == 0:
                # The last burst has been read; leave the program time to look
                # for more before the next one, so bursts never merge.
                time.sleep(0.1)
                os.write(master, pending.pop(0))
            if time.monotonic() > deadline:
                proc.kill()
                raise TimeoutError(f"{name} {args} still running; output {bytes(out)!r}")
        after = termios.tcgetattr(slave)
        # What the program wrote last may still be on its way to this side
        # (the terminal hands it over in the kernel's own time, later on a
        # busy machine): with the other side closed, reading to the end takes
        # all of it.
        os.close(slave)
        slave = None
        out += drain(master)
        return Result(proc.returncode, bytes(out), before, after)
    finally:
        os.close(master)
        if slave is not None:
            os.close(slave)
