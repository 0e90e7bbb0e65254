# -*- coding: utf-8 -*-
"""The final pass of the Nemeth code: the cells of a formula's tokens, with
what the code decides by context.

- A colon between numerals is the ratio sign, a comparison sign.
- Spaces: a comparison sign has a space on each side (none next to a
  grouping symbol, a comma or punctuation); a function name and a shape a
  space after them (after the scripts of the name); the comma of a list a
  space after it; an ellipsis a space on each side (the baseline indicator
  after a script before it); a colon a space after
  it when it introduces a mapping or a set's condition, a semicolon a space
  after it. Blanks in a row become one.
- Level indicators: superscript, subscript and every deeper level, shown by
  the whole path (sup of sub); a numeral as the first subscript of a letter
  needs none. The level is restated after each change back, and after a
  space within a script around a comparison; the baseline indicator comes
  before what follows a script on the baseline, except before a space that
  leads to a comparison sign, after a function name's scripts, and before
  punctuation and the comma.
- The numeric indicator before a numeral that begins the formula or follows
  a space, a minus sign there or a punctuation mark, but not after the
  comma and space of an enclosed list, in a script or below and above, or
  in a table but after a space within a cell (x >= 0 in a case); a
  styled numeral takes it after its style, each time its style changes.
- The English-letter indicator before a single letter that stands alone:
  between spaces, punctuation, the start and the end (and the grouping
  symbols that enclose it alone), but not beside a comparison sign, after
  a function name or a shape, or in an enclosed list.
- The punctuation indicator before punctuation, but not after a word of
  the same text; the comma in a script is its own sign.
- Capitals, Greek letters and styles: the capital indicator (doubled for a
  word of capitals), the Greek indicator, and the style's indicator with
  the English-letter or Greek indicator after it.
- Complex fractions (a fraction in a fraction) and roots in roots take the
  indicators of their depth.
- The multipurpose indicator between a letter and a numeral that is no
  subscript, and between two tildes.
- Tables are laid out in a line: the rows one after another, two blanks
  between them, a blank between the cells; a table in brackets has them
  enlarged.
"""

from __future__ import absolute_import

from reader.braille.cells import BLANK
from reader.braille.passes import (
    OPENING, closed_after, matched, neighbours, open_before, prepared, respaced, space, style_of)

BASELINE = u'⠐'
SUPERSCRIPT, SUBSCRIPT = u'⠘', u'⠰'
NUMERIC = u'⠼'
ENGLISH = u'⠰'
GREEK = u'⠨'
CAPITAL = u'⠠'
PUNCTUATION = u'⠸'
MULTIPURPOSE = u'⠐'
SCRIPT_COMMA = u'⠪'
COMPLEX = u'⠠'
NESTED_ROOT = u'⠨'
ENLARGED = u'⠠'
STYLE_INDICATORS = {
    'bold': u'⠸', 'italic': u'⠨', 'script': u'⠈', 'double-struck': u'⠨', 'fraktur': u'⠸',
    'sans-serif': u'⠠⠨', 'bold-italic': u'⠸⠨', 'bold-script': u'⠸⠈', 'bold-fraktur': u'⠸⠸',
    'bold-sans-serif': u'⠸⠠⠨', 'sans-serif-italic': u'⠠⠨⠨', 'sans-serif-bold-italic': u'⠸⠠⠨⠨',
}
OPENING_PUNCTUATION = frozenset(u'“‘')
PERIOD = u'⠲'  # the full stop, where a point stands for one
RATIO = u'⠐⠂'
ARROWS = frozenset(u'→⟶↦⇒⟹')
NUMERIC_AFTER = frozenset(u'§¶')
TILDES = frozenset(u'∼~')
HEBREW = frozenset(u'ℵℶℷℸ')
NUMERAL = frozenset(['digit', 'point'])
LEVELS = {'sup': SUPERSCRIPT, 'sub': SUBSCRIPT}
TABLE_PARTS = frozenset(['table', 'row', 'cell'])


def cells(tokens):
    items = ratios(prepared(tokens, PERIOD))
    placed(items)
    items = spaced(items)
    placed(items)
    return Writer(items).written()


# ---------------------------------------------------------------------------
# What the tokens are


def ratios(items):
    """A colon between two numerals (2:3), not in a text, is the ratio sign,
    a comparison sign."""
    for index in range(1, len(items) - 1):
        item = items[index]
        if (item.kind == 'punctuation' and item.text == u':' and item.token.source != 'mtext'
                and items[index - 1].kind == 'digit' and items[index + 1].kind == 'digit'):
            item.kind, item.cells = 'comparison', RATIO
    return items


