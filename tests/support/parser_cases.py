"""The rows of velmora.parser: _testMatch, _transformNode and transform
through each of their paths (see rows.py)."""

import velmora.parser as parser
from velmora.pattern_tree import GatherResult, MatchResult, PatternTree
from support import trees
from support.checks import at
from support.objects import Comparing, EqualsNone, Raising, broken, raiser, shadowing
from support.rebinding import DELETED
from support.rows import (applying, at_the_recursion_limit, binding, fails, gives, rebinding,
                          recursion_headroom, Row)
from support.unwinding import Releasing, unwinding

TEST_MATCH = 'parser._testMatch'
TRANSFORM_NODE = 'parser._transformNode'
TRANSFORM = 'parser.transform'
# The step of transform and of _transformNode as Python calls it that runs
# the body of _transformNode, a level of its own.
RUNNING = 'TransformNode start pattern'


def in_transform_node(words):
    """The body of _transformNode failing when called from Python, at the
    step that holds `words`: the entry of that step and the entry of the
    Python-level function around it."""
    return [at(TRANSFORM_NODE, RUNNING), at(TRANSFORM_NODE, words)]

TREE = 'velmora.pattern_tree.PatternTree'
GATHER = 'velmora.pattern_tree.GatherResult'

# The functions as loaded: rows rebind or delete the module globals.
testMatch, transformNode, transform = parser._testMatch, parser._transformNode, parser.transform


# ---------------------------------------------------------------------------
# _testMatch, which uses only Python-level calls: plain Python objects.

class Result(object):
    def __init__(self, match, next):
        self.match, self.next = match, next


class MatchOnly(object):
    match = True


class Child(object):
    """A pattern child of _testMatch whose isMatch gives `result`; with a
    `log`, it notes each call there as (its name, the node)."""

    def __init__(self, result, log=None, name=None):
        self.result, self.log, self.name = result, log, name

    def isMatch(self, node):
        if self.log is not None:
            self.log.append((self.name, node))
        return self.result


class RaisingChild(object):
    isMatch = raiser('isMatch')


class Pattern(object):
    """A pattern of _testMatch; `children` may be a callable that makes them.
    `calls` counts the calls of getChildren."""

    def __init__(self, children):
        self.children, self.calls = children, 0

    def getChildren(self):
        self.calls += 1
        return self.children() if callable(self.children) else self.children


NODE = object()
MATCH, END, MISS = Child(Result(True, NODE)), Child(Result(True, None)), Child(Result(False, NODE))
EMPTY = Pattern([])


def standin_pattern(*kinds):
    """A PatternTree pattern with one child of each kind, for the stand-in's
    own isMatch and gather."""
    pattern = PatternTree('sum')
    pattern.categories, pattern.output = ['sum'], u'the sum'
    for kind in kinds:
        PatternTree('part', pattern).type = kind
    return pattern


STANDIN = standin_pattern(0, 0)


def matching(name, exception, message, words, start, pattern):
    """A row: _testMatch(start, pattern) fails at the step that holds
    `words`."""
    return fails(name, exception, message, [at(TEST_MATCH, words)], testMatch, start, pattern)


class Unwinding(PatternTree):
    """A pattern child whose isMatch gives, made afresh, an object without
    `match` that runs `action` when it is released: _testMatch fails and
    releases it while it unwinds."""

    def isMatch(self, node):
        return Releasing(self.action)


def unwinding_pattern(action):
    pattern = PatternTree('p')
    Unwinding('c', pattern).action = action
    return pattern


NO_GET_CHILDREN = matching('_testMatch: no getChildren', AttributeError,
                           "'object' object has no attribute 'getChildren'", 'getChildren', NODE,
                           object())

