# -*- coding: utf-8 -*-
"""MathML as documents hold it, made into the shape that the equation
database's patterns expect.

Reading: named entities of HTML and MathML become the characters they stand
for (entities.json holds the 2,120 names of the W3C entity sets that HTML and
MathML share, without the five that XML predefines); namespace prefixes are
dropped; the formulas of a document are its math elements (the root, or
every outermost math element inside it); a root that is a presentation
element (mrow, mfrac, ...), or a run of them, is the content of a math
element.

Normalising, bottom up and without recursion, so that any depth of nesting
works (finished, which braille's front end shares):
- semantics speaks its presentation, never an annotation; maction its
  selected child; mphantom and the invisible times, separator and plus say
  nothing; a space that is not zero (blahtexml's after the name of a
  function) is a mark of function application, as MathML's own is;
- mrow, mstyle, mpadded, menclose, merror and elements of other vocabularies
  dissolve into the row around them; mfenced becomes its brackets and
  separators; msqrt and mtd hold their content as one row; TeX's boxes and
  cancels, which come as an munder of a marked mtext (reader.elements), are
  enclosures;
- the letters of Unicode that carry a style (bold u, double-struck R) are
  the letter with its mathvariant;
- a number with a decimal point is one mn; primes after an operand become its
  superscript; the minus sign is the hyphen the converter writes, and one
  that starts a row or follows an operator is a sign: form="prefix";
- msubsup and munderover on anything but an operator are a subscript inside a
  superscript; munder, mover and munderover on an operator (a sum, a limit)
  are its subscript and superscript;
- each bracket pair with what it holds becomes one mrow of three nodes
  (opening, content, closing), a script after the closing bracket taking the
  whole group as its base; bars pair when they enclose an operand; inside
  braces a bar or colon of its own splits set-builder notation into its two
  sides;
- an opening brace without a closing one, followed by a table, is a piecewise
  definition: a "cases" element of "case" elements, each the value and then
  a "condition" (its leading words as an mtext of their own); a table of its
  own whose rows go on with a relation in their second cell is aligned
  equations: a "lines" element of "line" elements.

Shaping for speech (normalised), what the speech says by name and print
leaves as it is:
- ms is its text in quotes, mglyph its alt text; an element that MathML's
  presentation lacks (another vocabulary's, content MathML's) is its content
  and texts, with a warning; so is a semantics without a presentation, an
  mglyph without alt text ("unknown symbol") and a notation of menclose that
  the speech does not name;
- menclose holds its content as one row under one notation, an enclosure
  of several notations one inside the other (a radical is the square root,
  a strike of any direction one strike, four sides a box);
- the stacks of elementary mathematics (mstack, and the steps of mlongdiv
  after its divisor, dividend and result) are lines, one a row: carries, a
  row, a horizontal line; a table without rows is "empty table";
- an empty part of a construct (a blank to fill in) is a blank;
- a number with its sign in one mn is one number, its sign no operator; the
  separators of digits grouped in threes are left out (1,000, and 1{,}000
  and 1\\,000 in TeX, whose comma has no space after it);
- mmultiscripts, scripts on an empty base before an operand (TeX's
  {}^{14}_{6}C), and after scripts before no operand (a tensor's
  R^{i}{}_{jk}), are the base with its scripts (reader.elements.SCRIPTED),
  unless they are one subscript and superscript after it; none and
  mprescripts say nothing of their own;
- two capital letters under a mark of geometry (a line, a segment, a
  vector), or two or three under an arc, are points
  (reader.elements.POINTS);
- a script on a space is the script of what the space follows (TeX's
  20\\,^\\circ C), one on a row that ends with a bar of its own the script
  of that bar (TeX's \\left. ... \\right|_{x=0}, an evaluation);
- inside the parentheses or brackets after P, E, Pr, Var, Cov or p, a bar of
  their own splits the event from its condition (reader.elements.GIVEN);
- a table that is not what a bracket pair holds is lines too, unless it has
  several columns and is no equations: then it is a "table"; a row's label
  goes with its line.
"""

from __future__ import absolute_import

import io
import json
import os
import re
import unicodedata
import xml.etree.ElementTree as ElementTree

from reader import elements
from reader.codepoints import code_points, styled_letter
from reader.elements import APPLY
from reader.errors import InputError, as_text, warn
from reader.walk import bottom_up, each

HERE = os.path.dirname(os.path.abspath(__file__))
ENTITIES = os.path.join(HERE, 'entities.json')
XML_ENTITIES = ('amp', 'lt', 'gt', 'quot', 'apos')

# Containers that dissolve into the row around them.
DISSOLVING = frozenset(['mrow', 'mstyle', 'mpadded', 'menclose', 'merror', 'semantics',
                        'maction', 'mfenced'])
# Elements whose children are a row; msqrt and mtd hold it as one node.
ROW_HOLDERS = frozenset(['math', 'msqrt', 'mtd'])
# Elements whose children have places: each place keeps one node.
PLACED = frozenset(['mfrac', 'msup', 'msub', 'msubsup', 'mroot', 'munder', 'mover',
                    'munderover', 'mmultiscripts', 'mtable', 'mtr', 'mlabeledtr'])
