"""GDS-II streams written record by record, for the reader's tests and
its benchmark: the records, their numbers and reals, and the elements
built of them."""

import struct


def rec(rtype, dtype, data=b""):
    return struct.pack(">HBB", len(data) + 4, rtype, dtype) + data


def i2(*values):
    return b"".join(struct.pack(">H", v & 0xffff) for v in values)


def i4(*values):
    return b"".join(struct.pack(">i", v) for v in values)


def r8(value):
    """An 8-byte real of the stream: excess-64 powers of 16."""
    if value == 0:
        return bytes(8)
    sign = 0x80 if value < 0 else 0
    value = abs(value)
    exponent = 64
    while value >= 1:
        value /= 16
        exponent += 1
    while value < 1 / 16:
        value *= 16
        exponent -= 1
    return bytes([sign | exponent]) + int(value * 2 ** 56).to_bytes(7, "big")


def string(rtype, text):
    data = text.encode("latin-1")
    if len(data) % 2:
        data += b"\0"
    return rec(rtype, 6, data)


HEADER, BGNLIB, LIBNAME, UNITS, ENDLIB, BGNSTR, STRNAME, ENDSTR = range(8)
BOUNDARY, PATH, SREF, AREF, TEXT, LAYER, DATATYPE, WIDTH, XY, ENDEL, SNAME, COLROW = range(8, 20)
NODE, TEXTTYPE, PRESENTATION, STRING, STRANS, MAG, ANGLE = 21, 22, 23, 25, 26, 27, 28
PATHTYPE = 33
NODETYPE, PROPATTR, PROPVALUE, BOX, BOXTYPE = 42, 43, 44, 45, 46


def library(*structures, meters=1e-8, version=600):
    """A library whose database unit is meters (1e-8: one CIF unit)."""
    return (rec(HEADER, 2, i2(version)) + rec(BGNLIB, 2, i2(*[0] * 12))
            + string(LIBNAME, "LIB") + rec(UNITS, 5, r8(0.001) + r8(meters))
            + b"".join(structures) + rec(ENDLIB, 0))


def structure(name, *elements):
    return (rec(BGNSTR, 2, i2(*[0] * 12)) + string(STRNAME, name) + b"".join(elements)
            + rec(ENDSTR, 0))


def points(*xy):
    return rec(XY, 3, i4(*xy))


def boundary(layer, dtype, *xy):
    return rec(BOUNDARY, 0) + rec(LAYER, 2, i2(layer)) + rec(DATATYPE, 2, i2(dtype)) + \
        points(*xy) + rec(ENDEL, 0)


def rectangle(layer, x1, y1, x2, y2, dtype=0):
    return boundary(layer, dtype, x1, y1, x2, y1, x2, y2, x1, y2, x1, y1)


def sref(name, x, y, strans=None, angle=None, mag=None):
    body = rec(SREF, 0) + string(SNAME, name)
    if strans is not None:
        body += rec(STRANS, 1, i2(strans))
        if mag is not None:
            body += rec(MAG, 5, r8(mag))
        if angle is not None:
            body += rec(ANGLE, 5, r8(angle))
    return body + points(x, y) + rec(ENDEL, 0)


def aref(name, cols, rows, *xy):
    return (rec(AREF, 0) + string(SNAME, name) + rec(COLROW, 2, i2(cols, rows)) + points(*xy)
            + rec(ENDEL, 0))


def text(layer, ttype, x, y, value):
    return (rec(TEXT, 0) + rec(LAYER, 2, i2(layer)) + rec(TEXTTYPE, 2, i2(ttype))
            + rec(PRESENTATION, 1, i2(5)) + rec(STRANS, 1, i2(0)) + points(x, y)
            + string(STRING, value) + rec(ENDEL, 0))
