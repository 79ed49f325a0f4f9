"""The colour-map window in the real editor (null display): opened with
specialopen, a colour changed by a pump through setpoint and pushbutton,
undone and redone, saved and compared with the expected colour-map file
whole, and the question about a modified colour map on leaving."""

import os
import re
import unittest

from layouttest import surface_point, window_dumps
from zamixtest import CAD, ZamixCase, program

SYSTEM_MAP = os.path.join(CAD, "lib", "zamix", "sys", "mos.7bit.std.cmap1")


def read_map(path):
    """The 256 entries of a colour-map file."""
    with open(path) as f:
        numbers = [int(v) for v in f.read().split()]
    entries, nxt = [], 0
    for i in range(0, len(numbers), 4):
        r, g, b, last = numbers[i:i + 4]
        entries += [(r % 256, g % 256, b % 256)] * (last + 1 - nxt)
        nxt = last + 1
    return entries


def map_text(entries):
    """A colour-map file as the editor writes it: one line per run."""
    lines = []
    for i, c in enumerate(entries):
        if i + 1 == len(entries) or entries[i + 1] != c:
            lines.append("%d %d %d %d\n" % (c + (i,)))
    return "".join(lines)


def pixel_in(w, rect):
    """A screen pixel of the window whose surface point lies in the rectangle."""
    s = w["Surface area"]
    cx, cy = (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2
    px = ((cx - s[0]) * w["Scale"] + w["Origin"][0]) >> 12
    py = ((cy - s[1]) * w["Scale"] + w["Origin"][1]) >> 12
    x, y = surface_point(w, px, py)
    assert rect[0] <= x <= rect[2] and rect[1] <= y <= rect[3], (x, y, rect)
    return px, py


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class ColorMapWindow(ZamixCase):

    def colour_window(self):
        r = self.zamix(":specialopen color 17\n:*winddump\n")
        for w in window_dumps(r.out):
            if w["caption"] == "COLOR = 017":
                return w
        self.fail("no colour window:\n%s" % r.out)

    def test_pump_undo_redo_save_and_the_question_on_leaving(self):
        w = self.colour_window()
        self.assertEqual(w["Frame area"], (261, 0, 511, 200))
        px, py = pixel_in(w, (10500, 8000, 11500, 9000))     # the red "+" pump
        press = "pushbutton left down\npushbutton left up\n"
        self.write("edit.cmd", "setpoint %d %d\n" % (px, py) + "color\n" + press +
                   "color\nundo\ncolor\nredo\ncolor\nsave\nsave a b\ncolor 400\n")
        self.write("again.cmd", "setpoint %d %d\n" % (px, py) + press)
        r = self.zamix(":specialopen color 17\n:source edit.cmd\n:source again.cmd\n"
                       ":quit\nno\n:quit\nyes\n")
        self.assertEqual(r.status, 0, r)

        entries = read_map(SYSTEM_MAP)
        red, green, blue = entries[0o17]
        current = "Current color is 17 octal (15 decimal) (red = %d, green = %d, blue = %d)\n"
        self.assertIn(current % (red, green, blue) + current % (red + 2, green, blue) +
                      current % (red, green, blue) + current % (red + 2, green, blue), r.out)
        self.assertIn("Usage: save [techStyle displayStyle monitorType]\n"
                      "This colormap only has values from 0 to 177 (octal)\n", r.err)

        # The saved map is the system's with the one entry changed.
        entries[0o17] = (red + 2, green, blue)
        with open(os.path.join(self.cwd, "mos.7bit.std.cmap1")) as f:
            self.assertEqual(f.read(), map_text(entries))

        # The change after the save makes quit ask, and "no" keeps the editor.
        question = ("The color map has been modified.  Do you want to lose the changes? "
                    "[no] ")
        self.assertEqual(r.out.count(question), 2, r)

    def test_colours_the_map_lacks_are_refused(self):
        r = self.zamix(":specialopen color 400\n:specialopen color 8\n:*winddump\n")
        self.assertEqual(r.err.count("This colormap only has values from 0 to 177 (octal)\n"),
                         1, r)
        self.assertIn("A color is an octal number: 8\n", r.err)
        self.assertEqual([w for w in window_dumps(r.out) if w["caption"].startswith("COLOR")],
                         [])

    def test_a_file_with_an_index_beyond_the_map_is_refused(self):
        self.write("bad.7bit.std.cmap1", "0 0 0 100\n1 1 1 300\n")
        w = self.colour_window()
        px, py = pixel_in(w, (6000, 12000, 18000, 15000))
        self.write("load.cmd", "setpoint %d %d\nload bad 7bit std\ncolor\n" % (px, py))
        r = self.zamix(":specialopen color 17\n:source load.cmd\n")
        self.assertIn("Colors in map are out of order or too large.\n", r.err)
        # Nothing of the refused file was taken.
        red, green, blue = read_map(SYSTEM_MAP)[0o17]
        self.assertIn("Current color is 17 octal (15 decimal) (red = %d, green = %d, blue = %d)\n"
                      % (red, green, blue), r.out)

    def test_send_runs_in_the_first_colour_window(self):
        # Before a colour window is open the command has no window to edit.
        r = self.zamix(":send color color 17\n:specialopen color 5\n"
                       ":send color color 17\n:send color color\n:send color color 400\n"
                       ":send color color zz\n:*winddump\n:quit\n")
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.err, "Point to a color window first.\n"
                         "This colormap only has values from 0 to 177 (octal)\n"
                         "A color is an octal number: zz\n")
        red, green, blue = read_map(SYSTEM_MAP)[0o17]
        self.assertIn("Current color is 17 octal (15 decimal) (red = %d, green = %d, blue = %d)\n"
                      % (red, green, blue), r.out)
        self.assertEqual([w["caption"] for w in window_dumps(r.out)
                          if w["caption"].startswith("COLOR")], ["COLOR = 017"])


if __name__ == "__main__":
    unittest.main()
