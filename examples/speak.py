"""Speaks a formula with the patterns of an equation database.

    PYTHONPATH=build python2.7 examples/speak.py --tex 'x = \\frac{-b \\pm \\sqrt{b^2-4ac}}{2a}'
    PYTHONPATH=build python2.7 examples/speak.py '<math>...</math>'
    PYTHONPATH=build python2.7 examples/speak.py expression.xml --wav speech.wav

The formula is MathML (a text, or a file named by the argument or --file) or
TeX (--tex, which may start with "-"), which blahtexml turns into MathML
(tex.py). mathml.py reads and normalises the MathML, rewriting.py converts the
database (equations.json, written by make_equations.py) with velmora.database
and rewrites the formula's expression tree with velmora.parser, saying.py
makes the speech. The rewritten tree is printed, then the speech; --wav also has
espeak-ng say it into a WAV file. A document with several math elements has
each spoken in turn.

Whatever it cannot use (a file, an argument that is not text, an empty
formula, a database that is no list of pattern records, a WAV file that
espeak-ng could not write or wrote empty) it reports in one line on stderr,
with status 2.
"""

import argparse
import codecs
import gc
import io
import locale
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
if HERE not in sys.path:
    sys.path.insert(0, HERE)

from errors import InputError, as_text, failure  # noqa: E402
import mathml  # noqa: E402
import rewriting  # noqa: E402
import saying  # noqa: E402
import tex  # noqa: E402

DEFAULT_DATABASE = os.path.join(HERE, 'equations.json')
# Options that take a value: given as two arguments, a value that starts with
# "-" is still the value (--tex -x^2).
VALUE_OPTIONS = ('--tex', '--file', '--wav', '--database')
WAV_HEADER = 44


class Formula(object):
    """One formula: its rewritten tree and its speech."""

    def __init__(self, tree, said):
        self.tree = tree
        self.said = said


def speak(elements, database):
    """The formulas of math elements (ElementTree elements), rewritten. Each
    element, and its normalised form, is let go once the next form is made,
    so that only one form of a formula is held at a time."""
    formulas = []
    for index in range(len(elements)):
        element, elements[index] = elements[index], None
        formula = mathml.normalised(element)
        del element
        tree = rewriting.expression_tree(formula, database.naming)
        del formula
        tree = rewriting.rewrite(tree, database.patterns, database.requirements)
        said = saying.speech(tree)
        if not said:
            raise InputError('the formula is empty')
        formulas.append(Formula(tree, said))
    return formulas


