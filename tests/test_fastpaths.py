"""Fast paths of attribute reads, namespace searches, comparisons and
membership, each against an object that only its guard tells apart from the
ones the fast path takes."""

import ctypes
import operator
import pyexpat
import struct
import sys
import unittest

import velmora.database as database
import velmora.parser as parser
from velmora.pattern_tree import MatchResult, PatternTree
from support import trees
from support.checks import raises
from support.children import printed_lines
from support.database_cases import entry
from support.limits import assert_alike
from support.rebinding import rebound


def sharing_home_slot(name, bits=12):
    """A byte string other than `name` whose hash has the same low `bits`
    bits: in a dictionary of up to 2**bits slots, both start their search at
    the same slot."""
    mask = (1 << bits) - 1
    target = hash(name) & mask
    index = 0
    while True:
        candidate = 'k%d' % index
        if hash(candidate) & mask == target and hash(candidate) != hash(name):
            return candidate
        index += 1


class Returning(PatternTree):
    """A pattern child whose isMatch gives `result`."""

    def isMatch(self, node):
        return self.result


def python_outcome(function, *args):
    """What `function(*args)` gives in Python: ('result', value) or the class
    and text of its exception."""
    try:
        return 'result', function(*args)
    except Exception as error:
        return type(error), str(error)


def leaves(tree):
    return [child.value for child in tree.getChildren()]


class OwnFunctionTest(unittest.TestCase):
    def test_globals_that_are_not_our_function(self):
        # _testMatch bound to a built-in function of another module, and to
        # an object whose words read as our own built-in function's: its
        # method table row where a function has it, no bound object after.
        header = object.__basicsize__
        row = ctypes.c_void_p.from_address(id(parser._testMatch) + header).value
        lookalike = complex(struct.unpack('d', struct.pack('Q', row))[0], 0.0)
        for test in (operator.eq, lookalike):
            tree = trees.expression('a', '+', 'b')
            with rebound(parser, _testMatch=test):
                outcome = python_outcome(parser.transform, tree, trees.plus_pattern())
            self.assertEqual(outcome, python_outcome(test, tree, tree) if test is lookalike
                             else ('result', tree))
            self.assertEqual(leaves(tree), ['a', 'mo', 'b'])


class MethodWithoutBindingTest(unittest.TestCase):
    def test_patterns_whose_get_children_the_lookup_does_not_bind(self):
        # Each pattern's getChildren is read and called as Python code reads
        # and calls it: a class with a lookup of its own, a class whose
        # getChildren is a method of another convention, one whose method
        # descriptor is for another class, and one with another descriptor.
        log = []

        class OwnLookup(PatternTree):
            def __getattribute__(self, name):
                log.append(name)
                return PatternTree.__getattribute__(self, name)

        class OtherConvention(PatternTree):
            getChildren = PatternTree.__dict__['addChild']

        class NotANode(object):
            getChildren = PatternTree.__dict__['getChildren']

        class Lookalike(PatternTree):
            # A property whose words, read as a method descriptor's, would
            # give PatternTree as its class and a method of no arguments.
            getChildren = property(PatternTree, None, 4)

        self.assertIs(parser._testMatch(PatternTree('s'), OwnLookup('p')), True)
        self.assertEqual(log, ['getChildren'])
        for pattern in (OtherConvention('p'), NotANode(), Lookalike('p')):
            self.assertEqual(python_outcome(parser._testMatch, PatternTree('s'), pattern),
                             python_outcome(lambda: pattern.getChildren()),
                             type(pattern).__name__)

class AttributeSlotTest(unittest.TestCase):
    def test_class_with_only_the_old_attribute_lookup(self):
        # An expat parser's class has tp_getattr and no tp_getattro: its
        # attributes are read the way getattr reads them.
        result = pyexpat.ParserCreate()
        pattern = PatternTree('p')
        child = Returning('c', pattern)
        child.result = result
        try:
            getattr(result, 'match')
        except AttributeError as error:
            expected = str(error)
        raises(self, AttributeError, expected, parser._testMatch, PatternTree('s'), pattern)


class GetterByNameTest(unittest.TestCase):
    def test_get_set_descriptor_of_another_class(self):
        # The class of `result` holds MatchResult's own descriptor of
        # `match`, which does not apply to its instances.
        class Borrowed(object):
            match = MatchResult.__dict__['match']

        pattern = PatternTree('p')
        Returning('c', pattern).result = Borrowed()
        try:
            Borrowed().match
        except TypeError as error:
            expected = str(error)
        raises(self, TypeError, expected, parser._testMatch, PatternTree('s'), pattern)

    def test_class_with_an_attribute_lookup_of_its_own(self):
        # The module bound as HTMLParser reads its attributes its own way,
        # though its class has a get-set descriptor of that name.
        lines = printed_lines(r'''
            import sys

            class Parser(object):
                pass

            class Module(object):
                HTMLParser = object.__dict__['__class__']

                def __getattribute__(self, name):
                    return Parser if name == 'HTMLParser' else object.__getattribute__(self, name)

            sys.modules['HTMLParser'] = Module()
            import velmora.database as database
            print(type(database.htmlParser).__name__)
        ''')
        self.assertEqual(lines, ['Parser'])