TOKENS = frozenset(['mi', 'mn', 'mo', 'mtext', 'ms', 'mglyph'])
SILENT = frozenset(['mphantom', 'annotation', 'annotation-xml', 'maligngroup', 'malignmark'])
UNKNOWN = u'unknown symbol'
INVISIBLE = frozenset([u'', u'\u2062', u'\u2063', u'\u2064'])
# Elements whose parts a blank fills where they are empty.
BLANK_PLACES = frozenset(['mfrac', 'msup', 'msub', 'msubsup', 'mroot', 'munder', 'mover',
                          'munderover'])
# Elementary mathematics: a stack of rows (mstack, and mlongdiv after its
# divisor and result), which is said line by line.
STACKS = frozenset(['mstack', 'mlongdiv'])

# Characters written in more than one way, and the one the database knows.
SAME_CHARACTER = {u'\u2212': u'-', u'\u2013': u'-', u'\u2329': u'\u27e8', u'\u232a': u'\u27e9',
                  u'\u3008': u'\u27e8', u'\u3009': u'\u27e9', u'\u27f6': u'\u2192',
                  u'\u2146': u'd', u'\u2147': u'e', u'\u2148': u'i', u"'": u'\u2032'}
PRIMES = {u'\u2032': 1, u'\u2033': 2, u'\u2034': 3}

OPENING = {u'(': u')', u'[': u']', u'{': u'}', u'\u27e8': u'\u27e9', u'\u230a': u'\u230b',
           u'\u2308': u'\u2309'}
BARS = frozenset([u'|', u'\u2016', u'\u2225'])
CLOSING = frozenset(OPENING.values())
# Marks that follow their operand: a bar after one of them closes.
POSTFIX = frozenset([u'!', u'%', u'\u2032', u'\u00b0'])
SET_BUILDER_BARS = frozenset([u'|', u'\u2223', u':'])
# Operators whose scripts below and above are their limits: a sum, an
# integral, a union, and those named in letters (lim, max).
LARGE_OPERATORS = frozenset(u'\u2211\u220f\u2210\u222b\u222c\u222d\u222e\u222f\u22c3\u22c2'
                            u'\u2a01\u2a02')
# Relations that start the second cell of each row of aligned equations.
RELATIONS = frozenset(u'=<>\u2260\u2264\u2265\u2248\u2261\u2192\u21d2\u21d4\u2243\u2245\u221d')
SCRIPTS = ('msup', 'msub', 'msubsup')
# A number written with its sign, and one whose digits are grouped in threes
# (1,000, 1 000 000, with thin spaces too; after the decimal point with
# spaces, 3.141 592): the separators are left out.
SIGNED = re.compile(u'^-\\s*([0-9.,\u2009\u202f\u00a0 ]*[0-9][0-9.,\u2009\u202f\u00a0 ]*)$')
_SPACES = u'\u2009\u202f\u00a0 '
_INTEGER_GROUPS = u'[1-9][0-9]{0,2}(?:([,%s])[0-9]{3})(?:\\1[0-9]{3})*' % _SPACES
_FRACTION_GROUPS = u'\\.[0-9]{3}(?:[%s][0-9]{3})*[%s][0-9]{1,3}' % (_SPACES, _SPACES)
GROUPED = re.compile(u'^-?(?:%s(?:\\.[0-9]+|%s)?|[0-9]*%s)$'
                     % (_INTEGER_GROUPS, _FRACTION_GROUPS, _FRACTION_GROUPS))
DIGIT_GROUPS = re.compile(u'(?<=[0-9])[,%s](?=[0-9])' % _SPACES)
# A number whose decimals come in threes, which a space may go on (0.123 45).
DECIMALS_IN_THREES = re.compile(u'^[0-9]*\\.(?:[0-9]{3})+$')
# The digits of a number and the vulgar fraction after them (2½).
VULGAR_FRACTION = re.compile(u'^([0-9]*)([\u00bc-\u00be\u2150-\u215e\u2189])$')
MATHML_PRESENTATION = ('MathML-Presentation', 'application/mathml-presentation+xml')
# The presentation elements, each of which may stand for a formula of its
# own: the content of a math element.
PRESENTATION = frozenset(
    'mi mn mo mtext ms mspace mglyph mrow mfrac msqrt mroot mstyle merror mpadded mphantom '
    'mfenced menclose msub msup msubsup munder mover munderover mmultiscripts mtable '
    'mlabeledtr mtr mtd mstack mlongdiv msgroup msrow mscarries mscarry msline maction '
    'semantics'.split())
# Every element of presentation MathML that the normalising knows.
KNOWN = PRESENTATION | SILENT | frozenset(['math', 'none', 'mprescripts'])
# The elements that content MathML starts with.
CONTENT = frozenset(['apply', 'bind', 'ci', 'cn', 'csymbol', 'cs', 'cbytes', 'cerror', 'share',
                     'set', 'list', 'vector', 'matrix', 'piecewise', 'lambda', 'interval'])


class Node(object):
    """An element of the normalised formula."""
    __slots__ = ('tag', 'attrib', 'text', 'children', 'group')

    def __init__(self, tag, children=(), text=u'', attrib=None, group=False):
        self.tag = tag
        self.attrib = attrib or {}
        self.text = text
        self.children = list(children)
        self.group = group  # a bracket pair with its content, made here

    def __repr__(self):
        return '<%s %r %r>' % (self.tag, self.text, self.children)


def row(children):
    """One node for a run of nodes: the node itself, or an mrow of them."""
    return children[0] if len(children) == 1 else Node('mrow', children)


# ---------------------------------------------------------------------------
# Reading


_ENTITY_TABLE = []


