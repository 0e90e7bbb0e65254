"""Reference leaks of the functions of velmora.database and velmora.parser.

Every function visible to Python is driven through its success path and each
of its failure paths, a few hundred times each under the debug interpreter;
afterwards the total reference count and the number of live PatternTree
nodes must be where they were (see support/leakcheck.py). Each table entry
is (name, case); a case checks that its call took the path meant."""

import __builtin__
import sys
import unittest

import velmora.database as database
import velmora.parser as parser
from velmora.pattern_tree import GatherResult, MatchResult, PatternTree
from support.fakes import run_child
from support.leakcheck import DEBUG, Raising, calls, fails, leaks, node_leaks, raiser, rebinding
from support.rebinding import DELETED

TREE = 'velmora.pattern_tree.PatternTree'
GATHER = 'velmora.pattern_tree.GatherResult'


class Key(str):
    """A keyword that is a byte string of another class."""


class Comparing(object):
    """Compares with anything to a result whose truth test raises."""

    def __eq__(self, other):
        return Raising('__nonzero__')
    __ne__ = __eq__
    __hash__ = object.__hash__


def broken(*items):
    """An iterator that yields `items` and then raises."""
    for item in items:
        yield item
    raise ValueError('iteration')


def shadowing(node, **methods):
    """`node` with instance attributes that come before its class's methods."""
    for name, method in methods.items():
        setattr(node, name, method)
    return node


def shallow(case, headroom=40):
    """`case`, run with a recursion limit `headroom` levels above the
    current depth, so that deep nesting fails quickly."""
    def run():
        depth, frame = 0, sys._getframe()
        while frame is not None:
            depth, frame = depth + 1, frame.f_back
        limit = sys.getrecursionlimit()
        sys.setrecursionlimit(depth + headroom)
        try:
            case()
        finally:
            sys.setrecursionlimit(limit)
    return run


def applying(function, args, kwargs):
    """The call function(*args, **kwargs), keys of any type allowed."""
    return lambda: function(*args, **kwargs)


def binding(function, valid, first, second):
    """The binding cases of a function with two required parameters, called
    with `valid` when a call is to bind."""
    name = function.__name__
    a, b = valid
    count = name + '() takes exactly 2 positional arguments (%d given)'
    multiple = "%s() got multiple values for keyword argument '%s'" % (name, first)
    unexpected = name + "() got an unexpected keyword argument '%s'"
    failures = [
        ((), {}, count % 0),
        ((a,), {}, count % 1),
        ((a, b, 3), {}, count % 3),
        ((a, b, 3), {first: a}, count % 3),
        ((), {second: b}, count % 0),
        ((), {first: a}, count % 1),
        ((a,), {first: a}, count % 1),
        ((a, b), {first: a}, multiple),
        ((a, b), {unicode(first): a}, multiple),
        ((a, b), {'other': 1}, unexpected % 'other'),
        ((a, b), {u'other': 1}, unexpected % 'other'),
        ((a, b), {Key('other'): 1}, unexpected % 'other'),
        ((a, b), {u'\xe9': 1}, unexpected % '\\xe9'),
        ((a,), {second: b, u'\xe9': 1}, unexpected % '\\xe9'),
        ((), {first: a, second: b, 'other': 1}, unexpected % 'other'),
        ((a, b), {1: 1}, name + '() keywords must be strings'),
    ]
    bindings = [((), {first: a, second: b}), ((), {unicode(first): a, unicode(second): b}),
                ((), {Key(first): a, Key(second): b}), ((a,), {second: b})]
    return [('%s(*%r, **%r)' % (name, args, kwargs),
             fails(TypeError, message, applying(function, args, kwargs)))
            for args, kwargs, message in failures] + [
        ('%s(*%r, **%r)' % (name, args, kwargs), calls(applying(function, args, kwargs)))
        for args, kwargs in bindings]


# ---------------------------------------------------------------------------
# velmora.database

CONVERT, CONVERT_EXPRESSIONS = database.convertToPatternTree, database._convertExpressions


def entry(kind, value=None, **items):
    record = {'type': kind, 'value': value}
    record.update(items)
    return {'expression': record}


def xml(value, attributes=(), children=()):
    return entry('xml', value, attributes=list(attributes), children=list(children))


def without(key, kind):
    made = entry(kind, 'v', attributes=[], children=[])
    del made['expression'][key]
    return made


