"""Plots in the real editor, each file read whole by a reader that shares
nothing with the editor: ghostscript renders the PostScript, netpbm reads
the PNM pictures, and parsers written from the formats read the Gremlin
and Versatec files.  Models built from the saved cell file say what each
must show.  Also: the plot command's usage and errors, the parameters, the
plot section's complaints, the spooler."""

import os
import re
import shutil
import subprocess
import unittest

from zamixtest import ZamixCase, program, CAD, read_until
from plottest import (SYS, Tech, Paint, boundary, unit_edges, read_pam, read_gremlin,
                      tech_sections)

BANNER_END = "Scalable CMOS: two wells, one poly, three metals (lambda rules)\n"

ROWS = {
    "postscript": "postscript file [layers]    generate PostScript file for what's\n"
                  "                                     underneath the box",
    "gremlin": "gremlin file [layers]\t     generate gremlin file for what's\n"
               "\t\t                     underneath the box",
    "versatec": "versatec [size [layers]]    generate plot on Versatec printer, size\n"
                "\t\t                     inches wide for layers underneath box",
    "pnm": "pnm file [scale [layers]]   generate PNM file for what's\n"
           "\t\t                     underneath the box",
    "parameters": "parameters [name value]     set or print out plotting parameters",
    "help": "help                        print this help information",
}


def params_listing(**changed):
    values = dict(showCellNames="true", PS_cellIdFont="/Helvetica",
                  PS_cellNameFont="/HelveticaBold", PS_labelFont="/Helvetica",
                  PS_cellIdSize=8, PS_cellNameSize=12, PS_labelSize=12, PS_width=612,
                  PS_height=792, PS_margin=72, cellIdFont="vfont.I.12",
                  cellNameFont="vfont.B.12", directory="/var/tmp", dotsPerInch=200,
                  labelFont="vfont.R.8", printer="versatec",
                  spoolCommand=program("zamixspool") + " -P%s -r -JZamix %s",
                  swathHeight=64, width=7040, color="false", pixheight=512, pixwidth=512,
                  pnmmaxmem=10240, pnmbg=(255, 255, 255))
    values.update(changed)
    v = values
    return ("General plotting parameters are:\n"
            "    showCellNames: %s\n" % v["showCellNames"] +
            "Postscript plotting parameters are:\n"
            '    PS_cellIdFont:  "%s"\n' % v["PS_cellIdFont"] +
            '    PS_cellNameFont:"%s"\n' % v["PS_cellNameFont"] +
            '    PS_labelFont:   "%s"\n' % v["PS_labelFont"] +
            "    PS_cellIdSize:  %d\n" % v["PS_cellIdSize"] +
            "    PS_cellNameSize:%d\n" % v["PS_cellNameSize"] +
            "    PS_labelSize:   %d\n" % v["PS_labelSize"] +
            "    PS_width:       %d (%.3f in)\n" % (v["PS_width"], v["PS_width"] / 72) +
            "    PS_height:      %d (%.3f in)\n" % (v["PS_height"], v["PS_height"] / 72) +
            "    PS_margin:      %d (%.3f in)\n" % (v["PS_margin"], v["PS_margin"] / 72) +
            "Versatec plotting parameters are:\n"
            '    cellIdFont:    "%s"\n' % v["cellIdFont"] +
            '    cellNameFont:  "%s"\n' % v["cellNameFont"] +
            '    directory:     "%s"\n' % v["directory"] +
            "    dotsPerInch:   %d\n" % v["dotsPerInch"] +
            '    labelFont:     "%s"\n' % v["labelFont"] +
            '    printer:       "%s"\n' % v["printer"] +
            '    spoolCommand:  "%s"\n' % v["spoolCommand"] +
            "    swathHeight:   %d\n" % v["swathHeight"] +
            "    width:         %d\n" % v["width"] +
            "    color:         %s\n" % v["color"] +
            "Pixel plotting parameters are:\n"
            "    pixheight:   %d\n" % v["pixheight"] +
            "    pixwidth:         %d\n" % v["pixwidth"] +
            "PNM plotting parameters are:\n"
            "    pnmmaxmem: %d KB\n" % v["pnmmaxmem"] +
            "    pnmbg: (%3d %3d %3d)\n" % v["pnmbg"])


class PlotCase(ZamixCase):
    tech = Tech()

    def run_lines(self, lines, answers=(), args=("-d", "NULL")):
        """Commands typed one a line (a plot's question reads the next
        line), then quit; the cell is never saved by quitting."""
        text = "".join(l + "\n" if l.startswith(":") or l == "" or l in answers
                       else ":" + l + "\n" for l in lines)
        r = self.zamix(text + ":quit\nyes\n", args=args)
        self.assertIn(BANNER_END, r.out, r)
        return r

    def said(self, r):
        """Standard output after the banner, without the question quitting
        asks about modified cells."""
        out = r.out.split(BANNER_END, 1)[1]
        return re.sub(r"\d+ Zamix cells? (has|have) been modified\..*\Z", "", out, flags=re.S)

    def paint(self, *rects):
        """Commands painting (layer, x1, y1, x2, y2) rectangles."""
        return ["box %d %d %d %d" % r[1:] + "\n:paint " + r[0] for r in rects]

    def path(self, name):
        return os.path.join(self.cwd, name)


# ---- the command and its parameters ----

