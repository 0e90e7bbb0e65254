"""Letters in the speech, said as letters wherever the speech goes.

In the speech a word of one letter is always that letter (the database's
outputs use no article "a"), and a letter with "-th" is that letter's
ordinal ("n-th", said "enth"). The speech leaves the reader two ways, and
each says them so:
- the SSML that espeak-ng gets (reader.synth) marks each letter as a
  character, and gives a letter's ordinal as the word that says it;
- a printed line has no markup: the listener's own screen reader reads it,
  and would say a lone "a" as the article and "n-th" letter by letter. So the
  printed line writes the letter a as "eigh" and a letter's ordinal as the
  word that the synthesizer gets ("enth"); every other letter a screen
  reader says as the letter.

A line that the reader prints or says is a list of segments: (WORDS, text)
for the words of a page, said as they are, and (SPEECH, speech) for the
speech of a formula.
"""

import re

WORDS, SPEECH = 'words', 'speech'

# Each letter's ordinal, written as it is said.
ORDINALS = dict(zip(u'abcdefghijklmnopqrstuvwxyz', (
    u'aith beeth ceeth deeth eeth efth geeth aitchth eyeth jayth kayth elth emth enth ohth '
    u'peeth kewth arth essth teath yewth veeth double-yewth exth wighth zedth').split()))
# The letter that a reader of a printed line takes for the article.
ARTICLE_LETTERS = {u'a': u'eigh', u'A': u'eigh'}

WORD = re.compile(u'^(.*?)([,;:.]*)$')
LETTER = re.compile(u'^([A-Za-z])(-th)?$')
ORDINAL_MARK = u'-th'
CLAUSE_MARKS = u'.,;:!?)'


def parts(word):
    """A word of the speech as (core, trailing punctuation, letter, ordinal):
    letter is the letter the core says, or None; ordinal is whether the core
    is an ordinal ("n-th", "alpha-th")."""
    core, tail = WORD.match(word).groups()
    letter = LETTER.match(core)
    return (core, tail, letter.group(1) if letter else None,
            core.endswith(ORDINAL_MARK) and len(core) > len(ORDINAL_MARK))


def ordinal_word(core, letter):
    """The word that says an ordinal: "enth" for "n-th", "alphath" for
    "alpha-th"."""
    if letter is not None:
        return ORDINALS[letter.lower()]
    return core[:-len(ORDINAL_MARK)] + u'th'


def printed_word(word):
    core, tail, letter, is_ordinal = parts(word)
    if is_ordinal:
        core = ordinal_word(core, letter)
    elif letter is not None:
        core = ARTICLE_LETTERS.get(core, core)
    return core + tail


def printed(segments):
    """A line as the reader prints it."""
    return joined(segments, printed_word, lambda text: text)


def joined(segments, speech_word, words):
    """The text of a line: the words of each speech segment as
    speech_word(word) gives them, each words segment as words(text) gives
    it; a mark that ends a clause or sentence (a full stop after a formula)
    stays at the word before it."""
    result = []
    for kind, text in segments:
        if kind == WORDS:
            text = u' '.join(text.split())
            if result and text and text[0] in CLAUSE_MARKS:
                mark = re.match(u'^[%s]+' % re.escape(CLAUSE_MARKS), text).group()
                result[-1] += mark
                text = text[len(mark):].lstrip()
            if text:
                result.append(words(text))
        else:
            result.extend(speech_word(word) for word in text.split())
    return u' '.join(result)


def speech_line(said):
    """The line of one formula's speech."""
    return [(SPEECH, said)]
