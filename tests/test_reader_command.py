# -*- coding: utf-8 -*-
"""The reader's command as a user runs it: what an input is, what it prints
(in a terminal too), each option, standard input and several inputs, the
errors it reports in one line, any locale, and the sound espeak-ng makes of
the speech (measured with sox)."""

import io
import json
import os
import re
import subprocess
import unittest

from support.reader import (POSIX, ROOT, SAMPLE, Directory, Refusals, in_terminal, require, run,
                            sound, without_preload)

# support.reader puts the repository root on sys.path.
from reader import synth
from reader.speech import letters

QUADRATIC = r'x = \frac{-b \pm \sqrt{b^2-4ac}}{2a}'
QUADRATIC_SPEECH = (u'x equals the fraction with numerator negative b plus or minus the square '
                    u'root of b squared minus 4 a c, end root and denominator 2 a, end fraction')
# The lone letter a, as the command prints it for a screen reader.
QUADRATIC_PRINTED = QUADRATIC_SPEECH.replace(u' a ', u' eigh ').replace(u' a,', u' eigh,')

# An HTML5 page as a browser takes it, which is no XML: a doctype, a script
# that holds markup, paragraphs and items without their end tags, a void br,
# an entity of HTML, attributes without quotes.
PAGE = os.path.join(ROOT, 'examples', 'page.html')
# A LaTeX paragraph with inline math, a display and a comment, then another.
TEXT = (u'Let $x>0$ and \\(y = \\sqrt{x}\\). Then\n\\[ y^2 = x \\]\n\n'
        u'% not read\nSo \\emph{every} $b$ costs \\$5.\n')


def lines(out):
    return out.splitlines()


class InputTest(unittest.TestCase):
    """What an input is: one rule, whether the input comes as an argument, a
    file or standard input, one or several."""

    def setUp(self):
        require('blahtexml')
        self.directory = Directory(self)

    def test_what_an_input_is(self):
        tex_file = self.directory.file('formula.tex', u'$x+1$\n')
        mathml_file = self.directory.file('formula', u'<math><mi>x</mi><mo>+</mo><mn>1</mn>'
                                                     u'</math>')
        # A file whose name is TeX is still the file.
        self.directory.file('x+2', u'<mi>y</mi>')
        cases = [
            (['x+1'], u'x plus 1'),
            (['$x+1$'], u'x plus 1'),
            (['$$x+1$$'], u'x plus 1'),
            (['\\(x+1\\)'], u'x plus 1'),
            (['\\[x+1\\]'], u'x plus 1'),
            (['\\begin{equation*} x+1 \\end{equation*}'], u'x plus 1'),
            (['-x+1'], u'negative x plus 1'),
            (['--', '--x'], u'negative negative x'),
            (['<mrow><mi>x</mi><mo>+</mo><mn>1</mn></mrow>'], u'x plus 1'),
            (['<mi>x</mi><mo>+</mo><mn>1</mn>'], u'x plus 1'),
            (['<math><mi>x</mi><mo>+</mo><mn>1</mn></math>'], u'x plus 1'),
            ([tex_file], u'x plus 1'),
            ([mathml_file], u'x plus 1'),
            (['--file', mathml_file], u'x plus 1'),
            (['--tex', '<x'], u'is less than x'),
            (['x+2'], u'y'),
        ]
        for args, expected in cases:
            status, out, err = run(*args, cwd=self.directory.path)
            self.assertEqual((status, out, err), (0, expected + u'\n', u''), args)

    def test_standard_input_and_several_inputs(self):
        page = PAGE
        status, out, err = run(SAMPLE, '-', '--tex', 'n!', page,
                               stdin=u'<math><mi>\u03b1</mi></math>')
        self.assertEqual((status, err), (0, u''))
        self.assertEqual(lines(out), [
            u'eigh plus x over 2 minus y squared', u'alpha', u'n factorial',
            u'eigh x squared equals 0', u'x equals 0', u'b is greater than 0',
            u'c is less than 0', u'the square root of y'])
        status, out, err = run('--text', '-', stdin=TEXT.encode('utf-8'))
        self.assertEqual((status, err), (0, u''))
        self.assertEqual(len(lines(out)), 2)

    def test_text(self):
        status, out, err = run('--text', self.directory.file('notes.tex', TEXT))
        self.assertEqual((status, err), (0, u''))
        self.assertEqual(lines(out), [
            u'Let x is greater than 0 and y equals the square root of x. Then y squared '
            u'equals x',
            u'So every b costs $5.'])
        status, out, err = run('--text', PAGE)
        self.assertEqual((status, err), (0, u''))
        self.assertEqual(lines(out), [
            u'Quadratics',
            u'The equation eigh x squared equals 0 has one root. It is x equals 0',
            u'When b is greater than 0 and c is less than 0',
            u'there are two.',
            u'First the square root of y',
            u'Second'])

    def test_document(self):
        page = PAGE
        status, out, err = run('--document', page)
        self.assertEqual((status, err), (0, u''))
        self.assertEqual(lines(out), [
            u'formula 1 of 5, after "The equation": eigh x squared equals 0',
            u'formula 2 of 5, after "It is": x equals 0',
            u'formula 3 of 5, after "When": b is greater than 0',
            u'formula 4 of 5, after "When formula 3 and": c is less than 0',
            u'formula 5 of 5, after "First": the square root of y'])
        # Of several inputs, each is named, and its formulas numbered.
        status, out, err = run('--document', SAMPLE, '-', stdin=TEXT)
        self.assertEqual((status, err), (0, u''))
        self.assertEqual(lines(out), [
            u'the file %s: 1 formula' % SAMPLE,
            u'formula 1 of 1: eigh plus x over 2 minus y squared',
            u'standard input: 4 formulas',
            u'formula 1 of 4, after "Let": x is greater than 0',
            u'formula 2 of 4, after "Let formula 1 and": y equals the square root of x',
            u'formula 3 of 4, after "Then": y squared equals x',
            u'formula 4 of 4, after "So every": b'])


