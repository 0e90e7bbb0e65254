"""The command: speaks formulas with the patterns of an equation database.

    PYTHONPATH=build python2.7 examples/speak.py --tex 'x = \\frac{-b \\pm \\sqrt{b^2-4ac}}{2a}'
    PYTHONPATH=build python2.7 examples/speak.py '<math>...</math>'
    PYTHONPATH=build python2.7 examples/speak.py expression.xml --wav speech.wav

The formula is MathML (a text, or a file named by the argument or --file) or
TeX (--tex, which may start with "-"), which blahtexml turns into MathML.
The rewritten tree is printed, then the speech; --wav also has espeak-ng say
it into a WAV file. A document with several math elements has each spoken
in turn. --braille nemeth or --braille ueb prints the braille instead, one
line a formula, in Unicode braille (--brf: in North American ASCII braille);
what has no braille is written as plain cells, with a warning on stderr.
--explore explores the formula part by part instead (reader.explore):
with the keys of --keys, of standard input when it is no terminal, or of the
terminal; --play says each line aloud.

Whatever it cannot use (a file, an argument that is not text, an empty
formula, a database that is no list of pattern records, a WAV file that
espeak-ng could not write or wrote empty) it reports in one line on stderr,
with status 2.
"""

from __future__ import absolute_import

import argparse
import gc
import io
import os
import sys

from reader import explore, rewriting, synth, tree as trees
from reader.braille import codes as braille
from reader.braille.cells import ascii_braille
from reader.errors import InputError, as_text, report
from reader.inputs import mathml, tex
from reader.inputs.reading import argument_text, read_file
from reader.speech import saying

PROGRAM = 'speak.py'
DEFAULT_DATABASE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'speech',
                                'equations.json')
# Options that take a value: given as two arguments, a value that starts with
# "-" is still the value (--tex -x^2).
VALUE_OPTIONS = ('--tex', '--file', '--wav', '--database', '--braille')


class Formula(object):
    """One formula: its rewritten tree and its speech."""

    def __init__(self, tree, said):
        self.tree = tree
        self.said = said


def speak(elements, database):
    """The formulas of math elements (ElementTree elements), rewritten. Each
    element, and each form of it, is let go once the next form is made, so
    that only one form of a formula is held at a time."""
    formulas = []
    for index in range(len(elements)):
        element, elements[index] = elements[index], None
        tree = rewriting.rewritten(element, database)
        del element
        said = saying.speech(tree)
        if not said:
            raise InputError('the formula is empty')
        formulas.append(Formula(tree, said))
    return formulas


def formula_elements(options):
    """The math elements that the command line names."""
    if options.tex is not None:
        formula = argument_text(options.tex, u'the TeX formula')
        if not formula.strip():
            raise InputError('the formula is empty')
        return [tex.to_mathml(formula)]
    if options.file is not None:
        return mathml.parse(read_file(options.file))
    # A text that is no markup names a file, whether or not it exists.
    text = options.mathml
    if not text.strip():
        raise InputError('the MathML text is empty')
    if os.path.isfile(text) or not text.lstrip().startswith('<'):
        return mathml.parse(read_file(text))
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
    arguments = ArgumentParser(prog=PROGRAM, description=__doc__.split('\n\n')[0])
    arguments.add_argument('mathml', nargs='?',
                           help='the MathML text, or the name of a file that holds it')
    arguments.add_argument('--file', help='read the MathML text from this file')
    arguments.add_argument('--tex', metavar='FORMULA',
                           help='a TeX formula, turned into MathML by blahtexml')
    arguments.add_argument('--wav', metavar='FILE',
                           help='also write the speech to this WAV file with espeak-ng')
    arguments.add_argument('--database', default=DEFAULT_DATABASE,
                           help='the equation database (JSON list of pattern records)')
    arguments.add_argument('--braille', metavar='CODE', choices=braille.NAMES,
                           help='print the braille in this code (%s) instead of the speech'
                           % ' or '.join(braille.NAMES))
    arguments.add_argument('--brf', action='store_true',
                           help='write the braille in North American ASCII braille')
    arguments.add_argument('--explore', action='store_true',
                           help='explore the formula part by part, with the arrow keys')
    arguments.add_argument('--keys', metavar='KEYS',
                           help='with --explore: the keys to press, as names ("down right w")')
    arguments.add_argument('--play', action='store_true',
                           help='with --explore: say each line aloud with espeak-ng')
    options = arguments.parse_args(joined_values(argv))
    if [options.mathml, options.file, options.tex].count(None) != 2:
        arguments.error('give one of a MathML text or file, --file or --tex')
    if options.brf and options.braille is None:
        arguments.error('--brf needs --braille')
    if options.braille is not None and options.wav is not None:
        arguments.error('--wav says the speech, which --braille does not make')
    if not options.explore and (options.keys is not None or options.play):
        arguments.error('--keys and --play go with --explore')
    if options.explore and (options.wav is not None or options.braille is not None):
        arguments.error('--explore says each part: give no --wav or --braille')
    return options


def printed(out, formulas, wav):
    for index, formula in enumerate(formulas):
        if index:
            out.write(u'\n')
        out.write(u'Rewritten tree:\n')
        for line in trees.describe(formula.tree):
            out.write(line + u'\n')
        out.write(u'\nSpeech: %s\n' % formula.said)
    if wav is not None:
        out.write(u'Written to %s\n' % as_text(wav))
    out.flush()


def printed_braille(out, formulas, brf):
    """One line a formula; the warnings on stderr."""
    for cells, warnings in formulas:
        for warning in warnings:
            report(PROGRAM, warning, u'warning')
        out.write((ascii_braille(cells) if brf else cells) + u'\n')
    out.flush()


def main(argv):
    # What the command makes lives until it ends. The cycle collector's full
    # passes would walk the whole tree again and again, and make the time
    # grow faster than the formula; the few cycles (nodes and their parents)
    # go when the process does.
    gc.disable()
    try:
        options = options_of(argv)
        if options.braille is not None:
            code = braille.Code.load(options.braille)
            formulas = code.formulas(formula_elements(options))
            out = io.open(sys.stdout.fileno(), 'w', encoding='utf-8', closefd=False)
            printed_braille(out, formulas, options.brf)
            return 0
        database = rewriting.load(options.database)
        formulas = speak(formula_elements(options), database)
        out = io.open(sys.stdout.fileno(), 'w', encoding='utf-8', closefd=False)
        if options.explore:
            explore.session(formulas, database, options, out)
            return 0
        if options.wav is not None:
            synth.write_wav([formula.said for formula in formulas], options.wav)
        printed(out, formulas, options.wav)
    except InputError as error:
        return report(PROGRAM, error.args[0])
    except IOError as error:
        return report(PROGRAM, u'cannot write the output: %s' % as_text(error.strerror or error))
    except MemoryError:
        return report(PROGRAM, u'the formula needs more memory than there is')
    except KeyboardInterrupt:
        report(PROGRAM, u'interrupted')
        return 130
    except Exception as error:  # a fault of the reader itself: still one line
        return report(PROGRAM, u'%s: %s' % (type(error).__name__, as_text(error)))
    return 0
