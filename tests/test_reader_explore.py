# -*- coding: utf-8 -*-
"""Exploring a formula part by part: what each key says in formulas of every
construct, the moves that go nowhere, every part reached and left again, the
command's scripted keys, the keys of a real terminal (tmux), and the speech
that a new move cuts off."""

import io
import os
import re
import subprocess
import sys
import time
import unittest

from support import children
from support.reader import (COMMAND, POSIX, ROOT, SAMPLE, Directory, Refusals, database, require,
                            run)

# support.reader puts the repository root on sys.path.
from reader import cli, elements, explore, keys, rewriting, synth, tree as trees
from reader.inputs import mathml, tex
from reader.speech import letters, saying

QUADRATIC = r'x = \frac{-b \pm \sqrt{b^2-4ac}}{2a}'
# As the command prints it: the lone letter a is "eigh" (reader.speech.letters).
QUADRATIC_SPEECH = (u'x equals the fraction with numerator negative b plus or minus the square '
                    u'root of b squared minus 4 eigh c, end root and denominator 2 eigh, '
                    u'end fraction')
QUADRATIC_NUMERATOR = (u'negative b plus or minus the square root of b squared minus 4 eigh c, '
                       u'end root')
FRACTION = u'part 3: the fraction with numerator %s and denominator 2 eigh, end fraction' % (
    QUADRATIC_NUMERATOR)


def explorer_of(elements):
    return explore.Explorer.of(cli.speak(elements, database()), database())


