# -*- coding: utf-8 -*-
"""Writes equations.json, the reader's equation database, from the lists here.

    /usr/bin/python2.7 reader/speech/make_equations.py            # writes equations.json beside it
    /usr/bin/python2.7 reader/speech/make_equations.py --check    # status 1 when the file is stale

Each record is one pattern: its variable, categories, speech output and
expressions, in the format that velmora.database.convertToPatternTree reads.
The reader applies the records in the order written here, each until it matches
no more, and the whole list again until none matches. The order is what makes
the database work: a pattern that looks at raw elements inside a construct
comes before the patterns that rewrite those elements, and a pattern that
looks at the categories of rewritten parts comes after the patterns that give
them. So the sections run:

 1. derivatives, which read the raw d and partial signs;
 2. names of characters and of functions;
 3. scripts whose meaning lies in a raw script: limits, big operators,
    degrees, primes, inverse functions, squares and ordinal powers;
 4. identifiers and numbers, which become single symbols ("symbol"), and
    blanks;
 5. marks over points ("line A B"), accents over single symbols, braces;
 6. simple constructs of single symbols, said without their end: "x over y",
    "the square root of x", "x sub i", "n choose k", "sine of x", "boxed x",
    "pre-subscript 6", "A given B";
 7. named constructs: matrices and tables, piecewise definitions, lines,
    set-builder notation, functions between sets, dot and cross products;
 8. every other construct, said with its end ("..., end fraction");
 9. parentheses, brackets and braces, and the unpaired ones;
10. operators, relations, separators and marks; the minus sign is
    "negative" where the front end marks it a sign (form="prefix": at the
    start of a row and after an operator), "minus" elsewhere; a relation
    after a number set agrees with its plural.

The front end gives the patterns some names of its own (reader.elements): a
bracket pair with what it holds is one mrow, a piecewise definition is a
"cases" element of "case" elements (value, then "condition"), and an element
whose attributes a pattern lists is named with them, as in
mfrac[linethickness=0]. In an output, "$2-th" is the ordinal of
the speech of the second part ("fourth", "n-th").
"""

from __future__ import absolute_import

import collections
import copy
import io
import json
import os
import sys

if __name__ == '__main__' and __package__ is None:  # run as a script
    sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))))

from reader import parts  # noqa: E402
from reader.elements import (  # noqa: E402
    APPLY, ARROWS, BLANK, CASE, CASES, CONDITION, GEOMETRY, GIVEN, LABEL, LINE, LINES, POINTS,
    PRESUBSCRIPT, PRESUPERSCRIPT, SCRIPTED, SIGN, SLOT, SLOTTED, STRIKE, SUBSCRIPT, SUPERSCRIPT,
    TABLE)

HERE = os.path.dirname(os.path.abspath(__file__))
DATABASE = os.path.join(HERE, 'equations.json')

# ---------------------------------------------------------------------------
# Expressions


def ordered(*items):
    return collections.OrderedDict(items)


# The names of the parts of a fraction, script or root, by their place.
PLACES = {
    'mfrac': ('numerator', 'denominator'), 'msqrt': ('radicand',), 'mroot': ('radicand', 'index'),
    'msup': ('base', 'exponent'), 'msub': ('base', 'index'),
    'msubsup': ('base', 'index', 'exponent'), 'mover': ('base', 'script above'),
    'munder': ('base', 'script below'), 'munderover': ('base', 'script below', 'script above'),
}


def part(name, expression):
    """A copy of an expression that gathers one part, the part named: a
    variable of that name for a variable."""
    if expression['type'] == 'variable':
        return var(name)
    expression = copy.deepcopy(expression)
    gathering = parts.gathered([{'expression': expression}])
    if len(gathering) != 1 or gathering[0]['type'] == 'variable':
        raise ValueError('%s names no one part of categories or a wildcard' % name)
    gathering[0]['name'] = name
    return expression


def in_place(expression, name):
    """An expression in the place of a construct's part named `name`: the one
    part it gathers is named so unless it has a name of its own."""
    gathering = parts.gathered([{'expression': expression}])
    if len(gathering) == 1 and parts.part_name(gathering[0]) is None:
        return part(name, expression)
    return expression


def element(name, *children, **attributes):
    """An XML expression. The parts of a fraction, script or root stand each
    in a slot: an expression that matches a part is put in one, a variable
    takes the whole slot. A part without a name of its own is named by its
    place (PLACES)."""
    if name in PLACES:
        children = [in_place(child, place) for child, place in zip(children, PLACES[name])]
    if name in SLOTTED:
        children = [child if child['type'] == 'variable' else element(SLOT, child)
                    for child in children]
    return ordered(('type', 'xml'), ('value', name),
                   ('attributes', [ordered(('name', key), ('value', attributes[key]))
                                   for key in sorted(attributes)]),
                   ('children', [{'expression': child} for child in children]))


def text(value):
    # The converter drops the first and last character and decodes HTML
    # references in what is left.
    escaped = value.replace(u'&', u'&amp;')
    return ordered(('type', 'literal'), ('value', u'"%s"' % escaped))


ANY = ordered(('type', 'literal'), ('value', '?'))  # a wildcard: matches any one node


def var(name):
    return ordered(('type', 'variable'), ('value', name))


def cat(*names):
    return ordered(('type', 'categories'), ('value', list(names)))


def token(tag, content):
    return element(tag, content if isinstance(content, dict) else text(content))


def mi(content):
    return token('mi', content)


def mo(content):
    return token('mo', content)


def mn(content):
    return token('mn', content)


def minus_sign():
    """The minus sign as the front end marks it where it is no operator."""
    return element('mo', text(u'-'), **dict([SIGN]))


def row(*children):
    return element('mrow', *children)


def group(opening, inner, closing):
    """A bracket pair with what it holds, as the front end makes it."""
    if inner is None:
        return row(mo(opening), mo(closing))
    return row(mo(opening), inner, mo(closing))


SYMBOL = cat('symbol')
# A named function, or one with its power, inverse or base ("function form");
# either, or a letter that names a function, applied to an argument. The
# patterns that make a form take the plain function only, so that a form
# never feeds the pattern that made it: each construct is rewritten in one
# walk of the tree, however deep it nests.
# What is applied is the function's name: "function, 2 parts: name, argument".
FUNCTION = part('name', cat('function', 'function form'))
APPLIED = part('name', cat('function', 'function form', 'function letter', 'function letter form'))
FUNCTION_LETTER = part('name', cat('function letter', 'function letter form'))
# What takes an accent: an identifier or a number as written, not an accented
# one (x hat hat is "hat over x hat, end hat").
ACCENTED = cat('identifier', 'number')
V = var('base')

RECORDS = []