TEST_MATCH_ROWS = [
    gives('_testMatch: no children', True, testMatch, NODE, EMPTY),
    gives('_testMatch: no children, start None', True, testMatch, None, EMPTY),
    gives('_testMatch: start None', False, testMatch, None, Pattern([MATCH])),
    gives('_testMatch: every child matches', True, testMatch, NODE, Pattern([MATCH, MATCH, END])),
    gives('_testMatch: a tuple', True, testMatch, NODE, Pattern((MATCH, END))),
    Row('_testMatch: an iterator', lambda: testMatch(NODE, Pattern(lambda: iter([MATCH, END]))),
        result=True),
    gives('_testMatch: a child that does not match', False, testMatch, NODE,
          Pattern([MISS, MATCH])),
    gives('_testMatch: a run that ends early', False, testMatch, NODE, Pattern([END, MATCH])),
    gives('_testMatch: start equal to None', False, testMatch, EqualsNone(), Pattern([MATCH])),
    gives('_testMatch: stand-in nodes, a run too short', False, testMatch, PatternTree('n'),
          STANDIN),
    gives('_testMatch: stand-in nodes', True, testMatch,
          trees.expression('a', 'b').getChildren()[0], STANDIN),
    gives('_testMatch: getChildren shadowed by an instance attribute', True, testMatch, NODE,
          shadowing(PatternTree('p'), getChildren=lambda: [MATCH])),
    NO_GET_CHILDREN,
    matching('_testMatch: getChildren raising', ValueError, 'getChildren', 'getChildren', NODE,
             Pattern(raiser('getChildren'))),
    matching('_testMatch: getChildren giving None', TypeError,
             "'NoneType' object is not iterable", 'children matchChild', NODE, Pattern(None)),
    matching('_testMatch: raising __iter__', ValueError, '__iter__', 'children matchChild', NODE,
             Pattern(Raising('__iter__'))),
    Row('_testMatch: raising iterator', lambda: testMatch(NODE, Pattern(lambda: broken(MATCH))),
        ValueError, 'iteration', [at(TEST_MATCH, 'children matchChild')]),
    matching('_testMatch: raising __eq__ of the start', ValueError, '__eq__', 'None current',
             Raising('__eq__'), Pattern([MATCH])),
    matching('_testMatch: start comparison whose truth raises', ValueError, '__nonzero__',
             'None current', Comparing(), Pattern([MATCH])),
    matching('_testMatch: raising __eq__ of a next node', ValueError, '__eq__', 'None current',
             NODE,
             Pattern([Child(Result(True, Raising('__eq__'))), MATCH])),
    matching('_testMatch: child without isMatch', AttributeError,
             "'object' object has no attribute 'isMatch'", 'isMatch', NODE, Pattern([object()])),
    matching('_testMatch: isMatch raising', ValueError, 'isMatch', 'isMatch', NODE,
             Pattern([RaisingChild()])),
    matching('_testMatch: result without match', AttributeError,
             "'object' object has no attribute 'match'", 'data match', NODE,
             Pattern([Child(object())])),
    matching('_testMatch: match whose truth raises', ValueError, '__nonzero__', 'truth match',
             NODE,
             Pattern([Child(Result(Raising('__nonzero__'), NODE))])),
    matching('_testMatch: result without next', AttributeError,
             "'MatchOnly' object has no attribute 'next'", 'data next', NODE,
             Pattern([Child(MatchOnly())])),
    matching('_testMatch: stand-in isMatch refusing a node', TypeError,
             'isMatch() needs a PatternTree or None, not int', 'isMatch', 5, STANDIN),
    unwinding('_testMatch: a call that fails while it unwinds', AttributeError,
              "'Releasing' object has no attribute 'match'", [at(TEST_MATCH, 'data match')],
              lambda action: lambda: testMatch(PatternTree('s'), unwinding_pattern(action)),
              NO_GET_CHILDREN),
]


# ---------------------------------------------------------------------------
# _transformNode: Python subclasses of the stand-in's PatternTree, whose
# overrides the native method table calls.

class Passing(PatternTree):
    def replaceChild(self, newChild, oldChild):
        return PatternTree.replaceChild(self, newChild, oldChild)

    def detach(self):
        return PatternTree.detach(self)

    def disconnect(self):
        return PatternTree.disconnect(self)

    def getChildren(self):
        return PatternTree.getChildren(self)


class FailingReplace(PatternTree):
    replaceChild = raiser('replaceChild')


class FailingDetach(PatternTree):
    detach = raiser('detach')


class FailingDisconnect(PatternTree):
    disconnect = raiser('disconnect')


class FailingGetNext(PatternTree):
    getNext = raiser('getNext')


class GivesTuple(PatternTree):
    def getChildren(self):
        return (1, 2)


class GivesNone(PatternTree):
    def getChildren(self):
        return None


class FailingChildren(PatternTree):
    getChildren = raiser('getChildren')


class RaisingNe(PatternTree):
    __ne__ = raiser('__ne__')
    __hash__ = PatternTree.__hash__


class RaisingEq(PatternTree):
    __eq__ = raiser('__eq__')
    __hash__ = PatternTree.__hash__


class ComparingNode(PatternTree):
    __eq__ = __ne__ = Comparing.__eq__.im_func
    __hash__ = PatternTree.__hash__


