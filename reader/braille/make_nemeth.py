# -*- coding: utf-8 -*-
"""Writes nemeth.json, the braille database of the Nemeth code, from the
lists here.

    /usr/bin/python2.7 reader/braille/make_nemeth.py            # writes nemeth.json beside it
    /usr/bin/python2.7 reader/braille/make_nemeth.py --check    # status 1 when the file is stale

Each record is one pattern, as for speech; its output is braille cells,
slots and marks (reader.braille.tokens). The records are applied in the
order written here:

 1. constructs told by the characters they are written with, while the
    tree still holds them: function names, primes, a bar on one letter or
    digit, degrees, binomial coefficients;
 2. the token elements (mi, mn, mo, mtext), each as itself with its style;
 3. every other construct: fractions, mixed numbers, roots, scripts, what
    is written below and above, enclosures, tables, cases and lines;
 4. the single characters, each as its cells and its kind, wherever one is
    left in the tree.

What the code decides by context is left to the final pass
(reader.braille.nemeth): the numeric indicator, the English-letter indicator,
the level indicators, spaces, the punctuation indicator, the indicators of
capitals, Greek letters and styles, complex fractions and nested roots.
"""

from __future__ import absolute_import

import os
import sys

if __name__ == '__main__' and __package__ is None:  # run as a script
    sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))))

from reader.braille.records import (  # noqa: E402
    ANY, BARS, LOWER, Records, V, alphabet, cat, database as records_of, element, enclosures,
    evaluations, function_names, group, layouts, mo, negations, primes, script_digits, signs, token,
    token_elements, written)

HERE = os.path.dirname(os.path.abspath(__file__))
DATABASE = os.path.join(HERE, 'nemeth.json')

LETTERS = u'⠁⠃⠉⠙⠑⠋⠛⠓⠊⠚⠅⠇⠍⠝⠕⠏⠟⠗⠎⠞⠥⠧⠺⠭⠽⠵'
DIGITS = u'⠴⠂⠆⠒⠲⠢⠖⠶⠦⠔'
GREEK = u'⠁⠃⠛⠙⠑⠵⠱⠹⠊⠅⠇⠍⠝⠭⠕⠏⠗⠎⠞⠥⠋⠯⠽⠺'
VARIANT = u'⠈'
NEGATION = u'⠌'   # before a sign with a slash through it

