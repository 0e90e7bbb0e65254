# -*- coding: utf-8 -*-
"""The reader's command as a user runs it: what it prints, the options, the
errors it reports in one line, any locale, and the WAV file espeak-ng
writes."""

import io
import json
import os
import subprocess
import unittest

from support.reader import (POSIX, ROOT, SAMPLE, Directory, Refusals, require, run, spoken,
                            without_preload)

# support.reader puts the repository root on sys.path.
from reader import cli, synth

QUADRATIC = r'x = \frac{-b \pm \sqrt{b^2-4ac}}{2a}'
QUADRATIC_SPEECH = (u'x equals the fraction with numerator negative b plus or minus the square '
                    u'root of b squared minus 4 a c, end root and denominator 2 a, end fraction')


class CommandTest(unittest.TestCase):
    """What the command prints."""

    def test_sample_file(self):
        for args in (['--file', SAMPLE], [SAMPLE]):
            status, out, err = run(*args)
            self.assertEqual((status, err), (0, u''))
            self.assertIn(u'Speech: a plus x over 2 minus y squared\n', out)
            self.assertIn(u'variable simple fraction  [fraction] "$1 over $2"', out)

    def test_command_line(self):
        require('blahtexml')
        status, out, err = run('--tex', QUADRATIC)
        self.assertEqual((status, err), (0, u''))
        self.assertTrue(out.startswith(u'Rewritten tree:\nelement math\n'), out)
        self.assertIn(u'\n  variable fraction  [fraction] "the fraction with numerator $1 and '
                      u'denominator $2, end fraction"\n', out)
        self.assertTrue(out.endswith(u'\nSpeech: %s\n' % QUADRATIC_SPEECH), out)
        # What the README shows the example print.
        with io.open(os.path.join(ROOT, 'README.md'), encoding='utf-8') as readme:
            text = readme.read()
        shown = text[text.index(u'    Rewritten tree:\n'):text.index(u'\n    Speech: ')]
        self.assertEqual([line[4:] for line in shown.splitlines()],
                         out[:out.index(u'\nSpeech: ')].splitlines())

    def test_formula_that_starts_with_a_minus_sign(self):
        require('blahtexml')
        for args in (['--tex', '-x^2'], ['--tex=-x^2'], ['--tex', '-1', '--database',
                                                         cli.DEFAULT_DATABASE]):
            status, out, err = run(*args)
            self.assertEqual((status, err), (0, u''), args)
            self.assertIn(u'\nSpeech: negative ', out)


class ErrorTest(Refusals, unittest.TestCase):
    """Formulas, files, arguments and databases the reader cannot use."""

    def test_formulas_it_cannot_use(self):
        directory = Directory(self)
        missing = os.path.join(directory.path, 'no-such-file.xml')
        cases = [
            (['<math><mi>x</mi>'], u'the MathML text does not parse: no element found'),
            (['<math><mi>&nosuchentity;</mi></math>'],
             u'the MathML text does not parse: undefined entity'),
            ([''], u'the MathML text is empty'),
            (['   '], u'the MathML text is empty'),
            (['<math></math>'], u'the formula is empty'),
            (['<math><mspace width="1em"/><mphantom><mi>x</mi></mphantom></math>'],
             u'the formula is empty'),
            (['<html><p>no formula</p></html>'],
             u'the document holds no math element (root element html)'),
            (['<math><semantics><apply><plus/><ci>x</ci><cn>1</cn></apply>'
              '<annotation encoding="application/x-tex">x+1</annotation></semantics></math>'],
             u'the formula is content MathML (apply), which the example does not speak'),
            ([directory.file('empty.xml', '')], u'the MathML text is empty'),
            ([directory.file('bytes.xml', '<math><mi>\xff</mi></math>')],
             u'the MathML text does not parse: not well-formed (invalid token)'),
            ([missing], u'cannot read %s: No such file or directory' % missing),
            (['--file', missing], u'cannot read %s: No such file or directory' % missing),
            ([], u'give one of a MathML text or file, --file or --tex'),
            ([SAMPLE, '--tex', 'x'], u'give one of a MathML text or file, --file or --tex'),
            (['--no-such-option'], u'unrecognized arguments: --no-such-option'),
        ]
        if POSIX:
            cases += [
                (['<math><mi>\xff</mi></math>'],
                 u'the MathML text holds bytes that are not text in utf-8'),
                (['--tex', 'x + \xff'], u'the TeX formula holds bytes that are not text in utf-8'),
            ]
        for args, message in cases:
            self.assertRefused(args, message)

    def test_databases_it_cannot_use(self):
        directory = Directory(self)
        record = {'variable': {'value': 'x'}, 'output': 'ex', 'expressions': [
            {'expression': {'type': 'xml', 'value': 'mi', 'attributes': [], 'children': [
                {'expression': {'type': 'literal', 'value': '"x"'}}]}}]}

        def without(key, part=None):
            copy = json.loads(json.dumps(record))
            (copy if part is None else part(copy)).pop(key)
            return copy
        expression = lambda r: r['expressions'][0]['expression']  # noqa: E731
        cases = [
            ('{"not": "closed"', u'is not JSON'),
            ('[' * 100000 + ']' * 100000, u'nests too deep to be read'),
            ('\xff\xfe', u'is not JSON'),
            ('{"records": []}', u'is not a list of pattern records'),
            (json.dumps([record, 'text']), u'record 2 is not an object'),
            (json.dumps([record, without('output')]), u'record 2 ("x") lacks its key "output"'),
            (json.dumps([without('variable')]), u'record 1 lacks its key "variable"'),
            (json.dumps([without('type', expression)]),
             u'record 1 ("x"): expressions, entry 1: its "type" is none of'),
            (json.dumps([without('children', expression)]),
             u'record 1 ("x"): expressions, entry 1 lacks its key "children"'),
            (json.dumps([record, dict(record, expressions=[{'expression': {
                'type': 'variable', 'value': 'a'}}])]),
             u'pattern "x" matches no element or text of its own'),
            (json.dumps([dict(record, construct=5)]),
             u'record 1 ("x"): its "construct" is not a text'),
            (json.dumps([dict(record, expressions=[{'expression': {
                'type': 'categories', 'value': ['symbol'], 'name': ['part']}}])]),
             u'record 1 ("x"): expressions, entry 1: its "name" is not a text'),
        ]
        for content, message in cases:
            path = directory.file('equations.json', content)
            where = u'' if message.startswith(u'pattern') else u'the database %s' % path
            self.assertIn(message, self.assertRefused(['--database', path, SAMPLE], where))

    @unittest.skipUnless(POSIX, 'the locale of a POSIX system')
    def test_any_locale(self):
        text = u'<math><mi>\u03b1</mi><mo>\u2264</mo><mn>1</mn></math>'.encode('utf-8')
        for name in ('C', 'POSIX', 'C.UTF-8', 'en_US.ISO-8859-1', 'xx_XX.UTF-8'):
            status, out, err = run(text, environment=dict(LC_ALL=name, LANG=name, LANGUAGE=name))
            self.assertEqual((status, err), (0, u''), name)
            self.assertTrue(out.endswith(u'\nSpeech: alpha is less than or equal to 1\n'), out)

    def test_formulas_blahtexml_refuses(self):
        require('blahtexml')
        cases = [
            (r'\frac{1', u'blahtexml refuses the TeX formula: Encountered open brace "{" '
                         u'without matching close brace "}"'),
            (r'\notacommand x', u'blahtexml refuses the TeX formula: Unrecognised command '
                                u'"\\notacommand"'),
            (u'+'.join([u'x'] * 5000), u'blahtexml refuses the TeX formula: The input is too '
                                        u'long (blahtexml takes at most about 4,700 TeX tokens; '
                                        u'give longer formulas as MathML)'),
            (u'', u'the formula is empty'),
            (u'  ', u'the formula is empty'),
            (u'{}\\,', u'the formula is empty'),
        ]
        for formula, message in cases:
            status, out, err = run('--tex', formula)
            self.assertEqual((status, out, err), (2, u'', u'speak.py: error: %s\n' % message))


