"""The wiring tool and the wire and shell commands in the real editor on
the null display: wires of several legs and contacts saved and read back
whole, undo of the wiring parameters, the wiring section's complaints, and
the shell."""

import os
import shutil
import subprocess
import termios
import time
import unittest

from layouttest import box_of, read_cell, screen_point, surface_point, window_dumps
from zamixtest import ZamixCase, program

# A cell whose two specks of pad (a layer without rules) make the window show (-21, -18) to
# (72, 69), so that every point the tests point at is in it.
FRAME = """zamix
tech scmos
timestamp 100
<< pad >>
rect -10 -10 -9 -9
rect 60 60 61 61
<< end >>
"""
FRAME_PADS = [(-10, -10, -9, -9), (60, 60, 61, 61)]


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class Wiring(ZamixCase):

    def setUp(self):
        super().setUp()
        self.write("c.zmx", FRAME)
        r = self.zamix(":*winddump\n:quit\n", args=("-d", "NULL", "c"))
        self.w = window_dumps(r.out)[0]

    def at(self, x, y, command):
        """A command with the cursor at root point (x, y)."""
        return ":setpoint %d %d\n:%s\n" % (screen_point(self.w, x, y) + (command,))

    def at_square(self, x, y, command):
        """A command at a pixel that is near the point (x, y) and inside the
        unit square whose lower-left corner that is."""
        w, (sx, sy, _, _) = self.w, self.w["Surface area"]
        def unit(pixel, origin, low):
            return (pixel * 4096 - origin) // w["Scale"] + low
        px0, py0 = screen_point(w, x, y)
        for px in range(px0 - 3, px0 + 4):
            for py in range(py0 - 3, py0 + 4):
                if (surface_point(w, px, py) == (x, y) and unit(px, w["Origin"][0], sx) == x
                        and unit(py, w["Origin"][1], sy) == y):
                    return ":setpoint %d %d\n:%s\n" % (px, py, command)
        raise AssertionError("no pixel in the square at (%d, %d)" % (x, y))

    def run_lines(self, *lines):
        text = "".join(l if l.startswith(":") else ":%s\n" % l for l in lines)
        r = self.zamix(text + ":quit\n", args=("-d", "NULL", "c"))
        return r

    def cell(self, name):
        return read_cell(os.path.join(self.cwd, name + ".zmx"))

    def three_legs(self):
        # From a 3 x 3 box east, north, a via to metal2 at the corner's far
        # end, then east again in metal2.
        return ("box 0 0 3 3", "wire type metal1 3",
                self.at(20, 1, "wire leg"), self.at(18, 30, "wire leg"),
                "wire switch metal2 3", self.at(40, 29, "wire leg"))

    def test_three_legs_across_two_layers(self):
        r = self.run_lines(*self.three_legs(), "box", "save w")
        self.assertEqual(r.err, "", r)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(box_of(r.out), ("Edit", (37, 28, 40, 31)))
        _, paint, uses, labels = self.cell("w")
        self.assertEqual(paint, {
            "pad": FRAME_PADS,
            # The legs in maximal horizontal strips; the via's metal1 is
            # the via itself.
            "metal1": [(3, 0, 20, 3), (17, 3, 20, 27)],
            # The via: 4 x 4 over the 3-wide end of the vertical leg, one
            # unit further east, cut at the leg's far end.
            "m2contact": [(17, 27, 21, 31)],
            "metal2": [(21, 28, 40, 31)],
        })
        self.assertEqual((uses, labels), ([], []))

    def test_pick_from_the_cursor(self):
        # A 3-wide metal1 strip with poly crossing it, and a 4-wide metal2
        # strip.  The box is 3 x 3 (odd: around the cursor's unit square) or
        # 4 x 4 (even: from half the width below and left), kept inside the
        # strip; the box's material becomes the selection.
        self.write("c.zmx", FRAME.replace("<< end >>", "<< polysilicon >>\nrect 20 -5 22 10\n"
                                          "<< metal1 >>\nrect 0 0 30 3\n<< metal2 >>\n"
                                          "rect 0 20 30 24\n<< end >>"))
        cases = [
            ((10, 1), "Using metal1 wires 3 units wide.\n", (9, 0, 12, 3)),
            ((0, 2), "Using metal1 wires 3 units wide.\n", (0, 0, 3, 3)),
            ((10, 21), "Using metal2 wires 4 units wide.\n", (8, 20, 12, 24)),
            ((29, 20), "Using metal2 wires 4 units wide.\n", (26, 20, 30, 24)),
        ]
        for (x, y), said, box in cases:
            with self.subTest(point=(x, y)):
                r = self.run_lines(self.at_square(x, y, "wire type"), "box",
                                   "select save picked%d_%d" % (x, y))
                self.assertEqual(r.err, "", r)
                self.assertIn(said, r.out)
                self.assertEqual(box_of(r.out), ("Edit", box))
                layer = said.split()[1]
                self.assertEqual(self.cell("picked%d_%d" % (x, y))[1][layer], [box])
        # Over poly and metal1 at once, picks alternate between the two; a
        # leg then takes the width of the last pick.
        r = self.run_lines(*[self.at_square(21, 1, "wire type")] * 3, self.at(21, 30, "wire leg"),
                           "save alt")
        self.assertEqual(r.out.count("Using polysilicon wires 2 units wide.\n"), 2, r)
        self.assertEqual(r.out.count("Using metal1 wires 3 units wide.\n"), 1, r)
        self.assertEqual(self.cell("alt")[1]["polysilicon"], [(20, -5, 22, 30)])

    def test_the_default_contacts_keep_the_rules(self):
        # Poly to metal1 to metal2 to metal3 at each layer's least width,
        # each contact at the end of a leg: the checker finds nothing.
        r = self.run_lines(
            "box 0 0 2 2", "wire type poly 2", self.at(20, 1, "wire leg"),
            "wire switch m1 3", self.at(20, 30, "wire leg"),
            "wire switch m2 3", self.at(50, 30, "wire leg"),
            "wire switch m3 6", self.at(50, 60, "wire leg"),
            "drc catchup", "box -20 -20 70 70", "drc count", "drc why", "save d")
        self.assertEqual(r.err, "", r)
        self.assertIn("No errors found.", r.out)
        self.assertNotIn("error tiles", r.out)
        self.assertEqual(self.cell("d")[1], {
            "pad": FRAME_PADS,
            "polysilicon": [(2, 0, 17, 2)],
            "polycontact": [(17, -1, 21, 3)],
            "metal1": [(18, 3, 21, 27)],
            "m2contact": [(18, 27, 22, 31)],
            "metal2": [(22, 28, 46, 31)],
            "m3contact": [(46, 27, 52, 33)],
            "metal3": [(46, 33, 52, 60)],
        })

    def test_direction_forced_and_legs_in_every_direction(self):
        r = self.run_lines(
            "box 10 10 14 14", "wire type poly 2",
            # Forced vertical with the cursor far to the east: the leg goes
            # up to the cursor's height, at the box's right edge.
            self.at(50, 20, "wire vertical"),
            # West, then south; a cursor inside the box's span does nothing.
            self.at(0, 19, "wire leg"), self.at(1, 19, "wire horizontal"),
            self.at(1, 0, "wire leg"), "box", "save p")
        self.assertEqual(r.err, "", r)
        self.assertEqual(box_of(r.out), ("Edit", (0, 0, 2, 2)))
        self.assertEqual(self.cell("p")[1], {
            "pad": FRAME_PADS,
            "polysilicon": [(0, 0, 2, 18), (0, 18, 14, 20), (12, 14, 14, 18)],
        })

    def test_ties_go_vertical(self):
        # The cursor as far above the box as to its right.
        r = self.run_lines("box 0 0 2 2", "wire type m1 2", self.at(7, 7, "wire leg"),
                           "save t")
        self.assertEqual(self.cell("t")[1]["metal1"], [(0, 2, 2, 7)], r)

    def test_undo_of_a_leg_restores_the_direction(self):
        # After the leg north is undone, the last leg is the one east: the
        # contact is cut at the east leg's far end.
        r = self.run_lines("box 0 0 3 3", "wire type metal1 3", self.at(20, 1, "wire leg"),
                           self.at(18, 30, "wire leg"), "undo", "box",
                           "wire switch poly 2", "box", "save u")
        self.assertEqual(r.err, "", r)
        boxes = [b for b in r.out.split("\n") if b.startswith("Edit cell coordinates")]
        self.assertEqual(boxes[0], "Edit cell coordinates: ll=(17, 0) ur=(20, 3)", r)
        self.assertEqual(self.cell("u")[1], {
            "pad": FRAME_PADS,
            "metal1": [(3, 0, 17, 3)],
            # 4 x 4 over the 3 x 3 end, grown by (4 - 3) / 2 = 0 to the
            # west and south, so by 1 to the east and north.
            "polycontact": [(17, 0, 21, 4)],
        })
        self.assertEqual(box_of(r.out), ("Edit", (17, 0, 21, 4)))

    def test_undo_of_the_first_pick_leaves_no_material(self):
        r = self.run_lines("box 0 0 3 3", "wire type metal1 3", "undo",
                           self.at(20, 1, "wire leg"), "redo",
                           self.at(20, 1, "wire leg"), "save r")
        self.assertEqual(r.err.count(
            "Can't add a new wire leg:  no wiring material selected.\n"), 1, r)
        self.assertEqual(self.cell("r")[1]["metal1"], [(3, 0, 20, 3)])

    def test_wire_messages(self):
        cases = [
            # (commands, what standard error must hold)
            (["wire leg"], "Can't add a new wire leg:  no wiring material selected.\n"),
            (["wire type m1 3", "setpoint 2000 2000", "wire leg"],
             "Before wiring, must place cursor over edit cell to\n"
             "    indicate endpoint of new wire leg.\n"),
            (["wire switch poly"],
             "Wrong arguments.  The correct syntax is\n"
             "    \"wire switch [layer width]   place contact and switch layers\"\n"),
            (["wire type m1 x"],
             "Wrong arguments.  The correct syntax is\n"
             "    \"wire type [layer width]     select the type and size of wires\"\n"),
            (["wire type m1 0"],
             "Wrong arguments.  The correct syntax is\n"
             "    \"wire type [layer width]     select the type and size of wires\"\n"),
            (["wire type nosuch 3"], "Layer name \"nosuch\" doesn't exist.\n"),
            (["wire type m 3"], "Layer name \"m\" is ambiguous.\n"),
            (["wire bogus"], "\"bogus\" isn't a valid wire option.\n"),
            (["wire type"], "There's no material visible underneath the cursor.\n"),
            (["setpoint 2000 2000", "wire type"],
             "Can't use cursor to select wiring material unless\n"
             "    cursor is in a layout window.\n"),
            # The failed pick leaves the material as it was.
            (["wire type m1 3", "box 0 0 3 3", "setpoint 2000 2000", "wire switch"],
             "Can't use cursor to select wiring material unless\n"
             "    cursor is in a layout window.\n"
             "The new wiring layer is the same as the old one, so\n"
             "    there's no need for a contact.\n"),
            (["wire type m1 3", "box 0 0 3 3", "wire switch m3 6"],
             "Sorry, but the technology file doesn't define a contact\n"
             "    between \"metal1\" and \"metal3\".\n"),
        ]
        for lines, err in cases:
            with self.subTest(lines=lines):
                r = self.run_lines(*lines)
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.err, err, r)
        r = self.run_lines("wire")
        self.assertIn('Wiring commands have the form ":wire option", where option is one of:\n'
                      "    help                   print this help information\n", r.out)

    def test_tool_buttons(self):
        # The right button adds a leg, the middle button (no material under
        # the cursor) keeps the layer; a release does nothing.
        push = lambda b, a, x, y: ":setpoint %d %d\n:pushbutton %s %s\n" % (
            screen_point(self.w, x, y) + (b, a))
        r = self.run_lines("tool wiring", "box 0 0 3 3", "wire type metal1 3",
                           push("right", "down", 20, 1), push("right", "up", 40, 1),
                           push("middle", "down", 30, 30), "save b")
        self.assertEqual(r.err, "There's no material visible underneath the cursor.\n"
                         "The new wiring layer is the same as the old one, so\n"
                         "    there's no need for a contact.\n", r)
        self.assertEqual(self.cell("b")[1]["metal1"], [(3, 0, 20, 3)])
        r = self.run_lines("tool wiring", "tool info")
        self.assertIn('You are currently using the "wiring" tool.  The button actions are:\n'
                      '   left    - pick a wiring layer and width (same as ":wire type")\n',
                      r.out)


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class WiringSection(ZamixCase):
    """A technology whose wiring section holds bad lines still loads; each
    bad line is reported and left out."""

    def tech_with(self, wiring):
        with open(os.path.join(os.path.dirname(program("zamix")), "..", "lib", "zamix",
                               "sys", "scmos.tech27")) as f:
            text = f.read()
        start = text.index("\nwiring\n")
        end = text.index("\nend\n", start)
        self.write("wt.tech27", text[:start] + "\nwiring\n" + wiring + text[end:])

    def test_bad_lines(self):
        cases = [
            ("bogus pc 4 poly 0 metal1 0", "Unknown wiring keyword: bogus.  Line ignored.\n"),
            ("contact pc 4 poly 0 metal1", "\"contact\" lines must have exactly 7 arguments.\n"),
            ("contact pc x poly 0 metal1 0", "3rd field must be an integer.\n"),
            ("contact pc 4 poly y metal1 0", "5th field must be an integer.\n"),
            ("contact pc 4 poly 0 metal1 z", "7th field must be an integer.\n"),
            ("contact nosuch 4 poly 0 metal1 0", "Unrecognized layer (type) name \"nosuch\"\n"),
            ("contact pc 4 m 0 metal1 0", "Ambiguous layer (type) name \"m\"\n"),
        ]
        for line, message in cases:
            with self.subTest(line=line):
                self.tech_with("\t%s\n\tcontact m2c 4 metal1 0 metal2 0\n" % line)
                if os.path.exists(os.path.join(self.cwd, "s.zmx")):
                    os.remove(os.path.join(self.cwd, "s.zmx"))
                r = self.zamix(":box 0 0 3 3\n:wire type m1 3\n:wire switch m2 3\n"
                               ":wire switch poly 2\n:save s\n:quit\n",
                               args=("-d", "NULL", "-T", "wt"))
                self.assertEqual(r.status, 0, r)
                self.assertIn(message, r.err)
                self.assertIn('Using technology "scmos"', r.out)
                # The good line after the bad one is kept; the bad one is not.
                self.assertTrue(r.err.endswith(
                    "Sorry, but the technology file doesn't define a contact\n"
                    "    between \"metal2\" and \"polysilicon\".\n"), r)
                self.assertEqual(read_cell(os.path.join(self.cwd, "s.zmx"))[1],
                                 {"m2contact": [(0, 0, 4, 4)]})

    def test_at_most_ten_contacts_and_surrounds_painted(self):
        # Ten lines are kept, the eleventh is refused.  A contact with
        # surrounds paints both layers around its cut.
        lines = "\tcontact pc 2 poly 1 metal1 2\n" + "\tcontact m2c 4 metal1 0 metal2 0\n" * 9
        self.tech_with(lines + "\tcontact m3c 6 metal2 0 metal3 0\n")
        r = self.zamix(":box 0 0 4 2\n:wire type poly 2\n:wire switch m1 3\n:box\n"
                       ":wire switch m3 6\n:save s\n:quit\n", args=("-d", "NULL", "-T", "wt"))
        self.assertIn("Sorry, can't have more than 10 contacts.\n", r.err)
        # size 2 + 2 x 1 = 4 from the 4 x 2 box: (0, -1) to (4, 3); the cut
        # inside by 1; poly around it by 1, metal1 by 2; the new box is the
        # cut grown by metal1's surround.
        self.assertEqual(box_of(r.out), ("Edit", (-1, -2, 5, 4)))
        self.assertTrue(r.err.endswith("    between \"metal1\" and \"metal3\".\n"), r)
        self.assertEqual(read_cell(os.path.join(self.cwd, "s.zmx"))[1], {
            "metal1": [(-1, -2, 5, 0), (-1, 0, 1, 2), (-1, 2, 5, 4), (3, 0, 5, 2)],
            "polysilicon": [(0, -1, 4, 0), (0, 0, 1, 2), (0, 2, 4, 3), (3, 0, 4, 2)],
            "polycontact": [(1, 0, 3, 2)],
        })


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class Shell(ZamixCase):

    def test_output_and_status(self):
        # The words are joined with blanks into the shell's command line.
        r = self.zamix(':shell echo from the shell\n:shell "exit 3"\n:shell\n'
                       ':shell "echo quoted >&2"\n:echo after\n:quit\n')
        self.assertEqual(r.status, 0, r)
        self.assertIn("from the shell\n", r.out)
        self.assertLess(r.out.index("from the shell\n"), r.out.index("after\n"))
        # A failing command is the user's business: no message.
        self.assertEqual(r.err, "quoted\n", r)

    def test_runs_in_the_working_directory(self):
        r = self.zamix(":shell touch made-by-shell\n:quit\n")
        self.assertEqual(r.status, 0, r)
        self.assertTrue(os.path.exists(os.path.join(self.cwd, "made-by-shell")))



