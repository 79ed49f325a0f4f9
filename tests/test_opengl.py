"""The OpenGL build zamixgl on X servers of the tests' own with Mesa's
software GLX: its window, a box painted by commands typed into the window
and shown in the layers' colours, blended where they overlap, resizing,
its display types and their guesses, a server without GLX, the relay, the
emergency save when the display goes, and what is left when it ends."""

import os
import shutil
import time
import unittest

import test_x11
import x11test
from x11test import Xvfb, alive, dump, wait_for, window_info
from zamixtest import CAD, program

SYS = os.path.join(CAD, "lib", "zamix", "sys")


def styles(name):
    """Display style number -> (write mask, colour index)."""
    found, section = {}, None
    with open(os.path.join(SYS, name)) as f:
        for line in f:
            if line.startswith("#"):
                continue
            words = line.split()
            if not words:
                section = None
                continue
            if section is None:
                section = words[0]
            elif section == "display_styles" and len(words) == 7:
                found[int(words[0])] = (int(words[1], 8) & 0o177, int(words[2], 8))
    return found


def blended(colour, below):
    """A style of a write mask other than the opaque one over a pixel:
    2c - 0.8 of each component, clamped, at alpha one half."""
    out = []
    for c, b in zip(colour, below):
        s = min(max(2 * c / 255.0 - 0.8, 0.0), 1.0)
        out.append(0.5 * s * 255 + 0.5 * b)
    return tuple(out)


def near(a, b, slack=2):
    return all(abs(x - y) <= slack for x, y in zip(a, b))


def has_glx(xvfb):
    r = xvfb.run(shutil.which("xdpyinfo") or "xdpyinfo", "-queryExtensions", check=False)
    return r.returncode == 0 and "GLX" in r.stdout


def zamix_windows(xvfb):
    """The identifiers of the editor's top-level windows."""
    r = xvfb.run(x11test.TOOLS["xwininfo"], "-root", "-children", check=False)
    return [line.split()[0] for line in r.stdout.splitlines()
            if line.strip().startswith("0x") and '("zamix" "zamix")' in line]


LACKING = x11test.missing_tools()
if not LACKING and not os.path.exists(program("zamixgl")):
    LACKING = "the editor's OpenGL build (zamixgl)"
if not LACKING and shutil.which("xdpyinfo") is None:
    LACKING = "xdpyinfo"


