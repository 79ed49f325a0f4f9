"""Command input that must neither hang nor change meaning, on the real
editor (null display): standard input closed, command files with NUL bytes
and with a line that never ends, and the signals that must still reach the
program while it reads them."""

import os
import signal
import subprocess
import time
import unittest

from zamixtest import ZamixCase, program

EOF_MESSAGE = "EOF encountered on input stream -- Zamix exiting.\n"


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class CommandInput(ZamixCase):

    def start(self, stdin=subprocess.PIPE, **kw):
        proc = subprocess.Popen(
            [program("zamix"), "-d", "NULL"], stdin=stdin, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, text=True, env=self.env(), cwd=self.cwd, **kw)
        # A program that hangs is ended when the test is over.
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        return proc

    def test_closed_standard_input_is_the_end_of_input(self):
        # select() fails on a closed descriptor at once: it must not be
        # waited on again and again.
        proc = self.start(stdin=None, preexec_fn=lambda: os.close(0))
        out, err = proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 1, err)
        self.assertTrue(err.endswith(EOF_MESSAGE), err)
        self.assertNotIn("Bad file descriptor", err)

    def test_nul_byte_in_a_command_file_line(self):
        with open(os.path.join(self.cwd, "nul.cmd"), "wb") as f:
            f.write(b"echo first\necho nul\0byte\necho second\n")
        res = self.zamix(stdin=":source nul.cmd\n")
        self.assertIn("first\nnul\nsecond\n", res.out)
        self.assertNotIn("truncated", res.out + res.err)

    def test_signals_reach_a_command_file_line_without_end(self):
        # /dev/zero is one line without end: the interrupt stops reading it
        # (the next typed command runs), and the terminate signal ends the
        # program at once.
        proc = self.start_reading_zeros(":echo after\n:quit\n")
        # An interrupt given before the file is read is forgotten: give one
        # until the program is done.
        deadline = time.time() + 20
        while proc.poll() is None and time.time() < deadline:
            proc.send_signal(signal.SIGINT)
            time.sleep(0.3)
        out, err = proc.communicate(timeout=10)
        self.assertEqual(proc.returncode, 0, err)
        self.assertIn("[Read-in of command file aborted]\nafter\n", out)

        # The terminate signal writes the modified cell first.
        proc = self.start_reading_zeros(first=":box 0 0 5 5\n:paint m1\n")
        time.sleep(0.3)
        proc.send_signal(signal.SIGTERM)
        out, err = proc.communicate(timeout=20)
        self.assertEqual(proc.returncode, 1, err)
        self.assertTrue(os.path.exists(os.path.join(self.cwd, "(UNNAMED).save.zmx")),
                        os.listdir(self.cwd))

    def start_reading_zeros(self, then="", first=""):
        """The editor, once its signal handlers are in place (and the first
        commands have run), reading /dev/zero as a command file, with more
        commands waiting."""
        proc = self.start()
        proc.stdin.write(first + ":echo ready\n:source /dev/zero\n" + then)
        proc.stdin.flush()
        while proc.stdout.readline() not in ("ready\n", ""):
            pass
        return proc


if __name__ == "__main__":
    unittest.main()
