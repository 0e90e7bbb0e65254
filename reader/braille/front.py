# -*- coding: utf-8 -*-
"""The normalised formula that braille is made of: the speech's front end
(reader.inputs.mathml), with what braille shows and speech does not say kept
as it is printed.

- A blank that the formula shows is a space of its own, an mtext of one
  blank: an mtext or mo of blanks (no-break spaces), an mspace of a thick
  space or more (0.25em), the blanks at either end of an mtext, and a space
  beside an operator wider than a relation's (TeX writes "\\ " and "\\quad"
  after a comma so, or after a bracket with an exponent: the space is then
  after the exponent). A thinner space shows nothing.
- The long right arrow stays itself (speech says it as the arrow); a
  straight double quote is the opening or the closing quote by its place;
  a line written over or under is a bar, the dots that TeX writes over a
  letter are the dot marks, a ring as the superscript of a number the
  degree sign; a character and a mark on it are one character where
  Unicode has one, and a few characters are written as the one they
  stand for (the micro sign mu, the combining marks over a letter the
  marks).
- munder, mover and munderover on a big operator (a sum, a union) stay
  themselves: braille writes limits below and above apart from scripts.
  On an operator in letters (lim, max), in an mo or an mi, they are
  scripts, as for speech.
- A row whose intent is a binomial coefficient, a table of one column in
  brackets, is the brackets around a fraction without a line.
- menclose with a bar on top or below is mover or munder with a bar; the
  other notations are enclosures one inside the other, as for speech (a box
  of four sides a box, strikes of any direction one strike, a radical the
  square root).
- The scripts of a row that ends in a vertical bar of its own (TeX's
  \\left. ... \\right|_{x=0}) are the bar's: an evaluation.
- mstack and mlongdiv are lines, one after another: the rows of the
  stack; the long division's result, its divisor and dividend with the
  long division sign between them, and its steps.
- mmultiscripts is written as scripts: the prescripts on an empty base
  before the base, then the base with its scripts; none is no script.
- A part of a construct that is a number in groups of three digits with
  commas between them (a denominator of 10,000) is one number, and so is
  such a number in a row when its commas have no space after them (TeX's
  1{,}000); a square root of nothing is the root's sign all the same.
- Primes that begin a superscript (TeX's f'^2) are a superscript of their
  own on the base, before the rest.
"""

from __future__ import absolute_import

import re
import unicodedata
import xml.etree.ElementTree as ElementTree

from reader import elements
from reader.elements import DEFAULT_ENCLOSURE
from reader.errors import as_text
from reader.inputs import mathml
from reader.inputs.mathml import Node, local_name
from reader.walk import bottom_up

SPACE = u' '
OVER_BAR, UNDER_BAR = u'\u00af', u'_'
KEPT = frozenset([u'\u27f6'])
SAME_CHARACTER = dict((key, value) for key, value in mathml.SAME_CHARACTER.items()
                      if key not in KEPT)
SAME_CHARACTER.update({u'\u2206': u'\u0394', u'\u2149': u'j', u'\u2145': u'D'})
# Characters that are another one wherever they stand, in a text too: the
# micro sign is mu.
SAME_IN_TEXT = {u'\u00b5': u'\u03bc'}
SAME_CHARACTER.update(SAME_IN_TEXT)
# Characters written as another one in a formula: the Planck constant is
# an h, division slashes the slash, the small signs of membership the signs,
# the n-ary circled operators and the n-ary and and or the operators, the
# sign of models the other one; the combining marks written over a letter
# are the marks (a hat, a tilde, a bar, a dot, two dots, arrows), and a
# small tilde the tilde.
SAME_CHARACTER.update({
    u'\u210e': u'h', u'\u2215': u'/', u'\u2044': u'/', u'\u220a': u'\u2208',
    u'\u220d': u'\u220b', u'\u2a00': u'\u2299', u'\u2a02': u'\u2297', u'\u2a2f': u'\u00d7',
    u'\u22c0': u'\u2227', u'\u22c1': u'\u2228', u'\u22a7': u'\u22a8', u'\u0302': u'\u02c6',
    u'\u0303': u'~', u'\u02dc': u'~', u'\u0304': u'\u00af', u'\u0307': u'\u02d9',
    u'\u0308': u'\u00a8', u'\u20d6': u'\u2190', u'\u20e1': u'\u2194'})
