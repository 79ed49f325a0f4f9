"""Resistance extraction in the real editor, checked against physics: each
layout is extracted, converted to .sim and .nodes by our own converter
(ext2sim.py), and run through extresist; the .res.ext patch is read back by
the extractor tests' reader (extnet.py) and its network solved with NumPy.

- Straight wires on every layer a transistor terminal can end: the
  resistance between the ends is the sheet resistance of the technology's
  extract section times the squares (plus the contacts' resistance per cut
  where the wire reaches its transistor through contacts), within the
  truncation to whole milliohms per resistor and to whole ohms per line.
- An L, a T, a ring, a wire with contacts and transistors: the resistance
  between every pair of kept nodes (driving point, transistor terminals and
  gates) against a resistor mesh of the same shapes (half-lambda squares,
  contacts spread over their area) solved in the test.  Tolerance 4 %: the
  extractor's model runs current straight through each fractured tile
  between breakpoints at the middle of the shared edges and puts a contact
  at its centre; an L's corner costs it 0.06 of a square against the mesh,
  a contact up to half its width of the layers beside it.
- The patch read back whole: every net it kills is a net of the
  extraction, every resistor joins nodes it adds, every transistor terminal
  lies on a node it adds or on a net of the extraction it leaves alone.
- The options, the input's faults (reported and passed over, nothing
  written for a net that cannot be built or checked), and a bounded random
  run that must never report an internal error or an inconsistent network.
"""

import os
import random
import re
import shutil
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ext2sim  # noqa: E402
from extnet import read_ext  # noqa: E402
from zamixtest import CAD, ZamixCase, program  # noqa: E402

BANNER_END = "Scalable CMOS: two wells, one poly, three metals (lambda rules)\n"
TECH = os.path.join(CAD, "lib", "zamix", "sys", "scmos.tech27")
TOLERANCE = 0.03


def tech_values():
    """Sheet resistance (ohms a square) per type and (cut area, ohms a cut)
    per contact, from the extract section of the default technology."""
    with open(TECH) as f:
        text = f.read()
    start = text.index("\nextract\n")
    section = text[start:text.index("\nend\n", start)]
    sheet, contact, rscale = {}, {}, 1
    for line in section.split("\n"):
        w = line.split()
        if not w:
            continue
        if w[0] == "rscale":
            rscale = int(w[1])
    for line in section.split("\n"):
        w = line.split()
        if len(w) == 3 and w[0] == "resist":
            for t in w[1].split(","):
                sheet[t] = int(w[2]) / 1000.0
        elif len(w) == 4 and w[0] == "contact":
            for t in w[1].split(","):
                contact[t] = (int(w[2]), int(w[3]) / 1000.0)
    assert rscale == 1000
    return sheet, contact


SHEET, CONTACT = tech_values()