def record(**items):
    made = {'expressions': [], 'variable': {'value': 'frac'}, 'output': 'the fraction'}
    made.update(items)
    return made


def convert(expressions, tree=None):
    """_convertExpressions into a new root, which gathers the nodes made."""
    return CONVERT_EXPRESSIONS(PatternTree('root') if tree is None else tree, expressions)


class Subscripted(object):
    def __getitem__(self, key):
        return 'inner'


class Sliced(object):
    def __init__(self, length):
        self.length = length

    def __len__(self):
        if isinstance(self.length, type):
            raise self.length('length')
        return self.length

    def __getslice__(self, start, stop):
        return 'inner'


class Sized(object):
    def __len__(self):
        return 1


class SizedRaisingIter(Sized):
    __iter__ = raiser('__iter__')


class Unescaper(object):
    unescape = staticmethod(raiser('unescape'))


class ContainsRaising(dict):
    __contains__ = raiser('__contains__')


EVERY_KIND = [
    entry('variable', 'a'), entry('categories', ['number']), entry(u'literal', '?'),
    entry('literal', '"&lt;x&gt;"'), entry('Variable', 'ignored'), entry(None, 'ignored'),
    xml('mfrac', [{'name': 'open', 'value': '&lt;'}, {'name': 'open', 'value': '&gt;'}],
        [xml('mi', [], [entry('literal', '"x"')]), xml('mn')]),
]
SLICEABLE = [entry('literal', value) for value in (
    Subscripted(), Sliced(5), Sliced(OverflowError), u'"\u2212&amp;"', ['[', 'x', ']'])]
DEEP = []
for _ in range(60):
    DEEP = [xml('mrow', [], DEEP)]
PARENT = 'PatternTree() parent must be a PatternTree or None, not int'
ONE_ATTRIBUTE = [xml('mi', [{'name': 'n', 'value': 'v'}])]
TEXT = [entry('literal', '"x"')]


def result_dropped(tree, expressions):
    """A rebound _convertExpressions: its result, a new list, is dropped."""
    return [tree]


