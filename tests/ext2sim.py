#!/usr/bin/env python3
"""A converter of our own from extraction files (.ext) to the simulator
netlist (.sim) and node file (.nodes) that resistance extraction reads: a
test fixture, not part of the editor.

The hierarchy below the named cell is flattened: node names inside a use
get the use's identifier path ("u1/", "row[3]/", "arr[1,2]/"; global names
ending in "!" are kept as they are), positions are taken to the root's
coordinates, and names joined by "equiv" and "merge" lines become aliases
of one net.

What is written:
  cell.sim    "| units: U tech: T", then per transistor
              "<letter> gate source drain length width x y [g=..] [s=..] [d=..]"
              (letter: first one of the transistor's name; a transistor with
              one terminal has it as source and drain; width is the mean
              terminal length, length the area over the width, both in
              units of 1/U layout units; x y is the transistor's corner in
              layout units), "C net GND c" (substrate capacitance, fF),
              "C a b c" (coupling), "R net r" (lumped resistance, ohms),
              "A net text" (node attributes), "= net alias";
  cell.nodes  "N net x y type" per net: its representative corner in units
              of 1/U layout units and the short name of its tile type.

Usage: ext2sim.py cell [directory] [units]
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from extnet import elements, expand_ranges, ext_loader, transform  # noqa: E402

UNITS = 100


class UnionFind:
    """Names joined into sets; a set is known by the first of its names
    seen."""

    def __init__(self):
        self.up = {}
        self.order = []
        self.seq = {}

    def add(self, a):
        if a not in self.up:
            self.up[a] = a
            self.seq[a] = len(self.order)
            self.order.append(a)

    def find(self, a):
        self.add(a)
        while self.up[a] != a:
            self.up[a] = self.up[self.up[a]]
            a = self.up[a]
        return a

    def union(self, a, b):
        ra, rb = self.find(a), self.find(b)
        if ra != rb:
            # The first name seen stays the net's own name.
            if self.seq[ra] > self.seq[rb]:
                ra, rb = rb, ra
            self.up[rb] = ra


def words(line):
    # Attribute texts hold no blanks, so fields are the blank-separated words.
    return line.split()


def unquote(w):
    return w[1:-1] if w.startswith('"') and w.endswith('"') else w


def read_ext(path):
    """The lines of one extraction file, parsed."""
    cell = {"uses": [], "nodes": [], "attrs": [], "equiv": [], "merge": [], "caps": [],
            "fets": [], "scale": (1, 1, 1)}
    with open(path) as f:
        for line in f:
            w = words(line)
            if not w:
                continue
            k = w[0]
            if k == "scale":
                cell["scale"] = tuple(int(v) for v in w[1:4])
            elif k == "use":
                m = re.match(r"([^\[]+)(?:\[(-?\d+):(-?\d+):(-?\d+)\]\[(-?\d+):(-?\d+):(-?\d+)\])?$",
                             w[2])
                arr = tuple(int(v) for v in m.groups()[1:]) if m.group(2) else None
                cell["uses"].append((w[1], m.group(1), arr, tuple(int(v) for v in w[3:9])))
            elif k == "node":
                cell["nodes"].append({"name": unquote(w[1]), "r": float(w[2]), "c": float(w[3]),
                                      "x": int(w[4]), "y": int(w[5]), "type": w[6]})
            elif k == "attr":
                cell["attrs"].append((w[1], unquote(w[7])))
            elif k == "equiv":
                cell["equiv"].append((unquote(w[1]), unquote(w[2])))
            elif k == "merge":
                cell["merge"].append((unquote(w[1]), unquote(w[2]),
                                      float(w[3]) if len(w) > 3 else 0.0))
            elif k == "cap":
                cell["caps"].append((unquote(w[1]), unquote(w[2]), float(w[3])))
            elif k == "fet":
                # The gate, then each terminal: name, length, attributes.
                rest = w[9:]
                terms = []
                for i in range(0, len(rest) - 2, 3):
                    attrs = [] if rest[i + 2] == "0" else re.findall(r'"([^"]*)"', rest[i + 2])
                    terms.append((unquote(rest[i]), int(rest[i + 1]), attrs))
                cell["fets"].append({"type": w[1], "x": int(w[2]), "y": int(w[3]),
                                     "area": int(w[6]), "perim": int(w[7]),
                                     "gate": terms[0], "terms": terms[1:]})
    return cell


def flatten(directory, root):
    """The flat netlist of the hierarchy below root."""
    uf = UnionFind()
    nodes, fets, caps, attrs = {}, [], [], []
    extra_cap = {}
    load = ext_loader(directory, read_ext)

    def walk(name, prefix, trans):
        c = load(name)
        g = lambda n: n if n.endswith("!") else prefix + n
        for n in c["nodes"]:
            full = g(n["name"])
            uf.add(full)
            x, y = transform(trans, n["x"], n["y"])
            if full in nodes:
                nodes[full]["r"] += n["r"]
                nodes[full]["c"] += n["c"]
            else:
                nodes[full] = dict(n, x=x, y=y, name=full)
        for a, b in c["equiv"]:
            uf.union(g(a), g(b))
        for a, b, cap in c["merge"]:
            left, right = expand_ranges(a), expand_ranges(b)
            for l, r in zip(left, right):
                uf.union(g(l), g(r))
            extra_cap[g(left[0])] = extra_cap.get(g(left[0]), 0.0) + cap
        for a, b, cap in c["caps"]:
            caps.append((g(a), g(b), cap))
        for n, text in c["attrs"]:
            attrs.append((g(n), text))
        for f in c["fets"]:
            x0, y0 = transform(trans, f["x"], f["y"])
            x1, y1 = transform(trans, f["x"] + 1, f["y"] + 1)
            fets.append(dict(f, x=min(x0, x1), y=min(y0, y1),
                             gate=(g(f["gate"][0]),) + f["gate"][1:],
                             terms=[(g(t[0]),) + t[1:] for t in f["terms"]]))
        for child, sub, to_root in elements(c["uses"], prefix, trans):
            walk(child, sub, to_root)

    walk(root, "", (1, 0, 0, 0, 1, 0))
    return uf, nodes, fets, caps, attrs, extra_cap, load(root)


def fmt(v):
    return ("%.6g" % v)


def convert(directory, root, units=UNITS, tech="scmos"):
    """Writes root.sim and root.nodes in directory; returns their paths."""
    uf, nodes, fets, caps, attrs, extra_cap, top = flatten(directory, root)
    net = uf.find
    sim = ["| units: %d tech: %s" % (units, tech)]
    for f in fets:
        terms = f["terms"] or [f["gate"]]
        src = terms[0]
        drn = terms[1] if len(terms) > 1 else terms[0]
        width = sum(t[1] for t in terms[:2]) / len(terms[:2])
        length = f["area"] / width if width else 0
        line = "%s %s %s %s %s %s %d %d" % (
            f["type"][0], net(f["gate"][0]), net(src[0]), net(drn[0]),
            fmt(length * units), fmt(width * units), f["x"], f["y"])
        for letter, t in (("g", f["gate"]), ("s", src), ("d", drn)):
            if t[2]:
                line += " %s=%s" % (letter, ",".join(t[2]))
        sim.append(line)
    total_c, total_r = {}, {}
    for name, n in nodes.items():
        total_c[net(name)] = total_c.get(net(name), 0.0) + n["c"]
        total_r[net(name)] = total_r.get(net(name), 0.0) + n["r"]
    for name, cap in extra_cap.items():
        total_c[net(name)] = total_c.get(net(name), 0.0) + cap
    for name in total_c:
        if total_c[name]:
            sim.append("C %s GND %s" % (name, fmt(total_c[name])))
    for a, b, cap in caps:
        sim.append("C %s %s %s" % (net(a), net(b), fmt(cap)))
    for name in total_r:
        if total_r[name]:
            sim.append("R %s %s" % (name, fmt(total_r[name])))
    for name, text in attrs:
        sim.append("A %s %s" % (net(name), text))
    for name in uf.order:
        if net(name) != name:
            sim.append("= %s %s" % (net(name), name))
    nodelines = []
    seen = set()
    for name, n in nodes.items():
        key = net(name)
        if key in seen:
            continue
        seen.add(key)
        # The net's place: the node of the net's own name where it has one.
        here = nodes.get(key, n)
        nodelines.append("N %s %d %d %s" % (key, here["x"] * units, here["y"] * units,
                                            here["type"]))
    sim_path = os.path.join(directory, root + ".sim")
    nodes_path = os.path.join(directory, root + ".nodes")
    with open(sim_path, "w") as f:
        f.write("\n".join(sim) + "\n")
    with open(nodes_path, "w") as f:
        f.write("\n".join(nodelines) + "\n")
    return sim_path, nodes_path


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    convert(sys.argv[2] if len(sys.argv) > 2 else ".", sys.argv[1],
            int(sys.argv[3]) if len(sys.argv) > 3 else UNITS)
