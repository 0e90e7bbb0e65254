# -*- coding: utf-8 -*-
"""Nothing lost without a word: each construct said by its name, every
character by a name a reader uses, and what the reader cannot say told on
stderr."""

import io
import json
import re
import unicodedata
import unittest

from support.reader import require, run, spoken, spoken_tex, with_warnings
from test_reader_speech import FORMULAS

# support.reader puts the repository root on sys.path.
from reader.inputs import mathml

# Readings that were lost or wrong, each as a listener should hear it:
# MathML (a text that starts with "<") or TeX.
READINGS = [
    # A number with its sign, or with its digits grouped in threes, is one
    # number.
    (u'<math><mn>-5</mn></math>', u'negative 5'),
    (u'<math><mi>x</mi><mo>=</mo><mn>&minus;5</mn></math>', u'x equals negative 5'),
    (u'<math><msup><mi>x</mi><mn>-2</mn></msup></math>', u'x to the negative second power'),
    (u'<math><mn>1,000</mn><mo>+</mo><mn>2&#x2009;500&#x2009;000.5</mn></math>',
     u'1000 plus 2500000 point 5'),
    (r'1{,}000{,}000 - 1', u'1000000 minus 1'),
    (r'2\,500 \times 3', u'2500 times 3'),
    (r'(1,500)', u'open paren 1 comma 500 close paren'),
    (u'<math><mfrac><mn>1</mn><mrow><mn>10</mn><mo>,</mo><mn>000</mn></mrow></mfrac></math>',
     u'1 over 10000'),
    (u'<math><mn>3,14</mn></math>', u'3 comma 14'),
    # Decimals too: after grouped digits, and in threes themselves.
    (r'1\,234.5 + 1{,}234.5', u'1234 point 5 plus 1234 point 5'),
    (r'0.123\,45', u'0 point 1 2 3 4 5'),
    (u'<math><mn>3.141 592</mn></math>', u'3 point 1 4 1 5 9 2'),
    # A vulgar fraction is the fraction, after its whole number a mixed
    # number.
    (u'<math><mn>2\u00bd</mn><mo>-</mo><mn>\u215e</mn></math>',
     u'2 and one half minus seven eighths'),
    (u'3\u00bd - 1\u00bc', u'3 and one half minus 1 and one fourth'),
    # Enclosures by their notation; a radical is the root. The end is said
    # where the content is more than one symbol.
    (u'<math><menclose notation="radical"><mi>y</mi></menclose></math>',
     u'the square root of y'),
    (u'<math><menclose notation="radical"><mi>y</mi><mo>+</mo><mn>1</mn></menclose></math>',
     u'the square root of y plus 1, end root'),
    (r'\boxed{x = 2}', u'boxed x equals 2, end box'),
    (r'\boxed{x} = 2', u'boxed x equals 2'),
    (r'\frac{\cancel{2} x}{\cancel{2}}',
     u'the fraction with numerator crossed out 2 x and denominator crossed out 2, end fraction'),
    (r'\bcancel{a+b} + \xcancel{c}', u'crossed out a plus b, end crossed out plus crossed out c'),
    (u'<math><mn>3</mn><menclose notation="longdiv"><mn>435</mn></menclose></math>',
     u'long division by 3 of 435'),
    (u'<math><menclose><mi>x</mi><mo>-</mo><mn>1</mn></menclose></math>',
     u'long division of x minus 1, end long division'),
    (u'<math><menclose notation="circle"><mn>7</mn></menclose></math>', u'circled 7'),
    (u'<math><menclose notation="roundedbox"><mi>a</mi></menclose></math>', u'rounded box a'),
    (u'<math><menclose notation="horizontalstrike verticalstrike"><mi>a</mi></menclose></math>',
     u'crossed out a'),
    (u'<math><menclose notation="top bottom left right"><mi>a</mi></menclose></math>',
     u'boxed a'),
    (u'<math><menclose notation="circle box"><mi>a</mi></menclose></math>',
     u'circled boxed a, end circle'),
    (u'<math><msub><mi>a</mi><menclose notation="actuarial"><mi>n</mi></menclose></msub>'
     u'</math>', u'a sub actuarial n, end subscript'),
    (u'<math><menclose notation="phasorangle"><mn>30</mn></menclose></math>',
     u'phasor angle 30'),
    (u'<math><menclose notation="madruwb"><mn>5</mn></menclose></math>', u'Arabic factorial 5'),
    (u'<math><menclose notation="top"><mi>z</mi></menclose><mo>,</mo>'
     u'<menclose notation="bottom"><mi>z</mi></menclose><mo>,</mo>'
     u'<menclose notation="left"><mi>z</mi></menclose><mo>,</mo>'
     u'<menclose notation="right"><mi>z</mi></menclose></math>',
     u'line over z comma line under z comma line at the left of z comma line at the right of z'),
    (u'<math><menclose notation="updiagonalarrow"><mi>x</mi><mo>+</mo><mi>y</mi></menclose>'
     u'</math>', u'north-east arrow through x plus y, end arrow'),
    # Scripts before a base, and tensor indices, each said by its place.
    (r'{}^{14}_{6}C', u'capital C with pre-subscript 6 and pre-superscript 14'),
    (u'<math><mmultiscripts><mi>C</mi><mprescripts/><mn>6</mn><mn>14</mn></mmultiscripts>'
     u'<mo>+</mo><mi>x</mi></math>',
     u'capital C with pre-subscript 6 and pre-superscript 14 plus x'),
    (r'{}_{n}C_{k}', u'capital C with pre-subscript n and subscript k'),
    (r'R^{i}{}_{jk} = 0', u'capital R with superscript i and subscript j k, end subscript '
                         u'equals 0'),
    (r'a_i {}^{14}C', u'a sub i capital C with pre-superscript 14'),
    (u'<math><mmultiscripts><mi>R</mi><none/><mi>i</mi><mi>j</mi><none/><mrow><mi>k</mi>'
     u'<mo>+</mo><mn>1</mn></mrow><none/></mmultiscripts></math>',
     u'capital R with superscript i, subscript j and subscript k plus 1, end subscript'),
    (u'<math><mmultiscripts><mi>x</mi><mi>i</mi><mn>2</mn></mmultiscripts></math>',
     u'x sub i squared'),
    # A table that no bracket encloses is lines, or a table: a vector or a
    # matrix only in brackets. A row's label is said with it.
    (u'<math><mtable><mtr><mtd><mi>x</mi><mo>=</mo><mn>1</mn></mtd></mtr><mtr><mtd><mi>y</mi>'
     u'<mo>=</mo><mn>2</mn></mtd></mtr></mtable></math>',
     u'2 lines: line 1, x equals 1; line 2, y equals 2, end lines'),
    (r'\begin{matrix} x \\ y \end{matrix}', u'2 lines: line 1, x; line 2, y, end lines'),
    (r'\begin{matrix} a & b \\ c & d \end{matrix}',
     u'the 2 by 2 table, row 1: a, b; row 2: c, d, end table'),
    (r'\sum_{\substack{i<n\\j<m}} a_{ij}',
     u'the sum over 2 lines: line 1, i is less than n; line 2, j is less than m, end lines of '
     u'a sub i j, end subscript'),
    (u'<math><mtable><mlabeledtr><mtd><mtext>(1)</mtext></mtd><mtd><mi>x</mi></mtd><mtd>'
     u'<mo>=</mo><mn>1</mn></mtd></mlabeledtr><mtr><mtd><mi>y</mi></mtd><mtd><mo>=</mo><mn>2</mn>'
     u'</mtd></mtr></mtable></math>',
     u'2 lines: line 1, x equals 1, labeled open paren 1 close paren; line 2, y equals 2, '
     u'end lines'),
    # A mark over points said as geometry says it; over other letters it
    # stays an accent.
    (r'\overleftrightarrow{AB} \parallel \overline{CD}',
     u'line capital A capital B is parallel to segment capital C capital D'),
    (r'\overline{AB} = 5', u'segment capital A capital B equals 5'),
    (r'\overline{xy}', u'bar over x y, end bar'),
    # A segment, a line and a vector join two points: over three letters the
    # mark is an accent, and a letter after two points stays apart.
    (r'\overline{ABC} \neq \overline{AB}C', u'bar over capital A capital B capital C, end bar is '
                                            u'not equal to segment capital A capital B capital C'),
    (r'\overrightarrow{AB} + \overrightarrow{BC} = \overrightarrow{AC}',
     u'vector capital A capital B plus vector capital B capital C equals vector capital A '
     u'capital C'),
    (u'<math><mover><mrow><mi>A</mi><mi>B</mi><mi>C</mi></mrow><mo>&#x2322;</mo></mover></math>',
     u'arc capital A capital B capital C'),
    (r'\overleftrightarrow{x+y}',
     u'left right arrow over x plus y, end left right arrow'),
    (r'\overleftarrow{x}', u'x with left arrow'),
    # The bar inside a probability or an expectation is "given".
    (r'P(B|A) P(A)', u'capital P of capital B given capital A capital P of capital A'),
    (r'E[X \mid Y]', u'capital E of capital X given capital Y'),
    (r'\Pr(X > 1 | Y = 0)', u'probability of open paren capital X is greater than 1 given '
                            u'capital Y equals 0 close paren'),
    (r'\mathbb{E}[X|Y]', u'double-struck capital E of capital X given capital Y'),
    (r'f(a|b)', u'f of open paren a vertical bar b close paren'),
    (r'p(x \mid \theta)', u'p of x given theta'),
    # An arrow with its label, and the complement as a superscript.
    (r'A \xrightarrow{f} B \xrightarrow{g \circ f} C',
     u'capital A right arrow with f above capital B right arrow with g composed with f above, '
     u'end arrow capital C'),
    (r'A^\complement \cap B', u'capital A complement intersection capital B'),
    (r'T: V \to W, \ \varphi: G \to H',
     u'capital T from capital V to capital W comma phi from capital G to capital H'),
    # A function's argument without parentheses goes on; with them, and an
    # operand after, the parentheses are said.
    (r'\sin x y', u'sine of x y'),
    (r'\sin(x) y', u'sine of open paren x close paren y'),
    (r'\sin(x) y^2', u'sine of open paren x close paren y squared'),
    # A bar of its own with scripts, and brackets with both: evaluated there.
    (r'\frac{dy}{dx}\bigg|_{x=0}', u'the derivative of y with respect to x evaluated at x equals 0'),
    (r'\left. u^2 \right|_{0}^{1} = \left[ \frac{u^3}{3} \right]_{a}^{b}',
     u'u squared evaluated from 0 to 1 equals open bracket the fraction with numerator u cubed '
     u'and denominator 3, end fraction close bracket evaluated from a to b'),
    # Brackets and bars with a subscript and a superscript pair as any do.
    (r'\|v\|_2^2 + |w|_i^3', u'the 2 norm of v squared plus the absolute value of w sub i, '
                            u'end subscript cubed'),
    (r'\frac{\partial^2 g}{\partial s\,\partial t}',
     u'the second partial derivative of g with respect to s and t'),
    # A brace with its label closes once.
    (r'\overbrace{a+b}^{k} + 1', u'over brace a plus b with k above, end over brace plus 1'),
    # TeX pasted with characters beyond ASCII, those blahtexml takes and those
    # it refuses outside text, each the token it is.
    (u'x \u2264 \u00bd', u'x is less than or equal to one half'),
    (u'5\\,\u00b5m', u'5 micro m'),
    (u'x \u2192 \u221e', u'x tends to infinity'),
    (u'\\frac{\u2202u}{\u2202t}', u'the partial derivative of u with respect to t'),
    (u'20\u00b0C', u'20 degrees capital C'),
    (u'\u03b1 + \\text{caf\u00e9} = \\mathrm{\u00e9}', u'alpha plus caf\u00e9 equals e acute'),
    (u'x\u2099 + y\u2080', u'x sub n plus y sub 0'),
    (r'\mathbb{1}_A', u'double-struck 1 sub capital A'),
    (u'e^{i(kx \u2212 \u03c9t)}',
     u'e raised to the i open paren k x minus omega t close paren, end exponent'),
    (u'\u221a2 \u2248 1.414, \u2207\u00b7B = 0',
     u'the square root of 2 is approximately equal to 1 point 4 1 4 comma del dot capital B '
     u'equals 0'),
    # Relations of logic, order and sets, and their negations, by the verbs
    # a reader says.
    (r'\Gamma \vdash \varphi \implies \Gamma \models \varphi',
     u'capital gamma proves phi implies capital gamma models phi'),
    (r'A \nsubseteq B \Rightarrow x \notin B', u'capital A is not contained in or equal to '
                                               u'capital B implies x is not an element of capital B'),
    (r'a \nleq b', u'a is not less than or equal to b'),
    (r'x \preceq y \prec z', u'x precedes or equals y precedes z'),
    (r'\triangle ABC \ncong \triangle DEF',
     u'triangle capital A capital B capital C is not congruent to triangle capital D capital E '
     u'capital F'),
    (r'a \not\equiv b', u'a is not equivalent to b'),
    (u'<math><mi>x</mi><mo>&#x2254;</mo><mn>1</mn><mo>,</mo><mi>y</mi><mo>&#x225C;</mo><mn>2</mn>'
     u'</math>', u'x colon equals 1 comma y is defined as 2'),
    # Commands of LaTeX's packages that blahtexml lacks, given as what it
    # knows; a script after a space is the script of what the space follows.
    (r'\begin{gathered} x = 1 \\ y = x + 1 \end{gathered}',
     u'2 lines: line 1, x equals 1; line 2, y equals x plus 1, end lines'),
    (r'\begin{alignat}{2} a &= b \\ c &= d \end{alignat}',
     u'2 lines: line 1, a equals b; line 2, c equals d, end lines'),
    (r'\varnothing \subset A', u'the empty set is contained in capital A'),
    (r'\mathring{A} + \acute{e} + \breve{u}', u'capital A ring plus e acute plus u breve'),
    (r'f \coloneqq g', u'f colon equals g'),
    (r'\prescript{235}{92}{\mathrm{U}}',
     u'capital U with pre-subscript 92 and pre-superscript 235'),
    (r'\cancelto{0}{x}', u'crossed out x with 0 above, end above'),
    (r'37\,^\circ\mathrm{C}', u'37 degrees capital C'),
    (r'\mathbb{N} \nsupseteq \mathbb{Z}', u'the natural numbers do not contain or equal the '
                                            u'integers'),
    # An identifier of several letters is a word only where it reads as one:
    # the symbols of elements and units are their letters.
    (r'{}^{4}_{2}\mathrm{He} + \mathrm{NaCl}',
     u'capital H e with pre-subscript 2 and pre-superscript 4 plus capital N a capital C l'),
    (r'5\,\mathrm{kg} + 10\,\mathrm{mL} = 3\,\mathrm{mol}', u'5 k g plus 10 m capital L equals 3 mol'),
    (r'\mathrm{speed} = \frac{\mathrm{distance}}{\mathrm{time}}',
     u'speed equals distance over time'),
]

