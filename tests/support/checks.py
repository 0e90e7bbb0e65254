"""Helpers shared by the suites: the traceback entries that our modules add,
and the check of where each of them points."""

import collections
import os
import re
import sys

# The name of the code object of a traceback entry of our modules:
# "<module>.<function> (<implementation file>:<line>)", or "init <module>
# (...)" for the load.
ENTRY = re.compile(r'^(?P<function>.+) \((?P<source>[^()]+):(?P<line>\d+)\)$')

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# The implementation of the load steps that the runtime runs for each module.
LOAD_SOURCE = 'src/velmora/runtime/load.cpp'
# The declarations of the pattern tree classes, which the class binding of a
# load checks the classes against.
DECLARATIONS = 'pattern_tree.h'


class Entry(collections.namedtuple('Entry', 'function source line file shown')):
    """One traceback entry of our modules: the function, the source file
    (relative to the repository root) and the line that its name cites, and
    the file name and line that the traceback shows."""


class At(collections.namedtuple('At', 'function words')):
    """An entry that a row expects: of `function`, citing the failing
    statement of the step that holds `words` (see failing_step)."""


def at(function, words):
    """The entry of `function` that cites the step that holds `words`, a
    text of words separated by spaces, each found in the step after the one
    before it: the names that the step uses (the attribute, key or global
    that it looks up, the call that it makes), which no other step of the
    function holds in that order."""
    return At(function, words)


def frames_of(tb):
    """(code name, file name, line) of each entry of the traceback `tb`,
    outermost first: what a child interpreter can print for its parent."""
    frames = []
    while tb is not None:
        code = tb.tb_frame.f_code
        frames.append((code.co_name, code.co_filename, tb.tb_lineno))
        tb = tb.tb_next
    return frames


def our_entries(frames):
    """The entries among `frames` (as frames_of gives them) that our
    modules added, in the order the interpreter prints them."""
    entries = []
    for name, filename, shown in frames:
        match = ENTRY.match(name)
        if match:
            entries.append(Entry(match.group('function'), match.group('source'),
                                 int(match.group('line')), filename, shown))
    return entries


def entries_of(tb):
    """The traceback entries that our modules added, as function names, in
    the order the interpreter prints them (outermost first)."""
    return [entry.function for entry in our_entries(frames_of(tb))]


_sources = {}


def source_line(source, line):
    """Line `line` of the file `source` (relative to the repository root),
    or None when there is no such line."""
    if source not in _sources:
        try:
            with open(os.path.join(ROOT, *source.split('/')), 'rU') as lines:
                _sources[source] = lines.read().split('\n')
        except IOError:
            _sources[source] = []
    lines = _sources[source]
    return lines[line - 1] if 0 < line <= len(lines) else None


def failing_step(source, line):
    """The code of the step whose failing statement is line `line` of the
    file `source`: that line and the lines above it, back to the last line
    before them that holds __LINE__ (the failing statement of the step
    before) or back to the line that begins the declaration they are in (at
    the margin), without comments; None when there is no such line. A line
    number that the code's moving changes is never written down: the row
    names what the step holds."""
    source_line(source, line)
    lines = _sources[source]
    if not 0 < line <= len(lines):
        return None
    step = []
    for index in range(line - 1, -1, -1):
        text = lines[index]
        if index < line - 1 and '__LINE__' in text:
            break
        step.append(text.split('//')[0].rstrip())
        if text[:1] not in ('', ' ', '\t'):
            break
    return '\n'.join(reversed(step))


def holds_in_order(text, words):
    """True when each word of `words` is in `text` after the one before it."""
    position = 0
    for word in words.split():
        found = text.find(word, position)
        if found < 0:
            return False
        position = found + len(word)
    return True


def shown_files(entry):
    """The file names that `entry` may show. An entry shows the file that
    it cites, by its base name; but the load steps that the runtime runs
    for a module cite the runtime's load.cpp and show the module's own file
    ("init parser": parser.cpp), and the class binding among them shows the
    declarations that the classes did not match (pattern_tree.h)."""
    if entry.source == LOAD_SOURCE and entry.function.startswith('init '):
        return (entry.function[len('init '):] + '.cpp', DECLARATIONS)
    return (entry.source.split('/')[-1],)


def entry_problems(entries):
    """Where each entry does not point at the statement that failed, as
    lines of text. Each entry must cite a line other than 0, the line that
    the traceback shows, and that line of the cited source must hold
    __LINE__: the failing statement (return failedAt(__LINE__);) or, for a
    call that its binding refused, the declaration of the function."""
    problems = []
    for index, entry in enumerate(entries):
        where = 'entry %d, %s (%s:%d) shown at %s:%d' % (index, entry.function, entry.source,
                                                         entry.line, entry.file, entry.shown)
        text = source_line(entry.source, entry.line)
        if entry.line == 0:
            problems.append('%s: line 0' % where)
        elif text is None:
            problems.append('%s: no such line in %s' % (where, entry.source))
        elif '__LINE__' not in text:
            problems.append('%s: the line holds no failing statement: %s' % (where, text.strip()))
        if entry.shown != entry.line:
            problems.append('%s: shown at another line' % where)
        if entry.file not in shown_files(entry):
            problems.append('%s: shown in %s, not %s' % (where, entry.file,
                                                           ' or '.join(shown_files(entry))))
    return problems


def check_entries(frames, expected):
    """AssertionError unless the entries that our modules added among
    `frames` (as frames_of gives them) are, outermost first, the entries
    `expected`, each pointing at the statement that failed. An item of
    `expected` is an At, whose entry must cite the failing statement of the
    step that holds its words, or an entry (one that the same call left
    when it ran alone, say), whose source and line it must cite too."""
    for item in expected:
        if isinstance(item, basestring):
            raise AssertionError('the expected entry %r names no step' % item)
    entries = our_entries(frames)
    functions = [entry.function for entry in entries]
    names = [item[0] for item in expected]
    if functions != names:
        raise AssertionError('traceback entries %r, not %r' % (functions, names))
    problems = entry_problems(entries)
    for index, (entry, item) in enumerate(zip(entries, expected)):
        if isinstance(item, At):
            step = failing_step(entry.source, entry.line)
            if step is not None and not holds_in_order(step, item.words):
                problems.append('entry %d, %s: cites %s:%d, the end of a step that does not'
                                ' hold %r:\n%s' % (index, entry.function, entry.source,
                                                    entry.line, item.words, step))
        elif entry[:3] != tuple(item[:3]):
            problems.append('entry %d, %s: cites %s:%d, not %s:%d'
                            % ((index, entry.function) + entry[1:3] + tuple(item[1:3])))
    if problems:
        raise AssertionError('\n'.join(problems))


def raises(test, exception, message, function, *args, **kwargs):
    """Calls function(*args, **kwargs), asserts that it raises `exception`
    with the text `message` (None: any text) and that each traceback entry
    of our modules points at the statement that failed, and returns the
    names of those entries."""
    try:
        function(*args, **kwargs)
    except exception as error:
        if message is not None:
            test.assertEqual(str(error), message)
        entries = our_entries(frames_of(sys.exc_info()[2]))
        problems = entry_problems(entries)
        test.assertFalse(problems, '\n'.join(problems))
        return [entry.function for entry in entries]
    test.fail('%s not raised' % exception.__name__)
