"""The editor on X servers of the tests' own: its window, keys and buttons
through the event relay (a box painted by commands typed into the window),
resizing, the colours it draws at 24-bit TrueColor and 8-bit PseudoColor,
the display types and visuals, the relay's failures, the emergency save
when the display goes, and what is left when the editor ends."""

import os
import shutil
import signal
import subprocess
import time
import unittest

import x11test
from x11test import Xvfb, alive, children_of, dump, process_name, wait_for, window_info
from zamixtest import CAD, ZamixCase, program

SYS = os.path.join(CAD, "lib", "zamix", "sys")
LACKING = x11test.missing_tools()


def styles_of(name):
    """Display style number -> colour index, read from a styles file."""
    colours, section = {}, None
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
                continue
            if section == "display_styles" and len(words) == 7:
                colours[int(words[0])] = int(words[2], 8)
    return colours


def colour_map(name):
    """The 256 colours of a colour-map file."""
    with open(os.path.join(SYS, name)) as f:
        numbers = [int(w) for w in f.read().split()]
    table, nxt = [(0, 0, 0)] * 256, 0
    for i in range(0, len(numbers), 4):
        r, g, b, last = numbers[i:i + 4]
        for j in range(nxt, last + 1):
            table[j] = (r % 256, g % 256, b % 256)
        nxt = last + 1
    return table


class Editor:
    """The editor on a display, its standard input kept open (its end
    would end the editor) and its output in files."""

    def __init__(self, case, xvfb, args=(), env=None, prog="zamix"):
        self.case, self.xvfb = case, xvfb
        self.out = open(os.path.join(case.tmp, "out%d" % id(self)), "w+")
        self.err = open(os.path.join(case.tmp, "err%d" % id(self)), "w+")
        self.proc = subprocess.Popen(
            [program(prog)] + list(args), stdin=subprocess.PIPE, stdout=self.out,
            stderr=self.err, env=env or case.env(DISPLAY=xvfb.display), cwd=case.cwd,
            text=True)

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def output(self):
        self.out.flush()
        self.out.seek(0)
        return self.out.read()

    def errors(self):
        self.err.flush()
        self.err.seek(0)
        return self.err.read()

    def wait_output(self, text, timeout=15):
        return wait_for(lambda: text in self.output(), timeout)

    def window(self):
        """The editor's X window, once it is there and the relay watches it."""
        info = wait_for(lambda: window_info(self.xvfb), 20)
        self.case.assertIsNotNone(info, self.errors())
        # The window is announced to the relay after it is mapped.
        wait_for(lambda: self.relay() is not None, 10)
        time.sleep(1.5)
        return info

    def relay(self):
        kids = [p for p in children_of(self.proc.pid) if process_name(p) == "eventfeeder"]
        return kids[0] if kids else None

    def xdotool(self, *args):
        return self.xvfb.run(x11test.TOOLS["xdotool"], *args)

    def quit(self, timeout=20):
        """Quits, saying yes should the editor ask about changed cells (the
        mouse buttons of the box tool may paint)."""
        for line in (":quit", "yes"):
            if self.proc.poll() is not None:
                break
            try:
                self.send(line)
            except BrokenPipeError:
                break
        return self.wait(timeout)

    def wait(self, timeout=20):
        try:
            self.proc.wait(timeout)
        finally:
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait()
        return self.proc.returncode

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdin.close()
        self.out.close()
        self.err.close()


