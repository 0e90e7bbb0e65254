# -*- coding: utf-8 -*-
"""The tokens of a rewritten tree, in reading order.

A variable node gives the tokens of its pattern's output (reader.braille.tokens),
with the tokens of its parts in the slots. A text that no pattern covers is
spelled character by character with the database's records of single
characters; a styled letter of Unicode (bold 4, double-struck R) is its
letter with the style as a flag, and a braille cell is itself. A character
that has no record is written as the unknown cell, and an element that no
pattern covers (a construct without a braille rule) as its parts one after
another: each with a warning, nothing dropped.
"""

from __future__ import absolute_import

from reader.codepoints import code_points, styled_letter
from reader.inputs.mathml import plain_letters
from reader.tree import LITERAL, VARIABLE, XML
from reader.walk import bottom_up

from reader.braille.cells import is_cell
from reader.braille.tokens import Token, flags_of, kind_of, template

UNKNOWN = u'\u283f'  # the full cell, for a character that has no braille
# Elements that only hold what they show: no construct of their own.
HOLDERS = frozenset(['math', 'mrow', 'slot', 'mtd', 'mi', 'mn', 'mo', 'mtext', 'ms', 'none',
                     'mprescripts', 'mstyle'])
# The token elements, as the categories of their records name them too.
SOURCES = ('mi', 'mn', 'mo', 'mtext', 'ms')


class Characters(object):
    """The records of single characters of a braille database: character ->
    (output, categories)."""

    def __init__(self, patterns):
        self.table = {}
        for pattern in patterns:
            children = pattern.getChildren()
            if (len(children) == 1 and children[0].type == LITERAL
                    and len(code_points(children[0].value)) == 1):
                self.table.setdefault(children[0].value, (pattern.output, pattern.categories))

    def get(self, character):
        return self.table.get(character)


def base_tag(value):
    return value.split(u'[', 1)[0]


class Filler(object):
    """Fills a rewritten tree; the warnings it gave are in `warnings`."""

    def __init__(self, characters):
        self.characters = characters
        self.warnings = []
        self.words = 0

    def tokens(self, tree):
        return flattened(bottom_up(tree, lambda node: node.getChildren(), self.combine))

    def combine(self, node, parts):
        if node.type == VARIABLE and node.output is not None:
            return self.variable(node, parts)
        if node.type == LITERAL:
            return self.spelled(node.value, source_of(node))
        if node.type == XML and base_tag(node.value) not in HOLDERS:
            self.warn(u'no braille rule for %s: its parts are written one after another'
                      % base_tag(node.value))
        return parts

    def warn(self, message):
        if message not in self.warnings:
            self.warnings.append(message)

    def variable(self, node, parts, text=None):
        categories = node.categories or ()
        kind, flags = kind_of(categories), flags_of(categories)
        result, current = [], None
        for piece, value in template(node.output):
            if piece == 'cells':
                if current is None:
                    current = Token(kind, text=text if text is not None else u'')
                    result.append(current)
                current.cells += value
            elif piece == 'mark':
                current = Token(value)
                result.append(current)
            else:
                if value < len(parts):
                    result.append(parts[value])
                current = None
        if not node.getChildren() and text is None and len(code_points(node.value)) == 1:
            for token in result:  # a record of one character
                token.text = node.value
        if flags:
            result = flattened(result)
            for token in result:
                token.flags = token.flags | flags
        return result

    def spelled(self, text, source):
        """The tokens of a text that no pattern covers."""
        self.words += 1
        result = []
        for character in characters(text):
            style = None
            record = self.characters.get(character)
            styled = styled_of(character) if record is None else None
            if styled is not None:
                style, character = styled
                record = self.characters.get(character)
            if record is None and is_cell(character):
                # A braille cell in the formula is itself.
                record = (character, ['symbol'])
            if record is None:
                self.warn(u'no braille for the character U+%04X: written as %s'
                          % (code_points(character)[0], UNKNOWN))
                tokens = [Token('symbol', UNKNOWN, character)]
            else:
                tokens = flattened(self.variable(Record(character, record), [], character))
            for token in tokens:
                token.source, token.word = source, self.words
                if style is not None:
                    token.flags = token.flags | frozenset([style])
            result.extend(tokens)
        return result


def styled_of(character):
    """(style, letter) of a styled letter of Unicode: of the mathematical
    alphabets (bold 4), or a letterlike symbol that is one (double-struck
    R), or None."""
    styled = styled_letter(character)
    if styled is None:
        _, letter, attrib = plain_letters('mi', character, {})
        if letter != character:
            styled = attrib.get('mathvariant'), letter
    return styled


class Record(object):
    """A record of one character, as a variable node would hold it."""
    __slots__ = ('value', 'output', 'categories')

    def __init__(self, value, record):
        self.value = value
        self.output, self.categories = record

    def getChildren(self):
        return []


def source_of(literal):
    """The token element that a text stands in: its element, or the first
    category that names one of the variable node that gathered it."""
    parent = literal.parent
    if parent is None:
        return None
    if parent.type == XML:
        tag = base_tag(parent.value)
        return tag if tag in SOURCES else None
    for category in parent.categories or ():
        if category in SOURCES:
            return category
    return None


def characters(text):
    """The characters of a text, one beyond the first plane as its two
    surrogates on a narrow interpreter."""
    index = 0
    while index < len(text):
        width = 2 if u'\ud800' <= text[index] < u'\udc00' and index + 1 < len(text) else 1
        yield text[index:index + width]
        index += width


def flattened(parts):
    """The tokens of nested lists of tokens, in order, without recursion."""
    result, pending = [], [parts]
    while pending:
        item = pending.pop()
        if isinstance(item, list):
            pending.extend(reversed(item))
        else:
            result.append(item)
    return result
