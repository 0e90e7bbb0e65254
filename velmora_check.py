"""Checks velmora.database and velmora.parser against an application's own
velmora.pattern_tree, with the application's interpreter.

Usage: python.exe velmora_check.py [-v] APPDIR

APPDIR holds velmora\\ with the application's __init__.py and
pattern_tree.pyd and the two modules (for python_d.exe, the _d files). The
check imports them from there and runs what needs only the part of
velmora.pattern_tree that the modules use: the constructor, getChildren,
isMatch, gather, disconnect, getNext, parent, type, categories, output and
attributes, the words of a GatherResult and Python subclasses of
PatternTree. What isMatch and gather compute is taken as it comes.

It prints a line for each check that fails (with -v, one for each that
passes too), and last "N passed, M failed". Exit status: 0 when every check
passed, 1 when one failed, 2 when the modules cannot be checked: no usable
velmora.pattern_tree, one that the modules refuse to load, or a wrong
command line.
"""

import ctypes
import os
import re
import sys
import traceback

CONVERT = 'database.convertToPatternTree'
EXPRESSIONS = 'database._convertExpressions'
TRANSFORM = 'parser.transform'
TEST_MATCH = 'parser._testMatch'
TRANSFORM_NODE = 'parser._transformNode'

# The name of a traceback entry that the modules add:
# "<module>.<function> (<source>:<line>)".
ENTRY = re.compile(r'^(?P<function>\S+) \([^()]+:\d+\)$')

DELETED = object()


class Failure(Exception):
    """What a check found wrong, in one line."""


def refuse(message):
    """Ends the check in one line, with status 2."""
    print 'velmora_check: %s' % message
    sys.exit(2)


def described(error):
    return '%s: %s' % (type(error).__name__, error)


# ---------------------------------------------------------------------------
# Loading from APPDIR

def inside(path, directory):
    path, directory = os.path.normcase(os.path.abspath(path)), os.path.normcase(directory)
    return os.path.dirname(path) == directory


def load(appdir):
    """The modules (database, parser, pattern_tree) imported from
    APPDIR\\velmora, or a refusal."""
    appdir = os.path.abspath(appdir)
    package = os.path.join(appdir, 'velmora')
    if not os.path.isfile(os.path.join(package, '__init__.py')):
        refuse('%s holds no velmora package (velmora%s__init__.py)' % (appdir, os.sep))
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path[:] = [appdir] + [p for p in sys.path
                              if os.path.abspath(p or os.curdir) not in (here, appdir)]
    try:
        import velmora
        import velmora.pattern_tree as pattern_tree
    except Exception as error:
        refuse('no usable velmora.pattern_tree in %s: %s' % (package, described(error)))
    if not inside(pattern_tree.__file__, package):
        refuse('velmora.pattern_tree comes from %s, not from %s' % (pattern_tree.__file__,
                                                                    package))
    modules = []
    for name in ('database', 'parser'):
        try:
            module = __import__('velmora.' + name, fromlist=[name])
        except ImportError as error:
            if str(error) == 'No module named ' + name:
                refuse('no velmora.%s in %s' % (name, package))
            refuse('the modules do not load with the velmora.pattern_tree of %s: %s'
                   % (package, described(error)))
        except Exception as error:
            refuse('the modules do not load with the velmora.pattern_tree of %s: %s'
                   % (package, described(error)))
        if not inside(module.__file__, package):
            refuse('velmora.%s comes from %s, not from %s' % (name, module.__file__, package))
        modules.append(module)
    return modules + [pattern_tree]


# ---------------------------------------------------------------------------
# Helpers

def expect(condition, message, *values):
    if not condition:
        raise Failure(message % values if values else message)


def entries_of(tb):
    """The traceback entries that the modules added, outermost first, as
    qualified function names."""
    names = []
    for _, _, name, _ in traceback.extract_tb(tb):
        match = ENTRY.match(name)
        if match:
            names.append(match.group('function'))
    return names