DATABASE = [
    ('convertToPatternTree: every kind', calls(CONVERT, record(
        categories={'value': ['c']}, expressions=EVERY_KIND))),
    ('convertToPatternTree: integer output', calls(CONVERT, record(output=5))),
    ('convertToPatternTree: unicode output', calls(CONVERT, record(output=u'\u2212'))),
    ('convertToPatternTree: result of a rebound _convertExpressions',
     rebinding(database, calls(CONVERT, record()), _convertExpressions=result_dropped)),
    ('convertToPatternTree: builtin _convertExpressions',
     rebinding(database, rebinding(__builtin__, calls(CONVERT, record()),
                                   _convertExpressions=result_dropped),
               _convertExpressions=DELETED)),
    ('convertToPatternTree()', fails(
        TypeError, 'convertToPatternTree() takes exactly one argument (0 given)', CONVERT)),
    ('convertToPatternTree(record, 1)', fails(
        TypeError, 'convertToPatternTree() takes exactly one argument (2 given)', CONVERT,
        record(), 1)),
    ('convertToPatternTree(databasePattern=record)', fails(
        TypeError, 'convertToPatternTree() takes no keyword arguments', CONVERT,
        databasePattern=record())),
    ('convertToPatternTree: no "expressions"', fails(
        KeyError, "'expressions'", CONVERT, {'variable': {'value': 1}, 'output': ''})),
    ('convertToPatternTree: no "variable"', fails(
        KeyError, "'variable'", CONVERT, {'expressions': [], 'output': ''})),
    ('convertToPatternTree: no variable "value"', fails(
        KeyError, "'value'", CONVERT, record(variable={}))),
    ('convertToPatternTree: no categories "value"', fails(
        KeyError, "'value'", CONVERT, record(categories={}))),
    ('convertToPatternTree: no "output"', fails(
        KeyError, "'output'", CONVERT, {'expressions': [], 'variable': {'value': 1}})),
    ('convertToPatternTree: no item lookup', fails(
        TypeError, "'int' object has no attribute '__getitem__'", CONVERT, 42)),
    ('convertToPatternTree: raising __getitem__', fails(
        ValueError, '__getitem__', CONVERT, Raising('__getitem__'))),
    ('convertToPatternTree: raising __contains__', fails(
        ValueError, '__contains__', CONVERT, ContainsRaising(record()))),
    ('convertToPatternTree: output that does not decode', fails(
        UnicodeDecodeError, None, CONVERT, record(output='\xff'))),
    ('convertToPatternTree: raising __unicode__', fails(
        ValueError, '__unicode__', CONVERT, record(output=Raising('__unicode__')))),
    ('convertToPatternTree: _convertExpressions deleted', rebinding(database, fails(
        NameError, "name '_convertExpressions' is not defined", CONVERT, record()),
        _convertExpressions=DELETED)),
    ('convertToPatternTree: _convertExpressions raising', rebinding(database, fails(
        ValueError, 'rebound', CONVERT, record()), _convertExpressions=raiser('rebound'))),
    ('convertToPatternTree: nested failure', fails(
        KeyError, "'value'", CONVERT, record(expressions=[without('value', 'variable')]))),

    ('_convertExpressions: every kind', calls(convert, EVERY_KIND)),
    ('_convertExpressions: a tuple', calls(convert, tuple(EVERY_KIND))),
    ('_convertExpressions: an iterator', calls(lambda: convert(iter(EVERY_KIND)))),
    ('_convertExpressions: literals of any sliceable type', calls(convert, SLICEABLE)),
    ('_convertExpressions: WILDCARD_TOKENS rebound', rebinding(
        database, calls(convert, [entry('literal', 'x')]), WILDCARD_TOKENS=['x'])),
    ('_convertExpressions: result of a rebound nested call', rebinding(
        database, calls(convert, [xml('mi')]), _convertExpressions=result_dropped)),
    ('_convertExpressions: not iterable', fails(
        TypeError, "'int' object is not iterable", convert, 3)),
    ('_convertExpressions: raising __iter__', fails(
        ValueError, '__iter__', convert, Raising('__iter__'))),
    ('_convertExpressions: raising iterator', fails(
        ValueError, 'iteration', lambda: convert(broken(entry('variable', 'a'))))),
    ('_convertExpressions: no "expression"', fails(KeyError, "'expression'", convert, [{}])),
    ('_convertExpressions: raising entry __getitem__', fails(
        ValueError, '__getitem__', convert, [Raising('__getitem__')])),
    ('_convertExpressions: no "type"', fails(KeyError, "'type'", convert, [{'expression': {}}])),
    ('_convertExpressions: raising kind __eq__', fails(
        ValueError, '__eq__', convert, [entry(Raising('__eq__'))])),
    ('_convertExpressions: kind comparison whose truth raises', fails(
        ValueError, '__nonzero__', convert, [entry(Comparing())])),
] + [
    ('_convertExpressions: %s without "value"' % kind, fails(
        KeyError, "'value'", convert, [without('value', kind)]))
    for kind in ('variable', 'categories', 'xml', 'literal')
] + [
    ('_convertExpressions: %r under a parent that is no node' % (expressions,), fails(
        TypeError, PARENT, convert, expressions, 5))
    for expressions in ([entry('variable', 'a')], [entry('categories', [])], [xml('mi')],
                        [entry('literal', '?')], TEXT)
] + [
    ('_convertExpressions: no "attributes"', fails(
        KeyError, "'attributes'", convert, [entry('xml', 'mi', children=[])])),
    ('_convertExpressions: attributes without length', fails(
        TypeError, "object of type 'int' has no len()", convert,
        [entry('xml', 'mi', attributes=3, children=[])])),
    ('_convertExpressions: raising attributes __len__', fails(
        ValueError, '__len__', convert,
        [entry('xml', 'mi', attributes=Raising('__len__'), children=[])])),
    ('_convertExpressions: attributes not iterable', fails(
        TypeError, "'Sized' object is not iterable", convert,
        [entry('xml', 'mi', attributes=Sized(), children=[])])),
    ('_convertExpressions: raising attributes __iter__', fails(
        ValueError, '__iter__', convert,
        [entry('xml', 'mi', attributes=SizedRaisingIter(), children=[])])),
    ('_convertExpressions: attribute without "value"', fails(
        KeyError, "'value'", convert, [xml('mi', [{'name': 'n'}])])),
    ('_convertExpressions: attribute without "name"', fails(
        KeyError, "'name'", convert, [xml('mi', [{'value': 'v'}])])),
    ('_convertExpressions: unhashable attribute name', fails(
        TypeError, "unhashable type: 'list'", convert, [xml('mi', [{'name': [], 'value': 'v'}])])),
    ('_convertExpressions: unescape refusing an attribute value', fails(
        TypeError, "argument of type 'int' is not iterable", convert,
        [xml('mi', [{'name': 'n', 'value': 5}])])),
    ('_convertExpressions: unescape raising on an attribute', rebinding(database, fails(
        ValueError, 'unescape', convert, ONE_ATTRIBUTE), htmlParser=Unescaper())),
    ('_convertExpressions: htmlParser deleted, attribute', rebinding(database, fails(
        NameError, "name 'htmlParser' is not defined", convert, ONE_ATTRIBUTE),
        htmlParser=DELETED)),
    ('_convertExpressions: htmlParser without unescape', rebinding(database, fails(
        AttributeError, "'object' object has no attribute 'unescape'", convert, ONE_ATTRIBUTE),
        htmlParser=object())),
    ('_convertExpressions: no "children"', fails(
        KeyError, "'children'", convert, [entry('xml', 'mi', attributes=[])])),
    ('_convertExpressions: children not iterable', fails(
        TypeError, "'int' object is not iterable", convert,
        [entry('xml', 'mi', attributes=[], children=5)])),
    ('_convertExpressions: nested call deleted', rebinding(database, fails(
        NameError, "name '_convertExpressions' is not defined", convert, [xml('mi')]),
        _convertExpressions=DELETED)),
    ('_convertExpressions: nested failure', fails(
        KeyError, "'expression'", convert, [xml('mrow', [], [xml('mi', [], [{}])])])),
    ('_convertExpressions: recursion limit', shallow(fails(RuntimeError, None, convert, DEEP))),
    ('_convertExpressions: literal whose __eq__ raises', fails(
        ValueError, '__eq__', convert, [entry('literal', Raising('__eq__'))])),
    ('_convertExpressions: WILDCARD_TOKENS deleted', rebinding(database, fails(
        NameError, "name 'WILDCARD_TOKENS' is not defined", convert, TEXT),
        WILDCARD_TOKENS=DELETED)),
    ('_convertExpressions: raising WILDCARD_TOKENS __contains__', rebinding(database, fails(
        ValueError, '__contains__', convert, TEXT), WILDCARD_TOKENS=Raising('__contains__'))),
    ('_convertExpressions: htmlParser deleted, literal', rebinding(database, fails(
        NameError, "name 'htmlParser' is not defined", convert, TEXT), htmlParser=DELETED)),
    ('_convertExpressions: unescape raising on a literal', rebinding(database, fails(
        ValueError, 'unescape', convert, TEXT), htmlParser=Unescaper())),
    ('_convertExpressions: unsliceable literal', fails(
        TypeError, "'int' object is unsliceable", convert, [entry('literal', 7)])),
    ('_convertExpressions: raising literal __len__', fails(
        ValueError, 'length', convert, [entry('literal', Sliced(ValueError))])),
    ('_convertExpressions: raising literal __getslice__', fails(
        ValueError, '__getslice__', convert, [entry('literal', Raising('__getslice__'))])),
    ('_convertExpressions: raising literal __getitem__', fails(
        ValueError, '__getitem__', convert, [entry('literal', Raising('__getitem__'))])),
] + binding(CONVERT_EXPRESSIONS, (PatternTree('root'), []), 'tree', 'expressions')


