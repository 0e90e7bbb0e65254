"""Loading velmora.database and velmora.parser against good and bad
velmora.pattern_tree modules and standard libraries: the checks of the class
binding, their messages, the traceback entry of a failed load (the rows of
support/load_cases.py), and a later import after a failure."""

import ast
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from support.checks import at, check_entries, our_entries
from support.children import run_source
from support.fakes import FAKE_SOURCE
from support.load_cases import FAILED_LOADS

# Prints what importing a module gives: 'ok', or the exception's name, its
# text and the frames of its traceback (checks.frames_of).
REPORT = r'''
from support.checks import frames_of
def report(name):
    try:
        __import__(name)
    except Exception as error:
        print(repr((type(error).__name__, str(error), frames_of(sys.exc_info()[2]))))
    else:
        print('ok')
'''


def reports(code):
    """What each report() of `code`, run in a child after the fakes'
    helpers, printed: 'ok' or (exception, text, frames)."""
    status, out, err = run_source([FAKE_SOURCE, REPORT, code])
    assert status == 0, err
    return [line if line == 'ok' else ast.literal_eval(line) for line in out.splitlines()]


class LoadRowsTest(unittest.TestCase):
    def test_rows(self):
        # Each failed load: its exception and text, and its one entry, which
        # points at the failing statement of the step that failed.
        found = []
        for row, module, where in FAILED_LOADS:
            (outcome,) = reports(row.setup + '\nreport(%r)' % module)
            if outcome == 'ok':
                found.append('%s: loaded' % where)
                continue
            kind, text, frames = outcome
            function, source, shown = row.entry(module)
            if (kind, text) != (row.exception, row.message):
                found.append('%s: %s %r, not %s %r' % (where, kind, text, row.exception,
                                                       row.message))
            try:
                check_entries(frames, [at(function, row.words)])
            except AssertionError as error:
                found.append('%s: %s' % (where, error))
                continue
            (entry,) = our_entries(frames)
            if (entry.source, entry.file) != (source, shown):
                found.append('%s: cites %s, shows %s, not %s and %s'
                             % (where, entry.source, entry.file, source, shown))
        self.assertFalse(found, '\n' + '\n'.join(found))

    def test_exact_sizes_load(self):
        self.assertEqual(reports("install(make_fake())\nreport('velmora.database')\n"
                                 "report('velmora.parser')"), ['ok', 'ok'])


class FailedLoadTest(unittest.TestCase):
    def test_a_failed_load_is_not_left_in_sys_modules(self):
        outcomes = reports('''
install(make_fake(tree_size=88))
report('velmora.database')
print('velmora.database' in sys.modules)
report('velmora.database')
install(make_fake())
report('velmora.database')
import velmora.database as d
print(sorted(k for k in vars(d) if not k.startswith('__')))
''')
        self.assertEqual(outcomes[0][0], 'ValueError')
        self.assertEqual(outcomes[1:], [False, outcomes[0], 'ok', [
            'HTMLParser', 'WILDCARD_TOKENS', '_convertExpressions', 'convertToPatternTree',
            'htmlParser', 'os']])

    def test_functions_of_a_half_made_module_refuse_unbound_classes(self):
        # An import hook that runs during the load takes the functions out
        # of the half-made module before the classes are bound.
        outcomes = reports('''
import velmora
class Grab(object):
    def find_module(self, name, path=None):
        if name == 'velmora.pattern_tree':
            module = sys.modules['velmora.parser']
            grabbed.append(module._transformNode)
            raise ImportError('blocked')
        return None
grabbed = []
sys.meta_path.insert(0, Grab())
sys.modules.pop('velmora.pattern_tree', None)
report('velmora.parser')
transformNode = grabbed[0]
for args in [(None, None), (1, 2)]:
    try:
        transformNode(*args)
    except SystemError as error:
        print(repr(('SystemError', str(error))))
''')
        self.assertEqual(outcomes[0][:2], ('ImportError', 'No module named pattern_tree'))
        check_entries(outcomes[0][2], [at('init parser', 'PatternTree')])
        self.assertEqual(outcomes[1:], [('SystemError', 'Missing type object')] * 2)


# Imports a module, given as the argument, and prints the warnings of the
# import; where warnings are errors (-W error), the exception and whether the
# module is left in sys.modules.
VERSION_REPORT = r'''
import sys, warnings
name = sys.argv[1]
with warnings.catch_warnings(record=True) as seen:
    try:
        __import__(name)
    except RuntimeWarning as error:
        print([name in sys.modules, str(error)])
    else:
        print([(w.category.__name__, str(w.message)) for w in seen])
'''


@unittest.skipIf(sys.platform == 'win32', 'the interpreter patched is an executable file')
class VersionCheckTest(unittest.TestCase):
    """The load compares the major and minor digit of the version that a
    module was built for with those of the running interpreter: a mismatch
    is a RuntimeWarning, which fails the load where warnings are errors. The
    running interpreter's version is changed in a copy of the interpreter."""

    def setUp(self):
        self.directory = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.directory)

    def run_as(self, version):
        """What VERSION_REPORT prints for each module, without and with -W
        error, in a copy of this interpreter that says it is `version`, a
        text of the length of its own."""
        with open(sys.executable, 'rb') as original:
            image = original.read()
        own = sys.version.split()[0]
        self.assertEqual(len(version), len(own), own)
        self.assertIn(own + '\0', image)
        copy = os.path.join(self.directory, 'python-' + version)
        with open(copy, 'wb') as patched:
            patched.write(image.replace(own + '\0', version + '\0'))
        os.chmod(copy, 0o755)
        environment = dict(os.environ, PYTHONHOME=os.pathsep.join((sys.prefix, sys.exec_prefix)))
        printed = []
        for options in ([], ['-W', 'error']):
            for module in ('velmora.database', 'velmora.parser'):
                child = subprocess.Popen([copy, '-B'] + options + ['-c', VERSION_REPORT, module],
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                         env=environment)
                out, err = child.communicate()
                self.assertEqual(child.returncode, 0, err)
                printed.append(ast.literal_eval(out))
        return printed

    def test_versions(self):
        # The interpreters here are 2.7.18: only the first three characters
        # count.
        for version, warned in [('2.7.18', False), ('2.7.99', False), ('2.8.18', True),
                                ('3.7.18', True), ('1.7.18', True)]:
            messages = ["compiletime version 2.7 of module '%s' does not match runtime version %s"
                        % (short, version[:3]) for short in ('database', 'parser')]
            if warned:
                expected = [[('RuntimeWarning', text)] for text in messages] + [
                    [False, text] for text in messages]
            else:
                expected = [[]] * 4
            self.assertEqual((version, self.run_as(version)), (version, expected))


if __name__ == '__main__':
    unittest.main()