def pattern(name, output, categories, *expressions, **options):
    """A record. construct: what the construct is called when it is
    explored, where its variable's name would not tell a listener."""
    record = ordered(('variable', {'value': name}))
    if categories:
        record['categories'] = {'value': list(categories)}
    record['output'] = output
    if options.get('construct'):
        record['construct'] = options['construct']
    record['expressions'] = [{'expression': e} for e in expressions]
    RECORDS.append(record)


# ---------------------------------------------------------------------------
# Words

CARDINALS = u'zero one two three four five six seven eight nine ten'.split()
DENOMINATORS = {2: (u'half', u'halves'), 3: (u'third', u'thirds'), 4: (u'fourth', u'fourths'),
                5: (u'fifth', u'fifths'), 6: (u'sixth', u'sixths'), 7: (u'seventh', u'sevenths'),
                8: (u'eighth', u'eighths'), 9: (u'ninth', u'ninths'), 10: (u'tenth', u'tenths')}

GREEK = [
    (u'α', u'alpha'), (u'β', u'beta'), (u'γ', u'gamma'), (u'δ', u'delta'), (u'ε', u'epsilon'),
    (u'ϵ', u'epsilon'), (u'ζ', u'zeta'), (u'η', u'eta'), (u'θ', u'theta'), (u'ϑ', u'theta'),
    (u'ι', u'iota'), (u'κ', u'kappa'), (u'λ', u'lambda'), (u'μ', u'mu'), (u'ν', u'nu'),
    (u'ξ', u'xi'), (u'ο', u'omicron'), (u'π', u'pi'), (u'ϖ', u'pi'), (u'ρ', u'rho'),
    (u'ϱ', u'rho'), (u'σ', u'sigma'), (u'ς', u'sigma'), (u'τ', u'tau'), (u'υ', u'upsilon'),
    (u'φ', u'phi'), (u'ϕ', u'phi'), (u'χ', u'chi'), (u'ψ', u'psi'), (u'ω', u'omega'),
    (u'Α', u'capital alpha'), (u'Β', u'capital beta'), (u'Γ', u'capital gamma'),
    (u'Δ', u'capital delta'), (u'Ε', u'capital epsilon'), (u'Ζ', u'capital zeta'),
    (u'Η', u'capital eta'), (u'Θ', u'capital theta'), (u'Ι', u'capital iota'),
    (u'Κ', u'capital kappa'), (u'Λ', u'capital lambda'), (u'Μ', u'capital mu'),
    (u'Ν', u'capital nu'), (u'Ξ', u'capital xi'), (u'Ο', u'capital omicron'),
    (u'Π', u'capital pi'), (u'Ρ', u'capital rho'), (u'Σ', u'capital sigma'),
    (u'Τ', u'capital tau'), (u'Υ', u'capital upsilon'), (u'Φ', u'capital phi'),
    (u'Χ', u'capital chi'), (u'Ψ', u'capital psi'), (u'Ω', u'capital omega'),
]

# Identifiers that are not letters: single symbols all the same.
NAMED_IDENTIFIERS = [
    (u'∞', u'infinity'), (u'∂', u'partial'), (u'∅', u'the empty set'), (u'ℓ', u'script l'),
    (u'ħ', u'h bar'), (u'ℏ', u'h bar'), (u'ℵ', u'aleph'), (u'ı', u'dotless i'),
    (u'℘', u'Weierstrass p'),
]

NUMBER_SETS = [(u'R', u'ℝ', u'the real numbers'), (u'N', u'ℕ', u'the natural numbers'),
               (u'Z', u'ℤ', u'the integers'), (u'Q', u'ℚ', u'the rational numbers'),
               (u'C', u'ℂ', u'the complex numbers')]

# Letter styles that name a different symbol, and how each is said.
STYLES = [(u'double-struck', u'double-struck'), (u'script', u'script'),
          (u'bold-script', u'bold script'), (u'fraktur', u'fraktur'),
          (u'bold-fraktur', u'bold fraktur'), (u'sans-serif', u'sans-serif'),
          (u'monospace', u'monospace')]
VECTOR_STYLES = [u'bold', u'bold-italic', u'bold-sans-serif', u'sans-serif-bold-italic']

FUNCTIONS = [
    (u'sin', u'sine'), (u'cos', u'cosine'), (u'tan', u'tangent'), (u'cot', u'cotangent'),
    (u'sec', u'secant'), (u'csc', u'cosecant'), (u'cosec', u'cosecant'),
    (u'arcsin', u'arc sine'), (u'arccos', u'arc cosine'), (u'arctan', u'arc tangent'),
    (u'sinh', u'hyperbolic sine'), (u'cosh', u'hyperbolic cosine'),
    (u'tanh', u'hyperbolic tangent'), (u'coth', u'hyperbolic cotangent'),
    (u'sech', u'hyperbolic secant'), (u'csch', u'hyperbolic cosecant'),
    (u'ln', u'natural log'), (u'lg', u'l g'), (u'exp', u'exponential'),
    (u'det', u'determinant'), (u'gcd', u'greatest common divisor'),
    (u'lcm', u'least common multiple'), (u'arg', u'argument'), (u'deg', u'degree'),
    (u'dim', u'dimension'), (u'ker', u'kernel'), (u'Pr', u'probability'), (u'sgn', u'sign'),
    (u'Re', u'real part'), (u'Im', u'imaginary part'), (u'ℜ', u'real part'),
    (u'ℑ', u'imaginary part'), (u'tr', u'trace'), (u'rank', u'rank'), (u'Var', u'variance'),
    (u'Cov', u'covariance'), (u'erf', u'error function'),
]
# Functions that take their range as a subscript: "the maximum over x of".
EXTREMA = [(u'max', u'maximum'), (u'min', u'minimum'), (u'sup', u'supremum'),
           (u'inf', u'infimum'), (u'argmax', u'arg max'), (u'argmin', u'arg min')]
# Letters that name functions when an argument in parentheses follows.
FUNCTION_LETTERS = [(u'f', u'f'), (u'g', u'g'), (u'h', u'h'), (u'F', u'capital F'),
                    (u'G', u'capital G'), (u'H', u'capital H'), (u'P', u'capital P'),
                    (u'Q', u'capital Q')]

BIG_OPERATORS = [(u'∑', u'sum'), (u'∏', u'product'), (u'∐', u'coproduct'),
                 (u'∫', u'integral'), (u'∬', u'double integral'), (u'∭', u'triple integral'),
                 (u'∮', u'contour integral'), (u'∯', u'surface integral'),
                 (u'⋃', u'union'), (u'⋂', u'intersection'), (u'⨁', u'direct sum'),
                 (u'⨂', u'tensor product')]