OPERATORS = [
    (u'+', u'⠬'), (u'±', u'⠬⠤'), (u'∓', u'⠤⠬'), (u'×', u'⠈⠡'), (u'⋅', u'⠡'), (u'·', u'⠡'),
    (u'∙', u'⠡'), (u'•', u'⠡'), (u'*', u'⠈⠼'), (u'∗', u'⠈⠼'), (u'÷', u'⠨⠌'), (u'/', u'⠸⠌'),
    (u'∘', u'⠨⠡'), (u'∪', u'⠨⠬'), (u'∩', u'⠨⠩'), (u'∖', u'⠸⠡'), (u'∧', u'⠈⠩'),
    (u'∨', u'⠈⠬'), (u'⊕', u'⠫⠉⠸⠫⠬⠻'), (u'⊗', u'⠫⠉⠸⠫⠈⠡⠻'), (u'⊙', u'⠫⠉⠸⠫⠡⠻'),
    (u'⊖', u'⠫⠉⠸⠫⠤⠻'), (u'⋆', u'⠈⠼'), (u'†', u'⠸⠻'),
    (u'\\', u'⠸⠡'), (u'⊘', u'⠫⠉⠸⠫⠸⠌⠻'), (u'⊚', u'⠫⠉⠸⠫⠨⠡⠻'), (u'⊛', u'⠫⠉⠸⠫⠈⠼⠻'),
    (u'⊜', u'⠫⠉⠸⠫⠨⠅⠻'), (u'⊝', u'⠫⠉⠸⠫⠤⠻'), (u'⊞', u'⠫⠲⠸⠫⠬⠻'), (u'⊟', u'⠫⠲⠸⠫⠤⠻'),
    (u'⊠', u'⠫⠲⠸⠫⠈⠡⠻'), (u'⊡', u'⠫⠲⠸⠫⠡⠻'),
]
MINUS = [(u'-', u'⠤'), (u'−', u'⠤'), (u'–', u'⠤')]
COMPARISONS = [
    (u'=', u'⠨⠅'), (u'≠', u'⠌⠨⠅'), (u'<', u'⠐⠅'), (u'>', u'⠨⠂'), (u'≤', u'⠐⠅⠱'),
    (u'⩽', u'⠐⠅⠱'), (u'≦', u'⠐⠅⠱'), (u'≥', u'⠨⠂⠱'), (u'⩾', u'⠨⠂⠱'), (u'≧', u'⠨⠂⠱'),
    (u'≮', u'⠌⠐⠅'), (u'≯', u'⠌⠨⠂'), (u'≈', u'⠈⠱⠈⠱'), (u'≃', u'⠈⠱⠱'), (u'≅', u'⠈⠱⠨⠅'),
    (u'≡', u'⠸⠇'), (u'≢', u'⠌⠸⠇'), (u'∝', u'⠸⠿'), (u'≪', u'⠐⠅⠐⠅'), (u'≫', u'⠨⠂⠨⠂'),
    (u'≔', u'⠒⠨⠅'), (u'≝', u'⠨⠅'), (u'∈', u'⠈⠑'), (u'∉', u'⠌⠈⠑'), (u'∋', u'⠈⠢'),
    (u'⊂', u'⠸⠐⠅'), (u'⊆', u'⠸⠐⠅⠱'), (u'⊊', u'⠸⠐⠅⠌⠱'), (u'⊄', u'⠌⠸⠐⠅'), (u'⊃', u'⠸⠨⠂'),
    (u'⊇', u'⠸⠨⠂⠱'), (u'→', u'⠫⠕'), (u'⟶', u'⠫⠒⠒⠒⠕'), (u'←', u'⠫⠪'), (u'⟵', u'⠫⠪⠒⠒⠒'),
    (u'↔', u'⠫⠪⠒⠒⠕'), (u'⟷', u'⠫⠪⠒⠒⠒⠕'), (u'⇒', u'⠫⠶⠶⠕'), (u'⟹', u'⠫⠶⠶⠶⠕'),
    (u'⇐', u'⠫⠪⠶⠶'), (u'⇔', u'⠫⠪⠶⠶⠕'), (u'⟺', u'⠫⠪⠶⠶⠶⠕'), (u'↦', u'⠫⠳⠒⠒⠕'),
    (u'↑', u'⠫⠣⠒⠒⠕'), (u'↓', u'⠫⠩⠒⠒⠕'), (u'|', u'⠳'), (u'∣', u'⠳'), (u'∤', u'⠌⠳'), (u'∥', u'⠫⠇'),
    (u'⊥', u'⠫⠏'), (u'∴', u'⠠⠡'), (u'∵', u'⠈⠌'), (u'⊢', u'⠫⠠⠒'), (u'⊨', u'⠫⠠⠶'),
    (u'≺', u'⠐⠅⠈⠱'), (u'≻', u'⠨⠂⠈⠱'),
    (u'∶', u'⠐⠂'), (u'⊋', u'⠸⠨⠂⠌⠱'), (u'∌', u'⠌⠈⠢'), (u'∦', u'⠌⠫⠇'), (u'⟸', u'⠫⠪⠶⠶⠶'),
    (u'∷', u'⠰⠆'), (u'≕', u'⠨⠅⠒'),
    # Arrows: the direction (up, down; raised or lowered for a slant), the
    # shaft (double for a double arrow) and the heads.
    (u'↕', u'⠫⠣⠪⠒⠒⠕'), (u'↗', u'⠫⠘⠒⠒⠕'), (u'↘', u'⠫⠰⠒⠒⠕'), (u'↖', u'⠫⠘⠪⠒⠒'),
    (u'↙', u'⠫⠰⠪⠒⠒'), (u'⇑', u'⠫⠣⠶⠶⠕'), (u'⇓', u'⠫⠩⠶⠶⠕'), (u'⇕', u'⠫⠣⠪⠶⠶⠕'),
    (u'↞', u'⠫⠪⠪⠒⠒'), (u'↠', u'⠫⠒⠒⠕⠕'), (u'↤', u'⠫⠪⠒⠒⠳'), (u'⟼', u'⠫⠳⠒⠒⠒⠕'),
    (u'⇖', u'⠫⠘⠪⠶⠶'), (u'⇗', u'⠫⠘⠶⠶⠕'), (u'⇘', u'⠫⠰⠶⠶⠕'), (u'⇙', u'⠫⠰⠪⠶⠶'),
    # Harpoons: the barb above or below before the head.
    (u'⇀', u'⠫⠒⠒⠈⠕'), (u'⇁', u'⠫⠒⠒⠠⠕'), (u'↼', u'⠫⠈⠪⠒⠒'), (u'↽', u'⠫⠠⠪⠒⠒'),
]
# Signs that are comparisons between operands and signs of their own
# before an operand (not, the tilde of logic).
TILDES = [(u'∼', u'⠈⠱'), (u'~', u'⠈⠱')]
PUNCTUATION = [(u';', u'⠆'), (u':', u'⠒'), (u'”', u'⠴'),
               (u'’', u'⠴⠄'), (u'“', u'⠦'), (u'‘', u'⠠⠦')]
