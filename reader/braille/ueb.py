# -*- coding: utf-8 -*-
"""The final pass of Unified English Braille for technical material: the
cells of a formula's tokens, with what the code decides by context.

- Spaces: a comparison sign has a space on each side (none next to a
  bracket or punctuation, nor in a script, a limit or an index); a function name one before it after a letter,
  and one after it before a small letter. Blanks in a row become one.
- Words of letters (in a text, or a name of three letters or more) are
  written in contracted braille; a word of capitals is spelled.
- Grouping: what a script, a root's index, a limit below or above, or a
  modifier stands on holds between the grouping indicators when it is more
  than one item (a number, a letter, a bracketed group, a construct).
- The numeric indicator before each numeral; numeric mode goes on through
  digits, the decimal point, the comma of a number and the line of a
  fraction of digits, and a small letter a to j after it (after a comma
  that follows it too) takes the grade 1 symbol indicator.
- Capitals: the capital indicator, the capitals word indicator for two or
  more capital letters in a row (a letter of its own with scripts is not
  one of them), and its terminator before a small letter.
- Styles: the style's symbol indicator for one symbol, its word indicator
  and terminator for more.
- Grade 1: what would read as a contraction in grade 2 (a letter standing
  alone that is a wordsign, letters that are a shortform, script and
  grouping indicators, the signs of fractions and roots, primes and bars,
  a sign of an initial-letter prefix and a letter, a shape) needs grade 1,
  unless a numeral stands before it in its symbols-sequence: the numeric
  indicator sets grade 1 to the sequence's end.
  One such symbol in a symbols-sequence takes the symbol indicator, more
  the word indicator at the sequence's start; three sequences that need
  it, or two of which one needs the word indicator, take the passage
  indicator at the start and its terminator at the end.
- Tables are laid out in a line, as in the Nemeth code.
"""

from __future__ import absolute_import

from reader.braille.cells import BLANK
from reader.braille.contractions import contracted, reads_as_word
from reader.braille.passes import (
    OPENING, closed_after, matched, numeral_follows, open_before, prepared, respaced, style_of)

NUMERIC = u'⠼'
GRADE1 = u'⠰'
GRADE1_WORD = u'⠰⠰'
GRADE1_PASSAGE, GRADE1_END = u'⠰⠰⠰', u'⠰⠄'
CAPITAL, CAPITAL_WORD, CAPITAL_END = u'⠠', u'⠠⠠', u'⠠⠄'
GREEK = u'⠨'
GROUP_OPEN, GROUP_CLOSE = u'⠣', u'⠜'
PERIOD = u'⠲'
# Each style's prefix: then ⠆ for a symbol, ⠂ for a word, ⠄ for its end.
STYLE_PREFIXES = {'bold': u'⠘', 'italic': u'⠨', 'script': u'⠈', 'fraktur': u'⠈',
                  'double-struck': u'⠈⠼', 'bold-italic': u'⠘', 'bold-script': u'⠘',
                  'bold-fraktur': u'⠘', 'sans-serif': u'⠈⠼', 'bold-sans-serif': u'⠘'}
STYLE_SYMBOL, STYLE_WORD, STYLE_END = u'⠆', u'⠂', u'⠄'
DIGIT_LETTERS = frozenset(u'⠁⠃⠉⠙⠑⠋⠛⠓⠊⠚')
LETTER_CELLS = u'⠁⠃⠉⠙⠑⠋⠛⠓⠊⠚⠅⠇⠍⠝⠕⠏⠟⠗⠎⠞⠥⠧⠺⠭⠽⠵'
LETTER_OF = dict(zip(LETTER_CELLS, u'abcdefghijklmnopqrstuvwxyz'))
# Cells that are a word (be, enough, were, his, in, was) when they stand alone.
LOWER_WORDSIGNS = frozenset(u'⠆⠢⠶⠦⠔⠴')
# Single cells that read as a contraction in grade 2, and the prefixes of
# the initial-letter contractions.
CONTRACTION_CELLS = frozenset(u'⠔⠢⠶⠡⠣⠩⠹⠱⠫⠻⠳⠪⠌⠬⠜⠯⠿⠷⠮⠾')
INITIAL_PREFIXES = frozenset(u'⠐⠘⠸')
SCRIPTED = frozenset(['sup', 'sub', 'index', 'under', 'over', 'group'])
NUMERIC_MODE = frozenset(['digit', 'numline'])
# What may stand before and after a letter that stands alone.
OPENERS = frozenset(u'([{“‘')
CLOSERS = frozenset(u')]}”’,;:.?!')
TABLE_PARTS = frozenset(['table', 'row', 'cell'])


def cells(tokens):
    items = contracted_words(prepared(tokens, PERIOD))
    items = grouped(spaced(items))
    matched(items)
    return Writer(items).written()


# ---------------------------------------------------------------------------
# Words