class PlotCommand(PlotCase):

    def test_usage_and_errors(self):
        help_text = 'The "plot" commands are:\n' + "".join(
            "    plot %s\n" % ROWS[k] for k in ("postscript", "gremlin", "versatec", "pnm",
                                              "parameters", "help"))
        cases = [
            ("plot", help_text, ""),
            ("plot help", help_text, ""),
            ("plot bogus", help_text, '"bogus" isn\'t a valid plot option.\n'),
            ("plot p", help_text, '"p" isn\'t a valid plot option.\n'),
            ("plot postscript", "", "Wrong number of arguments:\n    plot %s\n" % ROWS["postscript"]),
            ("plot gremlin a b c", "", "Wrong number of arguments:\n    plot %s\n" % ROWS["gremlin"]),
            ("plot pnm", "", "Too few arguments:\n    plot %s\n" % ROWS["pnm"]),
            ("plot pnm a b c d", "", "Too many arguments:\n    plot %s\n" % ROWS["pnm"]),
            ("plot versatec a b c", "", "Too many arguments:\n    plot %s\n" % ROWS["versatec"]),
            ("plot parameters x", "", "Wrong arguments:\n    plot %s\n" % ROWS["parameters"]),
            ("plot parameters a b c", "", "Wrong arguments:\n    plot %s\n" % ROWS["parameters"]),
            ("plot parameters", params_listing(), ""),
            ("plot parameters ps 1", params_listing(), '"ps" isn\'t a valid plot parameter.\n'),
            ("plot parameters nosuch 1", params_listing(),
             '"nosuch" isn\'t a valid plot parameter.\n'),
            ("plot postscript out nosuch", None, None),
            (("setpoint 2000 2000", "plot pnm out"), "",
             "The cursor must be over a layout window to plot.\n"),
            # A page scale over an empty side would be infinite; more raster
            # lines than a plot file can count.
            (("box 0 0 0 10", "plot postscript z.ps"), "", "The area to plot is empty.\n"),
            (("box 0 0 10 10", "paint m1", "label abcdefghijklmnop e", "plot parameters ps_width 100",
              "plot parameters ps_margin 10", "plot postscript z.ps"), "",
             "The page is too small for the plot and its labels.\n"),
            (("box 0 0 1 60000000", "plot versatec"), "",
             "The area selected is too tall to plot at this width.\n"),
        ]
        for lines, out, err in cases:
            if isinstance(lines, str):
                lines = (lines,)
            with self.subTest(lines=lines):
                r = self.run_lines(lines)
                if out is None:
                    # A bad layer list stops the plot after its own message.
                    self.assertIn("Unrecognized layer: nosuch\n", r.err)
                    self.assertFalse(os.path.exists(self.path("out")))
                    continue
                said = self.said(r)
                if "paint m1" in lines:
                    said = said.split("\n", 1)[1]     # the label moved onto the metal
                self.assertEqual(said, out, r)
                self.assertEqual(r.err, err, r)
        # The box must be in the cursor's window.
        r = self.run_lines([":load other", ":box 0 0 1 1", ":load second", ":plot pnm out"])
        self.assertIn("The box and cursor must appear in the same window\n"
                      "    for plotting.  The box indicates the area to\n"
                      "    plot, and the cursor's window tells which\n"
                      "    cells are expanded and unexpanded).\n", r.err)

    def test_parameters(self):
        cases = [
            # (typed, what the listing then shows, error)
            ("ps_w 500", dict(PS_width=500), ""),
            ("PS_Height 400", dict(PS_height=400), ""),
            ("ps_margin 0", dict(PS_margin=0), ""),
            ("ps_width 0", {}, "PS_Width must be an integer greater than zero.\n"),
            ("ps_width 12x", {}, "PS_Width must be an integer greater than zero.\n"),
            ("ps_width 99999999999", {}, "PS_Width must be an integer greater than zero.\n"),
            ("ps_margin -1", {}, "PS_Margin must be an integer greater than or equal to zero.\n"),
            ("ps_cellidsize 0", {}, "PS_cellIdSize must be an integer greater than zero.\n"),
            ("showcell F", dict(showCellNames="false"), ""),
            ("showcell maybe", {}, 'ShowCellNames can only be "true" or "false".\n'),
            ("color t", dict(color="true", width=6848), ""),
            ("color TRUE", dict(color="true", width=6848), ""),
            ("color x", {}, 'Color can only be "true" or "false".\n'),
            ("pnmbgr 256", {}, "pnmbgr must be an integer in [0,255]\n"),
            ("pnmbgg -1", {}, "pnmbgg must be an integer in [0,255]\n"),
            ("pnmbgb 0", dict(pnmbg=(255, 255, 0)), ""),
            ("dotsperinch 0", {}, "DotsPerInch must be an integer greater than zero.\n"),
            ("pnmmaxmem 0", {}, "pnmmaxmem must be an integer greater than zero.\n"),
            ("pixheight 0", {}, "PixHeight must be an integer greater than zero.\n"),
            ("directory /nowhere", dict(directory="/nowhere"), ""),
            ("ps_namefont /Times-Bold", dict(PS_cellNameFont="/Times-Bold"), ""),
        ]
        for typed, changed, err in cases:
            with self.subTest(typed=typed):
                r = self.run_lines(["plot parameters " + typed, "plot parameters"])
                self.assertEqual(r.err, err, r)
                self.assertEqual(r.out.split(BANNER_END, 1)[1], params_listing(**changed), r)
        # Color sets the width whatever it was.
        r = self.run_lines(["plot parameters width 100", "plot parameters color true",
                            "plot parameters color false", "plot parameters"])
        self.assertEqual(r.out.split(BANNER_END, 1)[1], params_listing(width=7040), r)


class PlotSection(PlotCase):
    """The plot section of a technology read from the working directory."""

    def tech_with_plot(self, lines):
        with open(os.path.join(SYS, "scmos.tech27")) as f:
            text = f.read()
        start = text.index("\nplot\n")
        self.write("scmos.tech27", text[:start] + "\nplot\n" + "".join(
            "\t%s\n" % l for l in lines) + "end\n")
        return text[:start].count("\n") + 2   # the line number of "plot"

    def test_complaints(self):
        lines = [
            "ndiff 1 1",                        # before any style
            "style postscript",
            "ndiff 1",
            "ndiff x 1",
            "ndiff 1 Z",
            "style Postscript",                 # no such style: its lines dropped
            "ndiff 1 1 1",
            "style versatec foo",
            "style gremlin",
            "ndiff 1 2",
            "ndiff Y",
            "style versatec",
            "ndiff Q",
            "ndiff 1 2 3",
            "style colorversatec",
            "ndiff 1 2",
            "ndiff purple " + " ".join(["ffff"] * 16),
            "ndiff c " + " ".join(["ffff"] * 16),
            "style pnm",
            "draw nosuchstyle",
            "anything at all",
            "style pixels",
            "whatever is here",
        ]
        first = self.tech_with_plot(lines)
        r = self.run_lines(["plot parameters"])
        self.assertIn('Using technology "scmos"', r.out, r)
        where = lambda n: "scmos.tech27: line %d: section plot:\n\t" % (first + n)
        expected = [
            (1, "Must declare a plot style before anything else.\n"),
            (3, '"ps" lines must have either 9, 5, or 3 arguments.\n'),
            (4, "2nd field must be an integer\n"),
            (5, '3rd field must be an integer or "X" or "B".\n'),
            (6, 'Plot style "Postscript" doesn\'t exist.  Ignoring.\n'),
            (8, '"style" lines must have exactly two arguments\n'),
            (10, '"gremlin" lines must have exactly 2 arguments.\n'),
            (11, '2nd field must be an integer or "X" or "B".\n'),
            (13, 'Second field must be "X" or "B"\n'),
            (14, '"versatec" lines must have either 2 or 17 fields.\n'),
            (16, '"colorversatec" lines must have either 2 or 18 fields.\n'),
            (17, "First field must be BLACK, CYAN, MAGENTA or YELLOW.\n"),
        ]
        errs = "".join(where(n) + m for n, m in expected)
        self.assertTrue(r.err.endswith(errs), r.err)


# ---- PostScript ----

def gs(*args):
    return subprocess.run(["gs", "-q", "-dQUIET", "-dSAFER", "-dBATCH", "-dNOPAUSE"] + list(args),
                          capture_output=True, text=True, timeout=120)


