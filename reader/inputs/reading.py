"""The bytes of files, and arguments as text."""

from __future__ import absolute_import

import codecs
import locale
import sys

from reader.errors import InputError, as_text


def read_file(path):
    try:
        with open(path, 'rb') as source:
            return source.read()
    except IOError as error:
        raise InputError(u'cannot read %s: %s' % (as_text(path), as_text(error.strerror)))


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
