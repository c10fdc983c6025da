#!/usr/bin/env python3
"""Goal: nothing a program wrote is lost, and no failure passes for success,
whichever system call fails. Method: whole programs on the simulated
platform in a real pseudo-terminal: the saver (console text, two files, the
printer's two devices, a sound) and the board revision report. Each runs
once cleanly, counting the seam calls it makes; then once for each of those
calls (up to PER_CALL of each kind, spread over its calls) with that one
call failing, first as interrupted (EINTR), then with a hard error (EIO, or
ENOSPC for writes). Every run must end by itself (no crash, no hang) with
the terminal as it was found, and
  - an interrupted call changes nothing: the same bytes everywhere and the
    same status as the clean run;
  - a hard error either is reported (the run-time error report, or an exit
    status that is not the clean one), or has lost nothing;
  - every file and the printer hold a beginning of what the clean run wrote
    (nothing written before the failure is lost, nothing arrives twice).
The last line says how many runs and faults there were."""
import concurrent.futures
import errno
import os
import shutil
import stat
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
from ptyrun import run  # noqa: E402

PER_CALL = 64
CALLS = ("open", "creat", "close", "read", "write", "lseek", "ioctl", "dup2", "fstat", "fork", "execv",
         "waitpid", "sigaction", "sigprocmask")
CPUINFO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "cpuinfo", "pi3b.txt")


class Program:
    """One program of the sweep: how to run it in a scratch folder, and the
    files whose bytes it must not lose."""

    def __init__(self, name, args, files, env):
        self.name, self.args, self.files, self.env = name, args, files, env

    def run(self, folder, refuse=None):
        for f in self.files:
            open(os.path.join(folder, f), "wb").close()
        env = dict(os.environ, PATH=os.path.join(folder, "bin"))
        env.update({k: v.format(folder=folder) for k, v in self.env.items()})
        env["PIRT_SIM_CALLS"] = os.path.join(folder, "calls")
        if refuse is not None:
            env["PIRT_SIM_REFUSE"] = "%s:%d:%d" % refuse
        r = run(self.name, [a.format(folder=folder) for a in self.args], timeout=20, env=env)
        files = {}
        for f in self.files:
            with open(os.path.join(folder, f), "rb") as h:
                files[f] = h.read()
        return r, files


def scratch():
    folder = tempfile.mkdtemp(prefix="pirt-sweep-")
    os.mkdir(os.path.join(folder, "bin"))
    player = os.path.join(folder, "bin", "aplay")  # a player that plays nothing
    with open(player, "w") as f:
        f.write("#!/bin/sh\nexit 0\n")
    os.chmod(player, stat.S_IRWXU)
    return folder


PROGRAMS = [
    Program("sweep/saver", ["{folder}/a", "{folder}/b"], ["a", "b", "printer"],
            {"PIRT_SIM_REDIRECT": "/dev/usb/lp0={folder}/printer"}),
    Program("pirev-sim", [], [], {"PIRT_SIM_REDIRECT": "/proc/cpuinfo=" + os.path.abspath(CPUINFO)}),
]


def counts(folder):
    made = {}
    with open(os.path.join(folder, "calls")) as f:
        for line in f:
            name, n = line.split()
            made[name] = int(n)
    return made


def spread(n):
    """At most PER_CALL of the indices 0 .. n - 1, first and last among them."""
    if n <= PER_CALL:
        return list(range(n))
    return sorted({round(i * (n - 1) / (PER_CALL - 1)) for i in range(PER_CALL)})


def reported(r):
    return b"RUN-TIME ERROR" in r.output


def check(program, clean, refuse):
    """The faults of one run with one call failing, as sentences."""
    call, skip, err = refuse
    folder = scratch()
    try:
        try:
            r, files = program.run(folder, refuse)
        except TimeoutError as e:
            return [f"hangs ({e})"]
        faults = []
        if r.status < 0:
            faults.append(f"killed by signal {-r.status}")
        if r.after != r.before:
            faults.append("the terminal is not given back")
        cr, cfiles = clean
        for f, want in cfiles.items():
            if not want.startswith(files[f]):
                faults.append(f"{f} holds {len(files[f])} bytes that are not a beginning of the clean run's")
        same = files == cfiles and r.output == cr.output and r.status == cr.status
        if err == errno.EINTR and not same:
            faults.append(f"an interrupted call changed the run (status {r.status}, files "
                          f"{ {f: len(b) for f, b in files.items()} }, output {r.output[-160:]!r})")
        if err != errno.EINTR and not same and not reported(r) and r.status == cr.status:
            faults.append(f"a failure passed for success: {r.output[-160:]!r}, files "
                          f"{ {f: len(b) for f, b in files.items()} }")
        return faults
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    runs = faults = failedcalls = 0
    jobs = []
    for p in PROGRAMS:
        folder = scratch()
        clean = p.run(folder)
        made = counts(folder)
        shutil.rmtree(folder, ignore_errors=True)
        if clean[0].status < 0 or reported(clean[0]):
            print(f"FAIL {p.name}: the clean run itself failed: {clean[0]!r}")
            return 1
        for call in CALLS:
            hard = errno.ENOSPC if call == "write" else errno.EIO
            for skip in spread(made.get(call, 0)):
                failedcalls += 1
                for err in (errno.EINTR, hard):
                    jobs.append((p, clean, (call, skip, err)))
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(16, os.cpu_count() or 2)) as pool:
        for (p, _, refuse), found in zip(jobs, pool.map(lambda j: check(*j), jobs)):
            runs += 1
            for f in found:
                faults += 1
                print(f"FAIL {p.name} with {refuse[0]} number {refuse[1]} failing "
                      f"({errno.errorcode[refuse[2]]}): {f}")
    print(f"summary: fault sweep: {len(PROGRAMS)} programs, {failedcalls} seam calls failed, "
          f"{runs} runs, {faults} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