class OptionTest(unittest.TestCase):
    """What each option prints."""

    def test_speech_first(self):
        for args in (['--file', SAMPLE], [SAMPLE]):
            status, out, err = run(*args)
            self.assertEqual((status, out, err), (0, u'eigh plus x over 2 minus y squared\n',
                                                  u''))

    def test_tree(self):
        require('blahtexml')
        status, out, err = run('--tree', QUADRATIC)
        self.assertEqual((status, err), (0, u''))
        self.assertTrue(out.startswith(u'Rewritten tree:\nelement math\n'), out)
        self.assertIn(u'\n  variable fraction  [fraction] "the fraction with numerator $1 and '
                      u'denominator $2, end fraction"\n', out)
        self.assertTrue(out.endswith(u'\n\nSpeech: %s\n' % QUADRATIC_PRINTED), out)

    def test_what_the_readme_shows(self):
        # scripts/example.sh speaks the quadratic formula; with --tree.
        require('blahtexml')
        with io.open(os.path.join(ROOT, 'README.md'), encoding='utf-8') as readme:
            text = readme.read()
        first = re.search(u'\n    bash scripts/example.sh\n\n(?:.+\n)+\n    (.+)\n',
                          text).group(1)
        shown = re.search(u'\n( +)Rewritten tree:\n(.*?\n\\1Speech: .*?\n)', text, re.DOTALL)
        indent = len(shown.group(1))
        shown = u'Rewritten tree:\n' + u''.join(
            line[indent:] + u'\n' for line in shown.group(2).splitlines())
        self.assertEqual(run(QUADRATIC), (0, first + u'\n', u''))
        self.assertEqual(run(QUADRATIC, '--tree'), (0, shown, u''))
        # The sample page, as the README shows the command read it.
        shown = re.search(u'\n( +)\\$ PYTHONPATH=build /usr/bin/python2.7 examples/speak.py '
                          u'(.*)\n((?:\\1.*\n)+)', text)
        indent = len(shown.group(1))
        self.assertEqual(run(*shown.group(2).split(), cwd=ROOT),
                         (0, u''.join(line[indent:] + u'\n'
                                      for line in shown.group(3).splitlines()), u''))

    def test_ssml(self):
        status, out, err = run('--ssml', SAMPLE, '<mi>n</mi>')
        self.assertEqual((status, err), (0, u''))
        self.assertEqual(out, synth.synthesizer_text(
            [letters.speech_line(u'a plus x over 2 minus y squared'),
             letters.speech_line(u'n')]) + u'\n')

    def test_refused_command_lines(self):
        cases = [
            ([], u'give a formula (MathML or TeX), a file, or - for standard input'),
            (['--no-such-option', 'x'], u'unrecognized arguments: --no-such-option'),
            (['-', '-'], u'standard input can be read once only'),
            (['x', '--text', '--document'], u'argument --document: not allowed with argument '
                                            u'--text'),
            (['x', '--rate', '200'], u'--rate and --voice set espeak-ng: give --play or --wav too'),
            (['x', '--voice', 'en'], u'--rate and --voice set espeak-ng: give --play or --wav too'),
            (['x', '--play', '--rate', 'fast'], u"argument --rate: invalid int value: 'fast'"),
            (['x', '--play', '--rate', '79'], u'--rate takes 80 to 1000 words a minute'),
            (['x', '--wav-each'], u'--wav-each needs --wav FILE'),
        ]
        for args, message in cases:
            status, out, err = run(*args)
            self.assertEqual((status, out, err), (2, u'', u'speak.py: error: %s\n' % message),
                             args)