def entity_table():
    if not _ENTITY_TABLE:
        with io.open(ENTITIES, encoding='utf-8') as source:
            _ENTITY_TABLE.append(json.load(source))
    return _ENTITY_TABLE[0]


def with_entities(data):
    """The MathML bytes with each named entity of HTML and MathML written as
    character references, which the XML parser knows."""
    table = entity_table()

    def reference(match):
        name = match.group(1).decode('ascii')
        if name in XML_ENTITIES or name not in table:
            return match.group(0)
        return ''.join('&#x%X;' % point for point in code_points(table[name]))
    return re.sub(r'&([A-Za-z][A-Za-z0-9]*);', reference, data)


def local_name(tag):
    return tag.rsplit('}', 1)[-1].split(':')[-1] if isinstance(tag, basestring) else ''


def parse(data):
    """The math elements of a MathML text (bytes or unicode): presentation
    MathML, which is what the database speaks."""
    return formulas(document(data))


def document(data):
    """The root element of an XML text (bytes or unicode) with MathML in it.
    A root that is a presentation element, or a run of them, is the content
    of a math element."""
    if isinstance(data, unicode):
        # Decoded already: a declaration of another encoding no longer holds.
        data = re.sub(u'^\\s*<\\?xml[^>]*\\?>', u'', data).encode('utf-8')
    if not data.strip():
        raise InputError('the MathML text is empty')
    data = with_entities(data)
    try:
        root = ElementTree.fromstring(data)
    except ElementTree.ParseError as error:
        root = fragment(data)
        if root is None:
            raise InputError('the MathML text does not parse: %s' % error)
    if local_name(root.tag) in PRESENTATION:
        math = ElementTree.Element('math')
        math.append(root)
        return math
    return root


def fragment(data):
    """The math element of a run of presentation elements, or None."""
    declaration = re.match(r'\s*(<\?xml[^>]*\?>)?', data).end()
    first = re.match(r'\s*<([\w.:-]+)', data[declaration:])
    if not first or local_name(first.group(1)) not in PRESENTATION:
        return None
    try:
        return ElementTree.fromstring('<math>%s</math>' % data[declaration:])
    except ElementTree.ParseError:
        return None


def formulas(root):
    """The math elements of a document: the root, or every outermost math
    element inside it."""
    found = [element for element in each(root, inner_elements)
             if local_name(element.tag) == 'math']
    if not found:
        raise InputError('the document holds no math element (root element %s)'
                         % local_name(root.tag))
    for formula in found:
        checked(formula)
    return found


def checked(formula):
    """A math element, unless it holds content MathML alone."""
    shown = shown_children(formula)
    while len(shown) == 1 and local_name(shown[0].tag) in DISSOLVING:
        shown = shown_children(shown[0])
    tags = [local_name(child.tag) for child in shown]
    if tags and all(tag in CONTENT for tag in tags):
        raise InputError('the formula is content MathML (%s), which the reader does not '
                         'speak: give presentation MathML' % tags[0])
    return formula


def inner_elements(element):
    """The children of an element outside a math element."""
    return [] if local_name(element.tag) == 'math' else list(element)


# ---------------------------------------------------------------------------
# Normalising


def normalised(root):
    """The formula of a math element (an ElementTree element) as a Node, in
    the shape the speech's patterns expect. What it reads but cannot give
    the speech as it is written, it tells in one warning on stderr."""
    skipped = []
    result = bottom_up(root, shown_children,
                       lambda element, children: spoken_element(element, children, skipped))
    if skipped:
        warn(u'; '.join(sorted(set(skipped), key=skipped.index)))
    if result is None:
        return Node('math')
    return bottom_up(result, lambda node: node.children, spoken_form)


def lines(table):
    """A table as lines: each row one line, its cells one after another,
    then its label."""
    return Node(elements.LINES, [
        Node(elements.LINE, [row(line or [Node('mrow')])] + labels)
        for line, labels in zip(table_rows(table), [
            [cell for cell in line.children if cell.tag == elements.LABEL]
            for line in table.children])])


def shown_children(element):
    """The children of an element that are shown."""
    tag = local_name(element.tag)
    children = list(element)
    if tag in SILENT or tag in TOKENS:
        return []
    if tag == 'semantics':
        return presentation(children)
    if tag == 'maction':
        try:
            selection = int(element.get('selection', '1'))
        except ValueError:
            selection = 1
        return children[selection - 1:selection] if 0 < selection <= len(children) else []
    return children


def presentation(children):
    """The presentation among the children of semantics: the first child,
    unless that is content MathML and an annotation holds the presentation."""
    first = children[:1]
    if first and local_name(first[0].tag) in CONTENT:
        for child in children[1:]:
            if (local_name(child.tag) == 'annotation-xml'
                    and child.get('encoding') in MATHML_PRESENTATION):
                return list(child)
    if first and local_name(first[0].tag) not in ('annotation', 'annotation-xml'):
        return first
    return []


def token_text(element):
    text = u''.join(element.itertext()) if len(element) else (element.text or u'')
    if local_name(element.tag) == 'mglyph':
        text = element.get('alt', u'')
    text = as_text(text).strip()
    if local_name(element.tag) == 'mtext':
        return u' '.join(text.split())
    return u''.join(SAME_CHARACTER.get(c, c) for c in text)


