# -*- coding: utf-8 -*-
"""The reader's braille: formulas in the Nemeth code and in UEB technical
material, as the codes' rules write them; ASCII braille; what has no braille
rule; the command's --braille and --brf; the databases their generators
write."""

import io
import json
import os
import unicodedata
import unittest

from support.reader import Refusals, require, run

# support.reader puts the repository root on sys.path.
from reader.braille import make_nemeth, make_ueb
from reader.braille.cells import ascii_braille, cell, cells, dots, from_ascii_braille
from reader.braille.codes import Code
from reader.braille.records import serialised
from reader.inputs import mathml
from reader.speech import characters


def braille(code, formula):
    """(cells, warnings) of a formula given as the content of a math element."""
    (element,) = mathml.parse(u'<math>%s</math>' % formula)
    return Code.load(code).braille(element)


def mi(text):
    return u'<mi>%s</mi>' % text


def mn(text):
    return u'<mn>%s</mn>' % text


def mo(text):
    return u'<mo>%s</mo>' % text


def sup(base, script):
    return u'<msup>%s%s</msup>' % (base, script)


def sub(base, script):
    return u'<msub>%s%s</msub>' % (base, script)


def frac(top, bottom):
    return u'<mfrac><mrow>%s</mrow><mrow>%s</mrow></mfrac>' % (top, bottom)


def row(*parts):
    return u'<mrow>%s</mrow>' % u''.join(parts)


X, Y, N, ONE, TWO, EQUALS, PLUS = mi(u'x'), mi(u'y'), mi(u'n'), mn(u'1'), mn(u'2'), mo(u'='), \
    mo(u'+')
TABLE = (u'<mtable><mtr><mtd><mn>1</mn></mtd><mtd><mn>2</mn></mtd></mtr>'
         u'<mtr><mtd><mn>3</mn></mtd><mtd><mn>4</mn></mtd></mtr></mtable>')

