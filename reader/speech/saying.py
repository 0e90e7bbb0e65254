"""The speech of a rewritten tree.

A variable node speaks its pattern's output with "$1", "$2", ... filled by
the speech of its children, "$2-th" by the ordinal of that speech ("fourth",
"twenty-first", "n-th"). A text that no pattern covers speaks its letters
and digits as they are (a capital letter as "capital A", a decimal number
as "3 point 1 4") and every other character by its name ("circled plus").
The letters of an identifier (a node of the category "identifier") that no
pattern names are a word where they read as one ("speed", "mol"), else each
letter by itself: the symbol of an element or a unit ("He", "NaCl", "kg") is
"capital H e", "capital N a capital C l", "k g", never the word "he".

An element that no pattern says and that holds more than its content (a
fraction of three parts, a matrix larger than the database's) is said by its
element name, its parts and its end, with a warning on stderr; so is a
character with no name, as "unknown symbol".

In the speech a word of one letter is always that letter, never the article
"a": the database's outputs use no such article.
"""

from __future__ import absolute_import

import re
import unicodedata

from reader import elements
from reader.codepoints import code_points
from reader.errors import as_text, warn
from reader.speech.characters import UNKNOWN, character_name
from reader.tree import LITERAL, VARIABLE, XML, children
from reader.walk import bottom_up, each

# Elements that say what they hold, with nothing of their own.
PLAIN = frozenset([u'math', u'mrow', elements.SLOT, u'mi', u'mn', u'mo', u'mtext', u'mtd'])
DECIMAL = re.compile(u'^([0-9]*)\\.([0-9]+)$')
SLOT = re.compile(r'\$(\d+)(-th)?')
IDENTIFIER = u'identifier'
# Letters that read as a word: three or more, a capital first at most, and a
# vowel among them.
READ_AS_WORD = re.compile(u'^(?=.*[aeiou])[A-Za-z][a-z]{2,}$')

ONES = (u'zero one two three four five six seven eight nine ten eleven twelve thirteen '
        u'fourteen fifteen sixteen seventeen eighteen nineteen').split()
TENS = u'_ _ twenty thirty forty fifty sixty seventy eighty ninety'.split()
SCALES = [(10 ** 9, u'billion'), (10 ** 6, u'million'), (1000, u'thousand'),
          (100, u'hundred')]
ORDINAL_WORDS = {u'one': u'first', u'two': u'second', u'three': u'third', u'five': u'fifth',
                 u'eight': u'eighth', u'nine': u'ninth', u'twelve': u'twelfth'}

def cardinal(number):
    if number < 20:
        return ONES[number]
    if number < 100:
        tens, ones = divmod(number, 10)
        return TENS[tens] + (u'-' + ONES[ones] if ones else u'')
    for scale, name in SCALES:
        if number >= scale:
            high, low = divmod(number, scale)
            return u'%s %s%s' % (cardinal(high), name, u' ' + cardinal(low) if low else u'')
    raise ValueError(number)


def ordinal_number(number):
    words = cardinal(number)
    head, last = re.match(u'^(.*?)([a-z]+)$', words).groups()
    if last in ORDINAL_WORDS:
        last = ORDINAL_WORDS[last]
    elif last.endswith(u'y'):
        last = last[:-1] + u'ieth'
    else:
        last += u'th'
    return head + last


def ordinal(said):
    """The ordinal of a speech: "fourth" of "4", "n-th" of "n"."""
    if re.match(u'^[0-9]+$', said) and len(said) < 13:
        return ordinal_number(int(said))
    if said and u' ' not in said.replace(u'capital ', u''):
        return said + u'-th'
    return said


def leaf(value, unknown=None, spelled=False):
    """The speech of a text that no pattern covers. A character that has no
    name is said as "unknown symbol" and added to the list `unknown`. Where
    `spelled` is true, ASCII letters that do not read as a word are said
    one by one."""
    value = as_text(value)
    decimal = DECIMAL.match(value)
    if decimal:
        whole, fraction = decimal.groups()
        return u' '.join(([whole] if whole else []) + [u'point'] + list(fraction))
    words = []
    for piece in pieces(value):
        if piece.isspace():
            continue
        if spelled and SPELLED.match(piece) and not READ_AS_WORD.match(piece):
            words.extend(u'capital ' + c if c.isupper() else c for c in piece)
        elif WORD.match(piece) or len(piece) > 1 and is_latin_word(piece):
            # Digits, and words of two or more letters, as they are.
            words.append(unicodedata.normalize('NFC', piece))
        elif u'A' <= piece <= u'Z':
            words.append(u'capital ' + piece)
        else:
            name = character_name(piece)
            if name is None:
                name = UNKNOWN
                if unknown is not None:
                    unknown.append(piece)
            words.append(name)
    return u' '.join(u' '.join(words).split())