OPENING = [(u'(', u'⠷'), (u'[', u'⠈⠷'), (u'{', u'⠨⠷'), (u'⟨', u'⠨⠨⠷'), (u'⌊', u'⠈⠰⠷'),
           (u'⌈', u'⠈⠘⠷')]
CLOSING = [(u')', u'⠾'), (u']', u'⠈⠾'), (u'}', u'⠨⠾'), (u'⟩', u'⠨⠨⠾'), (u'⌋', u'⠈⠰⠾'),
           (u'⌉', u'⠈⠘⠾')]
BAR_PAIRS = [(u'|', u'⠳'), (u'‖', u'⠳⠳'), (u'∥', u'⠳⠳')]
SYMBOLS = [
    (u'∞', u'⠠⠿'), (u'∂', u'⠈⠙'), (u'∇', u'⠨⠫'), (u'∅', u'⠸⠴'), (u'ℵ', u'⠠⠠⠁'),
    (u'%', u'⠈⠴'), (u'$', u'⠈⠎'), (u'¢', u'⠈⠉'), (u'£', u'⠈⠇'), (u'€', u'⠈⠑'), (u'!', u'⠯'), (u'?', u'⠸⠦'),
    (u'#', u'⠨⠼'), (u'&', u'⠈⠯'), (u'@', u'⠈⠁'), (u'√', u'⠜'), (u'∑', u'⠨⠠⠎'),
    (u'∏', u'⠨⠠⠏'), (u'∐', u'⠈⠨⠠⠏'), (u'∫', u'⠮'), (u'∬', u'⠮⠮'), (u'∭', u'⠮⠮⠮'),
    (u'∮', u'⠮⠈⠫⠉⠻'), (u'⋃', u'⠨⠬'), (u'⋂', u'⠨⠩'), (u'⨁', u'⠫⠉⠸⠫⠬⠻'),
    (u'ħ', u'⠓⠱'), (u'ℏ', u'⠓⠱'), (u'℘', u'⠈⠏'), (u'⊤', u'⠞'), (u'¯', u'⠱'),
    (u'‾', u'⠱'), (u'_', u'⠱'), (u'\u0332', u'⠱'), (u'^', u'⠸⠣'), (u'ˆ', u'⠸⠣'),
    (u'ˇ', u'⠸⠩'), (u'˙', u'⠡'), (u'¨', u'⠡⠡'), (u'⃗', u'⠫⠕'), (u'⏞', u'⠨⠷'),
    (u'︷', u'⠨⠷'), (u'⏟', u'⠨⠾'), (u'︸', u'⠨⠾'), (u'⎴', u'⠈⠷'), (u'⎵', u'⠈⠾'),
    (u'⋮', u'⠒⠒⠒'), (u'⋱', u'⠠⠄⠄⠄'), (u'§', u'⠈⠠⠎'),
    (u'¶', u'⠈⠠⠏'), (u'©', u'⠫⠉⠸⠫⠠⠉⠻'),
    (u'‖', u'⠳⠳'), (u'∛', u'⠣⠒⠜'), (u'∜', u'⠣⠲⠜'), (u'—', u'⠤⠤'), (u'―', u'⠤⠤⠤⠤'),
    (u'¥', u'⠈⠽'), (u'‰', u'⠈⠴⠴'), (u'ℶ', u'⠠⠠⠃'), (u'ℷ', u'⠠⠠⠛'), (u'ℸ', u'⠠⠠⠙'),
    (u'\u20db', u'⠡⠡⠡'), (u'\u20dc', u'⠡⠡⠡⠡'), (u'⌒', u'⠫⠁'), (u'⌢', u'⠫⠁'), (u'⏜', u'⠫⠁'), (u'‐', u'⠤'), (u'‑', u'⠤'),
    # Degrees Celsius and Fahrenheit: the degree sign raised, the letter.
    (u'℃', u'{sup}{symbol}⠨⠡{end}{symbol}⠠⠉'), (u'℉', u'{sup}{symbol}⠨⠡{end}{symbol}⠠⠋'),
]
PREFIXES = [(u'∀', u'⠈⠯'), (u'∃', u'⠈⠿'), (u'∄', u'⠌⠈⠿'), (u'¬', u'⠈⠹')]
SHAPES = [(u'∠', u'⠫⠪'), (u'△', u'⠫⠞'), (u'▵', u'⠫⠞'), (u'∡', u'⠫⠪⠨⠫'), (u'⊙', u'⠫⠉'),
          (u'▭', u'⠫⠗'), (u'◯', u'⠫⠉'), (u'⊿', u'⠫⠞'), (u'□', u'⠫⠲'), (u'○', u'⠫⠉')]
