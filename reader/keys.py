"""The keys pressed in a terminal, as the names that reader.explore takes.

On a POSIX system the terminal is put in raw mode, and arrows, Home and
Escape come as sequences that start with the escape character: ESC [ A, or
ESC O A in the terminal's application mode, Home as ESC [ H, ESC O H,
ESC [ 1 ~ or ESC [ 7 ~. An escape that nothing follows within a moment is the
Escape key. Ctrl-C and Ctrl-D quit, as q does, since raw mode makes them no
signal. In a Windows console an arrow or Home is a prefix character (0 or
E0) and a code. Any other key is None: a key the explorer does not know.
"""

from __future__ import absolute_import

import contextlib
import os
import select

from reader.errors import InputError

if os.name == 'posix':
    import termios
    import tty

ESCAPE = '\x1b'
# What follows an escape at once is part of its sequence; a lone escape is
# the key itself.
SEQUENCE_WAIT = 0.05
ALONE = {'\r': 'enter', '\n': 'enter', '\x7f': 'backspace', '\x08': 'backspace', ' ': 'space',
         'w': 'w', 'W': 'w', 'q': 'q', 'Q': 'q', '\x03': 'q', '\x04': 'q', ESCAPE: 'escape'}
# The last character of a sequence after ESC [ or ESC O, and of ESC [ n ~ its
# number.
FINALS = {'A': 'up', 'B': 'down', 'C': 'right', 'D': 'left', 'H': 'home'}
NUMBERED = {'1': 'home', '7': 'home'}
# A Windows console's codes after its prefix.
CONSOLE_PREFIXES = (u'\x00', u'\xe0')
CONSOLE_CODES = {u'H': 'up', u'P': 'down', u'K': 'left', u'M': 'right', u'G': 'home'}


class Terminal(object):
    """The terminal on standard input, or the process's own terminal where
    standard input holds something else (fd None): its keys, and the end of
    a line written to it while they are read."""

    def __init__(self, fd=0):
        self.windows = os.name == 'nt'
        self.newline = u'\n' if self.windows else u'\r\n'  # raw mode writes no \r itself
        if fd is None and not self.windows:
            try:
                fd = os.open('/dev/tty', os.O_RDWR)
            except OSError:
                raise InputError(u'no keys: standard input holds an input, and there is no '
                                 u'terminal; give --keys')
        self.fd = fd

    @contextlib.contextmanager
    def reading(self):
        """Raw mode while the block runs, and the terminal's settings as they
        were afterwards, whatever happens."""
        if self.windows:
            yield
            return
        settings = termios.tcgetattr(self.fd)
        tty.setraw(self.fd)
        try:
            yield
        finally:
            termios.tcsetattr(self.fd, termios.TCSADRAIN, settings)

    def keys(self):
        """The names of the keys pressed, one a key, until the input ends."""
        if self.windows:
            import msvcrt
            return console_keys(msvcrt.getwch)
        return posix_keys(self.fd)


def posix_keys(fd):
    while True:
        character = os.read(fd, 1)
        if not character:
            return
        if character == ESCAPE:
            yield escaped(fd)
        elif ord(character) >= 0xc0:
            utf8_rest(fd, character)
            yield None
        else:
            yield ALONE.get(character)


def waiting(fd, seconds):
    return bool(select.select([fd], [], [], seconds)[0])


def escaped(fd):
    """The key of a sequence that started with an escape."""
    if not waiting(fd, SEQUENCE_WAIT):
        return 'escape'
    kind = os.read(fd, 1)
    if not kind:
        return 'escape'  # and the input ends
    if kind == 'O':
        return FINALS.get(os.read(fd, 1))
    if kind != '[':
        return None  # Alt and a key
    # A control sequence: parameters and intermediates, then one final
    # character (@ to ~).
    parameters = ''
    while True:
        character = os.read(fd, 1)
        if not character or '@' <= character <= '~':
            break
        parameters += character
    if character == '~':
        return NUMBERED.get(parameters)
    return FINALS.get(character)


def utf8_rest(fd, first):
    """Reads the rest of a character of several bytes."""
    count = 1 if first < '\xe0' else 2 if first < '\xf0' else 3
    for _ in range(count):
        if not waiting(fd, SEQUENCE_WAIT):
            return
        os.read(fd, 1)


def console_keys(read):
    """The keys of a Windows console; read() gives its next character."""
    while True:
        character = read()
        if character in CONSOLE_PREFIXES:
            yield CONSOLE_CODES.get(read())
        else:
            yield ALONE.get(character.encode('ascii', 'replace'))
