"""The viewer's benchmark, under Xvfb: the program's own frame rate with and
without pirt-view (ratio = with / without, to be at least 0.9), the frames
the window showed each second, the viewer's processor time a frame against
a memcpy of the page, and what both use while the program waits for input.
Arguments: the host32 build folder and pirt-view."""
import os
import re
import subprocess
import sys
import time

bindir, view = sys.argv[1], sys.argv[2]
flip = os.path.join(bindir, "bench", "flip")
sketch = os.path.join(bindir, "examples", "sketch-sim")
frames = "100000"

r, w = os.pipe()
xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                        pass_fds=(w,), stderr=subprocess.DEVNULL)
os.close(w)
with os.fdopen(r) as f:
    env = dict(os.environ, DISPLAY=":" + f.readline().strip())


def fps(text):
    return float(re.search(r"FPS (\d+\.?\d*)", text).group(1))


def viewed(program, args, until, stats=True):
    """Runs the program in the viewer until `until` appears on its console;
    then a key ends it. Returns its output and the viewer's statistics."""
    p = subprocess.Popen([view, program, *args], env=dict(env, PIRT_VIEW_STATS="1") if stats else env,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out = b""
    os.set_blocking(p.stdout.fileno(), False)
    deadline = time.monotonic() + 120
    while until.encode() not in out and time.monotonic() < deadline:
        time.sleep(0.05)
        out += p.stdout.read() or b""
    return p, out


def cpu(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def key(*keys):
    subprocess.run(["xdotool", "key", *keys], env=env, stderr=subprocess.DEVNULL)  # no window: nothing to do


try:
    alone = max(fps(subprocess.run([flip, frames], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                   timeout=120).stdout) for _ in range(3))
    best, note = 0.0, ""
    for _ in range(3):
        p, out = viewed(flip, [frames], "FPS")
        key("space")  # the key the end waits for
        rest, err = p.communicate(timeout=60)
        rate = fps((out + rest).decode("latin-1"))
        if rate > best:
            best, note = rate, err.decode().strip()
    shown = re.search(r"\(([\d.]+) a second\); ([\d.]+) ms of processor a frame, ([\d.]+) times a memcpy of the "
                      r"page \(([\d.]+) ms\)", note)
    # Idle: the sketch waiting for input, measured over 3 seconds.
    p, _ = viewed(sketch, [], "", stats=False)
    time.sleep(1.0)
    child = int(subprocess.run(["pgrep", "-P", str(p.pid)], capture_output=True, text=True).stdout.split()[0])
    v0, c0, t0 = cpu(p.pid), cpu(child), time.monotonic()
    time.sleep(3.0)
    v1, c1, t1 = cpu(p.pid), cpu(child), time.monotonic()
    key("q")
    time.sleep(0.3)
    key("space")
    p.communicate(timeout=30)
finally:
    xvfb.terminate()
    xvfb.wait()

print("The viewer, host32 figures under Xvfb (ratio = with the viewer / without)\n")
print(f"{'benchmark':<52} {'figure':>28}")
print(f"{'program frames a second at 1280x720x16, with / alone':<52} {best:>10.0f} / {alone:<8.0f} "
      f"ratio {best / alone:.3g}")
if shown:
    print(f"{'frames the window showed a second':<52} {float(shown.group(1)):>10.1f}")
    print(f"{'viewer processor a frame / memcpy of the page':<52} {shown.group(2):>7} ms / {shown.group(4)} ms "
          f"ratio {shown.group(3)}")
span = t1 - t0
print(f"{'idle, program waiting for input: viewer / program':<52} {100 * (v1 - v0) / span:>9.1f}% / "
      f"{100 * (c1 - c0) / span:.1f}% of a processor")
