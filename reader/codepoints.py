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
# And 58 Greek letters and signs in each of these from U+1D6A8 on: the
# capitals (the capital theta symbol among them), nabla, the small letters
# (final sigma among them), the partial sign and six variant letters.
GREEK_STYLES = ['bold', 'italic', 'bold-italic', 'bold-sans-serif', 'sans-serif-bold-italic']
GREEK = (u'\u0391\u0392\u0393\u0394\u0395\u0396\u0397\u0398\u0399\u039a\u039b\u039c\u039d'
         u'\u039e\u039f\u03a0\u03a1\u03f4\u03a3\u03a4\u03a5\u03a6\u03a7\u03a8\u03a9\u2207'
         u'\u03b1\u03b2\u03b3\u03b4\u03b5\u03b6\u03b7\u03b8\u03b9\u03ba\u03bb\u03bc\u03bd'
         u'\u03be\u03bf\u03c0\u03c1\u03c2\u03c3\u03c4\u03c5\u03c6\u03c7\u03c8\u03c9\u2202'
         u'\u03f5\u03d1\u03f0\u03d5\u03f1\u03d6')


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
    """(style, letter) of a mathematical alphanumeric character (a Latin or
    Greek letter, a digit), or None."""
    points = code_points(text)
    if len(points) != 1:
        return None
    point = points[0]
    if 0x1D400 <= point < 0x1D400 + 52 * len(LETTER_STYLES):
        style, index = divmod(point - 0x1D400, 52)
        return LETTER_STYLES[style], LETTERS[index]
    if 0x1D6A8 <= point < 0x1D6A8 + len(GREEK) * len(GREEK_STYLES):
        style, index = divmod(point - 0x1D6A8, len(GREEK))
        return GREEK_STYLES[style], GREEK[index]
    if 0x1D7CE <= point < 0x1D7CE + 10 * len(DIGIT_STYLES):
        style, index = divmod(point - 0x1D7CE, 10)
        return DIGIT_STYLES[style], unicode(index)
    return None
