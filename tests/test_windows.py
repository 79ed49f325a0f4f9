"""Windows and the global window commands in the real editor on the null
display: window creation and command routing, view arithmetic worked out by
hand, window-position files and command logs read back with source, undo
and redo, and the commands' messages."""

import os
import re
import unittest

from zamixtest import ZamixCase, program


def frames(text):
    """The (left, bottom, right, top, client) of each "specialopen" line."""
    return [tuple(int(v) for v in m[:4]) + (m[4],)
            for m in re.findall(r"^specialopen (-?\d+) (-?\d+) (-?\d+) (-?\d+) (\S+)$",
                                text, re.M)]


def window_dumps(text):
    """The windows of a "*winddump" listing, each a dict of its lines."""
    out = []
    for block in re.split(r"\nWindow \d+: ", text)[1:]:
        w = {}
        for key in ("All area", "Screen area", "Frame area", "Surface area"):
            m = re.search(r"  %s \((-?\d+), (-?\d+)\) \((-?\d+), (-?\d+)\)" % key, block)
            if m:
                w[key] = tuple(int(v) for v in m.groups())
        m = re.search(r"  Origin \((-?\d+), (-?\d+)\)\n  Scale (\d+)", block)
        if m:
            w["Origin"] = (int(m.group(1)), int(m.group(2)))
            w["Scale"] = int(m.group(3))
        out.append(w)
    return out


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class WindowCommands(ZamixCase):

    def run_commands(self, *lines):
        return self.zamix("".join(":%s\n" % line for line in lines) + ":quit\n")

    def read(self, name):
        with open(os.path.join(self.cwd, name)) as f:
            return f.read()

    def test_positions_file_written_and_sourced_back(self):
        r = self.run_commands(
            "specialopen 20 30 220 250 layout",
            "specialopen 90 90 95 95 layout",
            "windowpositions pos1",
            "closewindow", "closewindow", "closewindow",   # all three, top first
            "windowpositions",
            "source pos1",
            "windowpositions pos2")
        self.assertEqual(r.status, 0, r)
        first = frames(self.read("pos1"))
        # Top first; the small frame grew to the least size a window may have.
        self.assertEqual(first, [(90, 90, 148, 148, "layout"), (20, 30, 220, 250, "layout"),
                                 (0, 0, 511, 483, "layout")])
        # Sourcing re-creates the same frames and clients.
        self.assertEqual(sorted(frames(self.read("pos2"))), sorted(first))
        self.assertEqual(r.out.count("flock_close_wlist called."), 3, r)

    def test_command_log_replayed_with_source(self):
        r = self.run_commands(
            "logcommands log1",
            "specialopen 30 40 250 260 layout",
            "echo logged",
            "logcommands",
            "closewindow",
            "source log1",
            "logcommands",
            "windowpositions pos")
        self.assertEqual(r.status, 0, r)
        log = self.read("log1")
        self.assertIn(":setpoint 100 100\n", log)
        self.assertIn(":echo logged\n", log)
        self.assertEqual(r.out.count("logged\n"), 2, r)
        self.assertIn((30, 40, 250, 260, "layout"), frames(self.read("pos")))

    def test_routing_messages(self):
        r = self.run_commands("s", "frobnicate", "help", "help wizard")
        self.assertEqual(r.status, 0, r)
        self.assertIn("That command abbreviation is ambiguous.\n", r.err)
        self.assertIn("Unknown command.  (Did you point to the correct window?)\n", r.err)
        self.assertIn("Global Commands\n---------------\n", r.out)
        self.assertIn("Layout Commands\n---------------\n", r.out)
        self.assertIn("zoom amount\t\tzoom window by amount\n", r.out)
        self.assertIn("Wizard Global Commands\n", r.out)
        self.assertIn("*winddump\t\tprint out debugging info\n", r.out)
        # With no window at all, typed global commands still run.
        r = self.run_commands("closewindow", "echo still-here", "setpoint")
        self.assertIn("still-here\n", r.out)
        self.assertIn("Point is at screen coordinates (100, 100).\n", r.out)

    def test_view_arithmetic(self):
        # Inside (11, 11)-(307, 316): 297 x 306 pixels, a caption of 4 with the
        # null display's text and scroll bars of 7. A new window shows the box
        # (the empty cell's (0, 0, 1, 1)) with 2 units around it: (-2, -2, 3, 3).
        r = self.run_commands("specialopen 0 0 311 320 layout", "*winddump",
                              "zoom 2", "*winddump", "view", "*winddump")
        self.assertEqual(r.status, 0, r)
        dumps = [w for w in window_dumps(r.out) if w.get("Frame area") == (0, 0, 311, 320)]
        self.assertEqual(len(dumps), 3, r)
        start, zoomed, viewed = dumps
        self.assertEqual(start["Screen area"], (11, 11, 307, 316))
        # scale min(297 * 4096 / 6, 306 * 4096 / 6) = 202752; hx 3, hy 4.
        self.assertEqual(start["Scale"], 202752)
        self.assertEqual(start["Surface area"], (-3, -4, 4, 5))
        self.assertEqual(start["Origin"], (43008, -141312))
        # zoom 2 asks for (-6, -8, 8, 10): scale min(81100, 65967), hx 10, hy 10.
        self.assertEqual(zoomed["Scale"], 65967)
        self.assertEqual(zoomed["Surface area"], (-9, -9, 12, 12))
        self.assertEqual(zoomed["Origin"], (-8406, 10026))
        # view of the bounding box (0, 0, 1, 1): scale 297 * 4096 / 2.
        self.assertEqual(viewed["Scale"], 608256)
        self.assertEqual(viewed["Surface area"], (-1, -2, 2, 3))
        self.assertEqual(viewed["Origin"], (43008, -546816))

    def test_window_limit(self):
        r = self.run_commands(*(["openwindow"] * 16))
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.err.count("Can't have more than 16 windows.\n"), 1, r)
        self.assertEqual(r.err.count("Could not create window\n"), 1, r)

    def test_flow_commands(self):
        r = self.run_commands("echo -n word", "echo x", "undo", "redo", "undo 0", "redo 0",
                              "undo", "zoom 20", "zoom 0.5", "version", "sleep 1",
                              "scroll nowhere", "windowscrollbars off",
                              "pushbutton left", "undo -1",
                              "send layout echo sent-along", "specialopen layout",
                              "windowpositions")
        self.assertEqual(r.status, 0, r)
        self.assertIn(" wordx\n", r.out)
        self.assertEqual(r.out.count("Nothing more to undo\n"), 2, r)
        self.assertIn("Nothing more to redo\n", r.out)
        self.assertIn("zoom factor must be between 0 and 20.\n", r.err)
        self.assertRegex(r.out, r"Version \S+\.  Compiled on .*\.\nPatch level 0\.\n"
                                r"Patch history: ")
        self.assertIn('"nowhere" is not a valid direction or position.\n', r.err)
        self.assertIn("New windows will not have scroll bars.\n", r.out)
        self.assertIn("Usage: pushbutton button action\n", r.err)
        self.assertIn("Count must be a positive integer\n", r.err)
        # A command sent to a client by name, and a window around the cursor.
        self.assertIn("sent-along\n", r.out)
        self.assertIn((-50, -50, 250, 250, "layout"), frames(r.out))

    def test_reset_reopens_the_null_display(self):
        r = self.run_commands("reset", "echo after-reset")
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.out.count("Using NULL graphics device.\n"), 2, r)
        self.assertIn("after-reset\n", r.out)


if __name__ == "__main__":
    unittest.main()
