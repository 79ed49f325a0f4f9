"""Helpers for program-level tests: run the real programs of the build's CAD
tree as a user would, in a fresh temporary HOME and working directory."""

import os
import resource
import shutil
import signal
import subprocess
import tempfile
import unittest

CAD = os.environ.get("ZAMIX_CAD") or os.path.join(
    os.path.dirname(__file__), "..", "build", "cad")
BIN = os.path.join(CAD, "bin")
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def program(name):
    return os.path.join(BIN, name)


class Result:
    def __init__(self, proc):
        self.status = proc.returncode
        self.out = proc.stdout
        self.err = proc.stderr

    def __repr__(self):
        return "status %r\n--- stdout\n%s--- stderr\n%s" % (
            self.status, self.out, self.err)


class ZamixCase(unittest.TestCase):
    """Each test gets an empty HOME and working directory."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="zamixtest-")
        self.home = os.path.join(self.tmp, "home")
        self.cwd = os.path.join(self.tmp, "work")
        os.makedirs(self.home)
        os.makedirs(self.cwd)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def env(self, **extra):
        env = {
            "PATH": "/usr/bin:/bin",
            "HOME": self.home,
            "CAD_HOME": CAD,
            "USER": os.environ.get("USER", "tester"),
            "LANG": "C",
        }
        for k, v in extra.items():
            if v is None:
                env.pop(k, None)
            else:
                env[k] = v
        return env

    def write(self, name, text, where=None):
        path = os.path.join(where or self.cwd, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        return path

    def run_prog(self, name, args=(), stdin="", env=None, timeout=60, cwd=None,
                 preexec_fn=None):
        proc = subprocess.run(
            [program(name)] + list(args), input=stdin, capture_output=True,
            text=True, env=env or self.env(), cwd=cwd or self.cwd,
            timeout=timeout, preexec_fn=preexec_fn)
        return Result(proc)

    def zamix(self, stdin="", args=("-d", "NULL"), **kw):
        """The editor on the null display with commands on standard input."""
        return self.run_prog("zamix", list(args), stdin=stdin, **kw)

    def zamix_file_limit(self, stdin, max_bytes, args=("-d", "NULL")):
        """The editor able to write no file larger than max_bytes, as on a
        disk that fills part way."""
        def limit():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (max_bytes, max_bytes))
        return self.run_prog("zamix", args, stdin=stdin, timeout=120, preexec_fn=limit)


def read_until(stream, text):
    """What a pipe gives until text has come."""
    seen = b""
    while text not in seen:
        chunk = os.read(stream.fileno(), 4096)
        assert chunk, "the pipe closed before %r: %r" % (text, seen)
        seen += chunk
    return seen