LIMITS = [(u'lim', u'limit'), (u'lim sup', u'limit superior'), (u'lim inf', u'limit inferior'),
          (u'limsup', u'limit superior'), (u'liminf', u'limit inferior')]

ACCENTS = [  # characters, simple output, general output, categories of the simple form
    ([u'^', u'ˆ', u'\u0302'], u'$1 hat', u'hat over $1, end hat', ['symbol']),
    ([u'ˇ', u'\u030c'], u'$1 check', u'check over $1, end check', ['symbol']),
    ([u'´', u'ˊ', u'\u0301'], u'$1 acute', u'acute over $1, end acute', ['symbol']),
    ([u'`', u'ˋ', u'\u0300'], u'$1 grave', u'grave over $1, end grave', ['symbol']),
    ([u'˘', u'\u0306'], u'$1 breve', u'breve over $1, end breve', ['symbol']),
    ([u'˚', u'∘', u'\u030a'], u'$1 ring', u'ring over $1, end ring', ['symbol']),
    ([u'~', u'˜', u'\u0303'], u'$1 tilde', u'tilde over $1, end tilde', ['symbol']),
    ([u'¯', u'\u0305', u'‾'], u'$1 bar', u'bar over $1, end bar', ['symbol']),
    ([u'˙', u'·', u'\u0307'], u'$1 dot', u'dot over $1, end dot', ['symbol']),
    ([u'¨', u'··', u'\u0308'], u'$1 double dot', u'double dot over $1, end double dot',
     ['symbol']),
    ([u'→', u'\u20d7', u'⟶'], u'vector $1', u'vector $1, end vector', ['symbol', 'vector']),
    ([u'←', u'\u20d6', u'⟵'], u'$1 with left arrow', u'left arrow over $1, end left arrow',
     ['symbol']),
    ([u'↔', u'\u20e1', u'⟷'], u'$1 with left right arrow',
     u'left right arrow over $1, end left right arrow', ['symbol']),
]
UNDER_ACCENTS = [([u'¯', u'_', u'\u0332'], u'$1 under bar', u'under bar $1, end under bar')]
BRACES = [('munder', [u'︸', u'⏟'], u'under brace $1, end under brace',
           u'under brace $1 with $2 below, end under brace'),
          ('mover', [u'︷', u'⏞'], u'over brace $1, end over brace',
           u'over brace $1 with $2 above, end over brace')]

OPERATORS = [
    (u'+', u'plus'), (u'±', u'plus or minus'), (u'∓', u'minus or plus'), (u'×', u'times'),
    (u'⋅', u'times'), (u'·', u'times'), (u'∗', u'star'), (u'*', u'star'), (u'⋆', u'star'),
    (u'÷', u'divided by'), (u'/', u'divided by'), (u'∘', u'composed with'),
    (u'∪', u'union'), (u'∩', u'intersection'), (u'∖', u'set minus'), (u'⊕', u'direct sum'),
    (u'⊗', u'tensor'), (u'∧', u'and'), (u'∨', u'or'), (u'mod', u'mod'), (u'•', u'dot'),
]
RELATIONS = [
    (u'=', u'equals'), (u'≠', u'is not equal to'), (u'<', u'is less than'),
    (u'>', u'is greater than'), (u'≤', u'is less than or equal to'),
    (u'⩽', u'is less than or equal to'), (u'≦', u'is less than or equal to'),
    (u'≥', u'is greater than or equal to'), (u'⩾', u'is greater than or equal to'),
    (u'≧', u'is greater than or equal to'), (u'≈', u'is approximately equal to'),
    (u'≡', u'is equivalent to'), (u'≅', u'is congruent to'), (u'∼', u'is similar to'),
    (u'≃', u'is asymptotically equal to'), (u'∝', u'is proportional to'),
    (u'≪', u'is much less than'), (u'≫', u'is much greater than'),
    (u'≜', u'is defined as'), (u'≝', u'equals by definition'), (u'≔', u'colon equals'),
    (u'≮', u'is not less than'), (u'≯', u'is not greater than'),
    (u'≰', u'is not less than or equal to'), (u'≱', u'is not greater than or equal to'),
    (u'≢', u'is not equivalent to'), (u'≇', u'is not congruent to'),
    (u'≉', u'is not approximately equal to'), (u'≁', u'is not similar to'),
    (u'≄', u'is not asymptotically equal to'), (u'≺', u'precedes'), (u'≻', u'succeeds'),
    (u'⪯', u'precedes or equals'), (u'⪰', u'succeeds or equals'),
    (u'∈', u'is an element of'), (u'∉', u'is not an element of'), (u'∋', u'contains the element'),
    (u'∌', u'does not contain the element'),
    # Not "is a subset of": a lone "a" is said as the letter.
    (u'⊂', u'is contained in'), (u'⊆', u'is contained in or equal to'),
    (u'⊊', u'is properly contained in'), (u'⊄', u'is not contained in'),
    (u'⊈', u'is not contained in or equal to'), (u'⊃', u'contains'),
    (u'⊇', u'contains or is equal to'), (u'⊋', u'properly contains'), (u'⊅', u'does not contain'),
    (u'⊉', u'does not contain or equal'),
    (u'→', u'tends to'), (u'⟶', u'tends to'), (u'←', u'left arrow'), (u'↦', u'maps to'),
    (u'⇒', u'implies'), (u'⟹', u'implies'), (u'⇐', u'is implied by'), (u'⟸', u'is implied by'),
    (u'⇔', u'if and only if'), (u'⟺', u'if and only if'), (u'↔', u'if and only if'),
    (u'⇏', u'does not imply'), (u'⇍', u'is not implied by'), (u'⇎', u'not if and only if'),
    (u'⊢', u'proves'), (u'⊬', u'does not prove'), (u'⊨', u'models'), (u'⊧', u'models'),
    (u'⊭', u'does not model'),
    (u'∣', u'divides'), (u'∤', u'does not divide'), (u'⊥', u'is perpendicular to'),
    (u'∥', u'is parallel to'), (u'∦', u'is not parallel to'), (u'|', u'vertical bar'), (u'‖', u'double vertical bar'),
    (u':', u'colon'), (u'∴', u'therefore'), (u'∵', u'because'),
]
SEPARATORS = [(u',', u'comma'), (u';', u'semicolon')]
PREFIXES = [(u'∀', u'for all'), (u'∃', u'there exists'), (u'∄', u'there does not exist'),
            (u'¬', u'not'), (u'∠', u'angle'), (u'△', u'triangle'),
            # The radical signs written before their radicand (√2).
            (u'√', u'the square root of'), (u'∛', u'the cube root of'),
            (u'∜', u'the fourth root of')]
MARKS = [(u'!', u'factorial'), (u'%', u'percent'), (u'°', u'degrees'), (u'′', u'prime'),
         (u'…', u'dot dot dot'), (u'⋯', u'dot dot dot'), (u'⋮', u'vertical dots'),
         (u'⋱', u'diagonal dots')]
