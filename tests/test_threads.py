"""Calls of our modules that fail in several threads at once, each releasing
an object whose __del__ gives up the interpreter lock while the call
unwinds: every call still leaves the traceback entries, lines included, that
it leaves alone."""

import sys
import threading
import time
import unittest

from velmora.pattern_tree import PatternTree
from support import database_cases, parser_cases
from support.checks import at
from support.rows import Row

THREADS, CALLS = 4, 50


def nap():
    time.sleep(0.0005)


ROWS = [
    Row('convertToPatternTree, releasing a sleeper',
        lambda: database_cases.convertToPatternTree(database_cases.Unwinding(nap)),
        KeyError, "'value'", [at(database_cases.CONVERT, 'variable value')]),
    Row('_testMatch, releasing a sleeper',
        lambda: parser_cases.testMatch(PatternTree('s'), parser_cases.unwinding_pattern(nap)),
        AttributeError, "'Releasing' object has no attribute 'match'",
        [at(parser_cases.TEST_MATCH, 'data match')]),
]


class ThreadsTest(unittest.TestCase):
    def setUp(self):
        self.interval = sys.getcheckinterval()
        sys.setcheckinterval(1)

    def tearDown(self):
        sys.setcheckinterval(self.interval)

    def test_failing_calls_whose_unwinds_give_up_the_lock(self):
        for row in ROWS:
            alone = row.entries_alone()
            raised = []

            def work():
                for _ in range(CALLS):
                    raised.append(row.raised())
            threads = [threading.Thread(target=work) for _ in range(THREADS)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            self.assertEqual(len(raised), THREADS * CALLS, row.name)
            problems = []
            for error, tb in raised:
                try:
                    row.check_raised(error, tb, alone)
                except AssertionError as problem:
                    problems.append(str(problem))
            self.assertEqual(problems, [], '%s: %d of %d calls: %s' % (
                row.name, len(problems), len(raised), problems[:1]))


if __name__ == '__main__':
    unittest.main()