def finished(element, children):
    """The normalised node of an element, given its normalised children; None
    for what says nothing."""
    tag = local_name(element.tag)
    attrib = dict((local_name(key), value) for key, value in element.attrib.items())
    if tag in SILENT:
        return None
    if tag in ('mspace', 'none', 'mprescripts'):
        return Node(tag, attrib=attrib)
    if tag in TOKENS:
        return token(tag, token_text(element), attrib)
    if tag == 'mfenced':
        children = fenced(attrib, [c for c in children if c is not None])
    if tag in PLACED:
        return placed(tag, attrib, [c if c is not None else Node('mrow') for c in children])
    items = row_items([c for c in children if c is not None])
    if tag == 'mstyle' and 'mathvariant' in attrib:
        for item in items:
            if item.tag in TOKENS:
                item.attrib.setdefault('mathvariant', attrib['mathvariant'])
    if tag in ROW_HOLDERS:
        content = items if tag == 'math' or len(items) < 2 else [Node('mrow', items)]
        return Node(tag, content, attrib=attrib)
    return items[0] if len(items) == 1 else Node('mrow', items)


def row_of(children):
    """Normalised nodes as one row."""
    return finished(ElementTree.Element('mrow'), children)


# ---------------------------------------------------------------------------
# Shaping for speech: what the speech says by name, which the normalising
# that braille shares leaves as it is printed.


def spoken_element(element, children, skipped):
    """The normalised node of an element for speech; what cannot be said as
    it is written is added to the list `skipped`."""
    tag = local_name(element.tag)
    if tag == 'mglyph' and not token_text(element):
        skipped.append(u'mglyph without alt said as %s' % UNKNOWN)
        return Node('mtext', text=UNKNOWN)
    if tag == 'ms':  # a string literal, in its quotes
        return Node('mtext', text=u'\u201c%s\u201d' % token_text(element))
    if tag == 'menclose':
        return enclosed(element.get('notation', elements.DEFAULT_ENCLOSURE),
                        row_of(children), skipped)
    if tag == 'mmultiscripts' and children and children[0] is not None:
        return multiscripts([c if c is not None else Node('none') for c in children])
    if tag == 'mlabeledtr' and children and children[0] is not None:
        label = children[0].children if children[0].tag == 'mtd' else [children[0]]
        return Node('mtr', [Node(elements.LABEL, [row(label or [Node('mrow')])])]
                    + [c for c in children[1:] if c is not None])
    if tag in STACKS or tag == 'msgroup':
        return stack(tag, [c for c in children if c is not None])
    if tag == 'msline':
        return Node('mtext', text=u'horizontal line')
    if tag == 'mscarries':
        children = [Node('mtext', text=u'carries')] + children
    if tag not in KNOWN:
        skipped.append(u'element %s said as its content' % tag)
        children = with_texts(element, children)
    elif tag == 'semantics' and len(element) and not presentation(list(element)):
        skipped.append(u'semantics without its presentation said as nothing')
    return finished(element, children)


def spoken_form(node, children):
    """A normalised node, its children shaped already, shaped for speech: a
    blank for an empty part, numbers with their signs and digit groups as one,
    prescripts and tensor indices, points of geometry, a probability's
    condition, and tables that no bracket encloses as lines."""
    node.children = children
    if node.tag in BLANK_PLACES:
        node.children = [Node(elements.BLANK) if is_empty(c) else c for c in children]
    elif node.tag == 'msqrt' and not children:
        node.children = [Node(elements.BLANK)]
    elif node.tag == 'mn':
        return number(node)
    if node.tag == 'mover' and len(children) == 2 and any(
            children[1].tag == 'mo' and children[1].text in marks
            and is_points(children[0], counts) for marks, _, counts in elements.GEOMETRY):
        node.children = [Node(elements.POINTS, children[0].children), children[1]]
    for index, child in enumerate(node.children):
        if child.tag == 'mtable':
            node.children[index] = unfenced(child, node.group and index == 1)
    if node.tag == 'math' or node.tag == 'mrow' and not node.group:
        node.children = spoken_row(node.children)
        if node.tag == 'mrow' and len(node.children) == 1:
            return node.children[0]
    return node


def unfenced(table, in_brackets):
    """A table that is not the content of a bracket pair as lines (its rows
    one after another) or, of several columns that are no equations, as a
    table; a table with a label on a row as lines wherever it is; a table
    without rows as the words "empty table"."""
    labelled = any(cell.tag == elements.LABEL for line in table.children
                   for cell in line.children)
    if not table.children:
        return Node('mtext', text=u'empty table')
    if in_brackets and not labelled:
        return table
    if labelled or is_aligned(table) or all(
            len([c for c in line.children if c.tag == 'mtd']) <= 1 for line in table.children):
        return lines(table)
    table.tag = elements.TABLE
    return table


def number(node):
    """A number with its sign is one number, its sign no operator; the
    separators of digits grouped in threes are left out; a vulgar fraction
    is the fraction it writes, after the whole number of a mixed number."""
    text = node.text
    if text.isdigit():
        return node
    mixed = VULGAR_FRACTION.match(text)
    if mixed:
        numerator, denominator = unicodedata.normalize('NFKD', mixed.group(2)).split(u'\u2044')
        fraction = Node('mfrac', [Node('mn', text=numerator), Node('mn', text=denominator)])
        whole = mixed.group(1)
        return Node('mrow', [Node('mn', text=whole, attrib=node.attrib), fraction]) if whole \
            else fraction
    text = DIGIT_GROUPS.sub(u'', text) if GROUPED.match(text) else text
    signed_number = SIGNED.match(text)
    if signed_number:
        sign = Node('mo', text=u'-', attrib=dict([elements.SIGN]))
        return Node('mrow', [sign, Node('mn', text=signed_number.group(1), attrib=node.attrib)])
    node.text = text
    return node


