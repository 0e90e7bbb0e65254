# -*- coding: utf-8 -*-
"""Words in contracted (grade 2) Unified English Braille: the wordsigns and
groupsigns that a word of letters is written with, and the letter
sequences that read as a shortform or a wordsign when they stand alone.

Each contraction is used where the code allows it: a wordsign for the whole
word only, a groupsign anywhere in the word, at its start, or inside it.
At each place of a word the longest contraction that may stand there is
taken.
"""

WORD, ANYWHERE, START, INSIDE, NOT_START = 'word', 'anywhere', 'start', 'inside', 'not start'

CONTRACTIONS = [
    # The alphabetic wordsigns.
    (u'but', u'⠃', WORD), (u'can', u'⠉', WORD), (u'do', u'⠙', WORD), (u'every', u'⠑', WORD),
    (u'from', u'⠋', WORD), (u'go', u'⠛', WORD), (u'have', u'⠓', WORD), (u'just', u'⠚', WORD),
    (u'knowledge', u'⠅', WORD), (u'like', u'⠇', WORD), (u'more', u'⠍', WORD),
    (u'not', u'⠝', WORD), (u'people', u'⠏', WORD), (u'quite', u'⠟', WORD),
    (u'rather', u'⠗', WORD), (u'so', u'⠎', WORD), (u'that', u'⠞', WORD), (u'us', u'⠥', WORD),
    (u'very', u'⠧', WORD), (u'will', u'⠺', WORD), (u'it', u'⠭', WORD), (u'you', u'⠽', WORD),
    (u'as', u'⠵', WORD),
    # The strong wordsigns and the lower wordsigns.
    (u'child', u'⠡', WORD), (u'shall', u'⠩', WORD), (u'this', u'⠹', WORD),
    (u'which', u'⠱', WORD), (u'out', u'⠳', WORD), (u'still', u'⠌', WORD), (u'be', u'⠆', WORD),
    (u'enough', u'⠢', WORD), (u'were', u'⠶', WORD), (u'his', u'⠦', WORD), (u'in', u'⠔', WORD),
    (u'was', u'⠴', WORD),
    # The strong contractions and groupsigns.
    (u'and', u'⠯', ANYWHERE), (u'for', u'⠿', ANYWHERE), (u'of', u'⠷', ANYWHERE),
    (u'the', u'⠮', ANYWHERE), (u'with', u'⠾', ANYWHERE), (u'ch', u'⠡', ANYWHERE),
    (u'gh', u'⠣', ANYWHERE), (u'sh', u'⠩', ANYWHERE), (u'th', u'⠹', ANYWHERE),
    (u'wh', u'⠱', ANYWHERE), (u'ed', u'⠫', ANYWHERE), (u'er', u'⠻', ANYWHERE),
    (u'ou', u'⠳', ANYWHERE), (u'ow', u'⠪', ANYWHERE), (u'st', u'⠌', ANYWHERE),
    (u'ar', u'⠜', ANYWHERE), (u'ing', u'⠬', NOT_START),
    # The lower groupsigns.
    (u'en', u'⠢', ANYWHERE), (u'in', u'⠔', ANYWHERE), (u'ea', u'⠂', INSIDE),
    (u'bb', u'⠆', INSIDE), (u'cc', u'⠒', INSIDE), (u'ff', u'⠖', INSIDE), (u'gg', u'⠶', INSIDE),
    (u'be', u'⠆', START), (u'con', u'⠒', START), (u'dis', u'⠲', START),
    # The initial-letter contractions.
    (u'day', u'⠐⠙', ANYWHERE), (u'ever', u'⠐⠑', ANYWHERE), (u'father', u'⠐⠋', ANYWHERE),
    (u'here', u'⠐⠓', ANYWHERE), (u'know', u'⠐⠅', ANYWHERE), (u'lord', u'⠐⠇', ANYWHERE),
    (u'mother', u'⠐⠍', ANYWHERE), (u'name', u'⠐⠝', ANYWHERE), (u'one', u'⠐⠕', ANYWHERE),
    (u'part', u'⠐⠏', ANYWHERE), (u'question', u'⠐⠟', ANYWHERE), (u'right', u'⠐⠗', ANYWHERE),
    (u'some', u'⠐⠎', ANYWHERE), (u'time', u'⠐⠞', ANYWHERE), (u'under', u'⠐⠥', ANYWHERE),
    (u'work', u'⠐⠺', ANYWHERE), (u'young', u'⠐⠽', ANYWHERE), (u'there', u'⠐⠮', ANYWHERE),
    (u'character', u'⠐⠡', ANYWHERE), (u'through', u'⠐⠹', ANYWHERE),
    (u'where', u'⠐⠱', ANYWHERE), (u'ought', u'⠐⠳', ANYWHERE), (u'upon', u'⠘⠥', ANYWHERE),
    (u'word', u'⠘⠺', ANYWHERE), (u'these', u'⠘⠮', ANYWHERE), (u'those', u'⠘⠹', ANYWHERE),
    (u'whose', u'⠘⠱', ANYWHERE), (u'cannot', u'⠸⠉', ANYWHERE), (u'had', u'⠸⠓', ANYWHERE),
    (u'many', u'⠸⠍', ANYWHERE), (u'spirit', u'⠸⠎', ANYWHERE), (u'world', u'⠸⠺', ANYWHERE),
    (u'their', u'⠸⠮', ANYWHERE),
    # The final-letter groupsigns.
    (u'ound', u'⠨⠙', NOT_START), (u'ance', u'⠨⠑', NOT_START), (u'sion', u'⠨⠝', NOT_START),
    (u'less', u'⠨⠎', NOT_START), (u'ount', u'⠨⠞', NOT_START), (u'ence', u'⠰⠑', NOT_START),
    (u'ong', u'⠰⠛', NOT_START), (u'ful', u'⠰⠇', NOT_START), (u'tion', u'⠰⠝', NOT_START),
    (u'ness', u'⠰⠎', NOT_START), (u'ment', u'⠰⠞', NOT_START), (u'ity', u'⠰⠽', NOT_START),
]
LONGEST = max(len(letters) for letters, _, _ in CONTRACTIONS)
_BY_LETTERS = {}
for _letters, _cells, _where in CONTRACTIONS:
    _BY_LETTERS.setdefault(_letters, []).append((_cells, _where))