def placed(items):
    """Levels, constructs and lists: what each item's place tells."""
    stack, groups = [], []   # stack: (kind, index); groups: indices of opening grouping
    level = u''
    matched(items)
    for index, item in enumerate(items):
        item.level = level
        item.below = any(kind in ('under', 'over', 'index') for kind, _ in stack)
        item.in_table = any(kind in TABLE_PARTS for kind, _ in stack)
        kind = item.kind
        if kind in OPENING:
            stack.append((kind, index))
            if kind in LEVELS:
                level += LEVELS[kind]
        elif kind == 'end' and stack:
            opened, start = stack.pop()
            if opened in LEVELS:
                level = level[:-1]
        if kind == 'open':
            groups.append(index)
        elif kind == 'close' and groups:
            mark_list(items, groups.pop(), index)
    numeric_subscripts(items)
    depths(items)


def mark_list(items, start, end):
    """The spaces after the commas of an enclosed list: a group whose items
    the commas part, with no word among them."""
    depth, commas = 0, []
    for index in range(start + 1, end):
        item = items[index]
        if item.kind == 'open':
            depth += 1
        elif item.kind == 'close':
            depth -= 1
        elif depth == 0 and item.kind == 'comma':
            commas.append(index)
        if item.token.source == 'mtext' and item.kind in ('letter', 'greek'):
            return
    for index in commas:
        if index + 1 < end and items[index + 1].kind == 'space':
            items[index + 1].listed = True


def numeric_subscripts(items):
    """A subscript of digits alone on a letter (Latin, Greek or Hebrew) or
    a function name, on the baseline, needs no indicator and leaves the
    level as it was."""
    for index, item in enumerate(items):
        if item.kind != 'sub' or item.level or item.closes is None or index == 0:
            continue
        inner = items[index + 1:item.closes]
        base = items[index - 1]
        if (inner and all(i.kind == 'digit' for i in inner)
                and (base.kind in ('letter', 'greek', 'function') or base.text in HEBREW)):
            item.numbered = True
            for i in inner:
                i.level = item.level


def depths(items):
    """The indicators of complex fractions (by the fractions they hold) and
    of roots within roots (by the roots around them)."""
    stack = []   # per open construct: [kind, index, the deepest fraction inside]
    roots, index_ends = 0, set()
    for index, item in enumerate(items):
        if item.kind in OPENING:
            if item.kind == 'root':
                # With an index, the index shows the depth.
                item.prefix = NESTED_ROOT * roots if index - 1 not in index_ends else u''
                roots += 1
            elif item.kind == 'index':
                item.prefix = NESTED_ROOT * roots
            stack.append([item.kind, index, 0])
        elif item.kind == 'end' and stack:
            kind, start, inner = stack.pop()
            if kind == 'frac':
                prefix = COMPLEX * inner
                items[start].prefix = prefix
                part_prefix(items, start, index, prefix, ('line',))
                inner += 1
            elif kind == 'root':
                roots -= 1
                item.prefix = NESTED_ROOT * roots
            elif kind == 'index':
                index_ends.add(index)
            if stack:
                stack[-1][2] = max(stack[-1][2], inner)


def part_prefix(items, start, end, prefix, kinds):
    """The prefix on the construct's own parts (not those of one inside)
    and on its end."""
    depth = 0
    for index in range(start + 1, end):
        item = items[index]
        if item.kind in OPENING:
            depth += 1
        elif item.kind == 'end':
            depth -= 1
        elif depth == 0 and item.kind in kinds:
            item.prefix = prefix
    items[end].prefix = prefix


# ---------------------------------------------------------------------------
# Spaces


def spaced(items):
    wanted = {}   # index -> reason of a space before it
    for index, item in enumerate(items):
        kind = item.kind
        after = index + 1
        if kind == 'comparison':
            if not open_before(items, index):
                wanted.setdefault(index, 'comparison')
            if not closed_after(items, index):
                wanted.setdefault(after, 'comparison')
        elif kind in ('function', 'shape') and not closed_after(items, index):
            end = script_end(items, index) if kind == 'function' else index
            if kind == 'function' and index and items[index - 1].kind == 'mod':
                end = items[index - 1].closes   # the name written with a limit below it
            if not closed_after(items, end):
                wanted.setdefault(end + 1, 'function')
        elif kind == 'comma' and not item.level and not closed_after(items, index):
            wanted.setdefault(after, 'comma')
        elif (kind == 'punctuation' and item.text == u';' and not item.level
              and not closed_after(items, index)):
            wanted.setdefault(after, 'semicolon')
        elif kind == 'ellipsis':
            # After a script the baseline indicator stands for the space.
            if not open_before(items, index) and not after_level(items, index):
                wanted.setdefault(index, 'ellipsis')
            if not closed_after(items, index):
                wanted.setdefault(after, 'ellipsis')
        elif kind == 'punctuation' and item.text == u':' and introduces(items, index):
            wanted.setdefault(after, 'colon')
    return respaced(items, wanted)