# Brackets: opening, closing, what a pair is said as, each alone, and what a
# pair is called.
BRACKETS = [
    (u'(', u')', u'open paren $1 close paren', u'open paren', u'close paren', u'parentheses'),
    (u'[', u']', u'open bracket $1 close bracket', u'open bracket', u'close bracket',
     u'brackets'),
    (u'{', u'}', u'the set $1, end set', u'open brace', u'close brace', u'set'),
    (u'⟨', u'⟩', u'open angle bracket $1 close angle bracket', u'open angle bracket',
     u'close angle bracket', u'angle brackets'),
]
# Bars that enclose: opening and closing character, simple and general speech,
# and what the construct is called.
ENCLOSURES = [
    (u'|', u'|', u'the absolute value of $1', u'the absolute value of $1, end absolute value',
     u'absolute value'),
    (u'‖', u'‖', u'the norm of $1', u'the norm of $1, end norm', u'norm'),
    (u'∥', u'∥', u'the norm of $1', u'the norm of $1, end norm', u'norm'),
    (u'⌊', u'⌋', u'the floor of $1', u'the floor of $1, end floor', u'floor'),
    (u'⌈', u'⌉', u'the ceiling of $1', u'the ceiling of $1, end ceiling', u'ceiling'),
]
# Enclosures (menclose) by their notation: what starts the speech, and what
# ends it where the content is more than one symbol.
NOTATIONS = [
    (u'box', u'boxed', u'end box'), (u'roundedbox', u'rounded box', u'end rounded box'),
    (u'circle', u'circled', u'end circle'), (u'longdiv', u'long division of', u'end long division'),
    (u'actuarial', u'actuarial', u'end actuarial'),
    (u'phasorangle', u'phasor angle', u'end phasor angle'),
    (u'madruwb', u'Arabic factorial', u'end Arabic factorial'),
    (u'left', u'line at the left of', u'end line'),
    (u'right', u'line at the right of', u'end line'),
    (u'top', u'line over', u'end line'), (u'bottom', u'line under', u'end line'),
    (STRIKE, u'crossed out', u'end crossed out'),
] + [(notation, u'%s arrow through' % direction, u'end arrow')
     for notation, direction in sorted(ARROWS.items())]
# Scripts before a base or beside others, by the words that name them.
SCRIPT_WORDS = [(PRESUBSCRIPT, u'pre-subscript'), (PRESUPERSCRIPT, u'pre-superscript'),
                (SUBSCRIPT, u'subscript'), (SUPERSCRIPT, u'superscript')]
MAX_SCRIPTS = 8
MAX_TABLE = 6   # rows and columns of the matrices that have patterns
MAX_CASES = 8


def plural(count, word):
    return u'%d %s%s' % (count, word, u'' if count == 1 else u's')


# ---------------------------------------------------------------------------
# 1. Derivatives: d and the partial sign as they are written.


def derivatives():
    for sign, word in ((u'd', u'derivative'), (u'∂', u'partial derivative')):
        d = mi(sign)
        pattern(word, u'the %s of $1 with respect to $2' % word, ['derivative'],
                element('mfrac', row(d, var('function')), row(d, var('variable'))))
        pattern(word, u'the %s with respect to $1 of' % word, ['derivative'],
                element('mfrac', d, row(d, var('variable'))))
        second = element('msup', d, mn(u'2'))
        pattern(u'second ' + word, u'the second %s of $1 with respect to $2' % word,
                ['derivative'],
                element('mfrac', row(second, var('function')),
                        row(d, element('msup', var('variable'), mn(u'2')))))
        pattern(u'second ' + word, u'the second %s with respect to $1 of' % word, ['derivative'],
                element('mfrac', second, row(d, element('msup', var('variable'), mn(u'2')))))
        pattern(u'higher ' + word, u'the $1-th %s of $2 with respect to $3' % word,
                ['derivative'],
                element('mfrac', row(element('msup', d, var('order')), var('function')),
                        row(d, element('msup', var('variable'), var('order')))))
    # The thin space TeX writes between the two (\partial x\,\partial y) is
    # the mark of application.
    for between in ([], [mo(APPLY)]):
        pattern(u'mixed partial derivative',
                u'the second partial derivative of $1 with respect to $2 and $3', ['derivative'],
                element('mfrac', row(element('msup', mi(u'∂'), mn(u'2')), var('function')),
                        row(mi(u'∂'), var('first'), *(between + [mi(u'∂'), var('second')]))))


# ---------------------------------------------------------------------------
# 2. Names of characters and functions.


def names():
    for character, name in GREEK:
        pattern(name, name, ['greek'], text(character))
    for character, name in BIG_OPERATORS:
        pattern(name, name, ['big operator'], text(character))
    for letters, name in LIMITS:
        pattern(name, name, ['limit'], text(letters))
    for letters, name in (u'max', u'arg max'), (u'min', u'arg min'):
        pattern(name, u'the %s over $1 of' % name, [],
                mi(u'arg'), element('msub', mo(letters), var('range')))
        pattern(name, name, ['function', 'extremum'], mi(u'arg'), mo(letters))
    for letters, name in EXTREMA:
        for tag in ('mi', 'mo'):
            pattern(name, name, ['function', 'extremum'], token(tag, letters))
    for letters, name in FUNCTIONS:
        for tag in ('mi', 'mo'):
            pattern(name, name, ['function'], token(tag, letters))
    pattern(u'log', u'log', ['function', 'logarithm'], mi(u'log'))
    pattern(u'log', u'log', ['function', 'logarithm'], mo(u'log'))
    for letter, said in FUNCTION_LETTERS:
        pattern(said, said, ['function letter', 'symbol', 'letter', 'identifier'], mi(letter))


# ---------------------------------------------------------------------------
# 3. Scripts whose meaning lies in the raw script.