def fails(call, exception, message, entries, what):
    """Checks that call() raises `exception` with the text `message` and
    leaves exactly the traceback entries `entries`."""
    try:
        call()
    except exception as error:
        names = entries_of(sys.exc_info()[2])
        expect(str(error) == message, '%s: %s %r, not %r', what, exception.__name__,
               str(error), message)
        expect(names == entries, '%s: traceback entries %s, not %s', what, names, entries)
    except Exception as error:
        raise Failure('%s: %s, not %s %r' % (what, described(error), exception.__name__,
                                             message))
    else:
        raise Failure('%s: nothing raised, not %s %r' % (what, exception.__name__, message))


class rebound(object):
    """Module globals bound to other values (DELETED: deleted) while a
    `with` block runs."""

    def __init__(self, module, **values):
        self.module, self.values, self.saved = module, values, {}

    def __enter__(self):
        for name, value in self.values.items():
            self.saved[name] = getattr(self.module, name, DELETED)
            if value is DELETED:
                delattr(self.module, name)
            else:
                setattr(self.module, name, value)

    def __exit__(self, *exc):
        for name, value in self.saved.items():
            if value is DELETED:
                if hasattr(self.module, name):
                    delattr(self.module, name)
            else:
                setattr(self.module, name, value)


def type_name(cls):
    """The name that the interpreter's messages give a class."""
    if cls.__module__ == '__builtin__':
        return cls.__name__
    return '%s.%s' % (cls.__module__, cls.__name__)


def words(instance, first, count):
    """Object words first .. first+count-1 of an instance (counted from 0,
    with the object header as words 0 and 1), as the modules read them: an
    empty word reads as None."""
    header = object.__basicsize__  # two more words under the debug interpreter
    found = []
    for index in range(first, first + count):
        address = id(instance) + header + (index - 2) * ctypes.sizeof(ctypes.c_void_p)
        if ctypes.c_void_p.from_address(address).value is None:
            found.append(None)
        else:
            found.append(ctypes.cast(address, ctypes.POINTER(ctypes.py_object)).contents.value)
    return found


def walk(tree):
    """The nodes from `tree` on, as getNext gives them."""
    found, node = [], tree
    while node != None:  # noqa: E711, the modules compare so
        found.append(node)
        node = node.getNext()
    return found


def entry(kind, value=None, **items):
    record = {'type': kind, 'value': value}
    record.update(items)
    return {'expression': record}


def record(expressions=(), **items):
    if isinstance(expressions, tuple):
        expressions = list(expressions)
    made = {'variable': {'value': 'v'}, 'output': 'the v', 'expressions': expressions}
    made.update(items)
    return made


# ---------------------------------------------------------------------------
# The checks, each a function of the three modules; CHECKS lists them.

def check_database_globals(database, parser, pattern_tree):
    import HTMLParser
    tokens = database.WILDCARD_TOKENS
    expect(tokens == ['?', '+', '#'] and all(type(t) is str for t in tokens),
           'WILDCARD_TOKENS is %r', tokens)
    expect(isinstance(database.htmlParser, HTMLParser.HTMLParser), 'htmlParser is %r',
           database.htmlParser)
    expect(database.os is os and database.HTMLParser is HTMLParser, 'os or HTMLParser')
    expect(database.__test__ == {}, '__test__ is %r', database.__test__)
    for function in (database.convertToPatternTree, database._convertExpressions):
        expect(function.__module__ == 'database', '%s.__module__ is %r', function.__name__,
               function.__module__)


def check_parser_globals(database, parser, pattern_tree):
    import copy
    expect(parser.copy is copy and parser.__test__ == {}, 'copy or __test__')
    for function, module in ((parser.transform, 'parser'), (parser._testMatch, 'parser'),
                             (parser._transformNode, 'velmora.parser')):
        expect(function.__module__ == module, '%s.__module__ is %r', function.__name__,
               function.__module__)


