"""The text layer's main loop on a real process: the terminal (in tmux, with
a job-control shell around the program), the prompt, line editing, the
signals, and the same loop with standard input piped in."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import termios
import time
import unittest

TXTEST = os.environ.get("TXTEST") or os.path.join(
    os.environ.get("ZAMIX_BUILD", "build"), "tests-bin", "txtest")
TMUX = shutil.which("tmux")
BASH = shutil.which("bash")


class Pane:
    """One tmux session running an interactive bash, on its own server."""

    count = 0

    def __init__(self, tmp):
        Pane.count += 1
        self.sock = "txtest-%d-%d" % (os.getpid(), Pane.count)
        env = {"PATH": "/usr/bin:/bin", "HOME": tmp, "TERM": "xterm", "LANG": "C"}
        shell = "env PS1='$ ' %s --norc --noprofile -i" % BASH
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", "120", "-y", "40",
                  shell, env=env)
        try:
            self.wait_for(r"^\$ ?$")
        except Exception:
            self.close()
            raise

    def tmux(self, *args, env=None):
        return subprocess.run([TMUX, "-L", self.sock] + list(args), env=env,
                              capture_output=True, text=True, check=True).stdout

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "0", *keys)

    def type(self, text):
        self.tmux("send-keys", "-t", "0", "-l", text)

    def line(self, text):
        self.type(text)
        self.keys("Enter")

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "0")

    def lines(self):
        return [l.rstrip() for l in self.screen().rstrip("\n").split("\n")]

    def wait_for(self, pattern, timeout=15.0):
        deadline = time.time() + timeout
        while True:
            screen = self.screen()
            m = re.search(pattern, screen, re.M)
            if m:
                return m
            if time.time() > deadline:
                raise AssertionError("no %r on the screen:\n%s" % (pattern, screen))
            time.sleep(0.05)

    def last_line(self):
        lines = [l for l in self.lines() if l != ""]
        return lines[-1] if lines else ""

    def wait_last_line(self, text, timeout=15.0):
        deadline = time.time() + timeout
        while self.last_line() != text:
            if time.time() > deadline:
                raise AssertionError("last line is not %r:\n%s" % (text, self.screen()))
            time.sleep(0.05)

    def lflag(self):
        tty = self.tmux("display", "-p", "-t", "0", "#{pane_tty}").strip()
        fd = os.open(tty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            return termios.tcgetattr(fd)[3]
        finally:
            os.close(fd)

    def start(self, *args):
        self.line(" ".join([TXTEST] + list(args)))
        pid = int(self.wait_for(r"txtest ready pid (\d+)").group(1))
        self.wait_last_line(">")
        return pid

    def status(self):
        """The exit status of the program, asked of the shell."""
        self.line("echo status=$?")
        return int(self.wait_for(r"^status=(\d+)$").group(1))

    def close(self):
        subprocess.run([TMUX, "-L", self.sock, "kill-server"], capture_output=True)
        sock = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"),
                            "tmux-%d" % os.getuid(), self.sock)
        if os.path.exists(sock):
            os.unlink(sock)


@unittest.skipUnless(TMUX and BASH and os.path.exists(TXTEST), "needs tmux, bash and txtest")
class Terminal(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="txpty-")
        self.pane = Pane(self.tmp)

    def tearDown(self):
        self.pane.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_prompt_single_character_mode_and_messages(self):
        p = self.pane
        p.start()
        lflag = p.lflag()
        self.assertFalse(lflag & termios.ICANON)
        self.assertFalse(lflag & termios.ECHO)
        self.assertTrue(lflag & termios.ISIG)

        # One key, no Return: handled at once; the message takes the
        # prompt's place and the prompt comes back after it.
        p.type("q")
        p.wait_for(r"^Unknown macro or short command: 'q'$")
        p.wait_last_line(">")

        # An empty Return shows the prompt character and a newline.
        before = p.lines().count(">")
        p.keys("Enter")
        deadline = time.time() + 10
        while p.lines().count(">") < before + 1 and time.time() < deadline:
            time.sleep(0.05)
        self.assertGreaterEqual(p.lines().count(">"), before + 1, p.screen())

        # A message printed while the prompt is up.
        p.line(":later 1 async message")
        p.wait_for(r"^async message$")
        p.wait_last_line(">")

        p.line(":quit")
        p.wait_last_line("$")
        self.assertEqual(p.status(), 0)

    def test_readline_history_and_preset_text(self):
        p = self.pane
        p.start()
        p.line(":echo hello")
        p.wait_for(r"^:echo hello$")
        p.wait_for(r"^hello$")
        # The previous line comes back with the up arrow.
        p.type(":")
        p.keys("Up", "Enter")
        deadline = time.time() + 10
        while p.lines().count("hello") < 2 and time.time() < deadline:
            time.sleep(0.05)
        self.assertEqual(p.lines().count("hello"), 2, p.screen())
        # Typed lines are kept, up to a bound.
        p.line(":history")
        p.wait_for(r"^history 3 of at most 500$")

        # An interactive macro offers its text for editing after ":".
        p.line(":imacro y echo pre")
        p.wait_last_line(">")
        p.type("y")
        p.wait_for(r"^:echo pre$")
        p.line("fix")
        p.wait_for(r"^prefix$")

        # After ':' and a line, '.' repeats it.
        p.type(".")
        deadline = time.time() + 10
        while p.lines().count("prefix") < 2 and time.time() < deadline:
            time.sleep(0.05)
        self.assertEqual(p.lines().count("prefix"), 2, p.screen())

        # Back in single-character mode after the line.
        self.assertFalse(p.lflag() & termios.ICANON)

    def test_own_line_editor(self):
        p = self.pane
        p.start()
        p.line(":getline")
        p.wait_for(r"^answer:\s*$")
        p.type("ab\tc")
        p.keys("Enter")
        p.wait_for(r"^got \[ab      c\]$")

        p.line(":getline")
        p.type("abc")
        p.keys("BSpace", "Enter")
        p.wait_for(r"^got \[ab\]$")

        p.line(":getline")
        p.type("abc")
        p.keys("C-u")
        p.line("d")
        p.wait_for(r"^got \[d\]$")

    def test_suspend_and_continue(self):
        p = self.pane
        pid = p.start()

        # Ctrl-Z: the terminal gets its settings back, the program stops.
        p.keys("C-z")
        p.wait_for(r"Stopped")
        p.wait_last_line("$")
        p.line("fg")
        # Continued: single-character mode again, the prompt shown again.
        p.wait_last_line(">")
        self.assertFalse(p.lflag() & termios.ICANON)
        p.type("q")
        p.wait_for(r"^Unknown macro or short command: 'q'$")

        # The same with the signal sent from outside.
        os.kill(pid, signal.SIGTSTP)
        deadline = time.time() + 10
        while p.screen().count("Stopped") < 2 and time.time() < deadline:
            time.sleep(0.05)
        self.assertEqual(p.screen().count("Stopped"), 2, p.screen())
        p.line("fg")
        p.wait_last_line(">")
        self.assertFalse(p.lflag() & termios.ICANON)
        p.line(":echo alive")
        p.wait_for(r"^alive$")

        # Suspended while a command line is typed: the line is shown again
        # and the typing goes on.
        p.type(":echo par")
        p.wait_for(r"^:echo par$")
        p.keys("C-z")
        deadline = time.time() + 10
        while p.screen().count("Stopped") < 3 and time.time() < deadline:
            time.sleep(0.05)
        p.line("fg")
        p.wait_last_line(":echo par")
        p.line("tial")
        p.wait_for(r"^partial$")

    def test_with_D_input_does_not_interrupt_the_background_check(self):
        p = self.pane
        p.start("-D")
        p.line(":drc 150")
        p.wait_last_line("]")
        p.line(":echo typed during the check")
        p.wait_for(r"^typed during the check$", timeout=20)
        lines = p.lines()
        self.assertLess(lines.index("drc done"), lines.index("typed during the check"),
                        p.screen())

    def test_window_size_change_ends_the_wait_and_redraws(self):
        p = self.pane
        pid = p.start()
        os.kill(pid, signal.SIGWINCH)
        time.sleep(0.3)
        p.line(":resizes")
        p.wait_for(r"^resizes 1$")

    def test_interrupt(self):
        p = self.pane
        p.start()
        p.line(":spin 20")
        p.wait_for(r"^spinning$")
        p.keys("C-c")
        p.wait_for(r"^spin interrupted$", timeout=5)
        p.wait_last_line(">")
        # An interrupt given while idle is forgotten.
        p.keys("C-c")
        time.sleep(0.3)
        p.line(":spin 1")
        p.wait_for(r"^spin done$")

    def test_terminate_saves_and_exits_with_status_1(self):
        p = self.pane
        # While idle, during a long operation, and while reading a line
        # with either editor.
        for setup in (None, ":spin 20", ":getline", ":partial line"):
            pid = p.start()
            if setup == ":partial line":
                p.type(setup)
                p.wait_for(r"^:partial line$")
            elif setup:
                p.line(setup)
                p.wait_for(r"^(spinning|answer:)\s*$")
            os.kill(pid, signal.SIGTERM)
            p.wait_for(r"\[emergency save\]")
            p.wait_last_line("$")
            self.assertEqual(p.status(), 1)
            if setup == ":spin 20":
                self.assertIn("spin interrupted", p.screen())
            # The emergency exit leaves the terminal as it was.
            p.line("stty sane; clear")
            p.wait_last_line("$")

    def test_background_check_prompt_and_input_interrupting_it(self):
        p = self.pane
        p.start()
        p.line(":drc 300")
        p.wait_last_line("]")
        started = time.time()
        p.line(":echo typed during the check")
        p.wait_for(r"^typed during the check$")
        self.assertLess(time.time() - started, 2.5)
        # The check goes on afterwards and ends with the ordinary prompt.
        p.wait_for(r"^drc done$", timeout=20)
        p.wait_last_line(">")


@unittest.skipUnless(os.path.exists(TXTEST), "needs txtest")
class Piped(unittest.TestCase):

    def env(self):
        return {"PATH": "/usr/bin:/bin", "HOME": tempfile.gettempdir(), "LANG": "C"}

    def run_txtest(self, stdin, args=()):
        return subprocess.run([TXTEST] + list(args), input=stdin, capture_output=True,
                              text=True, env=self.env(), timeout=60)

    def test_script_piped_in(self):
        r = self.run_txtest(":echo one; echo two\nq\n\n:err oops\n")
        self.assertEqual(r.returncode, 1, r)
        self.assertEqual(r.stdout, "txtest ready pid %s\none\ntwo\n"
                         % r.stdout.split()[3])
        self.assertNotIn("\b", r.stdout)
        self.assertEqual(r.stderr, "Unknown macro or short command: 'q'\noops\n"
                         "EOF encountered on input stream -- Zamix exiting.\n")

    def test_piped_lines_are_not_kept_for_recall(self):
        r = self.run_txtest(":echo one\n:echo two\n:history\n")
        self.assertIn("two\nhistory 0 of at most -1\n", r.stdout)

    def test_missing_pager(self):
        r = self.run_txtest(":more\n:more\n")
        self.assertEqual(r.stderr.count("Couldn't execute /usr/vorn/more to filter output.\n"),
                         1, r)
        self.assertEqual(r.stdout.count("paged line 2\n"), 2, r)

    def start(self, args=()):
        proc = subprocess.Popen([TXTEST] + list(args), stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True, env=self.env())
        self.assertTrue(proc.stdout.readline().startswith("txtest ready"))
        return proc

    def test_signals_with_input_piped(self):
        proc = self.start()
        proc.stdin.write(":spin 20\n")
        proc.stdin.flush()
        self.assertEqual(proc.stdout.readline(), "spinning\n")
        proc.send_signal(signal.SIGINT)
        self.assertEqual(proc.stdout.readline(), "spin interrupted\n")
        # Idle, waiting for input that does not come.
        proc.send_signal(signal.SIGTERM)
        out, err = proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(err, "[emergency save]\n")

    def test_broken_pipe_ends_the_program_only_with_D(self):
        for args, expect in (((), 1), (("-D",), -signal.SIGPIPE)):
            proc = self.start(args)
            proc.stdout.close()
            proc.stdin.write(":echo into a closed pipe\n:echo again\n")
            proc.stdin.close()
            proc.wait(timeout=30)
            proc.stderr.close()
            self.assertEqual(proc.returncode, expect, args)


if __name__ == "__main__":
    unittest.main()