def is_signed_number(node):
    """A number that its mn wrote with its sign, or as a mixed number."""
    if node.tag != 'mrow' or node.group or len(node.children) != 2:
        return False
    first, second = node.children
    return (second.tag == 'mn' and first.attrib.get(elements.SIGN[0]) == elements.SIGN[1]
            or first.tag == 'mn' and second.tag == 'mfrac' and first.text.isdigit())


def spoken_row(items):
    """The nodes of a row shaped for speech: a signed number's sign in the
    row, digit groups joined, scripts on a space the scripts of what the
    space follows (TeX's 20\\,^\\circ), scripts on a row that ends with a
    bar the scripts of the bar (an evaluation), scripts on an empty base as
    prescripts or as more indices of a tensor, the bar inside a
    probability's brackets as its condition."""
    spliced = []
    for item in items:
        spliced.extend(item.children if is_signed_number(item) else evaluation_bar(item))
    result = []
    for index, item in enumerate(spliced):
        following = spliced[index + 1] if index + 1 < len(spliced) else None
        if is_digit_group(result, item):
            result[-2:] = [Node('mn', text=result[-2].text + item.text, attrib=result[-2].attrib)]
        elif item.tag in SCRIPTS and item.children and item.children[0].tag == 'mspace':
            base = result.pop() if result and is_operand(result[-1]) else Node(elements.BLANK)
            result.append(Node(item.tag, [base] + item.children[1:], attrib=item.attrib))
        elif (result and has_scripts(result[-1]) and prescripts(item) is not None
              and (following is None or not is_operand(following)
                   or prescripts(following) is not None)):
            # Scripts on an empty base after scripts, and before no operand
            # of their own: more indices of a tensor (TeX's R^{i}{}_{jk}).
            base, pre, post = scripts_of(result[-1])
            result[-1] = scripted(base, pre, post + [prescripts(item)])
        elif result and is_operand(item) and prescripts(result[-1]) is not None:
            base, post = base_and_scripts(item)
            result[-1] = scripted(base, [prescripts(result[-1])], post)
        else:
            if item.group and result and is_conditional(result[-1]):
                item.children[1] = given(item.children[1])
            result.append(item)
    return result


def evaluation_bar(node):
    """A script on a row that ends with a bar of its own (TeX's
    \\left. ... \\right|_{x=1}) as the row, then the script on the bar
    alone; any other node as it is. The nodes, as a list."""
    inner = node.children[0] if node.tag == 'msup' and node.children else node
    if inner.tag != 'msub' or not inner.children:
        return [node]
    base = inner.children[0]
    if (base.tag != 'mrow' or base.group or len(base.children) < 2
            or base.children[-1].tag != 'mo' or base.children[-1].text not in (u'|', u'\u2223')):
        return [node]
    bar = Node('msub', [base.children[-1]] + inner.children[1:], attrib=inner.attrib)
    if inner is not node:
        bar = Node('msup', [bar] + node.children[1:], attrib=node.attrib)
    return base.children[:-1] + [bar]


def is_conditional(node):
    return node.tag in ('mi', 'mo') and node.text in elements.CONDITIONAL


def given(content):
    """What the brackets of a probability hold: the event given the
    condition, where a bar of their own splits them."""
    inner = content.children if content.tag == 'mrow' and not content.group else [content]
    for index in range(len(inner) - 2, 0, -1):
        item = inner[index]
        if item.tag == 'mo' and item.text in (u'|', u'\u2223'):
            return Node(elements.GIVEN, [row(inner[:index]), row(inner[index + 1:])])
    return content


def with_texts(element, children):
    """The children of an element that MathML does not know, with its texts
    between them as mtext."""
    def text(value):
        value = u' '.join(as_text(value or u'').split())
        return [Node('mtext', text=value)] if value else []
    result = text(element.text)
    for child, raw in zip(children, list(element)):
        result += ([child] if child is not None else []) + text(raw.tail)
    return result


def is_empty(node):
    return node.tag == 'mrow' and not node.children and not node.group


def stack(tag, children):
    """The rows of elementary mathematics as lines; a long division says its
    divisor, dividend and result first, and then its steps as lines."""
    if tag == 'msgroup':
        return Node(tag, children)
    rows = [line for child in children
            for line in (child.children if child.tag == 'msgroup' else [child])]
    said = []
    if tag == 'mlongdiv' and len(rows) >= 3:
        said = [Node('mtext', text=u'long division by'), rows[0], Node('mtext', text=u'of'),
                rows[2], Node('mtext', text=u'with result'), rows[1]]
        rows = rows[3:]
        if rows:
            said.append(Node('mtext', text=u'in steps'))
    elif tag == 'mlongdiv' and len(rows) == 2:
        said = [Node('mtext', text=u'long division by'), rows[0],
                Node('mtext', text=u'with result'), rows[1]]
        rows = []
    lines = Node(elements.LINES, [Node(elements.LINE, [line]) for line in rows])
    return row(said + [lines]) if rows else row(said or [Node(elements.BLANK)])


