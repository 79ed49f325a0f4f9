"""The interactive router in the real editor on the default technology, as a
designer uses it: routes across generated fields of wires on every routing
layer and subcells, between labelled terminals, checked by a net model of
the saved layout written here (the start and destination on one net,
nothing else joined), by the design-rule checker, against the cheapest
route of a unit-grid search written here with the router's costs and
clearances, and undone back to the same file; routes that cannot be made;
every kind of start and destination; the parameters, their command file
and the messages of the iroute, *iroute and *mzroute commands."""

import os
import random
import unittest

from extnet import hier_netlist
from layouttest import saved_body, screen_point, window_dumps
from routetest import (CONTACTS, COST, SPACING, WIDTH, Nets, cell_text, cheapest_route,
                       error_lines, far, obstacle_field, painted_squares, read_cell)
from zamixtest import CAD, ZamixCase, program

CAD_SYS = os.path.join(CAD, "lib", "zamix", "sys")

CHECK = ["box -1000 -1000 1000 1000", "drc check", "drc catchup", "drc count"]
# A command whose output marks a place in a run's output.
MARK = "iroute help wizard"
MARKED = ("\niroute wizard - set miscellaneous parameters\n\nusage:\n"
          "iroute wizard [wizardParameter] [value]\n")


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class RouteCase(ZamixCase):

    def session(self, cell, *lines, answers=()):
        """The editor on a cell with the commands (and answers to its
        questions) on standard input."""
        stdin = "".join(":%s\n" % l for l in lines) + ":quit\nyes\n"
        r = self.zamix(stdin, args=("-d", "NULL", cell) if cell else ("-d", "NULL"))
        self.assertNotIn("botched", r.err, r)
        self.assertNotIn("AddressSanitizer", r.err, r)
        return r

    def body(self, name):
        """A saved cell's lines but its timestamps and the checker's layers."""
        return saved_body(os.path.join(self.cwd, name + ".zmx"))

    def squares(self, name):
        """The unit squares of every layer of a saved cell."""
        paint, _, _ = read_cell(os.path.join(self.cwd, name + ".zmx"))
        return {(layer, x, y) for layer, (x0, y0, x1, y1) in paint
                for x in range(x0, x1) for y in range(y0, y1)}

    def assert_joined(self, cell, pairs, others_apart=True):
        """Each pair of labelled objects on one net; with others_apart no
        other objects joined to them or to each other."""
        nets = Nets(self.cwd, cell)
        for a, b in pairs:
            self.assertIsNotNone(nets.net(a), a)
            self.assertEqual(nets.net(a), nets.net(b), (cell, a, b))
        if others_apart:
            groups = self.groups(pairs)
            self.assertEqual(nets.merged(groups), [], cell)

    @staticmethod
    def groups(pairs):
        groups = []
        for a, b in pairs:
            hit = [g for g in groups if a in g or b in g]
            merged = {a, b}.union(*hit)
            groups = [g for g in groups if g not in hit] + [merged]
        return groups


