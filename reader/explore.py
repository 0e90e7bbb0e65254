"""Exploring a formula part by part: into, out of and along the parts of its
rewritten tree, each said as it sounds inside the whole.

    explorer = Explorer.of([formula], database)   # cli.Formula, rewriting.Database
    explorer.start()     # the whole formula's speech, a line (reader.speech.letters)
    explorer.move('down')    # "fraction, 2 parts: numerator, denominator; numerator: a plus b"
    explorer.subtree()   # the node of the rewritten tree at the current part
    explorer.source()    # the current part of the normalised formula (for braille)

The parts are the rewritten tree's (reader.rewriting):
- a variable node is a construct; its parts are the parts it gathered that
  its output says, in the order they are written, each named as the
  database names it (reader.parts: "numerator", "lower limit");
- an element that holds several parts (a row of terms, the formula) is a
  row of them;
- what holds a single part and says nothing of its own is that part: a slot,
  a row of one, a variable said as its part alone ("$1");
- a text is a part of its own where a construct gathered it beside other
  parts (the 4 of x to the fourth power), and what a node that gathered only
  it says otherwise;
- a part that says nothing (the mark of function application) is no part.
The parts are found in one walk of the tree when exploring starts, with the
formula rewritten once before; a move is then a step in a list, whatever
the formula's size. A part's speech is the speech of its node
(reader.speech.saying), the same words as inside the whole, made when the
part is first said and kept.

What is said at each stop: its name in its construct or its number in its
row, and its speech ("denominator: 2 a", "part 2: equals"). Down into a
construct names it and its parts first ("square root, 1 part; radicand: x
plus 1"), into a row the number of its parts ("3 parts; part 1: x"). w tells
the way from the whole formula ("part 3 of 3, in the denominator of the
fraction, in the exponent of the power"). A move that goes nowhere says so
and keeps the place.

Another view of the current part takes Explorer.subtree(), the node of the
rewritten tree that the part stands for, with all below it, or
Explorer.source(), the part of the normalised formula that it was rewritten
from (reader.rewriting.unrewritten), which braille takes
(reader.braille.codes.Code.fragment).

The command (session) prints the start and one line a key; the keys come
from a script (--keys "down right w"), from standard input one a line when it
is no terminal, or else from the terminal itself (reader.keys). With --play
each line is also said aloud, a new move cutting off the speech of the last.
"""

from __future__ import absolute_import

import re
import sys

from reader import keys as terminal_keys, rewriting, synth
from reader.errors import InputError, as_text
from reader.inputs import mathml
from reader.speech import letters, saying
from reader.tree import LITERAL, VARIABLE, children
from reader.walk import bottom_up

# Key names, as scripts give them, and the move each makes (None: quit).
MOVES = {'down': 'down', 'enter': 'down', 'up': 'up', 'backspace': 'up', 'right': 'next',
         'left': 'previous', 'home': 'home', 'space': 'again', 'w': 'where', 'q': None,
         'escape': None}
KEY_NAMES = u'down, up, left, right, home, space, w and q'
HELP = u'keys: arrows, Enter, Backspace, Home, Space, w (where am I), q'

NO_PART_INSIDE = u'no part inside'
NO_PART_OUTSIDE = u'no part outside'
NO_NEXT_PART = u'no next part'
NO_PREVIOUS_PART = u'no previous part'
NUMBERED = re.compile(u'^(.*) ([0-9]+)$')


class Part(object):
    """A stop of the exploration: the node it stands for, and its parts; a
    construct also has the names of its parts and what it is called (a text
    like an output: "$1" is the speech of its first gathered node)."""

    __slots__ = ('node', 'top', 'parts', 'names', 'called', 'parent', 'index', 'said')

    def __init__(self, node, parts=(), names=None, called=None):
        self.node = node
        self.top = node  # the outermost node that stands for the part alone
        self.parts = parts
        self.names = names
        self.called = called
        self.parent = None
        self.index = 0
        self.said = None
        for index, part in enumerate(parts):
            part.parent, part.index = self, index


def parts_of(tree, database):
    """The Part of a rewritten tree, with every part below it; None when it
    says nothing."""
    return bottom_up(tree, children, lambda node, results: outermost(
        node, combined(node, results, database)))


def outermost(node, part):
    if part is not None:
        part.top = node
    return part


