"""What an input holds, in order: passages (a paragraph, a heading, an item
of a list, a cell of a table), each a run of words and formulas.

The formulas of a page are its math elements; the words of a page are the
text of its elements outside them, and a block element (p, li, td, h1, ...)
starts a passage of its own. A formula knows the sentence before it within
its passage, in which an earlier formula is "formula N".
"""

from __future__ import absolute_import

import re

from reader.inputs import mathml, tex
from reader.walk import each

BLOCKS = frozenset(
    'address article aside blockquote body br caption dd details dialog div dl dt fieldset '
    'figcaption figure footer form h1 h2 h3 h4 h5 h6 header hr html li main nav ol p pre '
    'section summary table tbody td tfoot th thead tr ul'.split())
# What a page holds that is not read.
UNREAD = frozenset(['head', 'script', 'style', 'template'])
SENTENCE_END = re.compile(r'[.!?]["\')\]]*\s+(?=\S)')
SPACE_BEFORE_MARK = re.compile(r' (?=[,;:.!?])')


class Formula(object):
    """A formula of an input: a math element, or a TeX formula that
    blahtexml turns into one when it is asked for."""

    def __init__(self, element=None, source=None):
        self.element = element
        self.source = source
        self.before = u''  # the sentence before it
        self.number = None  # its number in its input, from 1

    def math(self):
        """The math element, let go here: only the caller holds it then."""
        element, self.element = self.element, None
        if element is None:
            element = tex.to_mathml(self.source)
        return element


class Passage(object):
    """A run of words (unicode) and formulas, in order."""

    def __init__(self):
        self.parts = []

    def add(self, part):
        if isinstance(part, Formula):
            self.parts.append(part)
        elif self.parts and not isinstance(self.parts[-1], Formula):
            self.parts[-1] += part
        else:
            self.parts.append(part)

    def formulas(self):
        return [part for part in self.parts if isinstance(part, Formula)]

    def words(self):
        return u' '.join(u' '.join(p.split()) for p in self.parts if not isinstance(p, Formula))


def numbered(passages):
    """The passages with each formula's number and the sentence before it."""
    number = 0
    for passage in passages:
        said = []  # the passage so far
        for part in passage.parts:
            if isinstance(part, Formula):
                number += 1
                part.number = number
                part.before = last_sentence(u' '.join(said))
                said.append(u'formula %d' % number)
            else:
                said.append(u' '.join(part.split()))
    return passages


def last_sentence(text):
    """The last sentence of a text, or what there is of it; a mark of
    punctuation after a formula stays at its number ("formula 1, and")."""
    text = SPACE_BEFORE_MARK.sub(u'', u' '.join(text.split()))
    return SENTENCE_END.split(text)[-1] if text else text


class Boundary(object):
    """Where a block element starts or ends."""


BOUNDARY = Boundary()


def page_passages(root):
    """The passages of a page (the root of an XML or HTML document)."""
    def inner(item):
        if not hasattr(item, 'tag'):
            return None
        tag = mathml.local_name(item.tag)
        if tag == 'math' or tag in UNREAD:
            return None
        items = [item.text] if item.text else []
        for child in item:
            items.append(child)
            if child.tail:
                items.append(child.tail)
        return [BOUNDARY] + items + [BOUNDARY] if tag in BLOCKS else items
    passages = [Passage()]
    for item in each(root, inner):
        if item is BOUNDARY:
            if passages[-1].parts:
                passages.append(Passage())
        elif isinstance(item, basestring):
            passages[-1].add(item)
        elif mathml.local_name(item.tag) == 'math':
            passages[-1].add(Formula(mathml.checked(item)))
    return numbered([passage for passage in passages if passage.formulas() or passage.words()])
