"""Channel routing.  Channel files routed stand-alone by the test driver
(the router's own file route, and its channel route along the longer axis
with the mirrored retry): the routed channel's printout is read back into
a model of the wiring on the grid, in which every net's pins must be
connected, no two nets may touch and no wire may run through an obstacle
of its layer; the tracks a route needs are held against the channel's
density and a constrained left-edge assignment the test computes itself.
The file reader's refusals, and the dumps read back."""

import glob
import os
import random
import subprocess
import unittest

from chantest import (CHANFILE, Channel, acyclic, check_routed, left_edge_tracks,
                      parse_routes, random_channel, route_files, tracks_used,
                      vertical_constraints)
from zamixtest import ZamixCase


class ChannelFiles(ZamixCase):

    def test_random_channels_connect_every_net_without_shorts(self):
        rng = random.Random(4401)
        channels = []
        for i in range(36):
            length = rng.randint(10, 200)
            nets = rng.randint(2, min(40, length // 2))
            channels.append(random_channel(rng, length, nets, sides=i % 3 == 1,
                                           obstacles=0.03 if i % 3 == 2 else 0.0))
        routed = route_files(self, channels)
        report = []
        for i, (ch, r) in enumerate(zip(channels, routed)):
            check_routed(self, ch, r, "channel %d" % i)
            self.assertEqual(r.left_ids, ch.left[1:ch.W + 1])
            self.assertEqual(r.right_ids, ch.right[1:ch.W + 1])
            if r.errors == 0:
                self.assertGreaterEqual(tracks_used(r), ch.density(), "channel %d" % i)
            report.append("%dx%d: density %d, tracks used %d, errors %d"
                          % (ch.L, ch.W, ch.density(), tracks_used(r), r.errors))
        # Channels without obstacles and with room to spare route cleanly.
        plain = [r for ch, r in zip(channels, routed)
                 if all(w == "." for col in ch.cells for w in col)]
        self.assertGreater(len(plain), 0)
        self.assertLessEqual(sum(1 for r in plain if r.errors), len(plain) // 6, "\n".join(report))
        print("\n" + "\n".join(report))

    def test_the_column_checks_find_nothing(self):
        rng = random.Random(4402)
        channels = [random_channel(rng, rng.randint(10, 80), rng.randint(2, 20), sides=True,
                                   obstacles=0.02) for _ in range(12)]
        for ch, r in zip(channels, route_files(self, channels, "-c")):
            check_routed(self, ch, r)

    def test_tracks_needed_against_density_and_left_edge(self):
        rng = random.Random(4403)
        report = []
        tried = 0
        while tried < 14:
            length = rng.randint(10, 120)
            ch = random_channel(rng, length, rng.randint(2, min(30, length // 2)), width=1)
            nets = set(ch.columns_of())
            if not acyclic(nets, vertical_constraints(ch)):
                continue
            tried += 1
            d, lea = ch.density(), left_edge_tracks(ch)
            widths = list(range(max(d, 1), max(d, lea) + 6))
            tries = [ch.widened(w) for w in widths]
            routed = route_files(self, tries)
            for t, r in zip(tries, routed):
                check_routed(self, t, r, "%d tracks" % t.W)
            ok = [t.W for t, r in zip(tries, routed) if r.errors == 0]
            self.assertTrue(ok, "no width up to %d routes %r" % (widths[-1], ch.text()))
            need = ok[0]
            self.assertGreaterEqual(need, d)
            self.assertTrue(need <= lea or need <= d + 2,
                            "needs %d tracks: density %d, left edge %d\n%s" % (need, d, lea, ch.text()))
            report.append("%d columns: density %d, left edge %d, routed in %d" % (length, d, lea, need))
        print("\n" + "\n".join(report))

    def test_router_route_along_either_axis(self):
        rng = random.Random(4404)
        channels = []
        for i in range(10):
            length = rng.randint(10, 60)
            ch = random_channel(rng, length, rng.randint(2, 12), sides=True)
            if i % 2:
                # More tracks than columns: routed transposed.
                ch = ch.widened(length + rng.randint(1, 10))
            channels.append(ch)
        for ch, r in zip(channels, route_files(self, channels, "-r")):
            check_routed(self, ch, r, "%dx%d" % (ch.L, ch.W))
            self.assertEqual(r.errors, 0, ch.text())

    def test_a_small_channel_by_hand(self):
        # Net 1 on the left of track 1 and at the bottom of the column, net
        # 2 at its top and on the right of track 1; track 2 blocked for metal.
        ch = Channel(2, 1)
        ch.left[1], ch.bottom[1], ch.top[1], ch.right[1] = 1, 1, 2, 2
        ch.cells[1][2] = "m"
        self.write("hand.chan", "*\n2 1\n1 0\n1 . m 2\n2 0\n")
        proc = subprocess.run([CHANFILE, "hand.chan"], capture_output=True, text=True,
                              cwd=self.cwd, timeout=60)
        r = parse_routes(proc.stdout, [ch])[0]
        check_routed(self, ch, r)
        # Net 2 cannot leave the column for the right edge without crossing
        # net 1: the route reports it instead of a short.
        self.assertGreater(r.errors, 0)

    def test_refused_files(self):
        cases = [
            ("3 2\n", "Old-style channel format no longer supported.\n"),
            ("* x\n", "Format error in input file width or length.\n"),
            ("* -3 2\n", "Format error in input file width or length.\n"),
            ("* 2 2\n1\n", "Format error in pin-id in channel file\n"),
            ("* 2 1\n0 0\n0 .\n", "Format error in router input file\n"),
            ("* 2 1\n0 0\n0 . . \n", "Format error in pin-id in channel file\n"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                self.write("bad.chan", text)
                proc = subprocess.run([CHANFILE, "bad.chan"], capture_output=True, text=True,
                                      cwd=self.cwd, timeout=60)
                self.assertEqual(proc.stderr,
                                 message + "Couldn't initialize channel routing problem\n")
                self.assertNotIn("Errors:", proc.stdout)
        proc = subprocess.run([CHANFILE, "missing.chan"], capture_output=True, text=True,
                              cwd=self.cwd, timeout=60)
        self.assertIn("missing.chan: No such file or directory", proc.stderr)

    def test_dumps_read_back(self):
        rng = random.Random(4405)
        ch = random_channel(rng, 30, 8, sides=True, obstacles=0.05)
        route_files(self, [ch], "-d")
        for pattern in ("chan.*", "channel.*"):
            names = glob.glob(os.path.join(self.cwd, pattern))
            self.assertEqual(len(names), 1, pattern)
            with open(names[0]) as f:
                words = f.read().split()
            self.assertEqual(words[0], "*")
            W, L = int(words[1]), int(words[2])
            self.assertEqual((W, L), (ch.W, ch.L))
            got = Channel(W, L)
            it = iter(words[3:])
            got.left[1:W + 1] = [int(next(it)) for _ in range(W)]
            for c in range(1, L + 1):
                got.bottom[c] = int(next(it))
                for t in range(1, W + 1):
                    got.cells[c][t] = next(it).lower()
                got.top[c] = int(next(it))
            got.right[1:W + 1] = [int(next(it)) for _ in range(W)]
            self.assertEqual(list(it), [])
            self.assertEqual(got.cells, ch.cells, pattern)
            if pattern == "chan.*":
                # The nets as the file gave them.
                self.assertEqual((got.left, got.right, got.top, got.bottom),
                                 (ch.left, ch.right, ch.top, ch.bottom))
            else:
                # Small indices in order of first appearance.
                order = {}
                for seq in [ch.left[1:ch.W + 1]] + [[ch.bottom[c], ch.top[c]] for c in range(1, L + 1)] + [ch.right[1:ch.W + 1]]:
                    for n in seq:
                        if n and n not in order:
                            order[n] = len(order) + 1
                m = lambda n: order.get(n, 0)
                self.assertEqual(got.left, [m(n) for n in ch.left])
                self.assertEqual(got.top, [m(n) for n in ch.top])


if __name__ == "__main__":
    unittest.main()
