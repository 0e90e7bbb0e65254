"""Speaks formulas, on their own or in pages and texts, with the patterns of
an equation database.

    PYTHONPATH=build python2.7 examples/speak.py 'x = \\frac{-b \\pm \\sqrt{b^2-4ac}}{2a}'
    PYTHONPATH=build python2.7 examples/speak.py '<mfrac><mi>a</mi><mi>b</mi></mfrac>' --play
    PYTHONPATH=build python2.7 examples/speak.py --document page.html --wav page.wav

Each input is a formula in MathML or TeX, a file that holds one, a page or a
text with formulas in it, or - for standard input (reader.inputs.sources
says which). It prints the speech, one line a formula: with --text one line
a paragraph, its words as words and its formulas as speech; with --document
each formula numbered ("formula 3 of 12") with the sentence before it.
--tree also prints each rewritten tree, --ssml prints what espeak-ng gets in
place of the speech, --play says it aloud and --wav writes it to a WAV file
(--wav-each one file a formula), at --rate and in --voice. --braille nemeth
or --braille ueb prints the braille of each formula instead, one line a
formula, in Unicode braille (--brf: in North American ASCII braille); what
has no braille is written as plain cells, with a warning on stderr.
--explore explores the formulas part by part instead (reader.explore), with
the keys of --keys, of standard input when it is no terminal and holds no
input, or of the terminal; --play says each line aloud, and --braille shows
each stop's part in braille on the line after it.

Whatever it cannot use (a file, an argument that is not text, an empty
formula, a database that is no list of pattern records, a WAV file that
espeak-ng could not write, no audio device) it reports in one line on
stderr, with status 2.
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
from reader.inputs import sources
from reader.inputs.passages import Formula as InputFormula
from reader.inputs.reading import argument_text, read_file
from reader.speech import letters, saying

PROGRAM = 'speak.py'
DEFAULT_DATABASE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'speech',
                                'equations.json')
# Options that take a value: given as two arguments, a value that starts with
# "-" is still the value (--tex -x^2).
VALUE_OPTIONS = ('--tex', '--file', '--wav', '--database', '--rate', '--voice', '--braille',
                 '--keys')
INPUT = '--input'  # what a positional argument becomes, so that inputs keep their order


class Formula(object):
    """One formula: its rewritten tree and its speech."""

    def __init__(self, tree, said):
        self.tree = tree
        self.said = said


class Line(object):
    """What the command prints as one line and says as one: its segments
    (reader.speech.letters), and the rewritten trees of its formulas."""

    def __init__(self, segments, trees=()):
        self.segments = segments
        self.trees = list(trees)


def speak(elements, database):
    """The formulas of math elements (ElementTree elements), rewritten. Each
    element, and each form of it, is let go once the next form is made, so
    that only one form of a formula is held at a time."""
    formulas = []
    for index in range(len(elements)):
        element, elements[index] = elements[index], None
        formulas.append(spoken(element, database))
        del element
    return formulas


def spoken(element, database):
    tree = rewriting.rewritten(element, database)
    said = saying.speech(tree)
    if not said:
        raise InputError('the formula is empty')
    return Formula(tree, said)


# ---------------------------------------------------------------------------
# The command line


class ArgumentParser(argparse.ArgumentParser):
    """Reports a wrong command line in one line, as every other error."""

    def error(self, message):
        raise InputError(message)


class Inputs(argparse.Action):
    """Gathers the inputs in the order given: (kind, value), kind one of
    'input', 'file', 'tex'."""

    def __call__(self, parser, namespace, value, option=None):
        namespace.inputs.append((self.dest, value))


def joined_values(argv):
    """The arguments with each value of an option joined to it, so that a
    value starting with "-" stays a value, and each input as an option of
    its own. An argument that starts with one "-" is an input (a formula
    such as -x^2), save -h; one after "--" is an input whatever it is."""
    result, index, inputs_only = [], 0, False
    while index < len(argv):
        argument = argv[index]
        index += 1
        if inputs_only or argument == sources.STDIN or not argument.startswith('-') or (
                not argument.startswith('--') and argument != '-h'):
            result.append('%s=%s' % (INPUT, argument))
        elif argument == '--':
            inputs_only = True
        elif argument in VALUE_OPTIONS and index < len(argv):
            result.append('%s=%s' % (argument, argv[index]))
            index += 1
        else:
            result.append(argument)
    return result


def options_of(argv):
    arguments = ArgumentParser(
        prog=PROGRAM, usage='%(prog)s [options] [INPUT ...]',
        description=__doc__.split('\n\n')[0],
        epilog='INPUT: a formula in MathML or TeX, the name of a file that holds one, a page '
               'or a text, or - for standard input.')
    arguments.set_defaults(inputs=[])
    arguments.add_argument(INPUT, dest='input', action=Inputs, help=argparse.SUPPRESS)
    arguments.add_argument('--file', dest='file', action=Inputs, metavar='FILE',
                           help='an input from this file, whatever its name')
    arguments.add_argument('--tex', dest='tex', action=Inputs, metavar='FORMULA',
                           help='a TeX formula, whatever it starts with')
    mode = arguments.add_mutually_exclusive_group()
    mode.add_argument('--text', action='store_true',
                      help='read texts and pages in order, one line a paragraph: its words as '
                           'words, its formulas as speech')
    mode.add_argument('--document', action='store_true',
                      help='number the formulas of each input ("formula 3 of 12"), each with '
                           'the sentence before it')
    arguments.add_argument('--tree', action='store_true',
                           help='also print the rewritten tree of each formula')
    arguments.add_argument('--ssml', action='store_true',
                           help='print the SSML that espeak-ng gets, in place of the speech')
    arguments.add_argument('--play', action='store_true', help='say the speech with espeak-ng')
    arguments.add_argument('--wav', metavar='FILE',
                           help='write the speech to this WAV file with espeak-ng')
    arguments.add_argument('--wav-each', action='store_true',
                           help="with --wav, one WAV file a formula (a paragraph with --text), "
                                "FILE's name numbered: speech-1.wav, speech-2.wav, ...")
    arguments.add_argument('--rate', metavar='WORDS_PER_MINUTE', type=int,
                           help='how fast espeak-ng speaks (%d to %d; 175 if not given)'
                                % synth.RATES)
    arguments.add_argument('--voice', metavar='NAME',
                           help='the voice of espeak-ng (espeak-ng --voices lists them)')
    arguments.add_argument('--database', default=DEFAULT_DATABASE,
                           help='the equation database (JSON list of pattern records)')
    arguments.add_argument('--braille', metavar='CODE', choices=braille.NAMES,
                           help='print the braille in this code (%s) instead of the speech; '
                                'with --explore, each part in braille after what is said'
                           % ' or '.join(braille.NAMES))
    arguments.add_argument('--brf', action='store_true',
                           help='write the braille in North American ASCII braille')
    arguments.add_argument('--explore', action='store_true',
                           help='explore the formulas part by part, with the arrow keys')
    arguments.add_argument('--keys', metavar='KEYS',
                           help='with --explore: the keys to press, by name ("down right w")')
    options = arguments.parse_args(joined_values(argv))
    if not options.inputs:
        arguments.error('give a formula (MathML or TeX), a file, or - for standard input')
    if [kind for kind, value in options.inputs if value == sources.STDIN].count('input') > 1:
        arguments.error('standard input can be read once only')
    if (options.rate is not None or options.voice is not None) and not (options.play
                                                                         or options.wav):
        arguments.error('--rate and --voice set espeak-ng: give --play or --wav too')
    if options.rate is not None and not synth.RATES[0] <= options.rate <= synth.RATES[1]:
        arguments.error('--rate takes %d to %d words a minute' % synth.RATES)
    if options.wav_each and options.wav is None:
        arguments.error('--wav-each needs --wav FILE')
    if options.brf and options.braille is None:
        arguments.error('--brf needs --braille')
    if options.keys is not None and not options.explore:
        arguments.error('--keys goes with --explore')
    if options.explore:
        whole_only = [name for name, given in [
            ('--text', options.text), ('--document', options.document), ('--tree', options.tree),
            ('--ssml', options.ssml), ('--wav', options.wav)]
            if given]
        if whole_only:
            arguments.error('--explore says each part: give no %s' % whole_only[0])
    if options.braille is not None:
        speech_only = [name for name, given in [
            ('--text', options.text), ('--document', options.document), ('--tree', options.tree),
            ('--ssml', options.ssml), ('--play', options.play and not options.explore),
            ('--wav', options.wav)] if given]
        if speech_only:
            arguments.error('%s goes with the speech, which --braille does not make'
                            % speech_only[0])
    return options


# ---------------------------------------------------------------------------
# Inputs, lines and what is printed


def input_sources(options):
    """The Source of each input, in order."""
    result = []
    for kind, value in options.inputs:
        if kind == 'tex':
            result.append(sources.Source(None, argument_text(value, u'the TeX formula'),
                                         tex=True))
        elif kind == 'file':
            result.append(sources.Source(u'the file %s' % as_text(value),
                                         read_file(value)))
        else:
            result.append(sources.source(value, sources.standard_input))
    return result


def lines_of(source, options, database, several):
    """The lines of one input."""
    passages = sources.passages(source, options.text or options.document)
    count = sum(len(passage.formulas()) for passage in passages)
    if not count and options.document:
        raise InputError(u'%s holds no formula' % (source.name or u'the argument'))
    keep = options.tree

    def said(formula):
        element = formula.math()
        result = spoken(element, database)
        return result.said, [result.tree] if keep else []
    lines = []
    if options.document and several:
        lines.append(Line([(letters.WORDS, u'%s: %s' % (
            source.name or u'an argument', u'1 formula' if count == 1 else
            u'%d formulas' % count))]))
    for passage in passages:
        if options.text:
            segments, kept = [], []
            for part in passage.parts:
                if isinstance(part, InputFormula):
                    speech, tree = said(part)
                    segments.append((letters.SPEECH, speech))
                    kept.extend(tree)
                else:
                    segments.append((letters.WORDS, part))
            lines.append(Line(segments, kept))
            continue
        for formula in passage.formulas():
            speech, tree = said(formula)
            segments = [(letters.SPEECH, speech)]
            if options.document:
                before = u', after "%s"' % formula.before if formula.before else u''
                segments.insert(0, (letters.WORDS, u'formula %d of %d%s:'
                                    % (formula.number, count, before)))
            lines.append(Line(segments, tree))
    return lines


def all_lines(options, database):
    inputs = input_sources(options)
    lines = []
    for source in inputs:
        try:
            lines.extend(lines_of(source, options, database, len(inputs) > 1))
        except InputError as error:
            message = error.args[0]
            if len(inputs) > 1 and source.name and source.name not in message:
                raise InputError(u'%s: %s' % (source.name, message))
            raise
    return lines


def explored_formulas(options, database):
    """The Formula of every formula of every input, in order."""
    return [spoken(formula.math(), database) for source in input_sources(options)
            for passage in sources.passages(source, False) for formula in passage.formulas()]


def wav_files(options, lines):
    """(path, its lines) for each WAV file that --wav asks for: with
    --wav-each one a line that says a formula."""
    if options.wav is None:
        return []
    if not options.wav_each:
        return [(options.wav, lines)]
    stem, extension = os.path.splitext(options.wav)
    said = [line for line in lines if any(kind == letters.SPEECH for kind, _ in line.segments)]
    return [('%s-%d%s' % (stem, number, extension or '.wav'), [line])
            for number, line in enumerate(said, 1)]


def printed(out, options, lines, written):
    for index, line in enumerate(lines):
        if options.tree:
            if index:
                out.write(u'\n')
            for tree in line.trees:
                out.write(u'Rewritten tree:\n')
                for text in trees.describe(tree):
                    out.write(text + u'\n')
                out.write(u'\n')
            if not options.ssml:
                out.write(u'Speech: %s\n' % letters.printed(line.segments))
        elif not options.ssml:
            out.write(letters.printed(line.segments) + u'\n')
    if options.ssml:
        out.write(synth.synthesizer_text([line.segments for line in lines]) + u'\n')
    for path in written:
        out.write(u'Written to %s\n' % as_text(path))
    out.flush()


def braille_lines(options, code):
    """(cells, warnings) of every formula of every input, in order."""
    result = []
    for source in input_sources(options):
        for passage in sources.passages(source, False):
            result.extend(code.formulas([formula.math() for formula in passage.formulas()]))
    return result


class BrailleView(object):
    """What exploring shows of each stop with --braille: the current part in
    braille (of Explorer.source()), made the first time the part is shown;
    what has no braille warned of on stderr then."""

    def __init__(self, code, brf):
        self.code = code
        self.brf = brf
        self.shown = {}  # part: its line, or None

    def __call__(self, explorer):
        place = explorer.place
        if place not in self.shown:
            source = explorer.source()
            line = None
            if source is not None:
                cells, warnings = self.code.fragment(source)
                for warning in warnings:
                    report(PROGRAM, warning, u'warning')
                line = ascii_braille(cells) if self.brf else cells
            self.shown[place] = line
        return self.shown[place]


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
        if options.braille is not None and not options.explore:
            code = braille.Code.load(options.braille)
            formulas = braille_lines(options, code)
            out = io.open(sys.stdout.fileno(), 'w', encoding='utf-8', closefd=False)
            printed_braille(out, formulas, options.brf)
            return 0
        database = rewriting.load(options.database)
        if options.explore:
            out = io.open(sys.stdout.fileno(), 'w', encoding='utf-8', closefd=False)
            reads_stdin = any(value == sources.STDIN for kind, value in options.inputs
                              if kind == 'input')
            view = None
            if options.braille is not None:
                view = BrailleView(braille.Code.load(options.braille), options.brf)
            explore.session(explored_formulas(options, database), database, options, out,
                            keys_on_stdin=not reads_stdin, view=view)
            return 0
        lines = all_lines(options, database)
        settings = (options.rate, options.voice)
        written = []
        for path, some in wav_files(options, lines):
            synth.write_wav(synth.synthesizer_text([line.segments for line in some]), path,
                            settings)
            written.append(path)
        out = io.open(sys.stdout.fileno(), 'w', encoding='utf-8', closefd=False)
        printed(out, options, lines, written)
        if options.play:
            synth.play(synth.synthesizer_text([line.segments for line in lines]), settings)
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