def combined(node, results, database):
    """The Part of a node, given those of its children (None for each that
    says nothing)."""
    if node.type == LITERAL:
        return Part(node) if saying.leaf(node.value) else None
    if node.type == VARIABLE and node.output is not None:
        return construct_part(node, results, database)
    present = [result for result in results if result is not None]
    if len(present) > 1:
        return Part(node, present)
    return present[0] if present else None


def construct_part(node, results, database):
    pieces = saying.template(as_text(node.output))
    words = any(piece.strip() for piece in pieces if not isinstance(piece, tuple))
    slots = [piece for piece in pieces if isinstance(piece, tuple) and piece[0] < len(results)]
    said = sorted(set(index for index, _, _ in slots if results[index] is not None))
    if not said:
        return Part(node) if words else None
    if not words and len(slots) == 1 and not slots[0][1]:
        return results[said[0]]  # said as its one part
    if len(results) == 1 and node.getChildren()[0].type == LITERAL:
        return Part(node)  # a text and what is said of it
    construct = database.construct(node)
    names = [part_name(construct, index) for index in said]
    called = construct.called if construct is not None else as_text(node.value)
    return Part(node, [results[index] for index in said], names, called)


def part_name(construct, index):
    if construct is not None and index < len(construct.names) and construct.names[index]:
        return as_text(construct.names[index])
    return u'part %d' % (index + 1)


def speech(part):
    if part.said is None:
        part.said = saying.speech(part.node)
    return part.said


def called(part):
    """What a construct is called, its parts' speech filled in."""
    pieces = saying.template(part.called)
    if len(pieces) == 1:
        return pieces[0]
    nodes = part.node.getChildren()
    wanted = set(piece[0] for piece in pieces if isinstance(piece, tuple))
    said = [saying.speech(child) if index in wanted else u''
            for index, child in enumerate(nodes)]
    return saying.flattened(saying.filled(part.called, said))


def listed(names):
    """Names of parts, a numbered run of three or more as its ends ("row 1 to
    row 4")."""
    numbered = [NUMBERED.match(name) for name in names]
    if (len(names) > 2 and all(numbered)
            and len(set(match.group(1) for match in numbered)) == 1
            and [int(match.group(2)) for match in numbered] == range(1, len(names) + 1)):
        return u'%s to %s' % (names[0], names[-1])
    return u', '.join(names)


def with_article(name):
    """A part's name after "in": "the numerator", but "row 2"."""
    return name if NUMBERED.match(name) else u'the ' + name


def plural(count, word):
    return u'%d %s%s' % (count, word, u'' if count == 1 else u's')


class Explorer(object):
    """A place in a formula's parts and the moves from it. Each move returns
    what is said: a line, a list of segments (reader.speech.letters), the
    words of the explorer and the speech of a part."""

    def __init__(self, root, database):
        self.root = self.place = root
        self.database = database

    @classmethod
    def of(cls, formulas, database):
        """The explorer of formulas (cli.Formula): of one, its parts; of
        several, each formula a part of the whole."""
        roots = []
        for formula in formulas:
            root = parts_of(formula.tree, database)
            if root is None:
                raise InputError(u'the formula is empty')
            root.said = formula.said
            roots.append(root)
        if len(roots) == 1:
            return cls(roots[0], database)
        whole = Part(None, roots, [u'formula %d' % number for number in range(1, len(roots) + 1)],
                     plural(len(roots), u'formula'))
        return cls(whole, database)

    def subtree(self):
        """The node of the rewritten tree that the current part stands for
        (a variable node for a construct, an element for a row, a text), with
        all below it: part of the formula's tree, to be read, not changed.
        None at the whole of several formulas."""
        return self.place.node

    def source(self):
        """The current part of the normalised formula
        (reader.inputs.mathml.Node) that was rewritten into it, made again
        of the patterns that made it (reader.rewriting.unrewritten): one
        node, an mrow of a run of them. None at the whole of several
        formulas, or where the database does not know a pattern."""
        top = self.place.top
        made = rewriting.unrewritten(top, self.database) if top is not None else None
        return mathml.row(made) if made is not None else None

    def start(self):
        return self.again()

    def move(self, key):
        """What the key (a name of MOVES) says; None for a key that quits."""
        move = MOVES[key]
        return getattr(self, move)() if move is not None else None

    def down(self):
        place = self.place
        if not place.parts:
            return words(NO_PART_INSIDE)
        self.place = place.parts[0]
        return words(entering(place) + u';') + self.again()

    def up(self):
        if self.place.parent is None:
            return words(NO_PART_OUTSIDE)
        self.place = self.place.parent
        return self.again()

    def next(self):
        return self.along(1, NO_NEXT_PART)

    def previous(self):
        return self.along(-1, NO_PREVIOUS_PART)

    def along(self, step, nowhere):
        parent, index = self.place.parent, self.place.index + step
        if parent is None or not 0 <= index < len(parent.parts):
            return words(nowhere)
        self.place = parent.parts[index]
        return self.again()

    def home(self):
        self.place = self.root
        return self.again()

    def again(self):
        """The current part: its name in its construct or its place in its
        row, and its speech."""
        place = self.place
        if place.node is None:
            return words(place.called)  # the whole of several formulas
        said = [(letters.SPEECH, speech(place))]
        return said if place.parent is None else words(label(place) + u':') + said

    def where(self):
        """The way from the whole formula to the current part."""
        steps, part = [], self.place
        while part.parent is not None:
            parent = part.parent
            if parent.names:
                steps.append(u'in %s of the %s' % (with_article(parent.names[part.index]),
                                                   called(parent)))
            else:
                steps.append(u'part %d of %d' % (part.index + 1, len(parent.parts)))
            part = parent
        return words(u', '.join(reversed(steps)) if steps else u'the whole formula')


