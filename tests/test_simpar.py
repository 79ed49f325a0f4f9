"""simpar as a filter: parallel transistors merged directly and swapped,
lines passed through in order, attribute words, word splitting, number
forms, the table limit, and netlists of fixture circuits."""

import os
import unittest

from zamixtest import FIXTURES, ZamixCase, program

SIMPAR = os.path.join(FIXTURES, "simpar")


def count(n):
    return "| %d parallel devices\n" % n


@unittest.skipUnless(os.path.exists(program("simpar")), "simpar is not built")
class SimparCase(ZamixCase):

    def simpar(self, text, args=()):
        return self.run_prog("simpar", args, stdin=text, timeout=120)

    def check(self, text, out, merged, args=()):
        r = self.simpar(text, args)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.out, out, r)
        self.assertEqual(r.err, count(merged), r)


class Merging(SimparCase):

    def test_empty_input(self):
        self.check("", "", 0)

    def test_swapped_merge_sums_width_and_crosses_the_terminals(self):
        self.check("n g a b 2 4 10 20 g=G1 s=A_10,P_12 d=A_20,P_22\n"
                   "n g b a 2 6 30 40 g=G2 s=A_1,P_2 d=A_3,P_4\n",
                   "n g a b 2 10 10 20 g=G1 s=A_13,P_16 d=A_21,P_24\n", 1)

    def test_direct_merge_adds_each_terminal_to_itself(self):
        self.check("n g a b 2 4 10 20 g=G1 s=A_10,P_12 d=A_20,P_22\n"
                   "n g a b 2 6 30 40 g=G2 s=A_1,P_2 d=A_3,P_4\n"
                   "n g a b 2 1 50 60 g=G3 s=A_100,P_200 d=A_300,P_400\n",
                   "n g a b 2 11 10 20 g=G1 s=A_111,P_214 d=A_323,P_426\n", 2)

    def test_what_merges_and_what_does_not(self):
        base = "n g a b 2 4 0 0 g=x s=A_1,P_1 d=A_1,P_1\n"
        cases = [
            # (second line, merges)
            ("n g a b 2 7 9 9 g=y s=A_1,P_1 d=A_1,P_1\n", True),    # width only
            ("n g b a 2 4 0 0 g=x s=A_1,P_1 d=A_1,P_1\n", True),    # swapped
            ("nfet g a b 2.0 4 0 0 g=x s=A_1,P_1 d=A_1,P_1\n", True),  # same letter, same length
            ("n g a b 2.00000001 4 0 0 g=x s=A_1,P_1 d=A_1,P_1\n", True),  # equal in single precision
            ("p g a b 2 4 0 0 g=x s=A_1,P_1 d=A_1,P_1\n", False),   # type
            ("n g a b 3 4 0 0 g=x s=A_1,P_1 d=A_1,P_1\n", False),   # length
            ("n h a b 2 4 0 0 g=x s=A_1,P_1 d=A_1,P_1\n", False),   # gate
            ("n g a c 2 4 0 0 g=x s=A_1,P_1 d=A_1,P_1\n", False),   # drain
            ("n a g b 2 4 0 0 g=x s=A_1,P_1 d=A_1,P_1\n", False),   # gate and source
            ("n g A b 2 4 0 0 g=x s=A_1,P_1 d=A_1,P_1\n", False),   # names are case-exact
        ]
        for second, merges in cases:
            with self.subTest(second=second):
                r = self.simpar(base + second)
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.err, count(1 if merges else 0))
                self.assertEqual(len(r.out.splitlines()), 1 if merges else 2, r)

    def test_first_matching_device_takes_the_line_and_order_is_kept(self):
        # Each line goes to the device it matches, however far back; the
        # devices come out in the order they first appeared.
        self.check("n g a b 2 1 1 1\n"
                   "p g a b 2 1 2 2\n"
                   "n g b a 2 1 3 3\n"
                   "n g a b 2 1 4 4\n"
                   "n h a b 2 1 5 5\n"
                   "p g a b 2 1 6 6\n",
                   "n g a b 2 3 1 1 g= s=A_0,P_0 d=A_0,P_0\n"
                   "p g a b 2 2 2 2 g= s=A_0,P_0 d=A_0,P_0\n"
                   "n h a b 2 1 5 5 g= s=A_0,P_0 d=A_0,P_0\n", 3)

    def test_devices_sharing_type_length_and_gate_each_take_their_own_lines(self):
        # Three stored devices that differ only in their terminals: every
        # later line goes to the one device whose terminals it has, directly
        # or swapped, whatever its place in the table.
        self.check("n g a b 2 1 1 1 g=G s=A_1,P_1 d=A_2,P_2\n"
                   "n g b c 2 1 2 2 g=G s=A_10,P_10 d=A_20,P_20\n"
                   "n g a c 2 1 3 3 g=G s=A_100,P_100 d=A_200,P_200\n"
                   "n g c b 2 2 4 4 g=H s=A_3,P_3 d=A_4,P_4\n"
                   "n g b a 2 4 5 5 g=H s=A_5,P_5 d=A_6,P_6\n"
                   "n g a c 2 8 6 6 g=H s=A_7,P_7 d=A_8,P_8\n"
                   "n g c a 2 16 7 7 g=H s=A_9,P_9 d=A_1000,P_1000\n",
                   "n g a b 2 5 1 1 g=G s=A_7,P_7 d=A_7,P_7\n"
                   "n g b c 2 3 2 2 g=G s=A_14,P_14 d=A_23,P_23\n"
                   "n g a c 2 25 3 3 g=G s=A_1107,P_1107 d=A_217,P_217\n", 4)

    def test_device_with_source_equal_to_drain_merges_directly(self):
        self.check("n g a a 2 4 0 0 g=x s=A_1,P_2 d=A_3,P_4\n"
                   "n g a a 2 4 0 0 g=x s=A_10,P_20 d=A_30,P_40\n",
                   "n g a a 2 8 0 0 g=x s=A_11,P_22 d=A_33,P_44\n", 1)

    def test_not_a_number_length_never_merges(self):
        r = self.simpar("n g a b nan 4\nn g a b nan 4\n")
        self.assertEqual(r.err, count(0), r)
        self.assertEqual(len(r.out.splitlines()), 2, r)

    def test_single_precision_sums_and_number_forms(self):
        self.check("n g a b 0.5 1234567 0 0\n"
                   "n g a b 0.50 1 0 0\n"
                   "p g a b 1e1 16777216 -7 +8\n"
                   "p g b a 10 1 0 0\n"
                   "e g a b 2.25 0.1 0 0\n"
                   "e g a b 2.25 0.2 0 0\n",
                   "n g a b 0.5 1.23457e+06 0 0 g= s=A_0,P_0 d=A_0,P_0\n"
                   "p g a b 10 1.67772e+07 -7 8 g= s=A_0,P_0 d=A_0,P_0\n"
                   "e g a b 2.25 0.3 0 0 g= s=A_0,P_0 d=A_0,P_0\n", 3)


