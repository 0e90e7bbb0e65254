# -*- coding: utf-8 -*-
"""TeX formulas turned into MathML by blahtexml, the converter.

A formula may come as it is pasted from a text, with the marks that set it
off there ($...$, $$...$$, \\(...\\), \\[...\\]).

blahtexml takes at most about 4,700 TeX tokens in one formula; a longer one
it refuses with "The input is too long". A few commands that formulas often
use and blahtexml lacks are given to it as the ones it knows, and the
superscript and subscript characters of Unicode (x²) as scripts.

blahtexml takes only some of the characters beyond ASCII in a formula (≤,
⊕, α) and refuses a formula with any other (½, µ, ∞, é) outside text.
Such a formula is given to it again with each character beyond ASCII outside
text as a marked text of its own, which comes back as the token that the
character is: a letter an identifier, a number form a number, any other
character an operator, and the identifiers among the symbols (∞, ∂, ∅)
identifiers.
"""

from __future__ import absolute_import

import re
import subprocess
import unicodedata
import xml.etree.ElementTree as ElementTree

from reader import codepoints
from reader.elements import ENCLOSURE_MARK
from reader.errors import InputError, failure
from reader.walk import each

# Commands blahtexml does not know, and the ones it knows that mean the same
# for speech: the text style of a fraction, a column layout of an array.
_BRACED = r'\{(?:[^{}]|\{[^{}]*\})*\}'
_END = r'(?![A-Za-z])'
EQUIVALENTS = [
    (r'\\[dtc]frac' + _END, r'\\frac'),
    (r'\\[dt]binom' + _END, r'\\binom'),
    (r'\\begin\s*\{array\}\s*' + _BRACED, r'\\begin{matrix}'),
    (r'\\end\s*\{array\}', r'\\end{matrix}'),
    (r'\\begin\s*\{alignat\*?\}\s*' + _BRACED, r'\\begin{aligned}'),
    (r'\\(begin|end)\s*\{(?:align|alignat|gather|gathered|multline|multlined|eqnarray|split)\*?\}',
     r'\\\1{aligned}'),
    (r'\\middle\s*(?:\\vert' + _END + r'|\||\\mid' + _END + r')', r'\\mid '),
    (r'\\operatorname\*', r'\\operatorname'),
    (r'\\bm' + _END, r'\\boldsymbol'),
    (r'\\mathscr' + _END, r'\\mathcal'),
    (r'\\impliedby' + _END, r'\\Leftarrow'),
    (r'\\dots[bmi]' + _END, r'\\cdots'),
    (r'\\dots[co]' + _END, r'\\ldots'),
    (r'\\lt' + _END, r'<'),
    (r'\\gt' + _END, r'>'),
    (r'\\cdotp' + _END, r'\\cdot'),
    (r'\\ldotp' + _END, r'.'),
    (r'\\degree' + _END, r'^\\circ'),
    (r'\\varnothing' + _END, r'\\emptyset'),
    (r'\\mathring' + _END, r'\\overset{\\circ}'),
    (r'\\coloneqq?' + _END, u'\u2254'),
    (r'\\eqqcolon' + _END, u'\u2255'),
    # Scripts before a base, and a cancel with what it comes to.
    (r'\\prescript\s*(' + _BRACED + r')\s*(' + _BRACED + r')', r'{}^\1_\2'),
    (r'\\cancelto\s*(' + _BRACED + r')\s*(' + _BRACED + r')', r'\\overset\1{\\cancel\2}'),
    # Double-struck digits (the indicator function's 1) are characters of
    # their own.
    (r'\\mathbb\s*(?:\{\s*([0-9])\s*\}|([0-9]))',
     lambda match: codepoints.character(0x1D7D8 + int(match.group(1) or match.group(2)))),
    (r'\\stackrel' + _END, r'\\overset'),
    (r'\\xrightarrow\s*(' + _BRACED + r')', r'\\overset\1{\\longrightarrow}'),
    (r'\\xleftarrow\s*(' + _BRACED + r')', r'\\overset\1{\\longleftarrow}'),
    # Marks of a displayed equation say nothing.
    (r'\\(?:tag|label)\s*' + _BRACED, r''),
    (r'\\(?:nonumber|notag)' + _END, r''),
]
# Boxes and cancels, which blahtexml lacks: the front end makes an enclosure
# of what they hold (reader.elements).
ENCLOSURES = [('boxed', u'box'), ('fbox', u'box'), ('cancel', u'updiagonalstrike'),
              ('bcancel', u'downdiagonalstrike'),
              ('xcancel', u'updiagonalstrike downdiagonalstrike'), ('sout', u'horizontalstrike')]


