"""The example end to end: its equation database, a MathML expression, the
rewritten tree and the speech."""

import os
import subprocess
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLES = os.path.join(ROOT, 'examples')
sys.path.insert(0, EXAMPLES)

import speak  # noqa: E402


def run(*args):
    # Universal newlines: the example ends its lines as the system does.
    child = subprocess.Popen([sys.executable, os.path.join(EXAMPLES, 'speak.py')] + list(args),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             universal_newlines=True)
    out, err = child.communicate()
    return child.returncode, out.decode('utf-8'), err


class ExampleTest(unittest.TestCase):
    def test_sample_file(self):
        status, out, err = run('--file', os.path.join(EXAMPLES, 'sample.xml'))
        self.assertEqual(status, 0, err)
        self.assertIn(u'Speech: a plus the fraction x over 2 minus y squared\n', out)
        self.assertIn(u'variable fraction  [fraction] "the fraction $1 over $2"', out)

    def test_expressions(self):
        patterns = speak.load_patterns(speak.DEFAULT_DATABASE)
        cases = [
            (u'<math><msup><mi>e</mi><mi>x</mi></msup></math>', u'e to the power x'),
            (u'<math><mfrac><mn>1</mn><msup><mi>n</mi><mn>2</mn></msup></mfrac></math>',
             u'the fraction 1 over n squared'),
            (u'<math><mo>\u2212</mo><mi>b</mi></math>', u'negative b'),
            (u'<math><mi>a</mi><mo>+</mo><mi>b</mi><mo>+</mo><mi>c</mi></math>',
             u'a plus b plus c'),
            (u'<math><mi>q</mi></math>', u'q'),
        ]
        for text, expected in cases:
            tree = speak.rewrite(speak.expression_tree(text), patterns)
            self.assertEqual(speak.speech(tree), expected)

    def test_patterns_from_the_database(self):
        fraction = speak.load_patterns(speak.DEFAULT_DATABASE)[0]
        self.assertEqual((fraction.value, fraction.type, fraction.categories, fraction.output),
                         ('fraction', 0, ['fraction'], u'the fraction $1 over $2'))
        (mfrac,) = fraction.getChildren()
        self.assertEqual((mfrac.value, mfrac.type, mfrac.attributes), ('mfrac', 2, {}))
        self.assertEqual([(c.value, c.type) for c in mfrac.getChildren()],
                         [('numerator', 0), ('denominator', 0)])

    def test_text_that_does_not_parse(self):
        status, out, err = run('<math><mi>x</mi>')
        self.assertEqual(status, 2)
        self.assertIn('error: the MathML text does not parse', err)
        self.assertNotIn('Traceback', err)


if __name__ == '__main__':
    unittest.main()