class GeneratedFields(RouteCase):
    """Routes between two terminals across fields of wires on all four
    routing layers, with a subcell among them."""

    SIZE = 140

    def field(self, seed):
        rnd = random.Random(seed)
        terms = []
        for name in ("S", "D"):
            while True:
                layer = rnd.choice(["metal1", "metal2", "metal3"])
                w = WIDTH[layer]
                x, y = rnd.randrange(0, self.SIZE - w), rnd.randrange(0, self.SIZE - w)
                r = (x, y, x + w, y + w + rnd.randrange(0, 12))
                if all(far(r, t[1], 12) for t in terms):
                    terms.append((layer, r, name))
                    break
        # A subcell of two wires, placed clear of the terminals.
        bx, by = rnd.randrange(0, self.SIZE - 30), rnd.randrange(0, self.SIZE - 30)
        block = (bx, by, bx + 24, by + 24)
        if any(not far(block, t[1], 8) for t in terms):
            block = None
        keep = [t[1] for t in terms] + ([(bx - 5, by - 5, bx + 29, by + 29)] if block else [])
        obstacles = obstacle_field(seed, 45, self.SIZE, keep_clear=keep)
        # Terminals keep their layer's spacing from its obstacles.
        obstacles = [(l, r) for l, r in obstacles
                     if all(l != tl or far(r, tr, SPACING[l]) for tl, tr, _ in terms)]
        labels = terms + [(l, r, "o%d" % i) for i, (l, r) in enumerate(obstacles)]
        uses = [("b1", "blk", (bx, by), (0, 0, 24, 24))] if block else []
        self.write("f%d.zmx" % seed, cell_text([(l, r) for l, r, _ in terms] + obstacles,
                                               labels, uses))
        return terms, obstacles

    def test_routes_connect_their_terminals_keep_the_rules_and_undo(self):
        self.write("blk.zmx", cell_text([("metal1", (0, 0, 24, 4)), ("metal2", (0, 10, 4, 24))],
                                        [("metal1", (0, 0, 24, 4), "w1"),
                                         ("metal2", (0, 10, 4, 24), "w2")]))
        routed = 0
        for seed in range(12):
            with self.subTest(seed=seed):
                self.field(seed)
                name = "f%d" % seed
                r = self.session(name, *CHECK, "save before%d" % seed,
                                 "iroute route -sLabel S -dLabel D", "save routed%d" % seed,
                                 "undo", "save undone%d" % seed, "redo", *CHECK)
                self.assertEqual(error_lines(r.out), [], r)
                self.assertEqual(self.body("undone%d" % seed), self.body("before%d" % seed))
                if "Done Routing." in r.out:
                    routed += 1
                    self.assert_joined("routed%d" % seed, [("S", "D")])
                else:
                    # No route: said so, and nothing painted.
                    self.assertIn("Route Failed.\n", r.err)
                    self.assertEqual(self.body("routed%d" % seed), self.body("before%d" % seed))
        self.assertGreaterEqual(routed, 10)

    def random_run(self, name, rnd, size, count, obstacle_seed, obstacles, routes, least,
                   changes=()):
        """A bounded random run: routes between random pairs of count
        terminals among obstacles in one process, each later route around
        the earlier ones, with random parameter changes before each; then
        every route undone.  No internal or runtime error, the rules and
        the nets kept, the file given back."""
        terms = []
        while len(terms) < count:
            layer = rnd.choice(["metal1", "metal2", "metal3"])
            w = WIDTH[layer]
            x, y = rnd.randrange(0, size - w), rnd.randrange(0, size - w)
            r = (x, y, x + w, y + w + rnd.randrange(0, 8))
            if all(far(r, t[1], 14) for t in terms):
                terms.append((layer, r, "t%d" % len(terms)))
        field = obstacle_field(obstacle_seed, obstacles, size, keep_clear=[t[1] for t in terms])
        field = [(l, r) for l, r in field
                 if all(l != tl or far(r, tr, SPACING[l]) for tl, tr, _ in terms)]
        labels = terms + [(l, r, "o%d" % i) for i, (l, r) in enumerate(field)]
        self.write(name + ".zmx", cell_text([(l, r) for l, r, _ in terms] + field, labels))
        pairs = rnd.sample([(a, b) for a in range(count) for b in range(count) if a < b], routes)
        lines = [*CHECK, "save before_" + name]
        for a, b in pairs:
            if changes:
                lines += [rnd.choice(changes)(rnd) for _ in range(rnd.randint(0, 3))]
            lines += [MARK, "iroute route -sLabel t%d -dLabel t%d" % (a, b)]
        lines += [MARK, "save routed_" + name] + ["undo"] * len(pairs)
        lines += ["save undone_" + name] + ["redo"] * len(pairs) + CHECK
        r = self.session(name, *lines)
        self.assertNotIn("Error #", r.err)
        self.assertNotIn("runtime error", r.err)
        self.assertEqual(error_lines(r.out), [], r)
        outs = r.out.split(MARKED)[1:-1]
        self.assertEqual(len(outs), len(pairs))
        done = [p for p, o in zip(pairs, outs) if "Done Routing." in o]
        self.assertGreaterEqual(len(done), least, r)
        self.assert_joined("routed_" + name, [("t%d" % a, "t%d" % b) for a, b in done])
        self.assertEqual(self.body("undone_" + name), self.body("before_" + name))

    def test_random_routes_in_one_session(self):
        self.random_run("rand", random.Random(7), 160, 10, 99, 50, 8, 5)

    # Parameter changes a designer may make between routes, odd values
    # among them (no costs, negative costs and steps the router takes as
    # given); wider wires and spacings only, so that the rules still hold.
    CHANGES = [
        lambda r: "iroute layers %s hCost %d" % (r.choice(["metal1", "metal2", "metal3"]),
                                                 r.randint(-3, 50)),
        lambda r: "iroute layers * vCost %d" % r.randint(0, 30),
        lambda r: "iroute layers metal2 jogCost %d" % r.randint(-5, 100),
        lambda r: "iroute layers %s width %d" % (r.choice(["metal1", "metal2"]), r.randint(6, 9)),
        lambda r: "iroute layers %s active %s" % (r.choice(["metal3", "polysilicon"]),
                                                  r.choice(["yes", "no"])),
        lambda r: "iroute contacts * cost %d" % r.randint(-10, 200),
        lambda r: "iroute spacings metal1 metal1 %d" % r.randint(3, 8),
        lambda r: "iroute wizard penalty %s" % r.choice(["0", "-1", "0.5", "100000"]),
        lambda r: "iroute wizard bloom %d" % r.randint(-2, 500),
        lambda r: "iroute wizard estimate %s" % r.choice(["yes", "no"]),
        lambda r: "iroute wizard expandDests %s" % r.choice(["yes", "no"]),
        lambda r: "iroute wizard boundsIncrement %s" % r.choice(["0", "1", "30", "AUTOMATIC"]),
        lambda r: "iroute wizard penetration %s" % r.choice(["0", "5", "AUTOMATIC"]),
        lambda r: "iroute search rate %d" % r.randint(-5, 1000),
        lambda r: "iroute search width %d" % r.randint(-5, 5000),
    ]

    def test_random_routes_under_changing_parameters(self):
        for seed in range(3):
            with self.subTest(seed=seed):
                self.random_run("par%d" % seed, random.Random(500 + seed), 120, 8, 600 + seed,
                                30, 6, 3, self.CHANGES)