# Formulas and their cells in the Nemeth code, a few for each rule.
NEMETH = [
    # The numeric indicator: at the start, after a space, after a minus sign
    # there; not in a script, nor after the comma of an enclosed list.
    (mn(u'3.14'), u'⠼⠒⠨⠂⠲'),
    (mn(u'.5'), u'⠼⠨⠢'),
    (mn(u'1,478'), u'⠼⠂⠠⠲⠶⠦'),
    (X + EQUALS + mo(u'-') + mn(u'16'), u'⠭⠀⠨⠅⠀⠤⠼⠂⠖'),
    (mo(u'(') + ONE + mo(u',') + TWO + mo(u')'), u'⠷⠂⠠⠀⠆⠾'),
    (ONE + mo(u',') + TWO, u'⠼⠂⠠⠀⠼⠆'),
    (mo(u'(') + ONE + mo(u',') + u'<mtext>and </mtext>' + TWO + mo(u')'),
     u'⠷⠂⠠⠀⠁⠝⠙⠀⠼⠆⠾'),
    # A denominator written as digit groups and commas is one number.
    (frac(ONE, mn(u'10') + mo(u',') + mn(u'000')), u'⠹⠂⠌⠂⠴⠠⠴⠴⠴⠼'),
    # Styled numerals: the style, then the numeric indicator, each time.
    (u'<mn mathvariant="bold">8</mn>', u'⠸⠼⠦'),
    (mn(u'\U0001D7D2') + mn(u'5'), u'⠸⠼⠲⠼⠢'),
    # The English-letter indicator for a letter standing alone.
    (X, u'⠰⠭'),
    (X + mo(u'.'), u'⠰⠭⠸⠲'),
    (X + EQUALS + Y, u'⠭⠀⠨⠅⠀⠽'),
    (mi(u'f') + mo(u'(') + X + mo(u')'), u'⠋⠷⠭⠾'),
    (mo(u'{') + Y + mo(u':') + Y + mo(u'&gt;') + mn(u'1') + mo(u'}'),
     u'⠨⠷⠰⠽⠸⠒⠀⠽⠀⠨⠂⠀⠼⠂⠨⠾'),
    (mi(u'g') + mo(u':') + mi(u'C') + mo(u'→') + mi(u'D'), u'⠰⠛⠸⠒⠀⠠⠉⠀⠫⠕⠀⠠⠙'),
    # Capitals, Greek letters and styles.
    (mi(u'Δ') + X, u'⠨⠠⠙⠭'),
    (mi(u'α') + mi(u'β'), u'⠨⠁⠨⠃'),
    (u'<mi mathvariant="bold">x</mi>', u'⠸⠰⠭'),
    (mi(u'ℝ'), u'⠨⠰⠠⠗'),
    (mi(u'ℓ'), u'⠈⠰⠇'),
    (mi(u'GF') + mo(u'(') + mi(u'p') + mo(u')'), u'⠠⠠⠛⠋⠷⠏⠾'),
    # Greek letters of the mathematical alphabets: italic is the plain
    # letter, bold is shown.
    (mi(u'\U0001D6FC') + PLUS + mi(u'\U0001D6C3'), u'⠨⠁⠬⠸⠨⠃'),
    (mi(u'P') + mi(u'A'), u'⠠⠏⠠⠁'),
    (sub(mi(u'SL'), TWO) + mo(u'(') + mi(u'F') + mo(u')'), u'⠠⠠⠎⠇⠆⠷⠠⠋⠾'),
    # Operators unspaced, comparison signs spaced, but not beside brackets
    # and punctuation.
    (X + PLUS + Y + EQUALS + mi(u'z'), u'⠭⠬⠽⠀⠨⠅⠀⠵'),
    (mn(u'2') + X + mo(u'±') + mn(u'3'), u'⠼⠆⠭⠬⠤⠒'),
    (mi(u'a') + mo(u'≠') + mi(u'b'), u'⠁⠀⠌⠨⠅⠀⠃'),
    (mo(u'(') + mo(u'&lt;') + mo(u',') + mo(u'=') + mo(u')'), u'⠷⠐⠅⠠⠀⠨⠅⠾'),
    # Fractions: simple, complex, mixed numbers, slanted.
    (frac(ONE, mn(u'3')), u'⠹⠂⠌⠒⠼'),
    (frac(X + PLUS + ONE, X + mo(u'-') + ONE), u'⠹⠭⠬⠂⠌⠭⠤⠂⠼'),
    (frac(frac(ONE, TWO), frac(mn(u'3'), mn(u'4'))), u'⠠⠹⠹⠂⠌⠆⠼⠠⠌⠹⠒⠌⠲⠼⠠⠼'),
    (TWO + frac(ONE, TWO), u'⠼⠆⠸⠹⠂⠌⠆⠸⠼'),
    (u'<mfrac bevelled="true">%s%s</mfrac>' % (ONE, TWO), u'⠹⠂⠸⠌⠆⠼'),
    # Levels: the whole path, the return to the baseline, numeric
    # subscripts, comparisons in a script.
    (sup(X, TWO), u'⠭⠘⠆'),
    (sup(X, TWO) + PLUS + ONE, u'⠭⠘⠆⠐⠬⠂'),
    (sup(X, TWO) + EQUALS + mn(u'4'), u'⠭⠘⠆⠀⠨⠅⠀⠼⠲'),
    (sup(mi(u'e'), sup(X, TWO)), u'⠑⠘⠭⠘⠘⠆'),
    (sup(X, row(mo(u'-'), ONE)), u'⠭⠘⠤⠂'),
    (sub(X, ONE) + PLUS + ONE, u'⠭⠂⠬⠂'),
    (sub(X, mi(u'i')), u'⠭⠰⠊'),
    (sub(X, row(mi(u'i'), mo(u','), mi(u'j'))), u'⠭⠰⠊⠪⠚'),
    (sub(X, row(mi(u'i'), EQUALS, ONE)), u'⠭⠰⠊⠀⠰⠨⠅⠀⠰⠂'),
    (sup(X, frac(ONE, TWO)), u'⠭⠘⠹⠂⠌⠆⠼'),
    (u'<msubsup><mo>∫</mo><mn>0</mn><mn>1</mn></msubsup>' + X + mi(u'd') + X,
     u'⠮⠰⠴⠘⠂⠐⠭⠙⠭'),
    # Radicals, with their index, nested.
    (u'<msqrt>%s</msqrt>' % X, u'⠜⠭⠻'),
    (u'<mroot>%s%s</mroot>' % (X, mn(u'3')), u'⠣⠒⠜⠭⠻'),
    (u'<msqrt>%s</msqrt>' % (sup(X, TWO) + PLUS + sup(Y, TWO)), u'⠜⠭⠘⠆⠐⠬⠽⠘⠆⠐⠻'),
    (u'<msqrt>%s<msqrt>%s</msqrt></msqrt>' % (X + PLUS, Y), u'⠜⠭⠬⠨⠜⠽⠨⠻⠻'),
    # Function names: a space after them and their scripts.
    (mi(u'sin') + mo(u'\u2061') + X, u'⠎⠊⠝⠀⠭'),
    (sup(mi(u'sin'), TWO) + mo(u'\u2061') + mn(u'3') + Y, u'⠎⠊⠝⠘⠆⠀⠼⠒⠽'),
    (sub(mi(u'log'), TWO) + mo(u'\u2061') + X, u'⠇⠕⠛⠆⠀⠭'),
    # Below and above: limits of a sum, modifiers, a bar on one letter.
    (u'<munderover><mo>∑</mo>%s%s</munderover>' % (row(mi(u'i'), EQUALS, ONE), N)
     + sub(mi(u'a'), mi(u'i')), u'⠐⠨⠠⠎⠩⠊⠀⠨⠅⠀⠂⠣⠝⠻⠁⠰⠊'),
    (u'<mover>%s<mo>¯</mo></mover>' % X, u'⠭⠱'),
    (u'<mover>%s<mo>~</mo></mover>' % mi(u'X'), u'⠐⠠⠭⠣⠈⠱⠻'),
    (u'<mover>%s<mo>→</mo></mover>' % row(mi(u'A'), mi(u'B')), u'⠐⠠⠁⠠⠃⠣⠫⠕⠻'),
    (sup(mi(u'f'), mo(u'′')) + mo(u'(') + X + mo(u')'), u'⠋⠄⠷⠭⠾'),
    (u'<msubsup>%s%s%s</msubsup>' % (X, mi(u'a'), mo(u'′')), u'⠭⠄⠰⠁'),
    (sup(mi(u'f'), row(*[mo(u'′')] * 4)), u'⠋⠄⠄⠄⠄'),
    # A binomial coefficient: a fraction without a line in brackets, or a
    # table of one column whose intent says it is one.
    (mo(u'(') + u'<mfrac linethickness="0">%s%s</mfrac>' % (mi(u'm'), TWO) + mo(u')'),
     u'⠷⠍⠩⠆⠾'),
    (u'<mrow intent="binomial($a,$b)">%s<mtable><mtr><mtd>%s</mtd></mtr><mtr><mtd>%s</mtd>'
     u'</mtr></mtable>%s</mrow>' % (mo(u'('), mi(u'm'), TWO, mo(u')')), u'⠷⠍⠩⠆⠾'),
    # Scripts before the base, and a subscript alone in mmultiscripts.
    (sub(mi(u'P'), ONE) + u'<mmultiscripts>%s<mprescripts/>%s<none/></mmultiscripts>'
     % (mi(u'Q'), TWO), u'⠠⠏⠂⠰⠆⠐⠠⠟'),
    (u'<mmultiscripts>%s%s</mmultiscripts>' % (X, ONE), u'⠭⠂'),
    # Grouping symbols, enclosures, a table in enlarged brackets.
    (mo(u'|') + X + mo(u'|'), u'⠳⠭⠳'),
    (mo(u'[') + X + mo(u']'), u'⠈⠷⠭⠈⠾'),
    (mo(u'(') + TABLE + mo(u')'), u'⠠⠷⠂⠀⠆⠀⠀⠒⠀⠲⠠⠾'),
    # Ellipses and punctuation after the formula.
    (sub(X, ONE) + mo(u',') + sub(X, TWO) + mo(u',') + mo(u'…') + mo(u',') + sub(X, N),
     u'⠭⠂⠠⠀⠭⠆⠠⠀⠄⠄⠄⠠⠀⠭⠰⠝'),
    (ONE + PLUS + TWO + PLUS + mo(u'⋯') + PLUS + N, u'⠼⠂⠬⠆⠬⠀⠄⠄⠄⠀⠬⠝'),
    (sub(mi(u'a'), ONE) + mo(u'⋯') + sub(mi(u'a'), N), u'⠁⠂⠀⠄⠄⠄⠀⠁⠰⠝'),
    (sup(mi(u'a'), N) + mo(u'⋯') + PLUS + mi(u'b'), u'⠁⠘⠝⠐⠄⠄⠄⠀⠬⠃'),
    (mo(u'(') + ONE + mo(u')') + mo(u'.'), u'⠷⠂⠾⠸⠲'),
    (X + EQUALS + ONE + mo(u';') + Y + EQUALS + TWO, u'⠭⠀⠨⠅⠀⠼⠂⠸⠆⠀⠽⠀⠨⠅⠀⠼⠆'),
    (sup(X, TWO) + mo(u',') + sup(Y, TWO), u'⠭⠘⠆⠠⠀⠽⠘⠆'),
    # Shapes are spaced from what follows.
    (mo(u'∠') + ONE, u'⠫⠪⠀⠼⠂'),
    (mo(u'□') + mi(u'A') + mi(u'B') + mi(u'C') + mi(u'D'), u'⠫⠲⠀⠠⠁⠠⠃⠠⠉⠠⠙'),
    # Punctuation of words in a text is theirs: no indicator.
    (u'<mtext>Let </mtext>' + X + u'<mtext> be one.</mtext>',
     u'⠠⠇⠑⠞⠀⠰⠭⠀⠃⠑⠀⠕⠝⠑⠲'),
    # Signs written in more than one way: a line over a letter is its bar,
    # the increment sign is delta, straight quotes open and close by their
    # place, a backslash between sets is their difference.
    (u'<mover>%s<mo>―</mo></mover>' % mi(u'z'), u'⠵⠱'),
    (mi(u'∆') + X, u'⠨⠠⠙⠭'),
    (u'<mtext>"a"</mtext>', u'⠦⠁⠴'),
    (mi(u'A') + mo(u'\\') + mi(u'B'), u'⠠⠁⠸⠡⠠⠃'),
    (mo(u'‖') + mi(u'v') + mo(u'‖'), u'⠳⠳⠧⠳⠳'),
]

