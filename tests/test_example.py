# -*- coding: utf-8 -*-
"""The example end to end: its equation database, formulas in TeX turned into
MathML by blahtexml, the rewritten tree, the speech and the WAV file.

The tests that need blahtexml or espeak-ng fail when the program is missing,
unless VELMORA_ALLOW_MISSING_TOOLS=1 is set: then they are skipped.
"""

import distutils.spawn
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLES = os.path.join(ROOT, 'examples')
SAMPLE = os.path.join(EXAMPLES, 'sample.xml')
sys.path.insert(0, EXAMPLES)

import speak  # noqa: E402

QUADRATIC = r'x = \frac{-b \pm \sqrt{b^2-4ac}}{2a}'
QUADRATIC_SPEECH = (u'x equals the fraction negative b plus or minus the square root of '
                    u'b squared minus 4 a c over 2 a')

# Formulas of school and university mathematics and what a listener should hear.
FORMULAS = [
    (QUADRATIC, QUADRATIC_SPEECH),
    (r'a^2 + b^2 = c^2', u'a squared plus b squared equals c squared'),
    (r'(a+b)^2 = a^2 + 2ab + b^2',
     u'open parenthesis a plus b close parenthesis squared equals a squared plus 2 a b '
     u'plus b squared'),
    (r'x^3 - 1', u'x cubed minus 1'),
    (r'e^{i\pi} + 1 = 0', u'e to the power i pi plus 1 equals 0'),
    (r'x^{-1} = \frac{1}{x}', u'x to the power negative 1 equals the fraction 1 over x'),
    (r'\sqrt[3]{27} = 3', u'the cube root of 27 equals 3'),
    (r'\sqrt[n]{x}', u'the n-th root of x'),
    (r'\sqrt{\frac{a}{b}}', u'the square root of the fraction a over b'),
    (r'\frac{1}{2} + \frac{1}{3} = \frac{5}{6}',
     u'the fraction 1 over 2 plus the fraction 1 over 3 equals the fraction 5 over 6'),
    (r'a_n = a_1 + (n-1)d',
     u'a sub n equals a sub 1 plus open parenthesis n minus 1 close parenthesis d'),
    (r'\Delta x = x_2 - x_1', u'capital delta x equals x sub 2 minus x sub 1'),
    (r'\sigma^2 = \frac{1}{n} \sum_{i=1}^{n} x_i^2',
     u'sigma squared equals the fraction 1 over n the sum from i equals 1 to n of '
     u'x sub i squared'),
    (r'A = \pi r^2', u'A equals pi r squared'),
    (r'\pi \approx 3.14159', u'pi is approximately equal to 3 point 14159'),
    (r'x \neq -1', u'x is not equal to negative 1'),
    (r'\sin^2 x + \cos^2 x = 1', u'sine squared of x plus cosine squared of x equals 1'),
    (r'\sin(x + y) = \sin x \cos y + \cos x \sin y',
     u'sine of x plus y equals sine of x cosine of y plus cosine of x sine of y'),
    (r'\log_b x = \frac{\ln x}{\ln b}',
     u'log base b of x equals the fraction natural log of x over natural log of b'),
    (r"f'(x) = 2x - 3", u'f prime of x equals 2 x minus 3'),
    (r'\frac{d}{dx} x^n = n x^{n-1}',
     u'the derivative with respect to x of x to the power n equals n x to the power n minus 1'),
    (r'\frac{dy}{dx} = 2x', u'the derivative of y with respect to x equals 2 x'),
    (r'\sum_{i=1}^{n} i^2 = \frac{n(n+1)(2n+1)}{6}',
     u'the sum from i equals 1 to n of i squared equals the fraction n open parenthesis '
     u'n plus 1 close parenthesis open parenthesis 2 n plus 1 close parenthesis over 6'),
    (r'e^x = \sum_{n=0}^{\infty} \frac{x^n}{n!}',
     u'e to the power x equals the sum from n equals 0 to infinity of the fraction '
     u'x to the power n over n factorial'),
    (r'\prod_{k=1}^{n} k = n!', u'the product from k equals 1 to n of k equals n factorial'),
    (r'\int_0^1 x^2\,dx = \frac{1}{3}',
     u'the integral from 0 to 1 of x squared d x equals the fraction 1 over 3'),
    (r'\int_a^b f(x)\,dx = F(b) - F(a)',
     u'the integral from a to b of f of x d x equals F of b minus F of a'),
    (r'\int \cos x\,dx = \sin x + C',
     u'the integral of cosine of x d x equals sine of x plus C'),
    (r'\lim_{x \to 0} \frac{\sin x}{x} = 1',
     u'the limit as x tends to 0 of the fraction sine of x over x equals 1'),
    (r'\lim_{n \to \infty} \left(1 + \frac{1}{n}\right)^n = e',
     u'the limit as n tends to infinity of open parenthesis 1 plus the fraction 1 over n '
     u'close parenthesis to the power n equals e'),
    (r'|x - y| \leq |x| + |y|',
     u'the absolute value of x minus y is less than or equal to the absolute value of x '
     u'plus the absolute value of y'),
    (r'\|v\| \geq 0', u'the norm of v is greater than or equal to 0'),
    (r'n! = n \cdot (n-1)!',
     u'n factorial equals n times open parenthesis n minus 1 close parenthesis factorial'),
    (r'\begin{pmatrix} a & b \\ c & d \end{pmatrix}',
     u'the 2 by 2 matrix, row 1: a, b; row 2: c, d'),
    (r'\begin{vmatrix} a & b \\ c & d \end{vmatrix} = ad - bc',
     u'the determinant of the 2 by 2 matrix, row 1: a, b; row 2: c, d equals a d minus b c'),
    (r'I = \begin{bmatrix} 1 & 0 & 0 \\ 0 & 1 & 0 \\ 0 & 0 & 1 \end{bmatrix}',
     u'I equals the 3 by 3 matrix, row 1: 1, 0, 0; row 2: 0, 1, 0; row 3: 0, 0, 1'),
]


