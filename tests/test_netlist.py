"""Netlists in the real editor (null display): a netlist built with the
netlist tool on labelled terminals, saved and read back; verify on a chip
wired correctly and on one with a wire cut short and a short added; undo
and redo of every edit back to the same netlist file; the reader against
malformed files; the commands' usage and errors; cleanup, cull, extract,
rip-up, showterms and find; the questions before changes are lost; the
netlist menu's buttons; and random edits undone to the file they started
from."""

import os
import random
import re
import unittest

from layouttest import read_cell, window_dumps
from netlisttest import (LABELS, NETS, WIRES, NetlistCase, chip_cell, grown, netlist_text,
                         nets, read_feedback)
from zamixtest import program

N = ":send netlist "


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class NetlistTool(NetlistCase):

    def test_nets_built_with_the_tool_are_saved_and_read_back(self):
        self.layout_window()
        lines = [N + "netlist mine", ":send layout tool netlist"]
        lines += self.term("g1/out") + self.term("g2/in", "right")
        lines += self.term("g2/out") + self.term("g3/in", "right")
        lines += self.term("g3/out") + self.term("g4/in", "middle")
        # Taken out of its net and put back; then moved into another net.
        lines += self.term("g2/in") + self.term("g1/out", "right") + self.term("g1/out", "right")
        lines += self.term("g3/out") + self.term("g1/in", "right") + self.term("g2/in") + \
            self.term("g1/in", "right")
        # The terminal naming the selected net taken out: the rest stays
        # selected; and put back.
        lines += self.term("g2/out") + self.term("g2/out", "right") + [N + "print"]
        lines += self.term("g2/out", "right")
        lines += [N + "savenetlist"]
        r = self.editor(lines)
        self.assertIn("Netlist file mine.net couldn't be found.\nCreating new netlist.\n", r.err)
        self.assertIn('Removing "g2/out" from net.\nNodes in net:\n    g3/in\n', r.out)
        for text in ('Selected net is now "g1/out".\n', 'Adding "g2/in" to net.\n',
                     'Merging net "g4/in" into current net.\n',
                     'Removing "g1/out" from net.\n',
                     '"g1/in" was already in a net;  I\'m removing it from the old net.\n'):
            self.assertIn(text, r.out)
        expected = nets({"g1/out", "g2/in", "g1/in"}, *NETS[1:])
        self.assertEqual(self.netlist("mine"), expected)
        with open(os.path.join(self.cwd, "mine.net")) as f:
            lines = f.read().split("\n")
        self.assertEqual(lines[0], " Netlist File")
        self.assertEqual(lines.count(""), 4)    # a blank line before each net, and the end

        # Read back: the same nets, and they are what the layout wires.
        r = self.editor([N + "netlist mine", N + "savenetlist again", N + "verify"])
        self.assertEqual(r.err.count("couldn't be found"), 0, r)
        self.assertEqual(self.netlist("again"), expected)
        self.assertIn("Terminal \"g1/in\" not connected.\n", r.out)

    def test_presses_that_find_no_subcell_terminal(self):
        self.write("chip.zmx", chip_cell(WIRES, ["metal1 15 4 16 6 0 top"]))
        w = self.layout_window()
        lines = [":send layout tool netlist"] + self.term("g1/out")
        lines += [N + "netlist mine"] + self.press(w, 15, 5) + self.press(w, 5, 30)
        lines += self.term("g1/out", "middle") + self.term("g1/out", "right")
        lines += [N + "savenetlist"]
        r = self.editor(lines)
        self.assertIn("There's no current netlist;  please select one.\n", r.err)
        self.assertIn("You can't route to a terminal in the Edit cell!"
                      "  Please select one in a subcell.\n", r.out)
        self.assertIn("There's no terminal near the cursor.\n", r.out)
        self.assertIn("Use the left button to select a name first.\n", r.out)
        self.assertIn("Use the left button to select a net first.\n", r.err)
        self.assertEqual(self.netlist("mine"), set())


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class Verify(NetlistCase):

    def test_a_correctly_wired_chip_has_no_errors(self):
        self.write("chip.net", netlist_text(NETS + [{"g9/x", "g9/y"}]))
        r = self.editor([N + "netlist chip", N + "verify", ":feedback count"])
        self.assertIn("No wiring errors found.\n", r.out)
        # A net none of whose terminals has a label: one line for each.
        self.assertIn('Terminal "g9/x" not found\n', r.out)
        self.assertIn('Terminal "g9/y" not found\n', r.out)
        self.assertNotIn("not connected", r.out)

    def test_a_wire_cut_short_and_a_short_are_reported_where_they_are(self):
        self.write("broken.net", netlist_text(NETS))
        r = self.editor([N + "netlist broken", N + "verify", ":feedback save fb",
                         ":feedback clear", ":source fb", ":feedback count"], "broken")
        self.assertIn('Terminal "g3/in" not connected.\n', r.out)
        self.assertIn("3 feedback areas generated.\n", r.out)
        fb = read_feedback(os.path.join(self.cwd, "fb"))
        self.assertIn(("Net of \"g3/in\" isn't fully connected.", grown(LABELS["g3/in"]), "pale"),
                      fb)
        shorts = [f for f in fb if "shorted" in f[0]]
        self.assertEqual(len(shorts), 2, fb)
        n1, n3 = NETS[0], NETS[2]
        for text, box, _ in shorts:
            a, b = re.match(r'Net "(.*)" shorted to net "(.*)"\.\n$', text).groups()
            self.assertTrue((a in n1 and b in n3) or (a in n3 and b in n1), text)
            self.assertEqual(box, grown(LABELS[b]))
            self.assertIn('Net "%s" shorted to net "%s".\n' % (a, b), r.out)
        # The saved file reads back whole: the shorts' messages end in a
        # newline, which must not end the command line that adds them.
        self.assertIn("There are 3 feedback areas.\n", r.out)
        self.assertNotIn("Unknown command", r.out + r.err)

    def test_one_error(self):
        self.write("cut.zmx", chip_cell([WIRES[0], (28, 4, 34, 6), WIRES[2]]))
        self.write("cut.net", netlist_text(NETS))
        r = self.editor([N + "netlist cut", N + "verify"], "cut")
        self.assertIn("One feedback area generated (you're getting close!).\n", r.out)


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class UndoRedo(NetlistCase):

    def test_every_edit_is_undone_and_redone_to_the_same_file(self):
        self.write("chip.net", netlist_text(NETS))
        self.layout_window()
        edits = [
            [N + "add g1/in g1/out"],
            [N + "add g5/a g5/b"],          # neither was in a net
            [N + "add g4/out g4/out"],
            [N + "dterm g2/in"],
            [N + "dnet g3/out"],
            [N + "join g1/out g5/b"],
            self.term("g4/in"),             # a terminal in no net becomes one
            self.term("g2/out", "right"),   # moved from its net into the current one
            self.term("g4/in", "right"),    # the terminal naming the current net
            self.term("g1/in", "middle"),
            [N + "add g3/out g4/in"],
            [N + "cull"],                   # deletes that net, wired as it is
            [N + "netlist other"],
        ]
        lines = [N + "netlist chip", ":send layout tool netlist"]
        for i, edit in enumerate(edits):
            lines += [N + "savenetlist s%da" % i] + edit + [N + "savenetlist s%db" % i]
            lines += [":undo", N + "savenetlist s%dc" % i, ":redo", N + "savenetlist s%dd" % i]
        r = self.editor(lines)
        self.assertNotIn("botched", r.err)
        for i, edit in enumerate(edits):
            before, after = self.netlist("s%da" % i), self.netlist("s%db" % i)
            self.assertNotEqual(before, after, edit)
            self.assertEqual(self.netlist("s%dc" % i), before, edit)
            self.assertEqual(self.netlist("s%dd" % i), after, edit)


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class Reader(NetlistCase):

    CASES = [
        # (file text or None for no file, nets read or None when refused, messages)
        ("", None, []),
        (" Netlist File", None, []),                    # the header needs its newline
        ("Netlist File\n\na\n", None, []),
        (" netlist file\n\na\n", None, []),
        (" Net List File\n\na\nb\n", nets({"a", "b"}), []),
        (" Netlist File\na\nb\n\nc\n", nets({"a", "b"}, {"c"}), []),
        (" Netlist File\n\na\n#comment\nb\n c\nd\n", nets({"a", "b"}, {"d"}), []),
        (" Netlist File\n\na\nb\n\nc\na\n", nets({"b"}, {"c", "a"}),
         ['Warning: terminal "a" appears in more than one net.\n'
          "    Only the last appearance will be used.\n"]),
        (" Netlist File\n\n" + "x" * 300 + "\ny\n", nets({"x" * 255, "x" * 45, "y"}), []),
        # A name of the longest length read: its newline breaks no net.
        (" Netlist File\n\n" + "z" * 255 + "\ny\n", nets({"z" * 255, "y"}), []),
        (" Netlist File\n\n\n\n", set(), []),
        (None, set(), ["Netlist file f%d.net couldn't be found.\nCreating new netlist.\n"]),
    ]

    def test_malformed_and_odd_files(self):
        lines = []
        for i, (text, _, _) in enumerate(self.CASES):
            if text is not None:
                self.write("f%d.net" % i, text)
            lines += [N + "netlist f%d" % i, N + "savenetlist o%d" % i]
        r = self.editor(lines)
        for i, (text, expected, messages) in enumerate(self.CASES):
            illegal = "f%d.net isn't a legal netlist file.\nCreating new netlist.\n" % i
            if expected is None:
                self.assertIn(illegal, r.err)
                expected = set()
            else:
                self.assertNotIn(illegal, r.err)
            self.assertEqual(self.netlist("o%d" % i), expected, repr(text))
            for m in messages:
                self.assertIn(m.replace("%d", str(i)), r.err)
        # The files written are ones the reader takes back the same.
        lines = []
        for i in (8, 9):
            lines += [N + "netlist o%d" % i, N + "savenetlist p%d" % i]
        self.editor(lines)
        for i in (8, 9):
            self.assertEqual(self.netlist("p%d" % i), self.CASES[i][1])

    def test_names_with_the_extension_and_the_netlist_of_the_edit_cell(self):
        self.write("chip.net", netlist_text(NETS))
        self.write("t.net", netlist_text([{"a", "b"}]))
        r = self.editor([N + "netlist t.net", N + "add c a", N + "savenetlist", N + "netlist",
                         N + "print g2/in"])
        self.assertEqual(r.err, "EOF encountered on input stream -- Zamix exiting.\n", r)
        self.assertEqual(self.netlist("t"), nets({"a", "b", "c"}))
        self.assertIn("Nodes in net:\n", r.out)
        self.assertIn("    g1/out\n", r.out)


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class Commands(NetlistCase):

    def test_usage_and_errors(self):
        cases = [
            # before any netlist
            ("flush", "There's no current netlist to flush.\n"),
            ("add a", "Usage: add term1 term2\n"),
            ("add a b", "Select a netlist first.\n"),
            ("cleanup x", "Usage: cleanup\n"),
            ("cull x", "Usage: cull\n"),
            ("dterm", "Usage: dterm name name ...\n"),
            ("extract x", "Usage: extract\n"),
            ("find", "Usage: find pattern [layers]\n"),
            ("find a b c", "Usage: find pattern [layers]\n"),
            ("flush a b", "Usage: flush [netlist]\n"),
            ("flush zz", 'Netlist "zz" isn\'t currently loaded.\n'),
            ("join a", "Usage: join term1 term2\n"),
            ("netlist a b", "Usage: netlist [name]\n"),
            ("print a b", "Usage: print [name]\n"),
            ("print", "Can't print current net:  there's nothing selected!\n"),
            ("ripup list", 'The only permissible argument to "ripup" is "netlist".\n'),
            ("ripup a b", "Usage: ripup [list]\n"),
            ("savenetlist a b", "Usage: savenetlist [file]\n"),
            ("shownet x", "Usage: shownet\n"),
            ("showterms x", "Usage: showterms\n"),
            ("trace a b", "Usage: trace [name]\n"),
            ("trace", "You must select a net before you can trace it.\n"),
            ("verify x", "Usage: verify\n"),
            ("writeall x", "Usage: writeall\n"),
            ("savenetlist", "Select a netlist first.\n"),
            ("verify", "Select a netlist first.\n"),
            ("dnet", "Select a netlist first.\n"),
            # with the chip's netlist
            ("netlist chip", ""),
            ("dnet", ""),                               # no current net: nothing
            ("dterm zz g2/in", '"zz" isn\'t in the current netlist.  Do you have the right '
                               "netlist?.\n"),
            ("dnet yy", '"yy" isn\'t in the current netlist.  Do you have the right '
                        "netlist?.\n"),
            ("join zz g1/out", '"zz" isn\'t in a net, so can\'t join it.\n'),
            ("join g1/out zz", '"zz" isn\'t in a net, so can\'t join it.\n'),
            ("print zz", "There's nothing in the current net!\n"),
            ("trace zz", 'The net list has no net containing the terminal "zz"\n'),
            ("find a nosuch", 'Unrecognized layer: nosuch\n'),
        ]
        self.write("chip.net", netlist_text(NETS))
        lines = []
        for command, _ in cases:
            lines += [N + command]
        lines += [N + "savenetlist out"]
        r = self.editor(lines)
        for command, message in cases:
            if message:
                self.assertIn(message, r.err, command)
        # dterm went on after the name it did not know.
        self.assertEqual(self.netlist("out"), nets({"g1/out"}, *NETS[1:]))

    def test_cleanup_dialogue(self):
        self.write("chip.net", netlist_text([NETS[0], {"g9/x", "g1/in"}, {"g8/a"}, NETS[1]]))
        r = self.editor([N + "netlist chip", N + "cleanup", "", "d", "", "", "",
                         N + "savenetlist out", N + "cleanup"])
        self.assertIn('"g9/x" doesn\'t exist in the circuit.\n', r.out)
        self.assertIn('"g8/a" doesn\'t exist in the circuit.\n', r.out)
        self.assertIn("has less than two terminals.\n", r.out)
        self.assertIn("Delete terminal (dterm), delete net (dnet), skip, or abort command? "
                      "[dterm] ", r.out)
        self.assertIn("[dnet] ", r.out)
        # The blank answers took the defaults; "d" was asked again.
        self.assertEqual(self.netlist("out"), nets(NETS[0], NETS[1]))
        self.assertIn("No problems found.\n", r.out)

    def test_cleanup_abort_and_skip(self):
        self.write("chip.net", netlist_text([NETS[0], {"g9/x"}, {"g8/a"}]))
        r = self.editor([N + "netlist chip", N + "cleanup", "skip", "abort",
                         N + "savenetlist out"])
        self.assertEqual(self.netlist("out"), nets(NETS[0], {"g9/x"}, {"g8/a"}))
        self.assertEqual(r.out.count("skip, or abort command?"), 2)

    def test_cull(self):
        extra = {"g4/out", "g9/z"}          # g9/z has no label: the net stays
        self.write("chip.net", netlist_text(NETS + [extra]))
        self.write("broken.net", netlist_text(NETS))
        self.write("one.net", netlist_text([NETS[0], extra]))
        r = self.editor([N + "netlist chip", N + "cull", N + "savenetlist a",
                         N + "netlist one", N + "cull", N + "savenetlist b"])
        self.assertIn("3 fully-wired nets deleted from the netlist.\n", r.out)
        self.assertIn("One fully-wired net deleted from the netlist.\n", r.out)
        self.assertEqual(self.netlist("a"), nets(extra))
        r = self.editor([N + "netlist broken", N + "cull", N + "savenetlist c",
                         ":feedback count"], "broken")
        self.assertIn("No fully-wired nets found.\n", r.out)
        self.assertEqual(self.netlist("c"), nets(*NETS))
        self.assertEqual(r.out.count("shorted to net"), 2, r)

    def test_extract(self):
        # A stub under g1 between its pads: it touches the gate but no terminal.
        self.write("stub.zmx", chip_cell(WIRES + [(4, 0, 6, 4)]))
        r = self.editor([N + "extract", N + "netlist fresh", ":box 8 4 22 6", N + "extract",
                         N + "savenetlist a", N + "extract", ":box 100 100 110 110",
                         N + "extract", ":box 4 0 6 4", N + "extract"], "stub")
        self.assertIn("Select a netlist first.\n", r.err)
        self.assertEqual(self.netlist("a"), nets(NETS[0]))
        self.assertRegex(r.out, r'Selected net is now "g(1/out|2/in)"\.\n')
        for t in ("g1/out", "g2/in"):
            self.assertIn("Warning: %s was already in a net (I left it there).\n" % t, r.err)
        none = ("There aren't any terminals connected to paint under the box\n"
                "(except those, if any, already in other nets).\n")
        self.assertEqual(r.err.count(none), 3, r)
        self.assertIn("Cell id g1 touches net but has no terminals.\n", r.err)

    def test_ripup(self):
        self.write("chip.net", netlist_text(NETS[:2]))
        r = self.editor([":box 30 4 31 6", N + "ripup", ":save a", ":box 100 100 110 110",
                         N + "ripup", ":undo", ":undo", ":save b",
                         N + "netlist chip", N + "ripup netlist", ":save c", ":quit", "yes"])
        self.assertEqual(r.status, 0, r)
        metal = lambda name: read_cell(os.path.join(self.cwd, name + ".zmx"))[1].get("metal1", [])
        self.assertEqual(metal("a"), sorted([WIRES[0], WIRES[2]]))
        self.assertEqual(metal("b"), sorted(WIRES))
        self.assertEqual(metal("c"), [WIRES[2]])
        # The gates' own paint stays.
        self.assertEqual(read_cell(os.path.join(self.cwd, "gate.zmx"))[1]["metal1"],
                         [(0, 4, 2, 6), (8, 4, 10, 6)])

    def test_showterms_and_find(self):
        self.write("chip.net", netlist_text(NETS))
        r = self.editor([N + "netlist chip", N + "showterms", ":feedback save terms",
                         ":feedback clear", ":box -5 -5 70 25", ":expand", N + "find *out",
                         N + "find *in poly", ":feedback save found"])
        terms = read_feedback(os.path.join(self.cwd, "terms"))
        self.assertEqual(sorted(b for _, b, _ in terms),
                         sorted(grown(LABELS[t]) for net in NETS for t in net))
        self.assertTrue(all(t == '"Showterms" result' and s == "pale" for t, _, s in terms))
        found = read_feedback(os.path.join(self.cwd, "found"))
        self.assertEqual(sorted((t, b) for t, b, _ in found),
                         sorted(("m1;g%d/out" % i, grown(LABELS["g%d/out" % i]))
                                for i in range(1, 5)))


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class Questions(NetlistCase):

    def test_quit_writeall_flush_and_overwriting(self):
        self.write("chip.net", netlist_text(NETS))
        self.write("other.net", netlist_text([{"x", "y"}]))
        r = self.editor([N + "netlist chip", N + "dterm g1/out", ":quit", "no",
                         N + "savenetlist other", "Y", N + "savenetlist copy", ":quit", "",
                         N + "netlist two", N + "add p q", ":quit", "no",
                         N + "writeall", "skip", "", N + "netlist chip", N + "flush",
                         N + "savenetlist again", ":quit", "yes"])
        self.assertEqual(r.status, 0, r)
        self.assertIn('Net-list "chip" has been modified.  Do you want to lose the changes? '
                      "[no] ", r.out)
        self.assertIn("2 netlists have been modified.", r.out)
        # "Y" is no "yes".
        self.assertIn("Net list file other.net already exists.  Should I overwrite it? [no] ",
                      r.out)
        self.assertEqual(self.netlist("other"), nets({"x", "y"}))
        # Written under another name, the netlist stays modified.
        self.assertEqual(self.netlist("copy"), nets({"g2/in"}, *NETS[1:]))
        self.assertIn("two: write, skip, or abort command? [write] ", r.out)
        self.assertIn("chip: write, skip, or abort command? [write] ", r.out)
        self.assertFalse(os.path.exists(os.path.join(self.cwd, "two.net")))
        # writeall wrote chip, so flushing it asked nothing and read it back.
        self.assertEqual(self.netlist("chip"), nets({"g2/in"}, *NETS[1:]))
        self.assertEqual(self.netlist("again"), nets({"g2/in"}, *NETS[1:]))
        self.assertNotIn("Really throw away", r.out)
        self.assertEqual(r.out.count("Do you want to lose the changes?"), 4)

    def test_flush_throws_changes_away(self):
        self.write("chip.net", netlist_text(NETS))
        # A net selected while the netlist is thrown away.
        r = self.editor([N + "netlist chip", N + "dnet g1/out", N + "trace g2/out", N + "flush",
                         "", N + "flush", "maybe", "yes", N + "savenetlist out", N + "print",
                         ":undo", ":quit"])
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.out.count('Really throw away all changes made to netlist "chip"? '
                                     "[no] "), 3)
        self.assertEqual(self.netlist("out"), nets(*NETS))
        self.assertIn("Can't print current net:  there's nothing selected!\n", r.err)

    def test_a_write_that_fails_keeps_the_netlist_modified(self):
        os.symlink("/dev/full", os.path.join(self.cwd, "full.net"))
        r = self.editor([N + "netlist full", N + "add a b", N + "savenetlist", ":quit", "yes"])
        self.assertEqual(r.status, 0, r)
        self.assertIn("Couldn't write file full.net.\n", r.err)
        self.assertIn('Net-list "full" has been modified.', r.out)


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class Menu(NetlistCase):

    def test_one_menu_only(self):
        r = self.editor([":specialopen netlist extra", ":specialopen netlist", ":*winddump"])
        self.assertIn("Ignoring extra argments for netlist menu creation.\n", r.err)
        self.assertIn("Sorry, can't have more than one netlist menu at a time.\n", r.err)
        menus = [w for w in window_dumps(r.out) if w["caption"] == "NETLIST MENU"]
        self.assertEqual(len(menus), 1)
        self.assertEqual(menus[0]["Frame area"], (0, 0, 140, 190))

    def test_label_entry_numbers_placing_and_find(self):
        self.layout_window()
        m = self.menu
        lines = [":specialopen netlist"] + self.lay("box 30 30 32 32")
        lines += self.press(m, 40, 205, answers=["out", "a1b2", ""])  # enter labels
        lines += self.press(m, 40, 205, "right")                # next: "a1b2"
        lines += self.press(m, 50, 193) + self.press(m, 50, 193)  # decrement twice
        lines += self.press(m, 70, 193, "middle")               # second number up
        lines += self.press(m, 1, 175)                          # place at south-west
        lines += self.lay("box 40 30 42 32") + self.press(m, 12, 186)  # place centred
        lines += self.press(m, 40, 205, answers=[""])           # empty: keep the labels
        lines += self.press(m, 40, 205, "middle")               # wraps to "out"
        lines += self.lay("box 39 29 43 33") + self.press(m, 23, 197, "right")  # to north-east
        lines += self.lay("save placed") + [":quit", "yes"]
        r = self.editor(lines)
        self.assertEqual(r.status, 0, r)
        self.assertIn("Enter labels, one per line, terminated by a blank line:\n", r.out)
        self.assertIn("No new labels given, so I'll keep the old ones.\n", r.out)
        self.assertIn("Can't decrement past zero.\n", r.err)
        labels = read_cell(os.path.join(self.cwd, "placed.zmx"))[3]
        self.assertEqual(len(labels), 2, labels)
        self.assertRegex(labels[0], r"^rlabel \S+ 30 30 32 32 6 a0b3$")
        self.assertRegex(labels[1], r"^rlabel \S+ 40 30 42 32 2 a0b3$")

    def test_find_button_leaves_feedback(self):
        self.layout_window()
        m = self.menu
        lines = [":specialopen netlist"] + self.lay("box -5 -5 70 25") + self.lay("expand")
        lines += self.press(m, 60, 180)
        lines += self.press(m, 40, 205, answers=["*out", ""]) + self.press(m, 60, 180)
        lines += self.lay("feedback save found")
        r = self.editor(lines)
        self.assertIn("Enter some text first (left-button the label entry).\n", r.err)
        self.assertEqual(len(read_feedback(os.path.join(self.cwd, "found"))), 4)

    def test_number_buttons_without_numbers_and_next_without_labels(self):
        self.layout_window()
        m = self.menu
        lines = [":specialopen netlist"] + self.press(m, 40, 205, "middle")
        lines += self.press(m, 40, 205, answers=["plain", ""])
        lines += self.press(m, 50, 193)
        r = self.editor(lines)
        self.assertIn("Use the left button to enter labels first.\n", r.err)
        self.assertIn("That number doesn't exist!\n", r.err)

    def test_netlist_buttons(self):
        self.write("chip.net", netlist_text(NETS + [{"g9/x", "g1/in"}]))
        self.layout_window()
        m = self.menu
        lines = [":specialopen netlist"] + self.press(m, 40, 155, answers=["mine"])  # a name
        lines += [N + "add a b"] + self.press(m, 40, 155, "right")  # the edit cell's name
        lines += self.press(m, 19, 143)                         # Verify
        lines += self.press(m, 60, 143)                         # Print: nothing selected
        lines += self.press(m, 19, 131) + self.lay("feedback save terms")  # Terms
        lines += self.lay("box 8 4 22 6") + self.press(m, 60, 119)  # Show
        lines += self.press(m, 60, 131, answers=["skip", "skip"])  # Cleanup
        lines += [N + "print g9/x"]
        lines += [":send layout tool netlist"] + self.term("g2/out")
        lines += self.press(m, 19, 119)                         # No Net: deletes it
        lines += [N + "savenetlist out", N + "netlist mine", N + "savenetlist mine2"]
        r = self.editor(lines)
        self.assertIn("New net list name: ", r.out)
        self.assertIn("Netlist file mine.net couldn't be found.\n", r.err)
        self.assertIn('Terminal "g9/x" not found\n', r.out)
        self.assertEqual(len(read_feedback(os.path.join(self.cwd, "terms"))), 7)
        self.assertIn("Can't print current net:  there's nothing selected!\n", r.err)
        self.assertIn('"g9/x" doesn\'t exist in the circuit.\n', r.out)
        self.assertEqual(self.netlist("out"), nets(NETS[0], NETS[2], {"g9/x", "g1/in"}))
        self.assertEqual(self.netlist("mine2"), nets({"a", "b"}))


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class RandomEdits(NetlistCase):
    """Random edits of a netlist by commands and tool presses: no internal
    error, and undoing all of them gives back the file they started from,
    redoing them the file they ended with."""

    TERMS = sorted(LABELS) + ["g9/x", "g9/y", "g9/z"]

    def edit(self, rnd):
        t = lambda: rnd.choice(self.TERMS)
        kind = rnd.randrange(8)
        if kind == 0:
            return [N + "add %s %s" % (t(), t())]
        if kind == 1:
            return [N + "dterm %s %s" % (t(), t())]
        if kind == 2:
            return [N + "dnet %s" % t()]
        if kind == 3:
            return [N + "join %s %s" % (t(), t())]
        if kind == 4:
            return [N + "dnet"]
        name = rnd.choice(sorted(LABELS))
        return self.term(name, ("left", "middle", "right")[kind - 5])

    def test_random_edits_undo_to_the_start(self):
        self.write("chip.net", netlist_text(NETS))
        self.layout_window()
        for seed in range(3):
            rnd = random.Random(seed)
            lines = [N + "netlist chip", ":send layout tool netlist",
                     N + "savenetlist start%d" % seed]
            for _ in range(60):
                lines += self.edit(rnd)
            lines += [N + "savenetlist end%d" % seed, ":undo 1000", ":redo 1000",
                      N + "savenetlist redone%d" % seed, ":undo 1000", N + "netlist chip",
                      N + "savenetlist undone%d" % seed, ":quit", "yes"]
            r = self.editor(lines)
            self.assertEqual(r.status, 0, r)
            self.assertNotIn("botched", r.err)
            self.assertNotIn("Error #", r.err)
            self.assertEqual(self.netlist("undone%d" % seed), self.netlist("start%d" % seed))
            self.assertEqual(self.netlist("redone%d" % seed), self.netlist("end%d" % seed))


if __name__ == "__main__":
    unittest.main()