# Words that only the raw names of Unicode use, never a reader; and the
# article "a" of a name ("not a subset of"), which the speech would say as
# the letter.
RAW_NAME = re.compile(r'\b(latin|letter|vulgar|rightwards|leftwards|upwards|downwards|combining|'
                      r'mathematical|n-ary|hyphen-minus|solidus|drawings)\b'
                      r'|\bcharacter [0-9a-f]+\b|(?<!hard|soft) sign$|(?<!unknown) symbol$|\w a \w')
# The blocks of mathematics and of the letters formulas use, beside the
# characters of the entity table.
BLOCKS = [(0x21, 0x7F), (0xA1, 0x250), (0x2B0, 0x300), (0x370, 0x400), (0x2010, 0x2060),
          (0x20A0, 0x20D0), (0x2100, 0x2400), (0x2460, 0x2800), (0x27C0, 0x2C00),
          (0x1D400, 0x1D6A6), (0x1D6A8, 0x1D7CC), (0x1D7CE, 0x1D800)]


def character(point):
    if point < 0x10000:
        return unichr(point)
    point -= 0x10000
    return unichr(0xD800 + (point >> 10)) + unichr(0xDC00 + (point & 0x3FF))


def sample():
    """The entity table's characters and those of the blocks that Unicode
    assigns, without the ones that show nothing."""
    entities = mathml.entity_table()
    characters = set(entities.values())
    for low, high in BLOCKS:
        characters.update(character(point) for point in range(low, high))
    shown = []
    for text in sorted(characters):
        first = text[0] if len(text) == 1 or not u'\ud800' <= text[0] < u'\udc00' else None
        if first is not None and (not unicodedata.name(first, u'')
                                  or unicodedata.category(first) in ('Cf', 'Cc', 'Zs', 'Zl', 'Zp')):
            continue
        shown.append(text)
    return shown


