# -*- coding: utf-8 -*-
"""Exploring a formula part by part: what each key says in formulas of every
construct, the moves that go nowhere, every part reached and left again, the
command's scripted keys, the keys of a real terminal (tmux), and the speech
that a new move cuts off."""

import distutils.spawn
import os
import re
import subprocess
import sys
import time
import unittest

from support.reader import (POSIX, ROOT, Directory, Refusals, database, require, run)

# support.reader puts the repository root on sys.path.
from reader import cli, explore, keys, synth
from reader.inputs import mathml, tex

QUADRATIC = r'x = \frac{-b \pm \sqrt{b^2-4ac}}{2a}'
QUADRATIC_SPEECH = (u'x equals the fraction with numerator negative b plus or minus the square '
                    u'root of b squared minus 4 a c, end root and denominator 2 a, end fraction')
QUADRATIC_NUMERATOR = (u'negative b plus or minus the square root of b squared minus 4 a c, '
                       u'end root')
FRACTION = u'part 3: the fraction with numerator %s and denominator 2 a, end fraction' % (
    QUADRATIC_NUMERATOR)


def explorer_of(elements):
    return explore.Explorer.of(cli.speak(elements, database()), database())


def explored(explorer, keys):
    """What the start and each key say."""
    return [explorer.start()] + [explorer.move(key) for key in keys]