def contracted_words(items):
    """Each run of small letters (or a capital and small letters) of one
    text, in a text or a name of three letters or more, as its contracted
    parts."""
    result, index = [], 0
    while index < len(items):
        end = index
        word = items[index].token.word
        while (end < len(items) and word is not None and items[end].token.word == word
               and items[end].kind == 'letter' and not style_of(items[end].flags,
                                                              STYLE_PREFIXES)):
            end += 1
        run = items[index:end]
        letters = u''.join(item.text for item in run)
        source = run[0].token.source if run else None
        if (len(run) >= (2 if source == 'mtext' else 3) and source in ('mtext', 'mi')
                and letters[1:].islower()):
            position = 0
            for part, cells in contracted(letters.lower()):
                first = run[position]
                result.append(first if cells is None else type(first)(first.token, 'letter',
                                                                        cells))
                position += len(part)
            index = end
            continue
        result.append(items[index])
        index += 1
    return result


# ---------------------------------------------------------------------------
# Spaces and grouping


def spaced(items):
    wanted = {}
    matched(items)
    scripts = []   # the ends of the scripts, limits and indices open here
    for index, item in enumerate(items):
        while scripts and scripts[-1] < index:
            scripts.pop()
        if item.kind in SCRIPTED and item.kind != 'group' and item.closes is not None:
            scripts.append(item.closes)
        if item.kind == 'comparison' and not scripts:
            if not open_before(items, index):
                wanted.setdefault(index, 'comparison')
            if not closed_after(items, index):
                wanted.setdefault(index + 1, 'comparison')
        elif item.kind == 'function':
            if index and items[index - 1].kind in ('letter', 'greek'):
                wanted.setdefault(index, 'function')
            while index + 1 < len(items) and items[index + 1].kind in ('sup', 'sub') \
                    and items[index + 1].closes is not None:
                index = items[index + 1].closes
            following = items[index + 1] if index + 1 < len(items) else None
            if (following is not None and following.kind == 'letter'
                    and 'capital' not in following.flags):
                wanted.setdefault(index + 1, 'function')
    return respaced(items, wanted)


def grouped(items):
    """The grouping indicators around what a script (and the like) holds
    when that is more than one item."""
    matched(items)
    opening, closing = {}, {}
    for index, item in enumerate(items):
        if item.kind in SCRIPTED and item.closes is not None:
            if count_items(items, index + 1, item.closes) > 1:
                opening[index] = True
                closing[item.closes] = True
    result = []
    for index, item in enumerate(items):
        if index in closing:
            result.append(group_item(item, GROUP_CLOSE))
        result.append(item)
        if index in opening:
            result.append(group_item(item, GROUP_OPEN))
    return result


def group_item(item, cells):
    made = type(item)(item.token, 'grouping', cells)
    return made


def count_items(items, start, end):
    """The items from start to end: a numeral, a letter, a symbol, a group
    in brackets and a construct are one each."""
    count, index = 0, start
    depth = 0
    while index < end:
        item = items[index]
        if item.kind in OPENING and item.closes is not None:
            if depth == 0:
                count += 1
            index = item.closes + 1
            continue
        if item.kind == 'open':
            if depth == 0:
                count += 1
            depth += 1
        elif item.kind == 'close':
            depth = max(depth - 1, 0)
        elif depth == 0 and item.kind in NUMERIC_MODE | frozenset(['point']):
            if index == start or items[index - 1].kind not in NUMERIC_MODE | frozenset(
                    ['point']):
                count += 1
        elif depth == 0 and item.cells and item.kind not in ('prime', 'space'):
            count += 1
        index += 1
    return count


# ---------------------------------------------------------------------------
# Writing the cells


