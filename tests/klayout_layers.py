# Reads layout files (CIF or GDS-II) with KLayout for the writers' program
# tests (klayout -b -rd inp=JSON -rd out=JSON -r klayout_layers.py).  The
# request names the files, each optionally with model boxes per layer in
# database units and the file it is compared with, and layer aliases (a
# file's layer name or "layer/datatype" to a common name).  For each file it
# reports its cells (instances with their transforms and arrays, texts), its
# top cells, and per layer the area of the top cell's flattened geometry and
# of its XOR with the model and with the other file.
import json

import pya

with open(inp) as f:  # noqa: F821 (set by -rd)
    req = json.load(f)

alias = req.get("alias", {})


def layer_key(ly, li):
    info = ly.get_info(li)
    key = info.name if info.name else "%d/%d" % (info.layer, info.datatype)
    return alias.get(key, key)


# The regions read from a layout refer to it: every layout is kept.
layouts = []


def describe(path):
    ly = pya.Layout()
    layouts.append(ly)
    ly.read(path)
    tops = [c.name for c in ly.top_cells()]
    top = ly.top_cell()
    cells = {}
    for cell in ly.each_cell():
        insts = []
        for inst in cell.each_inst():
            a = inst.cell_inst
            t = a.trans
            d = {"cell": ly.cell(a.cell_index).name, "rot": t.angle * 90, "mirror": t.is_mirror(),
                 "disp": [t.disp.x, t.disp.y], "complex": a.is_complex()}
            if a.is_regular_array():
                d["array"] = [a.na, a.nb, [a.a.x, a.a.y], [a.b.x, a.b.y]]
            insts.append(d)
        texts = []
        for li in ly.layer_indexes():
            for s in cell.shapes(li).each():
                if s.is_text():
                    texts.append([layer_key(ly, li), s.text_string, s.text_pos.x, s.text_pos.y])
        cells[cell.name] = {"insts": insts, "texts": sorted(texts)}
    regions = {}
    for li in ly.layer_indexes():
        key = layer_key(ly, li)
        reg = pya.Region(top.begin_shapes_rec(li))
        regions[key] = regions.get(key, pya.Region()) + reg
    for key in regions:
        regions[key].merge()
    return {"tops": tops, "top": top.name, "cells": cells}, regions


def xor(a, b):
    return {k: (a.get(k, pya.Region()) ^ b.get(k, pya.Region())).area() for k in set(a) | set(b)}


out_files = []
read = []
for entry in req["files"]:
    d, regions = describe(entry["path"])
    d["area"] = {k: r.area() for k, r in regions.items()}
    if "model" in entry:
        model = {k: pya.Region([pya.Box(*b) for b in v]) for k, v in entry["model"].items()}
        d["xor_model"] = xor(regions, model)
    if "against" in entry:
        d["xor_other"] = xor(regions, read[entry["against"]])
    read.append(regions)
    out_files.append(d)

with open(out, "w") as f:  # noqa: F821
    json.dump(out_files, f)
