"""A program for pirt-view that writes state records no real program would:
a line length of 0, one shorter than a row, sizes past every limit, a page
past the screen file's end; then it cuts the record short and ends with
status 3. The viewer must show nothing of it, survive it and end with 3."""
import os
import struct
import sys
import time

folder = os.environ["PIRT_SIM_VIEW"]
MAGIC = 0x56524950


def record(xres, yres, yvres, bits, line, yoffset, frame):
    return struct.pack("<10I", MAGIC, frame, xres, yres, yvres, bits, line, yoffset, 0, 0) + bytes(1024)


with open(os.path.join(folder, "screen"), "wb") as f:
    f.write(bytes(640 * 2 * 480))
cases = [(640, 480, 480, 16, 0, 0), (640, 480, 480, 16, 100, 0), (0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 32, 4, 0),
         (100000, 100000, 100000, 8, 100000, 0), (640, 480, 960, 16, 1280, 480), (640, 480, 480, 24, 1920, 0),
         (640, 480, 100, 16, 1280, 0), (640, 480, 480, 16, 1280, 0xFFFFFFFF)]
frame = 0
with open(os.path.join(folder, "state"), "r+b") as f:
    for c in cases:
        frame += 2
        f.seek(0)
        f.write(record(*c, frame))
        f.flush()
        time.sleep(0.15)
    f.truncate(0)
time.sleep(0.3)
os.truncate(os.path.join(folder, "screen"), 0)
time.sleep(0.3)
print("hostile done", flush=True)
sys.exit(3)
