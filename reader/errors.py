"""The one kind of failure the reader reports: a formula, file, database or
program that it cannot use, told in one line; and the warning for a part of
a formula that it read but could only say as "unknown symbol" or by its
element name."""

import os
import sys


class InputError(Exception):
    """What the reader cannot use, in one line."""

    def __init__(self, message):
        # One line whatever the message quotes (a program's error, a text).
        Exception.__init__(self, u' '.join(as_text(message).split()))


def as_text(value):
    """Unicode of a byte string (UTF-8, or its bytes escaped) or a unicode."""
    if isinstance(value, unicode):
        return value
    if not isinstance(value, str):
        value = str(value)
    try:
        return value.decode('utf-8')
    except UnicodeDecodeError:
        return value.decode('latin-1').encode('unicode-escape').decode('ascii')


def failure(program, status, err):
    """A program that ran and failed, with the first line of what it said."""
    lines = as_text(err).strip().splitlines()
    return InputError(u'%s failed: %s' % (program, lines[0] if lines else u'status %d' % status))


def report(program, message, kind=u'error'):
    """Writes "PROGRAM: error: MESSAGE" (or another kind) as one line on
    stderr; the status of a refused run, 2."""
    try:
        sys.stderr.write((u'%s: %s: %s\n' % (program, kind, as_text(message))).encode('utf-8'))
        sys.stderr.flush()
    except IOError:
        pass
    return 2


def warn(message):
    """Writes "PROGRAM: warning: MESSAGE" as one line on stderr, PROGRAM the
    name the reader was started by."""
    program = os.path.basename(sys.argv[0]) if sys.argv and sys.argv[0] else 'reader'
    report(as_text(program), u' '.join(as_text(message).split()), u'warning')
