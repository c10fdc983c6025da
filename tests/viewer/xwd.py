"""Reads an X window dump (xwd -silent) of a 24- or 32-bit screen into rows
of 0xRRGGBB values."""
import struct


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, version = fields[0], fields[1]
    if version != 7:
        raise ValueError("not an X window dump")
    width, height = fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    ncolors = fields[19]
    if bits_per_pixel != 32:
        raise ValueError(f"{bits_per_pixel} bits per pixel")
    start = header_size + 12 * ncolors
    order = "<" if byte_order == 0 else ">"
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    rows = []
    for y in range(height):
        line = struct.unpack_from(f"{order}{width}I", data, start + y * bytes_per_line)
        rows.append([(((p & masks[0]) >> shifts[0]) << 16) | (((p & masks[1]) >> shifts[1]) << 8) |
                     ((p & masks[2]) >> shifts[2]) for p in line])
    return rows


def writepng(rows, path):
    """Writes rows of 0xRRGGBB values as an 8-bit RGB PNG."""
    import zlib
    height, width = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for p in row:
            raw += bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))