# What a text is said by: runs of ASCII letters and digits, runs of other
# letters with their marks, and each other character with its marks (two
# surrogates on a narrow interpreter for one beyond the first plane).
PIECES = re.compile(u'[A-Za-z]+|[0-9]+|\\s+|(?:[\ud800-\udbff][\udc00-\udfff]|.)[\u0300-\u036f'
                    u'\u1dc0-\u1dff\u20d0-\u20ff\ufe20-\ufe2f]*', re.UNICODE | re.DOTALL)
WORD = re.compile(u'^(?:[A-Za-z]{2,}|[a-z]|[0-9]+)$')
SPELLED = re.compile(u'^[A-Za-z]{2,}$')


def pieces(value):
    """The pieces of a text, with each run of Latin letters (accented ones
    too) as one piece."""
    result = []
    for match in PIECES.finditer(value):
        piece = match.group()
        if result and is_latin_word(result[-1]) and is_latin_word(piece):
            result[-1] += piece
        else:
            result.append(piece)
    return result


def is_latin_word(piece):
    return all(c.isalpha() and unicodedata.name(c, u'').startswith(u'LATIN')
               or unicodedata.category(c).startswith(u'M') for c in piece) and piece[0].isalpha()


_TEMPLATES = {}


def template(output):
    """An output as its pieces: texts, and (index, ordinal, text) for each
    slot."""
    pieces = _TEMPLATES.get(output)
    if pieces is None:
        pieces, position = [], 0
        for match in SLOT.finditer(output):
            pieces.append(output[position:match.start()])
            pieces.append((int(match.group(1)) - 1, bool(match.group(2)), match.group(0)))
            position = match.end()
        pieces.append(output[position:])
        _TEMPLATES[output] = pieces
    return pieces


def filled(output, parts):
    """The parts of a variable's speech: its output with the parts of its
    children in the slots."""
    result = []
    for piece in template(as_text(output)):
        if not isinstance(piece, tuple):
            result.append(piece)
            continue
        index, is_ordinal, written = piece
        if index >= len(parts):
            result.append(written)
        else:
            result.append(ordinal(flattened(parts[index])) if is_ordinal else parts[index])
    return result


def flattened(parts):
    """The text of nested lists of texts, without recursion."""
    texts = [item for item in each(parts, inner_parts) if not isinstance(item, list)]
    return u' '.join(u''.join(texts).split())


def inner_parts(item):
    return item if isinstance(item, list) else None


def speech(tree):
    """The speech of a rewritten tree. Each node's speech is kept as a list of
    texts and of its children's lists, and joined once at the end, so that
    the work grows with the length of the speech, however deep the tree. A
    character with no name is said as "unknown symbol", with a warning on
    stderr that names it."""
    unknown, named = [], []

    def spoken_parts(node, parts):
        if node.type == VARIABLE and node.output is not None:
            if IDENTIFIER in (node.categories or ()):
                parts = [[leaf(child.value, spelled=True)] if child.type == LITERAL else part
                         for child, part in zip(children(node), parts)]
            return filled(node.output, parts)
        if node.type == LITERAL:
            return [leaf(node.value, unknown)]
        name = node.value.split(u'[')[0] if node.type == XML else None
        if name is None or name in PLAIN:
            return [piece for part in parts for piece in (u' ', part)]
        # A construct that no pattern says: its element name, its parts and
        # its end.
        named.append(name)
        said = [name, u' ']
        for index, part in enumerate(parts):
            said.extend([u', ' if index else u'', part])
        return said + [u', end ', name]
    said = flattened(bottom_up(tree, children, spoken_parts))
    if named:
        warn(u'said by element name: %s' % u', '.join(sorted(set(named), key=named.index)))
    if unknown:
        warn(u'said as %s: %s' % (UNKNOWN, u', '.join(
            u'U+%s' % u'+'.join(u'%04X' % point for point in code_points(c))
            for c in sorted(set(unknown), key=unknown.index))))
    return said
