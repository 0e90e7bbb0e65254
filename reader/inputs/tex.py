# -*- coding: utf-8 -*-
"""TeX formulas turned into MathML by blahtexml, the converter.

A formula may come as it is pasted from a text, with the marks that set it
off there ($...$, $$...$$, \\(...\\), \\[...\\]).

blahtexml takes at most about 4,700 TeX tokens in one formula; a longer one
it refuses with "The input is too long". A few commands that formulas often
use and blahtexml lacks are given to it as the ones it knows, and the
superscript and subscript characters of Unicode (x²) as scripts.
"""

from __future__ import absolute_import

import re
import subprocess
import xml.etree.ElementTree as ElementTree

from reader.elements import ENCLOSURE_MARK
from reader.errors import InputError, failure

# Commands blahtexml does not know, and the ones it knows that mean the same
# for speech: the text style of a fraction, a column layout of an array.
_BRACED = r'\{(?:[^{}]|\{[^{}]*\})*\}'
_END = r'(?![A-Za-z])'
EQUIVALENTS = [
    (r'\\[dtc]frac' + _END, r'\\frac'),
    (r'\\[dt]binom' + _END, r'\\binom'),
    (r'\\begin\s*\{array\}\s*' + _BRACED, r'\\begin{matrix}'),
    (r'\\end\s*\{array\}', r'\\end{matrix}'),
    (r'\\(begin|end)\s*\{(?:align|gather|multline|eqnarray)\*?\}', r'\\\1{aligned}'),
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
                      u'\u208a\u208b', u'0123456789+-'))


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


def to_mathml(formula):
    """The math element (an ElementTree element) that blahtexml makes of a
    TeX formula (unicode)."""
    source = known_commands(without_delimiters(formula)).encode('utf-8')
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
    # <mathml> an <error> with a <message>; the status is 0 either way.
    message = result.find('error/message')
    if message is not None:
        hint = ''
        if result.findtext('error/id') == 'TooManyTokens':
            hint = (' (blahtexml takes at most about 4,700 TeX tokens; give longer formulas as '
                    'MathML)')
        raise InputError('blahtexml refuses the TeX formula: %s%s' % (message.text, hint))
    markup = result.find('mathml/markup')
    if child.returncode != 0 or markup is None:
        raise failure('blahtexml', child.returncode, err)
    math = ElementTree.Element('math')
    math.extend(list(markup))
    return math