def write_wav(speeches, path):
    """Has espeak-ng say the speeches into a WAV file, and checks what it
    wrote."""
    try:
        child = subprocess.Popen(['espeak-ng', '-m', '-w', path, '--stdin'],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
    except OSError as error:
        raise InputError('cannot run espeak-ng: %s' % error.strerror)
    err = child.communicate(saying.synthesizer_text(speeches).encode('utf-8'))[1]
    # espeak-ng reports a file it cannot open on stderr, with status 0, and
    # says nothing of a write that fails.
    if child.returncode != 0 or err.strip():
        raise failure('espeak-ng', child.returncode, err)
    check_wav(path)


def check_wav(path):
    """A WAV file that holds sound: its header, its data chunk, and the length
    that the header gives."""
    shown = as_text(path)
    try:
        with open(path, 'rb') as wav:
            data = wav.read(1 << 20)
            size = os.fstat(wav.fileno()).st_size
    except (IOError, OSError) as error:
        raise InputError(u'espeak-ng wrote no WAV file %s: %s' % (shown, as_text(error.strerror)))
    if len(data) < WAV_HEADER or data[:4] != 'RIFF' or data[8:12] != 'WAVE':
        raise InputError(u'espeak-ng wrote no WAV data to %s' % shown)
    offset, length = 12, 0
    while offset + 8 <= len(data):
        name, length = data[offset:offset + 4], struct.unpack('<I', data[offset + 4:offset + 8])[0]
        if name == 'data':
            break
        offset, length = offset + 8 + length, 0
    if length == 0 or size < offset + 8 + length:
        raise InputError(u'espeak-ng wrote an empty or cut-off WAV file to %s '
                         u'(is the device full?)' % shown)


def argument_text(argument, what):
    """An argument as text: bytes in UTF-8 or in the locale's encoding (the
    ANSI code page on Windows)."""
    if isinstance(argument, unicode):
        return argument
    encodings = []
    for encoding in ['mbcs'] if sys.platform == 'win32' else ['utf-8', locale_encoding()]:
        try:
            name = codecs.lookup(encoding).name
        except LookupError:
            continue
        if name not in encodings:
            encodings.append(name)
    for encoding in encodings:
        try:
            return argument.decode(encoding)
        except (UnicodeDecodeError, LookupError):
            continue
    raise InputError(u'%s holds bytes that are not text in %s' % (what, u' or '.join(encodings)))


def locale_encoding():
    try:
        return locale.getpreferredencoding() or 'ascii'
    except (locale.Error, ValueError):
        return 'ascii'


def formula_elements(options):
    """The math elements that the command line names."""
    if options.tex is not None:
        formula = argument_text(options.tex, u'the TeX formula')
        if not formula.strip():
            raise InputError('the formula is empty')
        return [tex.to_mathml(formula)]
    if options.file is not None:
        return mathml.parse(rewriting.read_file(options.file))
    # A text that is no markup names a file, whether or not it exists.
    text = options.mathml
    if not text.strip():
        raise InputError('the MathML text is empty')
    if os.path.isfile(text) or not text.lstrip().startswith('<'):
        return mathml.parse(rewriting.read_file(text))
    return mathml.parse(argument_text(text, u'the MathML text'))


class ArgumentParser(argparse.ArgumentParser):
    """Reports a wrong command line in one line, as every other error."""

    def error(self, message):
        raise InputError(message)


def joined_values(argv):
    """The arguments with each value of an option joined to it, so that a
    value starting with "-" stays a value."""
    result, index = [], 0
    while index < len(argv):
        argument = argv[index]
        if argument in VALUE_OPTIONS and index + 1 < len(argv):
            result.append('%s=%s' % (argument, argv[index + 1]))
            index += 2
        else:
            result.append(argument)
            index += 1
    return result


def options_of(argv):
    arguments = ArgumentParser(prog='speak.py', description=__doc__.split('\n\n')[0])
    arguments.add_argument('mathml', nargs='?',
                           help='the MathML text, or the name of a file that holds it')
    arguments.add_argument('--file', help='read the MathML text from this file')
    arguments.add_argument('--tex', metavar='FORMULA',
                           help='a TeX formula, turned into MathML by blahtexml')
    arguments.add_argument('--wav', metavar='FILE',
                           help='also write the speech to this WAV file with espeak-ng')
    arguments.add_argument('--database', default=DEFAULT_DATABASE,
                           help='the equation database (JSON list of pattern records)')
    options = arguments.parse_args(joined_values(argv))
    if [options.mathml, options.file, options.tex].count(None) != 2:
        arguments.error('give one of a MathML text or file, --file or --tex')
    return options


def report(out, formulas, wav):
    for index, formula in enumerate(formulas):
        if index:
            out.write(u'\n')
        out.write(u'Rewritten tree:\n')
        for line in saying.describe(formula.tree):
            out.write(line + u'\n')
        out.write(u'\nSpeech: %s\n' % formula.said)
    if wav is not None:
        out.write(u'Written to %s\n' % as_text(wav))
    out.flush()


def main(argv):
    # What the example makes lives until it ends. The cycle collector's full
    # passes would walk the whole tree again and again, and make the time
    # grow faster than the formula; the few cycles (nodes and their parents)
    # go when the process does.
    gc.disable()
    try:
        options = options_of(argv)
        database = rewriting.load(options.database)
        formulas = speak(formula_elements(options), database)
        if options.wav is not None:
            write_wav([formula.said for formula in formulas], options.wav)
        out = io.open(sys.stdout.fileno(), 'w', encoding='utf-8', closefd=False)
        report(out, formulas, options.wav)
    except InputError as error:
        return failed(error.args[0])
    except IOError as error:
        return failed(u'cannot write the output: %s' % as_text(error.strerror or error))
    except MemoryError:
        return failed(u'the formula needs more memory than there is')
    except KeyboardInterrupt:
        failed(u'interrupted')
        return 130
    except Exception as error:  # a fault of the example itself: still one line
        return failed(u'%s: %s' % (type(error).__name__, as_text(error)))
    return 0


def failed(message):
    try:
        sys.stderr.write((u'speak.py: error: %s\n' % message).encode('utf-8'))
        sys.stderr.flush()
    except IOError:
        pass
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
