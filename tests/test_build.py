"""The build's configure step on a machine that lacks a library the OpenGL
editor needs: CMake's OpenGL finder then reports OpenGL found through the
older libGL but makes no OpenGL::OpenGL target. The step must still
succeed, and leave the OpenGL editor out."""

import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CMAKE = shutil.which("cmake")


@unittest.skipUnless(CMAKE and shutil.which("ninja"), "cmake or ninja is not installed")
class Configure(unittest.TestCase):

    def configure(self, *options):
        """The configure step's result and the build file it wrote."""
        build = tempfile.mkdtemp(prefix="zamixconf-")
        self.addCleanup(shutil.rmtree, build, ignore_errors=True)
        r = subprocess.run([CMAKE, "-S", SOURCE, "-B", build, "-G", "Ninja",
                            "-DZAMIX_BENCH=OFF"] + list(options),
                           capture_output=True, text=True, timeout=300)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        with open(os.path.join(build, "build.ninja")) as f:
            return f.read()

    def test_without_libopengl_the_opengl_editor_is_left_out(self):
        # The library looked for and not found, as on a machine without it.
        ninja = self.configure("-DOPENGL_opengl_LIBRARY=IGNORE")
        self.assertIn("build cad/bin/zamix:", ninja)
        self.assertNotIn("build cad/bin/zamixgl:", ninja)


if __name__ == "__main__":
    unittest.main()
