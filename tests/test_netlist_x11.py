"""Net highlighting and the netlist menu on an X server of the tests' own:
a traced net and the net under the box shown over their paint in the
highlight style (a screen dump read back), nothing else highlighted, and
the menu's buttons drawn in their styles."""

import time
import unittest

from layouttest import screen_point, window_dumps
from netlisttest import GATE, NETS, WIRES, chip_cell, netlist_text
from test_x11 import LACKING, X11Case, colour_map, styles_of
from x11test import dump, wait_for, window_pixel

CMAP = "mos.24bit.std.cmap1"
STYLES = "mos.24bit.dstyle5"


class Window:
    """An editor window found by its caption in a window dump, with the X
    window that shows it."""

    def __init__(self, case, editor, caption):
        self.e = editor
        editor.send(":*winddump")
        case.assertTrue(editor.wait_output("'%s" % caption), editor.output())
        time.sleep(0.5)
        self.dump = [w for w in window_dumps(editor.output())
                     if w["caption"].startswith(caption)][-1]
        # The X window is named after the caption's last word.
        name = self.dump["caption"].split()[-1]

        def look():
            r = editor.xvfb.run("xwininfo", "-root", "-children", check=False)
            for line in r.stdout.splitlines():
                if '"%s": ("zamix" "zamix")' % name in line:
                    return line.split()[0]
            return None
        self.xid = wait_for(look, 15)
        case.assertIsNotNone(self.xid, editor.errors())

    def at(self, x, y):
        """The X window pixel that shows the surface point."""
        return window_pixel(self.dump, x, y)

    def pixels(self, rect):
        """The colours of the pixels inside a surface rectangle (its edges
        left out)."""
        pic = dump(self.e.xvfb, self.xid)
        (x0, y1), (x1, y0) = self.at(rect[0], rect[1]), self.at(rect[2], rect[3])
        return [pic.pixel(x, y) for x in range(x0 + 2, x1 - 1) for y in range(y0 + 2, y1 - 1)]


@unittest.skipIf(LACKING, "missing: %s" % LACKING)
class Highlights(X11Case):

    def setUp(self):
        super().setUp()
        self.write("gate.zmx", GATE)
        self.write("chip.zmx", chip_cell(WIRES))
        self.write("chip.net", netlist_text(NETS))

    def test_traced_net_and_net_under_the_box_in_the_highlight_style(self):
        e = self.start(args=("chip",))
        e.window()
        e.send(":send netlist netlist chip")
        lay = Window(self, e, "chip EDITING")
        colour, style = colour_map(CMAP), styles_of(STYLES)
        # Zoomed in (more than a pixel per unit): the pale highlight, whose
        # stipple sets one pixel in four.
        self.assertGreater(lay.dump["Scale"], 4096)
        light = colour[style[162]]
        # Wire A between the highlighted points' squares, and wire B.
        a, b = (11, 4, 19, 6), (30, 4, 34, 6)

        def share(rect):
            px = lay.pixels(rect)
            return sum(p == light for p in px) / len(px)

        self.assertEqual(share(a), 0)
        e.send(":send netlist trace g1/out")
        time.sleep(1.5)
        self.assertTrue(0.15 < share(a) < 0.35, share(a))
        self.assertEqual(share(b), 0)
        self.assertIn('Selected net is now "g1/out".\n', e.output())

        # The net under the box takes its place.
        e.send(":setpoint %d %d %d" % (screen_point(lay.dump, 31, 5) + (lay.dump["id"],)))
        e.send(":box 31 4 32 6")
        e.send(":send netlist shownet")
        time.sleep(1.5)
        self.assertEqual(share(a), 0)
        self.assertTrue(0.15 < share(b) < 0.35, share(b))
        self.assertEqual(e.quit(), 0, e.errors())

    def test_menu_buttons_in_their_styles(self):
        e = self.start(args=("chip",))
        e.window()
        e.send(":specialopen netlist")
        menu = Window(self, e, "NETLIST MENU")
        colour, style = colour_map(CMAP), styles_of(STYLES)
        pic = dump(e.xvfb, menu.xid)
        # Inside each button, clear of its text; and the menu's background.
        for point, s in (((2, 146), 139), ((44, 146), 140), ((2, 134), 133), ((44, 134), 134),
                         ((2, 122), 130), ((44, 122), 144), ((2, 158), 136), ((44, 182), 147),
                         ((2, 208), 146), ((-2, 170), 143)):
            self.assertEqual(pic.pixel(*menu.at(*point)), colour[style[s]], (point, s))
        self.assertEqual(e.quit(), 0, e.errors())


if __name__ == "__main__":
    unittest.main()
