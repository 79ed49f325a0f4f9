"""The simulator link in the real editor (null display).

Against a scripted fake simulator (a program the test writes, named by the
RSIM variable, that logs what it receives and answers as its scenario
says): the prompt learnt from its first output in its variants, the
has_coords question, the lines sent for the selected nodes, replies split
across reads, unknown nodes, value labels, replies longer than the
buffers, the interactive dialogue, simulators that cannot start, die, stop
reading or hang.

Against our own switch-level simulator (the default program of the CAD
tree): an inverter chain through a parent cell and a NAND gate drawn in
scmos, extracted, converted to a netlist with tests/ext2sim.py and
simulated: the inputs set with simcmd on the selected input paint, the
rsim tool's value labels on each node against the truth tables, and the
names getnode prints against the names the extraction files give each
net, a via selected alone over a poly or diffusion contact among them."""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import unittest

from extnet import hier_netlist
from zamixtest import Tmux, ZamixCase, program

BANNER_END = "Scalable CMOS: two wells, one poly, three metals (lambda rules)\n"
CLOSED = "flock_close_wlist called.\n"
BE_SURE = "Be sure your sim file matches the root cell of this window.\n"
ESCAPE = 'Type "q" to quit simulator or "." to escape back to Zamix.\n'
START_HELP = ("The simulator must be running before this command can be executed.  To do\n"
              "this enter the command \"rsim <options> <filename>\".  To escape back to\n"
              "Zamix enter \".\" in response to the simulator prompt.\n")
NOT_STARTED = "You must first start the simulator by using the rsim command.\n"
EXT2SIM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ext2sim.py")

# The fake simulator: logs its arguments, every line it reads and every
# signal; writes its banner and, for each line, the reply of the first
# scenario entry whose prefix the line begins with (its words joined by
# single blanks).  A reply is a list of texts written at once, pauses
# (numbers, in seconds) and actions.  At the end of its input it waits a
# while for the hang-up that follows.
FAKE = r'''#!/usr/bin/python3
import json, os, signal, sys, time
sc = json.load(open(os.environ["FAKESIM"]))
# Unbuffered appends: a signal handler may log while the main loop is in
# the middle of a write of its own.
class Log:
    fd = os.open(sc["log"], os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
    def write(self, text):
        os.write(self.fd, text.encode())
log = Log()
log.write("argv " + json.dumps(sys.argv) + "\n")
def handler(name, action):
    def h(sig, frame):
        log.write("signal " + name + "\n")
        if action == "exit":
            sys.exit(0)
    return h
signal.signal(signal.SIGINT, handler("INT", sc.get("int", "log")))
signal.signal(signal.SIGHUP, handler("HUP", sc.get("hup", "exit")))
out = sys.stdout.buffer
def send(parts):
    for p in parts:
        if isinstance(p, (int, float)):
            time.sleep(p)
        elif p == "EXIT":
            sys.exit(0)
        elif p == "HANG":
            while True:
                time.sleep(1)
        elif p == "CLOSEIN":
            os.close(0)
        else:
            out.write(p.encode())
            out.flush()
send(sc["banner"])
while True:
    line = sys.stdin.buffer.readline()
    if not line:
        log.write("eof\n")
        time.sleep(5)
        break
    text = line.decode().rstrip("\n")
    log.write("got " + json.dumps(text) + "\n")
    words = " ".join(text.split())
    for prefix, parts in sc["replies"]:
        if words.startswith(prefix):
            send(parts)
            break
'''

# A cell for the fake: a poly wire "in", a metal1 wire "out", an unlabelled
# metal1 wire, and an n-transistor whose gate is "g" between diffusions
# "src" and "drn".
FLAT = ["box 0 0 2 10", "paint poly", "box 0 8 2 10", "label in",
        "box 10 0 14 10", "paint m1", "box 10 8 14 10", "label out",
        "box 20 0 24 10", "paint m1",
        "box 30 0 40 4", "paint ndiff", "box 34 -3 36 7", "paint poly",
        "box 34 5 36 7", "label g", "box 30 0 32 4", "label src", "box 38 0 40 4", "label drn"]


def select(box, layer=""):
    return ["box %d %d %d %d" % box, ("select area " + layer).strip()]


