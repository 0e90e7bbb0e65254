"""Loading velmora.database and velmora.parser against good and bad
velmora.pattern_tree modules: the checks of the class binding, their
messages, the traceback entry of a failed load, and a later import after a
failure."""

import unittest

from support.children import run_source
from support.fakes import FAKE_SOURCE

REPORT = r'''
import traceback
def report(name):
    try:
        __import__(name)
    except Exception as error:
        entries = [entry[2] for entry in traceback.extract_tb(sys.exc_info()[2])]
        files = [entry[0] for entry in traceback.extract_tb(sys.exc_info()[2])]
        print('%s|%s|%s|%s' % (type(error).__name__, error, ';'.join(entries), ';'.join(files)))
    else:
        print('ok')
'''


def load_with(fake_args, module):
    code = REPORT + '''
install(make_fake(%s))
report(%r)
''' % (fake_args, module)
    status, out, err = run_source([FAKE_SOURCE, code])
    assert status == 0, err
    return out.strip()


class ClassBindingTest(unittest.TestCase):
    CASES = [
        # (fake options, exception, message)
        ('tree_size=88', 'ValueError',
         'velmora.pattern_tree.PatternTree has the wrong size, try recompiling'),
        ('tree_size=104', 'ValueError',
         'velmora.pattern_tree.PatternTree has the wrong size, try recompiling'),
        ('gather_size=48', 'ValueError',
         'velmora.pattern_tree.GatherResult has the wrong size, try recompiling'),
        ('match_size=24', 'ValueError',
         'velmora.pattern_tree.MatchResult has the wrong size, try recompiling'),
        ('gather_is_function=True', 'TypeError',
         'velmora.pattern_tree.GatherResult is not a type object'),
        ("vtable=None", 'KeyError', "'__pyx_vtable__'"),
        ("vtable='named'", 'ValueError',
         'PyCapsule_GetPointer called with incorrect name'),
        ("vtable='object'", 'ValueError',
         'PyCapsule_GetPointer called with invalid PyCapsule object'),
        ("missing='MatchResult'", 'AttributeError',
         "'module' object has no attribute 'MatchResult'"),
    ]

    def test_bad_pattern_tree_modules_fail_the_load(self):
        for module, init in (('velmora.database', 'init database'),
                             ('velmora.parser', 'init parser')):
            for options, exception, message in self.CASES:
                line = load_with(options, module)
                kind, text, entries, files = line.split('|')
                self.assertEqual((kind, text), (exception, message), (module, options))
                self.assertEqual(entries.split(';')[1:],
                                 [init + ' (src/velmora/runtime/load.cpp:%s)'
                                  % entries.split(':')[-1].rstrip(')')], line)
                self.assertEqual(files.split(';')[1:], ['pattern_tree.h'])

    def test_exact_sizes_load(self):
        self.assertEqual(load_with('', 'velmora.database'), 'ok')
        self.assertEqual(load_with('', 'velmora.parser'), 'ok')

    def test_missing_pattern_tree_module(self):
        code = REPORT + '''
sys.modules['velmora.pattern_tree'] = None
report('velmora.parser')
'''
        status, out, err = run_source([FAKE_SOURCE, code])
        self.assertEqual(status, 0, err)
        kind, text, entries, files = out.strip().split('|')
        self.assertEqual(kind, 'ImportError')
        self.assertTrue(entries.split(';')[1].startswith('init parser ('), entries)


class FailedLoadTest(unittest.TestCase):
    def test_a_failed_load_is_not_left_in_sys_modules(self):
        code = REPORT + '''
install(make_fake(tree_size=88))
report('velmora.database')
print('velmora.database' in sys.modules)
report('velmora.database')
install(make_fake())
report('velmora.database')
import velmora.database as d
print(sorted(k for k in vars(d) if not k.startswith('__')))
'''
        status, out, err = run_source([FAKE_SOURCE, code])
        self.assertEqual(status, 0, err)
        lines = out.splitlines()
        self.assertTrue(lines[0].startswith('ValueError|'), lines)
        self.assertEqual(lines[1], 'False')
        self.assertTrue(lines[2].startswith('ValueError|'), lines)
        self.assertEqual(lines[3], 'ok')
        self.assertEqual(lines[4], "['HTMLParser', 'WILDCARD_TOKENS', '_convertExpressions',"
                                   " 'convertToPatternTree', 'htmlParser', 'os']")

    def test_a_failing_load_statement_reports_init(self):
        code = REPORT + '''
install(make_fake())
sys.modules['copy'] = None
report('velmora.parser')
'''
        status, out, err = run_source([FAKE_SOURCE, code])
        self.assertEqual(status, 0, err)
        kind, text, entries, files = out.strip().split('|')
        self.assertEqual((kind, text), ('ImportError', 'No module named copy'))
        self.assertEqual(len(entries.split(';')), 2)
        self.assertTrue(entries.split(';')[1].startswith(
            'init parser (src/velmora/parser/parser.cpp:'), entries)
        self.assertEqual(files.split(';')[1], 'parser.cpp')

    def test_functions_of_a_half_made_module_refuse_unbound_classes(self):
        # An import hook that runs during the load takes the functions out
        # of the half-made module before the classes are bound.
        code = REPORT + '''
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
        print('SystemError|%s' % error)
'''
        status, out, err = run_source([FAKE_SOURCE, code])
        self.assertEqual(status, 0, err)
        lines = out.splitlines()
        self.assertEqual(lines[-2:], ['SystemError|Missing type object'] * 2)


if __name__ == '__main__':
    unittest.main()
