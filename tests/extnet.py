"""Netlists from the extractor's files: an extraction file read, a
hierarchy of them flattened into nets (a union-find of hierarchical node
names) and transistors, each transistor as ((type, x, y), gate, terminals,
substrate, (area, boundary lengths of the gate and the terminals))."""

import os
import re


class UnionFind:
    def __init__(self):
        self.up = {}

    def find(self, a):
        self.up.setdefault(a, a)
        while self.up[a] != a:
            self.up[a] = self.up[self.up[a]]
            a = self.up[a]
        return a

    def union(self, a, b):
        self.up[self.find(a)] = self.find(b)


def read_ext(path):
    cell = {"uses": [], "equiv": [], "merge": [], "fets": [], "nodes": []}
    with open(path) as f:
        for line in f:
            w = re.findall(r'"[^"]*"|\S+', line)
            q = [x.strip('"') for x in w]
            if w[0] == "use":
                m = re.match(r"([^\[]+)(?:\[(-?\d+):(-?\d+):(-?\d+)\]\[(-?\d+):(-?\d+):(-?\d+)\])?$",
                             q[2])
                arr = tuple(int(x) for x in m.groups()[1:]) if m.group(2) else None
                cell["uses"].append((q[1], m.group(1), arr, tuple(int(x) for x in q[3:9])))
            elif w[0] == "node":
                cell["nodes"].append(q[1])
            elif w[0] == "equiv":
                cell["equiv"].append((q[1], q[2]))
            elif w[0] == "merge":
                cell["merge"].append((q[1], q[2]))
            elif w[0] == "killnode":
                cell.setdefault("killnode", []).append(q[1])
            elif w[0] == "rnode":
                # A node of a resistor network (a ".res.ext" patch).
                cell.setdefault("rnodes", []).append((q[1], float(q[3]), int(q[4]), int(q[5])))
            elif w[0] == "resist":
                cell.setdefault("resist", []).append((q[1], q[2], int(q[3])))
            elif w[0] == "fet":
                # The gate, each terminal and the substrate, as nets; the
                # size: area, gate perimeter and the terminals' lengths.
                rest = line.split('"', 1)[1]
                ends = re.findall(r'"([^"]*)" (-?\d+)', '"' + rest)
                names = [n for n, _ in ends]
                size = (int(q[6]), [int(k) for _, k in ends])
                subs = q[8]
                cell["fets"].append((q[1], int(q[2]), int(q[3]), names[0], names[1:], subs, size))
    return cell


def transform(t, x, y):
    a, b, c, d, e, f = t
    return a * x + b * y + c, d * x + e * y + f


def compose(outer, inner):
    a, b, c, d, e, f = inner
    A, B, C, D, E, F = outer
    return (A * a + B * d, A * b + B * e, A * c + B * f + C,
            D * a + E * d, D * b + E * e, D * c + E * f + F)


def expand_ranges(name):
    """'arr[0:1,2:3]/x' -> ['arr[0,2]/x', 'arr[0,3]/x', 'arr[1,2]/x', ...] in order."""
    m = re.match(r"^([^\[/]+)\[([-\d:,]+)\](/.*)$", name)
    if not m or ":" not in m.group(2):
        return [name]
    ranges = []
    for part in m.group(2).split(","):
        lo, hi = (int(v) for v in part.split(":"))
        ranges.append(range(lo, hi + 1))
    if len(ranges) == 1:
        return ["%s[%d]%s" % (m.group(1), i, m.group(3)) for i in ranges[0]]
    return ["%s[%d,%d]%s" % (m.group(1), y, x, m.group(3)) for y in ranges[0] for x in ranges[1]]


def elements(uses, prefix, trans):
    """Every element of a cell's uses (child, uid, array or None, transform):
    (child cell, the prefix of names inside it, its transform to the root)."""
    for child, uid, arr, t in uses:
        if arr is None:
            yield child, prefix + uid + "/", compose(trans, t)
            continue
        xlo, xhi, xsep, ylo, yhi, ysep = arr
        for yy in range(min(ylo, yhi), max(ylo, yhi) + 1):
            for xx in range(min(xlo, xhi), max(xlo, xhi) + 1):
                shift = (1, 0, abs(xx - xlo) * xsep, 0, 1, abs(yy - ylo) * ysep)
                if xlo != xhi and ylo != yhi:
                    sub = "%s[%d,%d]/" % (uid, yy, xx)
                else:
                    sub = "%s[%d]/" % (uid, xx if xlo != xhi else yy)
                yield child, prefix + sub, compose(compose(trans, t), shift)


def ext_loader(directory, reader=read_ext):
    """The cell's extraction file in the directory, each read once."""
    cells = {}

    def load(name):
        if name not in cells:
            cells[name] = reader(os.path.join(directory, name + ".ext"))
        return cells[name]
    return load


def hier_netlist(directory, root):
    """Flattens the extraction files below root: (union-find of names, fets)."""
    uf = UnionFind()
    fets = []
    load = ext_loader(directory)

    def walk(name, prefix, trans):
        c = load(name)
        for n in c["nodes"]:
            uf.find(prefix + n)
        for a, b in c["equiv"]:
            uf.union(prefix + a, prefix + b)
        for a, b in c["merge"]:
            left, right = expand_ranges(a), expand_ranges(b)
            assert len(left) == len(right), (a, b)
            for l, r in zip(left, right):
                uf.union(prefix + l, prefix + r)
        for ftype, x, y, gate, terms, subs, size in c["fets"]:
            gx, gy = transform(trans, x, y)
            g = lambda n: n if n.endswith("!") else prefix + n
            fets.append(((ftype, gx, gy), g(gate), [g(t) for t in terms], g(subs), size))
        for child, sub, to_root in elements(c["uses"], prefix, trans):
            walk(child, sub, to_root)

    walk(root, "", (1, 0, 0, 0, 1, 0))
    return uf, fets


def flat_netlist(path):
    c = read_ext(path)
    uf = UnionFind()
    for n in c["nodes"]:
        uf.find(n)
    for a, b in c["equiv"]:
        uf.union(a, b)
    fets = [((t, x, y), g, terms, s, size) for t, x, y, g, terms, s, size in c["fets"]]
    return uf, fets


def gate_size(size):
    """The width and length of a rectangular gate: W along its terminals,
    L along the gate material."""
    area, lengths = size
    length = lengths[0] / 2
    return (area / length if length else 0.0), length