class Tree(object):
    """mrow(a, +, b, tail), made afresh for each call that changes it; the
    classes of the root, of `a` and of the others may be given."""

    def __init__(self, root=PatternTree, a=PatternTree, rest=PatternTree):
        self.root = root('mrow')
        self.a = a('a', self.root)
        self.plus, self.b, self.tail = [rest(value, self.root) for value in ('+', 'b', 'tail')]


class Gatherer(PatternTree):
    """A pattern child whose gather gives what make(tree) makes; with a
    `log`, it notes each call there as ('gather', its value, the node's)."""
    log = None

    def gather(self, node):
        if self.log is not None:
            self.log.append(('gather', self.value, node if node is None else node.value))
        return self.make(self.tree)


def pattern(tree, *makers, **options):
    """A pattern of the class `cls` with one Gatherer child for each of
    `makers`, named part0, part1 ...; `log` goes to each child."""
    made = options.get('cls', PatternTree)('sum')
    made.categories, made.output = ['sum'], u'the sum'
    for index, make in enumerate(makers):
        child = Gatherer('part%d' % index, made)
        child.tree, child.make = tree, make
        if 'log' in options:
            child.log = options['log']
    return made


def on_tree(make, **classes):
    """The call _transformNode(*make(tree)) on a new Tree(**classes)."""
    return lambda: transformNode(*make(Tree(**classes)))


def with_child(made, child):
    made.getChildren().append(child)
    return made


def unlisted(tree):
    """`a`, taken out of its parent's list behind the parent's back."""
    tree.root.getChildren().remove(tree.a)
    return tree.a


def gathering(gathered, consumed=()):
    """A make for pattern(): one GatherResult of the named nodes of the tree
    (a name that is no attribute of the tree stands for itself)."""
    def make(tree):
        def pick(item):
            return getattr(tree, item) if isinstance(item, str) else item
        return GatherResult(None, [pick(item) for item in gathered],
                            [pick(item) for item in consumed])
    return make


def transforming(name, exception, message, words, make, **classes):
    """A row: _transformNode(*make(tree)) on a new Tree(**classes) fails at
    the step that holds `words`."""
    return Row(name, on_tree(make, **classes), exception, message, in_transform_node(words))