ELLIPSES = [(u'…', u'⠄⠄⠄'), (u'⋯', u'⠄⠄⠄')]
PRIMES = [(u'′', u'⠄'), (u'″', u'⠄⠄'), (u'‴', u'⠄⠄⠄'), (u'⁗', u'⠄⠄⠄⠄')]
CIRCLED = u'①②③④⑤⑥⑦⑧⑨'
VULGAR = [(u'½', 1, 2), (u'⅓', 1, 3), (u'⅔', 2, 3), (u'¼', 1, 4), (u'¾', 3, 4), (u'⅕', 1, 5),
          (u'⅖', 2, 5), (u'⅗', 3, 5), (u'⅘', 4, 5), (u'⅙', 1, 6), (u'⅚', 5, 6), (u'⅛', 1, 8),
          (u'⅜', 3, 8), (u'⅝', 5, 8), (u'⅞', 7, 8)]
DEGREES = u'°'
# The notations of menclose: a box and a circle as shapes that hold what
# they enclose, the long division sign before the dividend, bars beside.
ENCLOSURES = [(u'box', u'{symbol}⠫⠲⠸⠫$1{symbol}⠻'), (u'roundedbox', u'{symbol}⠫⠲⠸⠫$1{symbol}⠻'),
              (u'circle', u'{symbol}⠫⠉⠸⠫$1{symbol}⠻'), (u'longdiv', u'{symbol}⠈⠜$1'),
              (u'left', u'{symbol}⠳$1'), (u'right', u'$1{symbol}⠳'),
              (u'actuarial', u'$1{symbol}⠳'), (u'madruwb', u'$1{symbol}⠳'),
              (u'phasorangle', u'{shape}⠫⠪$1')]
# What is crossed out: between the cancellation indicator and the
# termination indicator.
CANCELLED = u'{symbol}⠪$1{symbol}⠻'

RECORDS = Records()
add = RECORDS.add


def digits(number):
    return u''.join(DIGITS[int(d)] for d in unicode(number))


# ---------------------------------------------------------------------------
# 1. Constructs told by their characters.


