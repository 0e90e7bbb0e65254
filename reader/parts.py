"""The parts of a construct and their names, as a database's records give
them.

A variable node that a pattern made holds, in order, the parts that the
pattern's expressions gathered: each variable, categories and wildcard
expression gathers the one node it matched, an XML expression gathers what
its children gather, and a text is consumed. Each gathering expression names
its part: a variable by its value ("numerator"), the others by a key "name"
of their own ("name": "denominator"), which the converter does not read. A
record may also say what its construct is called when it is explored, under
the key "construct" (a text like its output: "$1" is the speech of the first
part, as for a sum, whose name is its operator's); without it the construct
is called by its variable.
"""

from __future__ import absolute_import

from reader.walk import each

WILDCARDS = (u'?', u'+', u'#')


def expression_children(expression):
    if expression.get('type') == 'xml':
        return [entry['expression'] for entry in expression['children']]
    return None


def gathered(expressions):
    """The expressions of a list of expression entries that gather a part, in
    the order of the parts they gather."""
    result = []
    for entry in expressions:
        for expression in each(entry['expression'], expression_children):
            if gathers(expression):
                result.append(expression)
    return result


def gathers(expression):
    kind = expression.get('type')
    return kind in ('variable', 'categories') or (kind == 'literal'
                                                  and expression.get('value') in WILDCARDS)


def part_name(expression):
    """The name of the part that a gathering expression gathers, or None."""
    if expression.get('type') == 'variable':
        return expression.get('value')
    return expression.get('name')


class Construct(object):
    """What a record's construct is called, and the names of its parts (None
    where a part has none)."""

    def __init__(self, called, names):
        self.called = called
        self.names = names


def construct(record):
    names = tuple(part_name(expression) for expression in gathered(record['expressions']))
    return Construct(record.get('construct', record['variable']['value']), names)
