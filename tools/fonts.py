#!/usr/bin/env python3
"""Writes runtime/fonts/fonts.cpp: the three built-in fonts of the graphics
screen, 8 pixels wide and 16, 14 and 8 rows high, 256 glyphs each in code
page 437 order, one byte a row, top row first, bit 7 the leftmost pixel.

The glyphs come from the VGA fonts in a VGA BIOS image of SeaBIOS, which
Debian's seabios package installs (/usr/share/seabios/vgabios-*.bin); its
copyright file places those fonts (vgasrc/vgafonts.c) in the public domain.
Each table is found in the image by three glyphs: glyph 0 blank, glyph 219
(the full block) solid, which pins the rows in place, and glyph 1 the
smiling face: an outline whose top and bottom rows are 7E and
whose rows between have both edge pixels set, opening 7E 81 A5 81, with
blank rows around it.

Recolouring a cell (intrinsic 72) tells glyph from background by the cell's
reference pixel, column 7 of the row above the last, so every glyph keeps
that pixel clear but those meant to fill it: the inverted bullet and circle
(8, 10), the shades (176 to 178) and the blocks (219, 220, 222). The image's
glyphs that set it are changed here, glyph by glyph (ADJUSTED below).

Usage:
  tools/fonts.py [IMAGE]           write runtime/fonts/fonts.cpp
  tools/fonts.py --check [IMAGE]   exit 1 when the committed file's glyphs
                                   differ from the image's (77 without one)
"""
import pathlib
import re
import subprocess
import sys

DEFAULT_IMAGE = "/usr/share/seabios/vgabios-stdvga.bin"
HEIGHTS = (16, 14, 8)
TOP = pathlib.Path(__file__).resolve().parents[1]
OUT = TOP / "runtime" / "fonts" / "fonts.cpp"


# The glyphs that fill the reference pixel on purpose.
FILLED = (8, 10, 176, 177, 178, 219, 220, 222)

# (height, glyph): {row: new byte}. Each keeps the reference pixel (column 7
# of row height - 2) clear with the least change to how the glyph looks.
ADJUSTED = {
    # The 14-row underscore lay on the reference row: one row up, where the
    # 16-row font has its line (row height - 3).
    (14, 0x5F): {11: 0xFF, 12: 0x00},
    # The 8-row faces filled all eight rows: their bottom corners rounded in
    # on both sides (#......# becomes .#....#.; ######## becomes .######.).
    (8, 0x01): {6: 0x42},
    (8, 0x02): {6: 0x7E},
    # The 8-row pilcrow's stems end one row higher.
    (8, 0x14): {6: 0x00},
    # The 8-row a with circumflex loses the tail pixel right of its bowl.
    (8, 0x83): {6: 0x3E},
    # The 8-row ae's three bars end one pixel short of the right edge, alike.
    (8, 0x91): {2: 0x7E, 4: 0x7E, 6: 0x7E},
    # The 8-row one quarter: the 4's stem one pixel narrower on that row.
    (8, 0xAC): {6: 0xCE},
}


def adjusted(fonts):
    """The image's fonts with ADJUSTED applied."""
    out = {h: bytearray(t) for h, t in fonts.items()}
    for (h, c), rows in ADJUSTED.items():
        for r, b in rows.items():
            out[h][c * h + r] = b
    return {h: bytes(t) for h, t in out.items()}


def isface(glyph):
    rows = list(glyph)
    first = next((i for i, r in enumerate(rows) if r), None)
    if first is None or rows[first:first + 4] != [0x7E, 0x81, 0xA5, 0x81]:
        return False
    last = max(i for i, r in enumerate(rows) if r)
    # The outline: the top and bottom rows 7E, every row between them with
    # its leftmost and rightmost pixels set.
    inside = rows[first + 1:last]
    return rows[last] == 0x7E and len(inside) >= 4 and all(r & 0x81 == 0x81 for r in inside)


def findtable(image, h):
    """Offset of the one 256-glyph table of height h in the image."""
    found = set()
    for m in re.finditer(re.escape(b"\x7e\x81\xa5\x81"), image):
        for top in range(h - 5):  # the face may begin below glyph 1's top row
            start = m.start() - top - h
            if start < 0 or start + 256 * h > len(image):
                continue
            solid = image[start + 219 * h:start + 220 * h] == b"\xff" * h
            if image[start:start + h] == bytes(h) and isface(image[start + h:start + 2 * h]) and solid:
                found.add(start)
    if len(found) != 1:
        sys.exit(f"fonts.py: {len(found)} tables of height {h} in the image, not one")
    return found.pop()


