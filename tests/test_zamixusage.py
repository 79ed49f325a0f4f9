"""zamixusage as a user runs it: the command line, the depth-first walk over
fixture cell hierarchies, the library path of the technology, and the
"path" lines of the start-up files, with a temporary HOME and CAD_HOME."""

import os
import resource
import shutil
import subprocess
import unittest

from zamixtest import FIXTURES, ZamixCase, program

USAGE = "Usage: zamixusage [-T tech] [-p path] rootcell1 rootcell2 ...\n"
HIER = os.path.join(FIXTURES, "zamixusage", "hier")
LIB = os.path.join(FIXTURES, "zamixusage", "lib")


def sanitized(path):
    with open(path, "rb") as f:
        return b"__asan_init" in f.read()


@unittest.skipUnless(os.path.exists(program("zamixusage")), "zamixusage is not built")
class UsageCase(ZamixCase):

    def setUp(self):
        super().setUp()
        # A CAD tree of the test's own: its system start-up file and cell
        # libraries are the test's to write.
        self.cad = os.path.join(self.tmp, "cad")
        os.makedirs(os.path.join(self.cad, "lib", "zamix", "sys"))
        shutil.copytree(LIB, os.path.join(self.cad, "lib", "zamix"), dirs_exist_ok=True)
        self.note = 'CAD_HOME sets "~cad" to "%s".\n' % self.cad
        self.libdir = os.path.join(self.cad, "lib", "zamix")

    def usage(self, *args, **kw):
        return self.run_prog("zamixusage", args, env=self.env(CAD_HOME=self.cad), **kw)

    def hier(self, where=None):
        shutil.copytree(HIER, where or self.cwd, dirs_exist_ok=True)

    def lines(self, *pairs):
        return "".join("%s ::: %s\n" % p for p in pairs)


class CommandLine(UsageCase):

    def test_errors_print_message_and_usage_and_exit_1(self):
        cases = [
            ((), ""),
            (("-T",), ""),
            (("top", "-p"), ""),
            (("-T", "a", "-T", "b", "top"), "At most one -T flag allowed\n"),
            (("-Ta", "-Tb", "top"), "At most one -T flag allowed\n"),
            (("-p", ".", "-p.", "top"), "At most one -p flag allowed\n"),
            (("-x", "top"), 'Unrecognized flag: "-x"\n'),
            (("-xyz",), 'Unrecognized flag: "-xyz"\n'),
            (("-",), 'Unrecognized flag: "-"\n'),
            (("-t", "scmos"), 'Unrecognized flag: "-t"\n'),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = self.usage(*args)
                self.assertEqual(r.status, 1, r)
                self.assertEqual(r.out, message + USAGE)
                self.assertEqual(r.err, "")

    def test_options_without_root_cells_print_nothing(self):
        # "-T -p" names the technology "-p" and leaves the start-up files
        # to give the path: their look-up prints the note.
        for args, out in ((("-T", "scmos", "-p", "."), ""), (("-pathx",), ""),
                          (("-p", "-T"), ""), (("-T", "-p"), self.note)):
            with self.subTest(args=args):
                r = self.usage(*args)
                self.assertEqual((r.status, r.out, r.err), (0, out, ""), r)

    def test_attached_and_separate_technology_values_agree(self):
        self.write("r.zmx", "zamix\nuse both\n")
        # The library path is expanded only when a cell is not on the search
        # path: that first look-up prints the note.
        found = (self.lines(("r", "r.zmx")) + self.note
                 + self.lines(("both", os.path.join(self.libdir, "scmos", "both.zmx"))))
        for args in (("-Tscmos", "-p", ".", "r"), ("-T", "scmos", "-p.", "r")):
            with self.subTest(args=args):
                r = self.usage(*args)
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.out, found)