class WavTest(Refusals, unittest.TestCase):
    """The speech said by espeak-ng into a WAV file."""

    def setUp(self):
        require('espeak-ng')
        self.directory = Directory(self)
        without_preload(self, self.directory.path, 'espeak-ng')

    def test_wav_file(self):
        path = os.path.join(self.directory.path, 'speech.wav')
        status, out, err = run(SAMPLE, '--wav', path)
        self.assertEqual((status, err), (0, u''))
        self.assertIn(u'Written to %s\n' % path, out)
        with open(path, 'rb') as wav:
            data = wav.read()
        self.assertEqual((data[:4], data[8:16]), ('RIFF', 'WAVEfmt '))
        self.assertGreater(len(data), 10000)  # a second of speech is some 44,000 bytes

    def test_wav_file_that_cannot_be_written(self):
        # espeak-ng says so on stderr but exits with status 0.
        path = os.path.join(self.directory.path, 'no-such-directory', 'speech.wav')
        self.assertRefused([SAMPLE, '--wav', path], u'espeak-ng failed: ')

    @unittest.skipUnless(POSIX, 'devices and file size limits of a POSIX system')
    def test_wav_file_on_a_full_device(self):
        # espeak-ng reports nothing when its writes fail: what it wrote is
        # read back.
        self.assertRefused([SAMPLE, '--wav', '/dev/full'], u'espeak-ng wrote no WAV data to '
                                                           u'/dev/full')
        import resource

        def small_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
        path = os.path.join(self.directory.path, 'speech.wav')
        self.assertRefused([SAMPLE, '--wav', path], u'espeak-ng', preexec_fn=small_files)

    @unittest.skipUnless(POSIX, 'the phonemes of espeak-ng on a POSIX system')
    def test_letters_are_said_as_letters(self):
        # A lone "a" read as text is the article (a#); as SSML the letter.
        said = spoken(u'<math><mi>a</mi><mo>+</mo><msup><mi>x</mi><mi>n</mi></msup><mo>=</mo>'
                      u'<mi>&xi;</mi></math>')
        child = subprocess.Popen(['espeak-ng', '-q', '-x', '-m', '--stdin'], stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE)
        phonemes = child.communicate(synth.synthesizer_text([said]).encode('utf-8'))[0]
        self.assertEqual(said, u'a plus x to the n-th power equals xi')
        self.assertIn("'eI", phonemes)
        self.assertNotIn('a#', phonemes)
        self.assertIn("'EnT", phonemes)
        # Xi, not the Roman numeral eleven; and no tag read out as text.
        self.assertTrue(phonemes.strip().endswith("ks'aI"), phonemes)


if __name__ == '__main__':
    unittest.main()
