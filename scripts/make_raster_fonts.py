#!/usr/bin/python3
"""Writes the raster fonts of the raster plots (sys/vfont.R.8, vfont.B.12,
vfont.I.12): the printable ASCII characters of the URW Helvetica family
drawn by ghostscript at one dot per point, cut out glyph by glyph and
stored in the raster font layout (a header, 256 dispatch entries and the
glyph bits, 16-bit fields least significant byte first).

    scripts/make_raster_fonts.py [sys directory]

The fonts are part of the sources; run this only to make them anew."""

import os
import struct
import subprocess
import sys
import tempfile

FONTS = [("vfont.R.8", "/Helvetica", 8), ("vfont.B.12", "/Helvetica-Bold", 12),
         ("vfont.I.12", "/Helvetica-Oblique", 12)]
FIRST, LAST = 32, 126
MAGIC = 0o436


def render(font, size):
    """The page of every character in its cell, and the advance widths."""
    cell = 3 * size
    cols = 16
    rows = (LAST - FIRST + cols) // cols
    width, height = cols * cell, rows * cell
    prog = ["%s findfont %d scalefont setfont" % (font, size)]
    places = {}
    for i, code in enumerate(range(FIRST, LAST + 1)):
        x = (i % cols) * cell + size
        y = height - (i // cols + 1) * cell + size
        places[code] = (x, y)
        s = "\\%03o" % code
        prog.append("%d %d moveto (%s) show (%s) stringwidth pop ==" % (x, y, s, s))
    prog.append("showpage")
    with tempfile.TemporaryDirectory() as tmp:
        ps, pbm = os.path.join(tmp, "f.ps"), os.path.join(tmp, "f.pbm")
        with open(ps, "w") as f:
            f.write("\n".join(prog) + "\n")
        out = subprocess.run(
            ["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pbmraw", "-r72",
             "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-g%dx%d" % (width, height),
             "-sOutputFile=" + pbm, ps], check=True, capture_output=True, text=True).stdout
        with open(pbm, "rb") as f:
            data = f.read()
    # "P4", comments, the size, then the bits.
    lines = data.split(b"\n")
    assert lines[0] == b"P4"
    i = 1
    while lines[i].startswith(b"#"):
        i += 1
    w, h = (int(v) for v in lines[i].split())
    assert (w, h) == (width, height)
    bits = b"\n".join(lines[i + 1:])
    stride = (w + 7) // 8
    pixel = lambda x, y: (bits[y * stride + x // 8] >> (7 - x % 8)) & 1
    advances = [float(v) for v in out.split()]
    return places, advances, pixel, height, cell


def glyphs(font, size):
    places, advances, pixel, height, cell = render(font, size)
    out = {}
    for i, code in enumerate(range(FIRST, LAST + 1)):
        x0, y0 = places[code]
        base = height - 1 - y0          # the image row of the baseline
        xs, ys = [], []
        for y in range(base - 2 * size + 1, base + size):
            for x in range(x0 - size, x0 + 2 * size):
                if pixel(x, y):
                    xs.append(x)
                    ys.append(y)
        adv = int(round(advances[i]))
        if not xs:
            out[code] = (0, 0, 0, 0, adv, b"")
            continue
        top, bottom = min(min(ys), base), max(max(ys), base)
        left, right = min(xs), max(xs)
        up, down = base - top + 1, bottom - base
        lft, rgt = x0 - left, right - x0 + 1
        per = (right - left + 1 + 7) // 8
        rows = bytearray()
        for y in range(top, bottom + 1):
            for k in range(per):
                b = 0
                for bit in range(8):
                    x = left + 8 * k + bit
                    if x <= right and pixel(x, y):
                        b |= 0x80 >> bit
                rows.append(b)
        out[code] = (up, down, lft, rgt, adv, bytes(rows))
    return out


def write(path, table):
    bits = bytearray()
    dispatch = bytearray()
    maxx = maxy = 0
    for code in range(256):
        up, down, left, right, width, data = table.get(code, (0, 0, 0, 0, 0, b""))
        dispatch += struct.pack("<HHbbbbh", len(bits), len(data), up, down, left, right, width)
        bits += data
        maxx, maxy = max(maxx, left + right), max(maxy, up + down)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHHHH", MAGIC, len(bits), maxx, maxy, 0))
        f.write(dispatch)
        f.write(bits)


def main():
    where = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "sys")
    for name, font, size in FONTS:
        write(os.path.join(where, name), glyphs(font, size))


if __name__ == "__main__":
    main()
