"""Fast paths of attribute reads, namespace searches, comparisons and
membership, each against an object that only its guard tells apart from the
ones the fast path takes."""

import operator
import pyexpat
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