def run(*args):
    # Universal newlines: the example ends its lines as the system does.
    child = subprocess.Popen([sys.executable, os.path.join(EXAMPLES, 'speak.py')] + list(args),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             universal_newlines=True)
    out, err = child.communicate()
    return child.returncode, out.decode('utf-8'), err.decode('utf-8')


def require(program):
    """Fails the test when `program` is not on PATH, or skips it when
    VELMORA_ALLOW_MISSING_TOOLS=1 allows that."""
    if distutils.spawn.find_executable(program):
        return
    if os.environ.get('VELMORA_ALLOW_MISSING_TOOLS') == '1':
        raise unittest.SkipTest('%s is not on PATH (VELMORA_ALLOW_MISSING_TOOLS=1)' % program)
    raise AssertionError('%s is not on PATH: scripts/install-deps.sh installs it '
                         '(VELMORA_ALLOW_MISSING_TOOLS=1 skips these tests)' % program)


def spoken(text, patterns):
    return speak.speech(speak.rewrite(speak.expression_tree(text), patterns))


class MathMLTest(unittest.TestCase):
    """MathML in, without the converter."""

    @classmethod
    def setUpClass(cls):
        cls.patterns = speak.load_patterns(speak.DEFAULT_DATABASE)

    def test_sample_file(self):
        for args in (['--file', SAMPLE], [SAMPLE]):
            status, out, err = run(*args)
            self.assertEqual(status, 0, err)
            self.assertIn(u'Speech: a plus the fraction x over 2 minus y squared\n', out)
            self.assertIn(u'variable fraction  [fraction] "the fraction $1 over $2"', out)

    def test_expressions(self):
        cases = [
            (u'<math><msup><mi>e</mi><mi>x</mi></msup></math>', u'e to the power x'),
            (u'<math><mfrac><mn>1</mn><msup><mi>n</mi><mn>2</mn></msup></mfrac></math>',
             u'the fraction 1 over n squared'),
            (u'<math><mo>\u2212</mo><mi>b</mi></math>', u'negative b'),
            (u'<math><mi>a</mi><mo>+</mo><mi>b</mi><mo>+</mo><mi>c</mi></math>',
             u'a plus b plus c'),
            (u'<math><mi>q</mi></math>', u'q'),
            # MathML's own mark of function application.
            (u'<math><mi>sin</mi><mo>\u2061</mo><mi>x</mi></math>', u'sine of x'),
        ]
        for text, expected in cases:
            self.assertEqual(spoken(text, self.patterns), expected, text)

    def test_brackets_become_one_node(self):
        # (a+b)^2 as the converter writes it: the square sits on ")" alone.
        text = (u'<math><mrow><mo>(</mo><mi>a</mi><mo>+</mo><mi>b</mi>'
                u'<msup><mo>)</mo><mn>2</mn></msup></mrow></math>')
        tree = speak.expression_tree(text)
        (msup,) = tree.getChildren()
        base, exponent = msup.getChildren()
        self.assertEqual((msup.value, base.value, exponent.value), ('msup', 'mrow', 'mn'))
        self.assertEqual([c.value for c in base.getChildren()], ['mo', 'mrow', 'mo'])
        self.assertEqual(spoken(text, self.patterns),
                         u'open parenthesis a plus b close parenthesis squared')
        # Bars pair with the next bar; a bracket without its pair stays as it is.
        cases = [
            (u'<math><mo>|</mo><mi>x</mi><mo>-</mo><mn>1</mn><mo>|</mo><mo>+</mo>'
             u'<mo>|</mo><mi>y</mi><mo>|</mo></math>',
             u'the absolute value of x minus 1 plus the absolute value of y'),
            (u'<math><mo>[</mo><mn>0</mn><mo>,</mo><mn>1</mn><mo>)</mo></math>',
             u'left square bracket 0 comma 1 right parenthesis'),
        ]
        for text, expected in cases:
            self.assertEqual(spoken(text, self.patterns), expected, text)

    def test_symbols_no_pattern_covers(self):
        # Every symbol is still spoken, in order: letters and digits as they
        # are, other characters by their names, through elements no pattern
        # knows.
        text = (u'<math><mi>a</mi><mo>\u2295</mo><menclose><mi>b</mi><mo>\u2297</mo>'
                u'<mn>2</mn></menclose><mo>\u21a6</mo><mi>\u2135</mi><mtext>if c</mtext></math>')
        self.assertEqual(spoken(text, self.patterns),
                         u'a circled plus b circled times 2 rightwards arrow from bar '
                         u'alef symbol if c')

    def test_patterns_from_the_database(self):
        by_name = dict((p.value, p) for p in self.patterns)
        fraction = by_name['fraction']
        self.assertEqual((fraction.type, fraction.categories, fraction.output),
                         (0, ['fraction'], u'the fraction $1 over $2'))
        (mfrac,) = fraction.getChildren()
        self.assertEqual((mfrac.value, mfrac.type, mfrac.attributes), ('mfrac', 2, {}))
        self.assertEqual([(c.value, c.type) for c in mfrac.getChildren()],
                         [('numerator', 0), ('denominator', 0)])
        # One pattern's output feeds another's through its categories.
        (msup,) = by_name['function squared'].getChildren()
        function, exponent = msup.getChildren()
        self.assertEqual((function.type, function.categories), (1, ['function']))
        self.assertEqual(by_name['cosine'].categories, ['function'])

    def test_text_that_does_not_parse(self):
        status, out, err = run('<math><mi>x</mi>')
        self.assertEqual(status, 2)
        self.assertEqual(err.count('\n'), 1, err)
        self.assertIn('error: the MathML text does not parse', err)

    def test_missing_file(self):
        missing = os.path.join(tempfile.gettempdir(), 'velmora-no-such-file.xml')
        for args in ([missing], ['--file', missing]):
            status, out, err = run(*args)
            self.assertEqual(status, 2)
            self.assertEqual(err, u'speak.py: error: cannot read %s: No such file or directory\n'
                             % missing)

    def test_pattern_that_takes_no_node(self):
        # A pattern of variables and categories alone would match inside its
        # own result without end.
        directory = tempfile.mkdtemp()
        try:
            path = os.path.join(directory, 'equations.json')
            with open(path, 'w') as out:
                json.dump([{'variable': {'value': 'pair'}, 'output': '$1 $2', 'expressions': [
                    {'expression': {'type': 'variable', 'value': 'first'}},
                    {'expression': {'type': 'variable', 'value': 'second'}}]}], out)
            status, out, err = run('--database', path, SAMPLE)
        finally:
            shutil.rmtree(directory)
        self.assertEqual(status, 2)
        self.assertEqual(err, u'speak.py: error: pattern "pair" matches no element or text '
                         u'of its own\n')