TRANSFORM_NODE_ROWS = [
    Row('_transformNode: a pattern without children', on_tree(lambda t: (t.a, pattern(t)))),
    Row('_transformNode: a start without parent', on_tree(lambda t: (t.root, pattern(t)))),
    Row('_transformNode: gathering and consuming', on_tree(lambda t: (t.a, pattern(
        t, lambda t: GatherResult(t.plus, [t.a], []),
        lambda t: GatherResult(t.b, [None], [t.plus]),
        lambda t: GatherResult(t.tail, (n for n in [t.b]), iter([t.tail])))))),
    Row('_transformNode: the stand-in gathers', on_tree(
        lambda t: (t.a, standin_pattern(0, 3, 1, 2)))),
    Row('_transformNode: overrides that call the stand-in', on_tree(
        lambda t: (t.a, pattern(t, gathering(['a', 'b'], ['plus']), cls=Passing)),
        root=Passing, a=Passing, rest=Passing)),
    Row('_transformNode: gather shadowed by an instance attribute', on_tree(
        lambda t: (t.a, with_child(pattern(t), shadowing(
            PatternTree('part'), gather=lambda node: GatherResult(None, [node], [])))))),
    # The argument type test adds no entry.
    fails('_transformNode: start of another class', TypeError,
          "Argument 'start' has incorrect type (expected %s, got int)" % TREE, [],
          transformNode, 1, PatternTree('p')),
    fails('_transformNode: pattern of another class', TypeError,
          "Argument 'pattern' has incorrect type (expected %s, got str)" % TREE, [],
          transformNode, PatternTree('s'), 'p'),
    fails('_transformNode: both of another class, start tested first', TypeError,
          "Argument 'start' has incorrect type (expected %s, got int)" % TREE, [],
          transformNode, 1, 'p'),
    fails('_transformNode: start None', TypeError,
          "_transformNode() argument 'start' must be %s, not None" % TREE,
          in_transform_node('"start" "pattern"'),
          transformNode, None, PatternTree('p')),
    fails('_transformNode: pattern None', TypeError,
          "_transformNode() argument 'pattern' must be %s, not None" % TREE,
          in_transform_node('"start" "pattern"'),
          transformNode, PatternTree('s'), None),
    recursion_headroom(Row('_transformNode: no call left at the recursion limit',
                           at_the_recursion_limit(transformNode, PatternTree('s'),
                                                  PatternTree('p')), RuntimeError, None,
                           in_transform_node('variable construct'))),
    fails('_transformNode: getChildren giving a tuple', TypeError, 'Expected list, got tuple',
          in_transform_node('Expected list'), transformNode, PatternTree('s'), GivesTuple('p')),
    fails('_transformNode: getChildren giving None', TypeError,
          "'NoneType' object is not iterable", in_transform_node('NoneType'), transformNode,
          PatternTree('s'), GivesNone('p')),
    fails('_transformNode: getChildren raising', ValueError, 'getChildren',
          in_transform_node('getChildren'),
          transformNode, PatternTree('s'), FailingChildren('p')),
    transforming('_transformNode: a pattern child without gather', AttributeError,
                 "'object' object has no attribute 'gather'",
                 'gather', lambda t: (t.a, with_child(pattern(t), object()))),
    transforming('_transformNode: gather raising', ValueError, 'gather',
                 'gather', lambda t: (t.a, pattern(t, raiser('gather')))),
    transforming('_transformNode: the stand-in\'s gather refusing a node', TypeError,
                 'gather() needs a PatternTree or None, not int',
                 'gather',
                 lambda t: (t.a, with_child(pattern(t, lambda t: GatherResult(5, [], [])),
                                            PatternTree('part')))),
    transforming('_transformNode: gather giving None', TypeError,
                 'Cannot convert NoneType to %s' % GATHER,
                 'result gatherResult', lambda t: (t.a, pattern(t, lambda t: None))),
    transforming('_transformNode: gather giving a MatchResult', TypeError,
                 'Cannot convert velmora.pattern_tree.MatchResult to %s' % GATHER,
                 'result gatherResult',
                 lambda t: (t.a, pattern(t, lambda t: MatchResult(True, None)))),
    transforming('_transformNode: gatheredNodes not iterable', TypeError,
                 "'int' object is not iterable",
                 'gatheredNodes gathered',
                 lambda t: (t.a, pattern(t, lambda t: GatherResult(None, 5, [])))),
    # The nodes gathered are taken before the nodes consumed.
    transforming('_transformNode: neither gatheredNodes nor consumedNodes iterable', TypeError,
                 "'int' object is not iterable", 'gatheredNodes gathered',
                 lambda t: (t.a, pattern(t, lambda t: GatherResult(None, 5, broken(t.b))))),
    transforming('_transformNode: consumedNodes not iterable', TypeError,
                 "'int' object is not iterable",
                 'consumedNodes consumed',
                 lambda t: (t.a, pattern(t, lambda t: GatherResult(None, [], 5)))),
    transforming('_transformNode: raising gatheredNodes iterator', ValueError, 'iteration',
                 'gatheredNodes gathered',
                 lambda t: (t.a, pattern(t, lambda t: GatherResult(None, broken(t.a), [])))),
    transforming('_transformNode: a gathered item that is no node', TypeError,
                 'Cannot convert int to %s' % TREE,
                 'gathered Gathered', lambda t: (t.a, pattern(t, gathering(['a', 5])))),
    transforming('_transformNode: raising __ne__ of the parent', ValueError, '__ne__',
                 'parent None parent', lambda t: (t.a, pattern(t)), root=RaisingNe),
    transforming('_transformNode: parent comparison whose truth raises', ValueError,
                 '__nonzero__', 'parent None parent', lambda t: (t.a, pattern(t)),
                 root=ComparingNode),
    transforming('_transformNode: replaceChild override raising', ValueError, 'replaceChild',
                 'replaceChild', lambda t: (t.a, pattern(t)), root=FailingReplace),
    transforming('_transformNode: replaceChild refusing a start missing from the list',
                 ValueError, 'replaceChild(): oldChild is not a child of this node',
                 'replaceChild', lambda t: (unlisted(t), pattern(t))),
    transforming('_transformNode: detach override raising', ValueError, 'detach',
                 'detach', lambda t: (t.a, pattern(t)), a=FailingDetach),
    transforming('_transformNode: addChild refusing an ancestor', ValueError,
                 'addChild(): a node cannot become a child of itself or of a descendant',
                 'addChild', lambda t: (t.a, pattern(t, gathering(['root'])))),
    transforming('_transformNode: a consumed item without disconnect', AttributeError,
                 "'object' object has no attribute 'disconnect'",
                 'disconnect', lambda t: (t.a, pattern(t, gathering(['a'], [object()])))),
    transforming('_transformNode: disconnect override raising', ValueError, 'disconnect',
                 'disconnect', lambda t: (t.a, pattern(t, gathering([], ['plus']))),
                 rest=FailingDisconnect),
    transforming('_transformNode: disconnect shadowed by an instance attribute, raising',
                 ValueError, 'disconnect', 'disconnect', lambda t: (t.a, pattern(t, gathering(
                     [], [shadowing(PatternTree('x'), disconnect=raiser('disconnect'))])))),
]