def raw_scripts():
    # A bar of its own with scripts: what comes before it evaluated there.
    for bar in (u'|', u'∣'):
        pattern(u'evaluated from to', u'evaluated from $1 to $2', [],
                element('msup', element('msub', mo(bar), var('lower limit')),
                        var('upper limit')), construct=u'evaluation')
        pattern(u'evaluated at', u'evaluated at $1', [], element('msub', mo(bar), var('point')),
                construct=u'evaluation')
    # Brackets with both scripts: what they hold evaluated from one to the
    # other.
    brackets = group(u'[', var('expression'), u']')
    for scripted in (element('msup', element('msub', brackets, var('lower limit')),
                             var('upper limit')),
                     element('msubsup', brackets, var('lower limit'), var('upper limit'))):
        pattern(u'evaluated from to', u'open bracket $1 close bracket evaluated from $2 to $3', [],
                scripted, construct=u'evaluation')
    # Each is called by its operator when explored: "in the lower limit of the
    # sum".
    operator = element('mo', part('operator', cat('big operator')))
    pattern(u'big operator from to', u'the $1 from $2 to $3 of', [],
            element('msubsup', operator, var('lower limit'), var('upper limit')), construct=u'$1')
    for ranged in (operator, part('operator', cat('extremum'))):
        pattern(u'big operator over', u'the $1 over $2 in $3 of', [],
                element('msub', ranged, row(var('element'), mo(u'∈'), var('set'))),
                construct=u'$1')
        pattern(u'big operator over', u'the $1 over $2 of', [],
                element('msub', ranged, var('range')), construct=u'$1')
    pattern(u'big operator to', u'the $1 to $2 of', [],
            element('msup', operator, var('upper limit')), construct=u'$1')
    pattern(u'big operator', u'the $1 of', [], operator, construct=u'$1')

    limit = element('mo', part('operator', cat('limit')))
    for side, marks in ((u'right', [mo(u'+')]), (u'left', [mo(u'-'), minus_sign()])):
        for mark in marks:
            pattern(u'one-sided limit', u'the $1 as $2 approaches $3 from the %s of' % side,
                    [],
                    element('msub', limit, row(var('variable'), mo(u'→'),
                                               element('msup', var('point'), mark))),
                    construct=u'$1')
    pattern(u'limit as', u'the $1 as $2 approaches $3 of', [],
            element('msub', limit, row(var('variable'), mo(u'→'), var('point'))),
            construct=u'$1')
    pattern(u'limit over', u'the $1 over $2 of', [], element('msub', limit, var('range')),
            construct=u'$1')
    pattern(u'limit', u'the $1 of', [], limit, construct=u'$1')

    for sign in (u'∘', u'°'):
        pattern(u'degrees', u'$1 degrees', ['symbol'], element('msup', V, mo(sign)))
    primes = [(u'prime', [mo(u'′')]), (u'double prime', [mo(u'′'), mo(u'′')]),
              (u'triple prime', [mo(u'′'), mo(u'′'), mo(u'′')])]
    for name, marks in primes:
        script = marks[0] if len(marks) == 1 else row(*marks)
        pattern(u'function ' + name, u'$1 ' + name, ['function letter form', 'symbol'],
                element('msup', part('name', cat('function letter')), script),
                construct=name)
        pattern(name, u'$1 ' + name, ['symbol'], element('msup', V, script))
    for script, said in ((mi(u'T'), u'transpose'), (mo(u'⊤'), u'transpose'),
                         (mo(u'*'), u'star'), (mo(u'∗'), u'star'), (mo(u'†'), u'dagger'),
                         (mo(u'∁'), u'complement'),
                         (mo(u'+'), u'superscript plus'), (mo(u'-'), u'superscript minus'),
                         (minus_sign(), u'superscript minus')):
        pattern(said, u'$1 ' + said, ['symbol'], element('msup', V, script))

    function = part('name', cat('function'))
    letter = part('name', cat('function letter'))
    pattern(u'derivative of order', u'the $2-th derivative of $1', ['function letter form'],
            element('msup', letter, group(u'(', var('order'), u')')), construct=u'derivative')
    pattern(u'inverse function', u'inverse $1', ['function form'],
            element('msup', function, row(minus_sign(), mn(u'1'))))
    pattern(u'inverse function', u'$1 inverse', ['function letter form'],
            element('msup', letter, row(minus_sign(), mn(u'1'))))
    pattern(u'function letter squared', u'$1 squared', ['function letter form'],
            element('msup', letter, mn(u'2')), construct=u'square')
    pattern(u'function letter power', u'$1 to the $2-th power', ['function letter form'],
            element('msup', letter, mn(ANY)), construct=u'power')
    pattern(u'function squared', u'$1 squared', ['function form'],
            element('msup', function, mn(u'2')), construct=u'square')
    pattern(u'function cubed', u'$1 cubed', ['function form'], element('msup', function, mn(u'3')),
            construct=u'cube')
    for script in (mn(ANY), mi(ANY)):
        pattern(u'function power', u'$1 to the $2-th power', ['function form'],
                element('msup', function, script), construct=u'power')
    logarithm = part('name', cat('logarithm'))
    for base in (mn(ANY), mi(ANY)):
        pattern(u'logarithm base', u'$1 base $2', ['function form'],
                element('msub', logarithm, part('base', base)), construct=u'logarithm')
        pattern(u'function letter index', u'$1 sub $2', ['function letter form', 'symbol'],
                element('msub', letter, base), construct=u'subscript')
    pattern(u'logarithm base', u'$1 base $2, end base', ['function form'],
            element('msub', logarithm, var('base')), construct=u'logarithm')
    # A function and a single symbol with no mark of application between.
    for argument in (mi(ANY), mn(ANY)):
        pattern(u'function of', u'$1 of $2', [], FUNCTION, part('argument', argument),
                construct=u'function')

    pattern(u'square', u'$1 squared', ['power'], element('msup', V, mn(u'2')))
    pattern(u'cube', u'$1 cubed', ['power'], element('msup', V, mn(u'3')))
    pattern(u'ordinal power', u'$1 to the $2-th power', ['power'], element('msup', V, mn(ANY)),
            construct=u'power')
    pattern(u'negative ordinal power', u'$1 to the negative $2-th power', ['power'],
            element('msup', V, row(minus_sign(), mn(ANY))), construct=u'power')

    for numerator in range(1, 10):
        for denominator in range(2, 11):
            name = DENOMINATORS[denominator][0 if numerator == 1 else 1]
            said = u'%s %s' % (CARDINALS[numerator], name)
            pattern(said, said, ['fraction', 'symbol', 'numeric fraction'],
                    element('mfrac', mn(u'%d' % numerator), mn(u'%d' % denominator)))
    pattern(u'mixed number', u'$1 and $2', ['symbol'], part('whole number', mn(ANY)),
            part('fraction', cat('numeric fraction')))
    pattern(u'decimal point', u'$1 point', [], part('number', mn(ANY)), mo(u'.'))


# ---------------------------------------------------------------------------
# 4. Identifiers and numbers become single symbols.


