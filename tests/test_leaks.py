"""Reference leaks of the functions of velmora.database and velmora.parser.

Every row of the tables of cases (support/database_cases.py,
support/parser_cases.py) is run a few hundred times under the debug
interpreter: every function visible to Python through its success paths and
each of its failure paths. Afterwards the total reference count and the
number of live PatternTree nodes must be where they were (see
support/leakcheck.py). A failed load is measured in child interpreters."""

import unittest

from support import database_cases, parser_cases
from support.children import run_source
from support.fakes import FAKE_SOURCE
from support.leakcheck import DEBUG, leaks, node_leaks


# A failed load keeps, by design, one reference to each class that it bound
# before the failure: a function of the half-made module may still be using
# it, and a later load binds the class anew. Measuring a module's own state
# before and after one import says nothing, so the child fails the same
# import again and again: the two first attempts fill what a first failure
# fills (code objects of failure sites, constants, the namespace of the
# module that failed last); each later attempt must then grow the total by
# exactly one reference for each class bound before the failure.
ATTEMPTS = 8

LOAD_CHILD = r'''
import gc
%s
def attempt():
    try:
        __import__(%r)
    except Exception as error:
        sys.exc_clear()
        return type(error).__name__
    return 'loaded'
totals, failures = [0] * %d, set()
for index in range(len(totals)):
    failures.add(attempt())
    gc.collect()
    totals[index] = sys.gettotalrefcount()
print(' '.join(sorted(failures)))
print(' '.join(str(after - before) for before, after in zip(totals[1:], totals[2:])))
'''

RAISING_HTMLPARSER = '''install(make_fake())
module = imp.new_module('HTMLParser')
class HTMLParser(object):
    def __init__(self):
        raise ValueError('no parser')
module.HTMLParser = HTMLParser
sys.modules['HTMLParser'] = module'''

BOTH = ('velmora.database', 'velmora.parser')
LOAD_FAILURES = [
    # (what fails, set-up in the child before the imports, modules, classes
    # bound before the failure)
    ('PatternTree of another size', 'install(make_fake(tree_size=88))', BOTH, 0),
    ('GatherResult that is no type', 'install(make_fake(gather_is_function=True))', BOTH, 1),
    ('MatchResult of another size', 'install(make_fake(match_size=24))', BOTH, 2),
    ('no __pyx_vtable__', 'install(make_fake(vtable=None))', BOTH, 1),
    ('a named capsule', "install(make_fake(vtable='named'))", BOTH, 1),
    ('an object for a capsule', "install(make_fake(vtable='object'))", BOTH, 1),
    ('no MatchResult', "install(make_fake(missing='MatchResult'))", BOTH, 2),
    ('no pattern tree module', "sys.modules['velmora.pattern_tree'] = None", BOTH, 0),
    ('no os', "install(make_fake()); sys.modules['os'] = None", ('velmora.database',), 3),
    ('no HTMLParser', "install(make_fake()); sys.modules['HTMLParser'] = None",
     ('velmora.database',), 3),
    ('HTMLParser raising', RAISING_HTMLPARSER, ('velmora.database',), 3),
    ('no copy', "install(make_fake()); sys.modules['copy'] = None", ('velmora.parser',), 3),
]



@unittest.skipUnless(DEBUG, 'reference totals need the debug interpreter')
class ReferenceLeakTest(unittest.TestCase):
    def check(self, rows):
        found = leaks(rows)
        self.assertFalse(found, '\n' + '\n'.join(found))

    def test_convert_to_pattern_tree(self):
        self.check(database_cases.CONVERT_TO_PATTERN_TREE_ROWS)

    def test_convert_expressions(self):
        self.check(database_cases.CONVERT_EXPRESSIONS_ROWS)

    def test_test_match(self):
        self.check(parser_cases.TEST_MATCH_ROWS)

    def test_transform_node(self):
        self.check(parser_cases.TRANSFORM_NODE_ROWS)

    def test_transform(self):
        self.check(parser_cases.TRANSFORM_ROWS)

    def test_parser_binding(self):
        self.check(parser_cases.BINDING_ROWS)

    def test_load(self):
        found = []
        for what, setup, modules, bound in LOAD_FAILURES:
            for module in modules:
                status, out, err = run_source([FAKE_SOURCE, LOAD_CHILD % (setup, module, ATTEMPTS)])
                lines = out.splitlines()
                if status != 0 or err or len(lines) != 2:
                    found.append('%s, %s: exit %d, %r' % (module, what, status, err or out))
                    continue
                failures, steps = lines[0].split(), [int(step) for step in lines[1].split()]
                if len(failures) != 1 or failures == ['loaded']:
                    found.append('%s, %s: attempts gave %s' % (module, what, failures))
                elif set(steps) != {bound}:
                    found.append('%s, %s: growth per attempt %s' % (module, what, steps))
        self.assertFalse(found, '\n' + '\n'.join(found))


class NodeLeakTest(unittest.TestCase):
    """The cheap part, for every interpreter: no case leaves nodes alive."""

    def test_no_nodes_left_alive(self):
        found = node_leaks(database_cases.ROWS + parser_cases.ROWS)
        self.assertFalse(found, '\n' + '\n'.join(found))


if __name__ == '__main__':
    unittest.main()