class TerminalTest(unittest.TestCase):
    """The command in a terminal, as a user runs it."""

    def test_lines_in_a_terminal(self):
        require('blahtexml')
        shown, status = in_terminal(self, ['a^2+b^2=c^2', SAMPLE])
        self.assertEqual((status, shown), (0, [u'eigh squared plus b squared equals c squared',
                                               u'eigh plus x over 2 minus y squared']))
        shown, status = in_terminal(self, ['<mi>x</mi', '--tree'])
        self.assertEqual(status, 2)
        self.assertEqual(len(shown), 1, shown)
        self.assertTrue(shown[0].startswith(u'speak.py: error: the MathML text does not parse'),
                        shown)


class ErrorTest(Refusals, unittest.TestCase):
    """Formulas, files, arguments and databases the reader cannot use."""

    def test_formulas_it_cannot_use(self):
        directory = Directory(self)
        missing = os.path.join(directory.path, 'no-such-file.xml')
        empty = directory.file('empty.xml', '')
        bad_page = directory.file('bad.html', '<p>x</p>')
        cases = [
            (['<math><mi>x</mi>'], u'the MathML text does not parse: no element found'),
            (['<math><mi>&nosuchentity;</mi></math>'],
             u'the MathML text does not parse: undefined entity'),
            (['<mi>x</mi><mo>'], u'the MathML text does not parse: junk after document element'),
            ([''], u'the formula is empty'),
            (['   '], u'the formula is empty'),
            (['<math></math>'], u'the formula is empty'),
            (['<math><mspace width="1em"/><mphantom><mi>x</mi></mphantom></math>'],
             u'the formula is empty'),
            (['<html><p>no formula</p></html>'],
             u'the document holds no math element (root element html)'),
            (['<!DOCTYPE html><p>no formula'],
             u'the document holds no math element (root element html)'),
            (['--document', '<p>no formula'], u'the argument holds no formula'),
            (['<math><semantics><apply><plus/><ci>x</ci><cn>1</cn></apply>'
              '<annotation encoding="application/x-tex">x+1</annotation></semantics></math>'],
             u'the formula is content MathML (apply), which the reader does not speak'),
            ([empty], u'the file %s is empty' % empty),
            (['-'], u'standard input is empty'),
            ([directory.file('bytes.xml', '<math><mi>\xff</mi></math>')],
             u'the MathML text does not parse: not well-formed (invalid token)'),
            ([missing], u'cannot read %s: No such file or directory' % missing),
            (['no-such-file.html'], u'cannot read no-such-file.html: No such file or directory'),
            (['--file', missing], u'cannot read %s: No such file or directory' % missing),
            # Of several inputs, the one that cannot be used is named.
            ([SAMPLE, empty, bad_page], u'the file %s is empty' % empty),
            ([SAMPLE, bad_page],
             u'the file %s: the document holds no math element (root element p)' % bad_page),
        ]
        if POSIX:
            cases += [
                (['<math><mi>\xff</mi></math>'],
                 u'the MathML text holds bytes that are not text in utf-8'),
                (['x + \xff'], u'the TeX formula holds bytes that are not text in utf-8'),
                (['--tex', 'x + \xff'], u'the TeX formula holds bytes that are not text in utf-8'),
            ]
        for args, message in cases:
            self.assertRefused(args, message, stdin=u'')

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
            self.assertEqual((status, out, err), (0, u'alpha is less than or equal to 1\n', u''),
                             name)

    def test_formulas_blahtexml_refuses(self):
        require('blahtexml')
        cases = [
            (r'\frac{1', u'blahtexml refuses the TeX formula: Encountered open brace "{" '
                         u'without matching close brace "}"'),
            (r'\notacommand x', u'blahtexml refuses the TeX formula: Unrecognised command '
                                u'"\\notacommand"'),
            (r'\mathcal{1}', u'blahtexml refuses the TeX formula: The symbol "1" is not available '
                             u'in the font "cal"'),
            (u'+'.join([u'x'] * 5000), u'blahtexml refuses the TeX formula: The input is too '
                                        u'long (blahtexml takes at most about 4,700 TeX tokens; '
                                        u'give longer formulas as MathML)'),
            (u'$x$ and $y$', u'the TeX formula holds a $ of its own: to read a text with formulas '
                             u'in it, give --text'),
            (u'', u'the formula is empty'),
            (u'  ', u'the formula is empty'),
            (u'{}\\,', u'the formula is empty'),
        ]
        for formula, message in cases:
            status, out, err = run('--tex', formula)
            self.assertEqual((status, out, err), (2, u'', u'speak.py: error: %s\n' % message))