# ---------------------------------------------------------------------------
# velmora.parser

TEST_MATCH, TRANSFORM_NODE, TRANSFORM = parser._testMatch, parser._transformNode, parser.transform


class Result(object):
    def __init__(self, match, next):
        self.match, self.next = match, next


class MatchOnly(object):
    match = True


class Child(object):
    """A pattern child of _testMatch whose isMatch gives `result`."""

    def __init__(self, result):
        self.result = result

    def isMatch(self, node):
        return self.result


class RaisingChild(object):
    isMatch = raiser('isMatch')


class Pattern(object):
    """A pattern of _testMatch; `children` may be a callable that makes them."""

    def __init__(self, children):
        self.children = children

    def getChildren(self):
        return self.children() if callable(self.children) else self.children


class EqualsNone(object):
    def __eq__(self, other):
        return other is None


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

TEST_MATCH_CASES = [
    ('_testMatch: no children', calls(TEST_MATCH, NODE, EMPTY)),
    ('_testMatch: start None', calls(TEST_MATCH, None, Pattern([MATCH]))),
    ('_testMatch: every child matches', calls(TEST_MATCH, NODE, Pattern([MATCH, MATCH, END]))),
    ('_testMatch: a tuple', calls(TEST_MATCH, NODE, Pattern((MATCH, END)))),
    ('_testMatch: an iterator', calls(TEST_MATCH, NODE, Pattern(lambda: iter([MATCH, END])))),
    ('_testMatch: a child that does not match', calls(TEST_MATCH, NODE, Pattern([MISS, MATCH]))),
    ('_testMatch: a run that ends early', calls(TEST_MATCH, NODE, Pattern([END, MATCH]))),
    ('_testMatch: start equal to None', calls(TEST_MATCH, EqualsNone(), Pattern([MATCH]))),
    ('_testMatch: stand-in nodes', calls(TEST_MATCH, PatternTree('n'), STANDIN)),
    ('_testMatch: getChildren shadowed by an instance attribute', calls(
        TEST_MATCH, NODE, shadowing(PatternTree('p'), getChildren=lambda: [MATCH]))),
    ('_testMatch: no getChildren', fails(
        AttributeError, "'object' object has no attribute 'getChildren'", TEST_MATCH, NODE,
        object())),
    ('_testMatch: getChildren raising', fails(
        ValueError, 'getChildren', TEST_MATCH, NODE, Pattern(raiser('getChildren')))),
    ('_testMatch: getChildren giving None', fails(
        TypeError, "'NoneType' object is not iterable", TEST_MATCH, NODE, Pattern(None))),
    ('_testMatch: raising __iter__', fails(
        ValueError, '__iter__', TEST_MATCH, NODE, Pattern(Raising('__iter__')))),
    ('_testMatch: raising iterator', fails(
        ValueError, 'iteration', TEST_MATCH, NODE, Pattern(lambda: broken(MATCH)))),
    ('_testMatch: raising __eq__ of the start', fails(
        ValueError, '__eq__', TEST_MATCH, Raising('__eq__'), Pattern([MATCH]))),
    ('_testMatch: start comparison whose truth raises', fails(
        ValueError, '__nonzero__', TEST_MATCH, Comparing(), Pattern([MATCH]))),
    ('_testMatch: raising __eq__ of a next node', fails(
        ValueError, '__eq__', TEST_MATCH, NODE,
        Pattern([Child(Result(True, Raising('__eq__'))), MATCH]))),
    ('_testMatch: child without isMatch', fails(
        AttributeError, "'object' object has no attribute 'isMatch'", TEST_MATCH, NODE,
        Pattern([object()]))),
    ('_testMatch: isMatch raising', fails(
        ValueError, 'isMatch', TEST_MATCH, NODE, Pattern([RaisingChild()]))),
    ('_testMatch: result without match', fails(
        AttributeError, "'object' object has no attribute 'match'", TEST_MATCH, NODE,
        Pattern([Child(object())]))),
    ('_testMatch: match whose truth raises', fails(
        ValueError, '__nonzero__', TEST_MATCH, NODE,
        Pattern([Child(Result(Raising('__nonzero__'), NODE))]))),
    ('_testMatch: result without next', fails(
        AttributeError, "'MatchOnly' object has no attribute 'next'", TEST_MATCH, NODE,
        Pattern([Child(MatchOnly())]))),
    ('_testMatch: stand-in isMatch refusing a node', fails(
        TypeError, 'isMatch() needs a PatternTree or None, not int', TEST_MATCH, 5, STANDIN)),
]