class Writer(object):

    def __init__(self, items):
        self.items = items

    def written(self):
        items = self.items
        sequences = self.sequences()
        needs = [self.needs(sequence) for sequence in sequences]
        needing = [n for n in needs if n]
        passage = len(needing) >= 3 or len(needing) >= 2 and any(len(n) > 1 for n in needing)
        symbol, word = set(), set()
        if not passage:
            for sequence, need in zip(sequences, needs):
                if len(need) == 1:
                    symbol.add(need[0])
                elif need:
                    word.add(sequence[0])
        capitals = self.capitals()
        styles = self.styles()
        out = [GRADE1_PASSAGE] if passage else []
        numeric = digits = False   # in numeric mode; a digit was the last shown
        for index, item in enumerate(items):
            if item.kind == 'space':
                out.append(BLANK)
                numeric = digits = False
                continue
            if item.kind in TABLE_PARTS:
                out.append(self.table_part(index, item))
                numeric = digits = False
                continue
            if not item.cells:
                # A number after a script is a number of its own; a digit
                # that a modifier stands on goes on with the number.
                if (item.kind in OPENING and item.kind != 'group' or item.kind == 'end'
                        and not (item.opens is not None and items[item.opens].kind == 'group')):
                    numeric = False
                continue
            prefix = u''
            if index in word:
                prefix += GRADE1_WORD
            style = styles.get(index)
            if style:
                prefix += style
                numeric = False
            if item.kind in NUMERIC_MODE or item.kind == 'point' and self.starts_numeral(index):
                if not numeric:
                    prefix += NUMERIC
                numeric = digits = True
                out.append(prefix + item.cells + styles.get(('end', index), u''))
                if styles.get(('end', index)):
                    numeric = False
                continue
            if digits and item.kind in ('letter', 'function') and 'capital' not in item.flags \
                    and item.cells[0] in DIGIT_LETTERS:
                prefix += GRADE1
            elif index in symbol:
                prefix += GRADE1
            # Numeric mode goes on through a comma: a letter a to j after it
            # would read as a digit.
            digits = digits and item.kind == 'comma'
            numeric = False
            prefix += capitals.get(index, u'')
            if item.kind == 'greek':
                prefix += GREEK
            out.append(prefix + item.cells + capitals.get(('end', index), u'')
                       + styles.get(('end', index), u''))
        if passage:
            out.append(GRADE1_END)
        return u''.join(out)

    def starts_numeral(self, index):
        return numeral_follows(self.items, index)

    def table_part(self, index, item):
        previous = self.items[index - 1] if index else None
        if item.kind == 'row' and previous is not None and previous.kind == 'end' \
                and index > 1 and self.items[index - 2].kind == 'end':
            return BLANK + BLANK
        if item.kind == 'cell' and previous is not None and previous.kind == 'end':
            return BLANK
        return u''

    def sequences(self):
        """The indices of the items of each symbols-sequence that show."""
        result, current = [], []
        for index, item in enumerate(self.items):
            if item.kind == 'space':
                if current:
                    result.append(current)
                current = []
            elif item.cells or item.kind in ('letter', 'digit'):
                current.append(index)
        if current:
            result.append(current)
        return result

    def needs(self, sequence):
        """The items of a sequence that need grade 1."""
        items = self.items
        core = list(sequence)
        while len(core) > 1 and items[core[0]].text in OPENERS and \
                items[core[0]].kind != 'letter':
            core.pop(0)
        while len(core) > 1 and items[core[-1]].text in CLOSERS and \
                items[core[-1]].kind != 'letter':
            core.pop()
        if core and all(items[i].kind == 'letter' for i in core):
            letters = u''.join(LETTER_OF.get(items[i].cells, u'') for i in core)
            if len(letters) == len(core) and reads_as_word(letters):
                return [core[0]]
        if (len(core) == 1 and items[core[0]].cells in LOWER_WORDSIGNS
                and items[core[0]].kind != 'letter'):   # a word of a text (be) is itself
            return [core[0]]
        result = []
        for index in sequence:
            item = items[index]
            if item.kind in NUMERIC_MODE:
                break   # the numeric indicator sets grade 1 to the sequence's end
            if item.kind in ('letter', 'greek', 'point', 'punctuation', 'comma'):
                continue
            cells = item.cells
            if cells and cells[0] in CONTRACTION_CELLS and cells == cells[0] * len(cells):
                result.append(index)   # one cell, or one repeated (a double prime)
            elif len(cells) > 1 and cells[0] in INITIAL_PREFIXES and cells[1] in LETTER_CELLS:
                result.append(index)
            elif len(cells) > 1 and cells[0] == u'⠫':
                result.append(index)
        return result

    def capitals(self):
        """index: the capital indicators before it; ('end', index): the
        capitals terminator after it."""
        items, result = self.items, {}
        index = 0
        while index < len(items):
            item = items[index]
            if item.kind in ('letter', 'greek', 'function') and 'capital' in item.flags:
                end = index
                while (end + 1 < len(items) and items[end + 1].kind == 'letter'
                       and 'capital' in items[end + 1].flags
                       and not self.scripted_apart(end + 1)):
                    end += 1
                if item.kind == 'function':
                    end = index
                if end > index and item.kind == 'letter':
                    result[index] = CAPITAL_WORD
                    following = items[end + 1] if end + 1 < len(items) else None
                    if (following is not None and following.kind == 'letter'
                            and 'capital' not in following.flags):
                        result[('end', end)] = CAPITAL_END
                else:
                    result[index] = CAPITAL
                index = end + 1
                continue
            index += 1
        return result

    def scripted_apart(self, index):
        """Whether a letter is a base of scripts of its own, apart from the
        letter before it (the O of S and O with its scripts, not of CO₂):
        it starts no capitals word with that letter."""
        items = self.items
        following = items[index + 1] if index + 1 < len(items) else None
        word = items[index].token.word
        return (following is not None and following.kind in ('sup', 'sub')
                and (word is None or word != items[index - 1].token.word))

    def styles(self):
        """index: the style indicator before it; ('end', index): the style's
        terminator after it."""
        items, result = self.items, {}
        index = 0
        while index < len(items):
            style = style_of(items[index].flags, STYLE_PREFIXES)
            if style is None or not items[index].cells:
                index += 1
                continue
            end = index
            while end + 1 < len(items) and style_of(items[end + 1].flags,
                                                    STYLE_PREFIXES) == style:
                end += 1
            prefix = STYLE_PREFIXES[style]
            if end == index:
                result[index] = prefix + STYLE_SYMBOL
            else:
                result[index] = prefix + STYLE_WORD
                following = items[end + 1] if end + 1 < len(items) else None
                if following is not None and following.kind != 'space':
                    result[('end', end)] = prefix + STYLE_END
            index = end + 1
        return result
