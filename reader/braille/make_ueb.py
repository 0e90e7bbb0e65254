# -*- coding: utf-8 -*-
"""Writes ueb.json, the braille database of Unified English Braille for
technical material, from the lists here.

    /usr/bin/python2.7 reader/braille/make_ueb.py            # writes ueb.json beside it
    /usr/bin/python2.7 reader/braille/make_ueb.py --check    # status 1 when the file is stale

The records are applied in the order of the Nemeth database's
(reader/braille/make_nemeth.py): constructs told by their characters, the
token elements, every other construct, the single characters. Function
names are written in contracted braille (reader.braille.contractions).

What the code decides by context is left to the final pass
(reader.braille.ueb): the grade 1 indicators, the numeric indicator and its
end, capitals and styles, and the grouping of scripts, roots, and what a
modifier stands on, when they hold more than one item.
"""

from __future__ import absolute_import

import os
import sys

if __name__ == '__main__' and __package__ is None:  # run as a script
    sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))))

from reader.braille.contractions import contracted  # noqa: E402
from reader.braille.records import (  # noqa: E402
    BARS, LOWER, Records, V, alphabet, cat, database as records_of, element, enclosures,
    evaluations, function_names, group, layouts, mo, negations, primes, script_digits, signs, token_elements,
    written)

HERE = os.path.dirname(os.path.abspath(__file__))
DATABASE = os.path.join(HERE, 'ueb.json')

LETTERS = u'⠁⠃⠉⠙⠑⠋⠛⠓⠊⠚⠅⠇⠍⠝⠕⠏⠟⠗⠎⠞⠥⠧⠺⠭⠽⠵'
DIGITS = u'⠚⠁⠃⠉⠙⠑⠋⠛⠓⠊'
GREEK = u'⠁⠃⠛⠙⠑⠵⠱⠹⠊⠅⠇⠍⠝⠭⠕⠏⠗⠎⠞⠥⠋⠯⠽⠺'
VARIANT = u'⠈'
NEGATION = u'⠈⠱'   # after a sign with a slash through it

OPERATORS = [
    (u'+', u'⠐⠖'), (u'±', u'⠸⠖'), (u'∓', u'⠸⠤'), (u'×', u'⠐⠦'), (u'⋅', u'⠐⠲'), (u'·', u'⠐⠲'),
    (u'∙', u'⠐⠲'), (u'•', u'⠸⠲'), (u'*', u'⠐⠔'), (u'∗', u'⠐⠔'), (u'÷', u'⠐⠌'), (u'/', u'⠸⠌'),
    (u'∘', u'⠨⠴'), (u'∪', u'⠨⠖'), (u'∩', u'⠨⠦'), (u'∖', u'⠸⠡'), (u'∧', u'⠈⠦'), (u'∨', u'⠈⠖'),
    (u'⊕', u'⠫⠿⠐⠖'), (u'⊗', u'⠫⠿⠐⠦'), (u'⊙', u'⠫⠿⠐⠲'), (u'⋆', u'⠐⠔'), (u'†', u'⠸⠻'),
    (u'\\', u'⠸⠡'), (u'∶', u'⠒'), (u'⊖', u'⠫⠿⠐⠤'), (u'⊘', u'⠫⠿⠸⠌'),
]
MINUS = [(u'-', u'⠐⠤'), (u'−', u'⠐⠤'), (u'–', u'⠐⠤')]
COMPARISONS = [
    (u'=', u'⠐⠶'), (u'≠', u'⠐⠶⠈⠱'), (u'<', u'⠈⠣'), (u'>', u'⠈⠜'), (u'≤', u'⠸⠈⠣'),
    (u'⩽', u'⠸⠈⠣'), (u'≦', u'⠸⠈⠣'), (u'≥', u'⠸⠈⠜'), (u'⩾', u'⠸⠈⠜'), (u'≧', u'⠸⠈⠜'),
    (u'≮', u'⠈⠣⠈⠱'), (u'≯', u'⠈⠜⠈⠱'), (u'≈', u'⠘⠶'), (u'≃', u'⠸⠔'), (u'≅', u'⠐⠸⠔'),
    (u'≡', u'⠸⠇'), (u'≢', u'⠸⠇⠈⠱'), (u'∝', u'⠸⠐⠶'), (u'≪', u'⠈⠣⠈⠣'), (u'≫', u'⠈⠜⠈⠜'),
    (u'≔', u'⠒⠐⠶'), (u'∈', u'⠘⠑'), (u'∉', u'⠘⠑⠈⠱'), (u'∋', u'⠈⠘⠑'), (u'⊂', u'⠘⠣'),
    (u'⊆', u'⠸⠘⠣'), (u'⊊', u'⠘⠣⠈⠱'), (u'⊄', u'⠘⠣⠈⠱'), (u'⊃', u'⠘⠜'), (u'⊇', u'⠸⠘⠜'),
    (u'→', u'⠳⠕'), (u'⟶', u'⠳⠕'), (u'←', u'⠳⠪'), (u'⟵', u'⠳⠪'), (u'↔', u'⠳⠺⠗'),
    (u'⟷', u'⠳⠺⠗'), (u'⇒', u'⠳⠶⠕'), (u'⟹', u'⠳⠶⠕'), (u'⇐', u'⠳⠶⠪'), (u'⇔', u'⠳⠶⠺⠗'),
    (u'⟺', u'⠳⠶⠺⠗'), (u'↦', u'⠳⠳⠕'), (u'↑', u'⠳⠬'), (u'↓', u'⠳⠩'), (u'|', u'⠸⠳'),
    (u'∣', u'⠸⠳'), (u'∤', u'⠸⠳⠈⠱'), (u'∥', u'⠸⠳⠸⠳'), (u'⊥', u'⠼⠄'), (u'∴', u'⠠⠡'),
    (u'∵', u'⠈⠌'), (u'⊢', u'⠸⠒'), (u'⊨', u'⠸⠶'),
    (u'⊋', u'⠘⠜⠈⠱'), (u'∌', u'⠈⠘⠑⠈⠱'), (u'∦', u'⠸⠳⠸⠳⠈⠱'), (u'⟸', u'⠳⠶⠪'),
    (u'∷', u'⠒⠒'), (u'≕', u'⠐⠶⠒'),
    # Arrows: the arrow indicator and the head, which points the way (a
    # double arrow with its double shaft).
    (u'↗', u'⠳⠎'), (u'↘', u'⠳⠣'), (u'↖', u'⠳⠱'), (u'↙', u'⠳⠜'), (u'⇑', u'⠳⠶⠬'),
    (u'⇓', u'⠳⠶⠩'), (u'⟼', u'⠳⠳⠕'), (u'⇗', u'⠳⠶⠎'), (u'⇘', u'⠳⠶⠣'), (u'⇖', u'⠳⠶⠱'),
    (u'⇙', u'⠳⠶⠜'),
]
TILDES = [(u'∼', u'⠈⠔'), (u'~', u'⠈⠔')]
PUNCTUATION = [(u';', u'⠆'), (u':', u'⠒'), (u'“', u'⠘⠦'),
               (u'”', u'⠘⠴'), (u'‘', u'⠠⠦'), (u'’', u'⠠⠴')]