def symbols():
    for letter, character, said in NUMBER_SETS:
        pattern(said, said, ['symbol', 'number set', 'identifier'],
                element('mi', text(letter), mathvariant=u'double-struck'))
        pattern(said, said, ['symbol', 'number set', 'identifier'], mi(character))
    for style, said in STYLES:
        pattern(u'%s letter' % style, u'%s $1' % said, ['symbol', 'identifier'],
                element('mi', part('letter', ANY), mathvariant=style))
    for style in VECTOR_STYLES:
        for tag in ('mi', 'mn'):
            pattern(u'bold symbol', u'bold $1', ['symbol', 'vector', 'identifier'],
                    element(tag, part('letter', ANY), mathvariant=style))
    for character, said in NAMED_IDENTIFIERS:
        for tag in ('mi', 'mo'):
            pattern(said, said, ['symbol', 'identifier'], token(tag, character))
    for tag in ('mi', 'mo'):
        pattern(u'del', u'del', ['symbol', 'vector', 'identifier'], token(tag, u'∇'))
    pattern(u'identifier', u'$1', ['symbol', 'letter', 'identifier'], mi(part('name', ANY)))

    # Roots whose index is a number, written as it is.
    for radicand in (SYMBOL, mn(ANY)):
        pattern(u'square root', u'the square root of $1', ['root'],
                element('mroot', radicand, mn(u'2')))
        pattern(u'cube root', u'the cube root of $1', ['root'],
                element('mroot', radicand, mn(u'3')))
        pattern(u'ordinal root', u'the $2-th root of $1', ['root'],
                element('mroot', radicand, mn(ANY)), construct=u'root')
    pattern(u'square root', u'the square root of $1, end root', ['root'],
            element('mroot', var('radicand'), mn(u'2')))
    pattern(u'cube root', u'the cube root of $1, end root', ['root'],
            element('mroot', var('radicand'), mn(u'3')))
    pattern(u'ordinal root', u'the $2-th root of $1, end root', ['root'],
            element('mroot', var('radicand'), mn(ANY)), construct=u'root')

    pattern(u'number', u'$1', ['symbol', 'number'], mn(part('digits', ANY)))
    pattern(u'blank', u'blank', ['symbol'], element(BLANK))


# ---------------------------------------------------------------------------
# 5. Accents.


def accents():
    for marks, said, counts in GEOMETRY:
        categories = ['symbol', 'vector'] if said == u'vector' else ['symbol']
        for mark in marks:
            for count in counts:
                points = element(POINTS, *[part(u'point %d' % (i + 1), cat('letter'))
                                           for i in range(count)])
                pattern(said, u'%s %s' % (said, u' '.join(u'$%d' % (i + 1) for i in range(count))),
                        categories, element('mover', points, mo(mark)))
    # Each called by its word when explored: "hat, 1 part; base: x".
    for characters, simple, general, categories in ACCENTS:
        called = simple.replace(u'$1', u'').strip()
        for character in characters:
            pattern(u'accent', simple, categories, element('mover', ACCENTED, mo(character)),
                    construct=called)
            pattern(u'accent', general, categories[1:], element('mover', V, mo(character)),
                    construct=called)
    for characters, simple, general in UNDER_ACCENTS:
        called = simple.replace(u'$1', u'').strip()
        for character in characters:
            pattern(u'under accent', simple, ['symbol'],
                    element('munder', ACCENTED, mo(character)), construct=called)
            pattern(u'under accent', general, [], element('munder', V, mo(character)),
                    construct=called)
    for tag, characters, said, labelled in BRACES:
        called = said.split(u' $1')[0]
        for character in characters:
            # A brace with its label is one construct, with one end.
            pattern(u'brace with label', labelled, [],
                    element(tag, element(tag, V, mo(character)), var('label')), construct=called)
            pattern(u'brace', said, [], element(tag, V, mo(character)), construct=called)
    # An arrow with its label above (TeX's \xrightarrow{f}).
    for arrow, said in ((u'→', u'right arrow'), (u'←', u'left arrow'), (u'⟵', u'left arrow')):
        pattern(u'labeled arrow', said + u' with $1 above', ['relation'],
                element('mover', mo(arrow), part('label', ACCENTED)), construct=u'labeled arrow')
        pattern(u'labeled arrow', said + u' with $1 above, end arrow', ['relation'],
                element('mover', mo(arrow), var('label')), construct=u'labeled arrow')


# ---------------------------------------------------------------------------
# 6. Simple constructs of single symbols.


def enclosure(content, notation=None):
    """An menclose of one notation, or of one the speech does not name."""
    if notation is None:
        return element('menclose', content)
    return element('menclose', content, notation=notation)


def enclosures(content, general):
    """The enclosures of single symbols, or of anything with the end said."""
    end = (lambda said: u'%s, %s' % (said, ending)) if general else (lambda said: said)
    for notation, said, ending in NOTATIONS:
        if notation == u'longdiv':
            # The divisor, written before the division.
            pattern(u'long division', end(u'long division by $1 of $2'), [],
                    part('divisor', SYMBOL), enclosure(part('dividend', content), notation))
        pattern(u'enclosure', end(said + u' $1'), [],
                enclosure(part('contents', content), notation))
    ending = u'end enclosed'
    pattern(u'enclosure', end(u'enclosed $1'), [], enclosure(part('contents', content)))


def scripts(content, general):
    """The scripts before a base or beside others, each said by its place;
    then the base with them: "capital C with pre-subscript 6 and
    pre-superscript 14"."""
    for name, said in SCRIPT_WORDS:
        output = u'%s $1, end %s' % (said, said) if general else said + u' $1'
        pattern(said, output, ['script'], element(name, part('script', content)))
    if not general:
        return
    for count in range(1, MAX_SCRIPTS + 1):
        listed = [u'$%d' % (index + 2) for index in range(count)]
        said = u' and '.join([u', '.join(listed[:-1]), listed[-1]] if count > 1 else listed)
        pattern(u'scripted', u'$1 with ' + said, [],
                element(SCRIPTED, V, *[part(u'script %d' % (index + 1), cat('script'))
                                       for index in range(count)]))


