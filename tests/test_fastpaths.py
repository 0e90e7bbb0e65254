"""Fast paths of attribute reads and namespace searches, each against an
object that only its guard tells apart from the ones the fast path takes."""

import pyexpat
import sys
import unittest

import velmora.parser as parser
from velmora.pattern_tree import PatternTree
from support import trees
from support.checks import raises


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