IN, OUT, BARE = (0, 0, 2, 10), (10, 0, 14, 10), (20, 0, 24, 10)
SRC, GATE = (30, 0, 32, 4), (34, 5, 36, 7)


class SimCase(ZamixCase):

    def setUp(self):
        super().setUp()
        if not os.path.exists(program("zamix")):
            self.skipTest("the editor is not built")

    def editor(self, lines, env=None, args=()):
        """Commands (":" added to each but the lines of a dialogue, which
        begin with "> "), then quit; standard output after the banner."""
        text = "".join((l[2:] if l.startswith("> ") else ":" + l) + "\n" for l in lines)
        r = self.zamix(text + ":quit\n", env=env or self.env(),
                       args=("-d", "NULL") + tuple(args))
        self.assertIn(BANNER_END, r.out, r)
        r.after = r.out.split(BANNER_END, 1)[1]
        return r

    def labels(self, text):
        """The value labels "what" listed after each "select area"."""
        return re.findall(r'"(RSIM=.)" is attached to space', text)


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class FakeSimulator(SimCase):

    def setUp(self):
        super().setUp()
        self.fake = self.write("fakesim", FAKE)
        os.chmod(self.fake, 0o755)
        self.log_path = os.path.join(self.tmp, "log")
        r = self.editor(FLAT + ["save flat"])
        self.assertEqual(r.status, 0, r)

    def scenario(self, banner, replies, **extra):
        sc = dict(banner=banner, replies=replies, log=self.log_path, **extra)
        path = self.write("scenario.json", json.dumps(sc), where=self.tmp)
        if os.path.exists(self.log_path):
            os.remove(self.log_path)
        return self.env(RSIM=self.fake, FAKESIM=path)

    def log(self):
        with open(self.log_path) as f:
            return f.read().split("\n")[:-1]

    def got(self):
        return [json.loads(l[4:]) for l in self.log() if l.startswith("got ")]

    def test_prompt_variants_and_the_first_contact(self):
        # The banner in pieces, the prompt at the end of a later piece; a
        # chunk ending in "> " after more than 31 characters is no prompt,
        # nor is ">" alone; text before the prompt on its line is part of it.
        cases = [
            (["fake 1.0\n", 0.2, "loading\n", 0.2, "ready\nfake> "], "fake> ",
             "fake 1.0\nloading\nready\n"),
            (["x" * 40 + "> ", 0.2, "a>", 0.2, "\nok> "], "ok> ", "x" * 40 + "> a>\n"),
            (["(3) sim> "], "(3) sim> ", ""),
        ]
        for banner, prompt, shown in cases:
            with self.subTest(prompt=prompt):
                env = self.scenario(banner, [["has_coords", ["NO\n", prompt]],
                                             ["", ["done\n", prompt]]])
                r = self.editor(["load flat", "startrsim -x x.sim"] + select(IN, "poly") +
                                ["simcmd s 10"], env=env)
                self.assertEqual(r.after, "File locking is active.\n" + BE_SURE + shown +
                                 "done\n", r)
                self.assertEqual(self.got(), ["has_coords", "s 10  "])
                self.assertEqual(json.loads(self.log()[0][5:])[1:], ["-x", "x.sim"])

    def test_lines_sent_for_the_selected_nodes(self):
        env = self.scenario(["fake> "], [["has_coords", ["NO\nfake> "]], ["", ["fake> "]]])
        r = self.editor(["load flat", "startrsim x.sim"] + select(IN, "poly") +
                        ["simcmd h a b"] + select((10, 0, 24, 10), "m1") +
                        ["simcmd an", "getnode", "simcmd path", "simcmd zz 1"], env=env)
        got = self.got()
        self.assertEqual(got[:2], ["has_coords", "h a b  in"])
        # Two nodes, newest first; a generated name goes without its '#',
        # and getnode prints it whole.
        bare = re.search(r"node name : (\S+#)\n", r.after).group(1)
        self.assertEqual(sorted(got[2:4]), sorted(["analyzer  out", "analyzer  " + bare[:-1]]))
        self.assertEqual(sorted(got[4:6]), sorted(["path  out", "path  " + bare[:-1]]))
        # A word that names no node command is sent once, without names.
        self.assertEqual(got[6:], ["zz 1  "])
        # Whatever changes the selection makes the list be found again: the
        # names of deleted paint are never used.
        r = self.editor(["load flat", "startrsim x.sim"] + select(IN, "poly") +
                        ["getnode", "delete", "getnode", "tool rsim", "pushbutton middle down"],
                        env=env)
        self.assertIn("node name : in\nYou must select paint (not a cell) to use getnode.\n"
                      "You must select paint (rather than a cell) to use Rsim on the selection.\n",
                      r.after)

    def test_values_unknown_nodes_and_split_replies(self):
        # The answer for "in" comes in pieces that split the line, the time
        # line and the prompt; "out" is unknown to the simulator.
        env = self.scenario(["fake> "], [
            ["has_coords", ["NO\nfake> "]],
            ["d in", ["in", 0.1, "=1\nti", 0.1, "me = 3\nfa", 0.1, "ke> "]],
            ["d out", ["time = 3\nnot here\nfake> "]],
            ["d ", ["x=X\ntime = 3\nfake> "]],
        ])
        r = self.editor(["load flat", "startrsim x.sim"] + select((0, 0, 24, 10)) +
                        ["tool rsim", "pushbutton middle down", "select area", "what",
                         "save saved"], env=env)
        self.assertIn("x=X\n", r.after)
        self.assertIn("in=1\n", r.after)
        self.assertIn("out not recognized in sim file\n", r.after)
        self.assertNotIn("not here", r.after)
        self.assertEqual(r.after.count("time = 3\n"), 1, r)
        self.assertTrue(r.after.index("time = 3\n") > r.after.index("in=1\n"))
        self.assertEqual(sorted(self.labels(r.after)), ["RSIM=1", "RSIM=X"])
        # Saving removes them first; and they never made the cell modified.
        with open(os.path.join(self.cwd, "saved.zmx")) as f:
            self.assertNotIn("RSIM", f.read())
        r = self.editor(["load flat", "startrsim x.sim"] + select((0, 0, 2, 10)) +
                        ["tool rsim", "pushbutton middle down"], env=env)
        self.assertNotIn("modified", r.out + r.err)

    def test_coordinate_names_when_the_simulator_has_them(self):
        env = self.scenario(["fake> "], [
            ["has_coords", ["YES, positions known\nfake> "]],
            ["d @=s", ["drain=0\ntime = 1\nfake> "]],
            ["d @=g", ["gate=1\ntime = 1\nfake> "]],
        ])
        r = self.editor(["load flat", "startrsim x.sim"] + select(SRC, "ndiff") +
                        ["getnode", "getnode fast", "tool rsim", "pushbutton middle down"] +
                        select(GATE, "poly") + ["getnode fast", "pushbutton middle down"] +
                        ["select area", "what"], env=env)
        # The source and the gate of the transistor at (34, 0), in root
        # coordinates, without a '#'.
        self.assertIn("node name : src\nshort node name : @=s34,0\n", r.after)
        self.assertIn("short node name : @=g34,0\n", r.after)
        self.assertEqual(self.got(), ["has_coords", "d @=s34,0", "d @=g34,0"])
        self.assertIn("drain=0\n", r.after)
        self.assertEqual(self.labels(r.after), ["RSIM=1"])

    def test_replies_longer_than_the_buffers(self):
        many = "".join("line %03d %s\n" % (i, "y" * 90) for i in range(200))
        env = self.scenario(["fake> "], [
            ["has_coords", ["NO\nfake> "]],
            ["big", [many, "fake> "]],
            ["d in", ["z" * 300, 0.2, "z\nmore\nfake> "]],
            ["d ", ["out=1\ntime = 2\nfake> "]],
        ])
        r = self.editor(["load flat", "startrsim x.sim", "simcmd big"] + select(IN, "poly") +
                        ["simcmd d"] + select(OUT, "m1") + ["simcmd d"], env=env)
        self.assertIn(many, r.after)
        # The line too long fails its exchange; the next one starts after
        # that reply.
        self.assertIn("Error in SimGetReplyLine  -- Rsim line longer than 256 chars\n"
                      "out=1\ntime = 2\n", r.after)
        self.assertNotIn("more", r.after)

    def test_the_interactive_dialogue(self):
        env = self.scenario(["fake ", 0.2, "here\nfake> "], [
            ["has_coords", ["NO\nfake> "]],
            ["hello", ["world\nfake> "]],
            ["", ["?\nfake> "]],
        ])
        r = self.editor(["rsim sim.file", "> hello", "> ", "> .", "rsim", "> .", "rsim",
                         "> q", "rsim", "simcmd h"], env=env)
        # The typed characters are echoed; after "." the prompt comes at
        # once; "q" ends the simulator without a word.
        self.assertEqual(r.after, BE_SURE + ESCAPE + "fake here\n"
                         "fake> hello\nworld\nfake> \n?\nfake> .\n" + ESCAPE + "fake> .\n" +
                         ESCAPE + "fake> q\nusage: rsim [options] file\n" + NOT_STARTED, r)
        self.assertEqual(self.got(), ["has_coords", "hello", ""])
        self.assertEqual(json.loads(self.log()[0][5:])[1:], ["sim.file"])
        self.assertIn("signal HUP", self.log())
        # The end of input in the dialogue goes back to the editor, which
        # ends there: nothing more is sent.
        os.remove(self.log_path)
        r = self.zamix(":rsim sim.file\nhello\n", env=env, timeout=30)
        self.assertIn("world\n", r.out)
        self.assertEqual(self.got(), ["has_coords", "hello"])

    def test_simulators_that_cannot_start_or_die(self):
        plain = self.write("plain", "not a program\n")
        cases = [
            # Not executable: refused before any fork.
            (lambda: self.env(RSIM=plain), [], "can not execute '%s'\n" % plain),
            # Executable but no program: the child ends with status 5 before
            # it says anything.
            (lambda: self.env(RSIM=self.tmp), [], "<Simulator is dead>\n"),
            # It writes, but never a prompt, and ends.
            (lambda: self.scenario(["starting\n", "EXIT"], []), [],
             BE_SURE + "starting\n<Simulator is dead>\n"),
            # It dies in an exchange: nothing is labelled.
            (lambda: self.scenario(["fake> "], [["has_coords", ["NO\nfake> "]], ["d", ["EXIT"]]]),
             select(IN, "poly") + ["tool rsim", "pushbutton middle down", "select area", "what"],
             BE_SURE + "<Simulator is dead>\n"),
        ]
        for env, more, expected in cases:
            with self.subTest(expected=expected):
                r = self.editor(["load flat", "startrsim x.sim"] + more + ["simcmd h"], env=env())
                self.assertEqual(r.status, 0, r)
                self.assertTrue(r.after.startswith("File locking is active.\n"), r)
                after = r.after[len("File locking is active.\n"):]
                self.assertTrue(after.startswith(expected), r)
                self.assertTrue(after.endswith(NOT_STARTED), r)
                self.assertNotIn("abnormally", after)
                self.assertEqual(self.labels(after), [])

    def test_a_simulator_that_stops_reading(self):
        # Its input closed, the next line cannot be written: the editor
        # says so and stops it, also where a broken pipe is not ignored.
        env = self.scenario(["fake> "], [["has_coords", ["CLOSEIN", "NO\nfake> ", "HANG"]]])
        for args in ((), ("-D",)):
            with self.subTest(args=args):
                r = self.editor(["load flat", "startrsim x.sim"] + select(IN, "poly") +
                                ["simcmd h", "simcmd l"], env=env, args=args)
                self.assertEqual(r.status, 0, r)
                self.assertTrue(r.after.endswith(BE_SURE + "Could not write on pipe to Rsim.\n" +
                                                 NOT_STARTED), r)

    def test_a_hung_simulator_is_given_up(self):
        # It neither answers nor ends on an interrupt or a hang-up: the
        # first interrupt is passed on, the second gives the exchange up,
        # and the child is killed.
        env = self.scenario(["fake> "], [["has_coords", ["NO\nfake> "]], ["d", ["HANG"]]],
                            int="log", hup="log")
        commands = ["load flat", "startrsim x.sim"] + select(IN, "poly") + ["simcmd d",
                                                                            "simcmd h", "quit"]
        proc = subprocess.Popen([program("zamix"), "-d", "NULL"], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                env=env, cwd=self.cwd)
        proc.stdin.write("".join(":%s\n" % c for c in commands))
        proc.stdin.close()
        proc.stdin = None

        def wait_for(text):
            end = time.time() + 30
            while time.time() < end:
                if os.path.exists(self.log_path) and text in self.log():
                    return
                time.sleep(0.05)
            self.fail("the fake never logged " + text)

        wait_for('got "d  in"')
        time.sleep(0.3)
        proc.send_signal(signal.SIGINT)
        wait_for("signal INT")
        time.sleep(0.3)
        proc.send_signal(signal.SIGINT)
        out, err = proc.communicate(timeout=60)
        self.assertEqual(proc.returncode, 0, err)
        self.assertIn("The simulator does not answer; it is stopped.\n"
                      "Simulator terminated abnormally.\n" + NOT_STARTED, out)
        self.assertIn("signal HUP", self.log())

    def test_command_messages(self):
        running = self.scenario(["fake> "], [["has_coords", ["NO\nfake> "]], ["", ["fake> "]]])
        usage = ("Usage: getnode [abort [str]]\n   or: getnode alias on\n"
                 "   or: getnode alias off\n   or: getnode fast\n")
        cases = [
            (["rsim"], "usage: rsim [options] file\n", ""),
            (["startrsim"], "usage: startrsim [options] file\n", ""),
            (["closewindow", "rsim f"], CLOSED, "Put the cursor in a layout window.\n"),
            (["simcmd"], NOT_STARTED, ""),
            (["simcmd h a b"], NOT_STARTED, ""),
            (["getnode"], "You must select paint (not a cell) to use getnode.\n", ""),
            (["closewindow", "getnode"], CLOSED, "Put the cursor in a layout window\n"),
            (["getnode abort", "getnode abort", "getnode abort vdd", "getnode abort gnd",
              "getnode abort", "getnode alias on", "getnode alias on", "getnode alias off",
              "getnode alias off"], "", ""),
            (["getnode alias maybe"], "", usage),
            (["getnode Abort"], "", usage),
            (["getnode fast x"], "", usage),
            (["getnode abort a b"], "", usage),
            (["tool rsim", "pushbutton middle down"], START_HELP, ""),
            (["startrsim f", "rsim -x f", "startrsim g", "simcmd"], BE_SURE +
             "Simulator already running.  You cannot start another.\n"
             "Simulator already running.  You cannont start another.\n"
             "usage: simcmd command [options]\n", ""),
            (["startrsim f", "simcmd h"],
             BE_SURE + "You must select paint (rather than a cell) to use Rsim on the "
             "selection.\n", ""),
            (["startrsim f", "simcmd " + "w" * 210], BE_SURE,
             "The simulator command is too long (more than 207 characters).\n"),
        ]
        # The default simulator, given what the command was given, with the
        # first word "rsim" for both commands.
        dead = "usage: rsim netlist.sim\n<Simulator is dead>\n"
        cases += [(["rsim -x f"], BE_SURE + ESCAPE + dead, "", self.env()),
                  (["startrsim -x f"], BE_SURE + dead, "", self.env())]
        for lines, out, err, *env in cases:
            with self.subTest(lines=lines):
                r = self.editor(lines, env=env[0] if env else running)
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.after, out, r)
                self.assertEqual(r.err, err, r)
        r = self.editor(["tool rsim", "tool info"])
        self.assertIn('You are currently using the "rsim" tool.  The button actions are:\n'
                      "   left    - move the box so its lower-left corner is at cursor position\n"
                      "   right   - resize box by moving upper-right corner to cursor position\n"
                      "   middle  - display the Rsim node values of the selected paint\n"
                      "You can move or resize the box by different corners by pressing left\n"
                      "    or right, holding it down, moving the cursor near a different corner\n"
                      "    and clicking the other (left or right) button down then up without\n"
                      "    releasing the initial button.  Rsim must already have been started\n"
                      "    to display the node values on the circuit.\n", r.out)