class SoundTest(Refusals, unittest.TestCase):
    """The speech said by espeak-ng: into WAV files, and aloud (into a sound
    device that writes a file)."""

    def setUp(self):
        require('espeak-ng')
        require('sox')
        self.directory = Directory(self)
        without_preload(self, self.directory.path, 'espeak-ng')

    def wav(self, *args):
        """The seconds and loudness of the WAV file that the command writes."""
        path = os.path.join(self.directory.path, 'speech.wav')
        status, out, err = run(SAMPLE, '--wav', path, *args)
        self.assertEqual((status, err), (0, u''))
        self.assertEqual(lines(out)[-1], u'Written to %s' % path)
        with open(path, 'rb') as wav:
            return sound(path), wav.read()

    def test_wav_rate_and_voice(self):
        (seconds, loudness), data = self.wav()
        self.assertEqual((data[:4], data[8:16]), ('RIFF', 'WAVEfmt '))
        self.assertGreater(seconds, 1.0)  # "a plus x over 2 minus y squared"
        self.assertGreater(loudness, 0.01)
        (fast, _), _ = self.wav('--rate', '350')
        self.assertLess(fast, seconds * 0.7)
        (slow, _), _ = self.wav('--rate', '80')
        self.assertGreater(slow, seconds * 1.5)
        (_, other), voiced = self.wav('--voice', 'en+f3')
        self.assertNotEqual(voiced, data)
        self.assertGreater(other, 0.01)
        self.assertRefused([SAMPLE, '--wav', os.path.join(self.directory.path, 'v.wav'),
                            '--voice', 'nosuchvoice'],
                           u'espeak-ng failed: Error: The specified espeak-ng voice does not exist')

    def test_one_wav_file_a_formula(self):
        path = os.path.join(self.directory.path, 'part.wav')
        status, out, err = run(SAMPLE, 'x', '--wav', path, '--wav-each')
        self.assertEqual((status, err), (0, u''))
        paths = [os.path.join(self.directory.path, 'part-%d.wav' % n) for n in (1, 2)]
        self.assertEqual(lines(out), [u'eigh plus x over 2 minus y squared', u'x'] +
                         [u'Written to %s' % p for p in paths])
        (first, _), (second, _) = [sound(p) for p in paths]
        self.assertGreater(first, 3 * second)
        self.assertFalse(os.path.exists(path))

    def test_play(self):
        # A sound device of ALSA's that writes what it plays to a file, and
        # no PulseAudio server.
        played = os.path.join(self.directory.path, 'played.raw')
        config = self.directory.file('asound.conf', (
            u'pcm.!default {\n type file\n slave.pcm "null"\n file "%s"\n format "raw"\n'
            u' truncate false\n}\npcm.null {\n type null\n}\n' % played))
        device = dict(ALSA_CONFIG_PATH=config, PULSE_SERVER='unix:/no-such-server')
        status, out, err = run(SAMPLE, '--play', '--rate', '200', environment=device)
        self.assertEqual((status, out, err), (0, u'eigh plus x over 2 minus y squared\n', u''))
        seconds, loudness = sound(played, raw=True)
        self.assertGreater(seconds, 1.0)
        self.assertGreater(loudness, 0.01)
        # Without a device: the speech, and one line that says so.
        nothing = dict(device, ALSA_CONFIG_PATH=self.directory.file('none.conf', u''))
        status, out, err = run(SAMPLE, '--play', environment=nothing)
        self.assertEqual((status, out), (2, u'eigh plus x over 2 minus y squared\n'))
        self.assertEqual(len(lines(err)), 1, err)
        self.assertTrue(err.startswith(u'speak.py: error: cannot play the speech: espeak-ng '
                                       u'finds no audio device ('), err)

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