# The same for UEB technical material.
UEB = [
    # Numbers: the numeric indicator, its end before a letter a to j.
    (mn(u'3.14'), u'⠼⠉⠲⠁⠙'),
    (mn(u'.7'), u'⠼⠲⠛'),
    (mo(u'-') + mn(u'16'), u'⠐⠤⠼⠁⠋'),
    (mn(u'2') + mi(u'a') + mi(u'b'), u'⠼⠃⠰⠁⠃'),
    (mn(u'2') + X, u'⠼⠃⠭'),
    (mn(u'3') + PLUS + mn(u'7'), u'⠼⠉⠐⠖⠼⠛'),
    (mn(u'12') + u'<mn mathvariant="bold">3</mn>' + mn(u'45'), u'⠼⠁⠃⠘⠆⠼⠉⠙⠑'),
    # A repeating digit with its dot or bar goes on with the number.
    (mn(u'0.') + u'<mover>%s<mo>˙</mo></mover>' % mn(u'3'), u'⠼⠚⠲⠉⠘⠲'),
    (mn(u'0.1') + u'<mover>%s<mo>¯</mo></mover>' % mn(u'6'), u'⠼⠚⠲⠁⠋⠱'),
    # Grade 1: a letter standing alone, one symbol or a word of them, a
    # passage.
    (X, u'⠰⠭'),
    (mi(u'a'), u'⠁'),
    (Y + EQUALS + X + PLUS + mn(u'6'), u'⠰⠽⠀⠐⠶⠀⠭⠐⠖⠼⠋'),
    (mo(u'(') + N + EQUALS + mn(u'8') + mo(u')'), u'⠐⠣⠰⠝⠀⠐⠶⠀⠼⠓⠐⠜'),
    (sup(X, TWO) + PLUS + ONE, u'⠭⠰⠔⠼⠃⠐⠖⠼⠁'),
    (sup(X, row(mn(u'3'), mi(u'z'))), u'⠰⠰⠭⠔⠣⠼⠉⠵⠜'),
    (mi(u'q') + EQUALS + u'<mroot>%s%s</mroot>' % (row(sup(X, mn(u'3')), PLUS, sup(Y, mn(u'3'))),
                                                    mn(u'3')),
     u'⠰⠰⠰⠟⠀⠐⠶⠀⠩⠔⠼⠉⠭⠔⠼⠉⠐⠖⠽⠔⠼⠉⠬⠰⠄'),
    (mn(u'2') + mi(u'cos') + mn(u'3') + Y, u'⠼⠃⠰⠉⠕⠎⠼⠉⠽'),
    # After a numeral, the rest of its symbols-sequence is in grade 1: no
    # indicator for a script after a letter, a bracket or a root's digits.
    (mn(u'3') + sup(X, TWO), u'⠼⠉⠭⠔⠼⠃'),
    (mn(u'4') + sup(mi(u'd'), mn(u'9')), u'⠼⠙⠰⠙⠔⠼⠊'),
    (sup(row(mo(u'('), X, PLUS, ONE, mo(u')')), TWO), u'⠐⠣⠭⠐⠖⠼⠁⠐⠜⠔⠼⠃'),
    (u'<msqrt>%s</msqrt>' % TWO, u'⠰⠩⠼⠃⠬'),
    (sup(X, TWO) + PLUS + sup(Y, TWO), u'⠭⠰⠔⠼⠃⠐⠖⠽⠔⠼⠃'),
    (mn(u'2') + mo(u':') + mn(u'4'), u'⠼⠃⠒⠼⠙'),
    # Capitals: a letter, a word of capitals across letters.
    (mi(u'ABCD'), u'⠠⠠⠁⠃⠉⠙'),
    (frac(mi(u'C') + mi(u'D'), mi(u'D')), u'⠰⠰⠷⠠⠠⠉⠙⠨⠌⠠⠙⠾'),
    # A letter of its own with scripts is no part of a word of capitals,
    # nor is a capital that follows one.
    (u'<mi mathvariant="normal">N</mi>' + sub(u'<mi mathvariant="normal">H</mi>', mn(u'3')),
     u'⠠⠝⠠⠓⠰⠢⠼⠉'),
    (sub(mi(u'CO'), TWO), u'⠠⠠⠉⠕⠰⠢⠼⠃'),
    (mi(u'Y') + mi(u'log') + X, u'⠰⠠⠽⠀⠇⠕⠛⠀⠰⠭'),
    # Fractions: of digits, general; roots; scripts grouped when they hold
    # more than one item.
    (frac(mn(u'3'), mn(u'4')), u'⠼⠉⠌⠙'),
    (frac(ONE, mn(u'10') + mo(u',') + mn(u'000')), u'⠼⠁⠌⠁⠚⠂⠚⠚⠚'),
    (u'<msqrt><mrow/></msqrt>', u'⠰⠰⠩⠬'),
    (sup(X, mn(u'⅔')), u'⠭⠰⠔⠼⠃⠌⠉'),
    (sup(mi(u'e'), row(mo(u'('), sup(Y, TWO), mo(u')'))), u'⠰⠰⠑⠔⠐⠣⠽⠔⠼⠃⠐⠜'),
    (sup(mi(u'a'), row(mo(u'-'), mn(u'3'), mi(u'c'))), u'⠰⠰⠁⠔⠣⠐⠤⠼⠉⠰⠉⠜'),
    (u'<mover>%s<mo>¯</mo></mover>' % sup(X, Y), u'⠰⠰⠣⠭⠔⠽⠜⠱'),
    (u'<mover>%s<mo>˙</mo></mover>' % X, u'⠭⠘⠲'),
    # Function names in contracted braille; words of text.
    (mi(u'sin') + mi(u'θ'), u'⠎⠔⠨⠹'),
    (X + mi(u'sin') + mn(u'60'), u'⠰⠭⠀⠎⠔⠼⠋⠚'),
    (mi(u'argument') + mo(u'\u2061') + mo(u'(') + mi(u'g') + mo(u')'), u'⠜⠛⠥⠰⠞⠐⠣⠛⠐⠜'),
    (u'<mtext>error </mtext>' + mi(u'erf'), u'⠻⠗⠕⠗⠀⠻⠋'),
    (u'<mtext>Let </mtext>' + X + u'<mtext> be one.</mtext>', u'⠠⠇⠑⠞⠀⠰⠭⠀⠆⠀⠐⠕⠲'),
    # Signs: prefixes, comparison signs spaced, blanks kept.
    (mo(u'~') + mi(u'p'), u'⠈⠔⠏'),
    (mo(u'∀') + Y + mo(u'∈') + mi(u'Y'), u'⠰⠰⠰⠘⠁⠽⠀⠘⠑⠀⠠⠽⠰⠄'),
    (mn(u'234') + u'<mtext>&#xA0;</mtext>' + mn(u'567'), u'⠼⠃⠉⠙⠀⠼⠑⠋⠛'),
    # A comparison sign in a limit or a script is unspaced, as printed.
    (u'<munderover><mo>∑</mo>%s%s</munderover>' % (row(mi(u'i'), EQUALS, ONE), N) + mi(u'i'),
     u'⠠⠨⠎⠨⠢⠰⠣⠊⠐⠶⠼⠁⠜⠨⠔⠝⠊'),
    (sub(X, row(mi(u'i'), EQUALS, ONE)) + EQUALS + TWO, u'⠰⠰⠭⠢⠣⠊⠐⠶⠼⠁⠜⠀⠐⠶⠀⠼⠃'),
    (mn(u'4') + PLUS + mn(u'5') + EQUALS + mo(u'?'), u'⠼⠙⠐⠖⠼⠑⠀⠐⠶⠀⠰⠦'),
    (u'<mover>%s<mo>―</mo></mover>' % mi(u'z'), u'⠵⠰⠱'),
    (u'<mtext>the "odd" ones</mtext>', u'⠮⠀⠘⠦⠕⠙⠙⠘⠴⠀⠐⠕⠎'),
]


