"""The rows of velmora.database: convertToPatternTree and _convertExpressions
through each of their paths (see rows.py)."""

import __builtin__

import velmora.database as database
from velmora.pattern_tree import PatternTree
from support.checks import at
from support.objects import Comparing, Raising, broken, raiser
from support.rebinding import DELETED
from support.rows import (at_the_recursion_limit, binding, calls, fails, rebinding,
                          recursion_headroom, Row)
from support.unwinding import Releasing, unwinding

CONVERT = 'database.convertToPatternTree'
EXPRESSIONS = 'database._convertExpressions'
# The step of convertToPatternTree that calls _convertExpressions.
CALLING = at(CONVERT, 'ConvertExpressions root expressions')
# The step of _convertExpressions that calls it for XML content.
NESTING = at(EXPRESSIONS, 'ConvertExpressions node children')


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


# The functions as loaded: rows rebind or delete the module globals.
convertToPatternTree, convertExpressions = (database.convertToPatternTree,
                                            database._convertExpressions)


def convert(expressions, tree=None):
    """_convertExpressions into a new root, which gathers the nodes made."""
    return convertExpressions(PatternTree('root') if tree is None else tree, expressions)


def depth_below(node):
    """The number of nodes on the chain of first children below `node`."""
    depth = 0
    while node.getChildren():
        node, depth = node.getChildren()[0], depth + 1
    return depth


class TooDeep(object):
    """_convertExpressions on XML content nested `levels` deep, more than the
    recursion limit lets it go. Each level that began adds its entry. The
    first step of a level that goes one frame deeper than the level itself
    is the comparison of its record's kind, so the level that hits the limit
    has made no node: the entries are one more than the nodes on the chain,
    the last one at that comparison."""

    def __init__(self, levels):
        self.expressions = []
        for _ in range(levels):
            self.expressions = [xml('mrow', [], self.expressions)]
        self.root = None

    def __call__(self):
        self.root = PatternTree('root')
        convertExpressions(self.root, self.expressions)

    def entries(self):
        levels = depth_below(self.root) + 1
        self.root = None
        return [NESTING] * (levels - 1) + [at(EXPRESSIONS, 'Kind variable')]


class Subscripted(object):
    """A literal value that has items, and no slices; the keys asked for
    go to `seen`, when given."""

    def __init__(self, seen=None):
        self.seen = seen

    def __getitem__(self, key):
        if self.seen is not None:
            self.seen.append(key)
        return 'inner'


class Sliced(object):
    """A literal value that has slices and a length, or whose length raises
    the exception class `length`; the slices asked for go to `seen`, when
    given."""

    def __init__(self, length, seen=None):
        self.length, self.seen = length, seen

    def __len__(self):
        if isinstance(self.length, type):
            raise self.length('length')
        return self.length

    def __getslice__(self, start, stop):
        if self.seen is not None:
            self.seen.append((start, stop))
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


class ClaimsCategories(dict):
    """A record that says it has "categories" and has none."""

    def __contains__(self, key):
        return key == 'categories' or dict.__contains__(self, key)


class Fading(dict):
    """An expression record whose items named in `reads` can be read that
    many times, and then no more."""

    def __init__(self, reads, **items):
        dict.__init__(self, **items)
        self.reads = dict(reads)

    def __getitem__(self, key):
        if key in self.reads:
            if self.reads[key] == 0:
                raise KeyError(key)
            self.reads[key] -= 1
        return dict.__getitem__(self, key)


def fading(reads, **items):
    """An expression list of one new Fading record."""
    return [{'expression': Fading(reads, **items)}]


class KindFailingAt(object):
    """A record type unequal to every kind name but `name`, whose comparison
    with it raises."""

    def __init__(self, name):
        self.name = name

    def __eq__(self, other):
        if other == self.name:
            raise ValueError(self.name)
        return False
    __hash__ = object.__hash__


# XML content: attributes (values decoded, names not; the last of a name
# stays) and children.
FRACTION = xml('mfrac', [{'name': 'open', 'value': '&lt;'}, {'name': '&amp;', 'value': '&#x41;'},
                         {'name': 'open', 'value': '&gt;'}],
               [xml('mi', [], [entry('literal', '"x"')]), xml('mn')])