def check_binding(database, parser, pattern_tree):
    tree_class = pattern_tree.PatternTree
    node = tree_class('n')
    cases = [
        (lambda: parser.transform(None), 'transform() takes at least 2 positional arguments '
         '(1 given)', [TRANSFORM]),
        (lambda: parser.transform(1, 2, 3, 4), 'transform() takes at most 3 positional '
         'arguments (4 given)', [TRANSFORM]),
        (lambda: parser._testMatch(), '_testMatch() takes exactly 2 positional arguments '
         '(0 given)', [TEST_MATCH]),
        (lambda: parser._testMatch(node, startNode=node), '_testMatch() takes exactly 2 '
         'positional arguments (1 given)', [TEST_MATCH]),
        (lambda: parser._testMatch(node, node, startNode=node), '_testMatch() got multiple '
         "values for keyword argument 'startNode'", [TEST_MATCH]),
        (lambda: parser._testMatch(node, node, other=1), '_testMatch() got an unexpected '
         "keyword argument 'other'", [TEST_MATCH]),
        (lambda: parser._testMatch(node, node, **{1: 1}), '_testMatch() keywords must be '
         'strings', [TEST_MATCH]),
        (lambda: database._convertExpressions(node), '_convertExpressions() takes exactly 2 '
         'positional arguments (1 given)', [EXPRESSIONS]),
        (lambda: database.convertToPatternTree(), 'convertToPatternTree() takes exactly one '
         'argument (0 given)', []),
        (lambda: parser._transformNode(1, node), "Argument 'start' has incorrect type "
         '(expected %s, got int)' % type_name(tree_class), []),
        (lambda: parser._transformNode(node, 'p'), "Argument 'pattern' has incorrect type "
         '(expected %s, got str)' % type_name(tree_class), []),
    ]
    for call, message, entries in cases:
        fails(call, TypeError, message, entries, message.split('(')[0] + '()')
    empty = record()
    expect(parser._testMatch(pattern=database.convertToPatternTree(empty), startNode=None),
           '_testMatch by keyword')
    expect(parser.transform(pattern=node, **{u'tree': None}) is None, 'transform by keyword')


def check_root(database, parser, pattern_tree):
    categories = ['fraction']
    root = database.convertToPatternTree(record(categories={'value': categories}))
    expect(isinstance(root, pattern_tree.PatternTree), 'the root is %r', root)
    expect(root.type == 0, 'the root has type %r, not 0', root.type)
    expect(type(root.output) is unicode and root.output == u'the v', 'output %r',
           root.output)
    expect(root.categories is categories, 'categories %r is not the record\'s', root.categories)
    expect(list(root.getChildren()) == [], 'children %r', root.getChildren())
    expect(root.parent == None, 'the root has the parent %r', root.parent)  # noqa: E711
    expect(database.convertToPatternTree(record(output=5)).output == u'5', 'output 5')


def check_kinds(database, parser, pattern_tree):
    marks = ['symbol']
    root = database.convertToPatternTree(record([
        entry('variable', 'a'),
        entry('categories', marks),
        entry('xml', 'mo', attributes=[{'name': 'form', 'value': 'prefix'},
                                       {'name': 'lt', 'value': '&lt;'},
                                       {'name': 'form', 'value': 'infix'}],
              children=[entry('literal', '"-"'), entry('xml', 'mi', attributes=[],
                                                       children=[])]),
        entry('Literal', '"x"'), entry(None, 'y'), entry('unknown', 'z'),
        entry('literal', "'x'"), entry('literal', '?'), entry('literal', '+'),
        entry(u'literal', '#'), entry('literal', '"?"')]))
    children = list(root.getChildren())
    kinds = [child.type for child in children]
    expect(kinds == [0, 1, 2, 3, 4, 4, 4, 3], 'kinds of the children %r, not %r', kinds,
           [0, 1, 2, 3, 4, 4, 4, 3])
    expect(all(child.parent is root for child in children), 'a child\'s parent')
    expect(children[1].categories is marks, 'the categories node\'s categories')
    element = children[2]
    expect(element.attributes == {'form': u'infix', 'lt': u'<'}, 'attributes %r',
           element.attributes)
    inner = [child.type for child in element.getChildren()]
    expect(inner == [3, 2], 'kinds in the element %r', inner)
    expect(all(child.parent is element for child in element.getChildren()),
           'a parent in the element')