# More formulas of each code's rules, in ASCII braille: code, name, cells,
# the content of the math element.
RULES = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'braille_rules.tsv')


def rules_table():
    with io.open(RULES, encoding='utf-8') as source:
        rows = [line.rstrip(u'\n').split(u'\t') for line in source
                if line.strip() and not line.startswith(u'#')]
    return [(code, name, from_ascii_braille(brf), formula) for code, name, brf, formula in rows]


class CodesTest(unittest.TestCase):
    """Each code's rules on the formulas that show them."""

    def test_rules_table(self):
        wrong = []
        for code, name, expected, formula in rules_table():
            got, warnings = braille(code, formula)
            if (got, warnings) != (expected, []):
                wrong.append(u'%s %s: %s, not %s %s' % (code, name, ascii_braille(got),
                                                        ascii_braille(expected), warnings))
        self.assertEqual(wrong, [])

    def check(self, code, table):
        for formula, expected in table:
            got, warnings = braille(code, formula)
            self.assertEqual((got, warnings), (expected, []), formula)

    def test_nemeth(self):
        self.check('nemeth', NEMETH)

    def test_ueb(self):
        self.check('ueb', UEB)

    def test_a_limit_name_in_mi_is_written_as_in_mo(self):
        below = row(X, mo(u'→'), mn(u'0'))
        for code in ('nemeth', 'ueb'):
            written = [braille(code, u'<munder>%s%s</munder>' % (name, below) + mi(u'f'))
                       for name in (mi(u'lim'), mo(u'lim'))]
            self.assertEqual(written[0], written[1])
            self.assertEqual(written[0][1], [])

    def test_styled_letters_beyond_the_first_plane(self):
        # A narrow interpreter holds them as two surrogates: one letter all
        # the same.
        for code, expected in (('nemeth', u'⠸⠰⠭⠸⠰⠽'), ('ueb', u'⠘⠂⠭⠽')):
            self.assertEqual(braille(code, mi(u'\U0001D431') + mi(u'\U0001D432'))[0], expected)

    def test_what_has_no_rule_is_written_with_a_warning(self):
        # A construct without a rule: its parts one after another. A
        # character without braille: the full cell. Nothing is dropped.
        for code in ('nemeth', 'ueb'):
            got, warnings = braille(code, u'<menclose notation="zigzag">%s</menclose>'
                                    % (X + PLUS + Y))
            self.assertEqual(got, braille(code, X + PLUS + Y)[0])
            self.assertEqual(warnings, [u'no braille rule for menclose: its parts are written '
                                        u'one after another'])
            got, warnings = braille(code, ONE + mo(u'\u2a0c') + TWO)
            self.assertIn(u'⠿', got)
            self.assertEqual(warnings, [u'no braille for the character U+2A0C: written as ⠿'])

    def test_odd_input_is_written_without_failing(self):
        # Empty and half-made constructs: what shows is written, the rest
        # warned of, and nothing raises.
        for code in ('nemeth', 'ueb'):
            for formula, expected in ((u'<mmultiscripts/>' + X, braille(code, X)[0]),
                                      (u'<msqrt/>', {'nemeth': u'⠜⠻', 'ueb': u'⠰⠰⠩⠬'}[code])):
                self.assertEqual(braille(code, formula), (expected, []), formula)
            got, warnings = braille(code, u'<mfrac>%s</mfrac>' % X)
            self.assertEqual(warnings, [u'no braille rule for mfrac: its parts are written one '
                                        u'after another'])

    def test_a_part_of_a_rewritten_tree(self):
        # The braille of a subtree, as exploring shows the current part.
        code = Code.load('nemeth')
        (element,) = mathml.parse(u'<math>%s</math>' % (X + EQUALS + frac(ONE, TWO)))
        tree = code.rewritten(element)
        parts = [node for node in tree.getChildren()]
        self.assertEqual([code.part(node)[0] for node in parts], [u'⠰⠭', u'⠨⠅', u'⠹⠂⠌⠆⠼'])
        self.assertEqual(code.part(tree)[0], u'⠭⠀⠨⠅⠀⠹⠂⠌⠆⠼')
        # A part of the normalised formula, as the speech's front end makes it.
        formula = mathml.normalised(element)
        self.assertEqual([code.fragment(node)[0] for node in formula.children],
                         [u'⠰⠭', u'⠨⠅', u'⠹⠂⠌⠆⠼'])

    def test_deep_nesting(self):
        depth = 400
        formula = u'<msqrt>' * depth + X + u'</msqrt>' * depth
        got = braille('nemeth', formula)[0]
        self.assertTrue(got.startswith(u'⠜⠨⠜⠨⠨⠜'))
        self.assertTrue(got.endswith(u'⠨⠨⠻⠨⠻⠻'))
        # One symbols-sequence with many signs of grade 1: the word indicator.
        got = braille('ueb', formula)[0]
        self.assertEqual(got, u'⠰⠰' + u'⠩' * depth + u'⠰⠭' [1:] + u'⠬' * depth)