# Formulas in TeX, keys, and what each key says (the start left out).
MOVES = [
    # A row of terms, a fraction, a root, a power; Up goes back each level.
    (QUADRATIC, [
        ('down', u'3 parts; part 1: x'),
        ('right', u'part 2: equals'),
        ('right', FRACTION),
        ('down', u'fraction, 2 parts: numerator, denominator; numerator: ' + QUADRATIC_NUMERATOR),
        ('w', u'part 3 of 3, in the numerator of the fraction'),
        ('down', u'4 parts; part 1: negative'),
        ('right', u'part 2: b'), ('right', u'part 3: plus or minus'),
        ('right', u'part 4: the square root of b squared minus 4 a c, end root'),
        ('down', u'square root, 1 part; radicand: b squared minus 4 a c'),
        ('down', u'5 parts; part 1: b squared'),
        ('down', u'square, 1 part; base: b'),
        ('w', u'part 3 of 3, in the numerator of the fraction, part 4 of 4, in the radicand of '
              u'the square root, part 1 of 5, in the base of the square'),
        ('up', u'part 1: b squared'),
        ('up', u'radicand: b squared minus 4 a c'),
        ('up', u'part 4: the square root of b squared minus 4 a c, end root'),
        ('up', u'numerator: ' + QUADRATIC_NUMERATOR),
        ('right', u'denominator: 2 a'),
        ('up', FRACTION),
        ('up', QUADRATIC_SPEECH),
    ]),
    # Moves that go nowhere say so and keep the place.
    (r'\frac{a+b}{c}', [
        ('up', u'no part outside'), ('right', u'no next part'), ('left', u'no previous part'),
        ('down', u'fraction, 2 parts: numerator, denominator; numerator: a plus b'),
        ('left', u'no previous part'),
        ('down', u'3 parts; part 1: a'), ('left', u'no previous part'),
        ('down', u'no part inside'), ('space', u'part 1: a'),
        ('up', u'numerator: a plus b'), ('right', u'denominator: c'),
        ('right', u'no next part'), ('down', u'no part inside'), ('space', u'denominator: c'),
        ('w', u'in the denominator of the fraction'),
        ('home', u'the fraction with numerator a plus b and denominator c, end fraction'),
        ('w', u'the whole formula'),
    ]),
    # Scripts: a text beside a part is a part, the parts of a script in the
    # order they are written.
    (r'x^4', [
        ('down', u'power, 2 parts: base, exponent; base: x'), ('down', u'no part inside'),
        ('right', u'exponent: 4'), ('up', u'x to the fourth power'),
    ]),
    (r'e^{-x^2}', [
        ('down', u'power, 2 parts: base, exponent; base: e'),
        ('right', u'exponent: negative x squared'),
        ('down', u'2 parts; part 1: negative'), ('right', u'part 2: x squared'),
        ('down', u'square, 1 part; base: x'),
        ('w', u'in the exponent of the power, part 2 of 2, in the base of the square'),
    ]),
    (r'x_i^2', [
        ('down', u'square, 1 part; base: x sub i'),
        ('down', u'subscript, 2 parts: base, index; base: x'), ('right', u'index: i'),
        ('w', u'in the base of the square, in the index of the subscript'),
    ]),
    # Roots
    (r'\sqrt[n]{x}', [
        ('down', u'root, 2 parts: radicand, index; radicand: x'), ('right', u'index: n'),
    ]),
    (r'\sqrt[3]{x+1}', [
        ('down', u'cube root, 1 part; radicand: x plus 1'), ('down', u'3 parts; part 1: x'),
    ]),
    # A sum and an integral with limits, called by their operator; the mark
    # of function application before d x says nothing and is no part.
    (r'\sum_{i=1}^{n} i^2', [
        ('down', u'2 parts; part 1: the sum from i equals 1 to n of'),
        ('down', u'sum, 3 parts: operator, lower limit, upper limit; operator: sum'),
        ('right', u'lower limit: i equals 1'), ('down', u'3 parts; part 1: i'),
        ('w', u'part 1 of 2, in the lower limit of the sum, part 1 of 3'),
        ('up', u'lower limit: i equals 1'), ('right', u'upper limit: n'),
        ('up', u'part 1: the sum from i equals 1 to n of'), ('right', u'part 2: i squared'),
    ]),
    (r'\int_0^1 x\,dx', [
        ('down', u'4 parts; part 1: the integral from 0 to 1 of'),
        ('right', u'part 2: x'), ('right', u'part 3: d'), ('right', u'part 4: x'),
        ('right', u'no next part'),
    ]),
    (r'\lim_{x \to 0} \frac{\sin x}{x}', [
        ('down', u'2 parts; part 1: the limit as x approaches 0 of'),
        ('down', u'limit, 3 parts: operator, variable, point; operator: limit'),
        ('right', u'variable: x'), ('right', u'point: 0'),
        ('w', u'part 1 of 2, in the point of the limit'),
    ]),
    # Matrices and cases
    (r'\begin{pmatrix}a&b\\c&d\end{pmatrix}', [
        ('down', u'2 by 2 matrix, 2 parts: row 1, row 2; row 1: a, b'), ('right', u'row 2: c, d'),
        ('down', u'row, 2 parts: column 1, column 2; column 1: c'), ('right', u'column 2: d'),
        ('w', u'in row 2 of the 2 by 2 matrix, in column 2 of the row'),
        ('up', u'row 2: c, d'), ('up', u'the 2 by 2 matrix, row 1: a, b; row 2: c, d, end matrix'),
    ]),
    (r'\begin{pmatrix}1&2&3\end{pmatrix}', [
        ('down', u'row vector, 1 part; row 1: 1, 2, 3'),
        ('down', u'row, 3 parts: column 1 to column 3; column 1: 1'),
    ]),
    (r'|x| = \begin{cases}x & x \ge 0\\ -x & x < 0\end{cases}', [
        ('down', u'3 parts; part 1: the absolute value of x'),
        ('down', u'absolute value, 1 part; contents: x'),
        ('up', u'part 1: the absolute value of x'), ('right', u'part 2: equals'),
        ('right', u'part 3: 2 cases: case 1, x if x is greater than or equal to 0; case 2, '
                  u'negative x if x is less than 0, end cases'),
        ('down', u'2 cases, 2 parts: case 1, case 2; case 1: x if x is greater than or equal to 0'),
        ('right', u'case 2: negative x if x is less than 0'),
        ('down', u'case, 2 parts: value, condition; value: negative x'),
        ('right', u'condition: if x is less than 0'),
        ('w', u'part 3 of 3, in case 2 of the 2 cases, in the condition of the case'),
    ]),
    # Function arguments
    (r'\sin(x+y)', [
        ('down', u'function, 2 parts: name, argument; name: sine'),
        ('right', u'argument: x plus y'), ('down', u'3 parts; part 1: x'),
        ('w', u'in the argument of the function, part 1 of 3'),
    ]),
    (r'f(x) = \log_2 x', [
        ('down', u'3 parts; part 1: f of x'),
        ('down', u'function, 2 parts: name, argument; name: f'), ('right', u'argument: x'),
        ('up', u'part 1: f of x'), ('right', u'part 2: equals'), ('right', u'part 3: log base 2 of x'),
        ('down', u'function, 2 parts: name, argument; name: log base 2'),
        ('down', u'logarithm, 2 parts: name, base; name: log'), ('right', u'base: 2'),
    ]),
]