# Python subclasses of the stand-in's PatternTree, whose overrides the
# native method table calls.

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
    """A pattern child whose gather gives what make(tree) makes."""

    def gather(self, node):
        return self.make(self.tree)


def pattern(tree, *makers, **options):
    made = options.get('cls', PatternTree)('sum')
    made.categories, made.output = ['sum'], u'the sum'
    for make in makers:
        child = Gatherer('part', made)
        child.tree, child.make = tree, make
    return made


def on_tree(make, **classes):
    """The call _transformNode(*make(tree)) on a new Tree(**classes)."""
    return lambda: TRANSFORM_NODE(*make(Tree(**classes)))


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


TRANSFORM_NODE_CASES = [
    ('_transformNode: a pattern without children', calls(on_tree(lambda t: (t.a, pattern(t))))),
    ('_transformNode: a start without parent', calls(on_tree(lambda t: (t.root, pattern(t))))),
    ('_transformNode: gathering and consuming', calls(on_tree(lambda t: (t.a, pattern(
        t, lambda t: GatherResult(t.plus, [t.a], []),
        lambda t: GatherResult(t.b, [None], [t.plus]),
        lambda t: GatherResult(t.tail, (n for n in [t.b]), iter([t.tail]))))))),
    ('_transformNode: the stand-in gathers', calls(on_tree(
        lambda t: (t.a, standin_pattern(0, 3, 1, 2))))),
    ('_transformNode: overrides that call the stand-in', calls(on_tree(
        lambda t: (t.a, pattern(t, gathering(['a', 'b'], ['plus']), cls=Passing)),
        root=Passing, a=Passing, rest=Passing))),
    ('_transformNode: gather shadowed by an instance attribute', calls(on_tree(
        lambda t: (t.a, with_child(pattern(t), shadowing(
            PatternTree('part'), gather=lambda node: GatherResult(None, [node], []))))))),
    ('_transformNode: start of another class', fails(
        TypeError, "Argument 'start' has incorrect type (expected %s, got int)" % TREE,
        TRANSFORM_NODE, 1, PatternTree('p'))),
    ('_transformNode: pattern of another class', fails(
        TypeError, "Argument 'pattern' has incorrect type (expected %s, got str)" % TREE,
        TRANSFORM_NODE, PatternTree('s'), 'p')),
    ('_transformNode: start None', fails(
        TypeError, "_transformNode() argument 'start' must be %s, not None" % TREE,
        TRANSFORM_NODE, None, PatternTree('p'))),
    ('_transformNode: pattern None', fails(
        TypeError, "_transformNode() argument 'pattern' must be %s, not None" % TREE,
        TRANSFORM_NODE, PatternTree('s'), None)),
    ('_transformNode: getChildren giving a tuple', fails(
        TypeError, 'Expected list, got tuple', TRANSFORM_NODE, PatternTree('s'),
        GivesTuple('p'))),
    ('_transformNode: getChildren giving None', fails(
        TypeError, "'NoneType' object is not iterable", TRANSFORM_NODE, PatternTree('s'),
        GivesNone('p'))),
    ('_transformNode: getChildren raising', fails(
        ValueError, 'getChildren', TRANSFORM_NODE, PatternTree('s'), FailingChildren('p'))),
    ('_transformNode: a pattern child without gather', fails(
        AttributeError, "'object' object has no attribute 'gather'",
        on_tree(lambda t: (t.a, with_child(pattern(t), object()))))),
    ('_transformNode: gather raising', fails(
        ValueError, 'gather', on_tree(lambda t: (t.a, pattern(t, raiser('gather')))))),
    ('_transformNode: the stand-in\'s gather refusing a node', fails(
        TypeError, 'gather() needs a PatternTree or None, not int',
        on_tree(lambda t: (t.a, with_child(pattern(t, lambda t: GatherResult(5, [], [])),
                                           PatternTree('part')))))),
    ('_transformNode: gather giving None', fails(
        TypeError, 'Cannot convert NoneType to %s' % GATHER,
        on_tree(lambda t: (t.a, pattern(t, lambda t: None))))),
    ('_transformNode: gather giving a MatchResult', fails(
        TypeError, 'Cannot convert velmora.pattern_tree.MatchResult to %s' % GATHER,
        on_tree(lambda t: (t.a, pattern(t, lambda t: MatchResult(True, None)))))),
    ('_transformNode: gatheredNodes not iterable', fails(
        TypeError, "'int' object is not iterable",
        on_tree(lambda t: (t.a, pattern(t, lambda t: GatherResult(None, 5, [])))))),
    ('_transformNode: consumedNodes not iterable', fails(
        TypeError, "'int' object is not iterable",
        on_tree(lambda t: (t.a, pattern(t, lambda t: GatherResult(None, [], 5)))))),
    ('_transformNode: raising gatheredNodes iterator', fails(
        ValueError, 'iteration',
        on_tree(lambda t: (t.a, pattern(t, lambda t: GatherResult(None, broken(t.a), [])))))),
    ('_transformNode: a gathered item that is no node', fails(
        TypeError, 'Cannot convert int to %s' % TREE,
        on_tree(lambda t: (t.a, pattern(t, gathering(['a', 5])))))),
    ('_transformNode: raising __ne__ of the parent', fails(
        ValueError, '__ne__', on_tree(lambda t: (t.a, pattern(t)), root=RaisingNe))),
    ('_transformNode: parent comparison whose truth raises', fails(
        ValueError, '__nonzero__', on_tree(lambda t: (t.a, pattern(t)), root=ComparingNode))),
    ('_transformNode: replaceChild override raising', fails(
        ValueError, 'replaceChild', on_tree(lambda t: (t.a, pattern(t)), root=FailingReplace))),
    ('_transformNode: replaceChild refusing a start missing from the list', fails(
        ValueError, 'replaceChild(): oldChild is not a child of this node',
        on_tree(lambda t: (unlisted(t), pattern(t))))),
    ('_transformNode: detach override raising', fails(
        ValueError, 'detach', on_tree(lambda t: (t.a, pattern(t)), a=FailingDetach))),
    ('_transformNode: addChild refusing an ancestor', fails(
        ValueError, 'addChild(): a node cannot become a child of itself or of a descendant',
        on_tree(lambda t: (t.a, pattern(t, gathering(['root'])))))),
    ('_transformNode: a consumed item without disconnect', fails(
        AttributeError, "'object' object has no attribute 'disconnect'",
        on_tree(lambda t: (t.a, pattern(t, gathering(['a'], [object()])))))),
    ('_transformNode: disconnect override raising', fails(
        ValueError, 'disconnect',
        on_tree(lambda t: (t.a, pattern(t, gathering([], ['plus']))), rest=FailingDisconnect))),
    ('_transformNode: disconnect shadowed by an instance attribute, raising', fails(
        ValueError, 'disconnect', on_tree(lambda t: (t.a, pattern(t, gathering(
            [], [shadowing(PatternTree('x'), disconnect=raiser('disconnect'))])))))),
]


