"""The circuit extractor in the real editor: cells from hand-written cell
files extracted with the extract command, each extraction file compared
whole with a golden derived by hand (tests/fixtures/extract/*.ext.golden);
a hierarchical extraction checked against the flat extraction of the same
layout flattened by the editor's flatten command, through a small netlist
comparer; the extract and *extract sub-commands with their messages."""

import os
import shutil
import unittest

from extnet import flat_netlist, hier_netlist
from zamixtest import ZamixCase, program, FIXTURES, CAD

BANNER_END = "Scalable CMOS: two wells, one poly, three metals (lambda rules)\n"
EXT = os.path.join(FIXTURES, "extract")
TECH = os.path.join(CAD, "lib", "zamix", "sys", "scmos.tech27")


def golden(name):
    with open(os.path.join(EXT, name + ".ext.golden")) as f:
        return f.read()


# ---- a small netlist comparer ----

def compare_netlists(test, hier, flat):
    """Same transistors, and a one-to-one map of nets that keeps every
    transistor's gate, terminals and substrate and every label's net."""
    huf, hfets = hier
    fuf, ffets = flat
    fmap = {f[0]: f for f in ffets}
    test.assertEqual(sorted(f[0] for f in hfets), sorted(fmap), "transistors differ")
    h2f, f2h = {}, {}

    def bind(hname, fname):
        h, f = huf.find(hname), fuf.find(fname)
        test.assertEqual(h2f.setdefault(h, f), f, "net of %s splits" % hname)
        test.assertEqual(f2h.setdefault(f, h), h, "nets merge at %s" % fname)

    # Labels: the flat cell's names are the hierarchical label paths.
    for name in list(fuf.up):
        if not name.endswith("#") and name in huf.up:
            bind(name, name)
    pending = []
    for key, gate, terms, subs, _ in hfets:
        _, fgate, fterms, fsubs, _ = fmap[key]
        bind(gate, fgate)
        if not subs.endswith("!") or not fsubs.endswith("!"):
            bind(subs, fsubs)
        else:
            test.assertEqual(subs, fsubs)
        pending.append((terms, fterms))
    # Terminals are unordered: bind what pairs up uniquely until nothing moves.
    changed = True
    while changed:
        changed = False
        for terms, fterms in pending:
            ht = [huf.find(t) for t in terms]
            ft = [fuf.find(t) for t in fterms]
            test.assertEqual(len(ht), len(ft))
            left_h = [h for h in ht if h not in h2f]
            mapped = [h2f[h] for h in ht if h in h2f]
            left_f = list(ft)
            for m in mapped:
                test.assertIn(m, left_f, "terminal nets differ")
                left_f.remove(m)
            left_f = [f for f in left_f if f not in f2h]
            if len(set(left_h)) == 1 and len(set(left_f)) == 1:
                h2f[left_h[0]] = left_f[0]
                f2h[left_f[0]] = left_h[0]
                changed = True
    for terms, fterms in pending:
        test.assertEqual(sorted(h2f.get(huf.find(t), "?") for t in terms),
                         sorted(fuf.find(t) for t in fterms), "terminal nets differ")


# ---- the tests ----