def escaped(text):
    return text.replace(u'&', u'&amp;').replace(u'<', u'&lt;')


class ReadingTest(unittest.TestCase):
    """The readings of the table."""

    def test_readings(self):
        wrong = []
        for text, expected in READINGS:
            if text.startswith(u'<'):
                said = spoken(text)
            else:
                require('blahtexml')
                said = spoken_tex(text)
            if said != expected:
                wrong.append(u'%s\n  expected: %s\n  spoken:   %s' % (text, expected, said))
        self.assertEqual(wrong, [], u'\n' + u'\n'.join(wrong))

    def test_no_two_formulas_sound_the_same(self):
        # Neither two readings here nor a reading and a formula of the
        # speech suite's table.
        heard = {}
        for formula, said in READINGS + FORMULAS:
            heard.setdefault(said, []).append(formula)
        self.assertEqual(dict((s, f) for s, f in heard.items() if len(f) > 1), {})


# Every element of presentation MathML, and others, in a formula: its
# speech, and what the reader warns of (None: nothing).
ELEMENTS = [
    (u'<mi>x</mi><mo>+</mo><mn>2</mn><mtext>if so</mtext>', u'x plus 2 if so', None),
    (u'<ms>abc</ms>', u'open quote abc close quote', None),
    (u'<mi>sin</mi><mspace width="1em"/><mi>x</mi>', u'sine of x', None),
    (u'<mglyph src="star.png" alt="star"/>', u'star', None),
    (u'<mi>x</mi><mglyph src="star.png"/>', u'x unknown symbol', u'mglyph without alt'),
    (u'<mrow><mfrac><mi>a</mi><mi>b</mi></mfrac></mrow>', u'a over b', None),
    (u'<msqrt><mi>x</mi></msqrt><mroot><mi>x</mi><mn>3</mn></mroot>',
     u'the square root of x the cube root of x', None),
    (u'<mstyle mathvariant="bold"><mi>v</mi></mstyle><mpadded><mi>w</mi></mpadded>',
     u'bold v w', None),
    (u'<merror><mtext>no such command</mtext></merror>', u'no such command', None),
    (u'<mi>x</mi><mphantom><mi>y</mi></mphantom>', u'x', None),
    (u'<mfenced><mi>x</mi></mfenced>', u'open paren x close paren', None),
    (u'<menclose notation="box"><mi>x</mi></menclose>', u'boxed x', None),
    (u'<msub><mi>x</mi><mi>i</mi></msub><msup><mi>y</mi><mn>2</mn></msup>'
     u'<msubsup><mi>z</mi><mi>j</mi><mn>3</mn></msubsup>', u'x sub i y squared z sub j cubed',
     None),
    (u'<munder><mi>x</mi><mo>_</mo></munder><mover><mi>y</mi><mo>^</mo></mover>'
     u'<munderover><mo>&sum;</mo><mi>i</mi><mi>n</mi></munderover><mi>i</mi>',
     u'x under bar y hat the sum from i to n of i', None),
    (u'<mmultiscripts><mi>C</mi><none/><mn>2</mn><mprescripts/><mn>6</mn><none/>'
     u'</mmultiscripts>', u'capital C with pre-subscript 6 and superscript 2', None),
    (u'<mo>(</mo><mtable><mtr><mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd></mtr></mtable>'
     u'<mo>)</mo>', u'the row vector a, b, end vector', None),
    (u'<mtable><mlabeledtr><mtd><mtext>(2)</mtext></mtd><mtd><maligngroup/><mi>q</mi>'
     u'<malignmark/></mtd></mlabeledtr></mtable>',
     u'1 line: line 1, q, labeled open paren 2 close paren, end lines', None),
    (u'<mstack><mscarries><mscarry><mn>1</mn></mscarry><none/></mscarries><mn>45</mn><msgroup>'
     u'<msrow><mo>+</mo><mn>7</mn></msrow><msline/></msgroup><mn>52</mn></mstack>',
     u'5 lines: line 1, carries 1; line 2, 45; line 3, plus 7; line 4, horizontal line; line 5, '
     u'52, end lines', None),
    (u'<mlongdiv><mn>3</mn><mn>145</mn><mn>435</mn></mlongdiv>',
     u'long division by 3 of 435 with result 145', None),
    (u'<mlongdiv><mn>3</mn><mn>12</mn><mn>36</mn><msrow><mn>3</mn></msrow><msline/>'
     u'</mlongdiv>', u'long division by 3 of 36 with result 12 in steps 2 lines: line 1, 3; '
                     u'line 2, horizontal line, end lines', None),
    (u'<mtable></mtable><mo>=</mo><mo>(</mo><mtable></mtable><mo>)</mo>',
     u'empty table equals open paren empty table close paren', None),
    (u'<maction actiontype="toggle" selection="2"><mi>a</mi><mi>b</mi></maction>', u'b', None),
    (u'<semantics><mi>x</mi><annotation encoding="TeX">x</annotation></semantics>', u'x', None),
    (u'<semantics><annotation encoding="TeX">x</annotation></semantics><mi>y</mi>', u'y',
     u'semantics without its presentation'),
    (u'<mi>x</mi><mo>=</mo><blink>a <mi>b</mi> c</blink>', u'x equals a b c',
     u'element blink said as its content'),
    (u'<mi>x</mi><mo>+</mo><apply><ci>y</ci></apply>', u'x plus y',
     u'element apply said as its content'),
    (u'<menclose notation="zigzag"><mi>x</mi></menclose>', u'enclosed x',
     u'menclose notation "zigzag" said as enclosed'),
    (u'<mfrac><mi>a</mi><mi>b</mi><mi>c</mi></mfrac>', u'mfrac a, b, c, end mfrac',
     u'said by element name: mfrac'),
    (u'<mi>&#xE000;</mi>', u'unknown symbol', u'said as unknown symbol: U+E000'),
]