OPENING = [(u'(', u'⠐⠣'), (u'[', u'⠨⠣'), (u'{', u'⠸⠣'), (u'⟨', u'⠈⠨⠣'), (u'⌊', u'⠈⠘⠣'),
           (u'⌈', u'⠈⠉⠣')]
CLOSING = [(u')', u'⠐⠜'), (u']', u'⠨⠜'), (u'}', u'⠸⠜'), (u'⟩', u'⠈⠨⠜'), (u'⌋', u'⠈⠘⠜'),
           (u'⌉', u'⠈⠉⠜')]
BAR_PAIRS = [(u'|', u'⠸⠳'), (u'‖', u'⠸⠳⠸⠳'), (u'∥', u'⠸⠳⠸⠳')]
SYMBOLS = [
    (u'∞', u'⠼⠿'), (u'∂', u'⠈⠙'), (u'∇', u'⠨⠫'), (u'∅', u'⠸⠴'), (u'ℵ', u'⠠⠸⠁'),
    (u'%', u'⠨⠴'), (u'$', u'⠈⠎'), (u'¢', u'⠈⠉'), (u'£', u'⠈⠇'), (u'€', u'⠈⠑'), (u'!', u'⠖'), (u'?', u'⠦'),
    (u'#', u'⠸⠹'), (u'&', u'⠈⠯'), (u'@', u'⠈⠁'), (u'√', u'⠩'), (u'∑', u'⠠⠨⠎'),
    (u'∏', u'⠠⠨⠏'), (u'∐', u'⠠⠨⠏'), (u'∫', u'⠮'), (u'∬', u'⠮⠮'), (u'∭', u'⠮⠮⠮'),
    (u'∮', u'⠈⠮'), (u'⋃', u'⠨⠖'), (u'⋂', u'⠨⠦'), (u'ħ', u'⠈⠓'), (u'ℏ', u'⠈⠓'),
    (u'℘', u'⠈⠏'), (u'⊤', u'⠞'), (u'¯', u'⠱'), (u'‾', u'⠱'), (u'_', u'⠨⠤'),
    (u'^', u'⠐⠱'), (u'ˆ', u'⠐⠱'), (u'ˇ', u'⠐⠩'), (u'˙', u'⠲'), (u'¨', u'{symbol}⠲{symbol}⠲'),
    (u'⃗', u'⠳⠕'), (u'⏞', u'⠸⠣'), (u'︷', u'⠸⠣'), (u'⏟', u'⠸⠜'), (u'︸', u'⠸⠜'),
    (u'⎴', u'⠨⠣'), (u'⎵', u'⠨⠜'),
    (u'⋮', u'⠲⠲⠲'), (u'⋱', u'⠲⠲⠲'), (u'□', u'⠫⠼⠙'), (u'○', u'⠫⠿'), (u'§', u'⠘⠎'),
    (u'¶', u'⠘⠏'), (u'©', u'⠘⠉'), (u'°', u'⠘⠚'),
    (u'‖', u'⠸⠳⠸⠳'), (u'∛', u'⠩⠔⠼⠉'), (u'∜', u'⠩⠔⠼⠙'), (u'—', u'⠠⠤'), (u'―', u'⠐⠠⠤'),
    (u'¥', u'⠈⠽'), (u'⨁', u'⠫⠿⠐⠖'), (u'‰', u'⠨⠴⠴'), (u'ℶ', u'⠠⠸⠃'), (u'ℷ', u'⠠⠸⠛'),
    (u'ℸ', u'⠠⠸⠙'), (u'\u20db', u'{symbol}⠲{symbol}⠲{symbol}⠲'),
    (u'\u20dc', u'{symbol}⠲{symbol}⠲{symbol}⠲{symbol}⠲'), (u'\u0338', u'⠈⠱'), (u'‐', u'⠤'),
    (u'‑', u'⠤'), (u'℃', u'⠘⠚⠠⠉'), (u'℉', u'⠘⠚⠠⠋'),
]
PREFIXES = [(u'∀', u'⠘⠁'), (u'∃', u'⠘⠢'), (u'∄', u'⠘⠢⠈⠱'), (u'¬', u'⠈⠹')]
SHAPES = [(u'∠', u'⠫⠪'), (u'△', u'⠫⠼⠉'), (u'▵', u'⠫⠼⠉'), (u'⊿', u'⠫⠼⠉'), (u'∡', u'⠫⠪'),
          (u'▭', u'⠫⠗'), (u'◯', u'⠫⠿')]