def enclosed(notation, content, skipped):
    """An enclosure of its notations, the first outermost, each named as
    the speech knows it: a radical is the square root, a box of four sides a
    box, strikes of any direction one strike."""
    notations = []
    for name in notation.split() or [elements.DEFAULT_ENCLOSURE]:
        name = elements.STRIKE if name in elements.STRIKES else name
        if name not in notations:
            notations.append(name)
    if set([u'left', u'right', u'top', u'bottom']) <= set(notations):
        notations = [u'box' if n == u'left' else n for n in notations
                     if n not in (u'right', u'top', u'bottom')]
    for name in reversed(notations):
        if name == u'radical':
            content = Node('msqrt', [content])
            continue
        if name not in elements.ENCLOSURES:
            skipped.append(u'menclose notation "%s" said as enclosed' % name)
        content = Node('menclose', [content], attrib={'notation': name})
    return content


def token(tag, text, attrib):
    if tag == 'mo' and text and all(c in PRIMES for c in text):
        marks = [Node('mo', text=u'\u2032') for c in text for _ in range(PRIMES[c])]
        return row(marks)
    if tag == 'mo':
        # The form of an operator is told by its place in the row.
        attrib.pop(elements.SIGN[0], None)
    tag, text, attrib = plain_letters(tag, text, attrib)
    return Node('mi' if tag == 'mglyph' else tag, text=text, attrib=attrib)


def plain_letters(tag, text, attrib):
    """A styled letter of Unicode (bold u, double-struck R) as its letter
    with its style."""
    if tag not in ('mi', 'mn'):
        return tag, text, attrib
    styled = styled_letter(text)
    if styled is None and len(text) == 1:
        # Of the letterlike symbols, the double-struck and script letters
        # (the black-letter R and I are the real and imaginary part).
        match = re.match(r'(DOUBLE-STRUCK|SCRIPT) (CAPITAL|SMALL) (\w)$',
                         unicodedata.name(text, u''))
        if match:
            style, kind, letter = match.groups()
            styled = style.lower(), letter if kind == 'CAPITAL' else letter.lower()
    if styled is None:
        return tag, text, attrib
    style, letter = styled
    if style != 'italic':
        attrib = dict(attrib, mathvariant=style)
    return tag, letter, attrib


def fenced(attrib, children):
    """The content of mfenced as brackets and separators around it."""
    separators = u''.join(attrib.get('separators', u',').split())
    items = [Node('mo', text=attrib.get('open', u'('))]
    for index, child in enumerate(children):
        if index and separators:
            items.append(Node('mo', text=separators[min(index - 1, len(separators) - 1)]))
        items.append(child)
    items.append(Node('mo', text=attrib.get('close', u')')))
    return [Node('mo', text=SAME_CHARACTER.get(item.text, item.text)) if item.tag == 'mo'
            else item for item in items]


def placed(tag, attrib, children, skipped=None):
    """Elements whose children have places, with scripts on operators and on
    operands told apart; TeX's boxes and cancels as enclosures. What cannot
    be said as it is written is added to the list `skipped`."""
    if (tag == 'munder' and len(children) == 2 and children[1].tag == 'mtext'
            and children[1].text.startswith(elements.ENCLOSURE_MARK)):
        return enclosed(children[1].text[1:], children[0], [] if skipped is None else skipped)
    base_is_operator = bool(children) and children[0].tag == 'mo' and (
        children[0].text in LARGE_OPERATORS or children[0].text.replace(u' ', u'').isalpha())
    if tag == 'msubsup' and len(children) == 3 and not base_is_operator:
        return Node('msup', [Node('msub', children[:2]), children[2]], attrib=attrib)
    if tag == 'munderover' and len(children) == 3:
        if base_is_operator:
            return Node('msubsup', children, attrib=attrib)
        return Node('mover', [Node('munder', children[:2]), children[2]], attrib=attrib)
    if tag in ('munder', 'mover') and len(children) == 2 and base_is_operator:
        accent = attrib.get('accent', children[1].attrib.get('accent', u'false'))
        if accent != u'true':
            return Node('msub' if tag == 'munder' else 'msup', children, attrib=attrib)
    if tag == 'mlabeledtr' and children:
        return Node('mtr', children[1:], attrib=attrib)
    if tag == 'mtable':
        children = [r for r in children if r.tag != 'mtr' or any(c.children for c in r.children)]
    return Node(tag, children, attrib=attrib)


def is_points(node, counts):
    """Capital letters, as many as one of `counts`: the points of geometry."""
    return node.tag == 'mrow' and len(node.children) in counts and all(
        c.tag == 'mi' and len(c.text) == 1 and u'A' <= c.text <= u'Z' and not c.attrib
        for c in node.children)


def multiscripts(children):
    """mmultiscripts: its base, its pairs of subscript and superscript, and
    after mprescripts its pairs before the base."""
    base, rest = children[0], children[1:]
    marks = [index for index, child in enumerate(rest) if child.tag == 'mprescripts']
    post, pre = (rest[:marks[0]], rest[marks[0] + 1:]) if marks else (rest, [])
    return scripted(base, pairs(pre), pairs(post))


def pairs(nodes):
    """(subscript, superscript) pairs of a run of scripts; None for none."""
    nodes = [None if node.tag in ('none', 'mprescripts', elements.BLANK) else node
             for node in nodes]
    return [(nodes[index], nodes[index + 1] if index + 1 < len(nodes) else None)
            for index in range(0, len(nodes), 2)]


