"""The route drivers end to end: generated layouts of a few to a few hundred
cells with labelled terminals and a netlist file, routed by the
channel-router driver through the channels of the decomposition and by the
gate-array driver through the channels generated for the layout; the real
editor then extracts the routed cell, whose nets must be exactly the
netlist's (net by net: no net open, no two joined), and checks its design
rules; every routing error is a feedback area about a net left open.
Stems on every side of a cell, across river channels straight and through
the maze router; channel definitions generated and read back; interrupts
during a route; the gate-array router's test command; a bounded random run
of both drivers against the same invariants, undone."""

import os
import pty
import random
import re
import select
import signal
import subprocess
import time
import unittest

from garoutetest import (GRID, RTRDRIVER, Cell, Layout, check_routed, drive, edge_cell, gate_cell,
                         maze_cell, pc, read_feedback, route_errors, write_layout)
from layouttest import read_cell
from zamixtest import ZamixCase


def channel_route(case, layout, extra=()):
    """The channel-router driver over the layout's box: (out, errors)."""
    write_layout(case, layout)
    out, _ = drive(case, ["box %d %d %d %d" % layout.box(), *extra, "*route chip",
                          "feedback save fb", "save routed"])
    return out, route_errors(out)


def gate_array_route(case, layout, orient="h", extra=()):
    """Channels generated over the layout's box and read back, then the
    gate-array driver: (out, errors)."""
    write_layout(case, layout)
    out, _ = drive(case, ["box %d %d %d %d" % layout.box(), "garoute generate %s gen.cmd" % orient,
                          "source gen.cmd", *extra, "garoute route chip", "feedback save fb",
                          "save routed"])
    return out, route_errors(out)


def route_crowded(case, route, layouts):
    """Each layout routed by route and held to check_routed; the routing
    errors and the nets left open printed."""
    report = []
    for layout in layouts:
        with case.subTest(cells=layout.nx * layout.ny):
            out, errors = route(case, layout)
            c = check_routed(case, layout, "routed", os.path.join(case.cwd, "fb"), errors)
            report.append("%d cells, %d nets: %d routing errors, %d nets open"
                          % (layout.nx * layout.ny, len(layout.nets), errors, len(c.opens)))
    print("\n" + "\n".join(report))


def assert_layout_kept(case, name):
    """The saved cell's paint and uses are those of the layout as written."""
    saved = read_cell(os.path.join(case.cwd, name + ".zmx"))
    chip = read_cell(os.path.join(case.cwd, "chip.zmx"))
    case.assertEqual((saved[1], sorted(saved[2])), (chip[1], sorted(chip[2])))