class ElementTest(unittest.TestCase):
    """Every element goes somewhere: into the speech, or into a warning on
    stderr that names what could not be said as it is written."""

    def test_every_element(self):
        wrong = []
        for content, expected, warned in ELEMENTS:
            said, warnings = with_warnings(spoken, u'<math>%s</math>' % content)
            expected_warnings = 0 if warned is None else 1
            if (said != expected or len(warnings) != expected_warnings
                    or warned is not None and warned not in warnings[0]):
                wrong.append(u'%s\n  expected: %s (%s)\n  spoken:   %s %s'
                             % (content, expected, warned, said, warnings))
        self.assertEqual(wrong, [], u'\n' + u'\n'.join(wrong))

    def test_one_warning_for_what_one_formula_skips(self):
        _, warnings = with_warnings(spoken, u'<math><foo><mi>x</mi></foo><bar/><foo/>'
                                            u'<menclose notation="zigzag"><mi>y</mi></menclose>'
                                            u'</math>')
        self.assertEqual(len(warnings), 1, warnings)
        self.assertTrue(warnings[0].endswith(u': warning: element foo said as its content; '
                                             u'element bar said as its content; menclose '
                                             u'notation "zigzag" said as enclosed'), warnings)


    def test_the_command_speaks_and_warns(self):
        status, out, err = run(u'<math><mi>x</mi><mo>+</mo><mi>&#xE000;</mi></math>')
        self.assertEqual((status, err), (0, u'speak.py: warning: said as unknown symbol: U+E000\n'))
        self.assertIn(u'x plus unknown symbol\n', out)


