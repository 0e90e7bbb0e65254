# -*- coding: utf-8 -*-
"""What the final passes of both codes share: the items they read (a token
and what its place tells), the first cleaning of the tokens, the ends of
constructs, the neighbours of an item, and putting the spaces in."""

from __future__ import absolute_import

from reader.braille.cells import BLANK
from reader.braille.tokens import OPENING_MARKS, Token

OPENING = frozenset(OPENING_MARKS)
OPERANDS = frozenset(['letter', 'greek', 'digit', 'close', 'symbol', 'prime', 'end', 'function'])


class Item(object):
    """A token with what a pass learns of its place."""
    __slots__ = ('token', 'kind', 'cells', 'level', 'below', 'listed', 'applied', 'numbered',
                 'prefix', 'reason', 'in_table', 'closes', 'opens')

    def __init__(self, token, kind=None, cells=None):
        self.token = token
        self.kind = kind or token.kind
        self.cells = token.cells if cells is None else cells
        self.level = u''          # the level indicator of where it stands
        self.below = False        # in what is written below or above
        self.listed = False       # a space after the comma of an enclosed list
        self.applied = False      # a function applied to what follows
        self.numbered = False     # a subscript numeral written without its indicator
        self.prefix = u''         # indicators that the pass puts before the cells
        self.reason = None        # why a space stands: 'comparison', 'function', ...
        self.in_table = False
        self.closes = None        # for an opening mark, the index of its end
        self.opens = None         # for an end, the index of its opening mark

    @property
    def text(self):
        return self.token.text

    @property
    def flags(self):
        return self.token.flags


def space(reason, level=u''):
    item = Item(Token('space', BLANK, u' '))
    item.reason, item.level = reason, level
    return item


def prepared(tokens, period):
    """The items of the tokens: function application marks the item before
    it; blanks in a row are one; a comma in a number is part of it; a
    comparison sign that is also a sign of its own before an operand is
    that sign where no operand precedes it; a point that no digit follows
    is a full stop, written `period`."""
    items = []
    for token in tokens:
        if token.kind == 'apply':
            if items:
                items[-1].applied = True
            continue
        if token.kind == 'space' and items and items[-1].kind == 'space':
            continue
        kind = token.kind
        if kind == 'comma' and token.source == 'mn':
            kind = 'digit'
        if kind == 'comparison' and 'or-prefix' in token.flags and not after_operand(items):
            kind = 'prefix'
        items.append(Item(token, kind))
    for index, item in enumerate(items):
        if item.kind == 'point' and not numeral_follows(items, index):
            item.kind, item.cells = 'punctuation', period
    return items


def after_operand(items):
    for item in reversed(items):
        if item.kind != 'space':
            return item.kind in OPERANDS
    return False


def numeral_follows(items, index):
    for item in items[index + 1:]:
        if item.kind == 'digit':
            return True
        if item.cells or item.kind not in OPENING:
            return False
    return False


def matched(items):
    """Each opening mark's `closes`, the index of its end, and each end's
    `opens`."""
    stack = []
    for index, item in enumerate(items):
        item.closes = item.opens = None
        if item.kind in OPENING:
            stack.append(index)
        elif item.kind == 'end' and stack:
            item.opens = stack.pop()
            items[item.opens].closes = index


def neighbours(items, index):
    return items[max(index - 1, 0):index] + items[index + 1:index + 2]


def open_before(items, index):
    """Whether nothing stands right before an item that a space would part
    it from: the start, a space, an opening bracket or mark."""
    previous = items[index - 1] if index else None
    return previous is None or previous.kind in ('space', 'open') or previous.kind in OPENING \
        or previous.kind == 'punctuation' and previous.text in u'“‘'


def closed_after(items, index):
    following = items[index + 1] if index + 1 < len(items) else None
    return following is None or following.kind in ('space', 'close', 'comma', 'punctuation',
                                                   'end', 'line')


def respaced(items, wanted):
    """The items with a space before each index in `wanted` (index: the
    space's reason), and none twice, at the start or at the end."""
    result = []
    for index in range(len(items) + 1):
        reason = wanted.get(index)
        item = items[index] if index < len(items) else None
        if reason is not None and result and item is not None:
            if result[-1].kind == 'space':
                result[-1].reason = result[-1].reason or reason
            else:
                result.append(space(reason))
        if item is None:
            break
        if item.kind == 'space' and result and result[-1].kind == 'space':
            continue
        result.append(item)
    return result


def style_of(flags, styles):
    for flag in flags:
        if flag in styles:
            return flag
    return None