class CheapestRoutes(RouteCase):
    """On small fields of metal1, metal2 and poly wires (metal3 and its via
    switched off), the cost of the route painted is compared with the
    cheapest route of the unit-grid search written here."""

    LAYERS = ("metal1", "metal2", "polysilicon")

    def test_routes_are_the_cheapest_or_near_it(self):
        total_route = total_best = exact = 0
        cases = 0
        for seed in range(16):
            rnd = random.Random(1000 + seed)
            obstacles = obstacle_field(seed, 12, 50, layers=self.LAYERS)
            while True:
                start = (rnd.randrange(-10, 55), rnd.randrange(-10, 55))
                if all(far(start + start, o, 2) for _, o in obstacles):
                    break
            layer = rnd.choice(self.LAYERS)
            while True:
                x, y = rnd.randrange(-10, 55), rnd.randrange(-10, 55)
                dest = (x, y, x + WIDTH[layer] + 2, y + WIDTH[layer] + 2)
                if all(far(dest, o, 2) for _, o in obstacles):
                    break
            name = "c%d" % seed
            self.write(name + ".zmx", cell_text(obstacles))
            box = self.route_area(obstacles, start, dest)
            r = self.session(name, "iroute layers metal3 active no",
                             "iroute contacts m3contact active no",
                             "iroute route -sPoint %d %d -dRect %d %d %d %d -dLayers %s"
                             % (start + dest + (layer,)), "save r" + name)
            best = cheapest_route(obstacles, start, dest, layer, box, self.LAYERS)
            with self.subTest(seed=seed, best=best):
                if best is None:
                    self.assertIn("Route Failed.\n", r.err)
                    self.assertEqual(self.body("r" + name)[2:], self.body(name)[2:])
                    continue
                self.assertIn("Done Routing.", r.out)
                paint, _, _ = read_cell(os.path.join(self.cwd, "r%s.zmx" % name))
                # The cheapest route inside the paint is at most what the
                # router paid for it, and no cheaper than the cheapest.
                cost = cheapest_route(obstacles, start, dest, layer, box, self.LAYERS,
                                      inside_paint=painted_squares(paint))
                self.assertIsNotNone(cost)
                self.assertGreaterEqual(cost, best)
                self.assertLessEqual(cost, best + 10000)    # the search's window width
                cases += 1
                total_route += cost
                total_best += best
                exact += cost == best
        self.assertGreaterEqual(cases, 12)
        self.assertGreaterEqual(exact, cases * 3 // 4)
        self.assertLessEqual(total_route, total_best * 1.03)

    @staticmethod
    def route_area(obstacles, start, dest):
        """The area the interactive router routes in: the cell, the start
        and the destination, 100 beyond them, and the context of the route
        layers' spacings round that (9, the widest wire's spacing plus its
        width less one, twice over)."""
        xs = [r[0] for _, r in obstacles] + [r[2] for _, r in obstacles] + [start[0], dest[0],
                                                                          dest[2]]
        ys = [r[1] for _, r in obstacles] + [r[3] for _, r in obstacles] + [start[1], dest[1],
                                                                          dest[3]]
        g = 100 + 18
        return (min(xs) - g, min(ys) - g, max(xs) + g + 1, max(ys) + g + 1)

    def test_an_enclosed_destination_has_no_route(self):
        # One ring on all four routing layers round the destination.
        rings = []
        lo, hi = -40, 46
        for layer in ("metal1", "metal2", "metal3", "polysilicon"):
            w = 6
            rings += [(layer, (lo, lo, hi, lo + w)), (layer, (lo, hi - w, hi, hi)),
                      (layer, (lo, lo + w, lo + w, hi - w)), (layer, (hi - w, lo + w, hi, hi - w))]
        self.write("ring.zmx", cell_text(rings))
        r = self.session("ring", "save before", "iroute route -sPoint 200 200 -dRect 0 0 6 6",
                         "save after")
        self.assertIn("Route Failed.\n", r.err)
        self.assertNotIn("Done Routing.", r.out)
        self.assertEqual(self.body("after")[2:], self.body("before")[2:])


# An inverter with its transistors, diffusion and poly contacts and its
# rails, clean by the design rules: in on the poly contact, out on the
# metal1 joining the two drains.
INVERTER = """zamix
tech scmos
timestamp 100
<< nwell >>
rect -6 15 18 34
<< ndiffusion >>
rect 0 0 12 8
<< pdiffusion >>
rect 0 20 12 28
<< polysilicon >>
rect 5 -2 7 30
rect -4 10 7 14
<< polycontact >>
rect -4 10 0 14
<< ndcontact >>
rect 0 2 4 6
rect 8 2 12 6
<< pdcontact >>
rect 0 22 4 26
rect 8 22 12 26
<< metal1 >>
rect 0 -6 4 6
rect -6 -10 18 -6
rect 8 2 12 26
rect 0 22 4 36
rect -6 36 18 40
<< labels >>
rlabel metal1 -6 -10 18 -6 0 GND!
rlabel metal1 -6 36 18 40 0 Vdd!
rlabel polycontact -4 10 0 14 0 in
rlabel metal1 8 12 12 16 0 out
<< end >>
"""


def uses_text(uses):
    """A cell of inverter uses: (id, array line or None, (dx, dy))."""
    lines = ["zamix", "tech scmos", "timestamp 100"]
    for uid, array, (dx, dy) in uses:
        lines.append("use inv %s" % uid)
        if array:
            lines.append(array)
        lines += ["timestamp 100", "transform 1 0 %d 0 1 %d" % (dx, dy), "box -6 -10 18 40"]
    return "\n".join(lines + ["<< end >>", ""])


class CellsUsedManyTimes(RouteCase):
    """Routes between inverters that share one cell, used twice and in an
    array: each route joins the output and the input it was asked to and
    nothing else (the extractor's nets), keeps the design rules, and undoes
    back to the same file.  The material of a terminal is its own net in
    its own instance only: the same wires in the other instances stay
    obstacles."""

    CASES = [
        # (name, uses, expand the cells, routes)
        ("two uses", [("u1", None, (0, 0)), ("u2", None, (60, 0))], True,
         [("u2/out", "u1/in")]),
        ("two uses unexpanded", [("u1", None, (0, 0)), ("u2", None, (60, 0))], False,
         [("u2/out", "u1/in")]),
        ("array", [("u1", "array 0 3 30 0 1 60", (0, 0))], True,
         [("u1[0,2]/out", "u1[0,0]/in"), ("u1[1,2]/out", "u1[1,3]/in"),
          ("u1[1,0]/out", "u1[0,3]/in"), ("u1[0,1]/out", "u1[1,1]/in")]),
    ]

    def test_routes_join_only_their_terminals(self):
        self.write("inv.zmx", INVERTER)
        for i, (name, uses, expand, routes) in enumerate(self.CASES):
            with self.subTest(name):
                top = "top%d" % i
                self.write(top + ".zmx", uses_text(uses))
                lines = ["box -100 -100 300 300"] + (["expand"] if expand else [])
                lines += CHECK + ["save %s_before" % top]
                for s, d in routes:
                    lines += [MARK, "iroute route -sLabel %s -dLabel %s" % (s, d)]
                lines += [MARK, "save %s_routed" % top, "extract all"]
                lines += ["undo"] * len(routes) + ["save %s_undone" % top] + CHECK
                r = self.session(top, *lines)
                outs = r.out.split(MARKED)[1:-1]
                self.assertEqual(len(outs), len(routes), r)
                for (s, d), out in zip(routes, outs):
                    self.assertIn("Done Routing.", out, (s, d, r))
                self.assertEqual(error_lines(r.out), [], r)
                nets, _ = hier_netlist(self.cwd, top + "_routed")
                ends = {n.rsplit("/", 1)[0] + "/" + t for s, d in routes for n in (s, d)
                        for t in ("in", "out")}
                wanted = {frozenset((s, d)) for s, d in routes}
                joined = {}
                for n in ends:
                    joined.setdefault(nets.find(n), set()).add(n)
                self.assertEqual({frozenset(g) for g in joined.values() if len(g) > 1}, wanted)
                self.assertEqual(self.body(top + "_undone"), self.body(top + "_before"))


class StartsAndDestinations(RouteCase):
    """Every kind of start and destination on one layout: a metal2
    terminal A, a metal1 terminal B, a metal1 wire crossing a metal2 wire
    at X, and a metal3 wall between them."""

    PAINT = [("metal2", (0, 0, 6, 20)), ("metal1", (80, 0, 84, 20)),
             ("metal3", (40, -30, 46, 50)), ("metal1", (0, 60, 30, 64)),
             ("metal2", (10, 50, 16, 80))]
    LABELS = [("metal2", (0, 0, 6, 20), "A"), ("metal1", (80, 0, 84, 20), "B"),
              ("metal3", (40, -30, 46, 50), "wall"), ("metal1", (0, 60, 30, 64), "X1"),
              ("metal2", (10, 50, 16, 80), "X2")]

    def setUp(self):
        super().setUp()
        self.write("kinds.zmx", cell_text([p for p in self.PAINT], self.LABELS))
        r = self.zamix(":*winddump\n:quit\nyes\n", args=("-d", "NULL", "kinds"))
        self.w = window_dumps(r.out)[0]

    def point(self, x, y):
        return "setpoint %d %d" % screen_point(self.w, x, y)

    def test_each_kind_connects_its_terminals(self):
        only_metal2 = ["iroute layers * active no", "iroute layers metal2 active yes"]
        cases = [
            ("labels", ["iroute route -sLabel A -dLabel B"], ("A", "B")),
            ("point and rectangle",
             ["iroute route -sPoint 1 1 -dRect 80 0 84 20 -dLayers metal1"], ("A", "B")),
            # A point set holds for the next command read from the terminal.
            ("cursor and box", ["box 80 0 84 20", self.point(1, 1),
                                "iroute route -dLayers metal1"], ("A", "B")),
            ("iroute alone", only_metal2 + ["box 10 70 16 80", self.point(1, 1), "iroute"],
             ("A", "X2")),
            ("selection", ["box 80 0 84 20", "select area metal1",
                           "iroute route -sLabel A -dSelection"], ("A", "B")),
            ("start layers", ["iroute route -sPoint 1 1 -sLayers metal2 -dLabel B"], ("A", "B")),
        ]
        sel = os.path.join(self.cwd, "sel.zmx")
        for name, lines, pair in cases:
            with self.subTest(name):
                # A selection saved by an earlier case would make the save ask.
                if os.path.exists(sel):
                    os.remove(sel)
                out = "r" + name.replace(" ", "_")
                r = self.session("kinds", *lines, "select save sel", "save " + out, *CHECK)
                self.assertIn("Done Routing.", r.out, r)
                self.assertEqual(error_lines(r.out), [], r)
                self.assert_joined(out, [pair])
                # The new wiring is the selection.
                routed, before = self.squares(out), self.squares("kinds")
                selected = self.squares("sel")
                self.assertTrue(routed - before <= selected <= routed, name)

    def test_two_nodes_at_the_start_point_ask_which(self):
        # The start point lies on the metal1 and metal2 wires of the cross:
        # declining the first offered takes the other.
        r = self.session("kinds", "iroute route -sPoint 10 60 -dLabel B", "save r",
                         answers=("no",))
        self.assertIn("Multiple nodes present at start point:  metal2  metal1\n", r.out)
        self.assertIn("Connect to metal2? [yes] ", r.out)
        nets = Nets(self.cwd, "r")
        self.assertEqual(nets.net("X1"), nets.net("B"))
        self.assertNotEqual(nets.net("X2"), nets.net("B"))

    def session(self, cell, *lines, answers=()):
        stdin = "".join(":%s\n" % l for l in lines[:1])
        for l in lines[1:]:
            stdin += ":%s\n" % l
        if answers:
            # The question comes with the route: its answer follows it.
            first = [i for i, l in enumerate(lines) if l.startswith("iroute")][0]
            stdin = "".join(":%s\n" % l for l in lines[:first + 1]) + "".join(
                a + "\n" for a in answers) + "".join(":%s\n" % l for l in lines[first + 1:])
        r = self.zamix(stdin + ":quit\nyes\n", args=("-d", "NULL", cell))
        self.assertNotIn("botched", r.err, r)
        return r

    def test_start_and_destination_errors(self):
        cases = [
            ("iroute route -sLabel nowhere -dLabel B", "Start label 'nowhere' not found.\n"),
            ("iroute route -sLabel A -dLabel nowhere", "Destination label 'nowhere' not found.\n"),
            ("iroute route -sLabel", "Missing label.\n"),
            ("iroute route -dLayers", "Missing layer list.\n"),
            ("iroute route -dLayers pad", "No active route layers in destination list!\n"),
            ("iroute route -sLayers glass", "No active route layers in start list!\n"),
            ("iroute route -drect 1 2 3", "Incomplete coordinates.\n"),
            ("iroute route -spoint 1 x", "Noninteger coordinate: x\n"),
            ("iroute route -s", "Ambiguous option to 'iroute route':  '-s'\n"),
            ("iroute route -north", "Bad option to 'iroute route':  '-north'\n"),
        ]
        for line, err in cases:
            with self.subTest(line):
                r = self.zamix(":%s\n:quit\nyes\n" % line, args=("-d", "NULL", "kinds"))
                self.assertIn(err, r.err)
                self.assertNotIn("Done Routing.", r.out)

    def test_places_at_and_beyond_the_edges_of_the_planes(self):
        """Coordinates beyond the planes overflowed the sums of the route's
        bounds, and a start past the router's area was searched from beyond
        the planes, where no run ends: the editor hung.  Such coordinates
        are refused, a start outside the router's area fails at once, and
        a destination reaching to the planes' edge is routed to."""
        far_out = [
            ("iroute route -sPoint 100000000 0 -dLabel B",
             "Coordinate beyond the layout: 100000000\n"),
            ("iroute route -sPoint -2147483648 2147483647 -dLabel B",
             "Coordinate beyond the layout: -2147483648\n"),
            ("iroute route -sLabel A -dRect 2147483647 2147483647 -2147483648 -2147483648",
             "Coordinate beyond the layout: 2147483647\n"),
            # Within the planes, outside the area the router keeps to.
            ("iroute route -sPoint 67108859 0 -dLabel B", "Route Failed.\n"),
            ("iroute route -sPoint -67108859 -67108859 -dLabel B", "Route Failed.\n"),
            # The coordinate a failed search for a point gives.
            ("iroute route -sPoint -67108860 0 -dLabel B",
             "Coordinate beyond the layout: -67108860\n"),
        ]
        for line, err in far_out:
            with self.subTest(line):
                r = self.run_prog("zamix", ("-d", "NULL", "kinds"),
                                  stdin=":%s\n:quit\nyes\n" % line, timeout=30)
                self.assertIn(err, r.err)
                self.assertNotIn("runtime error", r.err)
                self.assertNotIn("Done Routing.", r.out)
        r = self.session("kinds", "iroute route -sLabel A -dRect 80 0 67108859 20 -dLayers metal1",
                         "save r", *CHECK)
        self.assertNotIn("runtime error", r.err)
        self.assertIn("Done Routing.", r.out, r)
        self.assertEqual(error_lines(r.out), [], r)
        self.assert_joined("r", [("A", "B")])


class ParametersAndCommands(RouteCase):

    def test_saved_parameters_read_back_the_same(self):
        changes = ["iroute layers * hCost 5 6 7", "iroute layers metal1 jogCost 9",
                   "iroute contacts m2contact cost 33", "iroute contacts * width 7",
                   "iroute search rate 77", "iroute search width 4000",
                   "iroute spacings metal2 poly 5 subcell 9 metal2 nil",
                   "iroute wizard bloom 3", "iroute wizard boundsIncrement 40",
                   "iroute wizard estimate no", "iroute wizard expandDests yes",
                   "iroute wizard penalty 2.5", "iroute wizard penetration 11",
                   "iroute verbosity 2"]
        show = ["iroute layers", "iroute contacts", "iroute search", "iroute wizard",
                "iroute spacings", "iroute verbosity"]
        r1 = self.session(None, *changes, "iroute saveParameters p1", MARK, *show)
        self.assertIn("Warning:  Number of parameter values didn't match number of "
                      "parameters.\n", r1.err)
        r2 = self.session(None, "source p1", MARK, *show, "iroute saveParameters p2")
        with open(os.path.join(self.cwd, "p1")) as f1, open(os.path.join(self.cwd, "p2")) as f2:
            saved = f1.read()
            self.assertEqual(saved, f2.read())
        self.assertEqual(r1.out.split(MARKED)[1], r2.out.split(MARKED)[1])
        self.assertNotIn("Warning", r2.err)
        self.assertTrue(saved.startswith("# Irouter version 0.6\n#\n"), saved)
        self.assertIn(":iroute layer metal1 *      YES        4        7        3        9"
                      "        1 \n", saved)
        self.assertIn(":iroute wizard penetration       11 \n", saved)
        self.assertIn(":iroute spacings metal2 SUBCELL 9\n", saved)
        self.assertNotIn("spacings metal2 metal2 ", saved)
        self.assertTrue(saved.endswith(":iroute verbosity 2\n"))

    def test_messages_of_the_subcommands(self):
        cases = [
            # (command, expected on the terminal, expected on error output)
            ("iroute version", "\tIrouter version 0.6\n", ""),
            ("iroute version now", "", "Too many args on 'iroute version'\n"),
            ("iroute help layers", "\niroute layers - set route-layer parameters\n\nusage:\n"
             "iroute layers [type] [parameter] [value1] ... [valuen]\n", ""),
            ("iroute bogus", "", "Unrecognized iroute subcommand: \"bogus\"\n"
             "Valid iroute irSubcommands are:   contacts help layers route saveParameters "
             "search spacings verbosity version wizard\n"),
            ("iroute s", "", "Ambiguous iroute subcommand: \"s\"\n"),
            ("iroute layers metal1 bogus", "", "Unrecognized parameter: bogus\n"
             "Valid route layer parameters are:   active width hCost vCost jogCost hintCost\n"),
            ("iroute layers ndiff", "", "Unrecognized route layer or contact: \"ndiff\"\n"),
            ("iroute contacts metal1", "", "Unrecognized route-contact: \"metal1\"\n"),
            ("iroute contacts * cost", "contact          cost \n-------          ---- \n"
             "m3contact          10 \nm2contact          10 \npolycontact        20 \n", ""),
            ("iroute search rate", "  rate=20 \n", ""),
            ("iroute search rate 1 2", "", "Too many args on 'iroute search'\n"),
            ("iroute wizard window .", "  window=0\n", ""),
            ("iroute wizard window sideways", "", "Bad argument: \"sideways\"\n"),
            ("iroute wizard penetration auto", "  penetration=AUTOMATIC\n", ""),
            ("iroute wizard penetration -3", "", "Bad value: \"-3\"\n"
             "Value must be 'AUTOMATIC', or a nonnegative integer\n"),
            ("iroute spacings metal1 poly", "\tNIL\n", ""),
            ("iroute spacings metal1 metal1 -2", "\t", "\nBad spacing value: -2\n"),
            ("iroute spacings metal1 metal1", "\t3\n", ""),
            ("iroute spacings metal1 ndiff", "\tNIL\n", ""),
            ("iroute spacings ndiff", "", "Unrecognized route layer or contact: \"ndiff\"\n"),
            ("iroute spacings metal1 metal1 2 poly", "",
             "Type and value args don't pair evenly.\n"),
            ("iroute verbosity 1 2", "", "'iroute verbosity' only takes one arg!\n"),
            ("iroute verbosity -1", "", "Bad argument: \"-1\"\n"),
            ("iroute saveParameters", "", "Must specify save file!\n"),
            ("iroute saveParameters /nonexistent/p", "",
             "Could not open file '/nonexistent/p' for writing.\n"),
            ("*iroute", "Must specify subcommand.  (type '*iroute help' for summary)\n", ""),
            ("*iroute debug", "endpts", ""),
            ("*iroute debug noclean maybe", "", "Unrecognized boolean value: \"maybe\"\n"),
            ("*iroute help parms", "*iroute parms - print internal data structures\n"
             "Usage:  *iroute parms\n", ""),
            ("*mzroute version", "\tMzrouter version 0.6\n", ""),
            ("*mzroute ver now", "", "Too many args on 'mzroute version'\n"),
            ("*mzroute d", "", "Ambiguous subcommand: \"d\"\n"),
            ("*mzroute debug", "steppath", ""),
            ("*mzroute dumpTags", "Can not dump tags, until mzRouteUse is initialed.\n"
             "(Do an iroute first.)\n", ""),
            ("*mzroute plane ndiff", "", "`ndiff' is not a routeType "
             "- so there is no associated blockage plane.\n"),
            ("*mzroute plane zzz", "", "`zzz' type not recognized\n"),
            ("*mzroute numberLine", "query = 12,  result = (10, 20)\n", ""),
            ("*mzroute dumpEstimates", "No estimate plane!\n", ""),
            ("*mzroute bogus", "", "Unrecognized subcommand: \"bogus\"\nValid subcommands: debug "
             "dumpEstimates dumpTags help numberLine parms plane version\n"),
        ]
        lines = []
        for command, _, _ in cases:
            lines += [MARK, command]
        r = self.session(None, "box 0 0 10 10", *lines, MARK)
        outs = r.out.split(MARKED)[1:-1]
        errs = r.err.split("\n")
        self.assertEqual(len(outs), len(cases))
        for (command, out, err), got in zip(cases, outs):
            with self.subTest(command):
                self.assertIn(out, got)
                self.assertIn(err, r.err)
        # steppath then maze, in that order.
        self.assertLess(r.out.index("steppath"), r.out.index("maze"))
        self.assertTrue(errs)

    def test_values_the_router_cannot_take_are_refused(self):
        """Widths of nothing left routes open while saying they were done;
        widths, spacings and steps beyond any layout, and penalties beyond
        an int, overflowed the router's sums.  Each is refused, keeps the
        value it had, and the route after them all connects."""
        cases = [
            ("iroute layers metal1 width 0", "Bad width: 0\n"),
            ("iroute contacts * width -4", "Bad width: -4\n"),
            ("iroute layers * width 100000000", "Bad width: 100000000\n"),
            ("iroute contacts m2contact width 2000000000", "Bad width: 2000000000\n"),
            ("iroute spacings metal1 metal1 2000000000", "\nBad spacing value: 2000000000\n"),
            ("iroute spacings metal2 SUBCELL 9000000", "\nBad spacing value: 9000000\n"),
            ("iroute wizard boundsIncrement 2000000000", "Bad value: \"2000000000\"\n"
             "Value must be 'AUTOMATIC', or a nonnegative integer up to 8388608\n"),
            ("iroute wizard penetration 2147483647", "Bad value: \"2147483647\"\n"),
            ("iroute wizard penalty 1e30", "Bad penalty value: 1e30\n"),
            ("iroute wizard penalty nan", "Bad penalty value: nan\n"),
        ]
        self.write("two.zmx", cell_text([("metal1", (0, 0, 4, 10)), ("metal1", (40, 0, 44, 10))],
                                        [("metal1", (0, 0, 4, 10), "a"),
                                         ("metal1", (40, 0, 44, 10), "b")]))
        r = self.session("two", "iroute saveParameters p1", *[c for c, _ in cases],
                         "iroute saveParameters p2", "iroute route -sLabel a -dLabel b",
                         "save r", *CHECK)
        for command, err in cases:
            with self.subTest(command):
                self.assertIn(err, r.err)
        self.assertNotIn("runtime error", r.err)
        with open(os.path.join(self.cwd, "p1")) as f1, open(os.path.join(self.cwd, "p2")) as f2:
            self.assertEqual(f1.read(), f2.read())
        self.assertIn("Done Routing.", r.out)
        self.assertEqual(error_lines(r.out), [], r)
        self.assert_joined("r", [("a", "b")])

    def test_technology_distances_beyond_the_router(self):
        # The router's own lines refuse them; a design rule wider than the
        # router takes leaves the layer as wide as it takes, too wide to route.
        with open(os.path.join(CAD_SYS, "scmos.tech27")) as f:
            tech = f.read()
        for old, new in (("\twidth\tmetal2\t6\n", "\twidth\tmetal2\t2000000000\n"
                          "\tspacing\tmetal1\tmetal1 2000000000 poly 3\n"),
                         ("\tsearch\t20\t10000\t1024\n", "\tsearch\t20\t10000\t1e30\n"),
                         ('\twidth\tmetal3,m3c\t6\t"', '\twidth\tmetal3,m3c\t100000000\t"')):
            self.assertIn(old, tech)
            tech = tech.replace(old, new, 1)
        self.write("big.tech27", tech)
        self.write("two.zmx", cell_text([("metal1", (0, 0, 4, 10)), ("metal1", (40, 0, 44, 10))],
                                        [("metal1", (0, 0, 4, 10), "a"),
                                         ("metal1", (40, 0, 44, 10), "b")]))
        r = self.zamix(":iroute layers * width\n:iroute spacings metal1 metal1\n"
                       ":iroute wizard penalty\n:iroute route -sLabel a -dLabel b\n:save r\n"
                       ":quit\nyes\n", args=("-d", "NULL", "-T", "big", "two"))
        self.assertIn("Width 2000000000 is too large (at most 8388608).\n", r.err)
        self.assertIn("Spacing 2000000000 is too large (at most 8388608).\n", r.err)
        self.assertIn("Bad penalty value: 1e30\n", r.err)
        self.assertNotIn("runtime error", r.err)
        self.assertIn("metal3        8388608 \nmetal2              3 \n", r.out)
        self.assertIn("\t3\n", r.out)
        self.assertIn("penalty=1024.000000", r.out)
        self.assertIn("Done Routing.", r.out)
        self.assert_joined("r", [("a", "b")])

    def test_verbosity_zero_is_silent_and_the_help_lists_every_subcommand(self):
        r = self.session(None, "iroute verbosity 0", "iroute search", "iroute layers",
                         "iroute verbosity 1", "iroute help")
        tail = r.out.split("Scalable CMOS")[1]
        self.assertNotIn("rate=", tail)
        self.assertNotIn("hCost", tail)
        for sub in ("contacts", "help", "layers", "route", "saveParameters", "search",
                    "spacings", "verbosity", "version", "wizard"):
            self.assertIn("\niroute %s - " % sub, tail)
        self.assertIn("\niroute help <subcmd> - print usage info for subcommand.\n", tail)

    def test_the_test_commands_after_a_route_kept_for_inspection(self):
        self.write("two.zmx", cell_text([("metal1", (0, 0, 4, 20)), ("metal1", (60, 0, 64, 20))],
                                        [("metal1", (0, 0, 4, 20), "a"),
                                         ("metal1", (60, 0, 64, 20), "b")]))
        r = self.session("two", "*iroute debug noclean true",
                         "iroute route -sLabel a -dLabel b", "box 60 0 64 20",
                         "*mzroute dumpEstimates", "*mzroute dumpTags", "*mzroute plane metal1",
                         "*mzroute parms", "", "", "", "", "", "", "", "", "*iroute parms",
                         "", "", "", "", "", "", "", "", "*iroute debug noclean false",
                         "iroute route -sLabel a -dLabel b")
        self.assertIn("Done Routing.", r.out)
        self.assertIn("\tEstimates:\n", r.out)
        self.assertIn("ROUTE LAYER:\n\tROUTETYPE:\n\t\ttileType = metal3\n", r.out)
        self.assertIn("ROUTE CONTACT:\n", r.out)
        self.assertIn("\tcost = 20\n", r.out)
