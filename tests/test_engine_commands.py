"""The forms of cif, calma and scalegrid that need no file, and the
extract and extresist commands' settings and usage messages, in the real
editor: their words are
parsed, their usage and error messages given and the settings they own
kept; only where a command would call its engine does it say that the
engine is not available.  One table of
cases per family: the commands typed, then standard output after the
banner and standard error, each whole."""

import os
import re
import unittest

from zamixtest import ZamixCase, program

BANNER_END = "Scalable CMOS: two wells, one poly, three metals (lambda rules)\n"
CLOSED = "flock_close_wlist called.\n"     # what closing the last window says


def missing(command):
    return 'The engine of the "%s" command is not available in this version.\n' % command


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class EngineCommands(ZamixCase):

    def check(self, cases):
        for lines, out, err in cases:
            if isinstance(lines, str):
                lines = (lines,)
            with self.subTest(lines=lines):
                r = self.zamix("".join(":%s\n" % l for l in lines) + ":quit\n")
                self.assertEqual(r.status, 0, r)
                self.assertIn(BANNER_END, r.out, r)
                self.assertEqual(r.out.split(BANNER_END, 1)[1], out, r)
                self.assertEqual(r.err, err, r)

    def test_extract(self):
        listing = lambda s: ("The following are the extractor option settings:\n" +
                             "".join("%s %s\n" % (d, o) for d, o in zip(s.split(), (
                                 "adjust", "capacitance", "coupling", "length",
                                 "resistance"))))
        warnings = lambda s: ("The following extractor warnings are enabled:\n" +
                              "".join("    %s %s\n" % (d, o) for d, o in zip(
                                  s.split(), ("dup", "fets", "labels"))))
        usage_do = ("Usage: extract do option\n   or  extract no option\nwhere option is one of:\n"
                    "  adjust\t\t\tcompensate R and C hierarchically\n"
                    "  all\t\t\tall options\n"
                    "  capacitance\t\textract substrate capacitance\n"
                    "  coupling\t\textract coupling capacitance\n"
                    "  length\t\t\tcompute driver-receiver pathlengths\n"
                    "  resistance\t\testimate resistance\n")
        usage_warn = ("Usage: extract warnings [no] option\nwhere option is one of:\n"
                      "  all\t\t\tenable all warnings\n"
                      "  dup\t\t\twarn when different nodes have the same name\n"
                      "  fets\t\t\twarn about badly constructed fets\n"
                      "  labels\t\twarn when subcell nodes are unlabelled\n")
        usage_length = ("Usage: extract length option [args]\nwhere option is one of:\n"
                        "  clear\t\t\tclear the driver and receiver tables\n"
                        "  driver termName(s)\tidentify a driving (output) terminal\n"
                        "  receiver termName(s)\tidentify a receiving (input) terminal\n")
        wrong = 'Wrong number of arguments in "extract" command.  Try "extract help" for help.\n'
        self.check([
            # Every option on at start; "no all" clears them, "do cap" sets one.
            ("extract do", listing("do do do do do"), ""),
            (("extract no all", "extract do"), listing("no no no no no"), ""),
            (("extract no all", "ext do cap", "extract no"), listing("no do no no no"), ""),
            (("extract no res", "extract do"), listing("do do do do no"), ""),
            ("extract do nothing", "", usage_do),
            # Warnings: dup and fets on at start.
            ("extract warn", warnings("do do no"), ""),
            (("extract warn no dup", "extract warn labels", "extract warn"),
             warnings("no do do"), ""),
            (("extract warn no all", "extract warn"), warnings("no no no"), ""),
            ("extract warn no", "", usage_warn),
            ("extract warn bogus", "", usage_warn),
            ("extract length", "", usage_length),
            ("extract length x", "", usage_length),
            ("extract length driver", "", "Must specify one or more terminal names\n"),
            ("extract unique x", "", "Usage: extract unique [#]\n"),
            ("extract cell out", "", "No cell selected\n"),
            ("extract parents", "", "No cell selected\n"),
            ("extract showparents", "", "No cell selected\n"),
            ("extract bogus", "",
             '"bogus" isn\'t a valid extract option.  Type "extract help" for a list of valid '
             "options.\n"),
            ("extract s", "",
             '"s" isn\'t a valid extract option.  Type "extract help" for a list of valid '
             "options.\n"),
            ("extract all x", "", wrong),
            ("extract cell", "", wrong),
            ("extract help x", "", wrong),
            ("extract warn no dup x", "", wrong),
            ("extract style a b", "", wrong),
        ])
        r = self.zamix(":extract help\n:quit\n")
        self.assertIn('Extract commands have the form "extract option",\nwhere option is one of:\n'
                      "  all\t\t\textract root cell and all its children\n", r.out)
        self.assertIn("  unique [#]\tgenerate unique names when different nodes\n"
                      "\t\t\thave the same name\n"
                      "  warn [ [no] option]\tenable/disable reporting of non-fatal errors\n"
                      "If no option is given, the root cell and all its\n"
                      "children are extracted incrementally.\n", r.out)

    def test_extresist_and_extract_debugging(self):
        help_rows = ("tolerance value      set ratio between resistor and transistor tol.\n"
                     "all \t\t       extract all the nets\n")
        self.check([
            ("extresist bogus", "Unknown option: bogus\n", ""),
            ("extresist s", "Ambiguous option: s\n", ""),
            ("extresist tolerance -1", "", "Usage:  extresist tolerance [value]\n"),
            ("extresist tolerance x", "", "Usage:  extresist tolerance [value]\n"),
            (("extresist tolerance 2", "extresist tol", "extresist simplify off",
              "extresist lumped on", "extresist silent", "extresist skip poly",
              "extresist skip"), "", ""),
            ("extresist skip nosuch", "", 'Unrecognized layer (type) name "nosuch"\n'),
            ("extresist skip m", "", 'Ambiguous layer (type) name "m"\n'),
            ("extresist box", "", ""),
            ("extresist box nosuch", "", ""),
            # (The engine's runs: test_resis.)
            ("extresist box poly", "", ""),
            ("extresist", "", "Cannot open file (UNNAMED).sim\n"),
        ])
        r = self.zamix(":extresist help\n:quit\n")
        self.assertIn(help_rows, r.out)
        self.assertIn("help                 print this message\n", r.out)

    def test_cif_and_calma(self):
        cif_wrong = lambda word, row: ('Wrong arguments in "cif %s" command:\n    :cif %s\n'
                                       'Try ":cif help" for more help.\n' % (word, row))
        see_box = "Use the box to select the area in which you want to see CIF.\n"
        no_layer = lambda name: ('CIF name "%s" doesn\'t exist in style "lambda=1.0".\n'
                                 "The valid CIF layer names are: CWN, CWP, CAA, CSN, CSP, CPG, "
                                 "CCA, CCP, CMF, CVA, CMS, CVS, CMT, COG, CXP.\n" % name)
        calma_wrong = ('Wrong number of arguments in "calma" command.  Try ":calma help" for '
                       "help.\n")
        # (The read forms that find their file: test_cif_read, test_calma_read.)
        self.write("there.cif", "E\n")
        self.write("there.strm", "")
        self.write("plain", "")
        self.check([
            ("cif arealabels", "Output of CIF area labels is now disabled\n", ""),
            ("cif area y", "Output of CIF area labels is now enabled\n", ""),
            ("cif arealabels maybe", "",
             cif_wrong("arealabels", "arealabels yes|no\tenable/disable us of area label "
                       "extension")),
            ("cif idcell", "Output of CIF cell ID labels is now enabled\n", ""),
            ("cif idcell NO", "Output of CIF cell ID labels is now disabled\n", ""),
            ("cif idcell yes no", "",
             cif_wrong("idcell", "idcell yes|no\tenable/disable use of cell ID extension")),
            ("cif read", "", cif_wrong("read", 'read file\t\tread CIF from "file" into edit cell')),
            ("cif write a b", "",
             cif_wrong("write", "write file\t\toutput CIF for the window's root cell to "
                       '"file"')),
            ("cif see", "", cif_wrong("see", "see layer\t\tdisplay CIF layer under box")),
            ("cif prefix a b", "",
             cif_wrong("prefix", "prefix [path]\tprepend path to cell names in CIF output")),
            (("cif prefix /lib/", "cif prefix"), "", ""),
            ("cif read nofile", "", "Cannot open nofile.cif to read CIF.\n"),
            ("cif *array poly", "", no_layer("poly")),
            ("cif see poly", "", no_layer("poly")),
            ("cif ostyle", "The CIF output styles are: lambda=1.0, lambda=0.5.\n"
             'The current style is "lambda=1.0".\n', ""),
            (("closewindow", "cif"), CLOSED, "Point to a window first\n"),
            ("calma labels", "Labels will be output in .strm files\n", ""),
            ("calma nolabels", "Labels won't be output in .strm files\n", ""),
            ("calma flatten",
             "Each element of an array will be output individually\nin .strm files\n", ""),
            ("calma noflatten", "Arrays will be output intact in .strm files\n", ""),
            ("calma lower x", "Labels in .strm file will be output as upper and lower case\n", ""),
            ("calma nolower", "Labels in .strm file will be converted to upper case\n", ""),
            ("calma labels x", "", calma_wrong),
            ("calma read", "", calma_wrong),
            ("calma write a b", "", calma_wrong),
            ("calma read nofile", "", "Cannot open nofile.strm or nofile to read Calma GDS-II.\n"),
            (("closewindow", "calma"), CLOSED, "Point to a window first\n"),
        ])
        # Nothing was written by the forms that failed.
        self.assertEqual(sorted(f for f in os.listdir(self.cwd) if f != "flock_list"),
                         ["plain", "there.cif", "there.strm"])
        r = self.zamix(":cif bogus\n:cif help\n:cif help wizard\n:calma bogus\n:quit\n")
        self.assertEqual(r.err, "\"bogus\" isn't a valid cif option.\n"
                         "\"bogus\" isn't a valid calma option.\n", r)
        # The rows starting with "*" only for wizards.
        helps = re.findall(r'CIF commands have the form ":cif option", where option is one of:\n'
                           r"((?:    .*\n)*)If no option is given, CIF is output for the root "
                           r"cell.\n", r.out)
        self.assertEqual([h.count("\n") for h in helps], [11, 11, 13], r)
        self.assertTrue(helps[2].startswith(
            "    *array layer\t\tdisplay CIF layer under box (array only)\n"))
        self.assertTrue(helps[1].endswith(
            "    flat file\t\toutput flattened CIF for the window's root cell to \"file\"\n"))
        self.assertIn('Calma commands have the form ":calma option", where option is one of:\n'
                      "    help\t\tprint this help information\n", r.out)
        self.assertIn("    write file\t\toutput Calma GDS-II format to \"file\"\n"
                      "\t\t\tfor the window's root cell\n"
                      "If no option is given, a CALMA GDS-II stream file is\n"
                      "    produced for the root cell.\n"
                      "The current CIF output style (\"cif ostyle\") is used\n"
                      "    to select the mask layers output by :calma write.\n"
                      "The current CIF input style (\"cif istyle\") is used\n"
                      "    to select the mask layers read by :calma read.\n", r.out)

    def test_scalegrid(self):
        usage = "Usage:  scalegrid a b, where a and b are integers\n"
        self.check([
            ("scalegrid 2:1", "Zamix internal unit scaled by 2.000\n", ""),
            ("scalegrid 2/1", "Zamix internal unit scaled by 2.000\n", ""),
            ("scalegrid 1 3", "Zamix internal unit scaled by 0.333\n", ""),
            ("scalegrid 2", "", usage),
            ("scalegrid 2:x", "", usage),
            ("scalegrid 2 1 3", "", usage),
            ("scalegrid 2:0", "", usage),
            ("scalegrid 0 1", "", usage),
            ("scalegrid 2:", "", usage),
            ("scalegrid -2/1", "", usage),
        ])


if __name__ == "__main__":
    unittest.main()