ELLIPSES = [(u'…', u'⠲⠲⠲'), (u'⋯', u'⠲⠲⠲')]
PRIMES = [(u'′', u'⠶'), (u'″', u'⠶⠶'), (u'‴', u'⠶⠶⠶'), (u'⁗', u'⠶⠶⠶⠶')]
VULGAR = [(u'½', 1, 2), (u'⅓', 1, 3), (u'⅔', 2, 3), (u'¼', 1, 4), (u'¾', 3, 4), (u'⅕', 1, 5),
          (u'⅖', 2, 5), (u'⅗', 3, 5), (u'⅘', 4, 5), (u'⅙', 1, 6), (u'⅚', 5, 6), (u'⅛', 1, 8),
          (u'⅜', 3, 8), (u'⅝', 5, 8), (u'⅞', 7, 8)]
CIRCLED = u'①②③④⑤⑥⑦⑧⑨'
# Modifiers written after the item they stand on.
FOLLOWING = [(BARS[:3], u'⠱'), ([u'˙', u'\u0307'], u'⠘⠲')]
# The notations of menclose, as in the Nemeth database: the shapes that
# hold what they enclose, the long division's bracket before the dividend,
# bars beside.
ENCLOSURES = [(u'box', u'{symbol}⠫⠼⠙⠸⠫$1{symbol}⠻'),
              (u'roundedbox', u'{symbol}⠫⠼⠙⠸⠫$1{symbol}⠻'),
              (u'circle', u'{symbol}⠫⠿⠸⠫$1{symbol}⠻'), (u'longdiv', u'{close}⠐⠜$1'),
              (u'left', u'{symbol}⠸⠳$1'), (u'right', u'$1{symbol}⠸⠳'),
              (u'actuarial', u'$1{symbol}⠸⠳'), (u'madruwb', u'$1{symbol}⠸⠳'),
              (u'phasorangle', u'{shape}⠫⠪$1')]
# What is crossed out: the item, grouped when it is more than one, and the
# line through it after it.
CANCELLED = u'{group}$1{end}{symbol}⠈⠱'

RECORDS = Records()
add = RECORDS.add


def digits(number):
    return u''.join(DIGITS[int(d)] for d in unicode(number))