@unittest.skipIf(LACKING, "missing: %s" % LACKING)
class X11Case(ZamixCase):
    depth = 24
    prog = "zamix"

    @classmethod
    def setUpClass(cls):
        cls.xvfb = Xvfb(depth=cls.depth)

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.stop()

    def setUp(self):
        super().setUp()
        self.editors = []

    def tearDown(self):
        for e in self.editors:
            e.close()
        super().tearDown()

    def start(self, args=(), env=None, xvfb=None):
        e = Editor(self, xvfb or self.xvfb, args, env, self.prog)
        self.editors.append(e)
        return e

    def paint_in_the_window(self, styles, cmap):
        """A box painted by commands typed into the window shows the layer's
        colour inside it and the cleared background outside."""
        e = self.start()
        info = e.window()
        e.xdotool("mousemove", "--window", info["id"], "300", "250")
        for line in (":box 0 0 20 20", ":paint ndiff", ":view"):
            e.xdotool("type", line)
            e.xdotool("key", "Return")
        time.sleep(1.5)
        pic = dump(self.xvfb, info["id"])
        colour, style = colour_map(cmap), styles_of(styles)
        # The middle of the window's inside, where the view puts the box.
        self.assertEqual(pic.pixel(327, 254), colour[style[1]])
        self.assertEqual(pic.pixel(30, 254), colour[style[169]])
        self.assertEqual(e.quit(), 0, e.errors())

    def relay_ends_with_the_editor(self):
        """Quitting stops the relay; killed outright, the editor cannot
        stop it: the relay sees its pipe close and ends by itself."""
        e = self.start()
        e.window()
        relay = e.relay()
        self.assertIsNotNone(relay)
        self.assertEqual(e.quit(), 0, e.errors())
        self.assertFalse(alive(relay))

        e = self.start()
        e.window()
        relay = e.relay()
        self.assertIsNotNone(relay)
        e.proc.send_signal(signal.SIGKILL)
        e.wait()
        self.assertTrue(wait_for(lambda: not alive(relay), 10))

    def frame_colours(self, styles, cmap):
        """The window's frame, caption bar and scroll bar show the colours
        the styles and the colour map give them."""
        e = self.start()
        info = e.window()
        width = int(info["Width"])
        pic = dump(self.xvfb, info["id"])
        colour = colour_map(cmap)
        style = styles_of(styles)
        frame, bar = colour[style[177]], colour[style[179]]
        # The caption bar, the right border and the frame lines at the left.
        for x, y in ((width // 2, 1), (width - 2, 200), (0, 200), (1, 300)):
            self.assertEqual(pic.pixel(x, y), frame, (x, y))
        # The left scroll bar's own background, beside its elevator.
        self.assertEqual(pic.pixel(3, 256), bar)
        self.assertNotEqual(frame, bar)
        self.assertEqual(e.quit(), 0, e.errors())


class TrueColor(X11Case):

    def test_window_opens_with_its_size_and_name(self):
        e = self.start()
        info = e.window()
        # The upper-left quarter of the screen.
        self.assertEqual(info["Width"], "640")
        self.assertEqual(info["Height"], "512")
        self.assertEqual(info["Absolute upper-left X"], "0")
        self.assertEqual(info["Absolute upper-left Y"], "0")
        # Named after the caption's last word: "(UNNAMED) EDITING (UNNAMED)".
        self.assertEqual(info["name"], "(UNNAMED)")
        self.assertEqual(info["Map State"], "IsViewable")
        self.assertRegex(e.output(), r"Using TrueColor, VisualID 0x[0-9a-f]+ depth 24\n")
        self.assertEqual(e.quit(), 0, e.errors())
        self.assertEqual(e.errors(), "")

    def test_keys_and_buttons_reach_the_editor_through_the_relay(self):
        e = self.start()
        info = e.window()
        e.xdotool("mousemove", "--window", info["id"], "100", "100")
        e.xdotool("type", ":setpoint")
        e.xdotool("key", "Return")
        # y grows upward from the bottom of the 512 pixels high window.
        self.assertTrue(e.wait_output("Point is at screen coordinates (100, 412) in window 0.\n"),
                        e.output() + e.errors())

        e.send(":*winddebug")
        e.wait_output("Window command debugging set to TRUE")
        for button in ("1", "2", "3"):
            e.xdotool("click", button)
        for name in ("Left", "Middle", "Right"):
            for action in ("down", "up"):
                self.assertTrue(e.wait_output("%s button %s at (100, 412)" % (name, action)),
                                e.output())
        e.send(":*winddebug")

        # A key with the control key held runs its extended macro.
        e.send(':macro Control_e "echo control-e"')
        time.sleep(0.5)
        e.xdotool("key", "ctrl+e")
        self.assertTrue(e.wait_output("control-e\n"), e.output() + e.errors())
        self.assertEqual(e.quit(), 0, e.errors())

    def test_a_resized_window_reframes_the_editor_window(self):
        e = self.start()
        info = e.window()
        e.xdotool("windowsize", info["id"], "800", "600")
        e.xdotool("windowmove", info["id"], "30", "40")
        time.sleep(1)
        e.send(":windowpositions")
        # Frames are in screen coordinates with y upward: 1024 - 40 - 600.
        self.assertTrue(e.wait_output("specialopen 30 384 830 984 layout\n"), e.output())
        self.assertEqual(e.quit(), 0, e.errors())

    def test_frame_colours_come_from_the_colour_map(self):
        # On true colour the 24-bit styles are read after the visual is chosen.
        self.frame_colours("mos.24bit.dstyle5", "mos.7bit.std.cmap1")

    def test_a_command_typed_in_the_window_paints_a_box(self):
        self.paint_in_the_window("mos.24bit.dstyle5", "mos.7bit.std.cmap1")

    def test_quitting_or_dying_leaves_no_relay(self):
        self.relay_ends_with_the_editor()

    def test_black_and_white_display_type(self):
        e = self.start(args=("-d", "XWIND1"))
        info = e.window()
        pic = dump(self.xvfb, info["id"])
        # Frames black, the scroll bar's background white.
        self.assertEqual(pic.pixel(int(info["Width"]) - 2, 200), (0, 0, 0))
        self.assertEqual(pic.pixel(3, 256), (255, 255, 255))
        self.assertNotIn("Using", e.output().split("Scalable CMOS")[-1])
        self.assertEqual(e.quit(), 0, e.errors())

    def test_the_type_x11_in_any_case_is_the_same_display(self):
        e = self.start(args=("-d", "x11"))
        info = e.window()
        self.assertEqual(info["Width"], "640")
        self.assertEqual(e.quit(), 0, e.errors())

    def test_a_visual_the_display_lacks_ends_the_program(self):
        e = self.start(env=self.env(DISPLAY=self.xvfb.display, ZAMIX_COLOR="16bit"))
        self.assertEqual(e.wait(), 1)
        self.assertIn("The visual mode 16bit is not available. Sorry.\n", e.output())
        self.assertIsNone(window_info(self.xvfb))

    def test_without_a_display_the_x_type_fails(self):
        e = self.start(args=("-d", "XWIND"), env=self.env(DISPLAY=":999"))
        self.assertEqual(e.wait(), 1)
        self.assertIn("Couldn't open display; check DISPLAY variable\n", e.errors())
        self.assertIn("The graphics display couldn't be correctly initialized.\n", e.errors())


class Relay(X11Case):
    """A relay that is missing or cannot run, and a display that goes."""

    def cad_copy(self, relay_mode=None):
        """A CAD tree with the relay left out, or present with that mode."""
        cad = os.path.join(self.tmp, "cad")
        shutil.copytree(os.path.join(CAD, "lib"), os.path.join(cad, "lib"))
        os.makedirs(os.path.join(cad, "bin"))
        if relay_mode is not None:
            relay = os.path.join(cad, "bin", "eventfeeder")
            shutil.copy(program("eventfeeder"), relay)
            os.chmod(relay, relay_mode)
        return self.env(DISPLAY=self.xvfb.display, CAD_HOME=cad)

    def test_missing_relay_fails_the_display(self):
        e = self.start(env=self.cad_copy())
        self.assertEqual(e.wait(), 1)
        self.assertIn('Couldn\'t find helper process eventfeeder in search path ". ~cad/bin"\n',
                      e.errors())
        self.assertIn("The graphics display couldn't be correctly initialized.\n", e.errors())

    def test_a_relay_that_cannot_run_leaves_standard_input(self):
        e = self.start(env=self.cad_copy(0o644))
        e.send(":echo still here")
        self.assertTrue(e.wait_output("still here\n"), e.output() + e.errors())
        self.assertIn("Couldn't execute helper process \"", e.errors())
        self.assertIn("The X event relay has ended", e.errors())
        self.assertEqual(e.quit(), 0, e.errors())

    def test_a_lost_display_ends_the_editor_with_status_1(self):
        own = Xvfb()
        try:
            e = self.start(xvfb=own)
            e.window()
            relay = e.relay()
            own.stop()
            self.assertEqual(e.wait(), 1)
            self.assertIn('Lost the connection to the X display "%s".\n' % own.display,
                          e.errors())
            self.assertTrue(wait_for(lambda: not alive(relay), 10))
        finally:
            own.stop()

    def test_a_lost_display_saves_the_changed_cells(self):
        own = Xvfb()
        try:
            e = self.start(xvfb=own)
            info = e.window()
            e.xdotool("mousemove", "--window", info["id"], "300", "250")
            for line in (":box 0 0 20 20", ":paint ndiff"):
                e.xdotool("type", line)
                e.xdotool("key", "Return")
            time.sleep(1)
            own.stop()
            self.assertEqual(e.wait(), 1)
            with open(os.path.join(self.cwd, "(UNNAMED).save.zmx")) as f:
                saved = f.read()
            self.assertRegex(saved, r"\Azamix\ntech scmos\ntimestamp \d+\n"
                                    r"<< ndiffusion >>\nrect 0 0 20 20\n<< end >>\n\Z")
        finally:
            own.stop()


class PseudoColor(X11Case):
    depth = 8

    def test_frame_colours_come_from_the_colour_map(self):
        self.frame_colours("mos.7bit.dstyle5", "mos.7bit.std.cmap1")

    def test_a_command_typed_in_the_window_paints_a_box(self):
        self.paint_in_the_window("mos.7bit.dstyle5", "mos.7bit.std.cmap1")

    def test_more_planes_than_the_display_has(self):
        e = self.start(args=("-d", "XWIND24"))
        self.assertEqual(e.wait(), 1)
        self.assertIn("You cannot specify more planes (24) than the display has (8).\n",
                      e.errors())

    def test_window_opens_on_the_pseudocolor_visual(self):
        e = self.start()
        e.window()
        self.assertRegex(e.output(), r"Using PseudoColor, VisualID 0x[0-9a-f]+ depth 8\n")
        self.assertEqual(e.quit(), 0, e.errors())


if __name__ == "__main__":
    unittest.main()
