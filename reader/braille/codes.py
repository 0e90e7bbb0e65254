# -*- coding: utf-8 -*-
"""The braille of a formula in one code: the code's database applied to the
formula's expression tree, its tokens (reader.braille.fill), and the code's
final pass over them.

    code = Code.load('nemeth')
    cells, warnings = code.braille(element)      # a math element (ElementTree)
    cells, warnings = code.part(node)            # a node of a tree the code rewrote
    cells, warnings = code.fragment(node)        # a part of a normalised formula
"""

from __future__ import absolute_import

import os

from reader import rewriting, tree as trees
from reader.braille import front, nemeth, ueb
from reader.braille.fill import Characters, Filler
from reader.errors import InputError

HERE = os.path.dirname(os.path.abspath(__file__))
# Each code: its database and its final pass.
CODES = {
    'nemeth': (os.path.join(HERE, 'nemeth.json'), nemeth.cells),
    'ueb': (os.path.join(HERE, 'ueb.json'), ueb.cells),
}
NAMES = tuple(sorted(CODES))
_LOADED = {}


class Code(object):
    """A braille code with its database loaded."""

    def __init__(self, name, database, final):
        self.name = name
        self.database = database
        self.characters = Characters(database.patterns)
        self.final = final

    @classmethod
    def load(cls, name, path=None):
        if name not in CODES:
            raise InputError(u'no braille code %s: give one of %s' % (name, u', '.join(NAMES)))
        default, final = CODES[name]
        key = (name, path or default)
        if key not in _LOADED:
            _LOADED[key] = cls(name, rewriting.load(path or default), final)
        return _LOADED[key]

    def rewritten(self, element):
        """The expression tree of a math element, rewritten with the code's
        database."""
        formula = front.normalised(element)
        tree = trees.expression_tree(formula, self.database.naming)
        del formula
        return rewriting.rewrite(tree, self.database.patterns, self.database.requirements)

    def braille(self, element):
        """(cells, warnings) of a math element."""
        return self.part(self.rewritten(element))

    def formulas(self, elements):
        """(cells, warnings) of each math element, one after another; each
        element is let go once its braille is made. A formula without
        cells is refused."""
        result = []
        for index in range(len(elements)):
            element, elements[index] = elements[index], None
            cells, warnings = self.braille(element)
            del element
            if not cells.strip(u'\u2800'):
                raise InputError('the formula is empty')
            result.append((cells, warnings))
        return result

    def fragment(self, node):
        """(cells, warnings) of a part of a normalised formula (a
        reader.inputs.mathml.Node): what exploring shows of the current
        part."""
        tree = trees.expression_tree(node, self.database.naming)
        return self.part(rewriting.rewrite(tree, self.database.patterns,
                                           self.database.requirements))

    def part(self, node):
        """(cells, warnings) of a node of a tree this code rewrote, and of
        all below it."""
        filler = Filler(self.characters)
        tokens = filler.tokens(node)
        return self.final(tokens), filler.warnings