# ---- our own simulator on extracted circuits ----

# An inverter: its input "in" on the poly, its output "out" on the metal1
# joining the two drains; the supplies labelled on the diffusions.
INV = ["box 0 0 12 4", "paint ndiff", "box 0 8 12 12", "paint pdiff",
       "box 5 -3 7 15", "paint poly", "box 9 0 12 4", "paint ndc", "box 9 8 12 12", "paint pdc",
       "box 9 0 12 12", "paint m1", "box 0 0 2 4", "label Gnd!", "box 0 8 2 12", "label Vdd!",
       "box 5 13 7 15", "label in", "box 9 5 12 7", "label out"]
# Three of them in a row in a parent, each output joined to the next input
# by the parent's metal1 and a poly contact, unlabelled in the parent.
CHAIN = ["load chain"]
for k in range(3):
    CHAIN += ["box %d -3 %d 15" % (20 * k, 20 * k + 12), "getcell inv", "identify u%d" % (k + 1)]
    if k:
        CHAIN += ["box %d 5 %d 7" % (20 * k - 8, 20 * k + 2), "paint m1",
                  "box %d 4 %d 8" % (20 * k + 2, 20 * k + 6), "paint pc"]
# A NAND: p-transistors a and b in parallel from Vdd to out, n-transistors
# in series from out through an inner node to GND.
NAND = ["load nand", "box 0 0 20 4", "paint ndiff", "box 0 8 20 12", "paint pdiff",
        "box 5 -3 7 15", "paint poly", "box 12 -3 14 15", "paint poly",
        "box 0 0 3 4", "paint ndc", "box 8 8 11 12", "paint pdc",
        "box 0 0 3 7", "paint m1", "box 0 5 11 7", "paint m1", "box 8 5 11 12", "paint m1",
        "box 18 0 20 4", "label Gnd!", "box 0 8 2 12", "label Vdd!", "box 18 8 20 12",
        "label Vdd!", "box 5 13 7 15", "label a", "box 12 13 14 15", "label b",
        "box 0 5 3 7", "label out"]


