"""The equation database, read and checked, converted with velmora.database,
and applied to an expression tree with velmora.parser.

The database is a JSON list of pattern records; each becomes a pattern tree
through velmora.database.convertToPatternTree, after a check that it has
what the converter reads, so that a wrong record is reported by its number.
An XML expression that lists attributes stands for the element with those
attribute values, under a name of its own (reader.tree.qualified).

Each pattern is applied with velmora.parser.transform until it reports no
more matches, and the whole list again until none matches. A pattern can only
match where the tree holds every element name and text that the pattern
names; a pass leaves out the patterns that name one the tree lacks, which
keeps the work for a long formula in proportion to its length. After each
match, every part that a variable node gathered is put in a slot of its own,
as the parts of a fraction or script are from the start.

A variable node holds the very output object of the pattern that made it
(velmora.parser hands the pattern's output on, not a copy), which tells the
pattern: what its record calls the construct and its parts (reader.parts),
and how to make again the part of the normalised formula that the match
took (unrewritten).
"""

from __future__ import absolute_import

import json

import velmora.database as database
import velmora.parser as parser

from reader import elements, parts, tree as trees
from reader.errors import InputError, as_text
from reader.inputs import mathml
from reader.inputs.reading import read_file
from reader.tree import LITERAL, VARIABLE, XML
from reader.walk import bottom_up, each

# The record's names of the kinds of expression, in the order of their kinds.
KINDS = ('variable', 'categories', 'xml', 'literal')
WILDCARDS = parts.WILDCARDS


class Database(object):
    """The patterns of an equation database, in the order of its records."""

    def __init__(self, patterns, requirements, naming, constructs):
        self.patterns = patterns
        self.requirements = requirements  # per pattern: the names and texts it needs
        self.naming = naming  # element name: {attribute: values that patterns name}
        self.constructs = constructs  # per pattern: its reader.parts.Construct
        self.made_by = {}  # id of an output: the patterns that hold that object
        for index, pattern in enumerate(patterns):
            self.made_by.setdefault(id(pattern.output), []).append(index)

    def pattern_of(self, node):
        """The index of the pattern that made a variable node, or None. An
        output that patterns share (the interpreter keeps one empty text)
        is told apart by the variable's name; patterns of one name and one
        such output are not."""
        made = self.made_by.get(id(node.output), ())
        if len(made) > 1:
            made = [index for index in made if self.patterns[index].value == node.value]
        return made[0] if len(made) == 1 else None

    def construct(self, node):
        """The reader.parts.Construct of a variable node, or None."""
        index = self.pattern_of(node)
        return self.constructs[index] if index is not None else None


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
    patterns, requirements, constructs = [], [], []
    for number, record in enumerate(records, 1):
        constructs.append(parts.construct(record))
        named_record(record, naming)
        try:
            pattern = database.convertToPatternTree(record)
        except Exception as error:  # what the converter raises, told in one line
            raise InputError(u'%s: record %d cannot be converted: %s: %s'
                             % (where, number, type(error).__name__, as_text(error)))
        if not any(child.type in (XML, LITERAL) for child in pattern.getChildren()):
            # Each match takes at least one element or text out of the tree,
            # which is what makes rewriting end. A pattern of variables and
            # categories alone would match inside its own result forever.
            raise InputError(u'pattern "%s" matches no element or text of its own'
                             % as_text(pattern.value))
        patterns.append(pattern)
        requirements.append(trees.names_and_texts(pattern))
    return Database(patterns, requirements, naming, constructs)


# ---------------------------------------------------------------------------
# Checking records


def is_text(value):
    return isinstance(value, basestring)


def expression_lists(record, where):
    """(list of expression entries, where it is) for the record's expressions
    and every list of children inside them, each before the lists it holds.
    A list is handed out before its entries are read, so that they can be
    checked first."""
    def inner(item):
        entries, place = item
        return [(entry['expression']['children'], u'%s, entry %d, children' % (place, index))
                for index, entry in enumerate(entries, 1)
                if entry['expression']['type'] == 'xml']
    return each((record['expressions'], where + u': expressions'), inner)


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
    if not is_text(record.get('construct', u'')):
        raise InputError(u'%s: its "construct" is not a text' % where)
    if 'categories' in record:
        categories = record['categories']
        if not (isinstance(categories, dict) and isinstance(categories.get('value'), list)
                and all(is_text(c) for c in categories['value'])):
            raise InputError(u'%s: its "categories" is not an object with a list of texts'
                             % where)
    for expressions, place in expression_lists(record, where):
        if not isinstance(expressions, list):
            raise InputError(u'%s is not a list' % place)
        for index, entry in enumerate(expressions, 1):
            check_expression(entry, u'%s, entry %d' % (place, index), naming)