def simple():
    enclosures(SYMBOL, False)
    scripts(SYMBOL, False)
    # A probability or expectation of an event given a condition.
    pattern(u'given', u'$1 given $2', ['simple given'],
            element(GIVEN, part('event', SYMBOL), part('condition', SYMBOL)))
    for opening, closing in ((u'(', u')'), (u'[', u']')):
        for head in (APPLIED, part('name', SYMBOL)):
            pattern(u'conditional', u'$1 of $2', [], head,
                    group(opening, part('argument', cat('simple given')), closing),
                    construct=u'function')
    index = part('index', SYMBOL)
    for bar in (u'‖', u'∥'):
        pattern(u'norm with index', u'the $2 norm of $1', ['group'],
                element('msub', group(bar, part('contents', SYMBOL), bar), index),
                construct=u'norm')
        pattern(u'norm with index', u'the $2 norm of $1, end norm', ['group'],
                element('msub', group(bar, var('contents'), bar), index), construct=u'norm')
    pattern(u'simple fraction', u'$1 over $2', ['fraction'], element('mfrac', SYMBOL, SYMBOL),
            construct=u'fraction')
    pattern(u'square root', u'the square root of $1', ['root'], element('msqrt', SYMBOL))
    pattern(u'ordinal root', u'the $2-th root of $1', ['root'],
            element('mroot', SYMBOL, cat('letter')), construct=u'root')
    pattern(u'index', u'$1 sub $2', ['index'], element('msub', SYMBOL, SYMBOL),
            construct=u'subscript')
    pattern(u'ordinal power', u'$1 to the $2-th power', ['power'],
            element('msup', V, cat('letter')), construct=u'power')
    pattern(u'binomial coefficient', u'$1 choose $2', ['binomial'],
            group(u'(', element('mfrac', part('top', SYMBOL), part('bottom', SYMBOL),
                                linethickness=u'0'), u')'))
    contents = part('contents', SYMBOL)
    for opening, closing, said, _, called in ENCLOSURES:
        pattern(u'function of enclosure', u'$1 of ' + said.replace(u'$1', u'$2'), [],
                FUNCTION, group(opening, contents, closing), construct=u'function')
        pattern(u'enclosure', said, ['group'], group(opening, contents, closing),
                construct=called)
    # A named function's argument in parentheses, with an operand after them:
    # the parentheses are said, so that sin(x) y is not heard as sin x y.
    pattern(u'application before operand', u'$1 of open paren $2 close paren $3', [],
            FUNCTION, group(u'(', part('argument', SYMBOL), u')'),
            part('operand', cat('symbol', 'power', 'root', 'index')), construct=u'function')
    pattern(u'application', u'$1 of $2', [], APPLIED, group(u'(', part('argument', SYMBOL), u')'),
            construct=u'function')


# ---------------------------------------------------------------------------
# 7. Named constructs.


def tables():
    for columns in range(1, MAX_TABLE + 1):
        cells = [element('mtd', var(u'column %d' % (i + 1))) for i in range(columns)]
        said = u', '.join(u'$%d' % (i + 1) for i in range(columns))
        pattern(u'row of %d' % columns, said, ['row of %d' % columns], element('mtr', *cells),
                construct=u'row')
    for rows in range(1, MAX_TABLE + 1):
        for columns in range(1, MAX_TABLE + 1):
            rows_of = [part(u'row %d' % (i + 1), cat('row of %d' % columns)) for i in range(rows)]
            called = None
            if rows == 1 and columns > 1:
                said, called = u'the row vector $1, end vector', u'row vector'
            elif columns == 1 and rows > 1:
                said = u'the column vector %s, end vector' % u', '.join(
                    u'$%d' % (i + 1) for i in range(rows))
                called = u'column vector'
            else:
                said = u'the %d by %d matrix, %s, end matrix' % (rows, columns, u'; '.join(
                    u'row %d: $%d' % (i + 1, i + 1) for i in range(rows)))
            pattern(u'%d by %d matrix' % (rows, columns), said, ['matrix'],
                    element('mtable', *rows_of), construct=called)
            # A table that no bracket encloses.
            said = u'the %d by %d table, %s, end table' % (rows, columns, u'; '.join(
                u'row %d: $%d' % (i + 1, i + 1) for i in range(rows)))
            pattern(u'%d by %d table' % (rows, columns), said, [], element(TABLE, *rows_of))
    matrix = part('matrix', cat('matrix'))
    for opening, closing in ((u'(', u')'), (u'[', u']')):
        pattern(u'function of matrix', u'$1 of $2', [], FUNCTION,
                group(opening, part(u'argument', matrix), closing),
                construct=u'function')
    pattern(u'matrix in parentheses', u'$1', ['fenced matrix'], group(u'(', matrix, u')'))
    pattern(u'matrix in brackets', u'$1', ['fenced matrix'], group(u'[', matrix, u']'))
    pattern(u'determinant', u'the determinant of $1', [], group(u'|', matrix, u'|'))
    for bar in (u'‖', u'∥'):
        pattern(u'matrix norm', u'the norm of $1', [], group(bar, matrix, bar), construct=u'norm')


def piecewise():
    condition = 'condition'  # the category of a rewritten condition
    words = element('mtext', part('words', ANY))
    pattern(u'condition in words', u'$1 $2', [condition],
            element(CONDITION, words, var('statement')), construct=u'condition')
    pattern(u'condition in words', u'$1', [condition], element(CONDITION, words),
            construct=u'condition')
    pattern(u'condition', u'if $1', [condition], element(CONDITION, var('statement')))
    pattern(u'case', u'$1 $2', ['case'],
            element(CASE, var('value'), part('condition', cat(condition))))
    pattern(u'case', u'$1', ['case'], element(CASE, var('value')))
    numbered_members(CASES, u'case')


def aligned():
    pattern(u'labeled line', u'$1, labeled $2', ['line'],
            element(LINE, var('equation'), element(LABEL, var('label'))))
    pattern(u'line', u'$1', ['line'], element(LINE, var('equation')))
    numbered_members(LINES, u'line')


def numbered_members(container, member):
    """The patterns of a container of 1 to MAX_CASES members of the category
    `member`, each said by its number: "2 lines: line 1, ...; line 2, ...,
    end lines"."""
    members = member + u's'
    for count in range(1, MAX_CASES + 1):
        said = u'%s: %s, end %s' % (plural(count, member), u'; '.join(
            u'%s %d, $%d' % (member, i + 1, i + 1) for i in range(count)), members)
        pattern(u'%d %s' % (count, members), said, [members],
                element(container, *[part(u'%s %d' % (member, i + 1), cat(member))
                                     for i in range(count)]))


def named():
    tables()
    piecewise()
    aligned()
    for bar in (u'|', u'∣', u':'):
        pattern(u'set-builder notation', u'the set of all $1 in $2 such that $3, end set',
                ['set'], group(u'{', row(row(var('element'), mo(u'∈'), var('set')), mo(bar),
                                         var('condition')), u'}'), construct=u'set')
        pattern(u'set-builder notation', u'the set of all $1 such that $2, end set', ['set'],
                group(u'{', row(var('element'), mo(bar), var('condition')), u'}'),
                construct=u'set')
    # Any letter before a colon and an arrow names a map (T: V → W).
    for name in (FUNCTION_LETTER, part('name', cat('letter'))):
        pattern(u'function between sets', u'$1 from $2 to $3', [],
                name, mo(u':'), var('domain'), mo(u'→'), var('codomain'), construct=u'function')
    composition = group(u'(', row(part('outer function', FUNCTION_LETTER), mo(u'∘'),
                                  part('inner function', FUNCTION_LETTER)), u')')
    pattern(u'composition applied', u'open paren $1 composed with $2 close paren of $3', [],
            composition, group(u'(', part('argument', SYMBOL), u')'), construct=u'composition')
    pattern(u'composition applied',
            u'open paren $1 composed with $2 close paren of open paren $3 close paren', [],
            composition, group(u'(', var('argument'), u')'), construct=u'composition')
    vector = part('vector', cat('vector'))
    for sign, said in ((u'⋅', u'dot'), (u'·', u'dot'), (u'×', u'cross')):
        pattern(u'vector product', u'$1 ' + said, [], vector, mo(sign))
        pattern(u'vector product', said + u' $1', [], mo(sign), vector)


