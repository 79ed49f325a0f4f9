"""The command language's editor, file and process procedures in the real
editor (null display): the layout queries on a layout made by commands and
checked against the saved cell file, load-scm and save-scm across two runs,
spawn and wait with their statuses, no zombie left by a child nobody waits
for, and the terminal handed to an interactive child (in tmux)."""

import os
import re
import shutil
import subprocess
import time
import unittest

from layouttest import read_cell
from zamixtest import CAD, Tmux, ZamixCase, program

# Short names of the layers the layout uses (the queries give short names,
# the cell file long ones).
SHORT = {"metal1": "m1", "metal2": "m2", "polysilicon": "poly"}


def parse(text):
    """One printed value of the command language as nested Python lists of
    strings (quoted, escapes kept) and ints."""
    tokens = re.findall(r'\(|\)|"(?:\\.|[^"\\])*"|[^\s()]+', text)
    pos = 0

    def value():
        nonlocal pos
        t = tokens[pos]
        pos += 1
        if t == "(":
            out = []
            while tokens[pos] != ")":
                out.append(value())
            pos += 1
            return out
        if t.startswith('"'):
            return t[1:-1]
        return int(t) if re.match(r"^-?\d+$", t) else t

    v = value()
    assert pos == len(tokens), text
    return v


def clip(r, box):
    return (max(r[0], box[0]), max(r[1], box[1]), min(r[2], box[2]), min(r[3], box[3]))