# The dots that TeX's \dot and \ddot write over a letter, as the marks.
DOTS_OVER = {u'\u00b7': u'\u02d9', u'\u00b7\u00b7': u'\u00a8'}
# The bars that stand after what they evaluate, with scripts.
EVALUATION_BARS = frozenset(u'|\u2223')
# A ring as a superscript of a number is the degree sign.
RINGS = frozenset(u'\u2218\u25cb\u25e6')
DEGREE = u'\u00b0'
PRIME = u'\u2032'
# Lines that stand for a bar when they are written over or under.
LINES = frozenset(u'\u2015\u2500')
QUOTE = u'"'
INVISIBLE = u'\u2062\u2063\u2064\u200b'
LIMIT_PLACES = frozenset(['munder', 'mover', 'munderover'])
EMPTY_SHOWN = frozenset(['msqrt'])
LIMIT_NAMES = frozenset(u'lim liminf limsup max min sup inf'.split())
# The widths of a space that shows: named spaces, and lengths in em.
WIDE_SPACES = frozenset(['thickmathspace', 'verythickmathspace', 'veryverythickmathspace'])
EM = re.compile(r'^\s*([0-9]*\.?[0-9]+)\s*em\s*$')
SHOWN_WIDTH = 0.25
# A space beside an operator is one written in the formula when it is wider
# than a relation's thick space, the widest that TeX puts between symbols.
WRITTEN_SPACE = 0.3
# The elements whose first child is the base of scripts or limits.
SCRIPTED = frozenset(['msub', 'msup', 'msubsup', 'munder', 'mover', 'munderover'])
# Parts of a stack of elementary mathematics that are kept as they are
# until the stack is made of them.
STACKED = frozenset(['msgroup', 'msline', 'mscarries'])
# The sides of a box, as notations of menclose: all four are a box.
SIDES = (u'left', u'right', u'top', u'bottom')


def normalised(root):
    """The formula of a math element (an ElementTree element) as a Node."""
    result = bottom_up(root, mathml.shown_children, finished)
    return result if result is not None else Node('math')


def finished(element, children):
    tag = local_name(element.tag)
    if tag in ('none', 'mprescripts'):
        return Node(tag)
    if tag == 'mspace':
        return space() if shows(element.get('width', u'0')) else None
    if tag in mathml.TOKENS and tag != 'mglyph':
        return token(element, tag)
    if tag not in mathml.PLACED:
        children = spaced_row(children)
    if tag == 'menclose':
        return enclosed(element, children)
    if tag in STACKED:
        return Node(tag, [c for c in children if c is not None])
    if tag in mathml.STACKS:
        return stack(tag, [c for c in children if c is not None])
    if tag in LIMIT_PLACES and children and is_big_operator(children[0]):
        attrib = dict((local_name(key), value) for key, value in element.attrib.items())
        return Node(tag, [c if c is not None else Node('mrow') for c in children], attrib=attrib)
    if tag == 'mmultiscripts':
        if not children:
            return None
        return multiscripts([c if c is not None else Node('none') for c in children])
    if tag in ('msub', 'msubsup') and None not in children and evaluated(children[0]):
        # The scripts of an evaluation (at x = 0, from a to b) are the bar's.
        base = children[0]
        bar = mathml.finished(element, [base.children[-1]] + children[1:])
        return row_of(base.children[:-1] + [bar])
    if tag not in mathml.PLACED and any(is_tight_comma(c) for c in children):
        children = numbers_of_row(children)
    if tag == 'msup' and len(children) == 2 and None not in children:
        children = primes_first(children)
    if tag in LIMIT_PLACES and children and is_limit_name(children[0]):
        children = [Node('mo', text=children[0].text)] + children[1:]
    if tag == 'mrow' and element.get('intent', u'').startswith(u'binomial('):
        children = binomial(children)
    if tag in mathml.PLACED:
        children = [numeral(c) for c in children]
    if (tag in ('mover', 'munder') and len(children) == 2 and children[1] is not None
            and children[1].tag == 'mo' and children[1].text in LINES):
        children = [children[0], Node('mo', text=OVER_BAR if tag == 'mover' else UNDER_BAR)]
    if (tag == 'mover' and len(children) == 2 and children[1] is not None
            and children[1].tag == 'mo' and children[1].text in DOTS_OVER):
        children = [children[0], Node('mo', text=DOTS_OVER[children[1].text])]
    if (tag == 'msup' and len(children) == 2 and None not in children
            and children[0].tag == 'mn' and children[1].tag == 'mo'
            and children[1].text in RINGS):
        children = [children[0], Node('mo', text=DEGREE)]
    result = mathml.finished(element, children)
    if tag in EMPTY_SHOWN and (result is None or not result.children):
        result = Node(tag, [Node('mrow')])   # a root of nothing still shows its sign
    return result