# ---------------------------------------------------------------------------
# 8. Every other construct, with its end.


def general():
    enclosures(V, True)
    scripts(V, True)
    pattern(u'given', u'$1 given $2', [], element(GIVEN, var('event'), var('condition')))
    pattern(u'binomial coefficient', u'the binomial coefficient $1 choose $2, end binomial',
            ['binomial'],
            group(u'(', element('mfrac', var('top'), var('bottom'), linethickness=u'0'), u')'))
    pattern(u'stack', u'the stack of $1 above $2, end stack', [],
            element('mfrac', var('top'), var('bottom'), linethickness=u'0'))
    pattern(u'fraction', u'the fraction with numerator $1 and denominator $2, end fraction',
            ['fraction'], element('mfrac', var('numerator'), var('denominator')))
    pattern(u'square root', u'the square root of $1, end root', ['root'],
            element('msqrt', var('radicand')))
    pattern(u'ordinal root', u'the $2-th root of $1, end root', ['root'],
            element('mroot', var('radicand'), cat('letter')), construct=u'root')
    pattern(u'root', u'the root with index $2 of $1, end root', ['root'],
            element('mroot', var('radicand'), var('index')))
    pattern(u'index', u'$1 sub $2, end subscript', ['index'],
            element('msub', var('base'), var('index')), construct=u'subscript')
    pattern(u'power', u'$1 raised to the $2, end exponent', ['power'],
            element('msup', var('base'), var('exponent')))
    pattern(u'scripts', u'$1 sub $2, end subscript, raised to the $3, end exponent', ['power'],
            element('msubsup', var('base'), var('index'), var('exponent')))
    pattern(u'over script', u'$1 with $2 above, end above', [],
            element('mover', var('base'), var('script above')))
    pattern(u'under script', u'$1 with $2 below, end below', [],
            element('munder', var('base'), var('script below')))
    for opening, closing, _, said, called in ENCLOSURES:
        pattern(u'function of enclosure', u'$1 of ' + said.replace(u'$1', u'$2'), [],
                FUNCTION, group(opening, var('contents'), closing), construct=u'function')
        pattern(u'enclosure', said, ['group'], group(opening, var('contents'), closing),
                construct=called)
    for opening, closing, said in ((u'(', u')', u'paren'), (u'[', u']', u'bracket')):
        pattern(u'application', u'$1 of open %s $2 close %s' % (said, said), [],
                APPLIED, group(opening, var('argument'), closing), construct=u'function')
    # The mark of function application: blahtexml's space after the name.
    apply = mo(APPLY)
    pattern(u'function of negative', u'$1 of negative $2', [],
            FUNCTION, apply, minus_sign(), var('argument'), construct=u'function')
    pattern(u'function of', u'$1 of $2', [], FUNCTION, apply, var('argument'),
            construct=u'function')


# ---------------------------------------------------------------------------
# 9. Brackets.


def brackets():
    for opening, closing, said, alone_opening, alone_closing, called in BRACKETS:
        pattern(u'group', said, ['group'], group(opening, var('contents'), closing),
                construct=called)
        empty = u'the empty set' if opening == u'{' else u'%s %s' % (alone_opening, alone_closing)
        pattern(u'empty group', empty, ['group'], group(opening, None, closing))
        pattern(alone_opening, alone_opening, ['open'], mo(opening))
        pattern(alone_closing, alone_closing, ['close'], mo(closing))


# ---------------------------------------------------------------------------
# 10. Operators, relations, separators and marks.


# A relation's verb for a plural subject ("the integers are contained in").
PLURAL_VERBS = [(u'is ', u'are '), (u'equals', u'equal'), (u'contains', u'contain'),
                (u'properly contains', u'properly contain'),
                (u'does ', u'do '), (u'divides', u'divide'), (u'tends', u'tend'),
                (u'maps', u'map'), (u'implies', u'imply')]


def plural_relation(said):
    """A relation's words after a plural subject, or None where they do not
    change."""
    for singular, plural_form in PLURAL_VERBS:
        if said.startswith(singular):
            return plural_form + said[len(singular):]
    return None


def tokens():
    # A number set ("the real numbers") is plural: the relation after it
    # agrees with it.
    for character, said in RELATIONS:
        if plural_relation(said) is not None:
            pattern(said, u'$1 ' + plural_relation(said), [], part('subject', cat('number set')),
                    mo(character))
    pattern(u'there exists exactly one', u'there exists exactly one', ['prefix'],
            mo(u'∃'), mo(u'!'))
    for kind, table in (('operator', OPERATORS), ('relation', RELATIONS),
                        ('separator', SEPARATORS), ('prefix', PREFIXES)):
        for character, said in table:
            pattern(said, said, [kind], mo(character))
    for character, said in MARKS:
        pattern(said, said, [], mo(character))
    pattern(u'application', u'', [], mo(APPLY))  # where no function precedes it
    pattern(u'negative', u'negative', ['prefix'], minus_sign())
    pattern(u'minus', u'minus', ['operator'], mo(u'-'))


SECTIONS = [derivatives, names, raw_scripts, symbols, accents, simple, named, general, brackets,
            tokens]


def database():
    del RECORDS[:]
    for section in SECTIONS:
        section()
    check_parts(RECORDS)
    return list(RECORDS)


def check_parts(records):
    """Every part that a record gathers has a name."""
    for record in records:
        if None in parts.construct(record).names:
            raise ValueError(u'a part of "%s" (%s) has no name'
                             % (record['variable']['value'], record['output']))


def serialised(records):
    """One record a line, in the order of the list."""
    lines = [json.dumps(record, ensure_ascii=False, separators=(', ', ': '))
             for record in records]
    return u'[\n' + u',\n'.join(lines) + u'\n]\n'


def main(argv):
    content = serialised(database())
    if argv == ['--check']:
        with io.open(DATABASE, encoding='utf-8') as current:
            if current.read() != content:
                sys.stderr.write('%s is stale: run reader/speech/make_equations.py\n' % DATABASE)
                return 1
        return 0
    if argv:
        sys.stderr.write('usage: make_equations.py [--check]\n')
        return 2
    with io.open(DATABASE, 'w', encoding='utf-8', newline='\n') as out:
        out.write(content)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