def explored(explorer, keys):
    """What the start and each key say, as the command prints it."""
    return [explore.printed(line) for line in
            [explorer.start()] + [explorer.move(key) for key in keys]]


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
        ('right', u'part 4: the square root of b squared minus 4 eigh c, end root'),
        ('down', u'square root, 1 part; radicand: b squared minus 4 eigh c'),
        ('down', u'5 parts; part 1: b squared'),
        ('down', u'square, 1 part; base: b'),
        ('w', u'part 3 of 3, in the numerator of the fraction, part 4 of 4, in the radicand of '
              u'the square root, part 1 of 5, in the base of the square'),
        ('up', u'part 1: b squared'),
        ('up', u'radicand: b squared minus 4 eigh c'),
        ('up', u'part 4: the square root of b squared minus 4 eigh c, end root'),
        ('up', u'numerator: ' + QUADRATIC_NUMERATOR),
        ('right', u'denominator: 2 eigh'),
        ('up', FRACTION),
        ('up', QUADRATIC_SPEECH),
    ]),
    # Moves that go nowhere say so and keep the place.
    (r'\frac{a+b}{c}', [
        ('up', u'no part outside'), ('right', u'no next part'), ('left', u'no previous part'),
        ('down', u'fraction, 2 parts: numerator, denominator; numerator: eigh plus b'),
        ('left', u'no previous part'),
        ('down', u'3 parts; part 1: eigh'), ('left', u'no previous part'),
        ('down', u'no part inside'), ('space', u'part 1: eigh'),
        ('up', u'numerator: eigh plus b'), ('right', u'denominator: c'),
        ('right', u'no next part'), ('down', u'no part inside'), ('space', u'denominator: c'),
        ('w', u'in the denominator of the fraction'),
        ('home', u'the fraction with numerator eigh plus b and denominator c, end fraction'),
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
        ('down', u'2 by 2 matrix, 2 parts: row 1, row 2; row 1: eigh, b'),
        ('right', u'row 2: c, d'),
        ('down', u'row, 2 parts: column 1, column 2; column 1: c'), ('right', u'column 2: d'),
        ('w', u'in row 2 of the 2 by 2 matrix, in column 2 of the row'),
        ('up', u'row 2: c, d'),
        ('up', u'the 2 by 2 matrix, row 1: eigh, b; row 2: c, d, end matrix'),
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
        ('down',
         u'2 cases, 2 parts: case 1, case 2; case 1: x if x is greater than or equal to 0'),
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
        ('up', u'part 1: f of x'), ('right', u'part 2: equals'),
        ('right', u'part 3: log base 2 of x'),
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

    def test_the_subtree_is_the_part_said(self):
        # What another view (braille) shows of the current part: the node of
        # the rewritten tree that says it.
        require('blahtexml')
        explorer = explorer_of([tex.to_mathml(QUADRATIC)])
        self.assertEqual(explore.printed(explorer.start()), QUADRATIC_SPEECH)
        self.assertEqual(explorer.subtree().value, 'math')
        for key, kind, value in [('down', trees.LITERAL, 'x'), ('right', trees.VARIABLE, 'equals'),
                                 ('right', trees.VARIABLE, 'fraction'),
                                 ('down', trees.XML, 'mrow')]:
            said = explorer.move(key)
            node = explorer.subtree()
            self.assertEqual((node.type, node.value), (kind, value))
            self.assertEqual(said[-1], (letters.SPEECH, saying.speech(node)))

    def test_keys_of_the_terminal_are_the_same_moves(self):
        require('blahtexml')
        pairs = [('enter', 'down'), ('backspace', 'up')]
        for alias, key in pairs:
            first, second = (explorer_of([tex.to_mathml(QUADRATIC)]) for _ in range(2))
            keys_pressed = ['down', 'right', 'right']
            self.assertEqual(explored(first, keys_pressed + [alias, alias]),
                             explored(second, keys_pressed + [key, key]))
        self.assertIsNone(explorer_of([tex.to_mathml(u'x')]).move('q'))
        self.assertEqual(explorer_of([tex.to_mathml(u'x')]).move('escape'), None)

    def test_several_formulas_are_parts_of_the_whole(self):
        document = (u'<div><math><mi>x</mi></math><p>and</p>'
                    u'<math><mfrac><mi>a</mi><mi>b</mi></mfrac></math></div>')
        explorer = explorer_of(mathml.parse(document))
        self.assertEqual(explored(explorer, ['down', 'down', 'right', 'down', 'right', 'w']), [
            u'2 formulas', u'2 formulas, 2 parts: formula 1, formula 2; formula 1: x',
            u'no part inside', u'formula 2: eigh over b',
            u'fraction, 2 parts: numerator, denominator; numerator: eigh',
            u'denominator: b',
            u'in formula 2 of the 2 formulas, in the denominator of the fraction'])
        explorer.home()
        self.assertIsNone(explorer.subtree())


class OtherDatabaseTest(unittest.TestCase):
    """A database that names no part: the parts are numbered, the construct
    called by its variable; each node is named by the record that made it,
    even where another record makes a node of the same name and output."""

    def test_parts_without_names(self):
        from reader.speech import make_equations as make
        directory = Directory(self)
        del make.RECORDS[:]
        self.addCleanup(make.RECORDS.__delitem__, slice(None))
        make.pattern(u'sum', u'$1 plus $2', [], make.mi(make.ANY), make.mo(u'+'),
                     make.mi(make.ANY))
        make.pattern(u'sum', u'$1 plus $2', [], make.mn(make.ANY), make.mo(u'+'),
                     make.mn(make.part(u'number', make.ANY)))
        make.pattern(u'pair', u'$1 with $2', [], make.mi(u'p'), make.mi(make.ANY),
                     make.mi(make.ANY))
        other = rewriting.load(directory.file('parts.json', make.serialised(make.RECORDS)))
        for text, said in [
                (u'<math><mi>a</mi><mo>+</mo><mi>b</mi></math>',
                 [u'eigh plus b', u'sum, 2 parts: part 1, part 2; part 1: eigh', u'part 2: b']),
                (u'<math><mn>1</mn><mo>+</mo><mn>2</mn></math>',
                 [u'1 plus 2', u'sum, 2 parts: part 1, number; part 1: 1', u'number: 2']),
                (u'<math><mi>p</mi><mi>a</mi><mi>b</mi></math>',
                 [u'eigh with b', u'pair, 2 parts: part 1, part 2; part 1: eigh', u'part 2: b'])]:
            explorer = explore.Explorer.of(cli.speak(mathml.parse(text), other), other)
            self.assertEqual(explored(explorer, ['down', 'right']), said)


class SourceTest(unittest.TestCase):
    """The part of the normalised formula that a part was rewritten from: the
    whole formula made again of its rewritten tree, each part's source the
    braille of that part."""

    def test_every_formula_made_again(self):
        require('blahtexml')
        from test_reader_speech import FORMULAS
        for formula, _ in FORMULAS + [(formula, None) for formula in EVERY_PART]:
            element = tex.to_mathml(formula)
            normalised = mathml.normalised(element)
            (made,) = rewriting.unrewritten(rewriting.rewritten(element, database()), database())
            self.assertEqual(shape(made), shape(normalised), formula)
            self.assertTrue(kept_attributes(made, normalised), formula)

    def test_the_source_of_each_part(self):
        require('blahtexml')
        from reader.braille.codes import Code
        element = tex.to_mathml(r'x^4 + \frac{2a}{\sin y}')
        normalised = mathml.normalised(element)
        power, plus, fraction = normalised.children
        explorer = explorer_of([element])
        stops = [('down', power), ('down', power.children[0]), ('right', power.children[1]),
                 ('up', power), ('right', plus), ('right', fraction),
                 ('down', fraction.children[0]), ('down', fraction.children[0].children[0]),
                 ('up', fraction.children[0]), ('right', fraction.children[1]),
                 ('down', fraction.children[1].children[0]),
                 ('right', fraction.children[1].children[2])]
        self.assertEqual(shape(explorer.source()), shape(normalised))
        for code in (Code.load('nemeth'), Code.load('ueb')):
            for key, part in stops:
                explorer.move(key)
                self.assertEqual(shape(explorer.source()), shape(part), key)
                self.assertEqual(code.fragment(explorer.source()), code.fragment(part))
            explorer.home()


def shape(node):
    """A node of the normalised formula without its attributes."""
    return (node.tag, node.text, [shape(child) for child in node.children])


def kept_attributes(made, normalised):
    """Each attribute of a node made again is one of the formula's, with its
    value as patterns compare it."""
    pairs = [(made, normalised)]
    while pairs:
        made, normalised = pairs.pop()
        for name, value in made.attrib.items():
            if elements.attribute_value(normalised.attrib.get(name, u'')) != \
                    elements.attribute_value(value):
                return False
        pairs.extend(zip(made.children, normalised.children))
    return True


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
            self.assertEqual(explorer.place, explorer.root, formula)

    def walk(self, explorer, formula):
        """Visits every part below the current one, depth first, with keys
        only, and comes back to it."""
        entered = []
        text = lambda line: explore.printed(line)  # noqa: E731
        while True:
            here = text(explorer.again())
            line = text(explorer.down())
            if line != explore.NO_PART_INSIDE:
                entered.append(here)
                self.assertTrue(line.endswith(u'; ' + text(explorer.again())), (formula, line))
                self.check_row(explorer.place.parent, formula)
                continue
            while text(explorer.next()) == explore.NO_NEXT_PART:
                if not entered:
                    return
                self.assertEqual(text(explorer.up()), entered.pop(), formula)
            self.assertNotIn(u'$', text(explorer.again()), formula)

    def check_row(self, part, formula):
        if part.names is None:
            said = [explore.speech(each) for each in part.parts]
            self.assertEqual(u' '.join(said), explore.speech(part), formula)



def run_with_input(text, *args):
    """Runs the command with text on its standard input: its status, stdout
    and stderr."""
    child = children.start([COMMAND] + list(args), stdin=subprocess.PIPE)
    out, err = child.communicate(text)
    return child.returncode, out.decode('utf-8'), err.decode('utf-8')


SAMPLE_LINES = [u'eigh plus x over 2 minus y squared', u'5 parts; part 1: eigh', u'part 2: plus',
                u'part 3: x over 2', u'fraction, 2 parts: numerator, denominator; numerator: x',
                u'denominator: 2', u'part 3 of 5, in the denominator of the fraction']


class CommandTest(Refusals, unittest.TestCase):
    """--explore as a script runs it: the start line and one line a key."""

    def test_keys_of_a_script(self):
        status, out, err = run(SAMPLE, '--explore', '--keys', 'down right right down right w')
        self.assertEqual((status, err, out.splitlines()), (0, u'', SAMPLE_LINES))
        # q ends the keys; what follows it is not pressed.
        status, out, err = run(SAMPLE, '--explore', '--keys', 'down q down')
        self.assertEqual((status, err, out.splitlines()), (0, u'', SAMPLE_LINES[:2]))

    def test_keys_from_standard_input(self):
        keys_given = 'down\n\n right \nright\r\ndown\nright\nw\n'
        status, out, err = run_with_input(keys_given, SAMPLE, '--explore')
        self.assertEqual((status, err, out.splitlines()), (0, u'', SAMPLE_LINES))
        status, out, err = run_with_input('', SAMPLE, '--explore')
        self.assertEqual((status, err, out.splitlines()), (0, u'', SAMPLE_LINES[:1]))
        # A key with no name ends the run where it comes, after what came
        # before it was said.
        status, out, err = run_with_input('down\njump\nright\n', SAMPLE, '--explore')
        self.assertEqual((status, out.splitlines()), (2, SAMPLE_LINES[:2]))
        self.assertEqual(err, u'speak.py: error: no key "jump": the keys are %s\n'
                         % explore.KEY_NAMES)

    def test_what_the_readme_shows(self):
        require('blahtexml')
        with io.open(os.path.join(ROOT, 'README.md'), encoding='utf-8') as readme:
            shown = re.search(u"`--keys '([^']*)'`\\s+on\\s+the\\s+quadratic\\s+formula\\s+prints:"
                              u"\n\n((?:    .*\n)+)", readme.read())
        status, out, err = run('--tex', QUADRATIC, '--explore', '--keys', shown.group(1))
        self.assertEqual((status, err), (0, u''))
        self.assertEqual(out.splitlines(), [line[4:] for line in shown.group(2).splitlines()])

    def test_the_benchmark_runs(self):
        # bench/explore_moves.py on small sums: it ends, with a row a size.
        bench = os.path.join(ROOT, 'bench', 'explore_moves.py')
        build = os.path.dirname(os.path.dirname(os.path.abspath(cli.rewriting.parser.__file__)))
        finished = children.run([bench, '--build-dir', build, '--terms', '3,10', '--rounds', '1'])
        self.assertEqual((finished.status, finished.err), (0, ''))
        self.assertEqual([line.split()[0] for line in finished.out.splitlines()[1:]], ['3', '10'])

    def test_each_stop_in_braille(self):
        # With --braille each line is followed by the current part in the
        # code's cells: x + 1 in Nemeth, the lone letter with the
        # English-letter indicator and the lone numeral with the numeric one;
        # a move that goes nowhere keeps the place, and so its braille. In
        # UEB the letter alone takes the grade 1 indicator (x alone is "it").
        formula = '<math><mi>x</mi><mo>+</mo><mn>1</mn></math>'
        status, out, err = run(formula, '--explore', '--braille', 'nemeth',
                               '--keys', 'down right right right')
        self.assertEqual((status, err), (0, u''))
        self.assertEqual(out.splitlines(), [
            u'x plus 1', u'⠭⠬⠂',
            u'3 parts; part 1: x', u'⠰⠭',
            u'part 2: plus', u'⠬',
            u'part 3: 1', u'⠼⠂',
            u'no next part', u'⠼⠂'])
        status, out, err = run(formula, '--explore', '--braille', 'ueb', '--brf', '--keys', 'down')
        self.assertEqual((status, err, out.splitlines()[1::2]), (0, u'', [u'X"6#A', u';X']))

    def test_command_lines_it_refuses(self):
        cases = [
            ([SAMPLE, '--explore', '--keys', 'down Down'], u'no key "Down": the keys are '),
            ([SAMPLE, '--keys', 'down'], u'--keys goes with --explore'),
            ([SAMPLE, '--explore', '--wav', 'x.wav'], u'--explore says each part: give no --wav'),
            ([SAMPLE, '--explore', '--tree'], u'--explore says each part: give no --tree'),
        ]
        for args, message in cases:
            self.assertRefused(args, message)



class KeysTest(unittest.TestCase):
    """The keys as a terminal sends them."""

    @unittest.skipUnless(POSIX, 'the escape sequences of a POSIX terminal')
    def test_escape_sequences(self):
        sent = ['\x1b[A', '\x1b[B', '\x1b[C', '\x1b[D', '\x1bOA', '\x1bOD', '\x1b[H', '\x1bOH',
                '\x1b[1~', '\x1b[7~', '\x1b[1;5C', '\r', '\n', '\x7f', '\x08', ' ', 'w', 'Q',
                '\x03', 'x', '\x1b[5~', '\x1bx', '\xc3\xa9', '\x1b']
        names = ['up', 'down', 'right', 'left', 'up', 'left', 'home', 'home', 'home', 'home',
                 'right', 'enter', 'enter', 'backspace', 'backspace', 'space', 'w', 'q', 'q',
                 None, None, None, None, 'escape']
        reading, writing = os.pipe()
        os.write(writing, ''.join(sent))
        os.close(writing)
        try:
            self.assertEqual(list(keys.posix_keys(reading)), names)
        finally:
            os.close(reading)

    def test_windows_console(self):
        typed = iter([u'\xe0', u'H', u'\x00', u'P', u'\xe0', u'G', u'\xe0', u'S', u'\r', u'\x08',
                      u'\x1b', u' ', u'w', u'\xe9'])
        self.assertEqual(list(keys.console_keys(lambda: next(typed))),
                         ['up', 'down', 'home', None, 'enter', 'backspace', 'escape', 'space', 'w',
                          None])


@unittest.skipUnless(POSIX, 'tmux runs on a POSIX system')
class TerminalTest(unittest.TestCase):
    """--explore in a real terminal: tmux presses the keys, and its screen
    shows what was said."""

    KEYS = [('Down', u'5 parts; part 1: eigh'), ('Right', u'part 2: plus'),
            ('Right', u'part 3: x over 2'),
            ('Enter', u'fraction, 2 parts: numerator, denominator; numerator: x'),
            ('Right', u'denominator: 2'),
            ('w', u'part 3 of 5, in the denominator of the fraction'),
            ('Down', u'no part inside'), ('BSpace', u'part 3: x over 2'),
            ('Left', u'part 2: plus'), ('Home', u'eigh plus x over 2 minus y squared'),
            ('Up', u'no part outside'), ('Space', u'eigh plus x over 2 minus y squared'),
            ('x', explore.HELP)]

    def setUp(self):
        require('tmux')
        self.directory = Directory(self)
        self.socket = 'velmora-explore-%d' % os.getpid()
        self.addCleanup(self.tmux, 'kill-server')

    def tmux(self, *args):
        environment = dict((name, value) for name, value in os.environ.items()
                           if name != 'LD_PRELOAD')  # tmux is no sanitizer build
        child = subprocess.Popen(['tmux', '-L', self.socket, '-f', os.devnull] + list(args),
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment)
        return child.communicate()[0].decode('utf-8')

    def screen(self, lines, timeout=20):
        """The lines on the screen once there are `lines` of them."""
        deadline = time.time() + timeout
        while True:
            shown = [line.rstrip() for line in self.tmux('capture-pane', '-p', '-J').splitlines()]
            shown = [line for line in shown if line]
            if len(shown) >= lines or time.time() > deadline:
                return shown
            time.sleep(0.1)

    def test_keys_in_a_terminal(self):
        # The command runs in the environment of this suite (its PYTHONPATH,
        # a sanitizer build's preload), and then tells its status and
        # whether the terminal's settings are as they were.
        script = self.directory.file('explore.sh', u''.join(
            [u'export %s=%s\n' % (name, quoted(value)) for name, value in os.environ.items()
             if re.match(r'^[A-Za-z_][A-Za-z0-9_]*$', name)] +
            [u'before=$(stty -g)\n',
             u'%s %s %s --explore\n' % (quoted(sys.executable), quoted(COMMAND), quoted(SAMPLE)),
             u'echo "status $?"\n',
             u'[ "$(stty -g)" = "$before" ] && echo "terminal as it was"\n',
             u'sleep 600\n']))
        self.tmux('new-session', '-d', '-x', '200', '-y', '50', 'sh ' + quoted(script))
        self.assertEqual(self.screen(1), [u'eigh plus x over 2 minus y squared'])
        for count, (key, said) in enumerate(self.KEYS, 2):
            self.tmux('send-keys', key)
            self.assertEqual(self.screen(count)[-1], said, key)
        self.tmux('send-keys', 'Escape')
        shown = self.screen(len(self.KEYS) + 3)
        self.assertEqual(shown[-2:], [u'status 0', u'terminal as it was'])
        self.assertEqual(len(shown), len(self.KEYS) + 3, shown)


def quoted(text):
    return u"'%s'" % text.replace(u"'", u"'\\''")


@unittest.skipUnless(POSIX, 'a stand-in for espeak-ng written in sh')
class PlayTest(unittest.TestCase):
    """--play: each line said by espeak-ng, a new move cutting off the last;
    a stand-in for espeak-ng, first on PATH, writes down what it was given and
    how it ended."""

    def setUp(self):
        self.directory = Directory(self)
        self.log = os.path.join(self.directory.path, 'log')
        os.mkdir(os.path.join(self.directory.path, 'bin'))
        path = os.environ['PATH']
        os.environ['PATH'] = os.path.join(self.directory.path, 'bin') + os.pathsep + path
        self.addCleanup(os.environ.__setitem__, 'PATH', path)

    def espeak(self, body):
        self.directory.file(os.path.join('bin', 'espeak-ng'), u'#!/bin/sh\nlog=%s\n%s' % (
            quoted(self.log), body))
        os.chmod(os.path.join(self.directory.path, 'bin', 'espeak-ng'), 0o755)

    def test_a_new_move_cuts_off_the_last(self):
        # The keys come one at a time, each once the last speech has begun;
        # espeak-ng gets the rate asked for.
        self.espeak(u'trap \'kill $pid 2>/dev/null; echo cut >>"$log"; exit 0\' TERM\n'
                    u'[ "$*" = "-m -s 300 --stdin" ] && cat >>"$log" && echo >>"$log"\n'
                    u'sleep 3 & pid=$!\n'
                    u'wait $pid\n'
                    u'echo said >>"$log"\n')
        temporary = os.path.join(self.directory.path, 'tmp')
        os.mkdir(temporary)
        child = children.start([COMMAND, SAMPLE, '--explore', '--play', '--rate', '300'],
                               {'TMPDIR': temporary}, stdin=subprocess.PIPE)
        self.assertEqual(len(self.logged(1)), 1)
        for count, key in ((3, 'down'), (5, 'right')):
            child.stdin.write(key + '\n')
            child.stdin.flush()
            self.assertEqual(len(self.logged(count)), count)
        out, err = child.communicate()
        lines = out.decode('utf-8').splitlines()
        self.assertEqual((child.returncode, err, lines), (0, '', SAMPLE_LINES[:3]))
        with open(SAMPLE) as sample:
            explorer = explorer_of(mathml.parse(sample.read()))
        said = [synth.synthesizer_text([line]) for line in
                [explorer.start(), explorer.down(), explorer.next()]]
        self.assertEqual(self.logged(6), [said[0], u'cut', said[1], u'cut', said[2], u'said'])
        self.assertEqual(os.listdir(temporary), [])  # the files given to espeak-ng

    def logged(self, count, timeout=20):
        """The entries of the log once there are `count` of them."""
        deadline = time.time() + timeout
        while True:
            entries = []
            if os.path.exists(self.log):
                with open(self.log) as log:
                    entries = log.read().decode('utf-8').splitlines()
            if len(entries) >= count or time.time() > deadline:
                return entries
            time.sleep(0.05)

    def test_no_audio_device(self):
        # espeak-ng says so on stderr, with status 0.
        self.espeak(u'echo "ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM default" '
                    u'>&2\n')
        status, out, err = run(SAMPLE, '--explore', '--play', '--keys', ' ')
        self.assertEqual((status, out), (2, SAMPLE_LINES[0] + u'\n'))
        self.assertEqual(err, u'speak.py: error: cannot play the speech: espeak-ng finds no audio '
                         u'device (ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM '
                         u'default)\n')


if __name__ == '__main__':
    unittest.main()
