"""Runs one of the KLayout benchmark scripts in batch mode, where KLayout is
installed, and returns the times it wrote as JSON (None without KLayout)."""
import json
import os
import shutil
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))


def run_klayout(script, tmp, defines):
    klayout = shutil.which("klayout")
    if klayout is None:
        print("klayout not found: no comparison")
        return None
    out = os.path.join(tmp, "klayout.json")
    args = [klayout, "-b"]
    for name, value in list(defines.items()) + [("out", out)]:
        args += ["-rd", "%s=%s" % (name, value)]
    subprocess.run(args + ["-r", os.path.join(HERE, script)], check=True)
    with open(out) as f:
        return json.load(f)
