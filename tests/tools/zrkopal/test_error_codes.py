"""The package carries its own copy of the program's error codes, and runs
copied out of the source tree."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools")
sys.path.insert(0, TOOLS)

from zrkopal.error_codes import CODES  # noqa: E402

TABLE = os.path.join(TOOLS, "..", "opal", "core", "opal_error_codes.def")
ENTRY = re.compile(r"^OPAL_ERROR_CODE\((\w+),\s*(-?(?:0x[0-9A-Fa-f]+|\d+))\)", re.MULTILINE)


class ErrorCodesTest(unittest.TestCase):
    def test_the_codes_are_those_of_the_program(self):
        with open(TABLE, encoding="utf-8") as table:
            program = [(name, int(value, 0)) for name, value in ENTRY.findall(table.read())]
        self.assertGreater(len(program), 100)
        self.assertEqual(list(CODES.items()), program)

    def test_the_package_runs_alone(self):
        with tempfile.TemporaryDirectory() as folder:
            shutil.copytree(os.path.join(TOOLS, "zrkopal"), os.path.join(folder, "zrkopal"))
            # -E -s: neither PYTHONPATH nor the user's site finds the tree.
            result = subprocess.run([sys.executable, "-E", "-s", "-m", "zrkopal", "--help"], cwd=folder,
                                    capture_output=True, text=True, timeout=60, check=False)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertIn("Client of the Opal debug server.", result.stdout)


if __name__ == "__main__":
    unittest.main()
