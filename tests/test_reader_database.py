# -*- coding: utf-8 -*-
"""The reader's equation database: equations.json is what its generator
writes, and what the reader makes of its records."""

import io
import unittest

from support.reader import database

# support.reader puts the repository root on sys.path.
from reader import tree as trees
from reader.inputs import mathml
from reader.speech import make_equations


class DatabaseTest(unittest.TestCase):
    """equations.json and what the reader makes of it."""

    def test_file_is_what_the_generator_writes(self):
        with io.open(make_equations.DATABASE, encoding='utf-8') as current:
            self.assertEqual(current.read(), make_equations.serialised(make_equations.database()),
                             'run reader/speech/make_equations.py')

    def test_patterns_from_the_database(self):
        patterns = database().patterns
        by_name = dict((p.value, p) for p in patterns)
        fraction = by_name['fraction']
        self.assertEqual((fraction.type, fraction.categories, fraction.output),
                         (0, ['fraction'], u'the fraction with numerator $1 and denominator $2, '
                                           u'end fraction'))
        (mfrac,) = fraction.getChildren()
        self.assertEqual((mfrac.value, mfrac.type, mfrac.attributes), ('mfrac', 2, {}))
        self.assertEqual([(c.value, c.type) for c in mfrac.getChildren()],
                         [('numerator', 0), ('denominator', 0)])
        # One pattern's output feeds another's through its categories.
        # The parts of a script each stand in a slot.
        (msup,) = by_name['function squared'].getChildren()
        self.assertEqual([slot.value for slot in msup.getChildren()], ['slot', 'slot'])
        (function,), (exponent,) = [slot.getChildren() for slot in msup.getChildren()]
        self.assertEqual((function.type, function.categories), (1, ['function']))
        self.assertEqual((exponent.type, exponent.value), (2, 'mn'))
        self.assertEqual(by_name['cosine'].categories, ['function'])

    def test_parts_are_named_where_they_are_gathered(self):
        # A variable by its name, categories and wildcards by their place in
        # a construct or by a name given them.
        db = database()
        cases = [
            ('fraction', u'fraction', (u'numerator', u'denominator')),
            ('simple fraction', u'fraction', (u'numerator', u'denominator')),
            ('ordinal power', u'power', (u'base', u'exponent')),
            ('big operator from to', u'$1', (u'operator', u'lower limit', u'upper limit')),
            ('application', u'function', (u'name', u'argument')),
            ('2 by 2 matrix', u'2 by 2 matrix', (u'row 1', u'row 2')),
            ('case', u'case', (u'value', u'condition')),
        ]
        variables = [pattern.value for pattern in db.patterns]
        for name, called, names in cases:
            construct = db.constructs[variables.index(name)]
            self.assertEqual((construct.called, construct.names), (called, names), name)

    def test_generator_names_every_part(self):
        del make_equations.RECORDS[:]
        self.addCleanup(make_equations.RECORDS.__delitem__, slice(None))
        make_equations.pattern(u'x', u'$1 and $2', [], make_equations.element(
            'mfrac', make_equations.SYMBOL, make_equations.SYMBOL))
        make_equations.check_parts(make_equations.RECORDS)  # named by their places
        make_equations.pattern(u'y', u'$1 and $2', [], make_equations.row(
            make_equations.part(u'top', make_equations.SYMBOL), make_equations.SYMBOL))
        with self.assertRaisesRegexp(ValueError,
                                     u'a part of "y" \\(\\$1 and \\$2\\) has no name'):
            make_equations.check_parts(make_equations.RECORDS)

    def test_attributes_a_pattern_lists_name_the_element(self):
        db = database()
        self.assertEqual(db.naming['mfrac'], {'linethickness': set([u'0'])})
        binomials = [p for p in db.patterns if p.value == 'binomial coefficient']
        (group,) = binomials[0].getChildren()
        self.assertEqual([c.value for c in group.getChildren()],
                         ['mo', 'mfrac[linethickness=0]', 'mo'])
        # Every way of writing a zero thickness is that element, any other
        # thickness the fraction.
        for thickness, name in [('0', 'mfrac[linethickness=0]'),
                                ('0.0em', 'mfrac[linethickness=0]'),
                                ('2px', 'mfrac'), ('thick', 'mfrac')]:
            node = mathml.Node('mfrac', attrib={'linethickness': thickness})
            self.assertEqual(trees.element_name(node, db.naming), name, thickness)

    def test_outputs_use_no_article(self):
        # A word of one letter in the speech is said as the letter.
        for pattern in database().patterns:
            self.assertNotIn(u'a', pattern.output.split(), pattern.value)

    def test_no_pattern_feeds_itself(self):
        # A pattern that gave a category it reads would match again on its own
        # result, one walk of the tree a level of nesting.
        for pattern in database().patterns:
            read = set(category for node in trees.nodes(pattern)
                       if node.type == trees.CATEGORIES for category in node.categories)
            self.assertEqual(read & set(pattern.categories or ()), set(), pattern.value)

    def test_every_record_is_used_in_order(self):
        # The database is applied in the order of its records: the simple
        # fraction before the fraction, the fraction's parts rewritten first.
        names = [p.value for p in database().patterns]
        self.assertLess(names.index('simple fraction'), names.index('fraction'))
        self.assertLess(names.index('number'), names.index('simple fraction'))
        self.assertLess(names.index('one half'), names.index('number'))


if __name__ == '__main__':
    unittest.main()
