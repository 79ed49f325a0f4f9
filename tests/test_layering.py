"""The layering check itself, on small source trees made here."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'scripts',
                     'check_layers.py')


class LayeringCheck(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.top = self.tmp.name
        self.write('cmake/layers.txt', '# low first\nutils\ntextio  # the terminal\nwindows\n')
        for m in ('utils', 'textio', 'windows'):
            self.write('src/%s/CMakeLists.txt' % m, '')
            self.write('src/%s/%s.h' % (m, m), '#pragma once\n')
        self.write('src/textio/txOutput.cpp', '#include "textio/textio.h"\n'
                   '#include "textio/txInt.h"\n#include "utils/utils.h"\n')
        self.write('src/windows/test/test_w.cpp', '#include "windows/windInt.h"\n'
                   '#include "textio/test/txDoubles.h"\n#include "utils/utils.h"\n')
        self.links = self.write('links.txt', 'utils: \ntextio: zamix::utils readline\n'
                                'windows: zamix::textio;zamix::utils\n')

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, rel, text):
        path = os.path.join(self.top, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as f:
            f.write(textwrap.dedent(text))
        return path

    def run_check(self):
        r = subprocess.run([sys.executable, CHECK, self.top, self.links],
                           capture_output=True, text=True)
        return r.returncode, r.stdout

    def test_a_layered_tree_passes(self):
        status, out = self.run_check()
        self.assertEqual((status, out), (0, '3 modules in order; 0 problems\n'))

    def test_a_header_of_a_module_above_fails(self):
        self.write('src/utils/path.cpp', '// reports\n#include "textio/textio.h"\n')
        status, out = self.run_check()
        self.assertEqual(status, 1)
        self.assertIn('src/utils/path.cpp:2: "textio/textio.h": textio is above utils '
                      'in cmake/layers.txt', out)

    def test_a_link_to_a_module_above_fails(self):
        self.write('links.txt', 'utils: zamix::windows\ntextio: zamix::textio\n')
        status, out = self.run_check()
        self.assertEqual(status, 1)
        self.assertIn('utils links windows, which is not below it', out)
        self.assertIn('textio links textio, which is not below it', out)

    def test_private_headers_of_other_modules_fail(self):
        self.write('src/windows/windMove.cpp', '#include "textio/txInt.h"\n')
        self.write('src/windows/test/test_v.cpp', '#include "textio/txInt.h"\n')
        self.write('bench/b.cpp', '#include "windows/windInt.h"\n')
        status, out = self.run_check()
        self.assertEqual(status, 1)
        self.assertIn('src/windows/windMove.cpp:1: "textio/txInt.h": include only the public '
                      'header "textio/textio.h"', out)
        self.assertIn('src/windows/test/test_v.cpp:1: "textio/txInt.h"', out)
        self.assertIn('bench/b.cpp:1: "windows/windInt.h"', out)
        self.assertIn('3 problems', out)

    def test_every_module_must_be_placed(self):
        self.write('src/plow/CMakeLists.txt', '')
        self.write('links.txt', 'utils: \nplow: zamix::utils\n')
        status, out = self.run_check()
        self.assertEqual(status, 1)
        self.assertIn('src/plow: module not named in cmake/layers.txt', out)
        self.assertIn('plow: module not named in cmake/layers.txt', out)

    def test_the_program_main_file_is_the_top(self):
        self.write('src/main/CMakeLists.txt', '')
        self.write('cmake/layers.txt', 'utils\nmain\ntextio\nwindows\n')
        self.write('src/main/zamix.cpp', '#include "windows/windows.h"\n')
        self.assertEqual(self.run_check()[0], 0)
        self.write('src/main/zamix.cpp', '#include "windows/windInt.h"\n')
        self.assertEqual(self.run_check()[0], 1)
        self.write('src/main/zamix.cpp', '')
        self.write('src/main/main.cpp', '#include "windows/windows.h"\n')
        self.assertIn('windows is above main', self.run_check()[1])


if __name__ == '__main__':
    unittest.main()