# ---------------------------------------------------------------------------
# transform

PLUS = trees.plus_pattern()
AT_ROOT = standin_pattern(3)
AT_ROOT.getChildren()[0].value = 'x'


def literal_x():
    return trees.node('x', kind=trees.TEXT)


class ItemOnly(object):
    """A flag with item assignment only; `seen` has what was assigned."""

    def __init__(self):
        self.seen = []

    def __setitem__(self, key, value):
        self.seen.append((key, value))


def matching_everywhere(row, test=lambda start, pattern: True):
    """`row`, run while _testMatch is rebound to `test`."""
    return rebinding(parser, row, _testMatch=test)


def walking(name, exception, message, entries, make):
    """A row: transform(*make()) fails."""
    return Row(name, lambda: transform(*make()), exception, message, list(entries))


TRANSFORM_ROWS = [
    gives('transform: no tree', None, transform, None, PLUS),
    Row('transform: no match', lambda: transform(trees.expression('a', 'b'), PLUS, [])),
    Row('transform: matches below the root', lambda: transform(
        trees.expression('a', '+', 'b', 'c', '+', 'd'), PLUS, [False])),
    Row('transform: a match at the root', lambda: transform(literal_x(), AT_ROOT, [])),
    Row('transform: a flag with item assignment', lambda: transform(
        trees.expression('a', '+', 'b'), PLUS, ItemOnly())),
    matching_everywhere(Row('transform: result of a rebound _testMatch', lambda: transform(
        trees.expression('a', 'b'), PLUS)), lambda start, pattern: []),
    Row('transform: getNext shadowed by an instance attribute', lambda: transform(
        shadowing(trees.expression('a'), getNext=lambda: None), PLUS)),
    fails('transform: raising __ne__ of the tree', ValueError, '__ne__',
          [at(TRANSFORM, 'None start')], transform,
          Raising('__ne__'), PLUS),
    fails('transform: tree comparison whose truth raises', ValueError, '__nonzero__',
          [at(TRANSFORM, 'None start')], transform, Comparing(), PLUS),
    matching_everywhere(walking(
        'transform: _testMatch deleted', NameError, "name '_testMatch' is not defined",
        [at(TRANSFORM, 'getGlobal TestMatch')], lambda: (trees.expression('a'), PLUS)), DELETED),
    matching_everywhere(walking(
        'transform: _testMatch rebound, raising', ValueError, '_testMatch',
        [at(TRANSFORM, 'truth TestMatch')],
        lambda: (trees.expression('a'), PLUS)), raiser('_testMatch')),
    matching_everywhere(walking(
        'transform: _testMatch result whose truth raises', ValueError, '__nonzero__',
        [at(TRANSFORM, 'truth TestMatch')], lambda: (trees.expression('a'), PLUS)),
        lambda start, pattern: Raising('__nonzero__')),
    walking('transform: _testMatch failing inside', AttributeError,
            "'object' object has no attribute 'getChildren'",
            [at(TRANSFORM, 'truth TestMatch'), at(TEST_MATCH, 'getChildren')],
            lambda: (trees.expression('a'), object())),
    walking('transform: raising __ne__ of the flag', ValueError, '__ne__',
            [at(TRANSFORM, 'None gotMatchFlag')],
            lambda: (trees.expression('a', '+', 'b'), PLUS, Raising('__ne__'))),
    walking('transform: a flag without slice assignment', TypeError,
            "'tuple' object does not support slice assignment",
            [at(TRANSFORM, 'reportMatch gotMatchFlag')],
            lambda: (trees.expression('a', '+', 'b'), PLUS, ())),
    walking('transform: raising flag __setitem__', ValueError, '__setitem__',
            [at(TRANSFORM, 'reportMatch gotMatchFlag')],
            lambda: (trees.expression('a', '+', 'b'), PLUS, Raising('__setitem__'))),
    walking('transform: raising flag __setslice__', ValueError, '__setslice__',
            [at(TRANSFORM, 'reportMatch gotMatchFlag')],
            lambda: (trees.expression('a', '+', 'b'), PLUS, Raising('__setslice__'))),
    matching_everywhere(fails(
        'transform: a matched start that is no node', TypeError,
        'Cannot convert object to %s' % TREE,
        [at(TRANSFORM, 'start type')], transform, object(), PLUS, [])),
    matching_everywhere(walking(
        'transform: a pattern that is no node', TypeError, 'Cannot convert str to %s' % TREE,
        [at(TRANSFORM, 'pattern type')], lambda: (trees.expression('a'), 'pattern'))),
    matching_everywhere(walking(
        'transform: a pattern None', TypeError,
        "_transformNode() argument 'pattern' must be %s, not None" % TREE,
        [at(TRANSFORM, RUNNING), at(TRANSFORM_NODE, '"start" "pattern"')],
        lambda: (trees.expression('a'), None))),
    matching_everywhere(walking(
        'transform: _transformNode failing', ValueError, 'gather',
        [at(TRANSFORM, RUNNING), at(TRANSFORM_NODE, 'gather')],
        lambda: (trees.expression('a'), pattern(None, raiser('gather'))))),
    matching_everywhere(walking(
        'transform: raising __eq__ of the new parent', ValueError, '__eq__',
        [at(TRANSFORM, 'None parent')],
        lambda: (trees.expression('a', '+', 'b', root=RaisingEq), PLUS)),
        lambda start, pattern: start.value == 'a'),
    matching_everywhere(fails(
        'transform: no getNext', AttributeError, "'object' object has no attribute 'getNext'",
        [at(TRANSFORM, 'getNext')], transform, object(), PLUS), lambda start, pattern: False),
    walking('transform: getNext raising', ValueError, 'getNext', [at(TRANSFORM, 'getNext')],
            lambda: (FailingGetNext('mrow'), PLUS)),
    walking('transform: getNext shadowed by an instance attribute, raising', ValueError,
            'getNext', [at(TRANSFORM, 'getNext')],
            lambda: (shadowing(trees.expression('a'), getNext=raiser('getNext')), PLUS)),
]


