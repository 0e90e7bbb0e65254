"""Characters by their code points, on a narrow interpreter too, which holds
one beyond the first plane as two surrogates."""

import sys

# The Mathematical Alphanumeric Symbols: 52 letters (A to Z, a to z) in each
# of these styles from U+1D400 on, and 10 digits in each of these from
# U+1D7CE on. The holes of the block are letterlike symbols elsewhere.
LETTER_STYLES = ['bold', 'italic', 'bold-italic', 'script', 'bold-script', 'fraktur',
                 'double-struck', 'bold-fraktur', 'sans-serif', 'bold-sans-serif',
                 'sans-serif-italic', 'sans-serif-bold-italic', 'monospace']
DIGIT_STYLES = ['bold', 'double-struck', 'sans-serif', 'bold-sans-serif', 'monospace']
LETTERS = u'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'


def code_points(text):
    points, index = [], 0
    while index < len(text):
        point = ord(text[index])
        if 0xD800 <= point < 0xDC00 and index + 1 < len(text):
            point = 0x10000 + ((point - 0xD800) << 10) + (ord(text[index + 1]) - 0xDC00)
            index += 1
        points.append(point)
        index += 1
    return points


def character(point):
    """The character of a code point, as two surrogates beyond the first
    plane on a narrow interpreter; U+FFFD for what is no character."""
    if point > 0x10FFFF or 0xD800 <= point < 0xE000 or point == 0:
        return u'\ufffd'
    if point < 0x10000 or sys.maxunicode > 0xFFFF:
        return unichr(point)
    point -= 0x10000
    return unichr(0xD800 + (point >> 10)) + unichr(0xDC00 + (point & 0x3FF))


def styled_letter(text):
    """(style, letter) of a mathematical alphanumeric character, or None."""
    points = code_points(text)
    if len(points) != 1:
        return None
    point = points[0]
    if 0x1D400 <= point < 0x1D400 + 52 * len(LETTER_STYLES):
        style, index = divmod(point - 0x1D400, 52)
        return LETTER_STYLES[style], LETTERS[index]
    if 0x1D7CE <= point < 0x1D7CE + 10 * len(DIGIT_STYLES):
        style, index = divmod(point - 0x1D7CE, 10)
        return DIGIT_STYLES[style], unicode(index)
    return None