class ChannelRouterDriver(ZamixCase):

    def test_layouts_route_to_exactly_their_netlists(self):
        # (columns, rows, gap in grid steps, nets): from two cells to 210,
        # channels wide enough for every net.
        rng = random.Random(4601)
        report = []
        for nx, ny, gap, nets, array, reach in [(2, 1, 8, 3, False, None), (3, 3, 9, 8, True, None),
                                                (6, 5, 9, 24, False, 2), (15, 14, 9, 150, True, 1)]:
            with self.subTest(cells=nx * ny):
                layout = Layout(rng, edge_cell(), nx, ny, gap * GRID, gap * GRID, nets,
                                array_row=array, reach=reach)
                start = time.monotonic()
                out, errors = channel_route(self, layout)
                took = time.monotonic() - start
                self.assertIn("No routing errors.\n", out)
                check_routed(self, layout, "routed", os.path.join(self.cwd, "fb"), errors,
                             clean=True)
                report.append("%d cells, %d nets: routed in %.1f s" % (nx * ny, len(layout.nets), took))
        print("\n" + "\n".join(report))

    def test_crowded_layouts_report_every_net_left_open(self):
        # Channels of two or three tracks for many nets: what cannot be
        # routed is reported, and nothing else goes wrong.
        rng = random.Random(4602)
        route_crowded(self, channel_route,
                      (Layout(rng, edge_cell(), nx, ny, gap * GRID, gap * GRID, nets)
                       for nx, ny, gap, nets in [(3, 3, 5, 10), (5, 4, 4, 30), (8, 6, 5, 60)]))

    def test_stems_leave_every_side_of_a_cell(self):
        # Two cells side by side; each net joins the terminals of one side
        # of both cells, so that every side's stems must be made.
        layout = Layout(random.Random(0), edge_cell(), 2, 1, 8 * GRID, 8 * GRID, 0)
        layout.nets = [["c0_0/%s%d" % (s, k), "c1_0/%s%d" % (s, k)] for s in "tblr" for k in (0, 1)]
        out, errors = channel_route(self, layout)
        self.assertEqual(errors, 0, out)
        check_routed(self, layout, "routed", os.path.join(self.cwd, "fb"), errors, clean=True)

    def test_messages(self):
        layout = Layout(random.Random(1), edge_cell(), 2, 1, 8 * GRID, 8 * GRID, 2)
        write_layout(self, layout)
        self.write("empty.net", " Netlist File\n")
        out, _ = drive(self, ["box %d %d %d %d" % layout.box(), "*route"])
        self.assertIn('No netlist selected yet;  using "chip".\n', out)
        self.assertIn("No routing errors.\n", out)
        out, _ = drive(self, ["box %d %d %d %d" % layout.box(), "*route empty", "save routed"])
        self.assertIn("No nets to route.\n", out)
        self.assertEqual(read_cell(os.path.join(self.cwd, "routed.zmx"))[1], {})