TMUX = shutil.which("tmux")


@unittest.skipUnless(TMUX and os.path.exists(program("zamix")), "needs tmux and the editor")
class ShellOnATerminal(ZamixCase):
    """The shell's command gets the terminal in its normal mode; the editor
    takes it back in single-character mode afterwards."""

    def tmux(self, *args):
        return subprocess.run([TMUX, "-L", self.sock] + list(args), capture_output=True,
                              text=True, check=True).stdout

    def lflag(self):
        tty = self.tmux("display", "-p", "-t", "0", "#{pane_tty}").strip()
        fd = os.open(tty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            return termios.tcgetattr(fd)[3]
        finally:
            os.close(fd)

    def wait_for(self, test, what):
        deadline = time.time() + 15
        while not test():
            if time.time() > deadline:
                raise AssertionError("no %s:\n%s" % (what, self.tmux("capture-pane", "-p")))
            time.sleep(0.05)

    def test_terminal_modes_around_the_command(self):
        self.sock = "zamix-shell-%d" % os.getpid()
        env = " ".join("%s=%s" % kv for kv in self.env(TERM="xterm").items())
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", "100", "-y", "30", "-c",
                  self.cwd, "env -i %s %s -d NULL" % (env, program("zamix")))
        try:
            self.wait_for(lambda: not self.lflag() & termios.ICANON, "single-character mode")
            self.tmux("send-keys", "-t", "0", "-l", ":shell \"stty -a > modes && touch done\"")
            self.tmux("send-keys", "-t", "0", "Enter")
            done = os.path.join(self.cwd, "done")
            self.wait_for(lambda: os.path.exists(done), "shell command")
            with open(os.path.join(self.cwd, "modes")) as f:
                modes = f.read().split()
            self.assertIn("icanon", modes)
            self.assertIn("echo", modes)
            self.wait_for(lambda: not self.lflag() & termios.ICANON,
                          "single-character mode again")
            self.tmux("send-keys", "-t", "0", "-l", ":echo back here")
            self.tmux("send-keys", "-t", "0", "Enter")
            self.wait_for(lambda: "back here\n" in self.tmux("capture-pane", "-p", "-t", "0"),
                          "command after the shell")
        finally:
            subprocess.run([TMUX, "-L", self.sock, "kill-server"], capture_output=True)


if __name__ == "__main__":
    unittest.main()