class TeXTest(unittest.TestCase):
    """TeX in, through blahtexml, as the converter really writes it."""

    @classmethod
    def setUpClass(cls):
        cls.patterns = speak.load_patterns(speak.DEFAULT_DATABASE)

    def setUp(self):
        require('blahtexml')

    def test_formulas(self):
        wrong = []
        for formula, expected in FORMULAS:
            said = spoken(speak.tex_to_mathml(formula), self.patterns)
            if said != expected:
                wrong.append(u'%s\n  expected: %s\n  spoken:   %s' % (formula, expected, said))
        self.assertEqual(wrong, [], u'\n' + u'\n'.join(wrong))

    def test_formula_the_database_does_not_cover(self):
        said = spoken(speak.tex_to_mathml(r'a \oplus b \otimes c \mapsto \aleph'), self.patterns)
        self.assertEqual(said, u'a circled plus b circled times c rightwards arrow from bar '
                         u'alef symbol')

    def test_command_line(self):
        status, out, err = run('--tex', QUADRATIC)
        self.assertEqual(status, 0, err)
        self.assertTrue(out.startswith(u'Rewritten tree:\nelement math\n'), out)
        self.assertIn(u'  variable fraction  [fraction] "the fraction $1 over $2"\n', out)
        self.assertTrue(out.endswith(u'\nSpeech: %s\n' % QUADRATIC_SPEECH), out)

    def test_formula_that_blahtexml_refuses(self):
        for formula, message in [(r'\frac{1', 'Encountered open brace "{" without matching '
                                               'close brace "}"'),
                                 (r'\notacommand x', 'Unrecognised command "\\notacommand"')]:
            status, out, err = run('--tex', formula)
            self.assertEqual(status, 2)
            self.assertEqual(err, u'speak.py: error: blahtexml refuses the TeX formula: %s\n'
                             % message)
            self.assertEqual(out, u'')


