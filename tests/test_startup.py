"""Start-up and shutdown of the real editor on the null display: the banner,
the command-line options with their messages and exit statuses, the choice
of the technology and its styles section, the start-up command files and
their order, the end of input and quit, and command logs read back."""

import os
import pwd
import re
import select
import shutil
import signal
import subprocess
import termios
import time
import unittest

from zamixtest import CAD, ZamixCase, program

SYS = os.path.join(CAD, "lib", "zamix", "sys")
USAGE = ("Usage:  zamix [-g gPort] [-d devType] [-m monType] [-i tabletPort] [-D] "
         "[-F objFile saveFile] [-T technology] [file]\n")
F_USAGE = '-F requires load and save file names, e.g., "-F zamix zamixsave"\n'


def has_user(name):
    try:
        pwd.getpwnam(name)
        return True
    except KeyError:
        return False


def scmos_text():
    with open(os.path.join(SYS, "scmos.tech27")) as f:
        return f.read()


def technology(name, styles="", version=True):
    """The default technology renamed, with extra lines at the head of its
    styles section, optionally without its version section."""
    text = scmos_text()
    text = re.sub(r"^tech\n(\s*)scmos\n", r"tech\n\g<1>%s\n" % name, text, count=1, flags=re.M)
    if styles:
        text = re.sub(r"^styles\n", "styles\n" + styles, text, count=1, flags=re.M)
    if not version:
        text = re.sub(r"^version\n.*?^end\n", "", text, count=1, flags=re.M | re.S)
    return text


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class Options(ZamixCase):

    def test_plain_start_and_quit(self):
        r = self.zamix(":echo running\n:quit\n")
        self.assertEqual(r.status, 0, r)
        self.assertTrue(r.out.startswith("\nZamix "), r)
        self.assertRegex(r.out, r"^\nZamix \S+ - Compiled on [^\n]+\.\n")
        self.assertIn('Using technology "scmos", version ', r.out)
        self.assertIn("running\n", r.out)
        self.assertEqual(r.err, "", r)

    def test_banner_and_version_command_agree(self):
        r = self.zamix(":version\n:quit\n")
        banner = re.search(r"Zamix (\S+) - Compiled on ([^\n]+)\.\n", r.out)
        version = re.search(r"Version (\S+)\.  Compiled on ([^\n]+)\.\n", r.out)
        self.assertTrue(banner and version, r)
        self.assertEqual(banner.groups(), version.groups())

    def test_script_lines_taken_as_they_come(self):
        # Tabs and control characters piped in are no line-editing keys.
        r = self.zamix(":echo a\tb\n:echo x\x01y\n:quit\n")
        self.assertEqual(r.status, 0, r)
        self.assertIn("\na b\nx\x01y\n", r.out)

    def test_end_of_input(self):
        r = self.zamix("")
        self.assertEqual(r.status, 1, r)
        self.assertIn("EOF encountered on input stream -- Zamix exiting.\n", r.err)

    def test_bad_options(self):
        cases = [
            (["-q"], "Unknown option: '-q'\n" + USAGE),
            (["-"], "Unknown option: '-'\n" + USAGE),
            (["cell", "-xyz"], "Unknown option: '-xyz'\n" + USAGE),
            (["-T"], "-T requires a following technology\n"),
            (["-T", "-x"], "Bad name after '-T' option: '-x'\n"),
            (["-T-x"], "Bad name after '-T' option: '-x'\n"),
            (["-m"], "-m requires a following monitor type\n"),
            (["-g"], "-g requires a following tty name\n"),
            (["-i"], "-i requires a following tty name\n"),
            (["-F"], "-F requires a following executable\n" + F_USAGE),
            (["-F", "zamix"], F_USAGE),
            (["-F", "zamix", "-x"], F_USAGE),
            (["-F", "-x", "save"], "Bad name after '-F' option: '-x'\n" + F_USAGE),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = self.zamix(":echo reached\n:quit\n", args=["-d", "NULL"] + args)
                self.assertEqual(r.status, 1, r)
                self.assertTrue(r.err.endswith(message), r)
                # Nothing of the start-up after the options ran.
                self.assertNotIn("Using NULL graphics device.", r.out, r)
                self.assertNotIn("reached", r.out, r)

    def test_display_type_needs_a_value(self):
        r = self.zamix("", args=["-d"])
        self.assertEqual(r.status, 1, r)
        self.assertTrue(r.err.endswith("-d requires a following display type\n"), r)

    def test_accepted_options(self):
        for args in (["-D"], ["-P"], ["-Pfoo"], ["-g", "/dev/tty1", "-i", "/dev/tty2"],
                     ["-g/dev/tty1"], ["-m", "std"], ["-mstd"], ["-dnull"], ["-Tscmos"],
                     ["-T", "scmos"], ["cell.zmx", "other"]):
            with self.subTest(args=args):
                r = self.zamix(":echo reached\n:quit\n", args=["-d", "NULL"] + args)
                self.assertEqual(r.status, 0, r)
                self.assertIn("reached\n", r.out)
                self.assertIn('Using technology "scmos"', r.out)

    def test_display_that_cannot_open(self):
        r = self.zamix(":quit\n", args=["-d", "XWIND"])
        self.assertEqual(r.status, 1, r)
        self.assertIn("The graphics display couldn't be correctly initialized.\n", r.err)
        self.assertNotIn("Using technology", r.out)

    @unittest.skipIf(has_user("cad"), "a user named cad exists here")
    def test_without_cad_home(self):
        r = self.zamix(":quit\n", env=self.env(CAD_HOME=None))
        self.assertEqual(r.status, 1, r)
        self.assertIn("Zamix ", r.out)
        self.assertEqual(
            r.err, "Could not find ~cad - Zamix unable to find its system startup files.\n")


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class Technology(ZamixCase):

    def test_named_technology_from_the_working_directory(self):
        self.write("mini.tech27", technology("mini"))
        r = self.zamix(":begin technology\n:quit\n", args=["-d", "NULL", "-T", "mini"])
        self.assertEqual(r.status, 0, r)
        self.assertIn('Using technology "mini", version 1.0.\n', r.out)
        # The command language knows the technology by the name asked for.
        self.write(".zamix", "define scm-echo-result #t\n")
        r = self.zamix(":begin technology\n:quit\n", args=["-d", "NULL", "-Tmini"])
        self.assertIn('"mini"\n', r.out)

    def test_without_version_section(self):
        self.write("bare.tech27", technology("bare", version=False))
        r = self.zamix(":quit\n", args=["-d", "NULL", "-T", "bare"])
        self.assertEqual(r.status, 0, r)
        self.assertIn('Using technology "bare"\n', r.out)
        self.assertNotIn("version", r.out.split("Using technology")[1].split("\n")[0])

    def test_technology_that_cannot_be_loaded(self):
        r = self.zamix(":echo reached\n:quit\n", args=["-d", "NULL", "-T", "nonesuch"])
        self.assertEqual(r.status, 1, r)
        self.assertIn("Could not find file 'nonesuch.tech27'", r.err)
        self.assertTrue(r.err.endswith('Cannot load technology "nonesuch"\n'), r)
        self.assertNotIn("reached", r.out)

    def test_broken_technology(self):
        self.write("broken.tech27", technology("broken", styles="\tnosuchlayer 3\n"))
        r = self.zamix(":quit\n", args=["-d", "NULL", "-T", "broken"])
        self.assertEqual(r.status, 1, r)
        self.assertIn("nosuchlayer", r.err)
        self.assertIn('Cannot load technology "broken"\n', r.err)

    def test_technology_recorded_in_the_first_named_cell(self):
        self.write("a.zmx", "zamix\ntech nonesuch\n")
        self.write("b.zmx", "zamix\ntech scmos\n")
        r = self.zamix(":quit\n", args=["-d", "NULL", "a.zmx", "b"])
        self.assertIn('Cannot load technology "nonesuch"\n', r.err)

    def test_styles_section_messages(self):
        styles = ("\tpoly 64\n\tpoly -1\n\tpoly 3 4\n\tpoly x\n"
                  "\tpoly 99999999999999999999\n\tmetal1 63\n")
        self.write("sty.tech27", technology("sty", styles=styles))
        r = self.zamix(":quit\n", args=["-d", "NULL", "-T", "sty"])
        self.assertEqual(r.status, 0, r)
        self.assertIn("\tInvalid style 64 for tile type poly\n", r.err)
        self.assertIn("\tInvalid style -1 for tile type poly\n", r.err)
        self.assertIn("\tInvalid style 99999999999999999999 for tile type poly\n", r.err)
        # Three words, and a style that is not a number: reported, accepted.
        self.assertEqual(r.err.count('\tBadly formed line in "style" section\n'), 2, r)
        self.assertIn('Using technology "sty"', r.out)

    def test_styles_name_keeps_49_characters(self):
        long_name = "s" * 60
        text = technology("longstyle").replace("styletype\tmos", "styletype\t" + long_name)
        self.write("longstyle.tech27", text)
        r = self.zamix(":quit\n", args=["-d", "NULL", "-T", "longstyle"])
        self.assertEqual(r.status, 1, r)
        self.assertIn('Couldn\'t open display styles file "%s.7bit.dstyle5"\n' % ("s" * 49),
                      r.err)

    def test_styles_name_chooses_the_display_files(self):
        # Without a styletype line the styles are "std".
        text = re.sub(r"^\tstyletype\tmos\n", "", technology("plain"), flags=re.M)
        self.write("plain.tech27", text)
        r = self.zamix(":quit\n", args=["-d", "NULL", "-T", "plain"])
        self.assertEqual(r.status, 1, r)
        self.assertIn('Couldn\'t open display styles file "std.7bit.dstyle5"\n', r.err)
        # With copies of the display files under that name it starts.
        for name in ("mos.7bit.dstyle5", "mos.7bit.std.cmap1"):
            shutil.copy(os.path.join(SYS, name), os.path.join(self.cwd, "std" + name[3:]))
        r = self.zamix(":quit\n", args=["-d", "NULL", "-T", "plain"])
        self.assertEqual(r.status, 0, r)


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class CommandFiles(ZamixCase):

    def cad_with_system_file(self, text):
        cad = os.path.join(self.tmp, "cad")
        shutil.copytree(os.path.join(CAD, "lib"), os.path.join(cad, "lib"))
        os.makedirs(os.path.join(cad, "flock"))
        self.write(".zamix", text, where=os.path.join(cad, "lib", "zamix", "sys"))
        return self.env(CAD_HOME=cad)

    def test_order_system_home_current_then_terminal(self):
        env = self.cad_with_system_file("echo from-system\nsetpoint\n")
        self.write(".zamix", "echo from-home\nsetpoint\n", where=self.home)
        self.write(".zamix", "echo from-cwd\nsetpoint\n")
        r = self.zamix(":echo from-stdin\n:quit\n", env=env)
        self.assertEqual(r.status, 0, r)
        found = [r.out.find(w) for w in ("from-system", "from-home", "from-cwd", "from-stdin")]
        self.assertTrue(0 <= found[0] < found[1] < found[2] < found[3], r)
        # The styles, colour map and cursors were loaded before.
        self.assertLess(r.out.find("Using technology"), found[0])
        # The commands of all three files run at the forced point.
        self.assertEqual(
            r.out.count("Point is at screen coordinates (100, 100) in window 0.\n"), 3, r)

    def test_failing_start_up_commands_do_not_stop_start_up(self):
        self.write(".zamix", "nosuchcommand\necho after-failure\n")
        r = self.zamix(":echo from-stdin\n:quit\n")
        self.assertEqual(r.status, 0, r)
        self.assertIn("Unknown command.", r.out + r.err)
        self.assertLess(r.out.find("after-failure"), r.out.find("from-stdin"))

    def test_quit_in_a_start_up_file(self):
        self.write(".zamix", "quit\necho not-reached\n")
        r = self.zamix(":echo not-reached-either\n")
        self.assertEqual(r.status, 0, r)
        self.assertNotIn("not-reached", r.out)

    def test_load_image_after_system_file(self):
        env = self.cad_with_system_file("echo from-system\n")
        self.write(".zamix", "echo from-home\n", where=self.home)
        r = self.zamix(":quit\n", args=["-d", "NULL", "-F", "zamix", "image"], env=env)
        self.assertEqual(r.status, 1, r)
        self.assertIn("from-system\n", r.out)
        self.assertIn("Saving load image in file 'image' ...", r.out)
        self.assertTrue(r.err.endswith("\nCannot save load image.\n"), r)
        self.assertNotIn("from-home", r.out)
        self.assertFalse(os.path.exists(os.path.join(self.cwd, "image")))

    def test_home_unset(self):
        self.write(".zamix", "echo from-cwd\n")
        r = self.zamix(":quit\n", env=self.env(HOME=None))
        self.assertEqual(r.status, 0, r)
        self.assertIn("from-cwd\n", r.out)

    def test_locks_removed_at_exit(self):
        cad = os.path.join(self.tmp, "cad")
        shutil.copytree(os.path.join(CAD, "lib"), os.path.join(cad, "lib"))
        os.makedirs(os.path.join(cad, "flock"))
        for stdin, status in ((":quit\n", 0), ("", 1)):
            with self.subTest(status=status):
                r = self.zamix(stdin, env=self.env(CAD_HOME=cad))
                self.assertEqual(r.status, status, r)
                self.assertEqual(os.listdir(os.path.join(cad, "flock")), [])


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class CommandLog(ZamixCase):
    """A log of typed commands, read back with source, repeats them word for
    word, also words the line splitter treats specially."""

    LINES = [
        "echo plain words",
        'echo "a b" \'c\' "x;y"',
        "echo ';' after",
        "echo ' ' blank",
        "echo x'' 'y",
        "echo it's here",
        "echo 12um (+ 1 2)",
        "echo a\\",
        "echo '\"' quote",
        "echo ''' single",
    ]

    def test_log_replays_the_same_words(self):
        typed = "".join(":%s\n" % line for line in self.LINES)
        stdin = (":logcommands log1\n" + typed + ":logcommands\n:echo =====\n"
                 ":source log1\n:echo =====\n:quit\n")
        r = self.zamix(stdin)
        self.assertEqual(r.status, 0, r)
        self.assertNotIn("Unparsable", r.out + r.err)
        parts = r.out.split("=====\n")
        self.assertEqual(len(parts), 3, r)
        first = parts[0][parts[0].find("plain words"):]
        self.assertEqual(first, parts[1], r)
        with open(os.path.join(self.cwd, "log1")) as f:
            log = f.read()
        self.assertIn(":setpoint 100 100\n:echo plain words\n", log)
        self.assertIn(":echo ';' after\n", log)
        self.assertIn(":echo \"a b\" c \"x;y\"\n", log)


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class Terminal(ZamixCase):
    """On a terminal: single-character mode while the editor runs, and the
    terminal's own settings back on every way out."""

    def start(self, args, env=None):
        self.master, self.slave = os.openpty()
        self.before = termios.tcgetattr(self.slave)
        self.output = b""
        self.proc = subprocess.Popen(
            [program("zamix")] + list(args), stdin=self.slave, stdout=self.slave,
            stderr=self.slave, env=env or self.env(TERM="dumb"), cwd=self.cwd)

    def finish(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        os.close(self.master)
        os.close(self.slave)

    def read_until(self, pattern, timeout=30.0):
        deadline = time.time() + timeout
        while not re.search(pattern, self.output):
            if time.time() > deadline:
                raise AssertionError("no %r in %r" % (pattern, self.output))
            ready, _, _ = select.select([self.master], [], [], 0.1)
            if ready:
                self.output += os.read(self.master, 4096)

    def wait(self):
        deadline = time.time() + 30.0
        while self.proc.poll() is None:
            if time.time() > deadline:
                raise AssertionError("still running: %r" % self.output)
            ready, _, _ = select.select([self.master], [], [], 0.1)
            if ready:
                self.output += os.read(self.master, 4096)
        return self.proc.returncode

    def test_single_character_mode_and_back_after_quit(self):
        self.start(["-d", "NULL"])
        try:
            self.read_until(rb"Using technology[^\n]*\n(.|\n)*>")
            lflag = termios.tcgetattr(self.slave)[3]
            self.assertFalse(lflag & (termios.ICANON | termios.ECHO))
            os.write(self.master, b":quit\r")
            self.assertEqual(self.wait(), 0, self.output)
            self.assertEqual(termios.tcgetattr(self.slave), self.before)
        finally:
            self.finish()

    def test_terminate_signal_ends_with_status_1(self):
        cad = os.path.join(self.tmp, "cad")
        shutil.copytree(os.path.join(CAD, "lib"), os.path.join(cad, "lib"))
        os.makedirs(os.path.join(cad, "flock"))
        self.start(["-d", "NULL"], env=self.env(TERM="dumb", CAD_HOME=cad))
        try:
            self.read_until(rb"Using technology[^\n]*\n(.|\n)*>")
            self.proc.send_signal(signal.SIGTERM)
            self.assertEqual(self.wait(), 1, self.output)
        finally:
            self.finish()

    def test_terminal_back_after_failures(self):
        for args in (["-d", "NULL", "-q"], ["-d", "NULL", "-T", "nonesuch"], ["-d", "sun"]):
            with self.subTest(args=args):
                self.start(args)
                try:
                    self.assertEqual(self.wait(), 1, self.output)
                    self.assertEqual(termios.tcgetattr(self.slave), self.before)
                finally:
                    self.finish()


if __name__ == "__main__":
    unittest.main()
