"""A program for pirt-view whose screen grows from a small mode to the
largest one the viewer shows: 320 x 200 at 16 bits, then 8192 x 8192 at 8.
The viewer must fit its window to the display again and survive."""
import os
import struct
import sys
import time

folder = os.environ["PIRT_SIM_VIEW"]
MAGIC = 0x56524950


def record(xres, yres, bits, frame):
    line = xres * bits // 8
    return struct.pack("<10I", MAGIC, frame, xres, yres, yres, bits, line, 0, 0, 0) + bytes(1024)


with open(os.path.join(folder, "screen"), "wb") as f:
    f.truncate(8192 * 8192)
with open(os.path.join(folder, "state"), "r+b") as f:
    for frame, (w, h, bits, word) in enumerate(((320, 200, 16, "small"), (8192, 8192, 8, "large")), 1):
        f.seek(0)
        f.write(record(w, h, bits, 2 * frame))
        f.flush()
        print(word, flush=True)
        time.sleep(float(sys.argv[1]) if len(sys.argv) > 1 else 3)