@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class Extract(ZamixCase):

    def setUp(self):
        super().setUp()
        for name in os.listdir(EXT):
            if name.endswith(".zmx"):
                shutil.copy(os.path.join(EXT, name), self.cwd)

    def run_lines(self, *lines, args=()):
        r = self.zamix("".join(":%s\n" % l for l in lines) + ":quit\n",
                       args=("-d", "NULL") + tuple(args))
        self.assertEqual(r.status, 0, r)
        self.assertIn(BANNER_END, r.out, r)
        r.after = r.out.split(BANNER_END, 1)[1]
        return r

    def read(self, name):
        with open(os.path.join(self.cwd, name)) as f:
            return f.read()

    def test_one_cell_files_whole(self):
        # The inverter: two transistors and a third with one terminal, name,
        # attribute and gate/terminal attribute labels, one name on two
        # nodes; two coupled wires crossed by a metal2 strap.
        r = self.run_lines("load inv", "extract all", "load wires", "extract all")
        self.assertEqual(r.after, "File locking is active.\n"
                         "Extracting inv into inv.ext:\ninv: 3 warnings\n"
                         "Extracting wires into wires.ext:\n")
        self.assertEqual(r.err, "Total of 3 warnings.\n")
        self.assertEqual(self.read("inv.ext"), golden("inv"))
        self.assertEqual(self.read("wires.ext"), golden("wires"))

    def test_areas_of_a_large_cell_with_subcells(self):
        # A cell 60010 units across with two subcells at its corners and a
        # wire of 50000 x 50000: areas beyond 2^31.
        self.write("sq.zmx", "zamix\ntech scmos\ntimestamp 5\n<< metal1 >>\n"
                   "rect 0 0 10 10\n<< end >>\n")
        self.write("big.zmx", "zamix\ntech scmos\ntimestamp 5\n<< metal2 >>\n"
                   "rect 0 0 50000 50000\n"
                   "use sq a\ntimestamp 5\ntransform 1 0 0 0 1 0\nbox 0 0 10 10\n"
                   "use sq b\ntimestamp 5\ntransform 1 0 60000 0 1 60000\nbox 0 0 10 10\n"
                   "<< end >>\n")
        r = self.run_lines("load big", "extract all")
        self.assertNotRegex(r.err, "runtime error")
        node = [l for l in self.read("big.ext").split("\n") if l.startswith("node ")]
        self.assertEqual(len(node), 1, node)
        self.assertIn(" 2500000000 200000", node[0])

    def test_warnings_are_feedback_unless_switched_off(self):
        r = self.run_lines("load inv", "extract all", "feedback count")
        self.assertIn("There are 3 feedback areas.\n", r.after)
        r = self.run_lines("load inv", "*extract setdebug nofeedback", "extract all",
                           "feedback count")
        self.assertIn("inv: 3 warnings\n", r.after)
        self.assertIn("There are 0 feedback areas.\n", r.after)
        # With the warnings off the cell has none.
        r = self.run_lines("load inv", "extract warn no all", "extract all")
        self.assertNotIn("warning", r.after + r.err)

    def test_options_change_the_values(self):
        r = self.run_lines("load wires", "extract no coupling", "extract no resistance",
                           "extract no capacitance", "extract all")
        self.assertEqual(self.read("wires.ext"), "\n".join(golden("wires").split("\n")[:6]) +
                         '\nnode "c" 0 0 8 -5 m2' + " 0" * 16 +
                         '\nnode "a" 0 0 0 0 m1' + " 0" * 16 +
                         '\nnode "b" 0 0 0 6 m1' + " 0" * 16 + "\n")

    def test_hierarchy_files_whole(self):
        # A subcell joined through the parent's poly and diffusion, a node
        # labelled far outside the interaction area (hard way, labels
        # warning), a row of inverters and a 3 x 2 array touching each other.
        r = self.run_lines("load top", "extract warn labels", "extract all")
        self.assertEqual(r.after, "File locking is active.\n"
                         "Extracting bar into bar.ext:\n"
                         "Extracting inv into inv.ext:\ninv: 3 warnings\n"
                         "Extracting long into long.ext:\n"
                         "Extracting cinv into cinv.ext:\ncinv: 1 warning\n"
                         "Extracting top into top.ext:\ntop: 2 warnings\n")
        self.assertEqual(r.err, "Total of 6 warnings.\n")
        for name in ("top", "bar", "inv", "cinv", "long"):
            with self.subTest(name):
                self.assertEqual(self.read(name + ".ext"), golden(name))

    def test_rotated_arrays_name_their_pairs_by_the_cell_axes(self):
        # The row of inverters and the 2 x 3 array turned a quarter each
        # way: the same pairs as unrotated, with the subscripts of the
        # elements that meet along the cell's axes.
        r = self.run_lines("load rot", "extract all")
        self.assertEqual(r.err, "Total of 1 warning.\n")
        self.assertEqual(self.read("rot.ext"), golden("rot"))

    def test_hierarchical_nets_match_the_flattened_cell(self):
        # The flattened cell is new and unsaved: quitting asks.
        r = self.zamix(":load top\n:extract all\n:flatten flat\n:load flat\n:extract all\n"
                       ":quit\nyes\n")
        self.assertEqual(r.status, 0, r)
        hier = hier_netlist(self.cwd, "top")
        flat = flat_netlist(os.path.join(self.cwd, "flat.ext"))
        self.assertEqual(len(flat[1]), 3 + 3 * 2)
        compare_netlists(self, hier, flat)
        # The comparer itself sees a lost merge.
        with open(os.path.join(self.cwd, "top.ext")) as f:
            text = f.read()
        with open(os.path.join(self.cwd, "top.ext"), "w") as f:
            f.write(text.replace('merge "u1/in" "vin"', 'merge "u1/in" "u1/in"'))
        with self.assertRaises(AssertionError):
            compare_netlists(self, hier_netlist(self.cwd, "top"), flat)

    def test_incremental_and_parents(self):
        r = self.run_lines("load top", "extract", "extract")
        # Up-to-date files are not written again; the children are examined.
        self.assertEqual(r.after.count("Extracting"), 5)
        r = self.run_lines("load top", "select cell u1", "extract showparents")
        self.assertIn("top, inv\n", r.after)
        r = self.run_lines("load top", "select cell u1", "extract parents")
        self.assertIn("Extracting top into top.ext:\n"
                      "Extracting inv into inv.ext:\ninv: 3 warnings\n", r.after)
        r = self.run_lines("load top", "select cell u1", "extract cell other")
        self.assertIn("Extracting inv into other.ext:\n", r.after)
        self.assertEqual(self.read("other.ext"), golden("inv"))
        r = self.run_lines("load top", "select cell u1", "extract cell /nonexistent/x")
        self.assertIn("Extracting inv into /nonexistent/x.ext:\n", r.after)
        self.assertIn("Cannot open output file: /nonexistent/x.ext: No such file or directory\n",
                      r.err)

    def test_unique_names(self):
        r = self.run_lines("load inv", "extract unique #")
        self.assertIn("Processing inv\n", r.after)
        self.assertEqual(r.err, "inv: 2 warnings\n2 uncorrected errors (see the feedback info)\n")
        r = self.run_lines("load inv", "extract unique", "extract all", "save inv")
        self.assertIn("Extracting inv into inv.ext:\ninv: 1 warning\n", r.after)
        # The second node met keeps the name; the first gets the suffix.
        self.assertIn("rlabel pdiffusion 6 15 10 19 1 out\n", self.read("inv.zmx"))
        self.assertIn("rlabel ndiffusion 6 1 10 3 1 out_uq0\n", self.read("inv.zmx"))

    def test_path_lengths(self):
        self.write("path.zmx", "zamix\ntech scmos\ntimestamp 7\n<< metal1 >>\n"
                   "rect 0 0 40 4\n<< labels >>\nrlabel metal1 0 0 2 4 1 drv\n"
                   "rlabel metal1 38 0 40 4 1 rcv\n<< end >>\n")
        r = self.run_lines("load path", "extract length driver drv", "extract length receiver rcv",
                           "extract all")
        self.assertTrue(self.read("path.ext").endswith("distance drv rcv 37 37\n"))
        r = self.run_lines("load path", "extract length driver nosuch", "extract all")
        self.assertIn('Can\'t find terminal "nosuch"\n', r.err)
        self.assertNotIn("distance", self.read("path.ext"))
        # "cell" never writes path lengths; "clear" forgets them.
        r = self.run_lines("load path", "extract length driver drv", "extract length receiver rcv",
                           "extract length clear", "extract all")
        self.assertNotIn("distance", self.read("path.ext"))

    def test_extract_commands(self):
        listing = lambda s: ("The following are the extractor option settings:\n" +
                             "".join("%s %s\n" % (v, n) for v, n in
                                     zip(s.split(), ("adjust", "capacitance", "coupling",
                                                     "length", "resistance"))))
        cases = [
            ("extract style", "The extraction styles are: lambda=1.0(scmos).\n"
             'The current style is "lambda=1.0(scmos)".\n', ""),
            ("extract style lam", 'Extraction style is now "lam"\n', ""),
            ("extract style x", "The extraction styles are: lambda=1.0(scmos).\n"
             'The current style is "lambda=1.0(scmos)".\n',
             '"x" is not one of the extraction styles Zamix knows.\n'),
            (("extract no all", "extract do coupling", "extract do"), listing("no no do no no"), ""),
            ("extract length driver", "", "Must specify one or more terminal names\n"),
            ("extract cell", "", 'Wrong number of arguments in "extract" command.'
             '  Try "extract help" for help.\n'),
            ("extract unique x", "", "Usage: extract unique [#]\n"),
            ("extract parents", "", "No cell selected\n"),
        ]
        for lines, out, err in cases:
            if isinstance(lines, str):
                lines = (lines,)
            with self.subTest(lines=lines):
                r = self.run_lines(*lines)
                self.assertEqual(r.after, "File locking is active.\n" + out
                                 if "load" in lines[0] else out, r)
                self.assertEqual(r.err, err, r)

    def test_debug_commands(self):
        cases = [
            ("*extract", "", "No cell selected\n"),
            ("*extract s", "", "Unrecognized subcommand: s\nValid subcommands: clrdebug clrlength "
             "driver interactions intercount parents receiver setdebug showdebug showparents "
             "showtech stats step times\n"),
            ("*extract driver", "", "Usage: *extract driver terminalname\n"),
            ("*extract rec a b", "", "Usage: *extract receiver terminalname\n"),
            ("*extract clrlength", "Clearing driver/receiver length list\n", ""),
            (("*extract step 50", "*extract step", "*extract step 0"),
             "Current interaction step size is 100\nNew interaction step size is 50\n"
             "Current interaction step size is 50\nCurrent interaction step size is 50\n",
             "Interaction step size must be > 0\n"),
            (("*extract stats", "*extract stats"),
             "Extraction statistics (recent/total):\nTotal area of all cells = 0 / 0\n"
             "Total interaction area processed = 0 (0.00%) / 0 (0.00%)\n"
             "Clipped interaction area= 0 (0.00%) / 0 (0.00%)\n" * 1 +
             "Extraction statistics (recent/total):\nTotal area of all cells = 0 / 0\n"
             "Total interaction area processed = 0 (0.00%) / 0 (0.00%)\n"
             "Clipped interaction area= 0 (0.00%) / 0 (0.00%)\n", ""),
            ("*extract showtech /nonexistent/t", "",
             "/nonexistent/t: No such file or directory\n"),
        ]
        for lines, out, err in cases:
            if isinstance(lines, str):
                lines = (lines,)
            with self.subTest(lines=lines):
                r = self.run_lines(*lines)
                self.assertEqual(r.after, out, r)
                self.assertEqual(r.err, err, r)
        # The stats after a hierarchical extraction; the debug flags.
        r = self.run_lines("load top", "extract all", "*extract stats", "*extract showdebug")
        self.assertIn("Total area of all cells = ", r.after)
        self.assertIn("nofeedback", r.after)
        r = self.run_lines("load top", "select cell u1", "*extract")
        self.assertIn("Extracting inv into inv.ext:\n", r.after)
        r = self.run_lines("load top", "box 0 -6 6 0", "*extract showparents")
        self.assertIn("top\n", r.after)
        r = self.run_lines("load top", "*extract interactions", "feedback count")
        self.assertRegex(r.after, r"There are \d+ feedback areas.\n")
        r = self.run_lines("load top", "*extract intercount 1 inter.txt", "*extract times t.txt")
        self.assertIn("Summary statistics:", self.read("inter.txt"))
        self.assertIn("% cell interact", self.read("inter.txt"))
        self.assertIn("Tpaint, Tcell", self.read("t.txt"))
        self.assertIn("Computing summary statistics:\n", r.after)

    def test_showtech_listing(self):
        self.run_lines("*extract showtech tech.txt")
        text = self.read("tech.txt")
        self.assertTrue(text.startswith(
            "Transistor types: nfet,pfet\n    nfet      2 terminals: nd,ndc,"))
        self.assertIn("\n\nSidewall coupling halo = 8\n", text)
        self.assertIn("\nNode connectivity\n", text)
        self.assertIn("    m1      : ndc,pdc,nsc,psc,pc,m1,m2c,ndc/metal1,", text)
        self.assertIn("    pad     : m3,pad\n", text)
        self.assertIn("    poly    : poly,nfet,pfet,pc,", text)


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class ExtractSection(ZamixCase):
    """The extract section of technology files of our own."""

    def tech(self, name, body):
        with open(TECH) as f:
            text = f.read()
        start = text.index("\nextract\n")
        end = text.index("\nend\n", start)
        self.write(name + ".tech27", text[:start] + "\nextract\n" + body + text[end:])

    def test_lines_and_their_messages(self):
        self.tech("t", "\tareac\tpoly\t5\n\tsidew\tmetal1\tspace\tspace\tmetal1\t0\n"
                  "\tbogus\t1\n\tarea\tpoly\n\tcontact\tpc\tx\t3\n"
                  "\tfet\tnfet\tndiff\t2\tnfet\tGnd\t0\t0\n"
                  "\toverlap\tmetal2\tmetal1\t3\n\toverlap\tmetal2\tmetal1\t3\n"
                  "\toverlap\tmetal1\tmetal2\t3\n\tplaneorder\tmetal1\t9\n"
                  "\tsideoverlap\tmetal1\tspace\tspace\t2\n")
        r = self.zamix(":quit\n", args=("-d", "NULL", "-T", "t"))
        self.assertEqual(r.status, 0, r)
        for want in ["No extraction style declared: starting new style \"default\".",
                     "Illegal keyword.  Legal keywords are:",
                     "Malformed line for keyword areacap.  Correct usage:",
                     "Contact minimum size x must be numeric",
                     "Fet substrate node Gnd is not a global name",
                     'Only one of "overlap metal2 metal1" or "overlap metal1 metal2" allowed',
                     "Planeorder index must be [0..5]",
                     "Must specify plane for sideoverlap to space",
                     "Warning: Extraction Style default"]:
            self.assertIn(want, r.err)
        self.assertIn(" metal1=2, metal2=3,", r.err)

    def test_step_zero_fails_the_technology(self):
        self.tech("s", "\tstyle\ta\n\tstep\t0\n")
        r = self.zamix(":quit\n", args=("-d", "NULL", "-T", "s"))
        self.assertIn("Hierarchical interaction step size must be > 0", r.err)
        self.assertNotIn('Using technology "s"', r.out)

    def test_styles_by_prefix(self):
        self.tech("st", "\tstyle\tfast\n\tnoplaneordering\n\tstyle\tfaster\n\tnoplaneordering\n"
                  "\tstyle\tslow\n\tnoplaneordering\n")
        r = self.zamix(":extract style fast\n:extract style s\n:extract style f\n:quit\n",
                       args=("-d", "NULL", "-T", "st"))
        self.assertIn('Extraction style is now "s"\n', r.out)
        self.assertIn("The extraction styles are: fast, faster, slow.\n"
                      'The current style is "slow".\n', r.out)
        self.assertIn('Extraction style "fast" is ambiguous.\n'
                      'Extraction style "f" is ambiguous.\n', r.err)


if __name__ == "__main__":
    unittest.main()
