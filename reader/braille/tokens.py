# -*- coding: utf-8 -*-
"""The tokens that the final passes read, and the outputs of the braille
databases that make them.

An output is braille cells, slots ("$1", "$2": the tokens of a part) and
marks ("{sup}"). A mark starts a token of its kind, and the cells after it,
up to the next mark or slot, are that token's cells; cells before any mark
belong to a token of the record's kind, its first category that is a kind.
The other categories that are flags ("capital", "bold"; "or-prefix": a
comparison sign that is a sign of its own before an operand when no operand
precedes it) hold for every token of the record, its parts' included.

Kinds of the symbols:
  letter, greek, digit, point (a decimal point), comma, operator, minus,
  comparison, punctuation, open, close, function (a name in letters),
  symbol, prefix (a sign before its operand: not, for all), shape (a shape,
  spaced from what follows), ellipsis, prime, apply (function application:
  no cells), space.
Kinds of the marks of a construct; each opening mark is closed by "end":
  sup, sub (scripts), frac, mixed (a mixed number's fraction), root, index
  (of a root), mod (a modified expression), over, under (its parts),
  group (a group of several items), table, row, cell; and the parts that are
  no opening: line (of a fraction), numline (of a fraction of digits).
"""

import re

SYMBOL_KINDS = ('letter', 'greek', 'digit', 'point', 'comma', 'operator', 'minus', 'comparison',
                'punctuation', 'open', 'close', 'function', 'symbol', 'prefix', 'shape',
                'ellipsis', 'prime', 'apply', 'space')
OPENING_MARKS = ('sup', 'sub', 'frac', 'mixed', 'root', 'index', 'mod', 'over', 'under', 'group',
                 'table', 'row', 'cell')
PART_MARKS = ('line', 'numline', 'end')
KINDS = frozenset(SYMBOL_KINDS + OPENING_MARKS + PART_MARKS)
FLAGS = frozenset(['capital', 'bold', 'italic', 'script', 'double-struck', 'fraktur',
                   'sans-serif', 'monospace', 'bold-italic', 'bold-script', 'bold-fraktur',
                   'bold-sans-serif', 'sans-serif-italic', 'sans-serif-bold-italic',
                   'or-prefix'])
PIECE = re.compile(u'\\$(\\d+)|\\{([a-z-]+)\\}')


class Token(object):
    """One symbol or mark: its kind, its cells, the text it stands for, its
    flags, and the element it was spelled in (mn, mi, mtext, or None)."""
    __slots__ = ('kind', 'cells', 'text', 'flags', 'source', 'word')

    def __init__(self, kind, cells=u'', text=u'', flags=frozenset(), source=None, word=None):
        self.kind = kind
        self.cells = cells
        self.text = text
        self.flags = flags
        self.source = source
        self.word = word  # the tokens of one text share it

    def __repr__(self):
        return '<%s %s %r%s>' % (self.kind, self.cells.encode('utf-8'), self.text,
                                 ' ' + ','.join(sorted(self.flags)) if self.flags else '')


_TEMPLATES = {}


def template(output):
    """An output as its pieces: ('cells', text), ('slot', index) and ('mark',
    kind); a mark that is no kind raises ValueError."""
    pieces = _TEMPLATES.get(output)
    if pieces is None:
        pieces, position = [], 0
        for match in PIECE.finditer(output):
            if match.start() > position:
                pieces.append(('cells', output[position:match.start()]))
            if match.group(1):
                pieces.append(('slot', int(match.group(1)) - 1))
            elif match.group(2) in KINDS:
                pieces.append(('mark', match.group(2)))
            else:
                raise ValueError(u'"{%s}" is no mark of a braille output' % match.group(2))
            position = match.end()
        if position < len(output):
            pieces.append(('cells', output[position:]))
        _TEMPLATES[output] = pieces
    return pieces


def kind_of(categories):
    for category in categories or ():
        if category in KINDS:
            return category
    return 'symbol'


def flags_of(categories):
    return frozenset(c for c in categories or () if c in FLAGS)