def word_cells(name):
    """The cells of a name in contracted braille; a capital is left to the
    final pass."""
    parts = contracted(name.lower())
    return u''.join(cells or LETTERS[LOWER.index(letters)] for letters, cells in parts)


# ---------------------------------------------------------------------------
# 1. Constructs told by their characters.


def told_by_characters():
    function_names(RECORDS, word_cells)
    primes(RECORDS, PRIMES, u'{sub}⠢')
    for characters, cells in FOLLOWING:
        for character in characters:
            add(u'modified', u'{group}$1{end}{prime}%s' % cells, [],
                element('mover', V, mo(character)))
    # The degree sign follows its number on the line, printed raised or not.
    add(u'degrees', u'$1{symbol}⠘⠚', [], element('msup', V, mo(u'°')))
    add(u'binomial coefficient', u'{open}⠐⠣$1{symbol}⠰⠻$2{close}⠐⠜', [],
        group(u'(', element('mfrac', V, V, linethickness=u'0'), u')'))
    evaluations(RECORDS, u'⠸⠳', u'⠢', u'⠔')
    enclosures(RECORDS, BAR_PAIRS, ENCLOSURES, CANCELLED)


# ---------------------------------------------------------------------------
# 3. Constructs.


def constructs():
    number = cat('mn')
    add(u'mixed number', u'$1{mixed}$2{numline}⠌$3{end}', [],
        number, element('mfrac', number, number))
    add(u'numeric fraction', u'$1{numline}⠌$2', [], element('mfrac', number, number))
    add(u'slanted fraction', u'{frac}⠷$1{line}⠸⠌$2{end}⠾', [],
        element('mfrac', V, V, bevelled=u'true'))
    add(u'stacked', u'$1{symbol}⠰⠻$2', [], element('mfrac', V, V, linethickness=u'0'))
    add(u'fraction', u'{frac}⠷$1{line}⠨⠌$2{end}⠾', [], element('mfrac', V, V))
    add(u'square root', u'{root}⠩$1{end}⠬', [], element('msqrt', V))
    add(u'root', u'{root}⠩{index}⠔$2{end}$1{end}⠬', [], element('mroot', V, V))
    add(u'superscript', u'$1{sup}⠔$2{end}', [], element('msup', V, V))
    add(u'subscript', u'$1{sub}⠢$2{end}', [], element('msub', V, V))
    add(u'scripts', u'$1{sub}⠢$2{end}{sup}⠔$3{end}', [], element('msubsup', V, V, V))
    add(u'under', u'{group}$1{end}{under}⠨⠢$2{end}', [], element('munder', V, V))
    add(u'over', u'{group}$1{end}{over}⠨⠔$2{end}', [], element('mover', V, V))
    add(u'under and over', u'{group}$1{end}{under}⠨⠢$2{end}{over}⠨⠔$3{end}', [],
        element('munderover', V, V, V))
    layouts(RECORDS, u'⠸⠣')


# ---------------------------------------------------------------------------
# 4. Characters.


def characters():
    alphabet(RECORDS, LETTERS, DIGITS, GREEK, VARIANT)
    RECORDS.character(u'Å', u'⠘⠫⠁', 'letter', 'capital')
    RECORDS.character(u'å', u'⠘⠫⠁', 'letter')
    signs(RECORDS, [('comma', [(u',', u'⠂')]), ('operator', OPERATORS), ('minus', MINUS), ('comparison', COMPARISONS),
                    ('punctuation', PUNCTUATION), ('open', OPENING), ('close', CLOSING),
                    ('symbol', SYMBOLS), ('prefix', PREFIXES), ('shape', SHAPES),
                    ('ellipsis', ELLIPSES), ('prime', PRIMES), ('point', [(u'.', u'⠲')])])
    for sign, cells in TILDES:
        RECORDS.character(sign, cells, 'comparison', 'or-prefix')
    script_digits(RECORDS, DIGITS, u'⠔', u'⠢')
    negations(RECORDS, lambda cells: cells + NEGATION)
    for index, circled in enumerate(CIRCLED):
        RECORDS.character(circled, u'⠫⠿⠸⠫{digit}%s{symbol}⠻' % DIGITS[index + 1], 'symbol')
    for sign, numerator, denominator in VULGAR:
        RECORDS.character(sign, u'{digit}%s{numline}⠌{digit}%s'
                          % (digits(numerator), digits(denominator)), 'symbol')


SECTIONS = [told_by_characters, lambda: token_elements(RECORDS), constructs, characters]


def database():
    return records_of(RECORDS, SECTIONS)


def main(argv):
    return written(DATABASE, database(), argv, 'reader/braille/make_ueb.py')


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
