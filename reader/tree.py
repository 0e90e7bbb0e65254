"""The expression tree: velmora.pattern_tree nodes made of a normalised
formula (reader.inputs.mathml.Node).

Every element is a node of kind XML, and the text inside it a node of kind
LITERAL below it; each part of a fraction, script or root stands in a slot
element of its own. The matching compares element names and texts, not
attributes, so an element that has the attribute values a pattern lists is
named by them (mfrac[linethickness=0]), in the pattern and in the tree.
"""

from __future__ import absolute_import

from velmora.pattern_tree import PatternTree

from reader import elements
from reader.errors import as_text
from reader.walk import each, top_down

# The kinds of node (PatternTree.type), as velmora.database makes them.
VARIABLE, CATEGORIES, XML, LITERAL, WILDCARD = range(5)
# The printed tree's word for each kind.
KIND_WORDS = {VARIABLE: u'variable', CATEGORIES: u'categories', XML: u'element',
              LITERAL: u'text', WILDCARD: u'wildcard'}
MAX_INDENT = 40


# The children of a node.
children = PatternTree.getChildren


def nodes(tree):
    """Every node of a tree, each before its children."""
    return each(tree, children)


def names_and_texts(tree):
    """The element names and texts of a tree (or of a pattern): a tree that
    lacks one of a pattern's cannot match it."""
    present = set()
    for node in each(tree, children):
        kind = node.type
        if kind == XML or kind == LITERAL:
            present.add((kind, node.value))
    return frozenset(present)


def qualified(tag, attributes):
    """The name of an element with the attribute values it shares with some
    pattern: mfrac[linethickness=0]."""
    return tag + u''.join(u'[%s=%s]' % (name, value) for name, value in sorted(attributes.items()))


def element_name(node, naming):
    """The name of a normalised element in the tree. naming: element name ->
    {attribute: the values that patterns name}."""
    named = naming.get(node.tag)
    if not named:
        return node.tag
    shared = {}
    for name, value in node.attrib.items():
        value = elements.attribute_value(value)
        if value in named.get(name, ()):
            shared[name] = value
    return qualified(node.tag, shared)


def xml_node(value, parent=None, attributes=None):
    node = PatternTree(value) if parent is None else PatternTree(value, parent)
    node.type = XML
    node.attributes = attributes or {}
    return node


def expression_tree(formula, naming):
    """The expression tree of a normalised formula (a mathml.Node)."""
    def parts(item):  # [element, parent node, its node]: the items of its children
        element, node = item[0], item[2]
        if element.tag in elements.SLOTTED:
            return [[child, xml_node(elements.SLOT, node), None] for child in element.children]
        return [[child, node, None] for child in element.children]
    root = [formula, None, None]
    for item in each(root, parts):
        element = item[0]
        item[2] = node = xml_node(element_name(element, naming), item[1], dict(element.attrib))
        if element.text:
            PatternTree(element.text, node).type = LITERAL
    return root[2]


def indent(depth):
    """Two blanks a level; past MAX_INDENT levels the level as a number, so
    that the lines of a deep tree stay short."""
    if depth <= MAX_INDENT:
        return u'  ' * depth
    return u'  ' * MAX_INDENT + u'[%d] ' % depth


def describe(tree):
    """The lines that show a tree, one a node, indented by depth."""
    lines = []
    for node, depth in top_down(tree, children):
        line = u'%s%s %s' % (indent(depth), KIND_WORDS.get(node.type, node.type),
                             as_text(node.value))
        if node.type == VARIABLE and node.output is not None:
            line += u'  [%s] "%s"' % (u', '.join(node.categories or ()), as_text(node.output))
        lines.append(line)
    return lines
