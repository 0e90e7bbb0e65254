"""The equation database, the expression tree and the rewriting.

The database is a JSON list of pattern records; each becomes a pattern tree
through velmora.database.convertToPatternTree, after a check that it has
what the converter reads, so that a wrong record is reported by its number.

The matching compares element names and texts, not attributes. An XML
expression of a pattern that lists attributes therefore stands for the
element with those attribute values under a name of its own: the example
names it so in the pattern (mfrac[linethickness=0]) and in every formula
element that has those values.

A normalised formula (mathml.Node) becomes an expression tree of
velmora.pattern_tree nodes: one node of kind 2 for every element, one of kind
3 for the text inside it. Each pattern is applied with
velmora.parser.transform until it reports no more matches, and the whole list
again until none matches. A pattern can only match where the tree holds every
element name and text that the pattern names; a pass leaves out the patterns
that name one the tree lacks, which keeps the work for a long formula in
proportion to its length. After each match, every part that a variable node
gathered is put in a slot of its own, as the parts of a fraction or script
are from the start.
"""

import json
import re

import velmora.database as database
import velmora.parser as parser
from velmora.pattern_tree import PatternTree

import mathml
from errors import InputError, as_text

VARIABLE, CATEGORIES, XML, LITERAL, WILDCARD = range(5)
KINDS = ('variable', 'categories', 'xml', 'literal')
WILDCARDS = (u'?', u'+', u'#')
ZERO_LENGTH = re.compile(r'^[+-]?(0+\.?0*|\.0+)(px|pt|em|ex|mm|cm|in|pc|%)?$')


class Database(object):
    """The patterns of an equation database, in the order of its records."""

    def __init__(self, patterns, requirements, naming):
        self.patterns = patterns
        self.requirements = requirements  # per pattern: the names and texts it needs
        self.naming = naming  # element name: {attribute: values that patterns name}


def read_file(path):
    try:
        with open(path, 'rb') as source:
            return source.read()
    except IOError as error:
        raise InputError(u'cannot read %s: %s' % (as_text(path), as_text(error.strerror)))


def load(path):
    where = u'the database %s' % as_text(path)
    try:
        records = json.loads(read_file(path))
    except ValueError as error:
        raise InputError(u'%s is not JSON: %s' % (where, as_text(error)))
    except RuntimeError as error:  # the interpreter's recursion limit
        raise InputError(u'%s nests too deep to be read: %s' % (where, as_text(error)))
    if not isinstance(records, list):
        raise InputError(u'%s is not a list of pattern records' % where)
    naming = {}
    for number, record in enumerate(records, 1):
        check_record(record, u'%s: record %d' % (where, number), naming)
    patterns, requirements = [], []
    for number, record in enumerate(records, 1):
        named_record(record, naming)
        try:
            pattern = database.convertToPatternTree(record)
        except Exception as error:  # what the converter raises, told in one line
            raise InputError(u'%s: record %d cannot be converted: %s: %s'
                             % (where, number, type(error).__name__, as_text(error)))
        needs = requirement(pattern)
        if not any(child.type in (XML, LITERAL) for child in pattern.getChildren()):
            # Each match takes at least one element or text out of the tree,
            # which is what makes rewriting end. A pattern of variables and
            # categories alone would match inside its own result forever.
            raise InputError(u'pattern "%s" matches no element or text of its own'
                             % as_text(pattern.value))
        patterns.append(pattern)
        requirements.append(needs)
    return Database(patterns, requirements, naming)


# ---------------------------------------------------------------------------
# Checking records


def is_text(value):
    return isinstance(value, basestring)


def check_record(record, where, naming):
    if not isinstance(record, dict):
        raise InputError(u'%s is not an object' % where)
    variable = record.get('variable')
    if isinstance(variable, dict) and is_text(variable.get('value')):
        where = u'%s ("%s")' % (where, variable['value'])
    for key in ('variable', 'output', 'expressions'):
        if key not in record:
            raise InputError(u'%s lacks its key "%s"' % (where, key))
    if not isinstance(variable, dict) or 'value' not in variable:
        raise InputError(u'%s: its "variable" is not an object with a "value"' % where)
    if not is_text(record['output']):
        raise InputError(u'%s: its "output" is not a text' % where)
    if 'categories' in record:
        categories = record['categories']
        if not (isinstance(categories, dict) and isinstance(categories.get('value'), list)
                and all(is_text(c) for c in categories['value'])):
            raise InputError(u'%s: its "categories" is not an object with a list of texts'
                             % where)
    # The expressions, nested as deep as they are, without recursion.
    pending = [(record['expressions'], where + u': expressions')]
    while pending:
        expressions, place = pending.pop()
        if not isinstance(expressions, list):
            raise InputError(u'%s is not a list' % place)
        for index, entry in enumerate(expressions, 1):
            here = u'%s, entry %d' % (place, index)
            expression = entry.get('expression') if isinstance(entry, dict) else None
            if not isinstance(expression, dict):
                raise InputError(u'%s is not an object with an "expression" object' % here)
            kind = expression.get('type')
            if kind not in KINDS:
                raise InputError(u'%s: its "type" is none of %s' % (here, u', '.join(KINDS)))
            for key in ('value',) + (('attributes', 'children') if kind == 'xml' else ()):
                if key not in expression:
                    raise InputError(u'%s lacks its key "%s"' % (here, key))
            value = expression['value']
            if kind == 'categories':
                if not (isinstance(value, list) and all(is_text(c) for c in value)):
                    raise InputError(u'%s: its "value" is not a list of texts' % here)
            elif not is_text(value):
                raise InputError(u'%s: its "value" is not a text' % here)
            elif kind == 'literal' and value not in WILDCARDS and len(value) < 2:
                raise InputError(u'%s: its "value" is neither a wildcard nor a quoted text'
                                 % here)
            if kind == 'xml':
                check_attributes(expression, here, naming)
                pending.append((expression['children'], here + u', children'))