# Letter sequences that stand for a word when they stand alone: the
# shortforms, and the letters that are alphabetic wordsigns.
SHORTFORMS = frozenset((
    u'ab abv ac acr af afn afw ag alm alr al alt alw bl brl cd dcv dcvg dcl dclg ei fr gd grt '
    u'hm hmf imm xs xf lr ll myf nec nei pd qk rcv rcvg rjc rjcg sd td tgr tm tn wd yr yrf '
    u'yrvs').split())
WORDSIGN_LETTERS = frozenset(u'bcdefghjklmnpqrstuvwxyz')


def allowed(where, start, end, length):
    if where == WORD:
        return start == 0 and end == length
    if where == START:
        return start == 0 and end < length
    if where == INSIDE:
        return start > 0 and end < length
    if where == NOT_START:
        return start > 0
    return True


def contracted(word):
    """The parts of a word of lower-case letters: (letters, cells) each, the
    letters of a contraction together."""
    parts, index, length = [], 0, len(word)
    while index < length:
        best = None
        for size in range(min(LONGEST, length - index), 1, -1):
            for cells, where in _BY_LETTERS.get(word[index:index + size], ()):
                if allowed(where, index, index + size, length):
                    best = (word[index:index + size], cells)
                    break
            if best is not None:
                break
        if best is None and length == 1:
            best = None
        if best is None:
            parts.append((word[index], None))
            index += 1
        else:
            parts.append(best)
            index += len(best[0])
    return parts


def reads_as_word(letters):
    """Whether a sequence of letters standing alone reads as a word in
    contracted braille (a shortform or an alphabetic wordsign)."""
    letters = letters.lower()
    return letters in SHORTFORMS or len(letters) == 1 and letters in WORDSIGN_LETTERS