# Records of each kind, of kind names of another class, and of kinds that
# are none of them.
EVERY_KIND = [
    entry('variable', 'v'), entry('categories', ['number']),
    entry('literal', '?'), entry('literal', '+'), entry('literal', '#'),
    entry('literal', "'?'"), entry('literal', '"&lt;x&gt;"'),
    entry('literal', 'ab'), entry('literal', 'a'), entry('literal', ''),
    entry('Variable', 'ignored'), entry(None, 'ignored'), entry('other', 'ignored'),
    entry(u'variable', 'u'), entry(u'literal', '?'), FRACTION,
]
SLICEABLE = [entry('literal', value) for value in (
    Subscripted(), Sliced(5), Sliced(OverflowError), u'"\u2212&amp;"', ['[', 'x', ']'])]
PARENT = 'PatternTree() parent must be a PatternTree or None, not int'
ONE_ATTRIBUTE = [xml('mi', [{'name': 'n', 'value': 'v'}])]
TEXT = [entry('literal', '"x"')]
TOO_DEEP = TooDeep(150)


def result_dropped(tree, expressions):
    """A rebound _convertExpressions: its result, a new list, is dropped."""
    return [tree]


def converting(name, exception, message, entries, expressions, tree=None):
    """A row: _convertExpressions of `expressions` into a new root (or into
    `tree`) fails."""
    return fails(name, exception, message, entries, convert, expressions, tree)


class Unwinding(object):
    """A record whose expressions are made afresh at each lookup, as an
    object that runs `action` when it is released, and whose variable has
    no value: convertToPatternTree fails after it read the expressions, and
    releases them while it unwinds."""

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


NO_EXPRESSIONS = fails('convertToPatternTree: no "expressions"', KeyError, "'expressions'",
                       [at(CONVERT, 'expressions')], convertToPatternTree,
                       {'variable': {'value': 1}, 'output': ''})

CONVERT_TO_PATTERN_TREE_ROWS = [
    calls('convertToPatternTree: every kind', convertToPatternTree, record(
        categories={'value': ['c']}, expressions=EVERY_KIND)),
    calls('convertToPatternTree: integer output', convertToPatternTree,
          record(output=5)),
    calls('convertToPatternTree: unicode output', convertToPatternTree,
          record(output=u'\u2212')),
    rebinding(database, calls('convertToPatternTree: result of a rebound _convertExpressions',
                              convertToPatternTree, record()),
              _convertExpressions=result_dropped),
    rebinding(database, rebinding(__builtin__, calls(
        'convertToPatternTree: builtin _convertExpressions', convertToPatternTree,
        record()), _convertExpressions=result_dropped), _convertExpressions=DELETED),
    # The interpreter's one-argument convention refuses these before the
    # function runs: no entry.
    fails('convertToPatternTree()', TypeError,
          'convertToPatternTree() takes exactly one argument (0 given)', [],
          convertToPatternTree),
    fails('convertToPatternTree(record, 1)', TypeError,
          'convertToPatternTree() takes exactly one argument (2 given)', [],
          convertToPatternTree, record(), 1),
    Row('convertToPatternTree(databasePattern=record)',
        lambda: convertToPatternTree(databasePattern=record()), TypeError,
        'convertToPatternTree() takes no keyword arguments', []),
    NO_EXPRESSIONS,
    fails('convertToPatternTree: no "variable"', KeyError, "'variable'",
          [at(CONVERT, 'variable')],
          convertToPatternTree, {'expressions': [], 'output': ''}),
    fails('convertToPatternTree: no variable "value"', KeyError, "'value'",
          [at(CONVERT, 'variable value')],
          convertToPatternTree, record(variable={})),
    unwinding('convertToPatternTree: a call that fails while it unwinds', KeyError, "'value'",
              [at(CONVERT, 'variable value')],
              lambda action: lambda: convertToPatternTree(Unwinding(action)),
              NO_EXPRESSIONS),
    fails('convertToPatternTree: no categories "value"', KeyError, "'value'",
          [at(CONVERT, 'categories value')],
          convertToPatternTree, record(categories={})),
    fails('convertToPatternTree: no "output"', KeyError, "'output'",
          [at(CONVERT, 'getItem output')],
          convertToPatternTree, {'expressions': [], 'variable': {'value': 1}}),
    # The output is read before _convertExpressions is looked up.
    rebinding(database, fails(
        'convertToPatternTree: no "output", _convertExpressions deleted', KeyError, "'output'",
        [at(CONVERT, 'getItem output')], convertToPatternTree,
        {'expressions': [], 'variable': {'value': 1}}), _convertExpressions=DELETED),
    fails('convertToPatternTree: no item lookup', TypeError,
          "'int' object has no attribute '__getitem__'", [at(CONVERT, 'expressions')],
          convertToPatternTree, 42),
    fails('convertToPatternTree: raising __getitem__', ValueError, '__getitem__',
          [at(CONVERT, 'expressions')],
          convertToPatternTree, Raising('__getitem__')),
    fails('convertToPatternTree: raising __contains__', ValueError, '__contains__',
          [at(CONVERT, 'Contains record categories')],
          convertToPatternTree, ContainsRaising(record())),
    fails('convertToPatternTree: "categories" in the record, but not found', KeyError,
          "'categories'", [at(CONVERT, 'getItem record categories')], convertToPatternTree,
          ClaimsCategories(record())),
    recursion_headroom(Row('convertToPatternTree: no call left at the recursion limit',
                           at_the_recursion_limit(convertToPatternTree, record()), RuntimeError,
                           None, [at(CONVERT, 'root PatternTree')])),
    fails('convertToPatternTree: output that does not decode', UnicodeDecodeError, None,
          [at(CONVERT, 'Unicode output')], convertToPatternTree, record(output='\xff')),
    fails('convertToPatternTree: raising __unicode__', ValueError, '__unicode__',
          [at(CONVERT, 'Unicode output')],
          convertToPatternTree, record(output=Raising('__unicode__'))),
    rebinding(database, fails(
        'convertToPatternTree: _convertExpressions deleted', NameError,
        "name '_convertExpressions' is not defined", [at(CONVERT, 'getGlobal ConvertExpressions')],
        convertToPatternTree,
        record()), _convertExpressions=DELETED),
    rebinding(database, fails(
        'convertToPatternTree: _convertExpressions raising', ValueError, 'rebound', [CALLING],
        convertToPatternTree, record()), _convertExpressions=raiser('rebound')),
    fails('convertToPatternTree: nested failure', KeyError, "'value'",
          [CALLING, at(EXPRESSIONS, 'getItem value')],
          convertToPatternTree, record(expressions=[without('value', 'variable')])),
    fails('convertToPatternTree: nested failure two levels down', KeyError, "'expression'",
          [CALLING, NESTING, at(EXPRESSIONS, 'expression')], convertToPatternTree, record(
              categories={'value': 'c'}, expressions=[xml('mi', [], [{}])])),
]