# A pattern for `x + y` runs, as the database module makes it, and trees that
# it is applied to.
PLUS = database.convertToPatternTree(record(
    variable={'value': 'plus'}, categories={'value': ['sum']},
    expressions=[entry('variable', 'a'), xml('mo', [], [entry('literal', '"+"')]),
                 entry('variable', 'b')]))
AT_ROOT = standin_pattern(3)
AT_ROOT.getChildren()[0].value = 'x'


def expression(*values, **options):
    root = options.get('root', PatternTree)('mrow')
    for value in values:
        if value == '+':
            mo = PatternTree('mo', root)
            mo.type = 2
            PatternTree('+', mo).type = 3
        else:
            PatternTree(value, root).type = 2
    return root


def literal_x():
    made = PatternTree('x')
    made.type = 3
    return made


class ItemOnly(object):
    def __setitem__(self, key, value):
        pass


def matching(case, test=lambda start, pattern: True):
    """`case`, run while _testMatch is rebound to `test`."""
    return rebinding(parser, case, _testMatch=test)


TRANSFORM_CASES = [
    ('transform: no tree', calls(TRANSFORM, None, PLUS)),
    ('transform: no match', calls(lambda: TRANSFORM(expression('a', 'b'), PLUS, []))),
    ('transform: matches below the root', calls(
        lambda: TRANSFORM(expression('a', '+', 'b', 'c', '+', 'd'), PLUS, [False]))),
    ('transform: a match at the root', calls(lambda: TRANSFORM(literal_x(), AT_ROOT, []))),
    ('transform: a flag with item assignment', calls(
        lambda: TRANSFORM(expression('a', '+', 'b'), PLUS, ItemOnly()))),
    ('transform: result of a rebound _testMatch', matching(
        calls(lambda: TRANSFORM(expression('a', 'b'), PLUS)), lambda start, pattern: [])),
    ('transform: getNext shadowed by an instance attribute', calls(
        lambda: TRANSFORM(shadowing(expression('a'), getNext=lambda: None), PLUS))),
    ('transform: raising __ne__ of the tree', fails(
        ValueError, '__ne__', TRANSFORM, Raising('__ne__'), PLUS)),
    ('transform: tree comparison whose truth raises', fails(
        ValueError, '__nonzero__', TRANSFORM, Comparing(), PLUS)),
    ('transform: _testMatch deleted', matching(fails(
        NameError, "name '_testMatch' is not defined", lambda: TRANSFORM(expression('a'), PLUS)),
        DELETED)),
    ('transform: _testMatch raising', matching(fails(
        ValueError, '_testMatch', lambda: TRANSFORM(expression('a'), PLUS)),
        raiser('_testMatch'))),
    ('transform: _testMatch result whose truth raises', matching(fails(
        ValueError, '__nonzero__', lambda: TRANSFORM(expression('a'), PLUS)),
        lambda start, pattern: Raising('__nonzero__'))),
    ('transform: _testMatch failing inside', fails(
        AttributeError, "'object' object has no attribute 'getChildren'",
        lambda: TRANSFORM(expression('a'), object()))),
    ('transform: raising __ne__ of the flag', fails(
        ValueError, '__ne__', lambda: TRANSFORM(expression('a', '+', 'b'), PLUS,
                                                Raising('__ne__')))),
    ('transform: a flag without slice assignment', fails(
        TypeError, "'tuple' object does not support slice assignment",
        lambda: TRANSFORM(expression('a', '+', 'b'), PLUS, ()))),
    ('transform: raising flag __setitem__', fails(
        ValueError, '__setitem__',
        lambda: TRANSFORM(expression('a', '+', 'b'), PLUS, Raising('__setitem__')))),
    ('transform: raising flag __setslice__', fails(
        ValueError, '__setslice__',
        lambda: TRANSFORM(expression('a', '+', 'b'), PLUS, Raising('__setslice__')))),
    ('transform: a matched start that is no node', matching(fails(
        TypeError, 'Cannot convert object to %s' % TREE, TRANSFORM, object(), PLUS, []))),
    ('transform: a pattern that is no node', matching(fails(
        TypeError, 'Cannot convert str to %s' % TREE,
        lambda: TRANSFORM(expression('a'), 'pattern')))),
    ('transform: a pattern None', matching(fails(
        TypeError, "_transformNode() argument 'pattern' must be %s, not None" % TREE,
        lambda: TRANSFORM(expression('a'), None)))),
    ('transform: _transformNode failing', matching(fails(
        ValueError, 'gather',
        lambda: TRANSFORM(expression('a'), pattern(None, raiser('gather')))))),
    ('transform: raising __eq__ of the new parent', matching(fails(
        ValueError, '__eq__', lambda: TRANSFORM(expression('a', '+', 'b', root=RaisingEq), PLUS)),
        lambda start, pattern: start.value == 'a')),
    ('transform: no getNext', matching(fails(
        AttributeError, "'object' object has no attribute 'getNext'", TRANSFORM, object(), PLUS),
        lambda start, pattern: False)),
    ('transform: getNext raising', fails(
        ValueError, 'getNext', lambda: TRANSFORM(FailingGetNext('mrow'), PLUS))),
    ('transform: getNext shadowed by an instance attribute, raising', fails(
        ValueError, 'getNext',
        lambda: TRANSFORM(shadowing(expression('a'), getNext=raiser('getNext')), PLUS))),
]