class Walk(UsageCase):

    def test_depth_first_order_each_cell_once_and_missing_cells(self):
        self.hier()
        r = self.usage("-p", ".", "top")
        self.assertEqual(r.status, 0, r)
        # top uses c1 then c2: c2 and its subtree come first; leaf, used by
        # both, is printed once.
        self.assertEqual(r.out, self.lines(("top", "top.zmx"), ("c2", "c2.zmx"),
                                           ("sub", "sub.zmx"), ("leaf", "leaf.zmx"),
                                           ("c1", "c1.zmx")) + self.note
                         + "missing ::: <<not found>>\n")
        self.assertEqual(r.err, "")
        # Cell files are only read: no lock records are made.
        self.assertFalse(os.path.exists(os.path.join(self.cwd, "flock_list")))

    def test_last_root_first_shared_cells_once_extension_kept(self):
        self.hier()
        r = self.usage("-p", ".", "c1", "c2.zmx", "leaf", "c1")
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.out, self.lines(("c1", "c1.zmx")) + self.note
                         + "missing ::: <<not found>>\n"
                         + self.lines(("leaf", "leaf.zmx"), ("c2.zmx", "c2.zmx"),
                                      ("sub", "sub.zmx")))

    def test_roots_without_uses_and_not_found_roots(self):
        self.write("a.zmx", "zamix\ntech scmos\n<< end >>\n")
        self.write("b.zmx", "zamix\ntech scmos\n<< end >>\n")
        r = self.usage("-p", ".", "a", "nosuch", "b")
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.out, self.lines(("b", "b.zmx")) + self.note
                         + "nosuch ::: <<not found>>\n" + self.lines(("a", "a.zmx")))

    def test_array_use_and_use_without_identifier(self):
        self.hier()
        r = self.usage("-p", ".", "arr")
        self.assertEqual(r.out, self.lines(("arr", "arr.zmx"), ("leaf", "leaf.zmx")), r)

    def test_search_path_directories_in_order(self):
        self.hier(os.path.join(self.cwd, "one"))
        os.makedirs(os.path.join(self.cwd, "two"))
        self.write("leaf.zmx", "zamix\n", where=os.path.join(self.cwd, "two"))
        self.write("solo.zmx", "zamix\nuse leaf\n", where=os.path.join(self.cwd, "two"))
        r = self.usage("-p", "two:one", "c2", "solo")
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.out, self.lines(("solo", "two/solo.zmx"), ("leaf", "two/leaf.zmx"),
                                           ("c2", "one/c2.zmx"), ("sub", "one/sub.zmx")))

    def test_only_tech_and_use_lines_are_read(self):
        long_use = "use " + "a" * 200 + " " * 306 + "use hidden\n"
        self.write("r.zmx", "zamix\n"
                   "  use indented\n"
                   "# use commented\n"
                   "use\n"
                   "rlabel m 0 0 0 0 0 use fake\n"
                   "use   spaced    id\n"
                   + long_use)
        r = self.usage("-p", ".", "r")
        self.assertEqual(r.status, 0, r)
        # The 510 characters of the long line end just before "use hidden",
        # which is then read as a line of its own.
        self.assertEqual(r.out, self.lines(("r", "r.zmx")) + self.note
                         + "hidden ::: <<not found>>\n"
                         + "%s ::: <<not found>>\n" % ("a" * 200)
                         + "spaced ::: <<not found>>\n")

    @unittest.skipIf(os.path.exists(program("zamixusage"))
                     and sanitized(program("zamixusage")),
                     "the sanitizer needs more address space than the test allows")
    def test_running_out_of_memory_aborts_with_the_report(self):
        with open(os.path.join(self.cwd, "huge.zmx"), "w") as f:
            f.write("zamix\n" + ("use %s\n" % ("u" * 200)) * 300000)

        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (40 << 20, 40 << 20))
        p = subprocess.run([program("zamixusage"), "-p", ".", "huge"], cwd=self.cwd,
                           env=self.env(CAD_HOME=self.cad), capture_output=True, text=True,
                           preexec_fn=limit, timeout=60)
        self.assertLess(p.returncode, 0, p.stderr)
        self.assertIn("A major internal inconsistency has been detected:\n"
                      "        Can't allocate any more memory.\n botched: ", p.stderr)


class Technology(UsageCase):

    def test_first_tech_line_sets_library_path(self):
        # The root is found in the default technology's library; its own
        # "tech scmos" line then decides where its children are looked for.
        r = self.usage("-p", ".", "libroot")
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.out, self.note + self.lines(
            ("libroot", os.path.join(self.libdir, "nmos", "libroot.zmx")),
            ("tut", os.path.join(self.libdir, "tutorial", "tut.zmx")),
            ("both", os.path.join(self.libdir, "scmos", "both.zmx"))))

    def test_later_tech_lines_and_tech_option_change_nothing(self):
        nmos_both = os.path.join(self.libdir, "nmos", "both.zmx")
        self.write("r.zmx", "zamix\ntech nmos\nuse x\nuse both\n")
        self.write("x.zmx", "zamix\ntech scmos\n")
        r = self.usage("-p", ".", "r")
        self.assertEqual(r.out, self.lines(("r", "r.zmx")) + self.note
                         + self.lines(("both", nmos_both), ("x", "x.zmx")), r)
        self.write("r.zmx", "zamix\ntech scmos\nuse both\n")
        r = self.usage("-p", ".", "-T", "nmos", "r")
        self.assertEqual(r.out, self.lines(("r", "r.zmx")) + self.note
                         + self.lines(("both", nmos_both)), r)

    def test_default_technology_is_nmos(self):
        self.write("r.zmx", "zamix\nuse both\n")
        r = self.usage("-p", ".", "r")
        self.assertIn("both ::: %s\n" % os.path.join(self.libdir, "nmos", "both.zmx"), r.out)

    def test_overlong_technology_is_refused(self):
        r = self.usage("-T", "t" * 1000, "r")
        self.assertEqual(r.status, 1, r)
        self.assertTrue(r.out.startswith("Technology name too long"), r)
        self.assertTrue(r.out.endswith(USAGE), r)