def after_level(items, index):
    """Whether an item follows the end of a script with an indicator."""
    previous = items[index - 1] if index else None
    if previous is None or previous.kind != 'end' or previous.opens is None:
        return False
    opener = items[previous.opens]
    return opener.kind in LEVELS and not opener.numbered


def script_end(items, index):
    """The last item of the scripts right after a function name."""
    while index + 1 < len(items) and items[index + 1].kind in LEVELS:
        closes = items[index + 1].closes
        if closes is None:
            break
        index = closes
    return index


def introduces(items, index):
    """Whether a colon introduces a mapping (an arrow follows it in its
    row) or the condition of a set (it stands right inside braces)."""
    depth = 0
    for item in items[index + 1:]:
        if item.kind == 'open':
            depth += 1
        elif item.kind == 'close':
            if depth == 0:
                break
            depth -= 1
        elif depth == 0 and item.kind == 'comma':
            break
        elif depth == 0 and item.kind == 'comparison' and item.text in ARROWS:
            return True
    depth = 0
    for item in reversed(items[:index]):
        if item.kind == 'close':
            depth += 1
        elif item.kind == 'open':
            if depth == 0:
                return item.text == u'{'
            depth -= 1
    return False


# ---------------------------------------------------------------------------
# Writing the cells


class Writer(object):

    def __init__(self, items):
        self.items = items
        self.out = []
        self.printed = u''     # the level that the cells written so far are on
        self.style = None      # the style of the numeral being written
        self.words = {}        # word -> the indices of its items
        self.table_ends = set(item.closes for item in items if item.kind == 'table')
        for index, item in enumerate(items):
            if item.token.word is not None:
                self.words.setdefault(item.token.word, []).append(index)

    def written(self):
        items = self.items
        for index, item in enumerate(items):
            self.write(index, item)
        return u''.join(self.out)

    def last(self):
        return self.out[-1][-1] if self.out and self.out[-1] else None

    def emit(self, cells):
        if cells:
            self.out.append(cells)

    def level_for(self, item):
        if item.level != self.printed:
            self.emit(item.level or BASELINE)
            self.printed = item.level

    def write(self, index, item):
        kind = item.kind
        items = self.items
        if kind == 'space':
            following = items[index + 1] if index + 1 < len(items) else None
            if self.printed and not item.level:
                if not (item.reason in ('function',) or (
                        following is not None and following.kind == 'comparison')):
                    self.emit(BASELINE)
            self.emit(BLANK)
            self.printed = u''
            return
        if kind in LEVELS or kind in ('end',) and not item.cells and not item.prefix:
            return
        if kind in ('punctuation',) and item.text not in OPENING_PUNCTUATION:
            self.printed = item.level
            self.emit((u'' if self.in_words(index) else PUNCTUATION) + item.cells)
            return
        if kind == 'comma':
            if item.level:
                self.level_for(item)
                self.emit(SCRIPT_COMMA)
            else:
                self.printed = u''
                self.emit(item.cells)
            return
        if kind == 'open' and self.enlarged(index):
            self.level_for(item)
            self.emit(ENLARGED + item.cells)
            return
        if kind == 'close' and self.enlarged(index, -1):
            self.level_for(item)
            self.emit(ENLARGED + item.cells)
            return
        if kind in TABLE_PARTS:
            self.table_part(index, item)
            return
        if not item.cells and kind not in ('letter', 'digit', 'greek'):
            return
        if kind == 'function' and 'capital' in item.flags:
            self.level_for(item)
            self.emit(CAPITAL + item.cells)
            return
        self.level_for(item)
        if kind in ('letter', 'greek'):
            self.letter(index, item)
        elif kind in NUMERAL:
            self.numeral(index, item)
        else:
            self.style = None
            if (kind == 'prefix' and item.text in TILDES and index
                    and items[index - 1].kind == 'prefix' and items[index - 1].text in TILDES):
                self.emit(MULTIPURPOSE)
            self.emit(item.prefix + item.cells)

    def in_words(self, index):
        """Whether punctuation follows a word of the same text: it is the
        text's own and takes no indicator."""
        item = self.items[index]
        previous = self.items[index - 1] if index else None
        return (item.token.source == 'mtext' and previous is not None
                and previous.kind == 'letter' and previous.token.word == item.token.word)

    def enlarged(self, index, step=1):
        """Whether a bracket encloses a table: right before it, or right
        after its end."""
        items = self.items
        neighbour = index + step
        if not 0 <= neighbour < len(items):
            return False
        if step > 0:
            return items[neighbour].kind == 'table'
        return neighbour in self.table_ends

    def table_part(self, index, item):
        # A blank between cells, two between rows; none at the table's edges.
        previous = self.items[index - 1] if index else None
        if item.kind == 'row' and previous is not None and previous.kind == 'end' and \
                self.items[index - 2].kind in ('end',):
            if self.out and self.out[-1] not in (BLANK,):
                self.emit(BLANK + BLANK)
                self.printed = u''
        elif item.kind == 'cell' and previous is not None and previous.kind == 'end':
            self.emit(BLANK)
            self.printed = u''

    # Letters

    def letter(self, index, item):
        self.style = None
        flags = item.flags
        style = style_of(flags, STYLE_INDICATORS)
        prefix = u''
        if style is not None:
            prefix += STYLE_INDICATORS[style] + (ENGLISH if item.kind == 'letter' else u'')
        if item.kind == 'greek':
            prefix += GREEK
        word = capital_word(self.items, index, self.words)
        if 'capital' in flags:
            prefix += {'first': CAPITAL + CAPITAL, 'rest': u''}.get(word, CAPITAL)
        if style is None and item.kind == 'letter' and word is None and self.alone(index):
            prefix = ENGLISH + prefix
        self.emit(prefix + item.cells)

    def alone(self, index):
        """Whether a single letter stands alone: on each side the start or
        the end, punctuation, or a space, but no comparison sign, function
        name, shape or list beyond the space; opening grouping symbols
        before it do not count."""
        items = self.items
        word = items[index].token.word
        if word is not None and any(i.token.word == word for i in neighbours(items, index)):
            return False
        return self.bounded(index, -1) and self.bounded(index, 1)

    def bounded(self, index, step):
        items = self.items
        position = index + step
        while step < 0 and position >= 0 and items[position].kind == 'open':
            position += step
        if not 0 <= position < len(items):
            return True
        item = items[position]
        if item.kind == 'space':
            if item.listed or item.reason in ('comparison', 'function'):
                return False
            beyond = position + step
            return not (0 <= beyond < len(items)) or items[beyond].kind not in (
                'comparison', 'function', 'shape')
        if item.kind == 'punctuation':
            return True
        if item.kind == 'comma' and step > 0:
            following = position + 1
            return not (following < len(items) and items[following].listed)
        return False

    # Numerals

    def numeral(self, index, item):
        items = self.items
        previous = items[index - 1] if index else None
        style = style_of(item.flags, STYLE_INDICATORS)
        starts = previous is None or previous.kind not in NUMERAL or previous.level != item.level
        if not starts and style == self.style:
            self.emit(item.cells)
            return
        if style is not None:
            if style != self.style:
                self.emit(STYLE_INDICATORS.get(style, u'') + NUMERIC)
            self.style = style
            self.emit(item.cells)
            return
        if not starts:
            self.emit(NUMERIC + item.cells)   # back from a styled digit
            self.style = None
            return
        self.style = None
        if self.after_numeric_subscript(index):
            self.emit(BASELINE)   # else it would read as more digits of the subscript
        elif self.numeric_indicator(index):
            self.emit(NUMERIC)
        elif previous is not None and previous.kind == 'letter' and not item.level and \
                previous.level == item.level:
            self.emit(MULTIPURPOSE)
        self.emit(item.cells)

    def after_numeric_subscript(self, index):
        """Whether a numeral follows a subscript of digits written without
        its indicator."""
        previous = self.items[index - 1] if index else None
        return (previous is not None and previous.kind == 'end' and previous.opens is not None
                and self.items[previous.opens].numbered)

    def numeric_indicator(self, index):
        items = self.items
        item = items[index]
        previous = items[index - 1] if index else None
        if item.level or item.below or item.in_table and (
                previous is None or previous.kind != 'space'):
            return False   # in a table, only after a space within a cell
        if previous is None:
            return True
        if previous.kind == 'space':
            return not previous.listed
        if previous.kind == 'minus':
            before = items[index - 2] if index > 1 else None
            return before is None or before.kind == 'space' or (
                before.kind == 'punctuation' and before.text in OPENING_PUNCTUATION)
        if previous.kind == 'punctuation':
            return True
        return previous.text in NUMERIC_AFTER


def capital_word(items, index, words):
    """'first' or 'rest' for a capital of a word of capitals (two or more,
    in a text or in a name applied to an argument), None for a capital of
    its own. words: word -> the indices of its items."""
    item = items[index]
    word = item.token.word
    if word is None:
        return None
    positions = words[word]
    members = [items[i] for i in positions]
    letters = [i for i in members if i.kind in ('letter', 'greek')]
    if len(letters) < 2 or not all('capital' in i.flags for i in letters):
        return None
    last = script_end(items, positions[-1])   # a name's scripts (GL with 2) go with it
    following = items[last + 1] if last + 1 < len(items) else None
    wordlike = (item.token.source == 'mtext' or members[-1].applied
                or following is not None and following.kind == 'open')
    if not wordlike:
        return None
    return 'first' if letters[0] is item else 'rest'
