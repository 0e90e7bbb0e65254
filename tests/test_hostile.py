"""Malformed input of every kind, from the seeded hostile-input driver: the
modules answer with Python exceptions only, and leak nothing."""

import os
import subprocess
import sys
import unittest

DRIVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'hostile', 'driver.py')


class HostileInputTest(unittest.TestCase):
    def test_bounded_run_survives(self):
        child = subprocess.Popen([sys.executable, '-B', DRIVER, '--seed', '1', '--cases', '2000',
                                  '--time-limit', '120', '--case-timeout', '30',
                                  '--max-failures', '1'],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out, err = child.communicate()
        self.assertEqual(child.returncode, 0, out + err)
        self.assertIn(' failures=0 ', out)


if __name__ == '__main__':
    unittest.main()