def prefer(a, b):
    """The rule the names of one net are chosen by, written again from its
    description: 1 when a is preferred over b."""
    if a.startswith("@="):
        return True
    if b.startswith("@="):
        return False
    plain = lambda: (a.count("/"), len(a)) < (b.count("/"), len(b)) or (
        (a.count("/"), len(a)) == (b.count("/"), len(b)) and a > b)
    if a.endswith("!") and b.endswith("!"):
        return plain()
    if a.endswith("!") or b.endswith("!"):
        return a.endswith("!")
    if a.endswith("#") != b.endswith("#"):
        return b.endswith("#")
    return plain()


def best_name(names):
    best = None
    for n in names:
        if best is None or prefer(n, best):
            best = n
    if best.endswith("!"):
        return best[:-1].rsplit("/", 1)[-1]
    return best


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class OwnSimulator(SimCase):

    def setUp(self):
        super().setUp()
        r = self.editor(INV + ["save inv"] + CHAIN + ["save chain"] + NAND +
                        ["save nand", "load chain", "extract all", "load nand", "extract all"])
        self.assertEqual(r.status, 0, r)
        for cell in ("chain", "nand"):
            subprocess.run([sys.executable, EXT2SIM, cell, self.cwd], check=True)

    def nets(self, cell):
        """Each net of the netlist with all its names."""
        nets = {}
        with open(os.path.join(self.cwd, cell + ".sim")) as f:
            for line in f:
                w = line.split()
                if w and w[0] in "np":
                    for n in w[1:4]:
                        nets.setdefault(n, {n})
                elif w and w[0] == "=":
                    nets.setdefault(w[1], {w[1]}).add(w[2])
        return list(nets.values())

    def probe(self, box, layer):
        """Commands labelling the node of the paint and listing the label."""
        return select(box, layer) + ["getnode", "pushbutton middle down", "select area",
                                     "what"]

    def values(self, text):
        """(name getnode printed, value label) for each probe."""
        out = []
        for part in text.split("node name : ")[1:]:
            name = part.split("\n", 1)[0]
            labels = self.labels(part)
            out.append((name, labels[0][-1] if labels else None))
        return out

    def test_an_inverter_chain_through_a_parent_cell(self):
        # The input on u1's poly, the nodes between on the parent's metal1
        # (joined to u1's out and u2's in), the output on u3's metal1.
        probes = [((5, 13, 7, 15), "poly"), ((12, 5, 18, 7), "m1"), ((32, 5, 38, 7), "m1"),
                  ((49, 5, 52, 7), "m1")]
        lines = ["load chain", "box 0 -3 52 15", "expand", "startrsim chain.sim", "tool rsim"]
        for value in "hl":
            lines += select(probes[0][0], "poly") + ["simcmd " + value, "simcmd s"]
            for box, layer in probes:
                lines += self.probe(box, layer)
        r = self.editor(lines)
        self.assertEqual(r.status, 0, r)
        got = self.values(r.after)
        self.assertEqual(len(got), 8, r)
        for i, value in enumerate((1, 0)):
            expected = [str(value ^ (k % 2)) for k in range(4)]
            self.assertEqual([v for _, v in got[4 * i:4 * i + 4]], expected, r.after)
        # The names are those the extraction files give each net, chosen
        # as extraction chooses.
        nets = self.nets("chain")
        for name, _ in got[:4]:
            net = [n for n in nets if name in n]
            self.assertEqual(len(net), 1, (name, nets))
            self.assertEqual(name, best_name(net[0]))
        self.assertEqual([n for n, _ in got[:4]], ["u1/in", "u2/in", "u3/in", "u3/out"])
        # A global name is given without its path or '!'.  A name of the
        # abort list stops the search, said once for the walk.
        r = self.editor(["load chain", "box 0 -3 52 15", "expand"] +
                        select((40, 0, 42, 4), "ndiff") + ["getnode"] +
                        select((12, 5, 38, 7), "m1") + ["getnode abort out", "getnode",
                                                        "getnode abort", "getnode"])
        self.assertIn("node name : Gnd\n", r.after)
        aborted = r.after.split("node name : Gnd\n", 1)[1]
        self.assertEqual(aborted.count('Node name search aborted on "out"\n'), 1, r.after)
        self.assertTrue(aborted.endswith("node name : u3/in\nnode name : u2/in\n"), r.after)

    def test_a_nand_gate(self):
        lines = ["load nand", "startrsim nand.sim", "tool rsim"]
        cases = [(a, b) for a in (0, 1) for b in (0, 1)] + [("X", 0), ("X", 1)]
        for a, b in cases:
            for box, value in (((5, 13, 7, 15), a), ((12, 13, 14, 15), b)):
                lines += select(box, "poly") + ["simcmd " + {0: "l", 1: "h", "X": "u"}[value]]
            lines += ["simcmd s 10"] + self.probe((0, 5, 3, 7), "m1")
        r = self.editor(lines)
        self.assertEqual(r.status, 0, r)
        got = self.values(r.after)
        truth = {(0, 0): "1", (0, 1): "1", (1, 0): "1", (1, 1): "0", ("X", 0): "1",
                 ("X", 1): "X"}
        self.assertEqual(got, [("out", truth[c]) for c in cases], r.after)

    def test_coordinate_names_through_a_turned_use(self):
        # u2 is turned a half-turn: its transistors' corners, and so their
        # terminals' coordinate names, are those of the turned unit squares,
        # as the netlist has them.
        r = self.editor(["load pair", "box 0 -3 12 15", "getcell inv", "identify u1",
                         "box 20 -3 32 15", "getcell inv", "identify u2", "upsidedown",
                         "sideways", "save pair", "extract all"])
        self.assertEqual(r.status, 0, r)
        subprocess.run([sys.executable, EXT2SIM, "pair", self.cwd], check=True)
        r = self.editor(["load pair", "box 0 -3 32 15", "expand", "startrsim pair.sim"] +
                        select((25, -3, 27, -1), "poly") + ["getnode fast", "simcmd h", "simcmd s"] +
                        select((20, 5, 23, 7), "m1") + ["getnode fast", "simcmd d"])
        self.assertEqual(r.status, 0, r)
        names = re.findall(r"short node name : @=([gsd])(-?\d+),(-?\d+)\n", r.after)
        self.assertEqual(len(names), 2, r.after)
        with open(os.path.join(self.cwd, "pair.sim")) as f:
            fets = {(int(w[6]), int(w[7])): w[1:4] for w in (l.split() for l in f)
                    if w and w[0] in "np"}
        for (terminal, x, y), net in zip(names, ("u2/in", "u2/out")):
            self.assertEqual(fets[(int(x), int(y))]["gsd".index(terminal)], net)
        self.assertIn("u2/out=0\n", r.after)

    def test_the_default_simulator_talks_to_the_editor(self):
        # Started by rsim alone, from the CAD tree, spoken to by hand.
        r = self.editor(["load nand", "rsim nand.sim", "> h a b", "> s", "> d out", "> ."])
        self.assertEqual(r.status, 0, r)
        self.assertIn("sim> d out\nout=0\ntime = 100\n", r.after)
        self.assertIn("sim> .\n", r.after)


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class StackedContacts(SimCase):
    """A via selected alone over a poly or diffusion contact: on metal1
    the selection holds the via's own image where the layout holds both
    contacts in one.  Such a selection was named by no node at all."""

    # Poly, a poly contact and a via over part of it, metal2; diffusion
    # with a contact and a via right over it, metal2.
    PAINT = [("poly", (-10, 0, 0, 4)), ("pc", (0, 0, 6, 6)), ("m2c", (3, 2, 9, 6)),
             ("metal2", (8, 2, 20, 6)), ("ndiff", (30, 0, 40, 6)), ("ndc", (30, 0, 36, 6)),
             ("m2c", (30, 0, 36, 6)), ("metal2", (34, 2, 50, 6))]

    def test_a_via_alone_is_named_by_the_node_under_it(self):
        paint = [c for t, b in self.PAINT for c in ("box %d %d %d %d" % b, "paint " + t)]
        # The same in a subcell, placed 40 up.
        lines = (["load sub"] + paint + ["box -10 0 -9 1", "label s", "box 48 2 49 3",
                                         "label t", "save sub", "load top"] + paint +
                 ["box 18 2 19 3", "label a", "box 48 2 49 3", "label b", "box -10 40 -10 40",
                  "getcell sub", "box -20 -20 70 70", "expand", "save top"])
        probes = [((-10, 0, -9, 1), "poly", "a"), ((4, 3, 5, 4), "m2c", "a"),
                  ((3, 2, 9, 6), "m2c", "a"), ((31, 1, 32, 2), "m2c", "b"),
                  ((4, 43, 5, 44), "m2c", "sub_0/s"), ((31, 41, 32, 42), "m2c", "sub_0/t")]
        for box, layer, _ in probes:
            lines += ["select clear"] + select(box, layer) + ["getnode"]
        r = self.editor(lines + ["extract all"])
        self.assertEqual(r.status, 0, r)
        got = re.findall(r"node name : (.*)\n", r.after)
        self.assertEqual(got, [name for _, _, name in probes], r.after)
        # Each is a name the extraction files give that net.
        nets, _ = hier_netlist(self.cwd, "top")
        for name, (_, _, net) in zip(got, probes):
            self.assertEqual(nets.find(name), nets.find(net), name)
        self.assertNotEqual(nets.find("a"), nets.find("b"))