def told_by_characters():
    function_names(RECORDS, lambda name: u''.join(LETTERS[LOWER.index(c.lower())]
                                                   for c in name))
    primes(RECORDS, PRIMES, u'{sub}')
    for bar in BARS[:3]:
        for tag in ('mi', 'mn'):
            add(u'bar over one', u'$1{prime}⠱', [], element('mover', token(tag, ANY), mo(bar)))
    for bar in BARS[3:5]:
        for tag in ('mi', 'mn'):
            add(u'bar under one', u'$1{prime}⠩⠱', [],
                element('munder', token(tag, ANY), mo(bar)))
    add(u'degrees', u'$1{sup}{symbol}⠨⠡{end}', [], element('msup', V, mo(DEGREES)))
    add(u'binomial coefficient', u'{open}⠷$1{symbol}⠩$2{close}⠾', [],
        group(u'(', element('mfrac', V, V, linethickness=u'0'), u')'))
    evaluations(RECORDS, u'⠳', u'', u'')
    enclosures(RECORDS, BAR_PAIRS, ENCLOSURES, CANCELLED)


# ---------------------------------------------------------------------------
# 2. The token elements.


# ---------------------------------------------------------------------------
# 3. Constructs.


def constructs():
    number = cat('mn')
    add(u'mixed number', u'$1{mixed}⠸⠹$2{line}⠌$3{end}⠸⠼', [],
        number, element('mfrac', number, number))
    add(u'slanted fraction', u'{frac}⠹$1{line}⠸⠌$2{end}⠼', [],
        element('mfrac', V, V, bevelled=u'true'))
    add(u'stacked', u'$1{symbol}⠩$2', [], element('mfrac', V, V, linethickness=u'0'))
    add(u'fraction', u'{frac}⠹$1{line}⠌$2{end}⠼', [], element('mfrac', V, V))
    add(u'square root', u'{root}⠜$1{end}⠻', [], element('msqrt', V))
    add(u'root', u'{index}⠣$2{end}{root}⠜$1{end}⠻', [], element('mroot', V, V))
    add(u'superscript', u'$1{sup}$2{end}', [], element('msup', V, V))
    add(u'subscript', u'$1{sub}$2{end}', [], element('msub', V, V))
    add(u'scripts', u'$1{sub}$2{end}{sup}$3{end}', [], element('msubsup', V, V, V))
    add(u'under', u'{mod}⠐$1{under}⠩$2{end}{end}⠻', [], element('munder', V, V))
    add(u'over', u'{mod}⠐$1{over}⠣$2{end}{end}⠻', [], element('mover', V, V))
    add(u'under and over', u'{mod}⠐$1{under}⠩$2{end}{over}⠣$3{end}{end}⠻', [],
        element('munderover', V, V, V))
    layouts(RECORDS, u'⠨⠷')


# ---------------------------------------------------------------------------
# 4. Characters.


def characters():
    alphabet(RECORDS, LETTERS, DIGITS, GREEK, VARIANT)
    signs(RECORDS, [('comma', [(u',', u'⠠')]), ('operator', OPERATORS), ('minus', MINUS),
                    ('comparison', COMPARISONS), ('punctuation', PUNCTUATION),
                    ('open', OPENING), ('close', CLOSING), ('symbol', SYMBOLS),
                    ('prefix', PREFIXES), ('shape', SHAPES), ('ellipsis', ELLIPSES),
                    ('prime', PRIMES), ('point', [(u'.', u'⠨')])])
    for sign, cells in TILDES:
        RECORDS.character(sign, cells, 'comparison', 'or-prefix')
    script_digits(RECORDS, DIGITS, u'', u'')
    negations(RECORDS, lambda cells: NEGATION + cells)
    RECORDS.character(DEGREES, u'{sup}{symbol}⠨⠡{end}', 'symbol')
    for index, circled in enumerate(CIRCLED):
        RECORDS.character(circled, u'⠫⠉⠸⠫⠼%s⠻' % DIGITS[index + 1], 'symbol')
    for sign, numerator, denominator in VULGAR:
        RECORDS.character(sign, u'{frac}⠹{digit}%s{line}⠌{digit}%s{end}⠼'
                          % (digits(numerator), digits(denominator)), 'symbol')


SECTIONS = [told_by_characters, lambda: token_elements(RECORDS), constructs, characters]


def database():
    return records_of(RECORDS, SECTIONS)


def main(argv):
    return written(DATABASE, database(), argv, 'reader/braille/make_nemeth.py')


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