def spaced_row(children):
    """The children of a row with a blank beside each operator that has a
    space written beside it, wider than any that TeX puts between two kinds
    of symbols (a relation's thick space): an operator or the base of
    scripts that is one (a bracket and its exponent)."""
    result = []
    for child in children:
        edge = child
        while edge is not None and edge.tag in SCRIPTED and edge.children:
            edge = edge.children[0]
        if edge is None or edge.tag != 'mo' or edge.text.isalpha():
            result.append(child)
            continue
        before, after = (shows(edge.attrib.get(side, u'0'), WRITTEN_SPACE)
                         for side in ('lspace', 'rspace'))
        result.extend([space()] * before + [child] + [space()] * after)
    return result


def evaluated(node):
    """Whether a node is a row that ends in a vertical bar that pairs with
    none before it: what the bar evaluates, and the bar."""
    if node.tag != 'mrow' or len(node.children) < 2:
        return False
    bars = [c for c in node.children if c.tag == 'mo' and c.text in EVALUATION_BARS]
    return len(bars) == 1 and bars[0] is node.children[-1]


def is_limit_name(node):
    """Whether a node is the name of a limit in an mi (lim, max): below and
    above it are its scripts, as they are of the name in an mo."""
    return node is not None and node.tag == 'mi' and node.text in LIMIT_NAMES


def binomial(children):
    """The children of a row that is a binomial coefficient written as a
    table of one column in brackets: the brackets around the two parts as a
    fraction without a line."""
    shown = [c for c in children if c is not None]
    if len(shown) != 3 or shown[1].tag != 'mtable' or len(shown[1].children) != 2:
        return children
    parts = [row.children[0] for row in shown[1].children
             if row.tag == 'mtr' and len(row.children) == 1]
    if len(parts) != 2:
        return children
    parts = [row_of(part.children) if part.tag == 'mtd' else part for part in parts]
    return [shown[0], Node('mfrac', parts, attrib={'linethickness': u'0'}), shown[2]]


def numeral(node):
    """A part of a construct that is a number written in groups of digits
    with commas between them (10,000 as mn, mo and mn) as one mn."""
    if node is None or node.tag != 'mrow':
        return node
    joined = digit_groups(node.children)
    return node if joined is None else joined


def digit_groups(nodes):
    """One mn of nodes that are a number in groups of three digits with
    commas between them, or None."""
    if len(nodes) < 3 or len(nodes) % 2 == 0:
        return None
    groups, commas = nodes[::2], nodes[1::2]
    if not all(c.tag == 'mo' and c.text == u',' for c in commas):
        return None
    if not all(g.tag == 'mn' and g.text.isdigit() and not g.attrib for g in groups):
        return None
    if not (len(groups[0].text) <= 3 and all(len(g.text) == 3 for g in groups[1:])):
        return None
    return Node('mn', text=u','.join(g.text for g in groups))


def numbers_of_row(children):
    """The children of a row, a number in groups of digits with commas
    that have no space after them (TeX's 1{,}000) as one mn."""
    result, index = [], 0
    while index < len(children):
        end = index
        while (end + 2 < len(children) and is_tight_comma(children[end + 1])
               and children[end + 2] is not None and children[end + 2].tag == 'mn'):
            end += 2
        joined = digit_groups(children[index:end + 1]) if end > index else None
        result.append(children[index] if joined is None else joined)
        index = index + 1 if joined is None else end + 1
    return result


def is_tight_comma(node):
    return (node is not None and node.tag == 'mo' and node.text == u','
            and elements.is_zero_length(node.attrib.get('rspace', u'1')))


def primes_first(children):
    """The children of msup with the primes that begin its superscript (f'
    squared as TeX writes it) as a superscript of their own on the base."""
    base, script = children
    count = 0
    while (script.tag == 'mrow' and count < len(script.children)
           and script.children[count].tag == 'mo' and script.children[count].text == PRIME):
        count += 1
    if not 0 < count < len(script.children):
        return children
    primes = script.children[:count]
    return [Node('msup', [base, primes[0] if count == 1 else Node('mrow', primes)]),
            row_of(script.children[count:])]


def space():
    return Node('mtext', text=SPACE)


def shows(width, least=SHOWN_WIDTH):
    """Whether a width of MathML is a space that shows: at least `least`
    em, or a named width of a thick space or more."""
    width = width.strip()
    if width in WIDE_SPACES:
        return True
    match = EM.match(width)
    return bool(match) and float(match.group(1)) >= least