def contact_ohms(kind, w=4, h=4):
    area, ohms = CONTACT[kind]
    return ohms / max(w * h // area, 1)


# ---- layouts ----

class Layout:
    def __init__(self):
        self.rects = {}
        self.labels = []

    def add(self, layer, x0, y0, x1, y1):
        self.rects.setdefault(layer, []).append((x0, y0, x1, y1))
        return self

    def label(self, layer, x0, y0, x1, y1, text):
        self.labels.append((layer, x0, y0, x1, y1, text))
        return self

    def drive(self, layer, x, y, name):
        """A named net driven at a point."""
        self.label(layer, x, y, x, y, "res:drive@")
        return self.label(layer, x, y, x + 1, y + 1, name)

    def nfet(self, x0, y0, x1, y1, vertical=True, kind="nfet", diff="ndiff"):
        """A transistor; its diffusion on the sides across the gate's
        current path is left to the caller, the gate overhang added:
        vertical gates run in y (poly above and below)."""
        self.add(kind, x0, y0, x1, y1)
        if vertical:
            self.add("poly", x0, y0 - 2, x1, y0).add("poly", x0, y1, x1, y1 + 2)
        else:
            self.add("poly", x0 - 2, y0, x0, y1).add("poly", x1, y0, x1 + 2, y1)
        return self

    def text(self):
        out = ["zamix", "tech scmos", "timestamp 100"]
        for layer, rects in self.rects.items():
            out.append("<< %s >>" % layer)
            out += ["rect %d %d %d %d" % r for r in rects]
        if self.labels:
            out.append("<< labels >>")
            out += ["rlabel %s %d %d %d %d 1 %s" % l for l in self.labels]
        out.append("<< end >>")
        return "\n".join(out) + "\n"


# ---- the network written ----

class Network:
    """The nodes and resistors of a .res.ext patch."""

    def __init__(self, path):
        self.cell = read_ext(path)
        self.nodes = {n: (x, y) for n, _, x, y in self.cell.get("rnodes", [])}
        self.resist = self.cell.get("resist", [])
        self.fets = self.cell["fets"]

    def at(self, x, y):
        names = [n for n, p in self.nodes.items() if p == (x, y)]
        assert len(names) == 1, ("no single node at", x, y, self.nodes)
        return names[0]

    def terminal(self, fx, fy, of):
        """The node a transistor (by its corner) has on the net of node `of`."""
        group = self.component(of)
        for _, x, y, gate, terms, _, _ in self.fets:
            if (x, y) == (fx, fy):
                on = [n for n in [gate] + terms if n in group]
                assert on, ("transistor at", fx, fy, "is not on the net of", of)
                return on[0]
        raise AssertionError("no transistor at %d %d" % (fx, fy))

    def component(self, name):
        uf = ext2sim.UnionFind()
        for a, b, _ in self.resist:
            uf.union(a, b)
        root = uf.find(name)
        return {n for n in self.nodes if uf.find(n) == root}

    def resistance(self, a, b):
        return effective(self.resist, [(a, b)])[0]


def effective(resistors, pairs):
    """The resistance between each pair of nodes of a resistor network (a
    resistor written as 0 ohms is a short)."""
    uf = ext2sim.UnionFind()
    for a, b, r in resistors:
        uf.add(a), uf.add(b)
        if r == 0:
            uf.union(a, b)
    names = sorted({uf.find(n) for n in uf.up})
    index = {n: i for i, n in enumerate(names)}
    lap = np.zeros((len(names), len(names)))
    for a, b, r in resistors:
        i, j = index[uf.find(a)], index[uf.find(b)]
        if r == 0 or i == j:
            continue
        g = 1.0 / r
        lap[i, i] += g
        lap[j, j] += g
        lap[i, j] -= g
        lap[j, i] -= g
    # Only the part of the network joined to the pair counts.
    joined = ext2sim.UnionFind()
    for a, b, _ in resistors:
        joined.union(uf.find(a), uf.find(b))
    out = []
    for a, b in pairs:
        i, j = index[uf.find(a)], index[uf.find(b)]
        if i == j:
            out.append(0.0)
            continue
        part = joined.find(uf.find(b))
        keep = [k for k in range(len(names)) if k != j and joined.find(names[k]) == part]
        sub = lap[np.ix_(keep, keep)]
        rhs = np.zeros(len(keep))
        rhs[keep.index(i)] = 1.0
        v = np.linalg.solve(sub, rhs)
        out.append(v[keep.index(i)])
    return out


# ---- the mesh ----

class Mesh:
    """Squares of 1/s lambda of each conducting layer, joined to their
    neighbours of the same layer through the layer's sheet resistance;
    contacts join two layers over their area; terminals are lines, each
    square beside the line joined to the terminal through half a square."""

    def __init__(self, s=2):
        self.s = s
        self.index = {}
        self.rho = {}
        self.links = []

    def _id(self, key):
        if key not in self.index:
            self.index[key] = len(self.index)
        return self.index[key]

    def layer(self, name, rect, rho):
        x0, y0, x1, y1 = (v * self.s for v in rect)
        for i in range(x0, x1):
            for j in range(y0, y1):
                self._id((name, i, j))
                self.rho[(name, i, j)] = rho
        return self

    def contact(self, a, b, rect, ohms):
        x0, y0, x1, y1 = (v * self.s for v in rect)
        cells = [(i, j) for i in range(x0, x1) for j in range(y0, y1)]
        for i, j in cells:
            self.links.append((self._id((a, i, j)), self._id((b, i, j)), 1.0 / ohms / len(cells)))
        return self

    def terminal(self, name, layer, seg):
        """A line (x0 == x1 or y0 == y1) held at one potential: every square
        of the layer beside it, on either side, joins it through half its
        sheet resistance."""
        x0, y0, x1, y1 = (v * self.s for v in seg)
        t = self._id(("terminal", name))
        if x0 == x1:
            beside = [(i, j) for i in (x0 - 1, x0) for j in range(y0, y1)]
        else:
            beside = [(i, j) for j in (y0 - 1, y0) for i in range(x0, x1)]
        found = 0
        for i, j in beside:
            key = (layer, i, j)
            if key in self.index:
                self.links.append((t, self.index[key], 2.0 / self.rho[key]))
                found += 1
        assert found, ("terminal", name, "touches no", layer)
        return self

    def resistances(self, pairs):
        if not getattr(self, "joined", False):
            self._join()
        return self._pairs(pairs)

    def _join(self):
        self.joined = True
        for key in list(self.index):
            if key[0] == "terminal":
                continue
            name, i, j = key
            for di, dj in ((1, 0), (0, 1)):
                other = (name, i + di, j + dj)
                if other in self.index:
                    g = 1.0 / ((self.rho[key] + self.rho[other]) / 2.0)
                    self.links.append((self.index[key], self.index[other], g))

    def _pairs(self, pairs):
        # One terminal held at 0, unit current into each other one in turn:
        # R(a, b) = V(a, a) + V(b, b) - 2 V(a, b).
        n = len(self.index)
        rows, cols, vals = [], [], []
        diag = np.zeros(n)
        for a, b, g in self.links:
            rows += [a, b]
            cols += [b, a]
            vals += [-g, -g]
            diag[a] += g
            diag[b] += g
        rows, cols, vals = np.array(rows), np.array(cols), np.array(vals)
        names = sorted({t for p in pairs for t in p})
        ground = self.index[("terminal", names[0])]
        ids = {t: self.index[("terminal", t)] for t in names}
        volts = {names[0]: np.zeros(n)}
        for t in names[1:]:
            volts[t] = self._solve(n, rows, cols, vals, diag, ids[t], ground)
        return [volts[a][ids[a]] + volts[b][ids[b]] - 2 * volts[a][ids[b]] for a, b in pairs]

    @staticmethod
    def _solve(n, rows, cols, vals, diag, ia, ib):
        # Unit current in at a, out at b held at 0: conjugate gradients with
        # a diagonal preconditioner on the Laplacian less b's row and column.
        mask = np.ones(n, bool)
        mask[ib] = False
        keep = (rows != ib) & (cols != ib)
        r_, c_, v_ = rows[keep], cols[keep], vals[keep]

        def apply(x):
            y = diag * x
            y += np.bincount(r_, weights=v_ * x[c_], minlength=n)
            y[~mask] = 0
            return y

        rhs = np.zeros(n)
        rhs[ia] = 1.0
        x = np.zeros(n)
        r = rhs.copy()
        inv = np.where(mask, 1.0 / np.where(diag > 0, diag, 1), 0)
        z = inv * r
        p = z.copy()
        rz = r @ z
        for _ in range(200000):
            ap = apply(p)
            alpha = rz / (p @ ap)
            x += alpha * p
            r -= alpha * ap
            if np.sqrt(r @ r) < 1e-12:
                break
            z = inv * r
            rz2 = r @ z
            p = z + (rz2 / rz) * p
            rz = rz2
        return x


# ---- the tests ----

@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class ResisCase(ZamixCase):

    def zamix_lines(self, *lines):
        r = self.zamix("".join(":%s\n" % l for l in lines) + ":quit\n")
        self.assertEqual(r.status, 0, r)
        self.assertIn(BANNER_END, r.out, r)
        r.after = r.out.split(BANNER_END, 1)[1]
        return r

    def extract(self, layout, name="c"):
        self.write(name + ".zmx", layout.text())
        r = self.zamix_lines("load " + name, "extract all")
        self.assertNotIn("rror", r.err, r)
        ext2sim.convert(self.cwd, name)

    def extresist(self, *lines, name="c"):
        r = self.zamix_lines("load " + name, "box 0 0 1 1", *lines)
        self.assertNotIn("botched", r.err, r)
        for finding in ("Unreached", "Stray", "Starting node not found", "Nothing written"):
            self.assertNotIn(finding, r.err, r)
        return r

    def read(self, name):
        with open(os.path.join(self.cwd, name)) as f:
            return f.read()

    def network(self, name="c"):
        return Network(os.path.join(self.cwd, name + ".res.ext"))


class Wires(ResisCase):

    def test_straight_wires_are_sheet_times_squares(self):
        # One net a wire, driven at its left end, ending in a transistor's
        # terminal (diffusion), its gate (poly) or, for the metals, in the
        # contacts down to a diffusion terminal.
        lay = Layout()
        cases = []
        y = 0
        for layer, length, width in [("ndiff", 40, 4), ("ndiff", 130, 4), ("ndiff", 90, 7),
                                     ("pdiff", 30, 4), ("pdiff", 75, 6), ("poly", 60, 2),
                                     ("poly", 200, 3), ("metal1", 2000, 4),
                                     ("metal1", 5000, 8), ("metal2", 3000, 4),
                                     ("metal2", 4000, 6), ("metal3", 3000, 4),
                                     ("metal3", 6000, 8)]:
            name = "w%d" % len(cases)
            lay.add(layer, 0, y, length, y + width).drive(layer, 0, y, name)
            if layer in ("ndiff", "pdiff"):
                fet = "nfet" if layer == "ndiff" else "pfet"
                lay.nfet(length, y, length + 2, y + width, kind=fet, diff=layer)
                lay.add(layer, length + 2, y, length + 6, y + width)
                want = SHEET[layer] * length / width
                corner = (length, y)
            elif layer == "poly":
                # Into a gate across a vertical diffusion 4 wide: the gate's
                # node is at the transistor's middle, 2 further.
                lay.add("nfet", length, y, length + 4, y + width)
                lay.add("ndiff", length, y - 4, length + 4, y).add("ndiff", length, y + width,
                                                                    length + 4, y + width + 4)
                lay.add("poly", length + 4, y, length + 6, y + width)
                want = SHEET["poly"] * (length + 2) / width
                corner = (length, y)
            else:
                # A 4 x 4 contact stack at the wire's end, centred in it.
                cy = y + (width - 4) // 2
                end = length
                want = SHEET[layer] * (length - 2) / width
                if layer == "metal3":
                    lay.add("m3c", end - 4, cy, end, cy + 4)
                    lay.add("metal2", end - 4, cy, end + 8, cy + 4)
                    want += contact_ohms("m3c") + SHEET["metal2"] * 8 / 4
                    end += 8
                if layer in ("metal2", "metal3"):
                    lay.add("m2c", end - 4, cy, end, cy + 4)
                    want += contact_ohms("m2c")
                lay.add("ndc", end - 4, cy, end, cy + 4).add("metal1", end - 4, cy, end, cy + 4)
                lay.nfet(end, cy, end + 2, cy + 4).add("ndiff", end + 2, cy, end + 6, cy + 4)
                want += contact_ohms("ndc") + SHEET["ndiff"] * 2 / 4
                corner = (end, cy)
            cases.append((name, layer, length, width, (0, y), corner, want))
            y += 20
        self.extract(lay)
        r = self.extresist("extresist")
        net = self.network()
        for name, layer, length, width, drive, corner, want in cases:
            with self.subTest(layer=layer, length=length, width=width):
                origin = net.at(*drive)
                got = net.resistance(origin, net.terminal(*corner, origin))
                # Each piece loses under a milliohm, the line under an ohm.
                self.assertLessEqual(got, want + 1e-9)
                self.assertGreater(got, want - 1.01)
        self.assertIn("Nets output: ", r.err)


class Shapes(ResisCase):
    """Shapes whose current does not run straight, against the mesh."""

    def compare(self, lay, mesh, kept):
        """kept: (mesh terminal, how to find the node in the network)."""
        self.extract(lay)
        self.extresist("extresist")
        net = self.network()
        origin = net.at(*kept[0][1])
        nodes = [origin] + [net.terminal(*where, origin) for _, where in kept[1:]]
        pairs = [(i, j) for i in range(len(kept)) for j in range(i + 1, len(kept))]
        got = effective(net.resist, [(nodes[i], nodes[j]) for i, j in pairs])
        want = mesh.resistances([(kept[i][0], kept[j][0]) for i, j in pairs])
        for (i, j), g, w in zip(pairs, got, want):
            with self.subTest(pair=(kept[i][0], kept[j][0])):
                self.assertLess(abs(g - w), TOLERANCE * w + 1.0, (g, w))
        return got, want

    def test_L_and_T_of_diffusion(self):
        nd = SHEET["ndiff"]
        # An L: a foot 6 high, an arm 6 wide rising 60 into a transistor.
        lay = Layout().add("ndiff", 0, 0, 60, 6).add("ndiff", 54, 6, 60, 66)
        lay.drive("ndiff", 0, 0, "l").nfet(54, 66, 60, 68, vertical=False)
        lay.add("ndiff", 54, 68, 60, 72)
        mesh = Mesh().layer("nd", (0, 0, 60, 6), nd).layer("nd", (54, 6, 60, 66), nd)
        mesh.terminal("o", "nd", (0, 0, 0, 6)).terminal("t", "nd", (54, 66, 60, 66))
        self.compare(lay, mesh, [("o", (0, 0)), ("t", (54, 66))])

        # A T: a bar 8 high, a stem 4 wide; transistors at the bar's right
        # end and at the stem's top.
        lay = Layout().add("ndiff", 0, 0, 100, 8).add("ndiff", 40, 8, 44, 70)
        lay.drive("ndiff", 0, 0, "t").nfet(100, 0, 102, 8).add("ndiff", 102, 0, 106, 8)
        lay.nfet(40, 70, 44, 72, vertical=False).add("ndiff", 40, 72, 44, 76)
        mesh = Mesh().layer("nd", (0, 0, 100, 8), nd).layer("nd", (40, 8, 44, 70), nd)
        mesh.terminal("o", "nd", (0, 0, 0, 8)).terminal("a", "nd", (100, 0, 100, 8))
        mesh.terminal("b", "nd", (40, 70, 44, 70))
        self.compare(lay, mesh, [("o", (0, 0)), ("a", (100, 0)), ("b", (40, 70))])

    def test_wire_with_contacts_transistors_and_a_gate(self):
        # Metal1 from the driving point to a diffusion contact, diffusion on
        # to a transistor; halfway a branch of metal down through a poly
        # contact to a poly line that gates a second transistor.
        m1, nd, po = SHEET["metal1"], SHEET["ndiff"], SHEET["poly"]
        lay = Layout().add("metal1", 0, 0, 1200, 4).drive("metal1", 0, 0, "m")
        lay.add("ndc", 1196, 0, 1200, 4).add("ndiff", 1196, 0, 1240, 4)
        lay.nfet(1240, 0, 1242, 4).add("ndiff", 1242, 0, 1246, 4)
        lay.add("metal1", 600, -40, 604, 0).add("pc", 600, -44, 604, -40)
        lay.add("metal1", 600, -44, 604, -40).add("poly", 600, -64, 604, -40)
        lay.add("nfet", 600, -68, 604, -64).add("poly", 600, -70, 604, -68)
        lay.add("ndiff", 596, -68, 600, -64).add("ndiff", 604, -68, 608, -64)
        mesh = Mesh().layer("m1", (0, 0, 1200, 4), m1).layer("m1", (600, -44, 604, 0), m1)
        mesh.layer("nd", (1196, 0, 1240, 4), nd)
        mesh.contact("m1", "nd", (1196, 0, 1200, 4), contact_ohms("ndc"))
        mesh.layer("po", (600, -68, 604, -40), po)
        mesh.contact("m1", "po", (600, -44, 604, -40), contact_ohms("pc"))
        mesh.terminal("o", "m1", (0, 0, 0, 4)).terminal("t", "nd", (1240, 0, 1240, 4))
        # The gate's node: the transistor's middle line across the current.
        mesh.terminal("g", "po", (600, -66, 604, -66))
        self.compare(lay, mesh, [("o", (0, 0)), ("t", (1240, 0)), ("g", (600, -68))])

    def test_simplification_keeps_every_kept_pair(self):
        # A ring of metal with three diffusion taps through contacts and a
        # ladder of rungs: loops, series and parallel paths, triangles.
        m1, nd = SHEET["metal1"], SHEET["ndiff"]
        ring = [(0, 0, 1000, 4), (0, 200, 1000, 204), (0, 4, 4, 200), (996, 4, 1000, 200),
                (250, 4, 254, 200), (500, 4, 504, 200), (750, 4, 754, 200)]
        lay = Layout().drive("metal1", 0, 0, "ring")
        mesh = Mesh(s=1)
        for rect in ring:
            lay.add("metal1", *rect)
            mesh.layer("m1", rect, m1)
        kept = [("o", (0, 0))]
        mesh.terminal("o", "m1", (0, 0, 0, 4))
        for i, (x, y) in enumerate([(500, 204), (996, 100), (125, 204)]):
            # A contact under the metal, diffusion out to a transistor.
            if y == 204:
                lay.add("metal1", x, 204, x + 4, 208).add("ndc", x, 204, x + 4, 208)
                lay.add("ndiff", x, 204, x + 4, 240).nfet(x, 240, x + 4, 242, vertical=False)
                lay.add("ndiff", x, 242, x + 4, 246)
                mesh.layer("m1", (x, 204, x + 4, 208), m1).layer("nd", (x, 204, x + 4, 240), nd)
                mesh.contact("m1", "nd", (x, 204, x + 4, 208), contact_ohms("ndc"))
                mesh.terminal("t%d" % i, "nd", (x, 240, x + 4, 240))
                kept.append(("t%d" % i, (x, 240)))
            else:
                lay.add("metal1", 1000, y, 1004, y + 4).add("ndc", 1000, y, 1004, y + 4)
                lay.add("ndiff", 1000, y, 1040, y + 4).nfet(1040, y, 1042, y + 4)
                lay.add("ndiff", 1042, y, 1046, y + 4)
                mesh.layer("m1", (1000, y, 1004, y + 4), m1).layer("nd", (1000, y, 1040, y + 4), nd)
                mesh.contact("m1", "nd", (1000, y, 1004, y + 4), contact_ohms("ndc"))
                mesh.terminal("t%d" % i, "nd", (1040, y, 1040, y + 4))
                kept.append(("t%d" % i, (1040, y)))
        got, want = self.compare(lay, mesh, kept)
        # The network written is smaller than the layout's breakpoints:
        # 4 kept nodes and what the loops need.
        net = self.network()
        self.assertLess(len(net.nodes), 20, net.nodes)
        # Without simplification the exact reductions alone give the same.
        self.extresist("extresist simplify off", "extresist")
        plain = self.network()
        origin = plain.at(0, 0)
        nodes = [origin] + [plain.terminal(*w, origin) for _, w in kept[1:]]
        again = effective(plain.resist, [(nodes[i], nodes[j]) for i in range(4)
                                         for j in range(i + 1, 4)])
        for g, a in zip(got, again):
            self.assertAlmostEqual(g, a, delta=1.0)

    def test_simplification_stays_within_its_threshold(self):
        # A diffusion wire driven by a transistor of 5 kohm, with taps of
        # 30, 60 and 90 ohms to transistors every 100: at tolerance 100
        # the limit is 50 ohms, and what is folded away is below it.
        lay = Layout().add("ndiff", -10, 0, -2, 4).nfet(-2, 0, 0, 4)
        lay.add("ndiff", 0, 0, 800, 4).label("ndiff", 0, 0, 2, 4, "long")
        lay.nfet(800, 0, 802, 4).add("ndiff", 802, 0, 806, 4)
        nd = SHEET["ndiff"]
        mesh = Mesh(s=1).layer("nd", (0, 0, 800, 4), nd).terminal("o", "nd", (0, 0, 0, 4))
        mesh.terminal("e", "nd", (800, 0, 800, 4))
        kept = [("e", (800, 0))]
        for i, x in enumerate(range(100, 800, 100)):
            h = 4 + (i % 3) * 4
            lay.add("ndiff", x, 4, x + 4, 4 + h).nfet(x, 4 + h, x + 4, 6 + h, vertical=False)
            lay.add("ndiff", x, 6 + h, x + 4, 10 + h)
            mesh.layer("nd", (x, 4, x + 4, 4 + h), nd).terminal("t%d" % i, "nd",
                                                                  (x, 4 + h, x + 4, 4 + h))
            kept.append(("t%d" % i, (x, 4 + h)))
        self.extract(lay)
        want = mesh.resistances([("o", k) for k, _ in kept])
        sizes = []
        for tolerance, allowance in (("1000000", 0), ("100", 50)):
            self.extresist("extresist tolerance " + tolerance, "extresist all")
            net = self.network()
            origin = net.at(0, 2)
            got = effective(net.resist, [(origin, net.terminal(*w, origin)) for _, w in kept])
            for (k, _), g, w in zip(kept, got, want):
                with self.subTest(tolerance=tolerance, node=k):
                    self.assertLess(abs(g - w), TOLERANCE * w + allowance + 1.0, (g, w))
            sizes.append(len(net.component(origin)))
        self.assertLess(sizes[1], sizes[0])


class Patch(ResisCase):

    def test_patch_reads_back_whole(self):
        # A hierarchy: a child cell's metal wire, driven at a point of the
        # parent's metal that meets it, reaching through the parent's
        # contact and diffusion a transistor; a driven diffusion net of the
        # parent's own.  The patch checked against the flattened extraction.
        child = Layout().add("metal1", 0, 0, 300, 4).label("metal1", 100, 0, 102, 4, "mid")
        self.write("kid.zmx", child.text())
        top = Layout().add("metal1", -40, 0, 0, 4).drive("metal1", -40, 0, "bus")
        top.add("ndc", 296, 0, 300, 4).add("metal1", 296, 0, 300, 4)
        top.add("ndiff", 296, 0, 320, 4).nfet(320, 0, 322, 4).add("ndiff", 322, 0, 330, 4)
        top.add("ndiff", -40, 20, -20, 24).nfet(-20, 20, -18, 24).add("ndiff", -18, 20, 200, 24)
        top.label("ndiff", 100, 20, 102, 24, "long").nfet(200, 20, 202, 24)
        top.add("ndiff", 202, 20, 206, 24)
        text = top.text().replace("<< end >>\n", "use kid u1\ntimestamp 100\n"
                                  "transform 1 0 0 0 1 0\nbox 0 0 300 4\n<< end >>\n")
        self.write("c.zmx", text)
        self.zamix_lines("load c", "extract all")
        ext2sim.convert(self.cwd, "c")
        before = self.read("c.ext")
        self.extresist("extresist lumped", "extresist all")
        self.assertEqual(self.read("c.ext"), before)
        uf, nodes, fets, _, _, _, _ = ext2sim.flatten(self.cwd, "c")
        patch = read_ext(os.path.join(self.cwd, "c.res.ext"))
        killed = set(patch["killnode"])
        added = {n for n, _, _, _ in patch["rnodes"]}
        self.assertIn("bus", killed)
        self.assertIn("long", killed)
        for name in killed:
            self.assertIn(name, uf.up, name)
        self.assertTrue(added.isdisjoint(uf.up))
        for a, b, ohms in patch["resist"]:
            self.assertIn(a, added)
            self.assertIn(b, added)
            self.assertGreaterEqual(ohms, 0)
        ext_fets = {(f["type"], f["x"], f["y"]) for f in fets}
        dead = {uf.find(k) for k in killed}
        for ftype, x, y, gate, terms, subs, _ in patch["fets"]:
            self.assertIn((ftype, x, y), ext_fets)
            for t in [gate] + terms:
                self.assertTrue(t in added or (t in uf.up and uf.find(t) not in dead), t)
        # Through the hierarchy: metal from the driving point to the
        # contact's middle, the contact, diffusion on to the transistor.
        net = Network(os.path.join(self.cwd, "c.res.ext"))
        origin = net.at(-40, 0)
        want = (SHEET["metal1"] * 338 / 4 + contact_ohms("ndc") + SHEET["ndiff"] * 22 / 4)
        got = net.resistance(origin, net.terminal(320, 0, origin))
        self.assertLessEqual(got, want + 1e-9)
        self.assertGreater(got, want - 1.01)
        lump = self.read("c.res.lump")
        self.assertRegex(lump, r"(?m)^R bus -?\d+$")
        self.assertRegex(lump, r"(?m)^R long -?\d+$")


class Options(ResisCase):

    def inverter_chain(self):
        # A driven diffusion wire (driver resistance 10000 * 2 / 4 = 5 kohm)
        # into a transistor 200 squares on, and a metal net driven at a point.
        lay = Layout().add("ndiff", -10, 0, -2, 4).nfet(-2, 0, 0, 4)
        lay.add("ndiff", 0, 0, 800, 4).label("ndiff", 0, 0, 2, 4, "long")
        lay.nfet(800, 0, 802, 4).add("ndiff", 802, 0, 806, 4)
        lay.add("metal1", 0, 20, 3000, 24).drive("metal1", 0, 20, "bus")
        lay.add("ndc", 2996, 20, 3000, 24).add("ndiff", 2996, 20, 3010, 24)
        lay.nfet(3010, 20, 3012, 24).add("ndiff", 3012, 20, 3016, 24)
        self.extract(lay)

    def test_options_and_their_files(self):
        self.inverter_chain()
        r = self.extresist("extresist")
        self.assertIn("Adding  bus; Tnew = ", r.err)
        written = self.read("c.res.ext")
        self.assertIn('killnode "bus"\n', written)
        # The driven wire: 200 squares of 30 ohms behind the driver's 5
        # kohm; at tolerance 1 its delay must be twice the driver's alone to
        # be written, and it is 1.6 times.
        self.assertNotIn('killnode "long"', written)
        self.assertFalse(os.path.exists(os.path.join(self.cwd, "c.res.lump")))
        # Tolerance 2 asks for 1.5 times; silent keeps the report back.
        r = self.extresist("extresist tolerance 2", "extresist silent", "extresist")
        self.assertNotIn("Adding", r.err)
        self.assertIn('killnode "long"', self.read("c.res.ext"))
        # A net judged not worth writing still gets its lumped value.
        r = self.extresist("extresist lumped", "extresist")
        self.assertNotIn('killnode "long"', self.read("c.res.ext"))
        self.assertRegex(self.read("c.res.lump"), r"(?m)^R long \d+$")
        # Lumped values on, the patch off.
        os.remove(os.path.join(self.cwd, "c.res.ext"))
        r = self.extresist("extresist extout off", "extresist lumped", "extresist all")
        self.assertFalse(os.path.exists(os.path.join(self.cwd, "c.res.ext")))
        lump = self.read("c.res.lump")
        self.assertRegex(lump, r"(?m)^R bus \d+$")
        self.assertRegex(lump, r"(?m)^R long \d+$")
        # Skipping metal1 leaves the metal net's copy nothing beyond its start.
        r = self.extresist("extresist skip metal1", "extresist all")
        net = self.network()
        self.assertNotIn("bus", {n.split(".")[0] for n in net.nodes})
        r = self.extresist("extresist skip metal1", "extresist skip", "extresist all")
        self.assertIn("bus", {n.split(".")[0] for n in self.network().nodes})

    def test_box_lists_one_net(self):
        self.inverter_chain()
        r = self.zamix_lines("load c", "box 0 1 0 1", "extresist box ndiff")
        # The driven wire from the box's corner to the transistor at 800;
        # a transistor at each end.
        self.assertRegex(r.after, r"r \(0,1\) \(800,2\) r=%d\n" % (30000 * 800 // 4))
        self.assertEqual(len(re.findall(r"(?m)^t w 4 l 2 ", r.after)), 2, r.after)
        self.assertFalse(os.path.exists(os.path.join(self.cwd, "c.res.ext")))

    def test_driver_choice_and_the_tolerance(self):
        # Hand-made netlists over one layout: parallel drivers combine, a
        # lumped resistance at the limit is not taken, one above it is.
        self.inverter_chain()
        sim = self.read("c.sim")
        fet = [l for l in sim.split("\n") if l.startswith("n ") and " long " in l
               and l.split()[6] == "-2"][0].split()
        others = [l for l in sim.split("\n") if not l.startswith("R ")]
        cases = [
            # one driver of 100 ohms (L/W = 1/100), net resistance 100: no
            (["n %s %s %s 1 100 %s %s" % (fet[1], fet[2], fet[3], fet[6], fet[7])], 100, 0),
            (["n %s %s %s 1 100 %s %s" % (fet[1], fet[2], fet[3], fet[6], fet[7])], 101, 1),
            # two of 200 in parallel: 100 again
            (["n %s %s %s 1 50 %s %s" % (fet[1], fet[2], fet[3], fet[6], fet[7])] * 2, 100, 0),
            (["n %s %s %s 1 50 %s %s" % (fet[1], fet[2], fet[3], fet[6], fet[7])] * 2, 101, 1),
        ]
        for fets, ohms, taken in cases:
            with self.subTest(fets=len(fets), ohms=ohms):
                lines = [l for l in others if not (l.startswith("n ") and l.split()[6] == "-2")]
                self.write("c.sim", "\n".join(lines + fets + ["R long %d" % ohms]) + "\n")
                r = self.extresist("extresist")
                got = "killnode \"long\"" in self.read("c.res.ext")
                self.assertEqual(got, bool(taken), r.err)

    def test_supply_nets_are_left_alone(self):
        lay = Layout()
        for i, name in enumerate(["Vdd", "gnd!", "xGND", "keep", "clk!"]):
            y = 20 * i
            lay.add("metal1", 0, y, 400, y + 4).drive("metal1", 0, y, name)
            lay.add("ndc", 396, y, 400, y + 4).add("ndiff", 396, y, 410, y + 4)
            lay.nfet(410, y, 412, y + 4).add("ndiff", 412, y, 416, y + 4)
        self.extract(lay)
        r = self.extresist("extresist all")
        killed = set(read_ext(os.path.join(self.cwd, "c.res.ext"))["killnode"])
        self.assertIn("keep", killed)
        self.assertTrue(killed.isdisjoint({"Vdd", "gnd!", "xGND"}), killed)
        # A global name is killed as it is; its pieces are named without
        # its "!".
        self.assertIn("clk!", killed)
        names = {n for n, _, _, _ in read_ext(os.path.join(self.cwd, "c.res.ext"))["rnodes"]}
        self.assertTrue({"clk.n0", "clk.t0"} <= names, names)
        # Forced, a supply net is extracted.
        with open(os.path.join(self.cwd, "c.sim"), "a") as f:
            f.write("A Vdd res:force\n")
        r = self.extresist("extresist all")
        self.assertIn("Vdd", read_ext(os.path.join(self.cwd, "c.res.ext"))["killnode"])


class Faults(ResisCase):

    def two_nets(self):
        lay = Layout()
        for i, name in enumerate(["a", "b"]):
            y = 20 * i
            lay.add("metal1", 0, y, 500, y + 4).drive("metal1", 0, y, name)
            lay.add("ndc", 496, y, 500, y + 4).add("ndiff", 496, y, 510, y + 4)
            lay.nfet(510, y, 512, y + 4).add("ndiff", 512, y, 516, y + 4)
        self.extract(lay)

    def killed(self):
        return read_ext(os.path.join(self.cwd, "c.res.ext")).get("killnode", [])

    def test_input_faults_cost_only_their_own_lines(self):
        self.two_nets()
        ext = self.read("c.ext")
        sim = self.read("c.sim")
        nodes = self.read("c.nodes")
        # A line the reader does not know and a transistor line cut short.
        self.write("c.sim", sim + "x what is this\nn a b\n")
        r = self.extresist("extresist")
        self.assertIn("Error in sim file x\n", r.err)
        self.assertIn("error in input file:\n", r.err)
        self.assertEqual(sorted(self.killed()), ["a", "b"])
        # Values that are no numbers: each line is refused, and no "nan"
        # or "inf" reaches the patch.
        fet = [l for l in sim.split("\n") if l.startswith("n ")][0].split()
        for bad, message in (("C a GND nan", "Bad Capacitor\nError in sim file C\n"),
                             ("R b inf", "Bad Resistor\nError in sim file R\n"),
                             (" ".join(fet[:5] + ["nan"] + fet[6:]),
                              "error in input file:\nError in sim file n\n")):
            with self.subTest(line=bad):
                self.write("c.sim", bad + "\n" + sim)
                r = self.extresist("extresist all")
                self.assertIn(message, r.err)
                patch = self.read("c.res.ext")
                self.assertNotRegex(patch, r"(?i)\b(nan|inf)\b")
                self.assertLessEqual({"a", "b"}, set(self.killed()))
        # A net the node file does not place, and one it places on nothing.
        self.write("c.sim", sim)
        lines = nodes.split("\n")
        self.write("c.nodes", "\n".join(l for l in lines if not l.startswith("N a ")))
        r = self.zamix_lines("load c", "box 0 0 1 1", "extresist")
        self.assertIn("Node a is not in the c.nodes file\n", r.err)
        self.assertEqual(self.killed(), ["b"])
        self.write("c.nodes", "\n".join(re.sub(r"^N a \S+ \S+", "N a 90000 90000", l)
                                        for l in lines))
        r = self.zamix_lines("load c", "box 0 0 1 1", "extresist")
        self.assertIn("Error in extracting node a\n", r.err)
        self.assertEqual(self.killed(), ["b"])
        # A net whose delay cannot be computed (the netlist gives it a
        # capacitance of -1) fails the writer's check, an internal error:
        # reported once, nothing written for it, and the run ends there.
        self.write("c.nodes", nodes)
        self.assertRegex(sim, r"(?m)^C a GND \S+$")
        self.write("c.sim", re.sub(r"(?m)^C a GND \S+$", "C a GND -1", sim))
        r = self.zamix_lines("load c", "box 0 0 1 1", "extresist all")
        self.assertIn("Nothing written for node a: its resistor network is inconsistent\n", r.err)
        self.assertEqual(r.err.count("botched"), 1)
        self.assertIn("Resistance extraction stopped after node a.\n", r.err)
        self.assertNotIn("a", self.killed())
        # The extraction file itself is never written.
        self.assertEqual(self.read("c.ext"), ext)

    def test_a_patch_that_cannot_be_written_whole_is_removed(self):
        # Cut short, the patch would kill nets it never adds again.
        self.two_nets()

        proc = self.zamix_file_limit(":load c\n:box 0 0 1 1\n:extresist lumped\n:extresist all\n"
                                     ":quit\n", 20)
        self.assertIn("I/O error in writing file c.res.ext; it was removed.\n", proc.err, proc)
        self.assertIn("I/O error in writing file c.res.lump; it was removed.\n", proc.err)
        self.assertFalse(os.path.exists(os.path.join(self.cwd, "c.res.ext")))
        self.assertFalse(os.path.exists(os.path.join(self.cwd, "c.res.lump")))
        # Written whole, both stay.
        self.extresist("extresist lumped", "extresist all")
        self.assertLessEqual({"a", "b"}, set(self.killed()))
        self.assertRegex(self.read("c.res.lump"), r"(?m)^R a \d+$")
        self.assertGreater(os.path.getsize(os.path.join(self.cwd, "c.res.lump")), 20)

    def test_missing_files(self):
        r = self.zamix_lines("box 0 0 1 1", "extresist")
        self.assertIn("Cannot open file (UNNAMED).sim\n", r.err)
        self.assertEqual(sorted(os.listdir(self.cwd)), ["flock_list"])


class Random(ResisCase):

    def check_patch(self):
        """Every resistor of the patch joins nodes it adds."""
        patch = read_ext(os.path.join(self.cwd, "c.res.ext"))
        added = {n for n, _, _, _ in patch.get("rnodes", [])}
        for a, b, _ in patch.get("resist", []):
            self.assertIn(a, added)
            self.assertIn(b, added)

    def clear(self):
        for path in os.listdir(self.cwd):
            if path.startswith("c."):
                os.remove(os.path.join(self.cwd, path))

    def test_random_routing_never_breaks_a_network(self):
        # Bounded: random wires of metal1, metal2 and poly with contacts and
        # transistors on diffusion stubs; every net driven or driving.
        rng = random.Random(40)
        for round_ in range(10):
            with self.subTest(round=round_):
                lay = Layout()
                for k in range(8):
                    x, y = rng.randrange(0, 200, 2), 40 * k
                    layer = rng.choice(["metal1", "metal2", "poly", "ndiff"])
                    w = rng.choice([2, 3, 4]) if layer in ("poly", "ndiff") else 4
                    length = rng.randrange(20, 300, 2)
                    lay.add(layer, x, y, x + length, y + w).drive(layer, x, y, "n%d" % k)
                    # Branches and jogs of the same layer.
                    for _ in range(rng.randrange(0, 4)):
                        bx = rng.randrange(x, x + length - 4, 2)
                        lay.add(layer, bx, y, bx + 4, y + rng.randrange(6, 30))
                    if layer == "metal2":
                        lay.add("m2c", x + length - 4, y, x + length, y + 4)
                        lay.add("metal1", x + length - 4, y, x + length + 20, y + 4)
                        layer, x, length = "metal1", x + length - 4, 24
                    if layer == "metal1":
                        lay.add("ndc", x + length - 4, y, x + length, y + 4)
                        lay.add("ndiff", x + length - 4, y, x + length + 10, y + 4)
                        layer, x, length, w = "ndiff", x + length - 4, 14, 4
                    if layer == "ndiff" and rng.random() < 0.5:
                        # Driven by a transistor at its left end instead.
                        lay.labels = [l for l in lay.labels if l[1:3] != (x, y)]
                        lay.nfet(x - 2, y, x, y + w).add("ndiff", x - 6, y, x - 2, y + w)
                    if layer == "ndiff":
                        lay.nfet(x + length, y, x + length + 2, y + w)
                        lay.add("ndiff", x + length + 2, y, x + length + 6, y + w)
                    else:
                        lay.add("nfet", x + length, y, x + length + 4, y + w)
                        lay.add("ndiff", x + length, y - 4, x + length + 4, y)
                        lay.add("ndiff", x + length, y + w, x + length + 4, y + w + 4)
                self.extract(lay)
                # Every net at a tolerance whose limit folds some of the
                # driven nets' pieces.
                r = self.extresist("extresist tolerance 100", "extresist all")
                self.assertNotIn("Error", r.err, r)
                self.check_patch()
                self.clear()

    def test_random_overlapping_paint_keeps_the_patch_whole(self):
        # Bounded: rectangles of every layer dropped anywhere, overlapping as
        # they fall, with drive points on some.  Whatever the nets become,
        # no internal error and no inconsistent network; a net that cannot
        # be built is reported and left out, and the patch stays whole.
        rng = random.Random(11)
        layers = ["ndiff", "ndiff", "poly", "poly", "metal1", "metal1", "metal2", "ndc", "pc",
                  "m2c", "pdiff", "pdc", "nwell", "metal3", "m3c"]
        for round_ in range(8):
            with self.subTest(round=round_):
                lay = Layout()
                for _ in range(rng.randrange(5, 40)):
                    layer = rng.choice(layers)
                    x, y = rng.randrange(0, 60), rng.randrange(0, 60)
                    if layer in ("ndc", "pc", "m2c", "pdc", "m3c"):
                        w = h = 4
                    else:
                        w, h = rng.randrange(1, 40), rng.randrange(1, 12)
                        if rng.random() < 0.5:
                            w, h = h, w
                    lay.add(layer, x, y, x + w, y + h)
                    if rng.random() < 0.3 and layer != "nwell":
                        lay.label(layer, x, y, x, y, "res:drive@")
                self.write("c.zmx", lay.text())
                self.zamix_lines("load c", "extract all")
                ext2sim.convert(self.cwd, "c")
                for lines in (["extresist all"], ["extresist tolerance 100", "extresist all"]):
                    self.extresist(*lines)
                    self.check_patch()
                self.clear()


if __name__ == "__main__":
    unittest.main()