def words(text):
    """A line of the explorer's own words."""
    return [(letters.WORDS, text)]


def printed(line):
    """A line as the command prints it."""
    return letters.printed(line)


def label(part):
    """The name of a part in its construct, or its place in its row."""
    names = part.parent.names
    return names[part.index] if names else u'part %d' % (part.index + 1)


def entering(part):
    """What Down says of the part it goes into, before its first part."""
    count = plural(len(part.parts), u'part')
    if part.names is None:
        return count
    if len(part.names) == 1:
        return u'%s, %s' % (called(part), count)
    return u'%s, %s: %s' % (called(part), count, listed(part.names))


def key_names(text):
    """The key names of a script, checked."""
    names = text.split()
    for name in names:
        if name not in MOVES:
            raise InputError(u'no key "%s": the keys are %s' % (as_text(name), KEY_NAMES))
    return names


def script_keys(stream):
    """The key names of lines of a stream, one a line, each checked as it
    comes: a key is pressed as soon as its line has come, not once the
    stream's buffer is full."""
    for line in iter(stream.readline, ''):
        name = line.strip()
        if name:
            key_names(name)
            yield name


class Lines(object):
    """What a session says: each line printed, and with --play said; with a
    view (a function of the explorer: a text, or None), the current part as
    the view shows it on a line of its own after each line (--braille)."""

    def __init__(self, out, newline, speaker, view=None):
        self.out = out
        self.newline = newline
        self.speaker = speaker
        self.view = view

    def say(self, line, explorer):
        self.out.write(printed(line) + self.newline)
        shown = self.view(explorer) if self.view is not None else None
        if shown is not None:
            self.out.write(shown + self.newline)
        self.out.flush()
        if self.speaker is not None:
            self.speaker.say(line)


def session(formulas, database, options, out, keys_on_stdin=True, stdin=None, view=None):
    """Explores formulas (cli.Formula) with the keys of --keys; else of
    stdin when it is no terminal and keys_on_stdin (it holds no input);
    else of the terminal. view: what Lines shows of each stop besides."""
    stdin = stdin or sys.stdin
    explorer = Explorer.of(formulas, database)
    speaker = synth.Speaker((options.rate, options.voice)) if options.play else None
    try:
        if options.keys is not None or (keys_on_stdin and not stdin.isatty()):
            pressed = key_names(options.keys) if options.keys is not None else script_keys(stdin)
            explore(explorer, pressed, Lines(out, u'\n', speaker, view))
            if speaker is not None:
                speaker.finish()
        else:
            terminal = terminal_keys.Terminal(stdin.fileno() if keys_on_stdin else None)
            with terminal.reading():
                explore(explorer, terminal.keys(), Lines(out, terminal.newline, speaker, view))
    finally:
        if speaker is not None:
            speaker.stop()


def explore(explorer, pressed, lines):
    """Says the start, then what each key says, until a key quits or the keys
    end; a key without a name says the keys there are."""
    lines.say(explorer.start(), explorer)
    for key in pressed:
        said = explorer.move(key) if key is not None else words(HELP)
        if said is None:
            return
        lines.say(said, explorer)