def ps_body(text):
    """The style blocks of a plot's page: each "colN" line starts one, with
    its boxes, unit edges of outline, outlines and crossed outlines; and the
    label and cell texts."""
    page = text.split("%%Page: 1 1\n", 1)[1]
    blocks, texts = [], []
    for line in page.split("\n"):
        w = line.split()
        if not w:
            continue
        if re.fullmatch(r"col\d+", w[-1]) and len(w) == 1:
            blocks.append(dict(colour=int(w[0][3:]), fb=[], edges=set(), lines=[], mr=[], mx=[]))
        elif w[-1] == "fb":
            blocks[-1]["fb"].append(tuple(int(v) for v in w[:4]))
        elif w[-1] in ("hl", "vl"):
            n, x, y = (int(v) for v in w[:3])
            seg = (x, y, x + n, y) if w[-1] == "hl" else (x, y, x, y + n)
            blocks[-1]["lines"].append(seg)
            blocks[-1]["edges"] |= unit_edges(*seg)
        elif w[-1] in ("mr", "mx"):
            blocks[-1][w[-1]].append(tuple(int(v) for v in w[:4]))
        elif w[-1] == "lb":
            texts.append(line)
    return blocks, texts


class PostScript(PlotCase):

    FIXTURE = [("ndiff", 0, 0, 20, 10), ("poly", 8, -2, 12, 12), ("m1", 30, 0, 50, 10),
               ("ndc", 34, 2, 38, 6), ("m2", 30, 14, 50, 18), ("nwell", 0, 16, 20, 30),
               ("pdiff", 4, 20, 16, 26), ("m2c", 40, 20, 44, 24), ("glass", 24, 20, 28, 28)]
    AREA = (-2, -4, 52, 32)

    def plot(self, fixture, area, layers="*", params=(), name="fix.ps"):
        if os.path.exists(self.path("fix.zmx")):
            os.remove(self.path("fix.zmx"))
        lines = self.paint(*fixture) + ["save fix"]
        lines += ["plot parameters %s %s" % p for p in params]
        lines += ["box %d %d %d %d" % area, "plot postscript %s %s" % (name, layers)]
        r = self.run_lines(lines)
        self.assertEqual(r.err, "", r)
        with open(self.path(name)) as f:
            return f.read(), Paint(self.path("fix.zmx"))

    def test_paint_against_the_cell(self):
        params = (("ps_margin", 0), ("ps_width", 540), ("ps_height", 540))
        text, paint = self.plot(self.FIXTURE, self.AREA, params=params)
        colours, patterns, styles = self.tech.ps()
        x0, y0 = self.AREA[:2]
        w, h = self.AREA[2] - x0, self.AREA[3] - y0
        scale = min(540 / w, 540 / h)
        self.assertIn("%%%%BoundingBox: 0 0 %d %d\n" % (int(w * scale), int(h * scale)), text)

        # Every style's block: its boxes cover exactly its paint, once; its
        # outline pieces are exactly the sides of its paint on each plane.
        blocks, texts = ps_body(text)
        self.assertEqual(len(blocks), len(styles))
        self.assertEqual(texts, [])
        for block, (types, colour, pattern) in zip(blocks, styles):
            with self.subTest(types=sorted(types)):
                self.assertEqual(block["colour"], colour)
                rel = lambda cells: {(x - x0, y - y0) for x, y in cells}
                if pattern < 0:
                    rects = {(x1 - x0, y1 - y0, x2 - x1, y2 - y1) for t in types
                             for x1, y1, x2, y2 in paint.rects.get(t, [])}
                    self.assertEqual(set(block["mx" if pattern == -1 else "mr"]), rects)
                    self.assertEqual(block["fb"], [])
                    continue
                cells = set()
                for x1, y1, x2, y2 in block["fb"]:
                    box = {(x, y) for x in range(x1, x2) for y in range(y1, y2)}
                    self.assertFalse(box & cells, "boxes overlap")
                    cells |= box
                self.assertEqual(cells, rel(paint.cells(types)))
                sides = set()
                for plane in {self.tech.plane[t] for t in types}:
                    on = {t for t in types if self.tech.plane[t] == plane}
                    sides |= boundary(rel(paint.cells(on)))
                self.assertEqual(block["edges"], sides)

        # Rendered: ghostscript takes it, as colour and as CMYK; each pixel
        # well inside the paint shows white or the colour of a style over
        # it, and each style shows somewhere; outside the paint all is white.
        r = gs("-sDEVICE=png16m", "-r72", "-dEPSCrop", "-sOutputFile=" + self.path("fix.png"),
               self.path("fix.ps"))
        self.assertEqual((r.returncode, r.stderr), (0, ""), r.stdout)
        r = gs("-sDEVICE=pamcmyk32", "-r72", "-dEPSCrop", "-sOutputFile=" + self.path("fix.pam"),
               self.path("fix.ps"))
        self.assertEqual((r.returncode, r.stderr), (0, ""), r.stdout)
        pw, ph, depth, pixels = read_pam(self.path("fix.pam"))
        self.assertEqual((pw, ph, depth), (int(w * scale), int(h * scale), 4))
        cmyk = {i: (c, m, y, k) for i, (c, m, y, k) in colours.items()}
        white = (0, 0, 0, 0)
        seen = set()
        for py in range(ph):
            for px in range(pw):
                x, y = x0 + (px + 0.5) / scale, y0 + (ph - py - 0.5) / scale
                if paint.edges(x, y, 1.5 / scale):
                    continue
                here = paint.types_at(x, y)
                over = [i for i, (types, colour, pattern) in enumerate(styles) if types & here]
                allowed = {white} | {cmyk[styles[i][1]] for i in over}
                got = tuple(pixels[4 * (py * pw + px):4 * (py * pw + px) + 4])
                self.assertIn(got, allowed, (px, py, x, y, sorted(here)))
                seen |= {i for i in over if cmyk[styles[i][1]] == got}
        painted = {i for i, s in enumerate(styles) if paint.cells(s[0])}
        self.assertLessEqual(painted - {i for i in painted if styles[i][2] < 0}, seen)
        self.assertLessEqual(seen, painted)

    def test_runs_and_outlines(self):
        # A column of equal-width tiles of one style is one box, and so is a
        # row of equal-height ones; an L is two.  Touching tiles of one
        # style share no outline.
        cases = [
            ([("ndiff", 0, 0, 4, 5), ("nsd", 0, 5, 4, 9), ("ndiff", 0, 9, 4, 12)], 1),
            ([("pdiff", 0, 0, 3, 4), ("psd", 3, 0, 7, 4), ("pdiff", 7, 0, 9, 4)], 1),
            ([("ndiff", 0, 0, 4, 8), ("nsd", 4, 0, 9, 3)], 2),
        ]
        colours, patterns, styles = self.tech.ps()
        for fixture, boxes in cases:
            with self.subTest(fixture=fixture):
                text, paint = self.plot(fixture, (-1, -1, 10, 13), layers="*")
                blocks, _ = ps_body(text)
                block = [b for b, s in zip(blocks, styles)
                         if self.tech.long[fixture[0][0]] in s[0]][0]
                self.assertEqual(len(block["fb"]), boxes)
                types = {self.tech.long[f[0]] for f in fixture}
                want = {(x + 1, y + 1) for x, y in paint.cells(types)}
                self.assertEqual(block["edges"], boundary(want))

    def test_header_fonts_and_labels(self):
        # Labels at every position around the area's edges; subcells.
        cases = [
            ((), "%%DocumentNeededResources: font /Helvetica font /HelveticaBold\n"),
            ((("ps_namefont", "/Helvetica"),), "%%DocumentNeededResources: font /Helvetica\n"),
            ((("ps_labelfont", "/Courier"),),
             "%%DocumentNeededResources: font /Helvetica font /HelveticaBold font /Courier\n"),
            ((("ps_cellidfont", "/Hel*"), ("ps_namefont", "/Helvetica")),
             "%%DocumentNeededResources: font /Hel* font /Helvetica\n"),
        ]
        labels = ["label %s %s" % (n, p) for n, p in
                  (("c", "center"), ("n", "n"), ("ne", "ne"), ("e", "e"), ("se", "se"),
                   ("s", "s"), ("sw", "sw"), ("w", "w"), ("nw", "nw"))]
        for params, needed in cases:
            with self.subTest(params=params):
                lines = ["box 0 0 10 10", "paint m1"]
                for i, l in enumerate(labels):
                    x = 10 * (i % 3)
                    y = 10 * (i // 3)
                    lines += ["box %d %d %d %d" % (x, y, x, y), l]
                lines += ["box 0 0 20 20", 'label "(a\\\\b)" center']
                lines += ["plot parameters %s %s" % p for p in params]
                lines += ["box 0 0 20 20", "plot postscript lab.ps"]
                r = self.run_lines(lines)
                self.assertEqual(r.err, "", r)
                with open(self.path("lab.ps")) as f:
                    text = f.read()
                self.assertIn(needed, text)
                self.assertTrue(text.startswith("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: "))
                self.assertTrue(text.endswith("pgsave restore showpage\n\n%%Trailer\n"
                                              "ZAMIXsave restore\n%%EOF\n"), text[-200:])
                _, texts = ps_body(text)
                self.assertIn("(\\(a\\\\b\\)) 5 10 10 lb", texts)
                self.assertEqual(len(texts), 10)
                # The page holds everything drawn, labels sticking out of
                # the area included.
                bbox = [int(v) for v in re.search(r"%%BoundingBox: (.*)\n", text).group(1).split()]
                r = gs("-sDEVICE=bbox", self.path("lab.ps"))
                self.assertEqual(r.returncode, 0, r.stderr)
                drawn = [float(v) for v in re.search(r"%%HiResBoundingBox: (.*)\n",
                                                     r.stderr).group(1).split()]
                self.assertGreaterEqual(drawn[0], bbox[0] - 1, (drawn, bbox))
                self.assertGreaterEqual(drawn[1], bbox[1] - 1, (drawn, bbox))
                self.assertLessEqual(drawn[2], bbox[2] + 1, (drawn, bbox))
                self.assertLessEqual(drawn[3], bbox[3] + 1, (drawn, bbox))
                r = gs("-sDEVICE=png16m", "-r72", "-sOutputFile=" + self.path("lab.png"),
                       self.path("lab.ps"))
                self.assertEqual((r.returncode, r.stderr), (0, ""), r.stdout)

    def test_files_that_cannot_be_written(self):
        # A full disk: writes that fail are reported, not taken for a plot.
        os.symlink("/dev/full", self.path("full.pnm"))
        r = self.run_lines(["box 0 0 10 10", "paint m1", "plot postscript /nonexistent/x.ps",
                            "plot gremlin /nonexistent/x.gr", "plot pnm /nonexistent/x",
                            "plot postscript full.pnm", "plot gremlin full.pnm",
                            "plot pnm full"])
        self.assertEqual(r.err,
                         'Couldn\'t write PS file "/nonexistent/x.ps".\n'
                         'Couldn\'t write Gremlin file "/nonexistent/x.gr".\n'
                         "Could not open file `/nonexistent/x' for writing\n"
                         'I/O error in writing plot file "full.pnm": No space left on device.\n'
                         'I/O error in writing plot file "full.pnm": No space left on device.\n'
                         'I/O error in writing plot file "full": No space left on device.\n')


# ---- PNM ----

def pnm_styles(tech):
    """Each type's (write mask, colour) in PNM plots, from the display
    styles file and the technology's pnm lines."""
    display = {}
    with open(os.path.join(SYS, "mos.7bit.mraster_dstyle5")) as f:
        header = True
        for line in f:
            if line.startswith("#"):
                continue
            if not line.strip():
                header = True
                continue
            if header:
                assert line == "display_styles 7\n", line
                header = False
                continue
            w = line.split()
            display.setdefault(w[7], (int(w[1], 8) & 0o177, int(w[2], 8) & 0o177))
    styles = []
    for w in tech.kinds["pnm"]:
        if w[0] == "draw" and w[1] in display:
            styles.append((w[1],) + display[w[1]])
        elif w[0] == "map":
            mask = colour = 0
            for part in w[2:]:
                found = [s for s in styles if s[0] == part]
                if found:
                    mask |= found[0][1]
                    colour |= found[0][2]
            styles.append((w[1], mask, colour))
    out = {}
    for name, mask, colour in styles:
        out.setdefault(name, (mask, colour))
    return out


def pnm_colormap(bg):
    entries = []
    with open(os.path.join(SYS, "mos.7bit.mraster.cmap1")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            entries.append(tuple(int(v) % 256 for v in line.split()))
    entries += [(0, 0, 0)] * (128 - len(entries))
    entries[0] = bg
    return entries


def pnm_model(tech, paint, area, scale, maxmem=10240, bg=(255, 255, 255)):
    """The picture the PNM plot makes of the paint: the samples each layer
    writes through its write mask, averaged over squares of 2N x 2N samples
    into pixels, strip by strip, in single-precision arithmetic."""
    import numpy as np
    f = np.float32
    styles, cmap = pnm_styles(tech), np.array(pnm_colormap(bg), dtype=np.float32)
    s = f(scale) if 0 < scale <= 0.5 else f(0.5)
    step = f(1) / s
    n = int(np.ceil(step / f(2)))
    ax1, ay1, ax2, ay2 = area
    planes = [w[0] for w in tech_sections()["planes"]]
    rects = []
    for t, rs in paint.rects.items():
        for x1, y1, x2, y2 in rs:
            c = (max(x1, ax1), max(y1, ay1), min(x2, ax2), min(y2, ay2))
            if c[0] < c[2] and c[1] < c[3]:
                rects.append((planes.index(tech.plane[t]), t, c))
    if not rects:
        return None
    bx1 = min(r[2][0] for r in rects)
    by1 = min(r[2][1] for r in rects)
    bx2 = max(r[2][2] for r in rects)
    by2 = max(r[2][3] for r in rects)
    bw, bh = bx2 - bx1, by2 - by1
    width, height = int(f(bw) / step), int(f(bh) / step)
    buf_w = bw + 2 * n
    if (3 * float(step) + 2 * n) * buf_w > maxmem * 1024:
        return "memory"
    buf_h = min(maxmem * 1024 // buf_w, bh + 2 * n)
    strip_x = bx1 - n
    rows_left = height - 1
    # Each strip starts from its own top row and holds the rows whose
    # samples it holds whole.
    per_strip = max(min(int(f(buf_h - 2 * n - 1) / step) + 1, height), 1)
    rects.sort(key=lambda r: r[0])
    out = bytearray()
    while rows_left >= 0:
        top = int(np.floor(f(by1) + f(rows_left) * step)) + n
        strip_y = top - buf_h
        buf = np.zeros((buf_h, buf_w), dtype=np.int64)
        for _, t, (x1, y1, x2, y2) in rects:
            if t not in styles:
                continue
            x1, x2 = max(x1, strip_x), min(x2, strip_x + buf_w)
            y1, y2 = max(y1, strip_y), min(y2, top)
            if x1 >= x2 or y1 >= y2:
                continue
            mask, colour = styles[t]
            part = buf[y1 - strip_y:y2 - strip_y, x1 - strip_x:x2 - strip_x]
            part[...] = (colour & mask) | (~mask & part)
        for i in range(min(rows_left + 1, per_strip)):
            row = int(f(by1) + f(rows_left - i) * step - f(strip_y))
            for j in range(width):
                col = int(f(bx1) + f(j) * step - f(strip_x))
                total = np.zeros(3, dtype=np.float32)
                for c in range(-n, n):
                    for r in range(-n, n):
                        if 0 <= row + r < buf_h and 0 <= col + c < buf_w:
                            total += cmap[buf[row + r, col + c]]
                out += bytes(int(v / f(4 * n * n)) % 256 for v in total)
        rows_left -= per_strip
    return width, height, bytes(out)


class PNM(PlotCase):

    FIXTURE = [("nwell", 0, 8, 30, 24), ("ndiff", 2, 0, 12, 6), ("poly", 6, -2, 8, 9),
               ("pdiff", 16, 12, 26, 18), ("m1", 0, 3, 28, 5), ("pdc", 20, 13, 24, 17),
               ("m2", 21, 0, 23, 22), ("m3", 1, 19, 9, 27), ("m2c", 20, 19, 24, 23),
               ("m1", 90, 0, 100, 4)]

    def plot(self, cases, fixture=None, area=(-3, -3, 103, 29)):
        """Plots for each (name, scale word, parameters); the cell's paint."""
        lines = self.paint(*(fixture or self.FIXTURE)) + ["save pnm"]
        for name, scale, params in cases:
            lines += ["plot parameters %s %s" % p for p in params]
            lines += ["box %d %d %d %d" % area, "plot pnm %s %s *" % (name, scale)]
        r = self.run_lines(lines)
        return r, Paint(self.path("pnm.zmx"))

    def test_pictures_against_the_model(self):
        area = (-3, -3, 103, 29)
        # (With 1 KB the picture, 100 units wide, comes in strips of four
        # rows.)
        cases = [("half", "0.5", ()), ("zero", "0", ()), ("one", "1", ()),
                 ("quarter", "0.25", ()),
                 ("strips", "0.5", (("pnmmaxmem", 1),)),
                 ("strips3", "0.3", (("pnmmaxmem", 2),)),
                 ("third", "0.3", (("pnmmaxmem", 10240),)),
                 ("grey", "0.5", (("pnmbgr", 100), ("pnmbgb", 7)))]
        r, paint = self.plot(cases, area=area)
        self.assertEqual(r.err, "", r)
        bg = (255, 255, 255)
        pictures = {}
        for name, scale, params in cases:
            with self.subTest(name=name):
                params = dict(params)
                if "pnmbgr" in params:
                    bg = (params["pnmbgr"], 255, params["pnmbgb"])
                path = self.path(name + ".pnm")
                info = subprocess.run(["pamfile", path], capture_output=True, text=True)
                self.assertEqual(info.returncode, 0, info.stderr)
                self.assertIn("PPM raw", info.stdout)
                png = subprocess.run(["pnmtopng", path], capture_output=True)
                self.assertEqual(png.returncode, 0, png.stderr)
                w, h, depth, pixels = read_pam(path)
                want_w, want_h, want = pnm_model(self.tech, paint, area, float(scale),
                                                 params.get("pnmmaxmem", 10240), bg)
                self.assertEqual((w, h), (want_w, want_h))
                self.assertEqual(len(pixels), w * h * 3)
                bad = [(i // 3 % w, i // 3 // w) for i in range(len(pixels))
                       if pixels[i] != want[i]]
                self.assertEqual(bad[:5], [], "%d bytes differ" % len(bad))
                pictures[name] = pixels
        # Scale 0 and 1 both mean 0.5: two by two samples a pixel; the
        # picture in strips is the picture made at once.
        self.assertEqual(pictures["zero"], pictures["half"])
        self.assertEqual(pictures["one"], pictures["half"])
        self.assertEqual(pictures["strips"], pictures["half"])
        self.assertEqual(pictures["strips3"], pictures["third"])
        self.assertNotEqual(pictures["grey"], pictures["half"])

    def test_small_and_refused(self):
        # A picture one pixel high; a box with no paint; too little memory
        # for the picture's width.
        r, paint = self.plot([("thin", "0.5", ())], fixture=[("m1", 0, 0, 20, 2)],
                             area=(-1, -1, 21, 3))
        w, h, _, pixels = read_pam(self.path("thin.pnm"))
        self.assertEqual((w, h), (10, 1))
        self.assertEqual(pnm_model(self.tech, paint, (-1, -1, 21, 3), 0.5)[2], pixels)
        r = self.run_lines(["box 0 0 10 10", "plot pnm none 0.5 *", "box 0 0 600 10",
                            "paint m1", "plot parameters pnmmaxmem 1", "plot pnm tight 0.5 *",
                            "box 0 0 1 1", "plot pnm speck 0.5 *"])
        self.assertEqual(self.said(r),
                         "Empty region, no plot\n"
                         "Insufficent memory to antialias image.\n"
                         "Current: 1 KB; Required: %d KB\n" % int(((3 * 2 + 2) * 602 + 1023) / 1024) +
                         "Empty region, no plot\n", r)
        for name in ("none", "tight", "speck"):
            self.assertFalse(os.path.exists(self.path(name + ".pnm")), name)


# ---- Gremlin ----

class Gremlin(PlotCase):

    def plot(self, lines, area, name="g.gr"):
        r = self.run_lines(lines + ["save gfix", "box %d %d %d %d" % area,
                                    "plot gremlin %s" % name])
        self.assertEqual(r.err, "", r)
        return read_gremlin(self.path(name)), Paint(self.path("gfix.zmx"))

    def test_paint_against_the_cell(self):
        fixture = [("ndiff", 0, 0, 20, 10), ("poly", 8, -2, 12, 12), ("m1", 30, 0, 50, 10),
                   ("ndc", 34, 2, 38, 6), ("nwell", 0, 16, 20, 30), ("pdiff", 4, 20, 16, 26),
                   ("glass", 24, 20, 28, 28)]
        area = (-2, -4, 52, 32)
        elements, paint = self.plot(self.paint(*fixture), area)
        scale = 64.0
        while scale * 54 > 512:
            scale /= 2
        styles = []
        for w in self.tech.kinds["gremlin"]:
            styles.append((self.tech.types(w[0]), {"X": -1, "B": -2}.get(w[1], None) or int(w[1])))
        back = lambda px, py: (round(px / scale) + area[0], round(py / scale) + area[1])
        # Polygons of each stipple cover its paint exactly; the outline
        # vectors after them are the sides of that paint on each plane.
        polys, sides, current = {}, {}, None
        for kind, points, brush, size, text in elements:
            if kind == "POLYGON":
                self.assertEqual((brush, len(points), points[0]), (0, 5, points[-1]))
                (x1, y1), (x2, y2) = back(*points[0]), back(*points[2])
                self.assertEqual([back(*p) for p in points[:4]], [(x1, y1), (x2, y1), (x2, y2), (x1, y2)])
                current = size
                cells = polys.setdefault(size, set())
                box = {(x, y) for x in range(x1, x2) for y in range(y1, y2)}
                self.assertFalse(box & cells)
                cells |= box
            elif kind == "VECTOR" and brush == 5:
                (x1, y1), (x2, y2) = back(*points[0]), back(*points[1])
                sides.setdefault(current, set()).update(unit_edges(x1, y1, x2, y2))
        for types, style in styles:
            if style < 0 or not paint.cells(types):
                continue
            with self.subTest(style=style):
                self.assertEqual(polys[style], paint.cells(types))
                want = set()
                for plane in {self.tech.plane[t] for t in types}:
                    want |= boundary(paint.cells({t for t in types if self.tech.plane[t] == plane}))
                self.assertEqual(sides[style], want)
        # Crossed and outlined styles: brush 6, four sides (and two diagonals).
        marks = [e for e in elements if e[0] == "VECTOR" and e[2] == 6]
        self.assertEqual(len(marks), 6 + 4)

    def test_scale_clipping_labels_and_cells(self):
        leaf = "zamix\ntech scmos\ntimestamp 5\n<< metal1 >>\nrect 0 0 10 4\n<< end >>\n"
        self.write("leaf.zmx", leaf)
        lines = self.paint(("m1", -10, 0, 5, 4), ("m2", 0, 40, 6, 60))
        lines += ["box 100 100 100 100", "label corner ne", "box 20 10 20 10", "label pt sw",
                  "box 30 10 30 30", "label vert e", "box 40 10 50 20", "label area n",
                  "box 60 60 60 60", "getcell leaf", "expand"]
        elements, paint = self.plot(lines + ["unexpand"], (0, 0, 100, 100))
        scale = 4.0     # 64 halved until 100 x scale <= 512
        vectors = [e for e in elements if e[0] == "VECTOR"]
        # The metal1 sticking out on the left: its polygon and bottom side
        # are cut at x = 0, its left side (all left of the area) is gone.
        polys = [e[1] for e in elements if e[0] == "POLYGON"]
        self.assertIn([(0.0, 0.0), (20.0, 0.0), (20.0, 16.0), (0.0, 16.0), (0.0, 0.0)], polys)
        self.assertIn(((0.0, 0.0), (20.0, 0.0)), [tuple(v[1]) for v in vectors if v[2] == 5])
        self.assertFalse([v for v in vectors if min(p[0] for p in v[1]) < 0])
        texts = {e[4]: (e[0], e[1][0], e[2], e[3]) for e in elements if e[0] not in ("VECTOR", "POLYGON")}
        c = 3 * scale / 8      # the larger router wire width is 3
        self.assertEqual(texts["corner"], ("BOTLEFT", (100 * scale + c, 100 * scale + c), 1, 1))
        self.assertEqual(texts["pt"], ("TOPRIGHT", (20 * scale - c, 10 * scale - c), 1, 1))
        self.assertEqual(texts["vert"], ("CENTLEFT", (30 * scale + c, 20 * scale), 1, 1))
        self.assertEqual(texts["area"], ("BOTCENT", (45 * scale, 20 * scale + c), 1, 1))
        self.assertEqual(texts["leaf"], ("CENTCENT", (65 * scale, round((2 * 64 + 60) * scale / 3, 3)), 3, 2))
        self.assertEqual(texts["leaf_0"][0::2], ("CENTCENT", 2))
        # The cross of the point label, and the unexpanded cell's outline.
        arms = [v[1] for v in vectors if v[2] == 6 and v[3] == 1]
        self.assertEqual(arms, [[(400.0, 400.0 - c), (400.0, 400.0 + c)],
                                [(400.0 - c, 400.0), (400.0 + c, 400.0)],
                                [(80.0, 40.0 - c), (80.0, 40.0 + c)],
                                [(80.0 - c, 40.0), (80.0 + c, 40.0)]])
        self.assertEqual(len([v for v in vectors if v[2] == 3]), 4)

        # Cell names off: the outline alone; a wide area: a small scale.
        r = self.run_lines(["box 0 0 10000 100", "paint m1", "plot parameters showcell false",
                            "box 0 0 10000 100", "plot gremlin wide.gr"])
        wide = read_gremlin(self.path("wide.gr"))
        self.assertIn([(0.0, 0.0), (312.5, 0.0), (312.5, 3.125), (0.0, 3.125), (0.0, 0.0)],
                      [e[1] for e in wide if e[0] == "POLYGON"])
        self.write("leaf.zmx", leaf)
        r = self.run_lines(["box 0 0 0 0", "getcell leaf", "plot parameters showcell false",
                            "box 0 0 20 20", "plot gremlin off.gr"])
        off = read_gremlin(self.path("off.gr"))
        self.assertEqual([e[0] for e in off if e[2] == 3], ["VECTOR"] * 4)
        self.assertFalse([e for e in off if e[0] not in ("VECTOR", "POLYGON")])


# ---- Versatec ----

class VersatecMap:
    """Root coordinates to raster dots, as a Versatec plot of an area maps
    them."""

    def __init__(self, area, dots, width):
        self.a = (area[0] - 1, area[1] - 1, area[2] + 1, area[3] + 1)
        wide = self.a[2] - self.a[0]
        self.shift = 4
        while (1 << self.shift) * dots // wide <= 3:
            self.shift += 1
        self.scale = (1 << self.shift) * dots // wide
        x = (self.a[2] + self.a[0]) // 2 - width * 8 // self.scale
        self.x0 = min(x, self.a[0])

    def x(self, v):
        return ((v - self.x0) * self.scale) >> self.shift

    def y(self, v):
        return ((v - self.a[1]) * self.scale) >> self.shift

    def lines(self, swath):
        n = ((self.a[3] - self.a[1]) * self.scale) >> self.shift
        return max(-(-n // swath), 1) * swath


def raster_model(styles, paint, vmap, width, lines, colour=None):
    """Dots the stipples of the styles set over the paint (colour: only the
    styles of that pass), and the dots too near a side of paint, or inside a
    crossed or outlined style, to judge."""
    rects = []
    for t, rs in paint.rects.items():
        for x1, y1, x2, y2 in rs:
            rects.append((t, vmap.x(x1), vmap.y(y1), vmap.x(x2), vmap.y(y2)))
    want, skip = {}, set()
    for t, x1, y1, x2, y2 in rects:
        for X in range(x1 - 1, x2 + 2):
            for Y in range(y1 - 1, y2 + 2):
                if X in (x1 - 1, x1, x1 + 1, x2 - 1, x2, x2 + 1) or \
                        Y in (y1 - 1, y1, y1 + 1, y2 - 1, y2, y2 + 1):
                    skip.add((X, Y))
                    continue
                for types, c, kind, rows in styles:
                    if t not in types:
                        continue
                    if kind != "S":
                        # Crossed when more than 6 dots each way; a smaller
                        # one is outlined alone.
                        if kind == "X" and x2 - x1 > 6 and y2 - y1 > 6:
                            skip.add((X, Y))
                    elif colour is None or c == colour:
                        bit = (rows[(-Y) % 16] >> (15 - X % 16)) & 1
                        want[(X, Y)] = want.get((X, Y), 0) | bit
                want.setdefault((X, Y), 0)
    return want, skip


def check_raster(case, data, width, lines, want, skip):
    """Every dot of one pass against the model: set where the stipples say,
    clear wherever no paint is."""
    per_line = (width + 31) // 32 * 4
    case.assertEqual(len(data), per_line * lines)
    ones = 0
    for L in range(lines):
        row = data[L * per_line:(L + 1) * per_line]
        Y = lines - 1 - L
        for X in range(width):
            bit = (row[X // 8] >> (7 - X % 8)) & 1
            if (X, Y) in skip:
                continue
            case.assertEqual(bit, want.get((X, Y), 0), (X, Y))
            ones += bit
    return ones


class Versatec(PlotCase):

    FIXTURE = [("ndiff", 0, 0, 20, 10), ("poly", 8, -2, 12, 12), ("m1", 30, 0, 50, 10),
               ("ndc", 34, 2, 38, 6), ("nwell", 0, 16, 20, 30), ("pdiff", 4, 20, 16, 26),
               ("m2", 30, 14, 50, 18), ("pc", 44, 24, 45, 25)]
    AREA = (-2, -4, 52, 32)

    def setUp(self):
        super().setUp()
        self.spool = self.path("spool")
        os.makedirs(self.spool)

    def plot(self, params=(), size="2", answers=("yes",)):
        if os.path.exists(self.path("vfix.zmx")):
            os.remove(self.path("vfix.zmx"))
        lines = self.paint(*self.FIXTURE) + ["save vfix", "plot parameters directory " + self.spool]
        lines += ['plot parameters %s "%s"' % p for p in params]
        lines += ["box %d %d %d %d" % self.AREA, "plot versatec %s *" % size] + list(answers)
        return self.run_lines(lines, answers=answers), Paint(self.path("vfix.zmx"))

    def spooled(self):
        return sorted(f for f in os.listdir(self.cwd) if f.endswith(".plot"))

    def test_black_and_white(self):
        r, paint = self.plot()
        self.assertEqual(r.err, "", r)
        vmap = VersatecMap(self.AREA, 400, 7040)
        lines = vmap.lines(64)
        self.assertIn('Plot will be %.1f inches long, and will take %.2f Megabytes in "%s".\n'
                      "Do you still want the plot? [yes] " % (lines / 200, 880 * lines / 1e6,
                                                               self.spool), r.out)
        self.assertIn("\nDumping Black Raster:" + "#" * (lines // 64) +
                      "\nWrote %d bytes of data.\n" % (880 * lines), r.out)
        # Spooled by our spooler, which took the temporary file away.
        self.assertEqual(self.spooled(), ["versatec.1.plot"])
        self.assertEqual(os.listdir(self.spool), [])
        with open(self.path("versatec.1.plot"), "rb") as f:
            data = f.read()
        want, skip = raster_model(self.tech.versatec(), paint, vmap, 7040, lines)
        ones = check_raster(self, data, 7040, lines, want, skip)
        self.assertGreater(ones, 1000)

    def test_colour(self):
        r, paint = self.plot(params=(("color", "true"),))
        self.assertEqual(r.err, "", r)
        vmap = VersatecMap(self.AREA, 400, 6848)
        lines = vmap.lines(64)
        with open(self.path("versatec.1.plot"), "rb") as f:
            data = f.read()
        self.assertEqual(data[:12], bytes([0xFB, 0x4D, 0xCF, 0xA5]) +
                         lines.to_bytes(4, "little") + (6848).to_bytes(4, "little"))
        self.assertEqual(data[12:1024], bytes(1012))
        one = 856 * lines
        self.assertEqual(len(data), 1024 + 4 * one)
        styles = self.tech.versatec("colorversatec")
        for p, name in enumerate(("Black", "Cyan", "Magenta", "Yellow")):
            with self.subTest(name=name):
                self.assertIn("\nDumping %s Raster:" % name, r.out)
                want, skip = raster_model(styles, paint, vmap, 6848, lines, colour=p)
                check_raster(self, data[1024 + p * one:1024 + (p + 1) * one], 6848, lines,
                             want, skip)

    def test_colour_without_colour_styles(self):
        with open(os.path.join(SYS, "scmos.tech27")) as f:
            text = f.read()
        start, end = text.index("\tstyle\tcolorversatec\n"), text.index("\tstyle\tpnm\n")
        self.write("scmos.tech27", text[:start] + text[end:])
        r, paint = self.plot(params=(("color", "true"),))
        self.assertEqual(r.err, "\nWarning:  No color versatec styles are defined in the "
                                "technology file!\nPlot will be monochrome.\n", r)
        vmap = VersatecMap(self.AREA, 400, 6848)
        lines = vmap.lines(64)
        with open(self.path("versatec.1.plot"), "rb") as f:
            data = f.read()
        one = 856 * lines
        self.assertEqual(len(data), 1024 + 4 * one)
        want, skip = raster_model(self.tech.versatec(), paint, vmap, 6848, lines)
        check_raster(self, data[1024:1024 + one], 6848, lines, want, skip)
        self.assertEqual(data[1024 + one:], bytes(3 * one))

    def test_questions_widths_and_spooling(self):
        # No: nothing written; an unknown answer asks again; an empty one
        # is yes.  A size of 0, or one too wide, is the printer's width.
        r, _ = self.plot(answers=("n",))
        self.assertNotIn("Dumping", r.out)
        self.assertEqual((self.spooled(), os.listdir(self.spool)), ([], []))
        r, _ = self.plot(answers=("maybe", ""), size="0")
        self.assertEqual(r.out.count("Do you still want the plot? [yes] "), 2)
        self.assertEqual(self.spooled(), ["versatec.1.plot"])
        wide = VersatecMap(self.AREA, 7040, 7040)
        with open(self.path("versatec.1.plot"), "rb") as f:
            self.assertEqual(len(f.read()), 880 * wide.lines(64))
        r, _ = self.plot(size="100")
        self.assertEqual(self.spooled(), ["versatec.1.plot", "versatec.2.plot"])
        with open(self.path("versatec.2.plot"), "rb") as f:
            self.assertEqual(len(f.read()), 880 * wide.lines(64))

        # A spool command that fails is reported, and its file removed; the
        # file and printer names go to the shell quoted; the template is
        # not a printf format.
        r, _ = self.plot(params=(("spoolcommand", "false %s %s"),))
        tmp = re.search(r'Couldn\'t execute spooler command to print "(.*)"\n', r.err)
        self.assertTrue(tmp, r)
        self.assertTrue(tmp.group(1).startswith(self.spool + "/zamixPlot"))
        self.assertEqual(os.listdir(self.spool), [])
        odd = self.path("a dir;touch INJECTED")
        os.makedirs(odd)
        r, _ = self.plot(params=(("directory", odd), ("printer", "p$(touch INJECTED2)"),
                                 ("spoolcommand", program("zamixspool") + " -r -P%s %s %n %% x")))
        self.assertFalse(os.path.exists(self.path("INJECTED")))
        self.assertFalse(os.path.exists(self.path("INJECTED2")))
        self.assertIn("p$(touch INJECTED2).1.plot", os.listdir(self.cwd))
        self.assertIn("zamixspool: cannot spool \"%n\"", r.err)
        self.assertIn('Couldn\'t execute spooler command to print "%s/zamixPlot' % odd, r.err)
        self.assertEqual(os.listdir(odd), [])

    def test_refused(self):
        # A directory that cannot be written; fonts missing; a raster too
        # large for memory; no black-and-white styles.
        r, _ = self.plot(params=(("directory", "/nonexistent"),))
        self.assertIn('Couldn\'t open file "/nonexistent/zamixPlotXXXXXX" to write plot.\n', r.err)
        r, _ = self.plot(params=(("labelfont", "nosuchfont"),))
        self.assertEqual(r.err, 'Couldn\'t read font file "nosuchfont".\n')
        for width, kb in (("100000000", 781250), ("2147483647", 16777216)):
            r, _ = self.plot(params=(("width", width),))
            self.assertEqual(r.err, "The raster swath would need %d KB of memory; a plot may "
                                    "take at most 262144 KB.\n" % kb)
        with open(os.path.join(SYS, "scmos.tech27")) as f:
            text = f.read()
        start, end = text.index("\tstyle\tversatec\n"), text.index("\tstyle\tcolorversatec\n")
        self.write("scmos.tech27", text[:start] + text[end:])
        r, _ = self.plot()
        self.assertEqual(r.err, "Warning:  No monochrome versatec styles are defined in the "
                                "technology file!\nPlotting aborted.\n")
        self.assertEqual((self.spooled(), os.listdir(self.spool)), ([], []))


# ---- the system files the plots read ----

class SystemFiles(PlotCase):

    def cad_without(self, *missing):
        """A CAD tree like the build's, less some system files."""
        cad = os.path.join(self.tmp, "cad-" + "-".join(missing))
        sys_dir = os.path.join(cad, "lib", "zamix", "sys")
        os.makedirs(sys_dir)
        os.makedirs(os.path.join(cad, "flock"))
        os.symlink(os.path.join(CAD, "bin"), os.path.join(cad, "bin"))
        for name in os.listdir(SYS):
            if name not in missing:
                os.symlink(os.path.join(SYS, name), os.path.join(sys_dir, name))
        return cad

    def test_missing_and_malformed(self):
        cad = self.cad_without("zamixps.pro")
        r = self.zamix(":box 0 0 10 10\n:paint m1\n:plot postscript p.ps\n:quit\nyes\n",
                       env=self.env(CAD_HOME=cad))
        self.assertEqual(r.err, "", r)
        with open(self.path("p.ps")) as f:
            text = f.read()
        self.assertIn("%%EndComments\n\npostscript_prolog_is_missing\n\n/f1 {", text)
        self.assertTrue(text.endswith("%%Trailer\nZAMIXsave restore\n%%EOF\n"))

        failed = "PNM module initialization had failed; cannot plot\n"
        cases = [
            (self.cad_without("mos.7bit.mraster_dstyle5"), None,
             "PNM plot: Could not open display styles file\n"),
            (self.cad_without("mos.7bit.mraster.cmap1"), None,
             'Couldn\'t open colormap file "mos.7bit.mraster.cmap1"\n'),
            (CAD, ("mos.7bit.mraster_dstyle5", "\ndisplay_styles 8\n"),
             "Format error in display styles file\n"),
            (CAD, ("mos.7bit.mraster_dstyle5", "\ndisplay_styles 7\n1 02 02 0 solid 0 a\n"),
             "Format error in display styles file\n"),
            (CAD, ("mos.7bit.mraster.cmap1", "1 2 3\nfour\n"), "Format error in colormap file\n"),
            (CAD, ("mos.7bit.mraster.cmap1", "0 0 0\n" * 129), "Format error in colormap file\n"),
        ]
        for i, (tree, local, message) in enumerate(cases):
            with self.subTest(message=message, local=local):
                cwd = os.path.join(self.tmp, "w%d" % i)
                os.makedirs(cwd)
                if local:
                    self.write(local[0], local[1], where=cwd)
                r = self.zamix(":box 0 0 10 10\n:paint m1\n:plot pnm p\n:quit\nyes\n",
                               env=self.env(CAD_HOME=tree), cwd=cwd)
                self.assertEqual(r.err, message + failed, r)
                self.assertFalse(os.path.exists(os.path.join(cwd, "p.pnm")))


class Interrupted(PlotCase):

    def test_interrupt_leaves_no_file(self):
        import signal
        spool = self.path("spool")
        os.makedirs(spool)
        cmds = ("".join(":%s\n" % l for l in [
            "box 0 0 10 40000", "paint m1", "plot parameters directory " + spool,
            "plot parameters width 64", "plot parameters swathheight 1", "plot versatec 2 *"])
            + "yes\n")
        p = subprocess.Popen([program("zamix"), "-d", "NULL"], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env(),
                             cwd=self.cwd)
        try:
            p.stdin.write(cmds.encode())
            p.stdin.flush()
            read_until(p.stdout, b"Raster:###")
            p.send_signal(signal.SIGINT)
            out, err = p.communicate(b":quit\nyes\n", timeout=120)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
        self.assertIn(b"\nVersatec plot aborted.\n", err)
        self.assertEqual(os.listdir(spool), [])
        self.assertFalse([f for f in os.listdir(self.cwd) if f.endswith(".plot")])