def tables(image):
    return {h: image[o:o + 256 * h] for h in HEIGHTS for o in [findtable(image, h)]}, \
           {h: findtable(image, h) for h in HEIGHTS}


def column7(table, h):
    """Glyphs whose column 7 (the rightmost pixel) is set in the row above the
    last: the cells whose reference pixel does not show the background."""
    return [c for c in range(256) if table[c * h + h - 2] & 1]


def checkreference(fonts):
    """Stops unless exactly FILLED (those of them the font draws so) set the
    reference pixel."""
    for h in HEIGHTS:
        wrong = [c for c in column7(fonts[h], h) if c not in FILLED]
        if wrong:
            sys.exit(f"fonts.py: the {h}-row glyphs {wrong} set the reference pixel: adjust them")


def name(c):
    if 32 <= c < 127 and c not in (0x27, 0x5C):
        return f" '{chr(c)}'"
    return ""


def source(fonts, offsets, image, version):
    out = []
    w = out.append
    w("// The built-in fonts of the graphics screen: 8 pixels wide, 16, 14 and 8")
    w("// rows high, 256 glyphs each in code page 437 order, one byte a row, top row")
    w("// first, bit 7 the leftmost pixel (shown after each row, # for a set pixel).")
    w("//")
    w("// Generated by tools/fonts.py; do not edit. The glyphs are the VGA fonts of")
    w(f"// SeaBIOS's VGA BIOS ({pathlib.Path(image).name}, Debian package seabios {version},")
    w(f"// at offsets {', '.join(f'{offsets[h]:#x} ({h} rows)' for h in HEIGHTS)}), which its")
    w("// copyright file places in the public domain (vgasrc/vgafonts.c). Changed")
    w("// so that only the shades, blocks and inverted glyphs set the pixel that a")
    w("// recolour reads (tools/fonts.py says how):")
    w("// glyphs " + "; ".join(
        f"{', '.join(str(c) for (hh, c) in ADJUSTED if hh == h)} ({h} rows)" for h in HEIGHTS
        if any(hh == h for hh, _ in ADJUSTED)) + ".")
    w("#include \"fonts.h\"")
    w("")
    w("namespace rt {")
    for h in HEIGHTS:
        t = fonts[h]
        w("")
        w(f"alignas(4) const uint8_t font{h}[256 * {h}] = {{")
        for c in range(256):
            w(f"    /* {c} {c:#04x}{name(c)} */")
            for r in range(h):
                b = t[c * h + r]
                pic = "".join("#" if b & (0x80 >> k) else "." for k in range(8))
                w(f"    0x{b:02X},  // {pic}")
        w("};")
    w("")
    w("}  // namespace rt")
    return "\n".join(out) + "\n"


def committed():
    """The glyph bytes of the committed file, font by font."""
    text = OUT.read_text()
    result = {}
    for h in HEIGHTS:
        body = text.split(f"font{h}[256 * {h}] = {{", 1)[1].split("};", 1)[0]
        result[h] = bytes(int(x, 16) for x in re.findall(r"^\s*0x([0-9A-F]{2}),", body, re.M))
    return result


def main(args):
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    image = args[0] if args else DEFAULT_IMAGE
    if not pathlib.Path(image).exists():
        print(f"fonts.py: no VGA BIOS image at {image} (Debian's seabios package has it)")
        return 77 if check else 1
    data = pathlib.Path(image).read_bytes()
    fonts, offsets = tables(data)
    fonts = adjusted(fonts)
    checkreference(fonts)
    if check:
        have = committed()
        stale = [h for h in HEIGHTS if have.get(h) != fonts[h]]
        if stale:
            print(f"fonts.py: {OUT.relative_to(TOP)} differs from {image} in the "
                  f"{', '.join(map(str, stale))}-row font: run tools/fonts.py")
            return 1
        print(f"fonts.py: {OUT.relative_to(TOP)} holds the glyphs of {image}, as adjusted")
        return 0
    r = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "seabios"], capture_output=True, text=True)
    version = r.stdout.strip() or "unknown"
    OUT.write_text(source(fonts, offsets, image, version))
    print(f"wrote {OUT.relative_to(TOP)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