# Characters that the speech names (by hand, as an entity of MathML, or in
# the blocks of Greek, letterlike symbols, arrows and mathematical
# operators) and that braille writes as the unknown cell, each group for its
# reason. A character taken off a list here has been given braille; one put
# on it has lost it.
WITHOUT_BRAILLE = (
    # Signs of literary writing, accents written alone, letters of Latin
    # beyond English: no symbols of formulas.
    u'`¡¤¦ª«®´¸º»¿ÆØßæøƛ˘˚˛˝\u0311'
    # Greek letters with accents and breathings, archaic and Coptic
    # letters, Greek numeral signs, lunate and reversed sigmas.
    u'ͰͱͲͳʹ͵Ͷͷͺͻͼͽ΄΅ΆΈΉΊΌΎΏΐΪΫάέήίΰϊϋόύώϏϒϓϔϗϘϙϚϛϜϝϞϟϠϡϢϣϤϥϦϧϨϩϪϫϬϭϮϯϲϳϴ϶ϷϸϹϺϻϼϽϾϿ'
    # Dashes, low quotes, the double dagger, reversed primes, the tie, and
    # long lines drawn through a sign, whose negation each code writes with
    # the sign it negates.
    u'‒‗‚„‡‥‱‵‶‷‹›⁀⁁⁃⁏\u20d2\u20e5'
    # Letterlike symbols of commerce, units, liturgy and the turned letters.
    u'℀℁℄℅℆ℇ℈℔№℗℞℟℠℡™℣℥℧℩℮Ⅎℹ℺℻ℼℽℾℿ⅀⅁⅂⅃⅄⅊⅋⅌⅍ⅎ⅏⅟↉'
    # Arrows of other shapes: waved, hooked, looped, with tails, bars or
    # strokes, paired, dashed, white, open-headed, circling, and
    # equilibrium arrows, whose braille the codes leave to transcribers.
    u'↜↝↟↡↢↣↥↧↨↩↪↫↬↭↯↰↱↲↳↴↵↶↷↸↹↺↻↾↿⇂⇃⇄⇅⇆⇇⇈⇉⇊⇋⇌⇚⇛⇜⇝⇞⇟⇠⇡⇢⇣⇤⇥⇦⇧⇨⇩⇪⇫⇬⇭⇮⇯⇰⇱⇲⇳⇴⇵⇶⇷⇸⇹⇺⇻⇼⇽⇾⇿'
    # Operators and relations of specialised fields: lattices, orders,
    # semidirect products, normal subgroups, logic gates, the dotted and
    # curly forms, and the relations of two signs one over the other.
    u'∁∎∔∟∢∯∰∱∲∳∸∹∺∻∽∾∿≀≂≆≊≋≌≍≎≏≐≑≒≓≖≗≘≙≚≛≜≞≟≣≨≩≬≭≲≳≴≵≶≷≸≹≼≽≾≿⊌⊍⊎⊏⊐⊑⊒⊓⊔⊣⊦⊩⊪⊫⊮⊯⊰⊱⊲⊳⊴⊵⊶⊷'
    u'⊸⊹⊺⊻⊼⊽⊾⋄⋇⋈⋉⋊⋋⋌⋍⋎⋏⋐⋑⋒⋓⋔⋕⋖⋗⋘⋙⋚⋛⋜⋝⋞⋟⋠⋡⋢⋣⋤⋥⋦⋧⋨⋩⋪⋫⋬⋭⋰⋲⋳⋴⋵⋶⋷⋸⋹⋺⋻⋼⋽⋾⋿'
    # Technical and geometric shapes, box drawing, pictures, and brackets
    # of other shapes.
    u'⌀⌅⌆⌌⌍⌎⌏⌐⌓⌕⌖⌜⌝⌞⌟⌣⌭⌮⌶⌽⌿⍼⎰⎱⎶⏝⏢⏧␣Ⓢ─│┌┐└┘├┤┬┴┼═║╒╓╔╕╖╗╘╙╚╛╜╝╞╟╠╡╢╣╤╥╦╧╨╩╪╫╬▀▄█░▒▓■▪▫▮'
    u'▱▴▷▸▹▽▾▿◁◂◃◊●◬◸◹◺◻◼★☆☎♀♂♠♣♥♦♪♭♮♯✓✗✠✶❘❲❳⟈⟉⟦⟧⟪⟫⟬⟭⟿'
    # The supplemental arrows, brackets and operators.
    u'⤂⤃⤄⤅⤌⤍⤎⤏⤐⤑⤒⤓⤖⤙⤚⤛⤜⤝⤞⤟⤠⤣⤤⤥⤦⤧⤨⤩⤪⤳⤵⤶⤷⤸⤹⤼⤽⥂⥄⥅⥈⥉⥊⥋⥎⥏⥐⥑⥒⥓⥔⥕⥖⥗⥘⥙⥚⥛⥜⥝⥞⥟⥠⥡⥢⥣⥤⥥⥦⥧⥨⥩⥪⥫⥬⥭⥮⥯⥰⥱'
    u'⥲⥳⥴⥵⥶⥸⥹⥻⥼⥽⥾⥿⦅⦆⦋⦌⦍⦎⦏⦐⦑⦒⦓⦔⦕⦖⦚⦜⦝⦤⦥⦦⦧⦨⦩⦪⦫⦬⦭⦮⦯⦰⦱⦲⦳⦴⦵⦶⦷⦹⦻⦼⦾⦿⧀⧁⧂⧃⧄⧅⧉⧍⧎⧏⧐⧜⧝⧞⧣⧤⧥⧫⧴⧶⨄⨆⨌⨍⨐⨑'
    u'⨒⨓⨔⨕⨖⨗⨢⨣⨤⨥⨦⨧⨩⨪⨭⨮⨰⨱⨳⨴⨵⨶⨷⨸⨹⨺⨻⨼⨿⩀⩂⩃⩄⩅⩆⩇⩈⩉⩊⩋⩌⩍⩐⩓⩔⩕⩖⩗⩘⩚⩛⩜⩝⩟⩦⩪⩭⩮⩯⩰⩱⩲⩳⩴⩵⩷⩸⩹⩺⩻⩼⩿⪀⪁⪂⪃⪄⪅⪆⪇'
    u'⪈⪉⪊⪋⪌⪍⪎⪏⪐⪑⪒⪓⪔⪕⪖⪗⪘⪙⪚⪝⪞⪟⪠⪡⪢⪤⪥⪦⪧⪨⪩⪪⪫⪬⪭⪮⪯⪰⪳⪴⪵⪶⪷⪸⪹⪺⪻⪼⪽⪾⪿⫀⫁⫂⫃⫄⫅⫆⫇⫈⫋⫌⫏⫐⫑⫒⫓⫔⫕⫖⫗⫘⫙⫚⫛⫤⫦⫧⫨⫩'
    u'⫫⫬⫭⫮⫯⫰⫱⫲⫳⫽'
)
# And in one code only: Nemeth has no ring above a letter (the angstrom
# sign) and no negation after a sign that has no negated form of its own.
NEMETH_WITHOUT_BRAILLE = u'\u00c5\u0338\u212b'
# UEB has no arrows with two heads or a bar at the tail, no harpoons, no
# signs of precedence, circled or boxed operators, nor the arc.
UEB_WITHOUT_BRAILLE = u'↕↞↠↤↼↽⇀⇁⇕≝≺≻⊀⊁⊚⊛⊜⊝⊞⊟⊠⊡⌒⌢⏜'
# The blocks whose characters the speech knows by their Unicode names.
NAMED_BLOCKS = [(0x0370, 0x03FF), (0x2100, 0x214F), (0x2190, 0x21FF), (0x2200, 0x22FF)]