CONVERT_EXPRESSIONS_ROWS = [
    calls('_convertExpressions: every kind', convert, EVERY_KIND),
    calls('_convertExpressions: a tuple', convert, tuple(EVERY_KIND)),
    Row('_convertExpressions: an iterator', lambda: convert(iter(EVERY_KIND))),
    calls('_convertExpressions: literals of any sliceable type', convert, SLICEABLE),
    rebinding(database, calls('_convertExpressions: WILDCARD_TOKENS rebound', convert,
                              [entry('literal', 'x')]), WILDCARD_TOKENS=['x']),
    rebinding(database, calls('_convertExpressions: result of a rebound nested call', convert,
                              [xml('mi')]), _convertExpressions=result_dropped),
    converting('_convertExpressions: not iterable', TypeError, "'int' object is not iterable",
               [at(EXPRESSIONS, 'expressions entry')], 3),
    converting('_convertExpressions: raising __iter__', ValueError, '__iter__',
               [at(EXPRESSIONS, 'expressions entry')],
               Raising('__iter__')),
    Row('_convertExpressions: raising iterator', lambda: convert(broken(entry('variable', 'a'))),
        ValueError, 'iteration', [at(EXPRESSIONS, 'expressions entry')]),
    converting('_convertExpressions: no "expression"', KeyError, "'expression'",
               [at(EXPRESSIONS, 'entry expression')],
               [{}]),
    converting('_convertExpressions: raising entry __getitem__', ValueError, '__getitem__',
               [at(EXPRESSIONS, 'entry expression')], [Raising('__getitem__')]),
    converting('_convertExpressions: no "type"', KeyError, "'type'",
               [at(EXPRESSIONS, 'Kind variable')],
               [{'expression': {}}]),
    converting('_convertExpressions: raising kind __eq__', ValueError, '__eq__',
               [at(EXPRESSIONS, 'Kind variable')],
               [entry(Raising('__eq__'))]),
    converting('_convertExpressions: kind comparison whose truth raises', ValueError,
               '__nonzero__', [at(EXPRESSIONS, 'Kind variable')], [entry(Comparing())]),
] + [
    converting('_convertExpressions: kind comparison with "%s" raising' % kind, ValueError,
               kind, [at(EXPRESSIONS, 'Kind ' + kind)], [entry(KindFailingAt(kind))])
    for kind in ('categories', 'xml', 'literal')
] + [
    converting('_convertExpressions: %s without "value"' % kind, KeyError, "'value'",
               [at(EXPRESSIONS, 'getItem value')], [without('value', kind)])
    for kind in ('variable', 'categories', 'xml', 'literal')
] + [
    converting('_convertExpressions: %r under a parent that is no node' % (expressions,),
               TypeError, PARENT, [at(EXPRESSIONS, 'node PatternTree')], expressions, 5)
    for expressions in ([entry('variable', 'a')], [entry('categories', [])], [xml('mi')],
                        [entry('literal', '?')], TEXT)
] + [
    converting('_convertExpressions: no "attributes"', KeyError, "'attributes'",
               [at(EXPRESSIONS, 'Ref records attributes')],
               [entry('xml', 'mi', children=[])]),
    Row('_convertExpressions: "attributes" gone when read again', lambda: convert(fading(
        {'attributes': 1}, type='xml', value='mi', attributes=[{'name': 'n', 'value': 'v'}],
        children=[])), KeyError, "'attributes'", [at(EXPRESSIONS, 'count records attributes')]),
    converting('_convertExpressions: attributes without length', TypeError,
               "object of type 'int' has no len()", [at(EXPRESSIONS, 'Length records')],
               [entry('xml', 'mi', attributes=3, children=[])]),
    converting('_convertExpressions: raising attributes __len__', ValueError, '__len__',
               [at(EXPRESSIONS, 'Length records')],
               [entry('xml', 'mi', attributes=Raising('__len__'), children=[])]),
    converting('_convertExpressions: attributes not iterable', TypeError,
               "'Sized' object is not iterable", [at(EXPRESSIONS, 'records target attribute')],
               [entry('xml', 'mi', attributes=Sized(), children=[])]),
    converting('_convertExpressions: raising attributes __iter__', ValueError, '__iter__',
               [at(EXPRESSIONS, 'records target attribute')],
               [entry('xml', 'mi', attributes=SizedRaisingIter(), children=[])]),
    converting('_convertExpressions: attribute without "value"', KeyError, "'value'",
               [at(EXPRESSIONS, 'encoded attribute value')], [xml('mi', [{'name': 'n'}])]),
    converting('_convertExpressions: attribute without "name"', KeyError, "'name'",
               [at(EXPRESSIONS, 'attribute name')], [xml('mi', [{'value': 'v'}])]),
    converting('_convertExpressions: unhashable attribute name', TypeError,
               "unhashable type: 'list'",
               [at(EXPRESSIONS, 'SetItem attributes name decoded')],
               [xml('mi', [{'name': [], 'value': 'v'}])]),
    converting('_convertExpressions: unescape refusing an attribute value', TypeError,
               "argument of type 'int' is not iterable", [at(EXPRESSIONS, 'unescape encoded')],
               [xml('mi', [{'name': 'n', 'value': 5}])]),
    rebinding(database, converting('_convertExpressions: unescape raising on an attribute',
                                   ValueError, 'unescape',
                                   [at(EXPRESSIONS, 'unescape encoded')], ONE_ATTRIBUTE),
              htmlParser=Unescaper()),
    rebinding(database, converting('_convertExpressions: htmlParser deleted, attribute',
                                   NameError, "name 'htmlParser' is not defined",
                                   [at(EXPRESSIONS, 'attribute unescapeMethod')],
                                   ONE_ATTRIBUTE), htmlParser=DELETED),
    rebinding(database, converting('_convertExpressions: htmlParser without unescape',
                                   AttributeError, "'object' object has no attribute 'unescape'",
                                   [at(EXPRESSIONS, 'attribute unescapeMethod')], ONE_ATTRIBUTE),
                                   htmlParser=object()),
    converting('_convertExpressions: no "children"', KeyError, "'children'",
               [at(EXPRESSIONS, 'getItem children')],
               [entry('xml', 'mi', attributes=[])]),
    converting('_convertExpressions: children not iterable', TypeError,
               "'int' object is not iterable", [NESTING, at(EXPRESSIONS, 'expressions entry')],
               [entry('xml', 'mi', attributes=[], children=5)]),
    rebinding(database, converting('_convertExpressions: nested call deleted', NameError,
                                   "name '_convertExpressions' is not defined",
                                   [at(EXPRESSIONS, 'getGlobal ConvertExpressions')],
                                   [xml('mi')]), _convertExpressions=DELETED),
    # The nested call is looked up before the children are read.
    rebinding(database, converting('_convertExpressions: nested call deleted, no "children"',
                                   NameError, "name '_convertExpressions' is not defined",
                                   [at(EXPRESSIONS, 'getGlobal ConvertExpressions')],
                                   [entry('xml', 'mi', attributes=[])]),
              _convertExpressions=DELETED),
    rebinding(database, converting('_convertExpressions: nested call rebound, raising',
                                   ValueError, 'rebound', [NESTING], [xml('mi')]),
              _convertExpressions=raiser('rebound')),
    converting('_convertExpressions: nested failure', KeyError, "'expression'",
               [NESTING, NESTING, at(EXPRESSIONS, 'entry expression')],
               [xml('mrow', [], [xml('mi', [], [{}])])]),
    recursion_headroom(Row('_convertExpressions: recursion limit', TOO_DEEP, RuntimeError, None,
                           TOO_DEEP.entries)),
    converting('_convertExpressions: literal whose __eq__ raises', ValueError, '__eq__',
               [at(EXPRESSIONS, 'contains tokens value')], [entry('literal', Raising('__eq__'))]),
    Row('_convertExpressions: wildcard "value" gone when read again', lambda: convert(fading(
        {'value': 1}, type='literal', value='?')), KeyError, "'value'",
        [at(EXPRESSIONS, 'wildcard getItem value')]),
    Row('_convertExpressions: literal "value" gone when read again', lambda: convert(fading(
        {'value': 1}, type='literal', value='"x"')), KeyError, "'value'",
        [at(EXPRESSIONS, 'getItem value')]),
    rebinding(database, converting('_convertExpressions: WILDCARD_TOKENS deleted', NameError,
                                   "name 'WILDCARD_TOKENS' is not defined",
                                   [at(EXPRESSIONS, 'getGlobal WILDCARD_TOKENS')], TEXT),
              WILDCARD_TOKENS=DELETED),
    # A literal's value is read before the tokens are looked up, and read
    # again after htmlParser.unescape is.
    rebinding(database, converting('_convertExpressions: literal without "value",'
                                   ' WILDCARD_TOKENS deleted', KeyError, "'value'",
                                   [at(EXPRESSIONS, 'getItem value')],
                                   [without('value', 'literal')]), WILDCARD_TOKENS=DELETED),
    rebinding(database, Row('_convertExpressions: literal "value" gone when read again,'
                            ' htmlParser deleted', lambda: convert(fading(
                                {'value': 1}, type='literal', value='"x"')), NameError,
                            "name 'htmlParser' is not defined",
                            [at(EXPRESSIONS, 'unescapeMethod')]), htmlParser=DELETED),
    rebinding(database, converting(
        '_convertExpressions: raising WILDCARD_TOKENS __contains__', ValueError, '__contains__',
        [at(EXPRESSIONS, 'contains tokens value')], TEXT),
        WILDCARD_TOKENS=Raising('__contains__')),
    rebinding(database, converting('_convertExpressions: htmlParser deleted, literal', NameError,
                                   "name 'htmlParser' is not defined",
                                   [at(EXPRESSIONS, 'unescapeMethod')], TEXT),
              htmlParser=DELETED),
    rebinding(database, converting('_convertExpressions: unescape raising on a literal',
                                   ValueError, 'unescape',
                                   [at(EXPRESSIONS, 'unescape inner')], TEXT),
              htmlParser=Unescaper()),
    converting('_convertExpressions: unsliceable literal', TypeError,
               "'int' object is unsliceable",
               [at(EXPRESSIONS, 'slice value')], [entry('literal', 7)]),
    converting('_convertExpressions: raising literal __len__', ValueError, 'length',
               [at(EXPRESSIONS, 'slice value')], [entry('literal', Sliced(ValueError))]),
    converting('_convertExpressions: raising literal __getslice__', ValueError, '__getslice__',
               [at(EXPRESSIONS, 'slice value')], [entry('literal', Raising('__getslice__'))]),
    converting('_convertExpressions: raising literal __getitem__', ValueError, '__getitem__',
               [at(EXPRESSIONS, 'slice value')], [entry('literal', Raising('__getitem__'))]),
] + binding(convertExpressions, at(EXPRESSIONS, 'Function "tree" "expressions"'),
            (PatternTree('root'), []), 'tree', 'expressions')

ROWS = CONVERT_TO_PATTERN_TREE_ROWS + CONVERT_EXPRESSIONS_ROWS
