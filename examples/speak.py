"""Speaks a MathML expression with the patterns of a small equation database.

    PYTHONPATH=build python2.7 examples/speak.py '<math>...</math>'
    PYTHONPATH=build python2.7 examples/speak.py --file expression.xml

Every record of the database (a JSON list of pattern records) becomes a
pattern tree through velmora.database.convertToPatternTree. The MathML text
becomes an expression tree of velmora.pattern_tree nodes: one node of kind 2
for every element, one node of kind 3 for the text inside it. Each pattern is
applied with velmora.parser.transform until it reports no more matches, and
the whole list again until none matches. The rewritten tree is printed, then
its speech: a variable node speaks its pattern's output with "$1", "$2", ...
filled by the speech of its children.
"""

import argparse
import io
import json
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

import velmora.database as database
import velmora.parser as parser
from velmora.pattern_tree import PatternTree

VARIABLE, CATEGORIES, XML, LITERAL, WILDCARD = range(5)
HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_DATABASE = os.path.join(HERE, 'equations.json')
# A pattern whose children all keep their nodes matches its own result
# again; no sensible database has one, but the example must still end.
MAX_PASSES = 1000
OPERATOR_WORDS = {u'+': u'plus', u'-': u'minus', u'\u2212': u'minus', u'=': u'equals',
                  u'\u00d7': u'times', u'(': u'open parenthesis', u')': u'close parenthesis'}


class MathMLError(Exception):
    pass


def load_patterns(path):
    with io.open(path, encoding='utf-8') as source:
        records = json.load(source)
    return [database.convertToPatternTree(record) for record in records]


def local_name(tag):
    return tag.split('}', 1)[-1]


def expression_tree(text):
    """The expression tree of a MathML text."""
    try:
        element = ElementTree.fromstring(text.encode('utf-8') if isinstance(text, unicode)
                                         else text)
    except ElementTree.ParseError as error:
        raise MathMLError('the MathML text does not parse: %s' % error)

    def build(element, parent):
        node = PatternTree(local_name(element.tag), parent)
        node.type = XML
        node.attributes = dict(element.attrib)
        content = (element.text or '').strip()
        if content:
            PatternTree(content, node).type = LITERAL
        for child in element:
            build(child, node)
        return node
    return build(element, None)


def rewrite(tree, patterns):
    for _ in range(MAX_PASSES):
        changed = False
        for pattern in patterns:
            for _ in range(MAX_PASSES):
                flag = [False]
                tree = parser.transform(tree, pattern, flag)
                if not flag[0]:
                    break
                changed = True
            else:
                raise RuntimeError('pattern %r keeps matching' % pattern.value)
        if not changed:
            return tree
    raise RuntimeError('the patterns keep matching')


def speech(node):
    children = [speech(child) for child in node.getChildren()]
    if node.type == VARIABLE and node.output is not None:
        def fill(match):
            index = int(match.group(1)) - 1
            return children[index] if index < len(children) else match.group(0)
        return re.sub(r'\$(\d+)', fill, node.output)
    if node.type == LITERAL:
        value = node.value if isinstance(node.value, unicode) else node.value.decode('utf-8')
        return OPERATOR_WORDS.get(value, value)
    return u' '.join(part for part in children if part)


def describe(node, depth=0):
    kinds = {VARIABLE: 'variable', CATEGORIES: 'categories', XML: 'element', LITERAL: 'text',
             WILDCARD: 'wildcard'}
    value = node.value if isinstance(node.value, unicode) else node.value.decode('utf-8')
    line = u'%s%s %s' % (u'  ' * depth, kinds.get(node.type, node.type), value)
    if node.type == VARIABLE and node.output is not None:
        line += u'  [%s] "%s"' % (u', '.join(node.categories or ()), node.output)
    lines = [line]
    for child in node.getChildren():
        lines.extend(describe(child, depth + 1))
    return lines


def argument_encoding():
    # Windows hands a program its arguments in the ANSI code page, whatever
    # the console's; elsewhere they come in the terminal's encoding.
    if sys.platform == 'win32':
        return 'mbcs'
    return sys.stdin.encoding or 'utf-8'


def main(argv):
    arguments = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    arguments.add_argument('mathml', nargs='?', help='the MathML text')
    arguments.add_argument('--file', help='read the MathML text from this file')
    arguments.add_argument('--database', default=DEFAULT_DATABASE,
                           help='the equation database (JSON list of pattern records)')
    options = arguments.parse_args(argv)
    if (options.mathml is None) == (options.file is None):
        arguments.error('give a MathML text or --file, not both')
    if options.file is not None:
        with io.open(options.file, encoding='utf-8') as source:
            text = source.read()
    else:
        text = options.mathml.decode(argument_encoding()) \
            if isinstance(options.mathml, str) else options.mathml
    try:
        tree = expression_tree(text)
    except MathMLError as error:
        sys.stderr.write('speak.py: error: %s\n' % error)
        return 2
    tree = rewrite(tree, load_patterns(options.database))
    out = io.open(sys.stdout.fileno(), 'w', encoding='utf-8', closefd=False)
    out.write(u'Rewritten tree:\n')
    for line in describe(tree):
        out.write(line + u'\n')
    out.write(u'\nSpeech: %s\n' % speech(tree))
    out.flush()
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
