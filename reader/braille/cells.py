# -*- coding: utf-8 -*-
"""Braille cells: Unicode braille (U+2800 to U+283F, six dots; U+2800 is the
blank cell), cells named by their dots, and North American ASCII braille,
which embossers and notation software read.

In Unicode braille the dots 1 to 6 of a cell are the bits 0 to 5 of its code
point above U+2800. ASCII braille gives each of the 64 cells one printable
character of U+0020 to U+005F.
"""

BLANK = u'\u2800'
FIRST, LAST = 0x2800, 0x283F
# The ASCII braille character of each cell, in the order of the cells' code points.
ASCII = u' A1B\'K2L@CIF/MSP"E3H9O6R^DJG>NTQ,*5<-U8V.%[$+X!&;:4\\0Z7(_?W]#Y)='
_TO_ASCII = dict((unichr(FIRST + index), character) for index, character in enumerate(ASCII))


def cell(numbers):
    """The cell with the given dots: cell('1346') is x; cell('') is blank."""
    bits = 0
    for number in numbers:
        bits |= 1 << (int(number) - 1)
    return unichr(FIRST + bits)


def cells(written):
    """Cells by their dots, separated by blanks or hyphens: cells('3456 1') is
    the number sign and a; a 0 is a blank cell."""
    return u''.join(cell(u'' if part == u'0' else part)
                    for part in written.replace(u'-', u' ').split())


def is_cell(character):
    return FIRST <= ord(character) <= LAST if len(character) == 1 else False


def dots(character):
    """The dot numbers of a cell: dots(u'\u282d') is '1346'."""
    bits = ord(character) - FIRST
    return u''.join(unicode(number + 1) for number in range(6) if bits & (1 << number))


def from_ascii_braille(text):
    """Unicode braille of North American ASCII braille (small letters as
    capitals); a character that is no cell raises ValueError."""
    return u''.join(unichr(FIRST + ASCII.index(character)) for character in text.upper())


def ascii_braille(text):
    """North American ASCII braille of Unicode braille; other characters
    (the line's end) stay as they are."""
    return u''.join(_TO_ASCII.get(character, character) for character in text)