# ---------------------------------------------------------------------------
# Argument binding

BINDING_ROWS = (
    binding(testMatch, at(TEST_MATCH, 'Function "startNode" "pattern"'), (None, EMPTY), 'startNode', 'pattern') +
    binding(transformNode, at(TRANSFORM_NODE, 'Function "start" "pattern"'),
            (PatternTree('s'), PatternTree('p')), 'start', 'pattern') + [
        Row('transform(*%r, **%r)' % (args, kwargs), applying(transform, args, kwargs),
            TypeError, message, [at(TRANSFORM, 'Function "tree" "pattern" "gotMatchFlag"')])
        for args, kwargs, message in [
            ((), {}, 'transform() takes at least 2 positional arguments (0 given)'),
            ((None,), {}, 'transform() takes at least 2 positional arguments (1 given)'),
            ((None,) * 4, {}, 'transform() takes at most 3 positional arguments (4 given)'),
            ((None,) * 4, {'tree': None},
             'transform() takes at most 3 positional arguments (4 given)'),
            ((None,), {'gotMatchFlag': None},
             'transform() takes at least 2 positional arguments (1 given)'),
            ((), {'pattern': None, 'gotMatchFlag': None},
             'transform() takes at least 2 positional arguments (0 given)'),
            ((None, None), {'tree': None},
             "transform() got multiple values for keyword argument 'tree'"),
            ((None,) * 3, {'gotMatchFlag': None},
             "transform() got multiple values for keyword argument 'gotMatchFlag'"),
            ((None, None), {'other': 1}, "transform() got an unexpected keyword argument 'other'"),
            ((None, None), {'gotMatchFlag': None, u'\xe9': 1},
             "transform() got an unexpected keyword argument '\\xe9'"),
            ((None, None), {1: 1}, 'transform() keywords must be strings'),
        ]
    ] + [
        Row('transform(*%r, **%r)' % (args, kwargs), applying(transform, args, kwargs))
        for args, kwargs in [
            ((None, None), {}), ((None,) * 3, {}), ((), {'tree': None, 'pattern': None}),
            ((None,), {'pattern': None, 'gotMatchFlag': []}),
            ((), {u'tree': None, u'pattern': None, u'gotMatchFlag': None}),
        ]
    ])

ROWS = TEST_MATCH_ROWS + TRANSFORM_NODE_ROWS + TRANSFORM_ROWS + BINDING_ROWS