class Lines(SimparCase):

    def test_other_lines_pass_through_in_order_before_the_devices(self):
        text = ("| units: 100 tech: scmos\n"
                "n g a b 2 4\n"
                "C a b 10\n"
                "\n"
                "N g a b 2 4\n"
                "  n g a b 2 4\n"
                "R a 3\n"
                "n g a b 2 4")           # a last line without a line end
        self.check(text, "| units: 100 tech: scmos\nC a b 10\n\nN g a b 2 4\n"
                   "  n g a b 2 4\nR a 3\n"
                   "n g a b 2 8 0 0 g= s=A_0,P_0 d=A_0,P_0\n", 1)

    def test_blanks_separate_words_tabs_do_not(self):
        self.check("n   g  a    b 2 4 1 2 g=x s=A_1,P_1 d=A_1,P_1\n"
                   "n g a b 2 4 1 2 g=x s=A_1,P_1 d=A_1,P_1\n"
                   "n g\tx a b 2 4 1 2 g=x s=A_1,P_1 d=A_1,P_1\n",
                   "n g a b 2 8 1 2 g=x s=A_2,P_2 d=A_2,P_2\n"
                   "n g\tx a b 2 4 1 2 g=x s=A_1,P_1 d=A_1,P_1\n", 1)

    def test_long_lines_are_whole_lines(self):
        # A comment longer than any buffer, with device-like text where a
        # fixed-size read would have cut it.
        comment = "|" + "x" * 1021 + "n g a b 2 4\n"
        device = "n " + "g" * 1500 + " a b 2 4\n"
        r = self.simpar(comment + device + device)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.err, count(1), r)
        self.assertEqual(r.out, comment + "n %s a b 2 8 0 0 g= s=A_0,P_0 d=A_0,P_0\n"
                         % ("g" * 1500), r)

    def test_arguments_are_ignored(self):
        self.check("n g a b 2 4\n", "n g a b 2 4 0 0 g= s=A_0,P_0 d=A_0,P_0\n", 0,
                   args=("-x", "file.sim"))

    def test_short_and_incomplete_device_lines(self):
        cases = [
            # Without a width nothing can be merged: the line stays as it is.
            ("n g a b 2\n", "n g a b 2\n"),
            ("d\n", "d\n"),
            # A trailing blank adds no word.
            ("n g a b 2 4 \n", "n g a b 2 4 0 0 g= s=A_0,P_0 d=A_0,P_0\n"),
            ("n g a b 2 4 5\n", "n g a b 2 4 5 0 g= s=A_0,P_0 d=A_0,P_0\n"),
            ("n g a b 2 4 5 6\n", "n g a b 2 4 5 6 g= s=A_0,P_0 d=A_0,P_0\n"),
            ("n g a b 2 4 5 6 g=x\n", "n g a b 2 4 5 6 g=x s=A_0,P_0 d=A_0,P_0\n"),
            ("n g a b 2 4 5 6 g=x s=A_3,P_4\n", "n g a b 2 4 5 6 g=x s=A_3,P_4 d=A_0,P_0\n"),
            ("n g a b 2 4 5 6 g=x s=A_3,P_4 d=A_5,P_6 extra words\r\n",
             "n g a b 2 4 5 6 g=x s=A_3,P_4 d=A_5,P_6\n"),
        ]
        for line, out in cases:
            with self.subTest(line=line):
                self.check(line, out, 0)