class StartupFiles(UsageCase):

    def startup(self, where, text):
        self.write(".zamix", text, where=where)

    def sys_dir(self):
        return os.path.join(self.cad, "lib", "zamix", "sys")

    def test_without_path_lines_cells_come_from_here_then_the_library(self):
        self.hier()
        self.startup(self.home, "macro a box\n")
        r = self.usage("c2", "both")
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.out, self.note + self.lines(
            ("both", os.path.join(self.libdir, "nmos", "both.zmx")),
            ("c2", "c2.zmx"), ("sub", "sub.zmx"), ("leaf", "leaf.zmx")))

    def test_last_visited_file_gives_the_path(self):
        for d in ("sysdir", "homedir", "workdir"):
            os.makedirs(os.path.join(self.cwd, d))
            self.write("c.zmx", "zamix\n", where=os.path.join(self.cwd, d))
        self.startup(self.sys_dir(), "path sysdir\n")
        self.startup(self.home, "path homedir\n")
        cases = [
            ("path workdir\n", "workdir/c.zmx"),
            ("echo hello\n", "homedir/c.zmx"),
            ("path first\npath workdir\n", "workdir/c.zmx"),   # last line of a file wins
            ("pa workdir\n", "workdir/c.zmx"),                 # an abbreviated keyword
            ("path\n", "homedir/c.zmx"),                       # shows, sets nothing
            ("PATH workdir\n", "homedir/c.zmx"),
        ]
        for text, found in cases:
            with self.subTest(text=text):
                self.startup(self.cwd, text)
                r = self.usage("c")
                self.assertEqual(r.out, self.note + "c ::: %s\n" % found, r)
        os.remove(os.path.join(self.cwd, ".zamix"))
        os.remove(os.path.join(self.home, ".zamix"))
        r = self.usage("c")
        self.assertEqual(r.out, self.note + "c ::: sysdir/c.zmx\n", r)

    def test_quoted_runs_keep_blanks_and_lose_the_quotes(self):
        for d in ("one", "two", "subdir"):
            os.makedirs(os.path.join(self.cwd, d))
        self.write("a.zmx", "zamix\n", where=os.path.join(self.cwd, "two"))
        self.write("b.zmx", "zamix\n", where=os.path.join(self.cwd, "subdir"))
        # The word is "one two": a path of two directories.
        self.startup(self.cwd, 'path   "one two" ignored\n')
        r = self.usage("a")
        self.assertEqual(r.out, self.note + "a ::: two/a.zmx\n", r)
        self.startup(self.cwd, 'path "sub"dir\n')
        r = self.usage("b")
        self.assertEqual(r.out, self.note + "b ::: subdir/b.zmx\n", r)

    def test_path_option_skips_the_startup_files(self):
        os.makedirs(os.path.join(self.cwd, "elsewhere"))
        self.write("c.zmx", "zamix\n")
        self.write("c.zmx", "zamix\n", where=os.path.join(self.cwd, "elsewhere"))
        self.startup(self.cwd, "path elsewhere\n")
        r = self.usage("-p", ".", "c")
        self.assertEqual(r.out, "c ::: c.zmx\n", r)
        r = self.usage("c")
        self.assertEqual(r.out, self.note + "c ::: elsewhere/c.zmx\n", r)

    def test_without_cad_home_the_lister_still_walks(self):
        self.write("c.zmx", "zamix\n")
        r = self.run_prog("zamixusage", ["c", "d"], env=self.env(CAD_HOME=None))
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.out, "d ::: <<not found>>\nc ::: c.zmx\n")


if __name__ == "__main__":
    unittest.main()