def check_attributes(expression, where, naming):
    attributes = expression['attributes']
    if not isinstance(attributes, list):
        raise InputError(u'%s: its "attributes" is not a list' % where)
    for attribute in attributes:
        if not (isinstance(attribute, dict) and is_text(attribute.get('name'))
                and is_text(attribute.get('value'))):
            raise InputError(u'%s: an attribute is not an object with a "name" and a "value" text'
                             % where)
        values = naming.setdefault(expression['value'], {}).setdefault(attribute['name'], set())
        values.add(attribute_value(attribute['value']))


def attribute_value(value):
    """An attribute value as patterns compare it: a length of zero is 0."""
    value = value.strip()
    return u'0' if ZERO_LENGTH.match(value) else value


def qualified(tag, attributes):
    """The name of an element with the attribute values it shares with some
    pattern: mfrac[linethickness=0]."""
    return tag + u''.join(u'[%s=%s]' % (name, value) for name, value in sorted(attributes.items()))


def named_record(record, naming):
    """The record with each XML expression that lists attributes named by
    them."""
    pending = [record['expressions']]
    while pending:
        for entry in pending.pop():
            expression = entry['expression']
            if expression['type'] != 'xml':
                continue
            attributes = dict((a['name'], attribute_value(a['value']))
                              for a in expression['attributes'])
            if attributes:
                expression['value'] = qualified(expression['value'], attributes)
            pending.append(expression['children'])


def requirement(pattern):
    """The element names and texts that a pattern matches: a tree that lacks
    one of them cannot match it."""
    needs, pending = set(), list(pattern.getChildren())
    while pending:
        node = pending.pop()
        if node.type in (XML, LITERAL):
            needs.add((node.type, node.value))
        pending.extend(node.getChildren())
    return frozenset(needs)


# ---------------------------------------------------------------------------
# The expression tree and its rewriting


def element_name(node, naming):
    named = naming.get(node.tag)
    if not named:
        return node.tag
    shared = {}
    for name, value in node.attrib.items():
        value = attribute_value(value)
        if value in named.get(name, ()):
            shared[name] = value
    return qualified(node.tag, shared)


def expression_tree(formula, naming):
    """The expression tree of a normalised formula (a mathml.Node): each part
    of a fraction, script or root in a slot of its own."""
    root = None
    pending = [(formula, None)]
    while pending:
        element, parent = pending.pop()
        node = xml_node(element_name(element, naming), parent, dict(element.attrib))
        if element.text:
            PatternTree(element.text, node).type = LITERAL
        if root is None:
            root = node
        if element.tag in mathml.SLOTTED:
            parents = [xml_node(mathml.SLOT, node) for _ in element.children]
        else:
            parents = [node] * len(element.children)
        # The children are made in order: the last pushed is made first.
        pending.extend(reversed(zip(element.children, parents)))
    return root


def xml_node(value, parent, attributes=None):
    node = PatternTree(value) if parent is None else PatternTree(value, parent)
    node.type = XML
    node.attributes = attributes or {}
    return node


def inventory(tree):
    """The element names and texts of a tree."""
    present, pending = set(), [tree]
    while pending:
        node = pending.pop()
        if node.type in (XML, LITERAL):
            present.add((node.type, node.value))
        pending.extend(node.getChildren())
    return present


def rewrite(tree, patterns, requirements=None):
    """Applies each pattern until it matches no more, and the whole list again
    until none matches; a pattern that needs a name or text the tree lacks is
    left out of the pass."""
    changed = True
    while changed:
        changed = False
        present = inventory(tree) if requirements is not None else None
        for index, pattern in enumerate(patterns):
            if present is not None and not requirements[index] <= present:
                continue
            flag = [True]
            while flag[0]:
                flag = [False]
                tree = parser.transform(tree, pattern, flag)
                if flag[0]:
                    changed = True
                    separate_parts(tree)
    return tree


def separate_parts(tree):
    """Puts each part that a variable node gathered in a slot of its own: a
    pattern for a run of a row must not take the parts of one construct (the
    function and the range of a maximum) for a run."""
    pending = [tree]
    while pending:
        node = pending.pop()
        children = node.getChildren()
        if (node.type == VARIABLE and len(children) > 1
                and any(child.value != mathml.SLOT or child.type != XML for child in children)):
            for child in list(children):
                slot = xml_node(mathml.SLOT, None)
                node.replaceChild(slot, child)
                slot.addChild(child)
            children = node.getChildren()
        pending.extend(children)