# Superscript and subscript characters, which blahtexml refuses outside text.
SUPERSCRIPTS = dict(zip(u'\u2070\u00b9\u00b2\u00b3\u2074\u2075\u2076\u2077\u2078\u2079'
                        u'\u207a\u207b\u207f\u2071', u'0123456789+-ni'))
SUBSCRIPTS = dict(zip(u'\u2080\u2081\u2082\u2083\u2084\u2085\u2086\u2087\u2088\u2089'
                      u'\u208a\u208b\u2090\u2091\u2092\u2093\u2095\u2096\u2097\u2098\u2099'
                      u'\u209a\u209b\u209c', u'0123456789+-aeoxhklmnpst'))

# A character beyond ASCII given to blahtexml as a text of its own starts
# with this mark.
CHARACTER_MARK = u'\ue001'
# Commands whose argument is text, where blahtexml takes any character.
TEXT_COMMANDS = re.compile(r'\\(?:text|mbox|hbox|textrm|textit|textbf|textsf|texttt|textup|'
                           r'textnormal)\s*\{')
# A character and the combining marks after it (two surrogates for one
# beyond the first plane on a narrow interpreter).
CHARACTER = re.compile(u'(?:[\ud800-\udbff][\udc00-\udfff]|[^\x00-\x7f])'
                       u'[\u0300-\u036f\u1dc0-\u1dff\u20d0-\u20ff\ufe20-\ufe2f]*')
# Symbols that are identifiers, as blahtexml writes their commands
# (\infty, \partial, \emptyset).
IDENTIFIER_SYMBOLS = frozenset(u'\u221e\u2202\u2205')


# The marks that set a formula off in a text, outermost first: a formula
# pasted with them is the formula between.
DELIMITERS = [(u'$$', u'$$'), (u'\\[', u'\\]'), (u'\\(', u'\\)'), (u'$', u'$')]
DISPLAY = re.compile(r'^\\begin\s*\{(equation|displaymath|math)(\*?)\}(.*)\\end\s*\{\1\2\}$',
                     re.DOTALL)
DOLLAR = re.compile(r'(?<!\\)\$')


def without_delimiters(formula):
    """A formula without the marks it was pasted with ($...$, $$...$$, \\(...\\),
    \\[...\\], an equation environment)."""
    text = formula.strip()
    display = DISPLAY.match(text)
    if display:
        return display.group(3)
    for opening, closing in DELIMITERS:
        inner = text[len(opening):-len(closing)]
        if (len(text) > len(opening) + len(closing) and text.startswith(opening)
                and text.endswith(closing) and opening not in inner and closing not in inner):
            text = inner
            break
    if DOLLAR.search(text):
        raise InputError(u'the TeX formula holds a $ of its own: to read a text with '
                         u'formulas in it, give --text')
    return text


def known_commands(formula):
    for pattern, replacement in EQUIVALENTS:
        formula = re.sub(pattern, replacement, formula)
    for command, notation in ENCLOSURES:
        formula = re.sub(r'\\%s%s' % (command, _END), lambda match, notation=notation: (
            u'\\underset{\\text{%s%s}}' % (ENCLOSURE_MARK, notation)), formula)
    for table, mark in ((SUPERSCRIPTS, u'^'), (SUBSCRIPTS, u'_')):
        def script(match):
            return u'%s{%s}' % (mark, u''.join(table[c] for c in match.group()))
        formula = re.sub(u'[%s]+' % u''.join(table), script, formula)
    return formula


def characters_as_text(formula):
    """A formula with each character beyond ASCII outside text a marked text
    of its own, in braces, so that it is one argument where it stands."""
    result, position = [], 0
    while position < len(formula):
        command = TEXT_COMMANDS.match(formula, position)
        if command:
            end = closing_brace(formula, command.end())
            result.append(formula[position:end])
            position = end
            continue
        character = CHARACTER.match(formula, position)
        if character:
            result.append(u'{\\text{%s%s}}' % (CHARACTER_MARK, character.group()))
            position = character.end()
            continue
        result.append(formula[position])
        position += 1
    return u''.join(result)