def token(element, tag):
    raw = u''.join(element.itertext()) if len(element) else (element.text or u'')
    raw = u''.join(c for c in as_text(raw) if c not in INVISIBLE)
    attrib = dict((local_name(key), value) for key, value in element.attrib.items())
    text = raw.strip()
    if not text:
        # Blanks show as a space; an empty token shows nothing.
        return space() if raw else Node('mo', text=u'')
    # A character and the marks on it as one character where Unicode has
    # one (= and a slash through it is the sign of not equal).
    text = unicodedata.normalize('NFC', text)
    if tag == 'mtext':
        text = u' '.join(text.split())
        text = (SPACE if raw[0].isspace() else u'') + text + (SPACE if raw[-1].isspace() else u'')
        return Node(tag, text=quoted(same(text, SAME_IN_TEXT)), attrib=attrib)
    return mathml.token(tag, same(quoted(text), SAME_CHARACTER), attrib)


def same(text, table):
    return u''.join(table.get(c, c) for c in text)


def quoted(text):
    """A straight double quote as the opening quote at the start or after a
    blank or bracket, else as the closing one."""
    if QUOTE not in text:
        return text
    return u''.join((u'\u201c' if index == 0 or text[index - 1] in u' ([{' else u'\u201d')
                    if c == QUOTE else c for index, c in enumerate(text))


def is_big_operator(node):
    return node is not None and node.tag == 'mo' and node.text in mathml.LARGE_OPERATORS


def row_of(children):
    """The children of a row-like element as one node."""
    content = mathml.finished(ElementTree.Element('mrow'), children)
    return content if content is not None else Node('mrow')


def enclosed(element, children):
    """An enclosure of its notations: a bar on top or below as a bar over or
    under, the others as the speech's front end makes them, one inside the
    other (a box of four sides a box, strikes one strike, a radical a
    root)."""
    notations = element.get('notation', DEFAULT_ENCLOSURE).split() or [DEFAULT_ENCLOSURE]
    if set(SIDES) <= set(notations):
        notations = [u'box' if n == u'left' else n for n in notations if n not in SIDES[1:]]
    content = row_of(children)
    rest = []
    for notation in notations:
        if notation == 'top':
            content = Node('mover', [content, Node('mo', text=OVER_BAR)], attrib={'accent': 'true'})
        elif notation == 'bottom':
            content = Node('munder', [content, Node('mo', text=UNDER_BAR)],
                           attrib={'accentunder': 'true'})
        else:
            rest.append(notation)
    return mathml.enclosed(u' '.join(rest), content, []) if rest else content


def stack(tag, children):
    """The rows of elementary mathematics as lines, laid out one after
    another; a long division's result first, then the divisor with its sign
    and the dividend, then its steps. A line under a row shows nothing; the
    carries have no braille rule."""
    rows = [line for child in children
            for line in (child.children if child.tag == 'msgroup' else [child])
            if line.tag != 'msline']
    if tag == 'mlongdiv' and len(rows) >= 2:
        dividend = rows[2:3] or [Node('mrow')]
        divided = Node('menclose', dividend, attrib={'notation': DEFAULT_ENCLOSURE})
        rows = [rows[1], row_of([rows[0], divided])] + rows[3:]
    return Node(elements.LINES, [Node(elements.LINE, [line]) for line in rows])


def multiscripts(children):
    """The scripts of mmultiscripts, in the order they are printed."""
    base, rest = children[0], children[1:]
    tags = [child.tag for child in rest]
    if 'mprescripts' in tags:
        split = tags.index('mprescripts')
        post, pre = rest[:split], rest[split + 1:]
    else:
        post, pre = rest, []
    parts = []
    if pre:
        parts.append(scripted(Node('mrow'), pre))
    parts.append(scripted(base, post))
    return parts[0] if len(parts) == 1 else Node('mrow', parts)


def scripted(base, scripts):
    """The base with each pair of scripts (subscript, superscript) in turn."""
    for index in range(0, len(scripts), 2):
        pair = (scripts[index:index + 2] + [Node('none')])[:2]  # a subscript may come alone
        sub, sup = [None if s.tag == 'none' else s for s in pair]
        if sub is not None and sup is not None:
            base = mathml.placed('msubsup', {}, [base, sub, sup])
        elif sub is not None:
            base = Node('msub', [base, sub])
        elif sup is not None:
            base = Node('msup', [base, sup])
    return base