class GateArrayDriver(ZamixCase):

    def test_generated_channels_route_to_exactly_their_netlists(self):
        # Columns of gate-array cells under river channels running across
        # them (generated with "h"), and the same turned (with "v").
        rng = random.Random(4603)
        report = []
        for turned, nx, ny, nets, reach in [(False, 2, 1, 3, None), (False, 3, 2, 6, None),
                                            (True, 2, 3, 6, None), (False, 8, 6, 30, None),
                                            (True, 6, 8, 30, None), (False, 16, 12, 150, 1),
                                            (True, 12, 16, 150, 1)]:
            with self.subTest(turned=turned, cells=nx * ny):
                cell = gate_cell(turned)
                gapx, gapy = (8 * GRID, 3 * GRID) if not turned else (3 * GRID, 8 * GRID)
                layout = Layout(rng, cell, nx, ny, gapx, gapy, nets, reach=reach)
                out, errors = gate_array_route(self, layout, "v" if turned else "h")
                self.assertEqual(errors, 0, out[-3000:])
                check_routed(self, layout, "routed", os.path.join(self.cwd, "fb"), errors,
                             clean=True)
                report.append("%d cells, %d nets: routed" % (nx * ny, len(layout.nets)))
        print("\n" + "\n".join(report))

    def test_crowded_gate_arrays_report_every_net_left_open(self):
        # Normal channels of three to five tracks between the rivers; in the
        # second the global router's chains run through river pieces of the
        # normal channels right after a river channel.
        rng = random.Random(4604)
        route_crowded(self, gate_array_route,
                      (Layout(rng, gate_cell(), nx, ny, gapx * GRID, gapy * GRID, nets, reach=reach)
                       for nx, ny, gapx, gapy, nets, reach in [
                           (6, 3, 4, 2, 40, None), (8, 4, 3, 1, 60, 2), (4, 2, 5, 2, 14, None),
                           (6, 3, 5, 2, 30, None)]))

    def test_blocked_straight_stems_go_through_the_maze_router(self):
        # The tall terminals' straight ways out are blocked: their stems are
        # maze-routed round the blockage; with nosimple every stem is.
        for flags, simple in [((), None), (("*garoute setdebug nosimple",), 0)]:
            with self.subTest(flags=flags):
                layout = Layout(random.Random(0), maze_cell(), 3, 1, 6 * GRID, 3 * GRID, 0)
                layout.nets = [["c0_0/w", "c1_0/w", "c2_0/w"], ["c0_0/c", "c2_0/c"]]
                out, errors = gate_array_route(self, layout,
                                               extra=("*garoute setdebug verbose",) + flags)
                self.assertEqual(errors, 0, out[-3000:])
                m = re.search(r"^(\d+) simple paths, (\d+) maze paths\.$", out, re.M)
                self.assertGreater(int(m.group(2)), 0, out)
                painted = re.search(r"^(\d+) simple, (\d+) maze, (\d+) total internal stems\.$",
                                    out, re.M)
                self.assertGreaterEqual(int(painted.group(2)), 3, out)
                if simple is not None:
                    self.assertEqual((int(m.group(1)), int(painted.group(1))), (0, 0), out)
                check_routed(self, layout, "routed", os.path.join(self.cwd, "fb"), errors,
                             clean=True)

    def test_generated_lines_read_back_define_the_same_channels(self):
        for turned in (False, True):
            with self.subTest(turned=turned):
                cell = gate_cell(turned)
                gapx, gapy = (6 * GRID, 2 * GRID) if not turned else (2 * GRID, 6 * GRID)
                layout = Layout(random.Random(2), cell, 4, 3, gapx, gapy, 0)
                write_layout(self, layout)
                orient = "v" if turned else "h"
                out, _ = drive(self, ["box %d %d %d %d" % layout.box(),
                                      "garoute generate %s gen.cmd" % orient, "source gen.cmd",
                                      "source gen.cmd"])
                with open(os.path.join(self.cwd, "gen.cmd")) as f:
                    lines = f.read().splitlines()
                self.check_channels(layout, lines, turned, out)

    def check_channels(self, layout, lines, turned, out):
        """The lines tile the rounded box with no overlap, one river strip
        over each column (row) of cells, normal channels between; read
        back, each defines its channel rounded onto the grid (the one the
        line gives when that lies on channel boundaries already), and read
        a second time each is refused as overlapping."""
        g, h = GRID, GRID // 2
        up = lambda v: -((-v) // g) * g
        down = lambda v: (v // g) * g
        chans = []
        for line in lines:
            w = line.split()
            self.assertEqual(w[:2], ["garoute", "channel"], line)
            r = tuple(int(v) for v in w[2:6])
            kind = w[6] if len(w) == 7 else None
            self.assertIn(kind, (None, "v" if turned else "h"), line)
            rounded = (up(r[0]) - h, up(r[1]) - h, down(r[2]) + g - h, down(r[3]) + g - h)
            if rounded != r:
                self.assertIn("Rounding channel to center-grid alignment: ll=(%d,%d) ur=(%d,%d)\n"
                              % rounded, out)
            self.assertIn("Channel ll=(%d,%d) ur=(%d,%d) overlaps existing channels\n" % rounded,
                          out)
            chans.append((rounded, kind))
        self.assertEqual(out.count("overlaps existing channels"), len(lines))
        # No two defined channels overlap, and together they cover the
        # rounded area: counted on the grid points inside.
        area = [min(c[0][i] for c in chans) if i < 2 else max(c[0][i] for c in chans) for i in range(4)]
        for x in range(up(area[0]), area[2], g):
            for y in range(up(area[1]), area[3], g):
                holders = [c for c in chans if c[0][0] < x < c[0][2] and c[0][1] < y < c[0][3]]
                self.assertEqual(len(holders), 1, (x, y, holders))
        # A river strip over every cell's material, across the whole area.
        rivers = [c[0] for c in chans if c[1]]
        for (x, y) in layout.uses.values():
            for t in layout.cell.terms.values():
                cx, cy = x + t[0], y + t[1]
                self.assertTrue(any(r[0] < cx < r[2] and r[1] < cy < r[3] for r in rivers),
                                (cx, cy, rivers))
        for r in rivers:
            if turned:
                self.assertEqual((r[0], r[2]), (area[0], area[2]))
            else:
                self.assertEqual((r[1], r[3]), (area[1], area[3]))

    def test_channel_definitions(self):
        # Rounding onto the grid, edges that only touch, overlaps refused,
        # areas without a grid point refused.
        layout = Layout(random.Random(3), gate_cell(), 1, 1, 4 * GRID, 4 * GRID, 0)
        write_layout(self, layout)
        out, _ = drive(self, ["garoute channel 5 4 30 60", "garoute channel 4 4 32 60",
                                "garoute channel 32 4 60 60 h", "garoute channel 20 50 40 80 v",
                                "garoute channel 61 1 62 80", "*garoute setdebug chanonly",
                                "garoute route chip", "garoute route chip"])
        self.assertIn("Rounding channel to center-grid alignment: ll=(4,4) ur=(32,60)\n", out)
        self.assertEqual(out.count("Rounding channel"), 3)
        self.assertIn("Channel ll=(4,4) ur=(32,60) overlaps existing channels\n", out)
        self.assertNotIn("Channel ll=(32,4)", out)
        self.assertIn("Rounding channel to center-grid alignment: ll=(18,53) ur=(39,81)\n", out)
        self.assertIn("Channel ll=(18,53) ur=(39,81) overlaps existing channels\n", out)
        self.assertIn("Channel ll=(60,4) ur=(60,81) holds no routing grid point\n", out)
        # chanonly: the route stops after the set-up without errors; the
        # channels are gone after it.
        self.assertIn("Gate-array routing errors: 0\n", out)
        self.assertIn("Must define channels before routing.\n", out)
        self.assertIn("Gate-array routing errors: -1\n", out)

    def test_refused_routes_leave_the_cell_as_it_was(self):
        layout = Layout(random.Random(4), gate_cell(), 2, 1, 6 * GRID, 3 * GRID, 2)
        write_layout(self, layout)
        out, _ = drive(self, ["garoute route chip", "save routed"])
        self.assertIn("Must define channels before routing.\n", out)
        self.assertIn("Gate-array routing errors: -1\n", out)
        self.assertEqual(read_cell(os.path.join(self.cwd, "routed.zmx"))[1:],
                         read_cell(os.path.join(self.cwd, "chip.zmx"))[1:])

    def test_terminals_free_on_both_sides_get_paired_stems(self):
        # Every terminal is alone on its row: it gets a stem to either end of
        # its river, the global router takes one or both, and the stems of a
        # terminal join no other net, also when the router's pricing frees
        # an unused stem's pin for other nets.
        for flags in ((), ("*groute setdebug penalties",)):
            with self.subTest(flags=flags):
                layout = Layout(random.Random(0), gate_cell(), 3, 1, 6 * GRID, 3 * GRID, 0)
                layout.nets = [["c0_0/a", "c1_0/a", "c2_0/c"], ["c0_0/b", "c2_0/b"],
                               ["c1_0/c", "c2_0/a"], ["c0_0/c", "c1_0/b"]]
                out, errors = gate_array_route(self, layout,
                                               extra=("*garoute setdebug verbose",) + flags)
                self.assertEqual(errors, 0, out[-3000:])
                paired = int(re.search(r"^(\d+) paired internal stems\.$", out, re.M).group(1))
                self.assertGreater(paired, 0, out)
                check_routed(self, layout, "routed", os.path.join(self.cwd, "fb"), errors,
                             clean=True)

    def test_terminals_on_one_row_block_each_others_stems(self):
        # Terminals a and c of different nets on one row of each river:
        # neither stem may cross the other terminal, so each goes out its
        # own side.
        cell = gate_cell(places=((21, 14), (21, 28), (7, 14)))
        layout = Layout(random.Random(0), cell, 3, 1, 6 * GRID, 3 * GRID, 0)
        layout.nets = [["c0_0/a", "c1_0/a"], ["c1_0/c", "c2_0/c"]]
        out, errors = gate_array_route(self, layout, extra=("*garoute setdebug verbose",))
        m = re.search(r"^(\d+) possible stems blocked by other terminals\.$", out, re.M)
        self.assertGreater(int(m.group(1)), 0, out)
        self.assertEqual(errors, 0, out[-3000:])
        check_routed(self, layout, "routed", os.path.join(self.cwd, "fb"), errors, clean=True)


    def test_a_terminal_between_two_others_on_its_row(self):
        # b lies between a and c of other nets on one row of its river.  It
        # leaves by the row below through the maze router, and the net of a
        # keeps off that track across the river; with that row closed on
        # both layers b cannot be brought out on either side, so its net
        # stays open with the stem's feedback over its label.
        terms = [pc(21, 14), pc(14, 14), pc(7, 14)]
        closed = {"metal1": [(0, 3, 35, 10)], "polysilicon": [(0, 3, 35, 9)]}
        grown = lambda r: (r[0] - 1, r[1] - 1, r[2] + 1, r[3] + 1)
        for below in ({}, closed):
            with self.subTest(closed=bool(below)):
                cell = Cell("row", 35, 56, dict(polycontact=terms, **below),
                            [("pc", r, t) for r, t in zip(terms, "abc")])
                layout = Layout(random.Random(0), cell, 3, 1, 6 * GRID, 3 * GRID, 0)
                layout.nets = [["c0_0/a", "c1_0/a"], ["c1_0/c", "c2_0/c"], ["c1_0/b", "c2_0/b"]]
                out, errors = gate_array_route(self, layout)
                c = check_routed(self, layout, "routed", os.path.join(self.cwd, "fb"), errors,
                                 clean=not below)
                if below:
                    self.assertEqual(c.opens, [["c1_0/b", "c2_0/b"]])
                    self.assertIn((grown(layout.label_rect("c1_0/b")),
                                   "No crossing reachable from terminal"), c.feedback)

    def test_terminals_outside_every_channel_take_external_stems(self):
        # Two cells with terminals on all four edges and normal channels
        # defined round them: every terminal lies outside the channels and
        # reaches the one beside its edge with an external stem.
        layout = Layout(random.Random(0), edge_cell(), 2, 1, 8 * GRID, 8 * GRID, 0)
        layout.nets = [["c0_0/%s%d" % (s, k), "c1_0/%s%d" % (s, k)] for s in "tblr" for k in (0, 1)]
        write_layout(self, layout)
        # A grid step clear of the cells, so that their terminals leave the
        # channels' edge pins free.
        chans = [(-56, -56, 182, -11), (-56, 46, 182, 91), (-56, -10, -11, 46), (46, -10, 81, 46),
                 (137, -10, 182, 46)]
        out, _ = drive(self, ["garoute channel %d %d %d %d" % c for c in chans]
                       + ["*garoute setdebug verbose", "garoute route chip", "feedback save fb",
                          "save routed"])
        self.assertNotIn("overlaps existing channels", out)
        self.assertIn("0 internal, 16 external, 0 no channel.\n", out)
        self.assertIn("16 external stems painted.\n", out)
        errors = route_errors(out)
        self.assertEqual(errors, 0, out[-3000:])
        check_routed(self, layout, "routed", os.path.join(self.cwd, "fb"), errors, clean=True)

    def test_checked_maze_stems_leave_the_cell_unchanged(self):
        # With chanonly the route ends after the set-up, in which the
        # blocked stems were checked through the maze router without
        # painting: the cell is as it was, and a second route paints them.
        layout = Layout(random.Random(0), maze_cell(), 3, 1, 6 * GRID, 3 * GRID, 0)
        layout.nets = [["c0_0/w", "c1_0/w", "c2_0/w"]]
        out, errors = gate_array_route(self, layout, extra=("*garoute setdebug chanonly verbose",))
        self.assertEqual(errors, 0, out[-3000:])
        self.assertGreater(int(re.search(r"^\d+ simple paths, (\d+) maze paths\.$", out,
                                         re.M).group(1)), 0, out)
        assert_layout_kept(self, "routed")
        out, errors = gate_array_route(self, layout)
        self.assertEqual(errors, 0, out[-3000:])
        check_routed(self, layout, "routed", os.path.join(self.cwd, "fb"), errors, clean=True)


class TestCommand(ZamixCase):
    """The gate-array router's test command in the editor itself."""

    def test_subcommands(self):
        r = self.zamix(":*garoute\n:*garoute s\n:*garoute set verbose stems\n:*garoute showdebug\n"
                       ":*garoute clr stems\n:*garoute showdebug\n:quit\n")
        self.assertEqual(r.status, 0, r)
        self.assertIn("Must give subcommand\n", r.err)
        self.assertEqual(r.err.count("Valid subcommands:"), 1)
        self.assertIn("Unrecognized subcommand: s\nValid subcommands: clrdebug setdebug showdebug\n",
                      r.err)
        flags = [(name, value) for value, name in re.findall(r"^(TRUE|FALSE) +(\w+)$", r.out, re.M)]
        names = [f for f, _ in flags]
        self.assertEqual(names[:10], ["chanonly", "chanstats", "maze", "nosimple", "paintstems",
                                      "showchans", "showmaze", "stems", "verbose", "noclean"])
        first, second = dict(flags[:10]), dict(flags[10:20])
        self.assertNotEqual(first["verbose"], first["maze"])
        self.assertEqual(first["stems"], first["verbose"])
        self.assertNotEqual(second["stems"], second["verbose"])


class Interrupts(ZamixCase):
    """The interrupt key while the route waits at one of its debugging
    pauses, on a terminal: the route ends at its next check, keeping what
    it had done; the net list is freed (the sanitizer build reports any leak
    when the program ends), the gate-array channels are gone, and undo
    takes the route back."""

    def interrupted(self, layout, setup, wait_for):
        write_layout(self, layout)
        for f in ("routed.zmx", "undone.zmx"):
            if os.path.exists(os.path.join(self.cwd, f)):
                os.remove(os.path.join(self.cwd, f))
        master, slave = pty.openpty()
        proc = subprocess.Popen([RTRDRIVER, "-d", "NULL", "chip"], stdin=slave, stdout=slave,
                                stderr=slave, env=self.env(TERM="dumb"), cwd=self.cwd,
                                start_new_session=True)
        os.close(slave)
        seen = [""]

        def read(until=None, timeout=120.0):
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                if until is not None and re.search(until, seen[0]):
                    return True
                if select.select([master], [], [], 0.2)[0]:
                    try:
                        data = os.read(master, 4096)
                    except OSError:
                        return False
                    if not data:
                        return False
                    seen[0] += data.decode(errors="replace").replace("\r\n", "\n")
            return until is None

        def send(text):
            os.write(master, text.encode())

        try:
            self.assertTrue(read("Using technology"), seen[0][-2000:])
            for line in setup:
                send(":%s\n" % line)
            self.assertTrue(read(wait_for), seen[0][-2000:])
            proc.send_signal(signal.SIGINT)
            # Every pause still to come is answered, until the route is done.
            answered = 0
            while True:
                read(timeout=1.0)
                prompts = seen[0].count("--more--")
                if prompts == answered:
                    break
                send("\n" * (prompts - answered))
                answered = prompts
            send(":echo route-ended\n")
            self.assertTrue(read("route-ended\n"), seen[0][-2000:])
            for line in ("save routed", "undo", "save undone", "garoute route chip", "quit"):
                send(":%s\n" % line)
            read("Gate-array routing errors: -1")
            proc.wait(timeout=120)
            read(timeout=1.0)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            os.close(master)
        out = seen[0]
        self.assertEqual(proc.returncode, 0, out[-3000:])
        self.assertNotIn("Sanitizer", out)
        self.assertNotIn("botched", out)
        self.assertIn("Must define channels before routing.\n", out)
        assert_layout_kept(self, "undone")
        return out

    def channels(self, layout):
        return ["box %d %d %d %d" % layout.box(), "garoute generate h gen.cmd", "source gen.cmd"]

    def check_channels_only(self, layout):
        """The channels' wiring is there, none of the stems: no terminal is
        reached, and what is there keeps the rules."""
        c = check_routed(self, layout, "routed", None)
        self.assertEqual(len(c.opens), len(layout.nets))
        self.assertEqual(c.drc, [])
        self.assertTrue(read_cell(os.path.join(self.cwd, "routed.zmx"))[1])

    def test_interrupt_after_the_paint_back_paints_no_stems(self):
        layout = Layout(random.Random(5), gate_cell(), 3, 2, 6 * GRID, 3 * GRID, 5)
        self.interrupted(layout, self.channels(layout) + ["*garoute setdebug paintstems",
                                                          "garoute route chip"],
                         "After channel paintback --more--")
        self.check_channels_only(layout)

    def test_interrupt_while_stems_are_assigned_changes_nothing(self):
        layout = Layout(random.Random(6), gate_cell(), 3, 1, 6 * GRID, 3 * GRID, 3)
        out = self.interrupted(layout, self.channels(layout) + ["*garoute setdebug stems",
                                                                "garoute route chip"],
                               "Try crossings:(.|\n)*--more--")
        self.assertNotIn("Global routing", out)
        assert_layout_kept(self, "routed")

    def test_interrupt_of_the_channel_router_driver(self):
        layout = Layout(random.Random(7), edge_cell(), 3, 2, 8 * GRID, 8 * GRID, 5)
        out = self.interrupted(layout, ["box %d %d %d %d" % layout.box(),
                                        "*garoute setdebug paintstems", "*route chip"],
                               "After channel paintback --more--")
        # An interrupted route does not claim to have no errors.
        self.assertIsNone(re.search(r"No routing errors|There w[a-z]+ .* routing error", out))
        self.check_channels_only(layout)


class RandomRoutes(ZamixCase):
    """A bounded random run: layouts, netlists, channel widths and flags at
    random, both drivers; each route keeps the invariants of check_routed,
    and undo gives the layout back."""

    def test_random_routes_keep_the_invariants(self):
        rng = random.Random(4605)
        report = []
        for run in range(12):
            kind = run % 2
            flags = rng.choice([(), ("*garoute setdebug nosimple",), ("*groute setdebug fast",),
                                ("*groute setdebug penalties",)])
            if kind == 0:
                cell = edge_cell()
                layout = Layout(rng, cell, rng.randint(1, 5), rng.randint(1, 4),
                                rng.randint(3, 8) * GRID, rng.randint(3, 8) * GRID,
                                rng.randint(1, 30), array_row=rng.random() < 0.5,
                                reach=rng.choice([None, 1, 2]))
                cmds = ["box %d %d %d %d" % layout.box(), *flags, "*route chip"]
            else:
                # Rivers across the rows ("h") or, turned, across the
                # columns ("v"); normal channels from one track wide.
                turned = rng.random() < 0.5
                cell = rng.choice([gate_cell(turned), maze_cell() if not turned else gate_cell(True)])
                across, along = rng.randint(1, 7) * GRID, rng.randint(1, 4) * GRID
                gapx, gapy = (along, across) if turned else (across, along)
                layout = Layout(rng, cell, rng.randint(1, 6), rng.randint(1, 4), gapx, gapy,
                                rng.randint(1, 30), reach=rng.choice([None, 1, 2]))
                cmds = ["box %d %d %d %d" % layout.box(),
                        "garoute generate %s gen.cmd" % ("v" if turned else "h"),
                        "source gen.cmd", *flags, "garoute route chip"]
            with self.subTest(run=run):
                write_layout(self, layout)
                out, _ = drive(self, cmds + ["feedback save fb", "save routed", "undo",
                                             "save undone"])
                errors = route_errors(out)
                c = check_routed(self, layout, "routed", os.path.join(self.cwd, "fb"), errors)
                assert_layout_kept(self, "undone")
                report.append("%s, %d cells, %d nets %s: %d errors, %d open" % (
                    cell.name, layout.nx * layout.ny, len(layout.nets), flags, errors,
                    len(c.opens)))
        print("\n" + "\n".join(report))


if __name__ == "__main__":
    unittest.main()