class TextComparisonTest(unittest.TestCase):
    def test_kinds_settled_here_count_their_level(self):
        # Kinds of each class that the comparison settles without the
        # interpreter, none of the four names: four comparisons and nothing
        # else, each a level at the recursion limit.
        for kind in ('other', None, u'other'):
            assert_alike(self, (operator.eq, (kind, 'variable')),
                         (database._convertExpressions, (PatternTree('root'), [entry(kind)])))

    def test_kinds_of_string_subclasses(self):
        # Kinds of subclasses of the two string classes, which compare their
        # own way: each says it is "variable".
        class Bytes(str):
            def __eq__(self, other):
                return other == 'variable'

        class Text(unicode):
            def __eq__(self, other):
                return other == 'variable'

        for kind in (Bytes('other'), Text(u'other')):
            root = PatternTree('root')
            database._convertExpressions(root, [entry(kind, 'v')])
            self.assertEqual([(child.value, child.type) for child in root.getChildren()],
                             [('v', 0)], type(kind).__name__)

    def test_token_of_another_class(self):
        # None is settled against byte strings only: this token says it
        # equals None.
        class EqualsNone(object):
            def __eq__(self, other):
                return other is None

        root = PatternTree('root')
        with rebound(database, WILDCARD_TOKENS=[EqualsNone()]):
            database._convertExpressions(root, [entry('literal', None)])
        self.assertEqual([(child.value, child.type) for child in root.getChildren()],
                         [(None, 4)])


class ListMembershipTest(unittest.TestCase):
    def test_list_of_a_class_of_its_own(self):
        # WILDCARD_TOKENS is a list whose class answers membership itself.
        class Everything(list):
            def __contains__(self, item):
                return True

        root = PatternTree('root')
        with rebound(database, WILDCARD_TOKENS=Everything()):
            database._convertExpressions(root, [entry('literal', '"x"')])
        self.assertEqual([(child.value, child.type) for child in root.getChildren()],
                         [('"x"', 4)])


class NoneComparisonTest(unittest.TestCase):
    def test_start_nodes_that_compare_their_own_way(self):
        # Each start node compares with None in a way that the interpreter
        # consults: a three-way comparison and an old-style class that say
        # it equals None (transform stops at once), and a coercion that
        # gives up (consulted by the walk and by the match test).
        log = []

        class ThreeWay(PatternTree):
            def __cmp__(self, other):
                log.append('cmp')
                return 0

        class Coercing(PatternTree):
            def __coerce__(self, other):
                log.append('coerce')
                return NotImplemented

        class OldStyle:
            def __ne__(self, other):
                log.append('ne')
                return False

        for start, expected in ((ThreeWay('s'), ['cmp']), (Coercing('s'), ['coerce', 'coerce']),
                                (OldStyle(), ['ne'])):
            del log[:]
            self.assertIs(parser.transform(start, trees.plus_pattern()), start)
            self.assertEqual(log, expected, type(start).__name__)


class SequenceWalkTest(unittest.TestCase):
    def test_expression_lists_that_iterate_their_own_way(self):
        # A list and a tuple of classes that walk their items backwards.
        class BackwardsList(list):
            def __iter__(self):
                return reversed(list(list.__iter__(self)))

        class BackwardsTuple(tuple):
            def __iter__(self):
                return reversed(list(tuple.__iter__(self)))

        for cls in (BackwardsList, BackwardsTuple):
            root = PatternTree('root')
            database._convertExpressions(root, cls([entry('variable', 'a'), entry('variable', 'b')]))
            self.assertEqual(leaves(root), ['b', 'a'], cls.__name__)


class NamespaceSearchTest(unittest.TestCase):
    def test_global_whose_home_slot_holds_another_name(self):
        # '_testMatch' is found beyond its home slot, which another name of
        # the namespace took first.
        namespace = vars(parser)
        function = namespace.pop('_testMatch')
        other = sharing_home_slot('_testMatch')
        seen = []
        namespace[other] = lambda start, pattern: seen.append(start)
        namespace['_testMatch'] = function
        try:
            tree = trees.expression('a', '+', 'b')
            result = parser.transform(tree, trees.plus_pattern())
        finally:
            del namespace[other]
        self.assertEqual(seen, [])
        self.assertEqual(result.getChildren()[0].value, 'plus')


if __name__ == '__main__':
    unittest.main()
