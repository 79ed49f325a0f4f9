# Compares a netlist with KLayout's own extraction of a layout (klayout -b
# -rd data=JSON -rd out=JSON -r klayout_netlist.py).  The input holds the
# layout, flat, as rectangles per layer of the default technology (in
# lambda, one micron each) and the netlist to compare: transistors of type
# "NMOS" or "PMOS" with their gate and terminal nets, width and length.
# KLayout extracts the transistors and the connectivity the technology's
# "connect" section gives (contacts join the layers they cover), and its
# netlist comparer matches the two device by device and net by net.  The
# output holds whether they match, the counts on both sides and the
# comparer's complaints.
import json

import pya

with open(data) as f:  # noqa: F821 (set by -rd)
    d = json.load(f)

ly = pya.Layout()
ly.dbu = 0.001
top = ly.create_cell("TOP")
for name, rects in d["rects"].items():
    shapes = top.shapes(ly.layer(pya.LayerInfo(name)))
    for a, b, c, e in rects:
        shapes.insert(pya.Box(a * 1000, b * 1000, c * 1000, e * 1000))

l2n = pya.LayoutToNetlist(pya.RecursiveShapeIterator(ly, top, []))
inputs, layers = {}, {}


def layer(*names):
    """The union of the technology's layers, registered under their names."""
    key = "+".join(names)
    if key not in layers:
        region = pya.Region()
        for n in names:
            if n not in inputs:
                inputs[n] = l2n.make_layer(ly.layer(pya.LayerInfo(n)), n + "_in")
            region += inputs[n]
        l2n.register(region, key)
        layers[key] = region
    return layers[key]


contacts = {"ndcontact": "ndiffusion", "pdcontact": "pdiffusion",
            "nsubstratencontact": "nsubstratendiff", "psubstratepcontact": "psubstratepdiff",
            "polycontact": "polysilicon"}
# Each layer with the contacts and vias that carry it.
nsd = layer("ndiffusion", "ndcontact")
psd = layer("pdiffusion", "pdcontact")
nsub = layer("nsubstratendiff", "nsubstratencontact")
psub = layer("psubstratepdiff", "psubstratepcontact")
poly = layer("polysilicon", "polycontact")
metal1 = layer("metal1", "ndcontact", "pdcontact", "nsubstratencontact", "psubstratepcontact",
               "polycontact", "m2contact")
metal2 = layer("metal2", "m2contact", "m3contact")
metal3 = layer("metal3", "m3contact")
nwell, pwell, pad = layer("nwell"), layer("pwell"), layer("pad")
ngate, pgate = layer("ntransistor"), layer("ptransistor")
cut = {name: layer(name) for name in list(contacts) + ["m2contact", "m3contact"]}

l2n.extract_devices(pya.DeviceExtractorMOS3Transistor("NMOS"), {"SD": nsd, "G": ngate, "tG": poly})
l2n.extract_devices(pya.DeviceExtractorMOS3Transistor("PMOS"), {"SD": psd, "G": pgate, "tG": poly})

for region in (nsd, psd, nsub, psub, poly, metal1, metal2, metal3, nwell, pwell, pad):
    l2n.connect(region)
for c, below in (("ndcontact", nsd), ("pdcontact", psd), ("nsubstratencontact", nsub),
                 ("psubstratepcontact", psub), ("polycontact", poly)):
    l2n.connect(below, cut[c])
    l2n.connect(cut[c], metal1)
l2n.connect(metal1, cut["m2contact"])
l2n.connect(cut["m2contact"], metal2)
l2n.connect(metal2, cut["m3contact"])
l2n.connect(cut["m3contact"], metal3)
l2n.connect(nwell, nsub)
l2n.connect(pwell, psub)
l2n.connect(pad, metal3)
l2n.extract_netlist()
theirs = l2n.netlist()
theirs.purge()

# The netlist to compare, built from the input.
ours = pya.Netlist()
circuit = pya.Circuit()
circuit.name = "TOP"
ours.add(circuit)
classes = {}
for t in ("NMOS", "PMOS"):
    dc = pya.DeviceClassMOS3Transistor()
    dc.name = t
    ours.add(dc)
    classes[t] = dc
nets = {}


def net(name):
    if name not in nets:
        n = circuit.create_net(name)
        nets[name] = n
    return nets[name]


for dev in d["devices"]:
    device = circuit.create_device(classes[dev["type"]])
    device.set_parameter("W", dev["w"])
    device.set_parameter("L", dev["l"])
    device.connect_terminal("G", net(dev["gate"]))
    device.connect_terminal("S", net(dev["terms"][0]))
    device.connect_terminal("D", net(dev["terms"][-1]))


class Logger(pya.GenericNetlistCompareLogger):
    def __init__(self):
        self.lines = []

    def device_mismatch(self, a, b, msg=""):
        self.lines.append("device mismatch: %s / %s %s" % (a and a.expanded_name(),
                                                           b and b.expanded_name(), msg))

    def net_mismatch(self, a, b, msg=""):
        self.lines.append("net mismatch: %s / %s %s" % (a and a.expanded_name(),
                                                        b and b.expanded_name(), msg))

    def match_ambiguous_nets(self, a, b, msg=""):
        pass

    def circuit_mismatch(self, a, b, msg=""):
        self.lines.append("circuit mismatch: %s / %s %s" % (a and a.name, b and b.name, msg))


logger = Logger()
comparer = pya.NetlistComparer(logger)
match = comparer.compare(theirs, ours)


def counts(nl):
    c = nl.circuit_by_name("TOP")
    if c is None:
        return {"devices": 0, "nets": 0}
    return {"devices": len(list(c.each_device())), "nets": len(list(c.each_net()))}


with open(out, "w") as f:  # noqa: F821
    json.dump({"match": match, "theirs": counts(theirs), "ours": counts(ours),
               "log": logger.lines[:20]}, f)
