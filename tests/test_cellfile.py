"""Layout cell files as the editor meets them: the technology a named cell's
file records, and the terminate signal on a running editor."""

import os
import signal
import subprocess
import time
import unittest

from test_startup import technology
from zamixtest import ZamixCase, program


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class CellFiles(ZamixCase):

    def test_technology_comes_from_the_first_named_cell(self):
        self.write("mini.tech27", technology("mini"))
        self.write("a.zmx", "zamix\ntech   mini \ntimestamp 5\n<< end >>\n")
        self.write("b.zmx", "zamix\ntech nonesuch\n<< end >>\n")
        cases = [
            (["a"], 'Using technology "mini"'),
            (["a.zmx", "b"], 'Using technology "mini"'),
            # -T wins over the file.
            (["-T", "scmos", "a"], 'Using technology "scmos"'),
            # No such file, or one that is no cell file: the default.
            (["nowhere"], 'Using technology "scmos"'),
        ]
        for args, want in cases:
            r = self.zamix(":quit\n", args=["-d", "NULL"] + args)
            self.assertEqual(r.status, 0, (args, r))
            self.assertIn(want, r.out, args)
        self.write("c.zmx", "Zamix\ntech mini\n")
        r = self.zamix(":quit\n", args=["-d", "NULL", "c"])
        self.assertIn('Using technology "scmos"', r.out)

    def test_terminate_signal_ends_the_editor(self):
        proc = subprocess.Popen(
            [program("zamix"), "-d", "NULL"], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env(),
            cwd=self.cwd, text=True)
        try:
            proc.stdin.write(":echo ready\n")
            proc.stdin.flush()
            deadline = time.time() + 30
            seen = ""
            while "ready" not in seen and time.time() < deadline:
                line = proc.stdout.readline()
                if not line:
                    break
                seen += line
            self.assertIn("ready", seen)
            proc.send_signal(signal.SIGTERM)
            status = proc.wait(timeout=30)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            proc.stdin.close()
            proc.stdout.close()
            proc.stderr.close()
        self.assertEqual(status, 1)
        # Nothing was changed, so nothing was written.
        saved = [n for n in os.listdir(self.cwd) if n.endswith(".save.zmx")]
        self.assertEqual(saved, [])



def use_block(child, uid, tx, ty, array=None, box=(0, 0, 10, 10)):
    text = "use %s %s\n" % (child, uid)
    if array:
        text += "array %d %d %d %d %d %d\n" % array
    return text + "timestamp 5\ntransform 1 0 %d 0 1 %d\nbox %d %d %d %d\n" % ((tx, ty) + box)


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class StableFiles(ZamixCase):
    """A cell read and saved unchanged writes the same file, however its
    uses lie: uses sharing a lower-right corner kept in their order."""

    CHILDREN = {"c": (0, 0, 10, 10), "d": (0, 0, 4, 4), "e": (0, -6, 10, 4)}

    def setUp(self):
        super().setUp()
        for name, (xb, yb, xt, yt) in self.CHILDREN.items():
            self.write(name + ".zmx", "zamix\ntech scmos\ntimestamp 5\n<< metal1 >>\n"
                       "rect %d %d %d %d\n<< end >>\n" % (xb, yb, xt, yt))

    def save_as(self, cell, name):
        path = os.path.join(self.cwd, name + ".zmx")
        if os.path.exists(path):
            os.remove(path)
        r = self.zamix(":load %s\n:save %s\n:quit\n" % (cell, name))
        self.assertEqual(r.status, 0, r)
        with open(os.path.join(self.cwd, name + ".zmx")) as f:
            return f.read()

    def test_save_reload_save_is_identical(self):
        b = self.CHILDREN
        layouts = {
            "two at one place": [("c", "a", 0, 0), ("c", "b", 0, 0)],
            "two children, one corner": [("c", "a", 0, 0), ("d", "b", 6, 0)],
            "three at a corner and one apart": [
                ("d", "x", 6, 0), ("c", "y", 0, 0), ("c", "z", 0, 0), ("c", "w", 20, 0)],
            "an array at a plain use's corner": [
                ("c", "arr", 0, 0, (0, 1, 10, 0, 0, 0)), ("c", "p", 10, 0)],
            "corners met from below": [("e", "low", 0, 6), ("c", "high", 0, 0)],
            "a row": [("c", "r%d" % i, 12 * i, 0) for i in range(5)],
        }
        for name, uses in layouts.items():
            with self.subTest(name):
                text = "zamix\ntech scmos\ntimestamp 5\n" + "".join(
                    use_block(u[0], u[1], u[2], u[3], u[4] if len(u) > 4 else None,
                              b[u[0]]) for u in uses) + "<< end >>\n"
                self.write("top.zmx", text)
                first = self.save_as("top", "s1")
                second = self.save_as("s1", "s2")
                third = self.save_as("s2", "s3")
                self.assertEqual(second, first)
                self.assertEqual(third, first)
                # Every use is kept.
                self.assertEqual(first.count("\nuse "), len(uses))

    def test_uses_placed_in_an_edit_keep_their_order(self):
        # Three children's lower-right corners at (10, 0).
        r = self.zamix(":box 0 0 0 0\n:getcell c\n:box 6 0 6 0\n:getcell d\n"
                       ":box 0 0 0 0\n:getcell e\n:save top\n:quit\n")
        self.assertEqual(r.status, 0, r)
        with open(os.path.join(self.cwd, "top.zmx")) as f:
            first = f.read()
        self.assertEqual(first.count("\nuse "), 3)
        self.assertEqual(self.save_as("top", "again"), first)

if __name__ == "__main__":
    unittest.main()