class Unescaping(object):
    """An htmlParser that notes what it is asked to decode."""

    def __init__(self, parser):
        self.parser, self.seen = parser, []

    def unescape(self, text):
        self.seen.append(text)
        return self.parser.unescape(text)


def check_literals(database, parser, pattern_tree):
    recorder = Unescaping(database.htmlParser)
    values = ['plain', "'plain'", '"&lt;"', 'ab', 'a', '?', '"?"', u'[\xe9]']
    with rebound(database, htmlParser=recorder):
        root = database.convertToPatternTree(record([entry('literal', v) for v in values]))
    want = ['lai', 'plain', '&lt;', '', '', '?', u'\xe9']
    expect(recorder.seen == want, 'unescape got %r, not %r', recorder.seen, want)
    kinds = [child.type for child in root.getChildren()]
    expect(kinds == [3, 3, 3, 3, 3, 4, 3, 3], 'kinds %r', kinds)


def check_nested_calls(database, parser, pattern_tree):
    seen = []
    original = database._convertExpressions

    def converting(tree, expressions):
        seen.append(len(expressions))
        return original(tree, expressions)

    with rebound(database, _convertExpressions=converting):
        database.convertToPatternTree(record([entry('xml', 'mrow', attributes=[], children=[
            entry('xml', 'mi', attributes=[], children=[entry('variable', 'a')])])]))
    expect(seen == [1, 1, 1], 'calls of the global _convertExpressions %r, not [1, 1, 1]',
           seen)


def check_conversion_errors(database, parser, pattern_tree):
    def convert(made):
        return lambda: database.convertToPatternTree(made)

    no_expressions = record()
    del no_expressions['expressions']
    no_output = record()
    del no_output['output']
    nested = [CONVERT, EXPRESSIONS]
    cases = [
        (convert(no_expressions), KeyError, "'expressions'", [CONVERT]),
        (convert(record(variable=None)), TypeError,
         "'NoneType' object has no attribute '__getitem__'", [CONVERT]),
        (convert(no_output), KeyError, "'output'", [CONVERT]),
        (convert(record(categories={})), KeyError, "'value'", [CONVERT]),
        (convert(record(output='\xff')), UnicodeDecodeError, "'ascii' codec can't decode "
         'byte 0xff in position 0: ordinal not in range(128)', [CONVERT]),
        (convert(record(expressions=5)), TypeError, "'int' object is not iterable", nested),
        (convert(record([{}])), KeyError, "'expression'", nested),
        (convert(record([entry('xml', 'mi', children=[])])), KeyError, "'attributes'",
         nested),
        (convert(record([entry('literal', 5)])), TypeError, "'int' object is unsliceable",
         nested),
        (convert(record([entry('xml', 'mi', attributes=[], children=[
            {'expression': {'type': 'literal'}}])])), KeyError, "'value'",
         nested + [EXPRESSIONS]),
    ]
    for index, (call, exception, message, entries) in enumerate(cases):
        fails(call, exception, message, entries, 'bad record %d' % index)
    with rebound(database, WILDCARD_TOKENS=DELETED):
        fails(convert(record([entry('literal', '?')])), NameError,
              "name 'WILDCARD_TOKENS' is not defined", nested, 'WILDCARD_TOKENS deleted')


class Result(object):
    def __init__(self, match, next):
        self.match, self.next = match, next


class Child(object):
    """A pattern child of _testMatch that notes its calls in `log`."""

    def __init__(self, result, log, name):
        self.result, self.log, self.name = result, log, name

    def isMatch(self, node):
        self.log.append((self.name, node))
        return self.result


class Pattern(object):
    def __init__(self, children):
        self.children = children

    def getChildren(self):
        return self.children


