"""The line in each traceback entry of our modules is the line of the failing
statement, also when Python code runs while a failed call releases its
objects: a __del__ that calls a module function which fails too, in the same
thread, or that gives up the interpreter lock while calls fail in other
threads."""

import os
import sys
import threading
import time
import unittest

import velmora.database as database
import velmora.parser as parser
from velmora.pattern_tree import MatchResult, PatternTree
from support.checks import ENTRY

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def entries_with_lines(tb):
    """Our entries of a traceback, outermost first: (function, source, line)."""
    found = []
    while tb is not None:
        match = ENTRY.match(tb.tb_frame.f_code.co_name)
        if match:
            found.append((match.group('function'), match.group('source'),
                          int(match.group('line'))))
        tb = tb.tb_next
    return found


def failing_entries(call):
    try:
        call()
    except Exception:
        return entries_with_lines(sys.exc_info()[2])
    raise AssertionError('%r did not fail' % call)


def source_line(source, line):
    with open(os.path.join(ROOT, source)) as lines:
        for number, text in enumerate(lines, 1):
            if number == line:
                return text
    return ''


class Releasing(object):
    """An object whose release runs `action`."""

    def __init__(self, action):
        self.action = action

    def __del__(self):
        self.action()


class Record(object):
    """A record whose expressions are made afresh at each lookup, so that
    convertToPatternTree holds the only reference; its variable has no value,
    so the call fails after it read the expressions."""

    def __init__(self, action):
        self.action = action

    def __getitem__(self, key):
        if key == 'expressions':
            return Releasing(self.action)
        if key == 'variable':
            return {}
        raise KeyError(key)

    def __contains__(self, key):
        return False


class NoResult(PatternTree):
    """A pattern child whose isMatch gives an object without `match`, made
    afresh, so that _testMatch holds the only reference when it fails."""

    def isMatch(self, node):
        return Releasing(self.action)


def test_match_call(action):
    pattern = PatternTree('p')
    child = NoResult('c', pattern)
    child.action = action
    return lambda: parser._testMatch(PatternTree('s'), pattern)


def inner_failure():
    """A call of each module that fails at once, without Python code."""
    return failing_entries(lambda: database.convertToPatternTree({})) + failing_entries(
        lambda: parser._testMatch(None, None))


# Each case: the failing call, made with the action its released object runs.
CASES = [
    ('convertToPatternTree', lambda action: lambda: database.convertToPatternTree(
        Record(action))),
    ('_testMatch', test_match_call),
]


class LineTest(unittest.TestCase):
    def assert_lines_hold_failures(self, entries):
        for function, source, line in entries:
            self.assertIn('__LINE__', source_line(source, line), (function, source, line))

    def test_each_line_holds_the_failing_statement(self):
        for name, make in CASES:
            entries = failing_entries(make(lambda: None))
            self.assertTrue(entries, name)
            self.assert_lines_hold_failures(entries)
        self.assert_lines_hold_failures(inner_failure())

    def test_failure_during_the_unwind(self):
        # The released object's __del__ makes calls that fail in both modules,
        # after the outer call recorded its line and before its entry is made.
        alone_inner = inner_failure()
        for name, make in CASES:
            alone = failing_entries(make(lambda: None))
            seen = []
            during = failing_entries(make(lambda: seen.append(inner_failure())))
            self.assertEqual(during, alone, name)
            self.assertEqual(seen, [alone_inner], name)

    def test_threads_whose_unwinds_give_up_the_lock(self):
        # Four threads whose failing calls each release an object whose
        # __del__ sleeps: the lock changes hands while every call unwinds.
        old_interval = sys.getcheckinterval()
        sys.setcheckinterval(1)
        try:
            for name, make in CASES:
                alone = failing_entries(make(lambda: None))
                call = make(lambda: time.sleep(0.0005))
                found = []

                def work():
                    for _ in range(50):
                        found.append(failing_entries(call))
                threads = [threading.Thread(target=work) for _ in range(4)]
                for thread in threads:
                    thread.start()
                for thread in threads:
                    thread.join()
                self.assertEqual(len(found), 200, name)
                wrong = [entries for entries in found if entries != alone]
                self.assertEqual(wrong, [], '%s: %d of 200 differ, e.g. %r, not %r' % (
                    name, len(wrong), wrong[:1], alone))
        finally:
            sys.setcheckinterval(old_interval)


if __name__ == '__main__':
    unittest.main()
