"""Helpers for the program-level tests of layout editing: reading the
window dump, turning root coordinates into screen points the way the
window manager turns them back, and reading cell files whole."""

import os
import re


def window_dumps(text):
    """The windows of every "*winddump" listing, each a dict."""
    out = []
    for m in re.finditer(r"\nWindow (\d+): '([^'\n]*)'\n(.*?)\n  Scale (\d+)\n", text, re.S):
        w = {"id": int(m.group(1)), "caption": m.group(2), "Scale": int(m.group(4))}
        block = m.group(3)
        for key in ("All area", "Screen area", "Frame area", "Surface area"):
            k = re.search(r"  %s \((-?\d+), (-?\d+)\) \((-?\d+), (-?\d+)\)" % key, block)
            if k:
                w[key] = tuple(int(v) for v in k.groups())
        k = re.search(r"  Origin \((-?\d+), (-?\d+)\)", block)
        if k:
            w["Origin"] = (int(k.group(1)), int(k.group(2)))
        out.append(w)
    return out


def _trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def surface_point(w, px, py):
    """The root point a screen pixel converts to (nearest unit)."""
    def axis(pixel, origin, scale, low):
        d = pixel * 4096 - origin
        r = d + scale // 2 if d >= 0 else d - scale // 2
        return _trunc_div(r, scale) + low
    s = w["Surface area"]
    return (axis(px, w["Origin"][0], w["Scale"], s[0]),
            axis(py, w["Origin"][1], w["Scale"], s[1]))


def screen_point(w, x, y):
    """A screen pixel that converts back to the root point (x, y)."""
    s = w["Surface area"]
    px = ((x - s[0]) * w["Scale"] + w["Origin"][0]) >> 12
    py = ((y - s[1]) * w["Scale"] + w["Origin"][1]) >> 12
    for dx in (0, 1, -1, 2, -2):
        for dy in (0, 1, -1, 2, -2):
            if surface_point(w, px + dx, py + dy) == (x, y):
                return px + dx, py + dy
    raise AssertionError("no pixel shows (%d, %d)" % (x, y))


def box_of(text):
    """The box of the last "box" listing: (root or edit, (llx, lly, urx, ury))."""
    m = re.findall(r"^(Edit|Root) cell coordinates: ll=\((-?\d+), (-?\d+)\) "
                   r"ur=\((-?\d+), (-?\d+)\)$", text, re.M)
    assert m, "no box listing in:\n" + text
    kind, *coords = m[-1]
    return kind, tuple(int(v) for v in coords)


# The design-rule checker's layers, which it keeps in the cell beside the
# layout: areas still to check and the errors found.
CHECKER_LAYERS = ("checkpaint", "checksubcell", "error_p", "error_s", "error_ps")


def read_cell(path, checker=False):
    """A cell file: (header lines, {layer: sorted rects}, [uses], [labels]);
    the checker's layers only when asked for."""
    with open(path) as f:
        lines = f.read().split("\n")
    assert lines[0] == "zamix", lines
    assert lines[-1] == "", "no newline at the end"
    header, paint, uses, labels = [], {}, [], []
    section = None
    for line in lines[1:-1]:
        m = re.match(r"^<< (.*) >>$", line)
        if m:
            section = m.group(1)
            continue
        if section == "end":
            raise AssertionError("text after << end >>: " + line)
        if line.startswith("use "):
            uses.append([line])
            section = "use"
        elif section == "use":
            assert line.split()[0] in ("array", "timestamp", "transform", "box"), line
            uses[-1].append(line)
        elif section is None:
            header.append(line)
        elif section == "labels":
            labels.append(line)
        else:
            r = line.split()
            assert r[0] == "rect" and len(r) == 5, line
            if checker or section not in CHECKER_LAYERS:
                paint.setdefault(section, []).append(tuple(int(v) for v in r[1:]))
    assert section == "end", "the file does not end with << end >>"
    return header, {k: sorted(v) for k, v in paint.items()}, uses, labels


class CommandFileRuns:
    """For a ZamixCase: runs commands as a command file read by source, in
    which a point set holds for every later command of the file, and reads
    the cells saved."""

    def run_file(self, *lines, args=()):
        # Cells saved by an earlier run go first, so that no save asks
        # before overwriting.
        for line in lines:
            words = line.split()
            if (len(words) == 2 and words[0] == "save") or words[:2] == ["select", "save"]:
                path = os.path.join(self.cwd, words[-1] + ".zmx")
                if os.path.exists(path):
                    os.remove(path)
        self.write("cmds", "".join(l + "\n" for l in lines))
        return self.zamix(":source cmds\n:quit\nyes\n", args=("-d", "NULL") + tuple(args))

    def cell(self, name):
        return read_cell(os.path.join(self.cwd, name + ".zmx"))


def saved_body(path):
    """A saved cell's lines but its timestamps and the checker's layers
    (the areas it has still to check are not layout, and undo queues more
    of them)."""
    with open(path) as f:
        lines, checker = [], False
        for l in f.read().split("\n"):
            m = re.match(r"^<< (.*) >>$", l)
            if m:
                checker = m.group(1) in CHECKER_LAYERS
            elif l.startswith("use "):
                checker = False
            if not checker and not l.startswith("timestamp "):
                lines.append(l)
        return lines