def check_match_steps(database, parser, pattern_tree):
    first, second = pattern_tree.PatternTree('first'), pattern_tree.PatternTree('second')
    cases = [  # children (match, next), start, result, the calls made
        ([], None, True, []),
        ([(True, second)], None, False, []),
        ([(True, second), (1, None)], first, True, [('c0', first), ('c1', second)]),
        ([(True, None), (True, None)], first, False, [('c0', first)]),
        ([(0, second), (True, None)], first, False, [('c0', first)]),
        ([('', second)], first, False, [('c0', first)]),
        ([(None, second)], first, False, [('c0', first)]),
    ]
    for children, start, want, calls in cases:
        for make in (list, tuple, iter):
            log = []
            pattern = Pattern(make([Child(Result(*made), log, 'c%d' % i)
                                    for i, made in enumerate(children)]))
            got = parser._testMatch(start, pattern)
            expect(got is want and log == calls, '%r from %s: %r with calls %r, not %r with '
                   '%r', children, start and 'a node', got, log, want, calls)


def outcome(call):
    try:
        return ('gives', call())
    except Exception as error:
        return ('raises', type(error).__name__, str(error))


def python_test_match(start, pattern):
    """_testMatch as its steps go."""
    current = start
    for child in pattern.getChildren():
        if current == None:  # noqa: E711, as the module compares
            return False
        data = child.isMatch(current)
        if not data.match:
            return False
        current = data.next
    return True


def sample_tree(tree_class):
    """mrow(mi(x), mo(+), mi(y)) of `tree_class`, kinds and categories set."""
    def node(kind, value, parent=None):
        made = tree_class(value) if parent is None else tree_class(value, parent)
        made.type = kind
        return made

    row = node(2, 'mrow')
    for name, text in (('mi', 'x'), ('mo', '+'), ('mi', 'y')):
        leaf = node(3, text, node(2, name, row))
        leaf.categories = ['operator' if text == '+' else 'letter']
    return row


def check_match_with_the_pattern_tree(database, parser, pattern_tree):
    # The pattern tree's own isMatch, as _testMatch calls it, against the
    # steps written out in Python.
    row = sample_tree(pattern_tree.PatternTree)
    patterns = [database.convertToPatternTree(record(expressions)) for expressions in (
        [], [entry('variable', 'a')], [entry('variable', 'a'), entry('variable', 'b')],
        [entry('literal', '"x"')], [entry('literal', '?'), entry('literal', '+')],
        [entry('categories', ['letter'])],
        [entry('xml', 'mi', attributes=[], children=[entry('literal', "'x'")]),
         entry('xml', 'mo', attributes=[], children=[entry('variable', 'o')]),
         entry('variable', 'b')])]
    for at, node in enumerate(walk(row) + [None]):
        for number, pattern in enumerate(patterns):
            got = outcome(lambda: parser._testMatch(node, pattern))
            want = outcome(lambda: python_test_match(node, pattern))
            expect(got == want, 'pattern %d at node %d: %r, not %r', number, at, got, want)


def check_match_errors(database, parser, pattern_tree):
    node = pattern_tree.PatternTree('n')
    fails(lambda: parser._testMatch(node, object()), AttributeError,
          "'object' object has no attribute 'getChildren'", [TEST_MATCH], 'no getChildren')
    fails(lambda: parser._testMatch(node, Pattern(None)), TypeError,
          "'NoneType' object is not iterable", [TEST_MATCH], 'getChildren giving None')
    fails(lambda: parser._testMatch(node, Pattern([object()])), AttributeError,
          "'object' object has no attribute 'isMatch'", [TEST_MATCH], 'no isMatch')


class Tests(object):
    """A _testMatch that notes each node it is called with and matches at
    the nodes given (each once)."""

    def __init__(self, *matching):
        self.matching, self.seen = list(matching), []

    def __call__(self, start, pattern):
        self.seen.append(start)
        if any(start is node for node in self.matching):
            self.matching = [node for node in self.matching if node is not start]
            return True
        return False


def recording_classes(tree_class):
    """Subclasses of PatternTree: a node whose disconnect is noted, a pattern
    child whose gather is, each calling the pattern tree's own."""
    log = []

    class Node(tree_class):
        def disconnect(self):
            log.append(('disconnect', self))
            return tree_class.disconnect(self)

    class Piece(tree_class):
        def gather(self, node):
            result = tree_class.gather(self, node)
            log.append(('gather', self, node, result))
            return result

    return Node, Piece, log


