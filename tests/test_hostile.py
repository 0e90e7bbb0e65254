"""Malformed input of every kind, from the seeded hostile-input driver: the
modules answer with Python exceptions only, and leak nothing."""

import os
import re
import unittest

from support.children import run

DRIVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'hostile', 'driver.py')


class HostileInputTest(unittest.TestCase):
    def test_bounded_run_survives(self):
        finished = run([DRIVER, '--seed', '1', '--cases', '2000', '--time-limit', '120',
                        '--case-timeout', '30', '--max-failures', '1'])
        self.assertEqual(finished.status, 0, finished.out + finished.err)
        self.assertIn(' failures=0 ', finished.out)
        # A run that the time limit stopped early proves nothing about the
        # cases it left out.
        summary = re.search(r'^hostile: .* cases=(\d+) ran=(\d+) ', finished.out, re.M)
        self.assertIsNotNone(summary, finished.out)
        self.assertEqual(summary.group(2), summary.group(1), summary.group(0))


if __name__ == '__main__':
    unittest.main()
