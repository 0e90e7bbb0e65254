"""Reference leaks of the functions of velmora.database and velmora.parser.

Every row of the tables of cases (support/database_cases.py,
support/parser_cases.py) is run a few hundred times under the debug
interpreter: every function visible to Python through its success paths and
each of its failure paths. Afterwards the total reference count and the
number of live PatternTree nodes must be where they were (see
support/leakcheck.py). A failed load, each row of support/load_cases.py, is
measured in child interpreters."""

import unittest

from support import database_cases, parser_cases
from support.children import run_source
from support.fakes import FAKE_SOURCE
from support.leakcheck import DEBUG, leaks, node_leaks
from support.load_cases import FAILED_LOADS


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
        for row, module, where in FAILED_LOADS:
            status, out, err = run_source([FAKE_SOURCE, LOAD_CHILD % (row.setup, module,
                                                                      ATTEMPTS)])
            lines = out.splitlines()
            if status != 0 or err or len(lines) != 2:
                found.append('%s: exit %d, %r' % (where, status, err or out))
                continue
            failures, steps = lines[0].split(), [int(step) for step in lines[1].split()]
            if failures != [row.exception]:
                found.append('%s: attempts gave %s' % (where, failures))
            elif set(steps) != {row.bound}:
                found.append('%s: growth per attempt %s' % (where, steps))
        self.assertFalse(found, '\n' + '\n'.join(found))


class NodeLeakTest(unittest.TestCase):
    """The cheap part, for every interpreter: no case leaves nodes alive."""

    def test_no_nodes_left_alive(self):
        found = node_leaks(database_cases.ROWS + parser_cases.ROWS)
        self.assertFalse(found, '\n' + '\n'.join(found))


if __name__ == '__main__':
    unittest.main()