def made_pattern(tree_class, piece_class, kinds):
    pattern = tree_class('conveyed')
    pattern.type, pattern.categories, pattern.output = 0, ['sum'], u'the sum'
    for index, kind in enumerate(kinds):
        piece = piece_class('+' if kind == 3 else 'part%d' % index, pattern)
        piece.type = kind
    return pattern


def check_walk(database, parser, pattern_tree):
    row = sample_tree(pattern_tree.PatternTree)
    tests = Tests()
    flag = [False]
    with rebound(parser, _testMatch=tests):
        got = parser.transform(row, database.convertToPatternTree(record()), flag)
    expect(got is row, 'transform gave %r, not the tree', got)
    expect(tests.seen == walk(row), 'the walk tested %d nodes, not the %d that getNext gives',
           len(tests.seen), len(walk(row)))
    expect(flag == [False], 'no match, and the flag became %r', flag)
    expect(parser.transform(None, row) is None, 'transform(None, ...)')


def check_transform(database, parser, pattern_tree):
    # A match at the first mi of mrow(mi, mo, mi), rewritten by three pattern
    # children whose gather is the pattern tree's own.
    tree_class = pattern_tree.PatternTree
    node_class, piece_class, log = recording_classes(tree_class)
    row = sample_tree(node_class)
    start = row.getChildren()[0]
    before = list(row.getChildren())
    pattern = made_pattern(tree_class, piece_class, [0, 3, 0])
    tests = Tests(start)
    flag = [False, 'x']
    with rebound(parser, _testMatch=tests):
        got = parser.transform(row, pattern, flag)
    expect(got is row, 'transform gave %r, not the tree', got)
    expect(flag == [True], 'the flag is %r, not [True]', flag)
    siblings = list(row.getChildren())
    expect(len(siblings) >= 1 and siblings[0] is not start, 'the start is still in the row')
    variable = siblings[0]
    expect(isinstance(variable, tree_class), 'the first child is %r', variable)
    expect(variable.parent is row, 'the variable node\'s parent is %r', variable.parent)
    expect(variable.type == 0, 'the variable node has type %r', variable.type)
    expect(variable.categories is pattern.categories, 'the variable node\'s categories %r',
           variable.categories)
    expect(variable.output == pattern.output, 'the variable node\'s output %r, not %r',
           variable.output, pattern.output)
    gathers = [item for item in log if item[0] == 'gather']
    expect(len(gathers) == 3, '%d gathers, not 3', len(gathers))
    expect(gathers[0][2] is start, 'the first gather was not given the start')
    results = [words(item[3], 2, 3) for item in gathers]
    for index in (1, 2):
        expect(gathers[index][2] is results[index - 1][0],
               'gather %d was not given the nextNode of the result before', index)
    gathered = [node for result in results for node in result[1] if node is not None]
    children = list(variable.getChildren())
    expect(len(children) == len(gathered) and all(a is b for a, b in zip(children, gathered)),
           'the variable node holds %d nodes, not the %d gathered', len(children),
           len(gathered))
    expect(all(child.parent is variable for child in children), 'a gathered node\'s parent')
    consumed = [node for result in results for node in result[2]]
    disconnected = [item[1] for item in log if item[0] == 'disconnect']
    expect(len(disconnected) == len(consumed) and all(
        a is b for a, b in zip(disconnected, consumed)),
        'disconnect called on %d nodes, not on the %d consumed', len(disconnected),
        len(consumed))
    after = tests.seen[tests.seen.index(start) + 1:]
    expect(after[:1] == [variable.getNext()] or not after, 'the walk did not go on with the '
           'getNext of the variable node')
    untouched = [node for node in before[1:] if node not in gathered and node not in consumed]
    expect(all(node in siblings for node in untouched), 'a node of the row went missing')


