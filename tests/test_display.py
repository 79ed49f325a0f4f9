"""Start-up on the null display with the system's display files: the banner,
the technology, command files and exit statuses, and each display file that
start-up needs, missing or broken."""

import os
import re
import shutil
import unittest

from zamixtest import CAD, ZamixCase, program

SYS = os.path.join(CAD, "lib", "zamix", "sys")


def styles_name(tech="scmos"):
    """The display-styles name the technology's styles section chooses."""
    name, section = "std", None
    path = os.path.join(SYS, tech + ".tech27")
    if not os.path.exists(path):
        return name
    with open(path) as f:
        for line in f:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if section is None:
                section = words[0]
            elif words[0] == "end":
                section = None
            elif section == "styles" and words[0] == "styletype" and len(words) == 2:
                name = words[1][:49]
    return name


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class NullDisplayStart(ZamixCase):

    def test_starts_prints_banner_and_technology_and_quits(self):
        r = self.zamix(":quit\n")
        self.assertEqual(r.status, 0, r)
        self.assertRegex(r.out, r"\nZamix \S+ - Compiled on [^\n]*\.")
        self.assertIn("Using NULL graphics device.\n", r.out)
        self.assertIn('Using technology "scmos"', r.out)
        self.assertNotIn("Couldn't", r.err)

    def test_lower_case_type_and_end_of_input(self):
        r = self.zamix("", args=("-d", "null"))
        self.assertEqual(r.status, 1, r)
        self.assertIn("Using NULL graphics device.\n", r.out)
        self.assertIn("EOF encountered on input stream -- Zamix exiting.", r.out + r.err)

    def test_command_files_run_home_then_current_directory(self):
        self.write(".zamix", "echo from-home\n", where=self.home)
        self.write(".zamix", "echo from-cwd\n")
        r = self.zamix(":echo from-stdin\n:quit\n")
        self.assertEqual(r.status, 0, r)
        home, cwd, stdin = (r.out.find(w) for w in ("from-home", "from-cwd", "from-stdin"))
        self.assertTrue(0 <= home < cwd < stdin, r)

    def test_unknown_display_type(self):
        r = self.zamix("", args=("-d", "sun"))
        self.assertEqual(r.status, 1, r)
        self.assertIn("Unknown display type:  SUN\n", r.err)
        self.assertIn("        NULL\n", r.err)
        self.assertIn("Use '-d NULL' if you don't need graphics.\n", r.err)


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class DisplayFiles(ZamixCase):
    """Start-up with a copy of the CAD tree from which one file is missing,
    or with a broken file in the working directory (searched first)."""

    def cad_without(self, name):
        cad = os.path.join(self.tmp, "cad")
        shutil.copytree(os.path.join(CAD, "lib"), os.path.join(cad, "lib"))
        os.remove(os.path.join(cad, "lib", "zamix", "sys", name))
        return self.env(CAD_HOME=cad)

    def start_without(self, name):
        return self.zamix(":quit\n", env=self.cad_without(name))

    def test_each_missing_file_ends_start_up(self):
        s = styles_name()
        cases = [
            (s + ".7bit.dstyle5", 'Couldn\'t open display styles file "%s.7bit.dstyle5"\n' % s),
            (s + ".7bit.std.cmap1", 'Couldn\'t open color map file "%s.7bit.std.cmap1"\n' % s),
            ("bw.glyphs", 'Couldn\'t read glyphs file "bw.glyphs"\n'),
            ("windows7.glyphs", 'Couldn\'t read glyphs file "windows7.glyphs"\n'),
        ]
        for name, message in cases:
            with self.subTest(name):
                r = self.start_without(name)
                self.assertEqual(r.status, 1, r)
                self.assertIn(message, r.err)
                shutil.rmtree(os.path.join(self.tmp, "cad"))

    def test_broken_styles_in_working_directory(self):
        s = styles_name()
        self.write(s + ".7bit.dstyle5", "\ndisplay_styles 7\n1 0377 01 0 Solid 0 a\n")
        r = self.zamix(":quit\n")
        self.assertEqual(r.status, 1, r)
        self.assertIn("Style line contained format error: 1 0377 01 0 Solid 0 a\n", r.err)

    def test_styles_file_without_styles_in_working_directory(self):
        # It hides the system's file; every style would be blank.
        s = styles_name()
        message = ('No display_styles section in display styles file "%s.7bit.dstyle5"\n'
                   % s)
        for kind in ("empty", "directory"):
            with self.subTest(kind):
                path = os.path.join(self.cwd, s + ".7bit.dstyle5")
                if kind == "directory":
                    os.remove(path)
                    os.mkdir(path)
                else:
                    self.write(s + ".7bit.dstyle5", "")
                r = self.zamix(":quit\n")
                self.assertEqual(r.status, 1, r)
                self.assertIn(message, r.err)

    def test_bad_plane_count(self):
        s = styles_name()
        self.write(s + ".7bit.dstyle5", "\ndisplay_styles 9\n")
        r = self.zamix(":quit\n")
        self.assertEqual(r.status, 1, r)
        self.assertIn("Bad number of bit planes in .dstyle file: 9\n", r.err)

    def test_broken_color_map_in_working_directory(self):
        s = styles_name()
        self.write(s + ".7bit.std.cmap1", "0 0 0 10\n1 1 1 5\n")
        r = self.zamix(":quit\n")
        self.assertEqual(r.status, 1, r)
        self.assertIn("Colors in map are out of order or too large.\n", r.err)

    def test_broken_cursor_glyphs_in_working_directory(self):
        self.write("bw.glyphs", "size 1 16 16\nX X\n")
        r = self.zamix(":quit\n")
        self.assertEqual(r.status, 1, r)
        self.assertRegex(r.err, r"Error in glyph file '[^']*bw\.glyphs', line is too short\.")


if __name__ == "__main__":
    unittest.main()
