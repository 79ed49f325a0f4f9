# Compares the layout that the editor read from a GDS-II stream with
# KLayout's own reading of the stream (klayout -b -rd gds=FILE -rd
# cells=JSON -rd top=NAME -rd out=JSON -r klayout_gds_compare.py).  The
# editor's cells come as JSON: per cell its rectangles per GDS-II layer (in
# layout units of one micron) and its uses (transform, array).  Both sides
# are flattened from the top cell; the result is the area of the XOR per
# layer, in square database units.
import json

import pya

with open(cells) as f:  # noqa: F821 (set by -rd)
    ours = json.load(f)

ly = pya.Layout()
ly.read(gds)  # noqa: F821
theirs_top = ly.cell(top)  # noqa: F821
scale = int(round(1.0 / ly.dbu))   # database units per micron


def flatten(name, trans, layer, region):
    cell = ours[name]
    for r in cell["rects"].get(str(layer), []):
        region.insert(pya.Box(r[0] * scale, r[1] * scale, r[2] * scale, r[3] * scale)
                      .transformed(trans))
    for use in cell["uses"]:
        a, b, c, d, e, f = use["transform"]
        # x' = a x + b y + c, y' = d x + e y + f, in microns.
        rot = {(1, 0, 0, 1): (0, False), (0, -1, 1, 0): (1, False), (-1, 0, 0, -1): (2, False),
               (0, 1, -1, 0): (3, False), (1, 0, 0, -1): (0, True), (0, 1, 1, 0): (1, True),
               (-1, 0, 0, 1): (2, True), (0, -1, -1, 0): (3, True)}[(a, b, d, e)]
        t = pya.Trans(rot[0], rot[1], c * scale, f * scale)
        xlo, xhi, xsep, ylo, yhi, ysep = use.get("array", [0, 0, 0, 0, 0, 0])
        for x in range(min(xlo, xhi), max(xlo, xhi) + 1):
            for y in range(min(ylo, yhi), max(ylo, yhi) + 1):
                shift = pya.Trans(abs(x - xlo) * xsep * scale, abs(y - ylo) * ysep * scale)
                flatten(use["cell"], trans * t * shift, layer, region)


result = {}
for layer in sorted({int(k) for c in ours.values() for k in c["rects"]}):
    mine = pya.Region()
    flatten(top, pya.Trans(), layer, mine)  # noqa: F821
    theirs = pya.Region(theirs_top.begin_shapes_rec(ly.layer(layer, 0)))
    result[str(layer)] = {"xor_area": (mine ^ theirs).area(), "area": theirs.area()}
with open(out, "w") as f:  # noqa: F821
    json.dump(result, f)
