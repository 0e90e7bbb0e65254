# -*- coding: utf-8 -*-
"""What the generators of the braille databases share: the list of records
they write, the expressions (those of the speech's generator), the letters,
the function names, and writing or checking a database file.

A record of one character (an expression that is the character's text
alone) is named by the character: the final passes read the letter a token
stands for from it.
"""

from __future__ import absolute_import

import collections
import io
import sys

from reader.speech.make_equations import (  # noqa: F401 (the generators' expressions)
    ANY, cat, element, group, mi, mn, mo, minus_sign, row, serialised, text, token, var)

V = var('part')
LOWER = u'abcdefghijklmnopqrstuvwxyz'
UPPER = LOWER.upper()
GREEK_NAMES = (u'alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi '
               u'omicron pi rho sigma tau upsilon phi chi psi omega').split()
GREEK_LOWER = u'αβγδεζηθικλμνξοπρστυφχψω'
GREEK_UPPER = u'ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ'
# Variant forms: final sigma, and the letters printed in a second shape.
GREEK_VARIANTS = [(u'ς', u'σ'), (u'ϵ', u'ε'), (u'ϑ', u'θ'), (u'ϕ', u'φ'), (u'ϖ', u'π'),
                  (u'ϱ', u'ρ')]
# Names of functions written as abbreviations in letters.
FUNCTION_NAMES = (u'sin cos tan cot sec csc cosec arcsin arccos arctan arccot arcsec arccsc '
                  u'sinh cosh tanh coth sech csch arsinh arcosh artanh log ln lg exp lim '
                  u'liminf limsup max min sup inf det dim ker gcd lcm arg deg hom sgn erf '
                  u'Pr Re Im tr rank mod').split()
# Styles of letters that braille shows, as MathML names them.
STYLES = ['bold', 'italic', 'script', 'double-struck', 'fraktur', 'sans-serif', 'monospace',
          'bold-italic', 'bold-script', 'bold-fraktur', 'bold-sans-serif', 'sans-serif-italic',
          'sans-serif-bold-italic']
MAX_CELLS = 10   # cells in a table row, rows in a table, cases, lines that have patterns
# The over- and under-scripts of a bar, a tilde, a dot, a hat, an arrow, as
# MathML writes them.
BARS = [u'¯', u'‾', u'\u0305', u'_', u'\u0332', u'―', u'─']


class Records(object):
    """The records of a database, in the order they are applied."""

    def __init__(self):
        self.items = []

    def add(self, name, output, categories, *expressions):
        record = collections.OrderedDict([('variable', {'value': name})])
        if categories:
            record['categories'] = {'value': list(categories)}
        record['output'] = output
        record['expressions'] = [{'expression': e} for e in expressions]
        self.items.append(record)

    def character(self, character, output, *categories):
        self.add(character, output, categories, text(character))


def slots(count, first=1):
    return u''.join(u'$%d' % index for index in range(first, first + count))


def written(path, records, argv, program):
    """Writes the records to path, or with --check tells whether the file
    holds them (status 1 when it is stale)."""
    content = serialised(records)
    if argv == ['--check']:
        with io.open(path, encoding='utf-8') as current:
            if current.read() != content:
                sys.stderr.write('%s is stale: run %s\n' % (path, program))
                return 1
        return 0
    if argv:
        sys.stderr.write('usage: %s [--check]\n' % program)
        return 2
    with io.open(path, 'w', encoding='utf-8', newline='\n') as out:
        out.write(content)
    return 0
