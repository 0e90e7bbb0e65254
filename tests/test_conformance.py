"""velmora_check.py, the conformance check that an application runs against
its own velmora.pattern_tree, run as the application runs it: in a child
interpreter, on an application directory that holds velmora/ with the
built modules and one pattern tree module or another.

The pattern tree modules: the stand-in (in whichever shape the environment
gives it), the minimal one of tests/conformance (written apart from the
stand-in), the same with `output` in another word, none at all, and one
whose classes have the wrong sizes."""

import os
import re
import shutil
import tempfile
import unittest

import velmora
from support.checks import ROOT
from support.children import run

CHECK = os.path.join(ROOT, 'velmora_check.py')
PACKAGE = os.path.dirname(os.path.abspath(velmora.__file__))
BUILD = os.path.dirname(PACKAGE)
SUMMARY = re.compile(r'^(\d+) passed, (\d+) failed$')

# A velmora.pattern_tree whose classes have the wrong sizes.
WRONG_SIZES = os.path.join(ROOT, 'tests', 'conformance', 'wrong_sizes.py')


def module_files(directory, *names):
    """The extension modules of `names` in `directory`, for either
    interpreter (database.so, database_d.pyd ...)."""
    return [os.path.join(directory, name) for name in sorted(os.listdir(directory))
            if re.sub(r'_d$', '', name.split('.')[0]) in names
            and name.endswith(('.so', '.pyd'))]


class ConformanceCheckTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.work)

    def application(self, name, pattern_tree=(), source=None):
        """An application directory: velmora/ with __init__.py, the two
        modules and the files of `pattern_tree` (or `source` as
        pattern_tree.py)."""
        package = os.path.join(self.work, name, 'velmora')
        os.makedirs(package)
        for path in [os.path.join(PACKAGE, '__init__.py')] + module_files(
                PACKAGE, 'database', 'parser') + list(pattern_tree):
            shutil.copy(path, package)
        if source is not None:
            shutil.copy(source, os.path.join(package, 'pattern_tree.py'))
        return os.path.dirname(package)

    def conformance(self, variant):
        return module_files(os.path.join(BUILD, 'conformance', variant, 'velmora'),
                            'pattern_tree')

    def check(self, appdir):
        """(status, lines) of velmora_check.py on `appdir`."""
        finished = run([CHECK, appdir])
        self.assertEqual(finished.err, '')
        return finished.status, finished.out.splitlines()

    def assertPassed(self, appdir):
        status, lines = self.check(appdir)
        self.assertEqual(status, 0, '\n'.join(lines))
        self.assertEqual(len(lines), 1, lines)
        passed, failed = map(int, SUMMARY.match(lines[0]).groups())
        self.assertEqual(failed, 0)
        self.assertGreater(passed, 0)

    def test_passes_with_the_stand_in(self):
        self.assertPassed(BUILD)

    def test_passes_with_a_pattern_tree_that_is_not_the_stand_in(self):
        self.assertPassed(self.application('minimal', self.conformance('minimal')))

    def test_reports_a_pattern_tree_of_the_right_sizes_and_the_wrong_words(self):
        status, lines = self.check(self.application('misplaced', self.conformance('misplaced')))
        self.assertEqual(status, 1, lines)
        passed, failed = map(int, SUMMARY.match(lines[-1]).groups())
        self.assertEqual(len(lines) - 1, failed)
        self.assertGreater(passed, 0)
        for line in lines[:-1]:
            self.assertTrue(line.startswith('FAIL transform: '), line)
            self.assertIn('output', line)

    def test_refuses_in_one_line_without_a_usable_pattern_tree(self):
        cases = [
            (self.application('none'), 'no usable velmora.pattern_tree in %s: ImportError: '
             'No module named pattern_tree'),
            (self.application('wrong', source=WRONG_SIZES), 'the modules do not load with '
             'the velmora.pattern_tree of %s: ValueError: velmora.pattern_tree.PatternTree has '
             'the wrong size, try recompiling'),
        ]
        for appdir, message in cases:
            status, lines = self.check(appdir)
            self.assertEqual((status, lines), (2, ['velmora_check: ' + message % os.path.join(
                appdir, 'velmora')]))

    def test_refuses_in_one_line_what_it_cannot_check(self):
        modules_only = self.application('modules', self.conformance('minimal'))
        for name in os.listdir(os.path.join(modules_only, 'velmora')):
            if name.startswith('parser'):
                os.remove(os.path.join(modules_only, 'velmora', name))
        cases = [
            ([CHECK], 'velmora_check: usage: velmora_check.py [-v] APPDIR'),
            ([CHECK, self.work], 'velmora_check: %s holds no velmora package (%s)'
             % (self.work, os.path.join('velmora', '__init__.py'))),
            ([CHECK, modules_only], 'velmora_check: no velmora.parser in %s'
             % os.path.join(modules_only, 'velmora')),
        ]
        for arguments, line in cases:
            finished = run(arguments)
            self.assertEqual((finished.status, finished.out, finished.err), (2, line + '\n', ''))


if __name__ == '__main__':
    unittest.main()
