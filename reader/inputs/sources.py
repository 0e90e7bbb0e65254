"""What each input of the command is, decided here by one rule.

An input is "-" (standard input), the name of an existing file, or a text
given on the command line; a text named like a file (sample.xml) that names
none is a file that cannot be read. What it holds is:
- markup, when it starts with "<": MathML when its first element is MathML
  (a math element, or presentation elements that are one's content), else a
  page: XHTML where it parses as XML, else HTML as browsers take it;
- anything else TeX, which may come with the marks it was pasted with
  ($...$, \\(...\\), ...); or, when the command reads prose (--text,
  --document), a text with formulas in it.
"""

from __future__ import absolute_import

import os
import re
import sys

from reader.errors import InputError, as_text
from reader.inputs import html, mathml, text as texts
from reader.inputs.passages import Formula, Passage, numbered, page_passages
from reader.inputs.reading import argument_text, read_file

STDIN = '-'
# A name of a file, which no formula is: a path (with the separators of any
# system) that ends in the extension of a document.
FILE_NAME = re.compile(r'^[^$<>{}^\n]+\.(xml|mml|html?|xhtml|tex|txt)$', re.IGNORECASE)
FIRST_ELEMENT = re.compile(r'(?:\s|<\?.*?\?>|<!--.*?-->|<!DOCTYPE[^>]*>)*<([\w.:-]+)',
                           re.DOTALL | re.IGNORECASE)
BYTE_ORDER_MARK = '\xef\xbb\xbf'


class Source(object):
    """An input: what it is called in a message, and what it holds (bytes,
    or unicode for an argument). tex: whether it is TeX whatever it holds
    (--tex)."""

    def __init__(self, name, data, tex=False):
        self.name = name
        self.data = data
        self.tex = tex


def source(argument, stdin):
    """The Source an argument names. stdin: a function that reads standard
    input, once."""
    if argument == STDIN:
        return Source(u'standard input', stdin())
    if os.path.isfile(argument) or FILE_NAME.match(argument):
        return Source(u'the file %s' % as_text(argument), read_file(argument))
    what = u'the MathML text' if argument.lstrip().startswith('<') else u'the TeX formula'
    return Source(None, argument_text(argument, what))


def passages(source, prose):
    """The passages of an input, its formulas numbered. prose: a text that
    is not markup is a text with formulas in it, not one TeX formula."""
    data = source.data
    if isinstance(data, str) and data.startswith(BYTE_ORDER_MARK):
        data = data[len(BYTE_ORDER_MARK):]
    if not data.strip():
        raise InputError(u'%s is empty' % (source.name or u'the formula'))
    if not source.tex and data.lstrip().startswith('<'):
        root = markup(data)
        found = page_passages(root)
        if not prose and not any(passage.formulas() for passage in found):
            mathml.formulas(root)  # which says what the document holds
        return found
    if not isinstance(data, unicode):
        data = argument_text(data, source.name)
    if prose and not source.tex:
        return texts.passages(data)
    passage = Passage()
    passage.add(Formula(source=data))
    return numbered([passage])


def markup(data):
    """The root element of markup."""
    first = FIRST_ELEMENT.match(data)
    if first and mathml.local_name(first.group(1)) in mathml.PRESENTATION | {'math'}:
        return mathml.document(data)
    try:
        return mathml.document(data)
    except InputError:
        return html.document(data)


def standard_input():
    """What standard input holds, as bytes."""
    if sys.platform == 'win32':
        import msvcrt
        msvcrt.setmode(sys.stdin.fileno(), os.O_BINARY)
    try:
        return sys.stdin.read()
    except IOError as error:
        raise InputError(u'cannot read standard input: %s' % as_text(error.strerror or error))