class CharacterNameTest(unittest.TestCase):
    """Characters that no pattern covers."""

    def test_names_a_reader_uses(self):
        cases = [
            (u'<mn>\u00bd</mn>', u'one half'), (u'<mi>\u00b5</mi>', u'micro'),
            (u'<mi>\u00c5</mi>', u'angstrom'), (u'<mi>\u212b</mi>', u'angstrom'),
            (u'<mo>\u2030</mo>', u'per mille'), (u'<mo>\u21cc</mo>', u'equilibrium arrow'),
            (u'<mi>&eacute;</mi>', u'e acute'), (u'<mi>\u2136</mi>', u'bet'),
            (u'<mo>\u21a0</mo>', u'two-headed right arrow'), (u'<mi>\U0001d11e</mi>', u'G clef'),
            (u'<mo>&NotEqualTilde;</mo>', u'not minus tilde'),
            (u'<mi>e\u0301</mi>', u'e acute'), (u'<mi>\u03ac</mi>', u'alpha tonos'),
            (u'<mi>\u0436</mi>', u'Cyrillic zhe'), (u'<mi>\u2284</mi>', u'not subset of'),
            (u'<mi>\u22a4</mi>', u'top'), (u'<mo>\u22c9</mo>', u'left semidirect product'),
            (u'<mo>\u2a2f</mo>', u'cross product'), (u'<mo>\u2327</mo>', u'X in rectangle box'),
            (u'<mi>\u00e6</mi>', u'a e ligature'), (u'<mi>\u0152</mi>', u'capital O E ligature'), (u'<mi>\U0001d6a5</mi>', u'dotless j'),
            (u'<mo>\u21c2</mo>', u'down harpoon with barb right'),
            (u'<mo>\u2a00</mo>', u'large circled dot'), (u'<mo>\U0001d7d0</mo>', u'bold 2'),
            (u'<mtext>caf\u00e9 au lait</mtext>', u'caf\u00e9 au lait'),
        ]
        for text, expected in cases:
            self.assertEqual(spoken(u'<math>%s</math>' % text), expected, text)

    def test_no_raw_name_is_spoken(self):
        # Each character, as an identifier and as an operator, through the
        # whole reader.
        raw = []
        for text in sample():
            for tag in ('mi', 'mo'):
                said, warnings = with_warnings(
                    spoken, u'<math><%s>%s</%s></math>' % (tag, escaped(text), tag))
                if RAW_NAME.search(said) or u'unknown symbol' in said or warnings:
                    raw.append(u'%s %r: %s %s' % (tag, text, said, warnings))
        self.assertEqual(raw, [], u'\n'.join(raw[:50]))

    def test_unknown_characters_are_said_and_told(self):
        said, warnings = with_warnings(
            spoken, u'<math><mi>x</mi><mo>&#xE000;</mo><mi>&#xE000;</mi><mo>+</mo>'
                    u'<mi>\U000F0000</mi></math>')
        self.assertEqual(said, u'x unknown symbol unknown symbol plus unknown symbol')
        self.assertEqual(len(warnings), 1, warnings)
        self.assertRegexpMatches(warnings[0], u': warning: said as unknown symbol: U\\+E000, '
                                              u'U\\+F0000$')


if __name__ == '__main__':
    unittest.main()