def scripted(base, pre, post):
    """A base with scripts before it and after it, in pairs: a subscript,
    a superscript or both after it alone are msub, msup or msubsup."""
    pre = [pair for pair in pre if pair != (None, None)]
    post = [pair for pair in post if pair != (None, None)]
    if not pre and len(post) <= 1:
        sub, sup = post[0] if post else (None, None)
        if sub is None and sup is None:
            return base
        parts = [part for part in (sub, sup) if part is not None]
        tag = 'msubsup' if len(parts) == 2 else 'msub' if sup is None else 'msup'
        return placed(tag, {}, [base] + parts, [])
    scripts = []
    for (sub, sup), kinds in [(pair, elements.SCRIPTS[:2]) for pair in pre] + \
            [(pair, elements.SCRIPTS[2:]) for pair in post]:
        scripts.extend(Node(kind, [script]) for kind, script in zip(kinds, (sub, sup))
                       if script is not None)
    return Node(elements.SCRIPTED, [base] + scripts)


def prescripts(node):
    """The (subscript, superscript) of scripts on an empty base, as TeX
    writes prescripts ({}^{14}_{6}C), or None."""
    if node.tag not in ('msub', 'msup'):
        return None
    base, ((sub, sup),) = base_and_scripts(node)
    if base is not node and base.tag == elements.BLANK:
        return sub, sup
    return None


def has_scripts(node):
    return node.tag in ('msub', 'msup', elements.SCRIPTED) and prescripts(node) is None


def scripts_of(node):
    """The base, prescripts and postscripts of a scripted node, in pairs."""
    if node.tag != elements.SCRIPTED:
        base, post = base_and_scripts(node)
        return base, [], post
    pre, post = [], []
    for script in node.children[1:]:
        kind = script.tag
        pairs_of = pre if kind in elements.SCRIPTS[:2] else post
        place = 0 if kind in (elements.PRESUBSCRIPT, elements.SUBSCRIPT) else 1
        pair = [None, None]
        pair[place] = script.children[0]
        pairs_of.append(tuple(pair))
    return node.children[0], pre, post


def base_and_scripts(node):
    """The base of a node and the [(subscript, superscript)] after it."""
    sub = sup = None
    if node.tag == 'msup' and len(node.children) == 2:
        node, sup = node.children
    if node.tag == 'msub' and len(node.children) == 2:
        node, sub = node.children
    return node, [(sub, sup)]


def row_items(children):
    """The nodes of a row: containers dissolved, silent nodes left out,
    numbers and primes joined, brackets grouped."""
    items = []
    for child in children:
        if child.tag == 'mrow' and not child.group:
            items.extend(child.children)
        elif child.tag == 'mspace':
            # blahtexml puts a space after the name of a function.
            if not elements.is_zero_length(child.attrib.get('width', u'0')):
                items.append(Node('mo', text=APPLY))
        elif child.tag == 'mo' and child.text in INVISIBLE:
            continue
        elif child.tag in ('none', 'mprescripts'):
            continue
        elif child.tag == 'mtext' and not child.text:
            continue
        else:
            items.append(child)
    items = grouped(with_scripts(items))
    # One mark of application at most, none at either end, and none before
    # brackets, which show the argument themselves.
    items = [item for index, item in enumerate(items)
             if not is_apply(item) or 0 < index < len(items) - 1
             and not is_apply(items[index + 1]) and not items[index + 1].group]
    return signed(piecewise(items))


def signed(items):
    """The minus signs of a row told apart: one that starts the row or
    follows an operator is a sign (form="prefix"), any other is the
    operator."""
    for index, item in enumerate(items):
        if item.tag == 'mo' and item.text == u'-':
            if index == 0 or not is_operand(items[index - 1]):
                item.attrib[elements.SIGN[0]] = elements.SIGN[1]
    return items


def is_apply(node):
    return node.tag == 'mo' and node.text == APPLY


def is_operand(node):
    if node.tag == 'mo':
        return node.text in CLOSING or node.text in POSTFIX
    return True


def with_scripts(items):
    """Decimal numbers as one mn, and primes as the superscript of what they
    follow."""
    result = []
    for item in items:
        if (item.tag == 'mn' and len(result) >= 2 and result[-1].tag == 'mo'
                and result[-1].text == u'.' and result[-2].tag == 'mn'
                and re.match(u'^[0-9]+$', result[-2].text) and re.match(u'^[0-9]+$', item.text)):
            result[-2:] = [Node('mn', text=u'%s.%s' % (result[-2].text, item.text),
                                attrib=result[-2].attrib)]
        elif is_prime(item) and result and is_operand(result[-1]) and not is_prime(result[-1]):
            primes = [item]
            base = result.pop()
            if (base.tag == 'msup' and len(base.children) == 2
                    and all(is_prime(c) for c in primes_of(base.children[1]))):
                primes = primes_of(base.children[1]) + primes
                base = base.children[0]
            result.append(Node('msup', [base, row(primes)]))
        else:
            result.append(item)
    return result


def is_digit_group(result, item):
    """A group of three digits (and the decimals after them) after a space
    (TeX's 1\\,000), after a comma with no space after it (1{,}000) or after
    a comma when it starts with 0, which no item of a list does (10,000); or
    up to three decimals after a space that follows decimals in threes
    (0.123\\,45): one number with the number before."""
    if len(result) < 2 or item.tag != 'mn':
        return False
    separator, before = result[-1], result[-2]
    if before.tag != 'mn':
        return False
    if DECIMALS_IN_THREES.match(before.text):
        return is_apply(separator) and re.match(u'^[0-9]{1,3}$', item.text) is not None
    if not re.match(u'^[0-9]{3}(?:\\.[0-9]+)?$', item.text) or not re.match(
            u'^[1-9][0-9]*$', before.text):
        return False
    return is_apply(separator) or separator.tag == 'mo' and separator.text == u',' and (
        item.text.startswith(u'0')
        or elements.is_zero_length(separator.attrib.get('rspace', u'1em')))