def check_expression(entry, here, naming):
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
        raise InputError(u'%s: its "value" is neither a wildcard nor a quoted text' % here)
    if not is_text(expression.get('name', u'')):
        raise InputError(u'%s: its "name" is not a text' % here)
    if kind == 'xml':
        check_attributes(expression, here, naming)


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
        values.add(elements.attribute_value(attribute['value']))


def named_record(record, naming):
    """The record with each XML expression that lists attributes named by
    them."""
    for expressions, _ in expression_lists(record, u''):
        for entry in expressions:
            expression = entry['expression']
            if expression['type'] != 'xml':
                continue
            attributes = dict((a['name'], elements.attribute_value(a['value']))
                              for a in expression['attributes'])
            if attributes:
                expression['value'] = trees.qualified(expression['value'], attributes)


# ---------------------------------------------------------------------------
# The rewriting


def rewritten(element, database):
    """The rewritten expression tree of a math element (an ElementTree
    element)."""
    formula = mathml.normalised(element)
    del element
    tree = trees.expression_tree(formula, database.naming)
    del formula
    return rewrite(tree, database.patterns, database.requirements)


def rewrite(tree, patterns, requirements=None):
    """Applies each pattern until it matches no more, and the whole list again
    until none matches; a pattern that needs a name or text the tree lacks is
    left out of the pass."""
    changed = True
    while changed:
        changed = False
        present = trees.names_and_texts(tree) if requirements is not None else None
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
    for node in trees.nodes(tree):
        if node.type != VARIABLE:
            continue
        children = node.getChildren()
        if len(children) > 1 and any(child.value != elements.SLOT or child.type != XML
                                     for child in children):
            for child in list(children):
                slot = trees.xml_node(elements.SLOT)
                node.replaceChild(slot, child)
                slot.addChild(child)


# ---------------------------------------------------------------------------
# The rewriting undone


class UnknownPattern(Exception):
    """A variable node whose pattern the database does not know."""


def unrewritten(node, database):
    """The part of the normalised formula (reader.inputs.mathml.Node) that a
    node of a rewritten tree stands for, with all below it: a list of
    nodes. Each variable node is made again of its pattern, with what it
    gathered in the places that gathered it; an element keeps its
    attributes, one that a pattern made again has those the pattern names;
    a text comes in the element that it stands in, in the tree or in the
    pattern that took the element. None when a pattern is not known."""
    try:
        made = bottom_up(node, trees.children, lambda each, done: made_again(each, done, database))
        if any(not isinstance(item, mathml.Node) for item in made):
            value, attributes = around(node, database)
            made = element_of(value, attributes, [made])
    except UnknownPattern:
        return None
    return made


def around(node, database):
    """The name and attributes of the element that a text below a node
    stands in: the element above it, or the element of the pattern that
    gathered it."""
    child, parent = node, node.parent
    while parent is not None and parent.type == XML and parent.value == elements.SLOT:
        child, parent = parent, parent.parent
    if parent is not None and parent.type == XML:
        return parent.value, parent.attributes
    index = database.pattern_of(parent) if parent is not None else None
    if index is None:
        raise UnknownPattern(node.value)
    pattern = database.patterns[index]
    gathering = [each for each in trees.nodes(pattern) if each is not pattern
                 and each.type in (VARIABLE, trees.CATEGORIES, trees.WILDCARD)]
    expression = gathering[parent.getChildren().index(child)].parent
    while expression.value == elements.SLOT:
        expression = expression.parent
    return expression.value, expression.attributes


def made_again(node, done, database):
    if node.type == LITERAL:
        return [as_text(node.value)]
    if node.type != VARIABLE:
        return element_of(node.value, node.attributes, done)
    index = database.pattern_of(node)
    if index is None:
        raise UnknownPattern(node.value)
    gathered = iter(done)
    combine = lambda expression, inner: expression_made_again(expression, inner, gathered)  # noqa
    return [item for expression in database.patterns[index].getChildren()
            for item in bottom_up(expression, trees.children, combine)]


def expression_made_again(expression, inner, gathered):
    """What an expression of a pattern matched: an element or a text as the
    pattern names it, or what a variable, categories or wildcard gathered."""
    if expression.type == XML:
        return element_of(expression.value, expression.attributes, inner)
    if expression.type == LITERAL:
        return [as_text(expression.value)]
    return next(gathered)


def element_of(value, attributes, made):
    """The nodes of an element of the tree (or of a pattern) whose children
    made `made`: a slot is what it holds; an element named by its attribute
    values is its own name with them."""
    items = [item for items in made for item in items]
    if value == elements.SLOT:
        return items
    texts = [item for item in items if not isinstance(item, mathml.Node)]
    children = [item for item in items if isinstance(item, mathml.Node)]
    return [mathml.Node(value.split(u'[')[0], children, u''.join(texts), dict(attributes or {}))]
