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
import unicodedata

from reader.elements import ARROWS, STRIKE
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
                  (u'ϱ', u'ρ'), (u'ϰ', u'κ'), (u'ϐ', u'β')]
# The dotless letters, which carry a mark in place of the dot, with their
# letters; beyond the first plane the italic ones.
DOTLESS = [(u'ı', u'i'), (u'ȷ', u'j'), (u'\U0001D6A4', u'i'), (u'\U0001D6A5', u'j')]
# The digits written raised and lowered, which are scripts.
SUPERSCRIPT_DIGITS = u'⁰¹²³⁴⁵⁶⁷⁸⁹'
SUBSCRIPT_DIGITS = u'₀₁₂₃₄₅₆₇₈₉'
# Where signs with a slash through them are: the arrows, the mathematical
# operators and their supplement.
NEGATED_BLOCKS = [(0x2190, 0x21FF), (0x2200, 0x22FF), (0x2A00, 0x2AFF)]
SLASH_THROUGH = u'0338'
# Names of functions written as abbreviations in letters.
FUNCTION_NAMES = (u'sin cos tan cot sec csc cosec arcsin arccos arctan arccot arcsec arccsc '
                  u'sinh cosh tanh coth sech csch arsinh arcosh artanh log ln lg exp lim '
                  u'liminf limsup max min sup inf det dim ker gcd lcm arg deg hom sgn erf '
                  u'Pr Re Im tr rank mod').split()
# Styles of letters that braille shows, as MathML names them.
STYLES = ['bold', 'italic', 'script', 'double-struck', 'fraktur', 'sans-serif', 'monospace',
          'bold-italic', 'bold-script', 'bold-fraktur', 'bold-sans-serif', 'sans-serif-italic',
          'sans-serif-bold-italic']
# The bars that stand after what they evaluate.
EVALUATION_BARS = [u'|', u'\u2223']
# The notations of menclose that cross out what they hold.
CROSSING = [STRIKE] + sorted(ARROWS)
MAX_CELLS = 10   # cells in a table row, rows in a table, cases, lines that have patterns
# Letters of their own that are styled letters.
STYLED_LETTERS = [(u'ℜ', u'R', 'fraktur'), (u'ℑ', u'I', 'fraktur'), (u'ℌ', u'H', 'fraktur'),
                  (u'ℨ', u'Z', 'fraktur'), (u'ℭ', u'C', 'fraktur')]
# The over- and under-scripts of a bar, a tilde, a dot, a hat, an arrow, as
# MathML writes them.
BARS = [u'¯', u'‾', u'\u0305', u'_', u'\u0332', u'―', u'─']


class Records(object):
    """The records of a database, in the order they are applied."""

    def __init__(self):
        self.items = []
        self.characters = {}   # character -> (cells, categories) of its record

    def add(self, name, output, categories, *expressions):
        record = collections.OrderedDict([('variable', {'value': name})])
        if categories:
            record['categories'] = {'value': list(categories)}
        record['output'] = output
        record['expressions'] = [{'expression': e} for e in expressions]
        self.items.append(record)

    def character(self, character, output, *categories):
        self.characters.setdefault(character, (output, categories))
        self.add(character, output, categories, text(character))


def token_elements(records):
    """Each token element as itself, with its style."""
    for tag in ('mi', 'mn', 'mo', 'mtext', 'ms'):
        for style in STYLES:
            records.add(tag, u'$1', [tag, style], element(tag, ANY, mathvariant=style))
        records.add(tag, u'$1', [tag], element(tag, ANY))


def layouts(records, brace):
    """Tables, piecewise definitions (after the brace's cells) and aligned
    equations, as rows of cells; the final pass lays them out."""
    add = records.add
    for count in range(1, MAX_CELLS + 1):
        cells = u''.join(u'{cell}$%d{end}' % index for index in range(1, count + 1))
        add(u'table row', u'{row}%s{end}' % cells, ['table row'],
            element('mtr', *[element('mtd', V) for _ in range(count)]))
        for name, part, before in (('mtable', 'table row', u''),
                                   ('cases', 'case', u'{open}' + brace), ('lines', 'line', u'')):
            add(name, u'%s{table}%s{end}' % (before, slots(count)), [],
                element(name, *[cat(part)] * count))
    add(u'condition', u'$1', ['condition'], element('condition', V))
    add(u'condition', u'$1{space}⠀$2', ['condition'], element('condition', V, V))
    add(u'case', u'{row}{cell}$1{end}{cell}$2{end}{end}', ['case'],
        element('case', V, cat('condition')))
    add(u'case', u'{row}{cell}$1{end}{end}', ['case'], element('case', V))
    add(u'line', u'{row}{cell}$1{end}{end}', ['line'], element('line', V))