class Attributes(SimparCase):

    def test_attribute_word_forms(self):
        cases = [
            ("s=A_10,P_12", "A_10,P_12"),
            ("s=a_10,p_12", "A_10,P_12"),
            ("s=A_10,p_12", "A_10,P_12"),
            ("s=a_10,P_12", "A_10,P_12"),
            ("A_7,P_8", "A_7,P_8"),
            ("s=", "A_0,P_0"),                # two characters: nothing to read
            ("x", "A_0,P_0"),
            ("s=A_-3,P_-4", "A_-3,P_-4"),
            ("s=bad:A_5,P_6", "A_5,P_6"),     # read from the last A
        ]
        for word, values in cases:
            with self.subTest(word=word):
                self.check("n g a b 2 4 0 0 g=x %s d=A_1,P_1\n" % word,
                           "n g a b 2 4 0 0 g=x s=%s d=A_1,P_1\n" % values, 0)

    def test_unreadable_attributes_are_reported_and_the_run_goes_on(self):
        weird = "Weird attributes output will be incorect\n"
        for word in ("s=A_x,P_1", "s=10,12", "s=A_1;P_2", "s=A_1,P_2,area"):
            with self.subTest(word=word):
                r = self.simpar("n g a b 2 4 0 0 g=x %s d=A_1,P_1\n" % word
                                + "n g a b 2 4 0 0 g=x s=A_1,P_1 d=A_1,P_1\n")
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.err, weird + count(1), r)
                self.assertEqual(r.out, "n g a b 2 8 0 0 g=x s=A_1,P_1 d=A_2,P_2\n")

    def test_terminal_attributes_need_a_gate_attribute(self):
        # With only eight words there are no attributes at all.
        self.check("n g a b 2 4 0 0\nn g a b 2 4 0 0 g=y s=A_5,P_5 d=A_6,P_6\n",
                   "n g a b 2 8 0 0 g= s=A_5,P_5 d=A_6,P_6\n", 1)


class Netlists(SimparCase):

    def test_fixture_circuit(self):
        with open(os.path.join(SIMPAR, "inverters.sim")) as f:
            text = f.read()
        with open(os.path.join(SIMPAR, "inverters.out")) as f:
            out = f.read()
        self.check(text, out, 2)

    def test_table_limit(self):
        head = "| big\n"
        distinct = "".join("n g%d a b 2 4\n" % i for i in range(99999))
        r = self.simpar(head + distinct + distinct)
        self.assertEqual(r.status, 0, r.err)
        self.assertEqual(r.err, count(99999))
        lines = r.out.splitlines()
        self.assertEqual(len(lines), 1 + 99999)
        self.assertEqual(lines[1], "n g0 a b 2 8 0 0 g= s=A_0,P_0 d=A_0,P_0")
        self.assertEqual(lines[-1], "n g99998 a b 2 8 0 0 g= s=A_0,P_0 d=A_0,P_0")

        r = self.simpar(head + distinct + "n one a b 2 4\n| after\n")
        self.assertEqual(r.status, 1, r.err)
        self.assertEqual(r.err, "Mos max cound 100000 exceeded\n")
        self.assertEqual(r.out, head)


if __name__ == "__main__":
    unittest.main()
