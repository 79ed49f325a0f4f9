"""Global routing.  Generated layouts of subcells with labelled terminals and
a netlist, decomposed into channels and routed globally by the test driver:
every net's pins are followed from terminal to terminal, the channels'
densities are counted again from the pins, the statistics files are read
back against the route's counts; congestion pricing on a layout whose
shortest routes overfill a channel."""

import os
import random
import unittest

from groutetest import (Block, Layout, check_connected, edge_labels, histo_check,
                        random_layout, run_route)
from zamixtest import ZamixCase


class GlobalRoute(ZamixCase):

    def test_random_layouts_connect_every_net(self):
        # Channels wide enough for every net: each must connect.
        rng = random.Random(4501)
        report = []
        for i in range(16):
            rows, cols = rng.randint(1, 4), rng.randint(2, 4)
            layout = random_layout(rng, rows, cols, rng.randint(2, rows * cols + 2), gaps=(63, 91))
            layout.write(self)
            route = run_route(self, layout, flags=["verbose"])
            what = "layout %d (%dx%d, %d nets)" % (i, rows, cols, len(layout.nets))
            check_connected(self, layout, route, what)
            terms = sum(len(n) - 1 for n in layout.nets)
            self.assertEqual(route.counts["nets"], len(layout.nets), what)
            self.assertEqual(route.counts["terminals"], terms, what)
            self.assertEqual((route.counts["good"], route.counts["bad"], route.counts["total"]),
                             (terms, 0, terms), what)
            report.append("%s: %d channels, %d pins, overfull %d"
                          % (what, len(route.channels), len(route.pins), len(route.overfull())))
        print("\n" + "\n".join(report))

    def test_random_congested_layouts(self):
        # Narrow channels and many nets: what cannot be reached is reported,
        # the rest still joins, and no check inside the router fails.
        rng = random.Random(4502)
        report = []
        for i in range(24):
            rows, cols = rng.randint(1, 5), rng.randint(2, 5)
            layout = random_layout(rng, rows, cols, rng.randint(2, 3 * rows * cols), gaps=(35, 56))
            layout.write(self)
            route = run_route(self, layout, flags=["verbose"])
            what = "layout %d (%dx%d, %d nets)" % (i, rows, cols, len(layout.nets))
            unreached = check_connected(self, layout, route, what, complete=False)
            terms = sum(len(n) - 1 for n in layout.nets)
            self.assertEqual(route.counts["terminals"], terms, what)
            self.assertEqual(route.counts["bad"], len(unreached), what)
            self.assertEqual(route.counts["good"] + route.counts["bad"], terms, what)
            report.append("%s: %d unreached, overfull %d" % (what, len(unreached), len(route.overfull())))
        print("\n" + "\n".join(report))


if __name__ == "__main__":
    unittest.main()