def named_characters():
    """The characters that the speech names, as WITHOUT_BRAILLE says."""
    with io.open(mathml.ENTITIES, encoding='utf-8') as source:
        entities = json.load(source).values()
    found = set(unichr(point) for first, last in NAMED_BLOCKS for point in range(first, last + 1))
    found |= set(key for key in characters.NAMES if len(key) == 1)
    found |= set(value for value in entities
                 if len(value) == 1 and not unicodedata.category(value).startswith('L'))
    return sorted(c for c in found if characters.character_name(c))


class CharactersTest(unittest.TestCase):
    """Braille for the characters that the speech names."""

    def test_characters_without_braille_are_the_listed_ones(self):
        named = named_characters()
        for code, only in (('nemeth', NEMETH_WITHOUT_BRAILLE), ('ueb', UEB_WITHOUT_BRAILLE)):
            missing = []
            for character in named:
                warnings = braille(code, mo(u'&#x%X;' % ord(character)))[1]
                if any(w.startswith(u'no braille for the character') for w in warnings):
                    missing.append(character)
            self.assertEqual(u''.join(missing), u''.join(sorted(WITHOUT_BRAILLE + only)), code)


class CellsTest(unittest.TestCase):
    """Cells by their dots, and North American ASCII braille."""

    def test_dots(self):
        self.assertEqual(cell(u'1346'), u'⠭')
        self.assertEqual(cells(u'3456 1-2 0'), u'⠼⠁⠂⠀')
        self.assertEqual(dots(u'⠿'), u'123456')

    def test_from_ascii_braille(self):
        self.assertEqual(from_ascii_braille(u'#a .k'), u'⠼⠁⠀⠨⠅')
        every = u''.join(unichr(0x2800 + bits) for bits in range(64))
        self.assertEqual(from_ascii_braille(ascii_braille(every)), every)
        self.assertRaises(ValueError, from_ascii_braille, u'|')

    def test_ascii_braille(self):
        pairs = [(u'⠀', u' '), (u'⠁', u'A'), (u'⠂', u'1'), (u'⠼', u'#'), (u'⠿', u'='),
                 (u'⠨', u'.'), (u'⠸', u'_'), (u'⠘', u'^'), (u'⠈', u'@'), (u'⠐', u'"'),
                 (u'⠠', u','), (u'⠰', u';'), (u'⠹', u'?'), (u'⠳', u'\\'), (u'⠻', u']')]
        for unicode_cell, ascii in pairs:
            self.assertEqual(ascii_braille(unicode_cell), ascii)
        every = u''.join(unichr(0x2800 + bits) for bits in range(64))
        self.assertEqual(len(set(ascii_braille(every))), 64)
        self.assertEqual(ascii_braille(u'⠭⠀⠨⠅\n'), u'X .K\n')