class WavTest(unittest.TestCase):
    """The speech said by espeak-ng into a WAV file."""

    def setUp(self):
        require('espeak-ng')
        self.directory = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.directory)
        if os.environ.get('LD_PRELOAD'):
            self.without_preload('espeak-ng')

    def without_preload(self, program):
        """A sanitizer build's tests preload the sanitizer runtimes into every
        process they start; espeak-ng, built without them, then deadlocks in
        its audio set-up. A shim first on PATH runs it without the preload."""
        shim = os.path.join(self.directory, 'bin', program)
        os.mkdir(os.path.dirname(shim))
        with open(shim, 'w') as out:
            out.write('#!/bin/sh\nunset LD_PRELOAD\nexec %s "$@"\n'
                      % distutils.spawn.find_executable(program))
        os.chmod(shim, 0o755)
        path = os.environ['PATH']
        os.environ['PATH'] = os.path.dirname(shim) + os.pathsep + path
        self.addCleanup(os.environ.__setitem__, 'PATH', path)

    def test_wav_file(self):
        path = os.path.join(self.directory, 'speech.wav')
        status, out, err = run(SAMPLE, '--wav', path)
        self.assertEqual(status, 0, err)
        self.assertIn(u'Written to %s\n' % path, out)
        with open(path, 'rb') as wav:
            data = wav.read()
        self.assertEqual((data[:4], data[8:16]), ('RIFF', 'WAVEfmt '))
        self.assertGreater(len(data), 10000)  # a second of speech is some 44,000 bytes

    def test_wav_file_that_cannot_be_written(self):
        # espeak-ng says so on stderr but exits with status 0.
        path = os.path.join(self.directory, 'no-such-directory', 'speech.wav')
        status, out, err = run(SAMPLE, '--wav', path)
        self.assertEqual(status, 2)
        self.assertEqual(err.count('\n'), 1, err)
        self.assertTrue(err.startswith(u'speak.py: error: espeak-ng failed: '), err)
        self.assertIn(path, err)


if __name__ == '__main__':
    unittest.main()
