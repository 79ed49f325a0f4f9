"""The command language as a user meets it: typed command lines on the real
editor (null display), each case's output compared exactly."""

import os
import re
import unittest

from zamixtest import ZamixCase, program

TRACE_TOP = "Stack trace:\n\tcalled from: -top-level-\n"


def trace(*names):
    return "Stack trace:\n" + "".join(
        "\tcalled from: %s\n" % n for n in names + ("-top-level-",))


# Each case: the command lines typed (without the ':'), and what they print
# with scm-echo-result on (so every editor command that ran prints "#t").
CASES = [
    (["+ 1 2"], "3\n"),
    (["list a b"], "(#proc #proc)\n"),
    # Words that are not expressions reach the command with their text.
    (["echo a/b[2][3] 90v 180h 2:1 12um 2um"], "a/b[2][3] 90v 180h 2:1 12um 2um\n#t\n"),
    (["echo 1.5 010 -x - #t car"], "1.500000 10 -x - #t car\n#t\n"),
    (['define m1 "poly"', "echo paint m1"], "#t\npaint poly\n#t\n"),
    # A line that holds an expression is read exactly as typed.
    (["echo 12um (+ 1 2)"], "12 um 3\n#t\n"),
    (['echo 2um "x"'], "Unparsable input character: 2\n()\n"),
    (['echo "a\\"b"'], 'a"b\n#t\n'),
    (["begin (/ 7 2) "], "3.500000\n"),
    (["begin (/ 6 3)"], "2\n"),
    (["begin (/ 7 0)"], "Division by zero\n" + trace("/", "begin")),
    (["+ 2147483647 1"], "-2147483648\n"),
    (["5"], "eval: First argument of list is not a procedure.\n\t5\n" + TRACE_TOP),
    (["begin (1 2"], "Input malformed: missing )\n()\n"),
    (["define car 5", "begin (car (list 1 2))"], "#t\n1\n"),
    (["begin technology"], '"scmos"\n'),
    (['string->symbol "a b"'], '"a b"\n'),
    (["string->number \"12.5kg\""], "12.500000\n"),
    (["set! nowhere 1"], "set!: unknown symbol [nowhere]\n" + trace("set!")),
    (["if #t 1"], "Usage: (if bool obj1 obj2)\n" + trace("if")),
    (["cond ((eqv? 1 2) 3)"], "#f\n"),
    (["let* () (define inlet 1)", "begin inlet"], "#t\n1\n"),
    # Procedures, recursion and its limit.
    (["define sum (lambda (n) (if (zero? n) 0 (+ n (sum (- n 1)))))", "sum 100"], "#t\n5050\n"),
    (["sum"], "apply: mismatch in # of arguments. Expected 1, got 0\n" + trace("sum")),
    (["define loop (lambda (n) (loop n))", "loop 1"],
     "#t\neval: evaluation nested too deeply.\nStack trace:\n" + "\tcalled from: loop\n" * 5),
    # Shared and circular structure.
    (["define c (list 1 2)", "set-cdr! (cdr c) c", "begin c"], "#t\n#1:(2 1 #1)\n#1:(1 2 #1)\n"),
    (["define t (list 3)", "list t t"], "#t\n(#1:(3) #1)\n"),
    # The collector on every command, with collections inside procedures.
    (["define scm-gc-frequency 0", "collect-garbage",
      "define keep (lambda (a) (begin (collect-garbage) (list a a)))",
      "keep (list 1 \"s\")", "begin c"],
     "#t\n#t\n#t\n(#1:(1 \"s\") #1)\n#1:(1 2 #1)\n"),
    (["define scm-trace-zamix 1", "echo x", "define scm-trace-zamix #f"],
     "#t\nzamix-dispatch: scm-trace-zamix is not a boolean\n" + trace("echo") + "#t\n"),
    (["define scm-stack-display-depth 1", "begin (car 5)"],
     "#t\nUsage: (car pair)\nStack trace:\n\tcalled from: car\n"),
    (["define scm-stack-display-depth 5"], "#t\n"),
    # apply counts the nesting like every other call: a list that applies
    # itself ends at the limit instead of running for ever.
    (["define L (list apply 0)", "set-car! (cdr L) L", "apply apply L"],
     "#t\n#1:((#proc #1))\neval: evaluation nested too deeply.\n" + trace("apply")),
    # Numbers beyond the range of an int read as floats, never wrapped.
    (["echo 2147483648 -2147483649"], "2147483648.000000 -2147483649.000000\n#t\n"),
    # A string is seen as typed: bytes of 128 and above and tabs get no
    # escape in it; the editor command gets the same text.
    (['string-length "\u00e9"'], "2\n"),
    (['string-ref "a\tb" 1'], "9\n"),
    (['eqv? (string->symbol "\u00e9") (quote \u00e9)'], "#t\n"),
    (['echo "\u00e9\tx"'], "\u00e9\tx\n#t\n"),
]


@unittest.skipUnless(os.path.exists(program("zamix")), "the zamix program is not built yet")
class CommandLanguage(ZamixCase):

    def test_table(self):
        lines = [":define scm-echo-result #t"]
        for i, (commands, _) in enumerate(CASES):
            lines.extend(":" + c for c in commands)
            lines.append(":echo @@%d" % i)
        res = self.zamix(stdin="\n".join(lines) + "\n")
        parts = re.split(r"@@(\d+)\n#t\n", res.out)
        self.assertEqual(len(parts), 2 * len(CASES) + 1, res)
        # parts[0] ends with the output of the first case
        outputs = [parts[0]] + [parts[2 * i] for i in range(1, len(CASES))]
        for i, (commands, expected) in enumerate(CASES):
            got = outputs[i]
            with self.subTest(commands=commands):
                self.assertTrue(got.endswith(expected), "%r\nexpected %r" % (got, expected))
                if i > 0:
                    self.assertEqual(got, expected)
        self.assertEqual(res.status, 1, res)   # end of input

    def test_unknown_command_fails_with_a_trace(self):
        res = self.zamix(stdin=":nosuchcommand 1\n:echo after\n")
        self.assertIn("Unknown command.  (Did you point to the correct window?)", res.out + res.err)
        self.assertIn("Stack trace:\n\tcalled from: nosuchcommand\n\tcalled from: -top-level-\n",
                      res.out)
        self.assertIn("after\n", res.out)

    def test_trace_prints_each_editor_command_first(self):
        res = self.zamix(stdin=":define scm-trace-zamix #t\n:echo hi (+ 1 2)\n")
        self.assertIn('Text command with 3 words:  "echo" "hi" "3"', res.err)
        self.assertIn("hi 3\n", res.out)

    def test_numbers_beyond_an_int_reach_commands_unwrapped(self):
        # 4294967397 once wrapped to 101: the point was forced to (101, 102)
        # and the undo count became negative.
        res = self.zamix(stdin=":setpoint 4294967397 4294967398\n:setpoint\n"
                               ":undo 2147483648\n")
        self.assertEqual(res.err.count("Usage: setpoint [x y [window ID]]\n"), 1, res)
        self.assertIn("Point is at screen coordinates (100, 100)", res.out)
        self.assertIn("Count must be numeric\n", res.err)
        self.assertNotIn("positive", res.err)

    def test_command_file_lines_pass_through_the_language(self):
        self.write("cmds", "define fromfile 7\necho (+ fromfile 1)\necho 12um 2:1\n")
        res = self.zamix(stdin=":source cmds\n:echo fromfile\n")
        self.assertIn("8\n12um 2:1\n", res.out)
        self.assertIn("\n7\n", res.out)


if __name__ == "__main__":
    unittest.main()
