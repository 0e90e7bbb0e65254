"""The rows of a failed load: velmora.database and velmora.parser imported
in a child interpreter against a velmora.pattern_tree, or a module of the
standard library, that makes the load fail. The behaviour suite
(test_load.py) checks each row's exception, its text and its one traceback
entry; the leak suite (test_leaks.py) fails each row's import again and
again and counts what each attempt keeps.

A row's set-up is Python source run in the child before the import, after
the fakes' helpers (fakes.FAKE_SOURCE).
"""

import collections

from support.checks import DECLARATIONS, LOAD_SOURCE

BOTH = ('velmora.database', 'velmora.parser')

# Where the one entry of a failed load points: the class binding, which the
# runtime runs (its entry cites load.cpp and shows the declarations that the
# classes did not match), or one of the module's own load statements (its
# entry cites and shows the module's source).
CLASSES, STATEMENTS = 'classes', 'statements'


class LoadRow(collections.namedtuple('LoadRow', 'name setup modules exception message step '
                                                'bound words')):
    """One way a load fails: the set-up, the modules whose import fails
    after it, the name of the exception and its text, the step whose entry
    the failure leaves, the number of classes bound before it, and the
    words of the statement that fails (checks.at)."""

    def entry(self, module):
        """(function, cited source, shown file) of the entry that a failed
        import of `module` leaves."""
        short = module.split('.')[-1]
        if self.step == CLASSES:
            return 'init ' + short, LOAD_SOURCE, DECLARATIONS
        return 'init ' + short, 'src/velmora/%s/%s.cpp' % (short, short), short + '.cpp'


def wrong_size(name):
    return 'velmora.pattern_tree.%s has the wrong size, try recompiling' % name


RAISING_HTMLPARSER = '''
install(make_fake())
module = imp.new_module('HTMLParser')
class HTMLParser(object):
    def __init__(self):
        raise ValueError('no parser')
module.HTMLParser = HTMLParser
sys.modules['HTMLParser'] = module
'''

LOAD_ROWS = [
    LoadRow('a smaller PatternTree', 'install(make_fake(tree_size=88))', BOTH, 'ValueError',
            wrong_size('PatternTree'), CLASSES, 0, 'PatternTree'),
    LoadRow('a larger PatternTree', 'install(make_fake(tree_size=104))', BOTH, 'ValueError',
            wrong_size('PatternTree'), CLASSES, 0, 'PatternTree'),
    LoadRow('GatherResult of another size', 'install(make_fake(gather_size=48))', BOTH,
            'ValueError', wrong_size('GatherResult'), CLASSES, 1, 'GatherResult'),
    LoadRow('GatherResult that is no type', 'install(make_fake(gather_is_function=True))', BOTH,
            'TypeError', 'velmora.pattern_tree.GatherResult is not a type object', CLASSES, 1,
            'GatherResult'),
    LoadRow('MatchResult of another size', 'install(make_fake(match_size=24))', BOTH,
            'ValueError', wrong_size('MatchResult'), CLASSES, 2, 'MatchResult'),
    LoadRow('no __pyx_vtable__', 'install(make_fake(vtable=None))', BOTH, 'KeyError',
            "'__pyx_vtable__'", CLASSES, 1, 'MethodTable'),
    LoadRow('a named capsule', "install(make_fake(vtable='named'))", BOTH, 'ValueError',
            'PyCapsule_GetPointer called with incorrect name', CLASSES, 1, 'MethodTable'),
    LoadRow('an object for a capsule', "install(make_fake(vtable='object'))", BOTH, 'ValueError',
            'PyCapsule_GetPointer called with invalid PyCapsule object', CLASSES, 1,
            'MethodTable'),
    LoadRow('no MatchResult', "install(make_fake(missing='MatchResult'))", BOTH,
            'AttributeError', "'module' object has no attribute 'MatchResult'", CLASSES, 2,
            'MatchResult'),
    LoadRow('no pattern tree module', "sys.modules['velmora.pattern_tree'] = None", BOTH,
            'ImportError', 'No module named pattern_tree', CLASSES, 0, 'PatternTree'),
    LoadRow('no os', "install(make_fake()); sys.modules['os'] = None", ('velmora.database',),
            'ImportError', 'No module named os', STATEMENTS, 3, 'import os'),
    LoadRow('no HTMLParser', "install(make_fake()); sys.modules['HTMLParser'] = None",
            ('velmora.database',), 'ImportError', 'No module named HTMLParser', STATEMENTS, 3,
            'import HTMLParser'),
    LoadRow('HTMLParser raising', RAISING_HTMLPARSER, ('velmora.database',), 'ValueError',
            'no parser', STATEMENTS, 3, 'parser parserClass'),
    LoadRow('no copy', "install(make_fake()); sys.modules['copy'] = None", ('velmora.parser',),
            'ImportError', 'No module named copy', STATEMENTS, 3, 'import copy'),
]

# Each row with each module whose import it fails, and the two named for a
# report: (row, module, name).
FAILED_LOADS = [(row, module, '%s, %s' % (module, row.name))
                for row in LOAD_ROWS for module in row.modules]