class CommandTest(unittest.TestCase, Refusals):
    """--braille and --brf as a user runs them."""

    def test_one_line_a_formula(self):
        document = u'<p><math><mi>x</mi></math> and <math><mn>2</mn></math></p>'
        status, out, err = run('--braille', 'nemeth', document)
        self.assertEqual((status, out, err), (0, u'⠰⠭\n⠼⠆\n', u''))
        status, out, err = run('--braille', 'ueb', '--brf', document)
        self.assertEqual((status, out, err), (0, u';X\n#B\n', u''))

    def test_tex_formulas(self):
        # What blahtexml writes for TeX's cancels, degrees, accents and
        # spaces, as the command reads it.
        require('blahtexml')
        table = [(u'\\cancel{x}+y', u'⠪⠭⠻⠬⠽', u'⠭⠈⠱⠐⠖⠽'),
                 (u'90^\\circ', u'⠼⠔⠴⠘⠨⠡', u'⠼⠊⠚⠘⠚'),
                 (u'\\dot{x}+\\hat{p}', u'⠐⠭⠣⠡⠻⠬⠐⠏⠣⠸⠣⠻', u'⠭⠘⠲⠐⠖⠏⠨⠔⠐⠱'),
                 (u'(x+1)^3=1', u'⠷⠭⠬⠂⠾⠘⠒⠀⠨⠅⠀⠼⠂', u'⠐⠣⠭⠐⠖⠼⠁⠐⠜⠔⠼⠉⠀⠐⠶⠀⠼⠁'),
                 (u'x=1,\\quad y=2', u'⠭⠀⠨⠅⠀⠼⠂⠠⠀⠽⠀⠨⠅⠀⠼⠆', u'⠰⠭⠀⠐⠶⠀⠼⠁⠂⠀⠰⠽⠀⠐⠶⠀⠼⠃'),
                 (u'x_1 2', u'⠭⠂⠐⠆', u'⠭⠰⠢⠼⠁⠼⠃')]
        for column, code in ((1, 'nemeth'), (2, 'ueb')):
            arguments = ['--braille', code]
            for row in table:
                arguments += ['--tex', row[0]]
            self.assertEqual(run(*arguments),
                             (0, u''.join(row[column] + u'\n' for row in table), u''))

    def test_warnings_on_stderr(self):
        # A reference: a Windows interpreter passes arguments in its code page.
        status, out, err = run('--braille', 'ueb', '<math><mi>x</mi><mo>&#x2A0C;</mo></math>')
        self.assertEqual((status, out), (0, u'⠭⠰⠿\n'))
        self.assertEqual(err, u'speak.py: warning: no braille for the character U+2A0C: '
                              u'written as ⠿\n')

    def test_refused(self):
        self.assertRefused(['--braille', 'grade3', '<math><mi>x</mi></math>'],
                           u"argument --braille: invalid choice: 'grade3'")
        self.assertRefused(['--brf', '<math><mi>x</mi></math>'], u'--brf needs --braille')
        for option in (['--wav', 'x.wav'], ['--play'], ['--document'], ['--tree']):
            self.assertRefused(['--braille', 'ueb'] + option + ['x'],
                               u'%s goes with the speech, which --braille does not make'
                               % option[0])
        self.assertRefused(['--braille', 'nemeth', '<math><mspace width="1em"/></math>'],
                           u'the formula is empty')
        self.assertRefused(['--braille', 'nemeth', '<math><mi>x</math>'],
                           u'the MathML text does not parse')


class DatabasesTest(unittest.TestCase):

    def test_files_are_what_the_generators_write(self):
        for generator in (make_nemeth, make_ueb):
            with io.open(generator.DATABASE, encoding='utf-8') as current:
                self.assertEqual(current.read(), serialised(generator.database()),
                                 'run %s' % generator.__file__)


if __name__ == '__main__':
    unittest.main()