class LettersTest(unittest.TestCase):
    """Letters are said as letters, by espeak-ng from the SSML and by a
    screen reader from the printed line alike."""

    def setUp(self):
        require('espeak-ng')
        self.directory = Directory(self)
        without_preload(self, self.directory.path, 'espeak-ng')

    def phonemes(self, text, ssml):
        """What espeak-ng says (its phonemes), without stress and pauses."""
        child = subprocess.Popen(['espeak-ng', '-q', '-x'] + (['-m'] if ssml else []) +
                                 ['--stdin'], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        said = child.communicate(text.encode('utf-8'))[0]
        return re.sub(r"[',]", u'', re.sub(r'_[:!]*', u' ', said.decode('utf-8'))).split()

    @unittest.skipUnless(POSIX, 'the phonemes of espeak-ng on a POSIX system')
    def test_printed_line_and_ssml_agree(self):
        letters_said = u' plus '.join(u'%s plus capital %s' % (c, c.upper())
                                      for c in u'abcdefghijklmnopqrstuvwxyz')
        ordinals = u' '.join(u'the %s-th' % c for c in u'abcdefghijklmnopqrstuvwxyz')
        for said in (letters_said, ordinals, u'a over b, end fraction', u'x sub a equals b'):
            line = letters.speech_line(said)
            self.assertEqual(self.phonemes(letters.printed(line), False),
                             self.phonemes(synth.synthesizer_text([line]), True), said)
        # What the phonemes are: the letter, never the article (a#); the
        # ordinal as one word.
        heard = self.phonemes(synth.synthesizer_text(
            [letters.speech_line(u'a plus x to the n-th power equals xi')]), True)
        self.assertEqual(heard[0], u'eI')
        self.assertIn(u'EnT', heard)
        self.assertNotIn(u'a#', heard)
        # Xi, not the Roman numeral eleven; and no tag read out as text.
        self.assertEqual(heard[-1], u'ksaI')


if __name__ == '__main__':
    unittest.main()