def check_match_at_the_root(database, parser, pattern_tree):
    tree_class = pattern_tree.PatternTree
    node_class, piece_class, _ = recording_classes(tree_class)
    lone = node_class('x')
    lone.type = 3
    pattern = made_pattern(tree_class, piece_class, [0])
    with rebound(parser, _testMatch=Tests(lone)):
        got = parser.transform(lone, pattern)
    expect(got is not lone and isinstance(got, tree_class), 'transform gave %r', got)
    expect(got.parent == None, 'the new root has the parent %r', got.parent)  # noqa: E711
    expect(got.type == 0 and got.output == u'the sum', 'the new root has type %r, output %r',
           got.type, got.output)
    bare = made_pattern(tree_class, piece_class, [])
    variable = parser._transformNode(tree_class('y'), bare)
    expect(list(variable.getChildren()) == [], 'a pattern without children gave children')
    expect(variable is not parser._transformNode(tree_class('y'), bare),
           'the same variable node twice')


def check_transform_errors(database, parser, pattern_tree):
    tree_class = pattern_tree.PatternTree
    row = sample_tree(tree_class)
    start = row.getChildren()[0]
    gather_name = type_name(pattern_tree.GatherResult)

    class Nothing(tree_class):
        def gather(self, node):
            return None

    giving_none = tree_class('p')
    Nothing('part', giving_none)
    empty = database.convertToPatternTree(record())
    with rebound(parser, _testMatch=lambda start, pattern: True):
        fails(lambda: parser.transform(row, empty, ()), TypeError,
              "'tuple' object does not support slice assignment", [TRANSFORM], 'a tuple flag')
        fails(lambda: parser.transform(row, giving_none), TypeError,
              'Cannot convert NoneType to %s' % gather_name, [TRANSFORM, TRANSFORM_NODE],
              'gather giving None')
        expect(row.getChildren()[0] is start, 'a refused gather changed the tree')

        class Walking(object):
            def getNext(self):
                return None

        fails(lambda: parser.transform(Walking(), empty), TypeError,
              'Cannot convert Walking to %s' % type_name(tree_class), [TRANSFORM],
              'a matched node that is no PatternTree')
    with rebound(parser, _testMatch=DELETED):
        fails(lambda: parser.transform(row, empty), NameError,
              "name '_testMatch' is not defined", [TRANSFORM], '_testMatch deleted')
    fails(lambda: parser._transformNode(None, empty), TypeError,
          "_transformNode() argument 'start' must be %s, not None" % type_name(tree_class),
          [TRANSFORM_NODE, TRANSFORM_NODE], '_transformNode(None, ...)')


CHECKS = [
    ('load: the globals of velmora.database', check_database_globals),
    ('load: the globals of velmora.parser', check_parser_globals),
    ('binding: the arguments of each function', check_binding),
    ('conversion: the root of a pattern', check_root),
    ('conversion: one node for each kind, nested, attributes decoded', check_kinds),
    ('conversion: literals without their delimiters, then decoded', check_literals),
    ('conversion: the global _convertExpressions at each level', check_nested_calls),
    ('conversion: errors and traceback entries', check_conversion_errors),
    ('matching: the steps of _testMatch', check_match_steps),
    ('matching: the pattern tree\'s isMatch', check_match_with_the_pattern_tree),
    ('matching: errors and traceback entries', check_match_errors),
    ('transform: the walk follows getNext', check_walk),
    ('transform: a match below the root', check_transform),
    ('transform: a match at the root, and _transformNode', check_match_at_the_root),
    ('transform: errors and traceback entries', check_transform_errors),
]


def main(arguments):
    verbose = '-v' in arguments
    rest = [argument for argument in arguments if argument != '-v']
    if len(rest) != 1 or rest[0].startswith('-'):
        refuse('usage: velmora_check.py [-v] APPDIR')
    modules = load(rest[0])
    passed = failed = 0
    for name, check in CHECKS:
        try:
            check(*modules)
        except Failure as failure:
            print 'FAIL %s: %s' % (name, failure)
            failed += 1
        except Exception as error:
            print 'FAIL %s: %s' % (name, described(error))
            failed += 1
        else:
            passed += 1
            if verbose:
                print 'ok   %s' % name
    print '%d passed, %d failed' % (passed, failed)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