class MovesTest(unittest.TestCase):
    """What each key says, construct by construct."""

    longMessage = True

    def test_moves(self):
        require('blahtexml')
        for formula, steps in MOVES:
            explorer = explorer_of([tex.to_mathml(formula)])
            said = explored(explorer, [key for key, _ in steps])[1:]
            for (key, expected), line in zip(steps, said):
                self.assertEqual(line, expected, (formula, key))

    def test_the_start_is_the_whole_formula(self):
        require('blahtexml')
        explorer = explorer_of([tex.to_mathml(QUADRATIC)])
        self.assertEqual(explorer.start(), QUADRATIC_SPEECH)
        self.assertEqual(explorer.subtree().value, 'math')

    def test_keys_of_the_terminal_are_the_same_moves(self):
        require('blahtexml')
        pairs = [('enter', 'down'), ('backspace', 'up')]
        for alias, key in pairs:
            first, second = (explorer_of([tex.to_mathml(QUADRATIC)]) for _ in range(2))
            keys_pressed = ['down', 'right', 'right']
            self.assertEqual(explored(first, keys_pressed + [alias, alias]),
                             explored(second, keys_pressed + [key, key]))
        self.assertIsNone(explorer_of([tex.to_mathml(u'x')]).move('q'))

    def test_several_formulas_are_parts_of_the_whole(self):
        document = (u'<div><math><mi>x</mi></math><p>and</p>'
                    u'<math><mfrac><mi>a</mi><mi>b</mi></mfrac></math></div>')
        explorer = explorer_of(mathml.parse(document))
        self.assertEqual(explored(explorer, ['down', 'down', 'right', 'down', 'right', 'w']), [
            u'2 formulas', u'2 formulas, 2 parts: formula 1, formula 2; formula 1: x',
            u'no part inside', u'formula 2: a over b',
            u'fraction, 2 parts: numerator, denominator; numerator: a',
            u'denominator: b', u'in formula 2 of the 2 formulas, in the denominator of the fraction'])
        self.assertIsNone(explorer.home() and explorer.subtree())


# Formulas whose every part is visited: constructs in rows in constructs.
EVERY_PART = [
    QUADRATIC,
    r'\sum_{k=0}^{\infty} \frac{x^k}{k!} = e^x',
    r'\int_{-\infty}^{\infty} e^{-x^2}\,dx = \sqrt{\pi}',
    r'\det\begin{bmatrix}a & b\\ c & d\end{bmatrix} = ad - bc',
    r'f(x) = \begin{cases} x^2 & x < 0 \\ \sqrt{x} & \text{otherwise} \end{cases}',
    r'\lim_{n\to\infty} \left(1 + \frac{1}{n}\right)^n = e',
    r'\left\| \vec{v} \right\|_2 = \sqrt{v_1^2 + v_2^2 + \cdots + v_n^2}',
    r'\{ x \in \mathbb{R} \mid x^2 < 2 \}',
]


class EveryPartTest(unittest.TestCase):
    """Every part is reached by Down and Right, Up goes back to the part that
    holds it, and the parts of a row say what the row says."""

    longMessage = True

    def test_every_part_is_reached_and_left(self):
        require('blahtexml')
        for formula in EVERY_PART:
            explorer = explorer_of([tex.to_mathml(formula)])
            self.walk(explorer, formula)
            self.assertEqual(explorer.again(), explorer.start(), formula)

    def walk(self, explorer, formula):
        """Visits every part below the current one, depth first, with keys
        only, and comes back to it."""
        entered = []
        while True:
            here = explorer.again()
            line = explorer.down()
            if line != explore.NO_PART_INSIDE:
                entered.append(here)
                self.assertTrue(line.endswith(u'; ' + explorer.again()), (formula, line))
                self.check_row(explorer.place.parent, formula)
                continue
            while explorer.next() == explore.NO_NEXT_PART:
                if not entered:
                    return
                self.assertEqual(explorer.up(), entered.pop(), formula)
            self.assertNotIn(u'$', explorer.again(), formula)

    def check_row(self, part, formula):
        if part.names is None:
            said = [explore.speech(each) for each in part.parts]
            self.assertEqual(u' '.join(said), explore.speech(part), formula)


if __name__ == '__main__':
    unittest.main()