# A ring of three inverters: it runs for as long as it is stepped once the
# input that starts it is let go.
RING = "".join("p %s Vdd %s 2 4\nn %s %s GND 2 4\n" % (a, b, a, b)
               for a, b in (("a", "b"), ("b", "c"), ("c", "a")))


@unittest.skipUnless(os.path.exists(program("zamix")) and shutil.which("tmux"),
                     "the editor or tmux is missing")
class OnATerminal(ZamixCase):
    """The interrupt key at a real terminal breaks off a long simulation:
    the simulator stops its step and the dialogue goes on."""

    def wait_for(self, what, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            screen = self.tmux.screen()
            if re.search(what, screen):
                return screen
            time.sleep(0.1)
        self.fail("timed out waiting for %r:\n%s" % (what, self.tmux.screen()))

    def test_the_interrupt_key_ends_a_long_step(self):
        self.write("ring.sim", RING)
        self.tmux = Tmux(self, "zamixsim")
        try:
            self.wait_for("Using technology")
            self.tmux("send-keys", ":rsim ring.sim", "Enter")
            self.wait_for(r"(?m)^sim>\s*$")
            for line in ("l a", "s 5", "x a", "w a", "s 1000000000"):
                self.tmux("send-keys", line, "Enter")
            self.wait_for("sim> s 1000000000")
            time.sleep(0.5)
            self.tmux("send-keys", "C-c")
            screen = self.wait_for(r"interrupted\na=[01]\ntime = \d+\nsim>")
            self.assertNotIn("Simulator", screen)
            self.tmux("send-keys", "d a", "Enter")
            self.wait_for(r"sim> d a\na=[01]\ntime = \d+\nsim>")
            self.tmux("send-keys", ".", "Enter", ":quit", "Enter")
            deadline = time.time() + 30
            while time.time() < deadline and self.tmux("list-sessions").returncode == 0:
                time.sleep(0.1)
            self.assertNotEqual(self.tmux("list-sessions").returncode, 0, "the editor did not end")
        finally:
            self.tmux.close()


if __name__ == "__main__":
    unittest.main()