def closing_brace(formula, start):
    """Where the group that opens before `start` ends (after its brace)."""
    depth, position = 1, start
    while position < len(formula) and depth:
        if formula[position] == u'\\':
            position += 1
        elif formula[position] == u'{':
            depth += 1
        elif formula[position] == u'}':
            depth -= 1
        position += 1
    return position


def character_token(character):
    """The token of a character beyond ASCII: mi, mn or mo."""
    if codepoints.styled_letter(character) is not None:
        return 'mi'
    point = codepoints.code_points(character)[0]
    category = unicodedata.category(unichr(point)) if point < 0x10000 else 'So'
    if category.startswith('L') or character[0] in IDENTIFIER_SYMBOLS:
        return 'mi'
    if category.startswith('N'):
        return 'mn'
    return 'mo'


def marked_characters(markup):
    """The markup with each marked character the token it is. blahtexml
    joins texts that follow each other into one mtext: such an mtext is its
    texts and tokens in the row that holds it, or an mrow of them where it
    is a part of a construct (a base, a numerator)."""
    for parent in list(each(markup, list)):
        children = []
        for child in parent:
            tokens = marked_tokens(child)
            if tokens is None:
                children.append(child)
            elif len(tokens) == 1 or parent.tag in ROWS:
                children.extend(tokens)
            else:
                row = ElementTree.Element('mrow')
                row.extend(tokens)
                children.append(row)
        parent[:] = children
    return markup


# Elements whose children are a row, where a run of tokens may stand for one.
ROWS = frozenset(['markup', 'mrow', 'msqrt', 'mtd', 'mstyle', 'mpadded', 'mphantom', 'menclose'])


def marked_tokens(element):
    """The texts and tokens of an mtext that holds marked characters (as
    elements), or None for any other element."""
    pieces = (element.text or u'').split(CHARACTER_MARK)
    if element.tag != 'mtext' or len(pieces) == 1:
        return None
    tokens = [(u'mtext', pieces[0])] if pieces[0] else []
    for piece in pieces[1:]:
        character = CHARACTER.match(piece).group()
        tokens.append((character_token(character), character))
        if piece[len(character):]:
            tokens.append((u'mtext', piece[len(character):]))
    made = []
    for tag, text in tokens:
        made.append(ElementTree.Element(tag))
        made[-1].text = text
    return made


def to_mathml(formula):
    """The math element (an ElementTree element) that blahtexml makes of a
    TeX formula (unicode)."""
    source = known_commands(without_delimiters(formula))
    try:
        markup = converted(source)
    except NonAscii:
        markup = marked_characters(converted(characters_as_text(source)))
    math = ElementTree.Element('math')
    math.extend(list(markup))
    return math


class NonAscii(InputError):
    """blahtexml refuses a character beyond ASCII outside text."""


def converted(source):
    """The markup element of blahtexml's MathML of a formula (unicode)."""
    source = source.encode('utf-8')
    try:
        child = subprocess.Popen(['blahtexml', '--mathml'], stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    except OSError as error:
        raise InputError('cannot run blahtexml: %s' % error.strerror)
    out, err = child.communicate(source)
    try:
        result = ElementTree.fromstring(out)
    except ElementTree.ParseError:
        result = ElementTree.Element('blahtex')
    # <blahtex><mathml><markup>...</markup></mathml></blahtex>, or in place of
    # <mathml> (or of <markup>, for what it cannot set in MathML) an <error>
    # with an <id> and a <message>; the status is 0 either way.
    error = result.find('error')
    if error is None:
        error = result.find('mathml/error')
    if error is not None:
        kind, message, hint = error.findtext('id'), error.findtext('message'), ''
        if kind == 'NonAsciiInMathMode':
            raise NonAscii(u'blahtexml refuses the TeX formula: %s' % message)
        if kind == 'TooManyTokens':
            hint = (' (blahtexml takes at most about 4,700 TeX tokens; give longer formulas as '
                    'MathML)')
        raise InputError('blahtexml refuses the TeX formula: %s%s' % (message, hint))
    markup = result.find('mathml/markup')
    if child.returncode != 0 or markup is None:
        raise failure('blahtexml', child.returncode, err)
    return markup