@unittest.skipIf(LACKING, "missing: %s" % LACKING)
class OpenGL(test_x11.X11Case):
    prog = "zamixgl"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if not has_glx(cls.xvfb):
            cls.xvfb.stop()
            raise unittest.SkipTest("the X server has no GLX (Mesa: libgl1-mesa-dri, "
                                    "libglx-mesa0)")

    def test_window_opens_with_its_size_and_name(self):
        e = self.start()
        info = e.window()
        # The upper-left quarter of the screen, named after the caption.
        self.assertEqual(info["Width"], "640")
        self.assertEqual(info["Height"], "512")
        self.assertEqual(info["Absolute upper-left X"], "0")
        self.assertEqual(info["Absolute upper-left Y"], "0")
        self.assertEqual(info["name"], "(UNNAMED)")
        self.assertEqual(info["Map State"], "IsViewable")
        self.assertEqual(info["Visual Class"], "TrueColor")
        # The X11 driver's visual is not this one's.
        self.assertNotIn("Using", e.output().split("Scalable CMOS")[-1])
        self.assertEqual(e.quit(), 0, e.errors())
        self.assertEqual(e.errors(), "")

        # The resources of the program "zamix": the first window's place
        # and size, and a font the server lacks in favour of 9x15.
        self.write(".Xdefaults", "zamix.window: 300x200+10+20\nzamix.large: -nosuch-font\n",
                   where=self.home)
        e = self.start()
        info = e.window()
        self.assertEqual((info["Width"], info["Height"]), ("300", "200"))
        self.assertEqual(info["Absolute upper-left X"], "10")
        self.assertEqual(info["Absolute upper-left Y"], "20")
        self.assertEqual(e.quit(), 0, e.errors())
        self.assertEqual(e.errors(), "Unable to load font -nosuch-font\n")

    def test_typed_boxes_show_their_layers_blended_where_they_overlap(self):
        e = self.start()
        info = e.window()
        e.xdotool("mousemove", "--window", info["id"], "300", "250")
        # Metal1 lies on a plane of its own: over ndiff both are drawn.
        for line in (":box 0 0 20 20", ":paint ndiff", ":box 10 10 30 30", ":paint metal1",
                     ":box 100 100 101 101", ":view"):
            e.xdotool("type", line)
            e.xdotool("key", "Return")
        time.sleep(1.5)
        pic = dump(self.xvfb, info["id"])
        colour = test_x11.colour_map("mos.OpenGL.std.cmap1")
        style = styles("mos.OpenGL.dstyle5")
        background = colour[style[169][1]]
        ndiff, metal1 = colour[style[1][1]], colour[style[4][1]]
        self.assertNotEqual(style[1][0], 0o177)
        # Over the layout's background a blended layer shows its own
        # colour; metal1 over ndiff mixes them.
        over_background = blended(ndiff, background)
        self.assertTrue(near(over_background, ndiff, 1), over_background)
        mix = blended(metal1, blended(ndiff, background))
        counts = {"background": 0, "ndiff": 0, "metal1": 0, "mix": 0}
        for y in range(20, int(info["Height"]) - 20, 2):
            for x in range(20, int(info["Width"]) - 20, 2):
                p = pic.pixel(x, y)
                if p == background:
                    counts["background"] += 1
                elif near(p, ndiff):
                    counts["ndiff"] += 1
                elif near(p, metal1):
                    counts["metal1"] += 1
                elif near(p, mix):
                    counts["mix"] += 1
        # The view shows the 30 x 30 area across the window: a third of it
        # each for ndiff and metal1 alone, one ninth for both.
        self.assertGreater(counts["ndiff"], 3000, counts)
        self.assertGreater(counts["metal1"], 3000, counts)
        self.assertGreater(counts["mix"], 1000, counts)
        self.assertLess(counts["mix"], counts["ndiff"], counts)
        self.assertGreater(counts["background"], 1000, counts)
        self.assertEqual(e.quit(), 0, e.errors())

    def test_a_resized_window_reframes_and_is_drawn_whole(self):
        e = self.start()
        info = e.window()
        e.xdotool("windowsize", info["id"], "800", "600")
        e.xdotool("windowmove", info["id"], "30", "40")
        time.sleep(1.5)
        e.send(":windowpositions")
        # Frames are in screen coordinates with y upward: 1024 - 40 - 600.
        self.assertTrue(e.wait_output("specialopen 30 384 830 984 layout\n"), e.output())
        pic = dump(self.xvfb, info["id"])
        self.assertEqual((pic.width, pic.height), (800, 600))
        colour = test_x11.colour_map("mos.OpenGL.std.cmap1")
        style = styles("mos.OpenGL.dstyle5")
        frame, bar = colour[style[177][1]], colour[style[179][1]]
        # The frame at the new right edge and the caption across the new
        # width; the scroll bar's background beside its elevator.
        for x, y in ((798, 300), (60, 1), (790, 1), (0, 590)):
            self.assertEqual(pic.pixel(x, y), frame, (x, y))
        self.assertEqual(pic.pixel(3, 300), bar)
        self.assertEqual(e.quit(), 0, e.errors())

    def test_two_windows_keep_their_pictures(self):
        e = self.start()
        info = e.window()
        e.send(":openwindow")
        ids = wait_for(lambda: len(zamix_windows(self.xvfb)) == 2 and zamix_windows(self.xvfb))
        self.assertTrue(ids, e.errors())
        time.sleep(1.5)
        before = {wid: dump(self.xvfb, wid) for wid in ids}
        # A box painted through the first shows in both; each redraws only
        # the parts the change touched, and nothing else of either goes.
        e.xdotool("mousemove", "--window", info["id"], "300", "250")
        for line in (":box 0 0 20 20", ":paint ndiff"):
            e.xdotool("type", line)
            e.xdotool("key", "Return")
        time.sleep(1.5)
        colour = test_x11.colour_map("mos.OpenGL.std.cmap1")
        ndiff = colour[styles("mos.OpenGL.dstyle5")[1][1]]
        for wid in ids:
            pic, old = dump(self.xvfb, wid), before[wid]
            points = [(x, y) for x in range(0, pic.width, 3) for y in range(0, pic.height, 3)]
            # Black, the highlights' colour, is what a lost picture shows.
            lost = [(x, y) for x, y in points
                    if pic.pixel(x, y) == (0, 0, 0) and old.pixel(x, y) != (0, 0, 0)]
            self.assertLess(len(lost), len(points) // 20, (wid, lost[:10]))
            self.assertGreater(sum(near(pic.pixel(x, y), ndiff) for x, y in points), 10, wid)
        self.assertEqual(e.quit(), 0, e.errors())

    def test_quitting_or_dying_leaves_no_relay(self):
        self.relay_ends_with_the_editor()

    def test_display_types_of_the_opengl_build(self):
        # Any case, any of the three names.
        for name in ("ogl", "OPENGL"):
            e = self.start(args=("-d", name))
            info = e.window()
            self.assertEqual(info["Width"], "640", name)
            self.assertEqual(e.quit(), 0, e.errors())
        # The X11 build's types are not this build's.
        e = self.start(args=("-d", "XWIND"))
        self.assertEqual(e.wait(), 1)
        self.assertIn("Unknown display type:  XWIND\n"
                      "These display types are available in this version of Zamix:\n"
                      "        OPEN_GL\n        OGL\n        OPENGL\n        NULL\n"
                      "Use '-d NULL' if you don't need graphics.\n", e.errors())

    def test_without_display_the_null_display_is_guessed(self):
        r = self.run_prog("zamixgl", stdin=":echo on the null display\n",
                          env=self.env(DISPLAY=None))
        self.assertEqual(r.status, 1, r)
        self.assertIn("Using NULL graphics device.\n", r.out)
        self.assertIn("on the null display\n", r.out)
        self.assertIsNone(window_info(self.xvfb))
        # With a display that is not there the OpenGL type fails.
        e = self.start(args=("-d", "OPEN_GL"), env=self.env(DISPLAY=":999"))
        self.assertEqual(e.wait(), 1)
        self.assertIn("Couldn't open display; check DISPLAY variable\n", e.errors())
        self.assertIn("The graphics display couldn't be correctly initialized.\n", e.errors())

    def test_a_server_without_glx_has_no_suitable_visual(self):
        own = Xvfb(extra=("-extension", "GLX"))
        try:
            self.assertFalse(has_glx(own))
            e = self.start(xvfb=own)
            self.assertEqual(e.wait(), 1)
            self.assertIn("No suitable visual!\n", e.errors())
            self.assertIsNone(window_info(own))
            self.assertEqual([p for p in x11test.children_of(e.proc.pid)], [])
        finally:
            own.stop()

    def test_missing_relay_fails_the_display(self):
        cad = os.path.join(self.tmp, "cad")
        shutil.copytree(os.path.join(CAD, "lib"), os.path.join(cad, "lib"))
        os.makedirs(os.path.join(cad, "bin"))
        e = self.start(env=self.env(DISPLAY=self.xvfb.display, CAD_HOME=cad))
        self.assertEqual(e.wait(), 1)
        self.assertIn('Couldn\'t find helper process eventfeeder in search path ". ~cad/bin"\n',
                      e.errors())
        self.assertIn("The graphics display couldn't be correctly initialized.\n", e.errors())

    def test_a_lost_display_saves_the_changed_cells(self):
        own = Xvfb()
        try:
            e = self.start(xvfb=own)
            info = e.window()
            relay = e.relay()
            e.xdotool("mousemove", "--window", info["id"], "300", "250")
            for line in (":box 0 0 20 20", ":paint ndiff"):
                e.xdotool("type", line)
                e.xdotool("key", "Return")
            time.sleep(1)
            own.stop()
            self.assertEqual(e.wait(), 1)
            self.assertIn('Lost the connection to the X display "%s".\n' % own.display,
                          e.errors())
            with open(os.path.join(self.cwd, "(UNNAMED).save.zmx")) as f:
                saved = f.read()
            self.assertRegex(saved, r"\Azamix\ntech scmos\ntimestamp \d+\n"
                                    r"<< ndiffusion >>\nrect 0 0 20 20\n<< end >>\n\Z")
            self.assertTrue(wait_for(lambda: not alive(relay), 10))
        finally:
            own.stop()


if __name__ == "__main__":
    unittest.main()