def overlaps(r, box):
    return r[0] < box[2] and box[0] < r[2] and r[1] < box[3] and box[1] < r[3]


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class EditorQueries(ZamixCase):

    def outputs(self, lines, args=()):
        """Each command line's printed output (with scm-echo-result on)."""
        stdin = ":define scm-echo-result #t\n"
        for i, line in enumerate(lines):
            stdin += ":%s\n:echo @@%d\n" % (line, i)
        stdin += ":quit\nyes\n"
        r = self.zamix(stdin, args=("-d", "NULL") + tuple(args))
        parts = re.split(r"@@(\d+)\n#t\n", r.out)
        self.assertEqual(len(parts), 2 * len(lines) + 1, r)
        first = parts[0][parts[0].index("#t\n") + 3:]
        return r, [first] + [parts[2 * i] for i in range(1, len(lines))]

    def test_queries_agree_with_the_saved_cell(self):
        self.write("leaf.zmx", "zamix\ntech scmos\ntimestamp 5\n<< metal2 >>\nrect 0 0 4 4\n"
                   "<< labels >>\nrlabel metal2 1 1 1 1 0 in\"leaf\n<< end >>\n")
        self.write("top.zmx", "zamix\ntech scmos\ntimestamp 6\nuse leaf a\ntimestamp 5\n"
                   "transform 0 1 50 -1 0 0\nbox 0 0 4 4\nuse leaf b\narray 0 2 10 0 1 20\n"
                   "timestamp 5\ntransform 1 0 100 0 1 0\nbox 0 0 4 4\n<< end >>\n")
        box = (2, -2, 60, 25)
        lines = [
            "box 0 0 20 10", "paint m1",
            # Two tiles of metal1: the upper one is met first.
            "box 0 10 8 20", "paint m1",
            "box 5 0 10 30", "paint poly",
            "box 0 0 3 3", "label corner", "box 2 2 40 4", "label wide",
            "box %d %d %d %d" % box,
            "getbox", "getpaint \"m1,poly\"", "getpaint \"m1\"", "getpaint \"space\"",
            "getlabel \"*\"", "getlabel \"w*\"", "getcellnames",
            "expand", "getpaint \"m2\"", "getlabel \"in*\"",
            "save top",
        ]
        r, out = self.outputs(lines, args=("top",))
        self.assertEqual(r.err, "", r)
        q = dict(zip(lines, out))
        _, paint, uses, labels = read_cell(os.path.join(self.cwd, "top.zmx"))

        self.assertEqual(parse(q["getbox"]), list(box))
        # Paint: every tile of the file under the box, clipped to it.
        expected = sorted([SHORT[layer]] + list(clip(rect, box))
                          for layer, rects in paint.items()
                          for rect in rects if overlaps(rect, box))
        got = parse(q["getpaint \"m1,poly\""])
        self.assertEqual(sorted(got), expected)
        self.assertEqual(parse(q["getpaint \"space\""]), got)
        # The reverse of the search order: the lower metal1 tile first.
        m1 = parse(q["getpaint \"m1\""])
        self.assertEqual(len(m1), len(paint["metal1"]))
        self.assertEqual([e[2] for e in m1], sorted(e[2] for e in m1))

        # Labels: whole, not clipped (the file holds them as rlabel lines).
        def label_elements(pattern):
            return sorted([f[7], SHORT.get(f[1], f[1])] + [int(v) for v in f[2:6]]
                          for f in (line.split() for line in labels) if re.match(pattern, f[7]))
        self.assertEqual(sorted(parse(q["getlabel \"*\""])), label_elements(r".*"))
        self.assertEqual(parse(q["getlabel \"w*\""]), label_elements(r"w"))

        # Uses: identifier, box in the parent and array extent, as the file
        # gives them (its box line is in the child's coordinates).
        expected = []
        for u in uses:
            fields = {line.split()[0]: [int(v) for v in line.split()[1:]] for line in u[1:]}
            xlo, xhi, xsep, ylo, yhi, ysep = fields.get("array", [0, 0, 0, 0, 0, 0])
            bx = fields["box"]
            a, b, c, d, e, f = fields["transform"]
            xs = [bx[0], bx[2], bx[0] + abs(xhi - xlo) * xsep, bx[2] + abs(xhi - xlo) * xsep]
            ys = [bx[1], bx[3], bx[1] + abs(yhi - ylo) * ysep, bx[3] + abs(yhi - ylo) * ysep]
            px = [a * x + b * y + c for x in xs for y in ys]
            py = [d * x + e * y + f for x in xs for y in ys]
            expected.append([u[0].split()[2], min(px), min(py), max(px), max(py),
                             xlo, xhi, ylo, yhi, xsep, ysep])
        self.assertEqual(sorted(parse(q["getcellnames"])), sorted(expected))

        # Through expanded uses, in the root's coordinates.
        self.assertEqual(parse(q["getpaint \"m2\""]), [["m2", 50, -2, 54, 0]])
        self.assertEqual(parse(q["getlabel \"in*\""]), [['in\\"leaf', "m2", 51, -1, 51, -1]])

    def test_query_errors(self):
        r, out = self.outputs([
            "getpaint \"nosuch\"", "getselpaint \"m1\"", "getbox 1", "getcellnames",
            "getlabel",
        ])
        self.assertIn("getpaint: invalid layer specification\n", out[0])
        # The selection cell always exists: with nothing selected it is empty.
        self.assertEqual(out[1], "()\n")
        self.assertTrue(out[2].startswith("Usage: (getbox)\n"), out[2])
        self.assertEqual(out[3], "()\n")
        self.assertTrue(out[4].startswith("Usage: (getlabel str)\n"), out[4])

    def test_selection_queries_read_the_selection(self):
        # Paint and a label selected through the box; the queries give what
        # the selection holds, in the order the searches meet it.
        lines = [
            "box 0 0 20 10", "paint m1", "box 30 0 40 10", "paint poly",
            "box 2 2 4 4", "label sel", "box 32 2 34 4", "label out",
            "box 0 0 25 10", "select area",
            "getselpaint \"m1,poly\"", "getselpaint \"poly\"",
            "getsellabel \"*\"", "getsellabel \"o*\"",
            "select clear", "getselpaint \"m1\"",
        ]
        r, out = self.outputs(lines)
        self.assertEqual(r.err, "", r)
        q = dict(zip(lines, out))
        self.assertEqual(parse(q["getselpaint \"m1,poly\""]), [["m1", 0, 0, 20, 10]])
        self.assertEqual(parse(q["getselpaint \"poly\""]), [])
        self.assertEqual(parse(q["getsellabel \"*\""]), [["sel", "m1", 2, 2, 4, 4]])
        self.assertEqual(parse(q["getsellabel \"o*\""]), [])
        self.assertEqual(parse(q["getselpaint \"m1\""]), [])

    def test_with_the_box_in_several_windows_the_cursor_chooses(self):
        # Windows 0 and 1 show the box's cell, window 2 another cell.
        r, out = self.outputs([
            "box 0 0 10 10", "paint m1", "setpoint 100 100\n:open",
            "setpoint 400 400\n:open other",
            "setpoint 100 100\n:getpaint \"m1\"",
            "setpoint 400 400\n:getpaint \"m1\"",
            "setpoint 5000 5000\n:getlabel \"*\"",
        ])
        self.assertEqual(out[4], "#t\n((\"m1\" 0 0 10 10))\n")
        self.assertTrue(out[5].startswith(
            "#t\nThe box is in more than one window;  use the cursor\n"
            "to select the one you want to select from.\n"), out[5])
        self.assertTrue(out[6].startswith("#t\nStack trace:\n"), out[6])
        self.assertIn("Crosshair not in a valid window for this command\n", r.err)

    def test_getpoint_is_the_typed_commands_cursor(self):
        # Typed at the terminal a command's point is (100, 100) in the
        # layout window over the whole screen.
        r, out = self.outputs(["getpoint", "setpoint 9999 9999\n:getpoint"])
        x, y, sx, sy = parse(out[0])
        self.assertEqual((sx, sy), (100, 100))
        self.assertTrue(out[1].startswith("#t\ngetpoint: point is not in a window\n"), out[1])


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class FilesAndProcesses(ZamixCase):

    def test_save_scm_then_load_scm_in_another_run(self):
        stdin = (':save-scm "prog.scm" (list \'define \'kept (list \'quote '
                 '(list 1 "two" \'three (list 4.5))))\n'
                 ':save-scm "prog.scm" \'(define double (lambda (x) (* 2 x)))\n')
        r = self.zamix(stdin)
        with open(os.path.join(self.cwd, "prog.scm")) as f:
            self.assertEqual(f.read(), ';\n(define kept (quote (1 "two" three (4.500000))))\n'
                             ';\n(define double (lambda (x) (* 2 x)))\n')
        r = self.zamix(':define scm-echo-result #t\n:load-scm "prog.scm"\n:begin kept\n'
                       ':double 21\n')
        self.assertIn('#t\n#t\n#t\n(1 "two" three (4.500000))\n42\n', r.out)

    def test_load_scm_looks_in_the_cad_trees_library_by_default(self):
        # A CAD tree of its own: the system files of the build's, and a
        # library with one file.
        cad = os.path.join(self.tmp, "cad")
        os.makedirs(os.path.join(cad, "lib", "zamix", "scm"))
        os.symlink(os.path.join(CAD, "lib", "zamix", "sys"), os.path.join(cad, "lib", "zamix", "sys"))
        self.write("lib.scm", "(define fromlib 42)\n", where=os.path.join(cad, "lib", "zamix", "scm"))
        r = self.zamix(':load-scm "lib.scm"\n:define scm-echo-result #t\n:begin fromlib\n',
                       env=self.env(CAD_HOME=cad))
        self.assertIn("#t\n42\n", r.out, r)

    def test_spawn_and_wait(self):
        r = self.zamix(':define scm-echo-result #t\n'
                       ':wait (spawn "/bin/sh" "-c" "exit 3")\n'
                       ':wait (spawn "/no/such/program")\n'
                       ':wait 1\n')
        self.assertIn("#t\n768\n59392\nwait: waiting for an invalid pid\n", r.out)
        self.assertIn("spawn: could not run /no/such/program: No such file or directory\n",
                      r.err)

    def children(self, pid):
        """(pid, state) of the processes whose parent is pid."""
        out = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % entry) as f:
                    stat = f.read()
            except OSError:
                continue
            fields = stat[stat.rindex(")") + 2:].split()
            if int(fields[1]) == pid:
                out.append((int(entry), fields[0]))
        return out

    def test_a_child_nobody_waits_for_leaves_no_zombie(self):
        proc = subprocess.Popen([program("zamix"), "-d", "NULL"], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                env=self.env(), cwd=self.cwd)
        try:
            proc.stdin.write(':spawn "/bin/sh" "-c" "exit 0"\n'
                             ':spawn "/bin/sh" "-c" "sleep 0.2"\n')
            proc.stdin.flush()
            deadline = time.time() + 10
            seen = []
            while time.time() < deadline:
                time.sleep(0.4)
                seen = self.children(proc.pid)
                if not seen:
                    break
            self.assertEqual(seen, [])
        finally:
            out, err = proc.communicate(":quit\n", timeout=60)
        self.assertEqual(proc.returncode, 0, out + err)