PARSER_BINDING = (
    binding(TEST_MATCH, (None, EMPTY), 'startNode', 'pattern') +
    binding(TRANSFORM_NODE, (PatternTree('s'), PatternTree('p')), 'start', 'pattern') + [
        ('transform(*%r, **%r)' % (args, kwargs),
         fails(TypeError, message, applying(TRANSFORM, args, kwargs)))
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
        ('transform(*%r, **%r)' % (args, kwargs), calls(applying(TRANSFORM, args, kwargs)))
        for args, kwargs in [
            ((None, None), {}), ((None,) * 3, {}), ((), {'tree': None, 'pattern': None}),
            ((None,), {'pattern': None, 'gotMatchFlag': []}),
            ((), {u'tree': None, u'pattern': None, u'gotMatchFlag': None}),
        ]
    ])


# ---------------------------------------------------------------------------
# Loading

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


# ---------------------------------------------------------------------------

GROUPS = [DATABASE, PARSER_BINDING, TEST_MATCH_CASES, TRANSFORM_NODE_CASES, TRANSFORM_CASES]


@unittest.skipUnless(DEBUG, 'reference totals need the debug interpreter')
class ReferenceLeakTest(unittest.TestCase):
    def check(self, cases):
        found = leaks(cases)
        self.assertFalse(found, '\n' + '\n'.join(found))

    def test_database(self):
        self.check(DATABASE)

    def test_parser_binding(self):
        self.check(PARSER_BINDING)

    def test_test_match(self):
        self.check(TEST_MATCH_CASES)

    def test_transform_node(self):
        self.check(TRANSFORM_NODE_CASES)

    def test_transform(self):
        self.check(TRANSFORM_CASES)

    def test_load(self):
        found = []
        for what, setup, modules, bound in LOAD_FAILURES:
            for module in modules:
                status, out, err = run_child(LOAD_CHILD % (setup, module, ATTEMPTS))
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
        found = [line for cases in GROUPS for line in node_leaks(cases)]
        self.assertFalse(found, '\n' + '\n'.join(found))


if __name__ == '__main__':
    unittest.main()