def is_prime(node):
    return node.tag == 'mo' and node.text == u'\u2032'


def primes_of(node):
    return node.children if node.tag == 'mrow' else [node]


def fence(node):
    """The bracket character of a node (of the base of its scripts), or None."""
    node = scripts_chain(node)[-1]
    return node.text if node.tag == 'mo' else None


def scripts_chain(node):
    """A node, the base of its scripts, the base of those (a superscript on
    a subscript), ... down to a base with no scripts of its own."""
    chain = [node]
    while chain[-1].tag in SCRIPTS and chain[-1].children:
        chain.append(chain[-1].children[0])
    return chain


def rebased(chain, base):
    """The scripts of a chain (scripts_chain) on another base."""
    for node in reversed(chain[:-1]):
        base = Node(node.tag, [base] + node.children[1:], attrib=node.attrib)
    return base


def grouped(items):
    """Each bracket pair with what lies between made one mrow: opening,
    content (one node), closing. A script on the closing bracket goes on the
    group, as the converter does for \\left...\\right."""
    result, opened = [], []  # opened: (index in result, closing character)
    for item in items:
        symbol = fence(item)
        scripted = item.tag in SCRIPTS
        level = innermost_bracket(opened)
        if symbol in BARS:
            bar_open = any(closing == symbol for _, closing in opened[level:])
            closes = bar_open and result and is_operand(result[-1])
        else:
            closes = symbol in CLOSING
        match = matching(opened, symbol) if closes else None
        if match is not None:
            start = opened[match][0]
            del opened[match:]
            inner = result[start + 1:]
            opening = result[start]
            chain = scripts_chain(item)
            content = [bracket_content(opening.text, inner)] if inner else []
            pair = Node('mrow', [opening] + content + [chain[-1]], group=True)
            result[start:] = [rebased(chain, pair)]
            continue
        if not scripted and (symbol in OPENING or symbol in BARS):
            opened.append((len(result), OPENING.get(symbol, symbol)))
        result.append(item)
    return result


def innermost_bracket(opened):
    """Where the openings above the innermost opening bracket (no bar) start."""
    for index in range(len(opened) - 1, -1, -1):
        if opened[index][1] not in BARS:
            return index + 1
    return 0


def matching(opened, symbol):
    """The index in `opened` of the opening that `symbol` closes, or None."""
    for index in range(len(opened) - 1, -1, -1):
        if opened[index][1] == symbol:
            return index
    return None


def bracket_content(opening, inner):
    """What a bracket pair holds, as one node; braces with a bar or colon of
    their own hold set-builder notation: the two sides and the bar."""
    if opening == u'{':
        for index, item in enumerate(inner):
            if item.tag == 'mo' and item.text in SET_BUILDER_BARS and 0 < index < len(inner) - 1:
                return Node('mrow', [row(signed(inner[:index])), item,
                                     row(signed(inner[index + 1:]))])
    return row(signed(inner))


def piecewise(items):
    """An opening brace with no closing one, followed by a table: the cases of
    a piecewise definition. A table of its own whose rows go on with a
    relation in their second cell: aligned equations, one line a row."""
    result = []
    for item in items:
        if (item.tag == 'mtable' and result and result[-1].tag == 'mo'
                and result[-1].text == u'{'):
            result[-1] = cases(item)
        elif item.tag == 'mtable' and is_aligned(item):
            result.append(lines(item))
        else:
            result.append(item)
    return result


def table_rows(table):
    """The nodes of each row of a table, its cells one after another."""
    return [[node for cell in line.children if cell.tag == 'mtd' for node in cell_content(cell)]
            for line in table.children]


def is_aligned(table):
    rows = [[cell_content(cell) for cell in line.children if cell.tag == 'mtd']
            for line in table.children]
    return bool(rows) and all(
        len(cells) >= 2 and cells[1] and cells[1][0].tag == 'mo' and cells[1][0].text in RELATIONS
        for cells in rows)


def cases(table):
    rows = []
    for line in table.children:
        cells = [cell_content(cell) for cell in line.children if cell.tag == 'mtd']
        cells = [c for c in cells if c]
        if not cells:
            continue
        parts = [row(cells[0])]
        if len(cells) > 1:
            parts.append(condition([node for cell in cells[1:] for node in cell]))
        rows.append(Node(elements.CASE, parts))
    return Node(elements.CASES, rows)


def cell_content(cell):
    """The nodes of a table cell, without a comma or full stop at the end."""
    nodes = list(cell.children)
    if len(nodes) == 1 and nodes[0].tag == 'mrow' and not nodes[0].group:
        nodes = list(nodes[0].children)
    while nodes and nodes[-1].tag == 'mo' and nodes[-1].text in (u',', u'.', u';'):
        nodes.pop()
    return nodes


def condition(nodes):
    """The condition of a case: its leading words, if any, then the rest."""
    if nodes[0].tag == 'mtext':
        rest = nodes[1:]
        return Node(elements.CONDITION, [nodes[0]] + ([row(rest)] if rest else []))
    return Node(elements.CONDITION, [row(nodes)])
