"""The colour-map window on X servers of the tests' own: what it draws, a
colour picked from the screen, a bar pressed with the mouse, and on a
colour-mapped display the colour box taking the new colour at once."""

import os
import time
import unittest

from layouttest import window_dumps
from test_x11 import X11Case, colour_map, styles_of
from x11test import dump, wait_for, window_pixel

CMAP = "mos.7bit.std.cmap1"


class ColourWindow:
    """The editor's colour window: its X window and its geometry."""

    def __init__(self, case, editor, index):
        self.case, self.e = case, editor
        editor.window()
        editor.send(":specialopen color %o" % index)
        self.name = "0%o" % index
        self.xid = self.find(self.name)
        case.assertIsNotNone(self.xid, editor.errors())
        editor.send(":*winddump")
        caption = "COLOR = 0%o" % index
        case.assertTrue(editor.wait_output("'%s'" % caption), editor.output())
        time.sleep(1)
        self.dump = [w for w in window_dumps(editor.output()) if w["caption"] == caption][0]

    def find(self, name):
        def look():
            r = self.e.xvfb.run("xwininfo", "-root", "-children", check=False)
            for line in r.stdout.splitlines():
                if '"%s": ("zamix" "zamix")' % name in line:
                    return line.split()[0]
            return None
        return wait_for(look, 15)

    def at(self, x, y):
        """The X window pixel that shows the surface point."""
        return window_pixel(self.dump, x, y)

    def pixel(self, x, y):
        return dump(self.e.xvfb, self.xid).pixel(*self.at(x, y))

    def mouse(self, *actions):
        for action, x, y in actions:
            px, py = self.at(x, y)
            self.e.xdotool("mousemove", "--window", self.xid, str(px), str(py))
            if action:
                self.e.xdotool(action, "1")
        time.sleep(1.5)


class TrueColour(X11Case):

    def test_drawing_a_pick_and_a_bar(self):
        e = self.start()
        c = ColourWindow(self, e, 0o17)
        cmap, style = colour_map(CMAP), styles_of("mos.24bit.dstyle5")
        # The colour box in the entry's colour, the red bar up to its share.
        self.assertEqual(c.pixel(12000, 13500), cmap[0o17])
        self.assertEqual(c.pixel(3000, 8500), cmap[style[135]])
        self.assertEqual(c.pixel(9900, 8500), cmap[style[169]])
        # No caption bar: the drawing reaches to the border at the top.
        self.assertEqual(c.dump["Screen area"][3], c.dump["All area"][3] - 4)

        # The signs of the "-" and "+" pumps sit in the middle of their boxes.
        picture = dump(e.xvfb, c.xid)
        ink = cmap[style[172]]
        for x1 in (500, 10500, 12500, 22500):
            for y1 in (8000, 5000, 2000):
                left, top = c.at(x1, y1 + 1000)
                right, bottom = c.at(x1 + 1000, y1)
                inside = [(x, y) for x in range(left + 2, right - 1)
                          for y in range(top + 2, bottom - 1) if picture.pixel(x, y) == ink]
                self.assertTrue(inside, (x1, y1))
                xs, ys = [p[0] for p in inside], [p[1] for p in inside]
                self.assertLessEqual(abs(min(xs) + max(xs) - left - right), 2, (x1, y1, inside))
                self.assertLessEqual(abs(min(ys) + max(ys) - top - bottom), 2, (x1, y1, inside))

        # Pressed in the colour box, released over the red bar: the window
        # edits the first entry of that colour.
        c.mouse(("mousedown", 12000, 13500), ("", 8000, 13000), ("mouseup", 3000, 8500))
        picked = min(i for i in range(256) if cmap[i] == cmap[style[135]])
        self.assertIsNotNone(c.find("0%o" % picked), e.output() + e.errors())

        # The red bar pressed near its left end: almost no red, a short bar.
        c.mouse(("click", 2050, 8500))
        self.assertEqual(c.pixel(3000, 8500), cmap[style[169]])
        self.assertEqual(e.quit(), 0, e.errors())


class PseudoColour(X11Case):
    depth = 8

    def test_the_colour_box_follows_the_entry(self):
        e = self.start()
        c = ColourWindow(self, e, 0o17)
        cmap = colour_map(CMAP)
        self.assertEqual(c.pixel(12000, 13500), cmap[0o17])
        c.mouse(("click", 2050, 8500))
        red, green, blue = c.pixel(12000, 13500)
        self.assertEqual((green, blue), cmap[0o17][1:])
        self.assertLess(red, 10)
        self.assertEqual(e.quit(), 0, e.errors())


if __name__ == "__main__":
    unittest.main()
