# Writes the GDS-II streams of the reader's program tests with KLayout
# (klayout -b -rd dir=DIR -r klayout_gds_cases.py).  Coordinates are in
# microns; layers are the default technology's GDS-II numbers (46 poly,
# 49 metal1, 51 metal2).
import os
import random

import pya

out = dir  # noqa: F821 (set by -rd)


def layout(dbu=0.001):
    ly = pya.Layout()
    ly.dbu = dbu
    return ly


def um(v):
    return int(round(v * 1000))


def box(x1, y1, x2, y2):
    return pya.Box(um(x1), um(y1), um(x2), um(y2))


def hierarchy():
    """Placements in all eight orientations, arrays, a polygon, paths with
    every end type."""
    ly = layout()
    m1, poly, m2 = ly.layer(49, 0), ly.layer(46, 0), ly.layer(51, 0)
    leaf = ly.create_cell("LEAF")
    leaf.shapes(m1).insert(box(0, 0, 2, 2))
    leaf.shapes(m1).insert(pya.Text("A", pya.Trans(um(1), um(1))))
    top = ly.create_cell("TOP")
    for i, rot in enumerate([pya.Trans.R0, pya.Trans.R90, pya.Trans.R180, pya.Trans.R270,
                             pya.Trans.M0, pya.Trans.M90, pya.Trans.M45, pya.Trans.M135]):
        top.insert(pya.CellInstArray(leaf.cell_index(), pya.Trans(rot, um(10 * (i + 1)), 0)))
    top.insert(pya.CellInstArray(leaf.cell_index(), pya.Trans(pya.Trans.R0, 0, um(20)),
                                 pya.Vector(um(5), 0), pya.Vector(0, um(3)), 3, 2))
    top.insert(pya.CellInstArray(leaf.cell_index(), pya.Trans(pya.Trans.R90, 0, um(40)),
                                 pya.Vector(0, um(5)), pya.Vector(um(-3), 0), 3, 2))
    top.shapes(poly).insert(pya.Polygon([pya.Point(um(x), um(y)) for x, y in
                                         [(0, -10), (10, -10), (10, -5), (5, -5), (5, -2),
                                          (0, -2)]]))
    w = um(2)
    for y, bgn, end, rnd in [(-20, 0, 0, False), (-25, w // 2, w // 2, False),
                             (-30, w // 2, w // 2, True), (-35, um(0.5), um(1.5), False)]:
        top.shapes(m2).insert(pya.Path([pya.Point(0, um(y)), pya.Point(um(10), um(y))], w,
                                       bgn, end, rnd))
    top.shapes(m2).insert(pya.Path([pya.Point(0, um(-45)), pya.Point(um(10), um(-45)),
                                    pya.Point(um(10), um(-40))], w))
    ly.write(os.path.join(out, "hier.gds"))


def transforms():
    """Magnification and an angle that is no multiple of 90 degrees."""
    ly = layout()
    m1 = ly.layer(49, 0)
    leaf = ly.create_cell("LEAF")
    leaf.shapes(m1).insert(box(0, 0, 2, 1))
    top = ly.create_cell("TOP")
    top.insert(pya.CellInstArray(leaf.cell_index(), pya.ICplxTrans(2.0, 0, False, 0, 0)))
    top.insert(pya.CellInstArray(leaf.cell_index(),
                                 pya.ICplxTrans(1.0, 45, False, um(10), 0)))
    top.insert(pya.CellInstArray(leaf.cell_index(),
                                 pya.ICplxTrans(1.0, 180.0, True, um(20), 0)))
    ly.write(os.path.join(out, "trans.gds"))


def random_layout():
    """Random boxes, Manhattan polygons and paths in a flat cell and in an
    arrayed subcell, for comparison with KLayout's own reading."""
    rnd = random.Random(7)
    ly = layout()
    m1, m2 = ly.layer(49, 0), ly.layer(51, 0)
    sub = ly.create_cell("SUB")
    top = ly.create_cell("TOP")
    for cell, n in ((top, 1500), (sub, 60)):
        for _ in range(n):
            x, y = rnd.randint(0, 400), rnd.randint(0, 400)
            cell.shapes(m1).insert(box(x, y, x + rnd.randint(1, 12), y + rnd.randint(1, 12)))
        for _ in range(n // 10):
            x, y = rnd.randint(0, 400), rnd.randint(0, 400)
            a, b, c = rnd.randint(2, 10), rnd.randint(2, 10), rnd.randint(1, 5)
            pts = [(x, y), (x + a, y), (x + a, y + c), (x + c, y + c), (x + c, y + b), (x, y + b)]
            cell.shapes(m2).insert(pya.Polygon([pya.Point(um(px), um(py)) for px, py in pts]))
            # Legs at least as long as the width: a shorter one beside a
            # flush end would be covered by its neighbour's extension.
            pts = [(x, y)]
            width = 2 * rnd.randint(1, 3)
            for k in range(rnd.randint(1, 4)):
                px, py = pts[-1]
                pts.append((px + rnd.randint(width, 20), py) if k % 2 == 0 else
                           (px, py + rnd.randint(width, 20)))
            cell.shapes(m1).insert(pya.Path([pya.Point(um(px), um(py)) for px, py in pts],
                                            um(width)))
    top.insert(pya.CellInstArray(sub.cell_index(), pya.Trans(pya.Trans.R90, um(500), 0),
                                 pya.Vector(0, um(450)), pya.Vector(um(-450), 0), 2, 3))
    ly.write(os.path.join(out, "random.gds"))


def arrays():
    """Arrays whose column vector is not along x: exchanged vectors, plain
    and turned, and skewed ones, in one vector and in both."""
    ly = layout()
    m1 = ly.layer(49, 0)
    leaf = ly.create_cell("LEAF")
    leaf.shapes(m1).insert(box(0, 0, 2, 1))
    top = ly.create_cell("TOP")
    for rot, x, y, a, b, na, nb in [
            (pya.Trans.R0, 0, 0, (0, 3), (4, 0), 3, 2),
            (pya.Trans.R90, 30, 0, (4, 0), (0, 3), 2, 3),
            (pya.Trans.R0, 0, 30, (5, 1), (0, 3), 3, 2),
            (pya.Trans.M45, 30, 30, (2, 0), (1, 4), 2, 3),
            (pya.Trans.R0, 60, 0, (5, 1), (1, 4), 2, 2)]:
        top.insert(pya.CellInstArray(leaf.cell_index(), pya.Trans(rot, um(x), um(y)),
                                     pya.Vector(um(a[0]), um(a[1])),
                                     pya.Vector(um(b[0]), um(b[1])), na, nb))
    ly.write(os.path.join(out, "arrays.gds"))


hierarchy()
transforms()
random_layout()
arrays()