@unittest.skipUnless(os.path.exists(program("zamix")) and shutil.which("tmux"),
                     "the editor or tmux is missing")
class InteractiveChild(ZamixCase):
    """On a real terminal: the child gets the user's own terminal settings,
    and the editor its single-character mode back after the wait."""

    def wait_for(self, what, path=None, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if path is not None:
                if os.path.exists(path):
                    with open(path) as f:
                        text = f.read()
                    if text.endswith("\n"):
                        return text
            elif what in self.tmux.screen():
                return True
            time.sleep(0.1)
        self.fail("timed out waiting for %r:\n%s" % (what or path, self.tmux.screen()))

    def test_interactive_child_gets_a_cooked_terminal(self):
        self.tmux = Tmux(self, "zamixtest")
        try:
            self.wait_for("Using technology")
            tty = self.tmux("display", "-p", "#{pane_tty}").stdout.strip()
            mode = os.path.join(self.cwd, "mode.txt")
            self.tmux("send-keys", ':wait (spawn "/bin/sh" "-c" "stty -a > %s")' % mode,
                      "Enter")
            child = self.wait_for(None, path=mode)
            self.assertRegex(child, r"(^|\s)icanon(\s|$)")
            self.assertRegex(child, r"(^|\s)echo(\s|$)")
            # The wait has returned: single-character mode again.
            for _ in range(100):
                st = subprocess.run(["stty", "-a", "-F", tty], capture_output=True, text=True)
                if "-icanon" in st.stdout:
                    break
                time.sleep(0.1)
            self.assertIn("-icanon", st.stdout)
            self.tmux("send-keys", ':quit', "Enter")
        finally:
            self.tmux.close()


if __name__ == "__main__":
    unittest.main()
