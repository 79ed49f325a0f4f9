"""Helpers for the program-level tests of netlists: a small layout of
labelled gates wired in metal, an independent reader of netlist files and
of saved feedback, and the editor driven with the netlist tool."""

import os
import re

from layouttest import screen_point, window_dumps
from zamixtest import ZamixCase

# A gate: two metal1 pads, labelled "in" (left) and "out" (right).
GATE = """zamix
tech scmos
timestamp 100
<< metal1 >>
rect 0 4 2 6
rect 8 4 10 6
<< labels >>
rlabel metal1 0 4 2 6 0 in
rlabel metal1 8 4 10 6 0 out
<< end >>
"""

# Four gates g1..g4, 20 apart; the pads of gate i lie at x = 20(i-1) + 0..2
# and + 8..10, y = 4..6.
USES = "".join("use gate g%d\ntimestamp 100\ntransform 1 0 %d 0 1 0\nbox 0 4 10 6\n"
               % (i + 1, 20 * i) for i in range(4))

# Each gate's out wired to the next gate's in.
WIRES = [(8, 4, 22, 6), (28, 4, 42, 6), (48, 4, 62, 6)]
# The second wire cut short of g3/in, and a strap over the gates joining
# the first wire to the third.
BROKEN = [(8, 4, 22, 6), (28, 4, 34, 6), (48, 4, 62, 6),
          (12, 6, 14, 20), (12, 18, 52, 20), (50, 6, 52, 20)]

NETS = [{"g1/out", "g2/in"}, {"g2/out", "g3/in"}, {"g3/out", "g4/in"}]

# Where each terminal's label is, in the chip's coordinates.
LABELS = {"g%d/%s" % (i + 1, t): (20 * i + x, 4, 20 * i + x + 2, 6)
          for i in range(4) for t, x in (("in", 0), ("out", 8))}


def chip_cell(rects, extra_labels=()):
    labels = "".join("rlabel %s\n" % l for l in extra_labels)
    return ("zamix\ntech scmos\ntimestamp 200\n<< metal1 >>\n"
            + "".join("rect %d %d %d %d\n" % r for r in rects) + USES
            + ("<< labels >>\n" + labels if labels else "") + "<< end >>\n")


def netlist_text(nets):
    return " Netlist File\n" + "".join(
        "\n" + "".join(t + "\n" for t in sorted(net)) for net in nets)


def read_netlist(path):
    """The nets of a netlist file as a set of frozensets, read by the rules
    of the format: the header line, then nets separated by lines that are
    empty or begin with a blank; '#' lines are comments; lines are read in
    pieces of 255 characters.  None for an illegal file."""
    with open(path, "rb") as f:
        data = f.read().decode()
    pieces = []
    for line in data.splitlines(keepends=True):
        while len(line) > 255:
            pieces.append(line[:255])
            line = line[255:]
        # The newline of a line read in pieces ends the line, not the net.
        if line != "\n" or len(pieces) == 0 or pieces[-1].endswith("\n"):
            pieces.append(line)
    if not pieces or pieces[0] not in (" Netlist File\n", " Net List File\n"):
        return None
    nets, current, where = [], None, {}
    for p in pieces[1:]:
        if p in ("\n", "") or p[0] == " ":
            current = None
            continue
        if p[0] == "#":
            continue
        name = p.rstrip("\n")
        if name in where:
            where[name].discard(name)
        if current is None:
            current = set()
            nets.append(current)
        current.add(name)
        where[name] = current
    return {frozenset(n) for n in nets if n}


def nets(*groups):
    return {frozenset(g) for g in groups}


def read_feedback(path):
    """A saved feedback file: [(text, (xbot, ybot, xtop, ytop), style)]."""
    with open(path) as f:
        text = f.read()
    out = []
    for m in re.finditer(r'^box (-?\d+) (-?\d+) (-?\d+) (-?\d+)\nfeedback add "((?:[^"\\]|\\.)*)" (\w+)$',
                         text, re.M | re.S):
        box = tuple(int(v) for v in m.groups()[:4])
        out.append((m.group(5).replace('\\"', '"').replace('\\\n', '\n'), box, m.group(6)))
    return out


def grown(rect, d=1):
    return (rect[0] - d, rect[1] - d, rect[2] + d, rect[3] + d)


class NetlistCase(ZamixCase):
    """A case whose working directory holds the gate and the chips."""

    def setUp(self):
        super().setUp()
        self.write("gate.zmx", GATE)
        self.write("chip.zmx", chip_cell(WIRES))
        self.write("broken.zmx", chip_cell(BROKEN))

    def editor(self, lines, cell="chip"):
        """The editor on the cell with these command lines (those without a
        leading ':' answer questions)."""
        return self.zamix("".join(l + "\n" for l in lines), args=("-d", "NULL", cell))

    def netlist(self, name):
        return read_netlist(os.path.join(self.cwd, name + ".net"))

    def layout_window(self, cell="chip"):
        r = self.editor([":specialopen netlist", ":*winddump"], cell)
        for w in window_dumps(r.out):
            if w["caption"].startswith(cell + " EDITING"):
                self.layout = w
            elif w["caption"] == "NETLIST MENU":
                self.menu = w
        return self.layout

    def at(self, window, x, y):
        """Commands that put the cursor on the window's surface point."""
        px, py = screen_point(window, x, y)
        return ":setpoint %d %d %d" % (px, py, window["id"])

    def press(self, window, x, y, button="left", answers=()):
        """A press and release there; answers to what the press asks are
        read before the release."""
        return [self.at(window, x, y), ":pushbutton %s down" % button] + list(answers) + [
            ":pushbutton %s up" % button]

    def lay(self, command):
        """A layout command typed with the cursor in the layout window,
        clear of the menu."""
        return [self.at(self.layout, 0, 40), ":" + command]

    def term(self, name, button="left"):
        """A press of the netlist tool on a terminal's label."""
        r = LABELS[name]
        return self.press(self.layout, (r[0] + r[2]) // 2, (r[1] + r[3]) // 2, button)
