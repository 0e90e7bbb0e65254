"""HTML pages as browsers take them (HTML5, which is not XML), read with a
tolerant parser into a tree of ElementTree elements, as an XML page would be.

What HTML allows and XML does not: end tags left out (a paragraph ends where
the next block starts, an item of a list where the next item starts), void
elements (br, img, meta, ...) without an end, attributes without quotes or
values, end tags that close nothing (ignored), and the named entities of
HTML and MathML without a doctype that declares them. Inside a math element
the markup is MathML: there an element written <mspace/> is closed, as it is
in HTML5. What script and style elements hold is no text of the page.
"""

from __future__ import absolute_import

import HTMLParser
import re
import xml.etree.ElementTree as ElementTree

from reader.codepoints import character
from reader.errors import InputError, as_text
from reader.inputs.mathml import entity_table, local_name

VOID = frozenset('area base br col embed hr img input keygen link meta param source track '
                 'wbr'.split())
# What an element's start closes, if open (up to the element in the third
# column, which bounds where it is looked for).
CLOSED_BY = {}
for _closed, _starts, _bound in [
        ('p', 'address article aside blockquote details div dl fieldset figcaption figure '
              'footer form h1 h2 h3 h4 h5 h6 header hr main nav ol p pre section table ul',
         'body'),
        ('li', 'li', 'ul ol'),
        ('dt', 'dt dd', 'dl'),
        ('dd', 'dt dd', 'dl'),
        ('td', 'td th tr tbody thead tfoot', 'table'),
        ('th', 'td th tr tbody thead tfoot', 'table'),
        ('tr', 'tr tbody thead tfoot', 'table'),
        ('option', 'option optgroup', 'select')]:
    for _start in _starts.split():
        CLOSED_BY.setdefault(_start, []).append((_closed, frozenset(_bound.split())))
SKIPPED = frozenset(['script', 'style', 'template'])
XML_ENTITIES = {'amp': u'&', 'lt': u'<', 'gt': u'>', 'quot': u'"', 'apos': u"'"}
CHARSET = re.compile(r'<meta[^>]+charset\s*=\s*["\']?([A-Za-z0-9_.:-]+)', re.IGNORECASE)


def decoded(data):
    """A page's bytes as text: by its byte order mark, the charset its meta
    element names, UTF-8, or else Windows-1252, which takes any byte."""
    if isinstance(data, unicode):
        return data
    for mark, encoding in (('\xef\xbb\xbf', 'utf-8'), ('\xff\xfe', 'utf-16-le'),
                           ('\xfe\xff', 'utf-16-be')):
        if data.startswith(mark):
            return data[len(mark):].decode(encoding, 'replace')
    named = CHARSET.search(data[:4096])
    for encoding in ([named.group(1)] if named else []) + ['utf-8']:
        try:
            return data.decode(encoding)
        except (LookupError, UnicodeDecodeError):
            continue
    return data.decode('windows-1252', 'replace')


class TreeBuilder(HTMLParser.HTMLParser):
    """Builds the tree of a page as the parser reports its tags."""

    def __init__(self):
        HTMLParser.HTMLParser.__init__(self)
        self.root = ElementTree.Element('html')
        self.open = [self.root]
        self.skipping = 0

    def in_math(self):
        return any(local_name(element.tag) == 'math' for element in self.open)

    def handle_starttag(self, tag, attributes, closed=False):
        if self.skipping:
            return
        math = self.in_math() or local_name(tag) == 'math'
        if not math:
            self.implied_ends(tag)
        element = ElementTree.SubElement(self.open[-1], tag, dict(
            (name, value if value is not None else u'') for name, value in attributes))
        if tag in SKIPPED and not closed:
            self.skipping = 1
        elif not (closed and math) and tag not in VOID:
            self.open.append(element)

    def handle_startendtag(self, tag, attributes):
        self.handle_starttag(tag, attributes, closed=True)

    def handle_endtag(self, tag):
        if self.skipping:
            if tag in SKIPPED:
                self.skipping = 0
            return
        for index in range(len(self.open) - 1, 0, -1):
            if self.open[index].tag == tag:
                del self.open[index:]
                return

    def implied_ends(self, tag):
        """Closes what the start of `tag` ends: an open paragraph at a block,
        an open item of a list at the next item."""
        for closed, bound in CLOSED_BY.get(tag, ()):
            for index in range(len(self.open) - 1, 0, -1):
                name = self.open[index].tag
                if name == closed:
                    del self.open[index:]
                    break
                if name in bound:
                    break

    def handle_data(self, data):
        if self.skipping:
            return
        parent = self.open[-1]
        if len(parent):
            parent[-1].tail = (parent[-1].tail or u'') + data
        else:
            parent.text = (parent.text or u'') + data

    def handle_entityref(self, name):
        text = XML_ENTITIES.get(name, entity_table().get(name))
        self.handle_data(text if text is not None else u'&%s;' % name)

    def handle_charref(self, name):
        try:
            point = int(name[1:], 16) if name[:1] in 'xX' else int(name)
            self.handle_data(character(point))
        except (ValueError, OverflowError):
            self.handle_data(u'&#%s;' % name)


def document(data):
    """The root element of an HTML page (bytes or unicode): its html element,
    or an html element that holds what the page holds."""
    text = decoded(data)
    builder = TreeBuilder()
    try:
        builder.feed(text)
        builder.close()
    except HTMLParser.HTMLParseError as error:
        raise InputError(u'the HTML page does not parse: %s' % as_text(error))
    root = builder.root
    tags = [child.tag for child in root]
    if tags == ['html'] and not (root.text or u'').strip():
        return root[0]
    return root

