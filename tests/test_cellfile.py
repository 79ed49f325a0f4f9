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


if __name__ == "__main__":
    unittest.main()