def alphabet(records, letters, digits, greek, variant):
    """The letters, Latin and Greek, and the digits: each letter's cells
    with its kind; a capital is its letter with the flag "capital"; a
    variant Greek letter is its letter after the variant's cells; a dotless
    letter is its letter."""
    character = records.character
    for letter, cells in zip(LOWER, letters):
        character(letter, cells, 'letter')
    for letter, cells in zip(UPPER, letters):
        character(letter, cells, 'letter', 'capital')
    for letter, cells in zip(GREEK_LOWER, greek):
        character(letter, cells, 'greek')
    for letter, cells in zip(GREEK_UPPER, greek):
        character(letter, cells, 'greek', 'capital')
    for other, letter in GREEK_VARIANTS:
        cells = greek[GREEK_LOWER.index(letter)]
        character(other, cells if other == u'ς' else variant + cells, 'greek')
    for dotless, letter in DOTLESS:
        character(dotless, letters[LOWER.index(letter)], 'letter')
    for letter, plain, style in STYLED_LETTERS:
        character(letter, letters[UPPER.index(plain)], 'letter', 'capital', style)
    for digit, cells in zip(u'0123456789', digits):
        character(digit, cells, 'digit')
    character(u'\u2061', u'', 'apply')
    for blank in (u' ', u'\u00a0'):
        character(blank, u'\u2800', 'space')


def signs(records, tables):
    """Each sign of each (kind, [(sign, cells)]) table."""
    for kind, table in tables:
        for sign, cells in table:
            records.character(sign, cells, kind)


def script_digits(records, digits, superscript, subscript):
    """The raised and lowered digits as scripts of one digit: `superscript`
    and `subscript`, the cells of each script's mark."""
    for raised, lowered, cells in zip(SUPERSCRIPT_DIGITS, SUBSCRIPT_DIGITS, digits):
        records.character(raised, u'{sup}%s{digit}%s{end}' % (superscript, cells), 'symbol')
        records.character(lowered, u'{sub}%s{digit}%s{end}' % (subscript, cells), 'symbol')


def negations(records, negated):
    """Each sign that Unicode writes as another with a slash through it
    (not approximately equal, not a subset or equal), where the other has a
    record and this one none: the other's cells as `negated` writes them,
    of the same kind."""
    for first, last in NEGATED_BLOCKS:
        for point in range(first, last + 1):
            character = unichr(point)
            parts = unicodedata.decomposition(character).split()
            if len(parts) != 2 or parts[1] != SLASH_THROUGH or character in records.characters:
                continue
            base = records.characters.get(unichr(int(parts[0], 16)))
            if base is not None:
                records.character(character, negated(base[0]), *base[1])


def function_names(records, cells_of):
    """The names of functions, in mi or mo, with the cells of each."""
    for name in FUNCTION_NAMES:
        categories = ['function'] + (['capital'] if name[0].isupper() else [])
        for tag in ('mi', 'mo'):
            records.add(name, cells_of(name), categories, token(tag, name))


def primes(records, table, subscript):
    """Primes after a base, and before its subscript (`subscript`: the
    subscript's mark and cells)."""
    for prime, cells in table:
        marks = [mo(u'\u2032')] * len(cells)
        script = marks[0] if len(marks) == 1 else element('mrow', *marks)
        records.add(u'primed index', u'$1{prime}%s%s$2{end}' % (cells, subscript), [],
                    element('msup', element('msub', V, V), script))
        records.add(u'primed', u'$1{prime}%s' % cells, [], element('msup', V, script))


def evaluations(records, bar, subscript, superscript):
    """A vertical bar with scripts, after what it evaluates (at x = 0, from
    a to b): the bar (`bar`, its cells) closes what goes before it, unspaced,
    and takes the scripts (`subscript`, `superscript`: the cells of each
    script's mark)."""
    for sign in EVALUATION_BARS:
        script = element('msub', mo(sign), V)
        records.add(u'evaluated', u'{close}%s{sub}%s$1{end}' % (bar, subscript), [], script)
        records.add(u'evaluated', u'{close}%s{sub}%s$1{end}{sup}%s$2{end}'
                    % (bar, subscript, superscript), [], element('msup', script, V))


def enclosures(records, bars, notations, cancelled):
    """Bars that enclose what they hold, and the notations of menclose:
    (notation, output) each, and `cancelled`, the output of what a strike
    or an arrow of any direction crosses out. The front end has made the
    strikes one notation, a box of four sides a box and a radical a root."""
    for bar, cells in bars:
        records.add(u'enclosure', u'{open}%s$1{close}%s' % (cells, cells), [],
                    group(bar, V, bar))
    for notation, output in notations + [(name, cancelled) for name in CROSSING]:
        records.add(u'enclosed', output, [], element('menclose', V, notation=notation))


def database(records, sections):
    """The records that the sections write, in order."""
    del records.items[:]
    for section in sections:
        section()
    return list(records.items)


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
