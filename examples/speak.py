"""Speaks a formula with the patterns of an equation database.

    PYTHONPATH=build python2.7 examples/speak.py --tex 'x = \\frac{-b \\pm \\sqrt{b^2-4ac}}{2a}'
    PYTHONPATH=build python2.7 examples/speak.py '<math>...</math>'
    PYTHONPATH=build python2.7 examples/speak.py expression.xml --wav speech.wav

The formula is MathML (a text, or a file named by the argument or --file) or
TeX (--tex), which blahtexml turns into MathML. Every record of the database
(a JSON list of pattern records) becomes a pattern tree through
velmora.database.convertToPatternTree. The MathML becomes an expression tree
of velmora.pattern_tree nodes: one node of kind 2 for every element, one node
of kind 3 for the text inside it. Each pattern is applied with
velmora.parser.transform until it reports no more matches, and the whole list
again until none matches. The rewritten tree is printed, then its speech: a
variable node speaks its pattern's output with "$1", "$2", ... filled by the
speech of its children, and a text no pattern covers speaks its letters and
digits as they are and every other character by its name. --wav also has
espeak-ng say the speech into a WAV file.
"""

import argparse
import io
import json
import os
import re
import subprocess
import sys
import unicodedata
import xml.etree.ElementTree as ElementTree

import velmora.database as database
import velmora.parser as parser
from velmora.pattern_tree import PatternTree

VARIABLE, CATEGORIES, XML, LITERAL, WILDCARD = range(5)
HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_DATABASE = os.path.join(HERE, 'equations.json')
# Elements whose content is one row even when they hold several children.
ROW_CONTENT = ('msqrt', 'mtd')
# Opening brackets and the closing bracket each one pairs with.
BRACKETS = {u'(': u')', u'[': u']', u'{': u'}', u'|': u'|', u'\u2016': u'\u2016',
            u'\u2225': u'\u2225'}
SCRIPTS = ('msup', 'msub', 'msubsup')


class InputError(Exception):
    """A formula, file or program that the example cannot use: one line."""


def failure(program, status, err):
    lines = err.strip().splitlines()
    return InputError('%s failed: %s' % (program, lines[0] if lines else 'status %d' % status))


def load_patterns(path):
    patterns = [database.convertToPatternTree(record) for record in json.loads(read_file(path))]
    for pattern in patterns:
        # Each match takes at least one element or text out of the tree,
        # which is what makes rewriting end. A pattern of variables and
        # categories alone would match inside its own result forever.
        if not any(child.type in (XML, LITERAL) for child in pattern.getChildren()):
            raise InputError('pattern "%s" matches no element or text of its own'
                             % as_unicode(pattern.value))
    return patterns


def tex_to_mathml(formula):
    """The MathML text (UTF-8) that blahtexml makes of a TeX formula."""
    if isinstance(formula, unicode):
        formula = formula.encode('utf-8')
    try:
        child = subprocess.Popen(['blahtexml', '--mathml'], stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    except OSError as error:
        raise InputError('cannot run blahtexml: %s' % error.strerror)
    out, err = child.communicate(formula)
    try:
        result = ElementTree.fromstring(out)
    except ElementTree.ParseError:
        result = ElementTree.Element('blahtex')
    # <blahtex><mathml><markup>...</markup></mathml></blahtex>, or in place of
    # <mathml> an <error> with a <message>; the status is 0 either way.
    message = result.find('error/message')
    if message is not None:
        raise InputError('blahtexml refuses the TeX formula: %s' % message.text)
    markup = result.find('mathml/markup')
    if child.returncode != 0 or markup is None:
        raise failure('blahtexml', child.returncode, err)
    math = ElementTree.Element('math')
    math.extend(markup)
    return ElementTree.tostring(math, encoding='utf-8')


def local_name(tag):
    return tag.split('}', 1)[-1]


def text_of(element):
    text = (element.text or '').strip()
    # The converter writes the minus sign as a hyphen; hand-written MathML
    # has the minus sign itself. The database knows the hyphen.
    return '-' if text == u'\u2212' else text


def row(children):
    element = ElementTree.Element('mrow')
    element.extend(children)
    return element


def fence(element):
    """The text of an mo element; None for any other element."""
    return text_of(element) if local_name(element.tag) == 'mo' else None


def grouped(children):
    """The children with every run between a pair of brackets made one node.

    The converter writes brackets typed as such (unlike \\left...\\right) as
    plain siblings, and a script after a closing bracket goes on the bracket
    alone: the base of ^2 in (a+b)^2 is ")". Here the run between the
    brackets becomes one mrow, and a script after the closing bracket takes
    the whole group as its base, as the converter does for \\left...\\right.
    """
    result, opened = [], []  # opened: (index in result, the closing bracket)
    for child in children:
        scripted = local_name(child.tag) in SCRIPTS and len(child) > 0
        symbol = fence(child[0] if scripted else child)
        if opened and symbol == opened[-1][1]:
            start = opened.pop()[0]
            inside = result[start + 1:]
            group = result[start:start + 1] + (inside if len(inside) < 2 else [row(inside)])
            if scripted:
                script = ElementTree.Element(child.tag, child.attrib)
                script.extend([row(group + [child[0]])] + list(child)[1:])
                result[start:] = [script]
            else:
                result[start:] = group + [child]
            continue
        if not scripted and symbol in BRACKETS:
            opened.append((len(result), BRACKETS[symbol]))
        result.append(child)
    return result


def normalised(element):
    """A copy of a MathML element in the shape the database's patterns expect:
    mstyle read as mrow, brackets grouped, one child for the row content of
    msqrt and mtd, and no mrow of a single child."""
    tag = local_name(element.tag)
    tag = 'mrow' if tag == 'mstyle' else tag
    children = [normalised(child) for child in element]
    if tag == 'math' and len(children) == 1 and children[0].tag == 'mrow':
        children = list(children[0])
    else:
        children = grouped(children)
    if tag in ROW_CONTENT and len(children) > 1:
        children = [row(children)]
    if tag == 'mrow' and len(children) == 1:
        return children[0]
    copy = ElementTree.Element(tag, element.attrib)
    copy.text = text_of(element)
    copy.extend(children)
    return copy


def expression_tree(text):
    """The expression tree of a MathML text (UTF-8 bytes or unicode)."""
    try:
        element = ElementTree.fromstring(text.encode('utf-8') if isinstance(text, unicode)
                                         else text)
    except ElementTree.ParseError as error:
        raise InputError('the MathML text does not parse: %s' % error)

    def build(element, parent):
        node = PatternTree(element.tag, parent)
        node.type = XML
        node.attributes = dict(element.attrib)
        if element.text:
            PatternTree(element.text, node).type = LITERAL
        for child in element:
            build(child, node)
        return node
    return build(normalised(element), None)


def rewrite(tree, patterns):
    """Applies each pattern until it matches no more, and the whole list again
    until none matches."""
    changed = True
    while changed:
        changed = False
        for pattern in patterns:
            flag = [True]
            while flag[0]:
                flag = [False]
                tree = parser.transform(tree, pattern, flag)
                changed = changed or flag[0]
    return tree


def as_unicode(value):
    return value if isinstance(value, unicode) else value.decode('utf-8')


def spoken_symbols(value):
    """A text no pattern covers: ASCII letters, digits and blanks as they are,
    every other character by its name ("circled plus")."""
    def name(match):
        return u' %s ' % unicodedata.name(match.group(), match.group()).lower()
    return re.sub(u"[^A-Za-z0-9\\s]", name, as_unicode(value), flags=re.UNICODE)


def speech(node):
    children = [speech(child) for child in node.getChildren()]
    if node.type == VARIABLE and node.output is not None:
        def fill(match):
            index = int(match.group(1)) - 1
            return children[index] if index < len(children) else match.group(0)
        said = re.sub(r'\$(\d+)', fill, node.output)
    elif node.type == LITERAL:
        said = spoken_symbols(node.value)
    else:
        said = u' '.join(children)
    return u' '.join(said.split())


def describe(node, depth=0):
    kinds = {VARIABLE: 'variable', CATEGORIES: 'categories', XML: 'element', LITERAL: 'text',
             WILDCARD: 'wildcard'}
    line = u'%s%s %s' % (u'  ' * depth, kinds.get(node.type, node.type), as_unicode(node.value))
    if node.type == VARIABLE and node.output is not None:
        line += u'  [%s] "%s"' % (u', '.join(node.categories or ()), node.output)
    lines = [line]
    for child in node.getChildren():
        lines.extend(describe(child, depth + 1))
    return lines


def read_file(path):
    try:
        with open(path, 'rb') as source:
            return source.read()
    except IOError as error:
        raise InputError('cannot read %s: %s' % (path, error.strerror))


def write_wav(said, path):
    """Has espeak-ng say the speech into a WAV file."""
    try:
        child = subprocess.Popen(['espeak-ng', '-w', path, '--stdin'], stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    except OSError as error:
        raise InputError('cannot run espeak-ng: %s' % error.strerror)
    err = child.communicate(said.encode('utf-8'))[1]
    # espeak-ng reports a file it cannot write on stderr, with status 0.
    if child.returncode != 0 or err.strip():
        raise failure('espeak-ng', child.returncode, err)


def argument_encoding():
    # Windows hands a program its arguments in the ANSI code page, whatever
    # the console's; elsewhere they come in the terminal's encoding.
    if sys.platform == 'win32':
        return 'mbcs'
    return sys.stdin.encoding or 'utf-8'


def decoded(argument):
    return argument.decode(argument_encoding()) if isinstance(argument, str) else argument


def formula_text(options):
    """The MathML text that the command line names."""
    if options.tex is not None:
        return tex_to_mathml(decoded(options.tex))
    if options.file is not None:
        return read_file(options.file)
    # A text that is no markup names a file, whether or not it exists.
    if os.path.isfile(options.mathml) or not options.mathml.lstrip().startswith('<'):
        return read_file(options.mathml)
    return decoded(options.mathml)


def main(argv):
    arguments = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    arguments.add_argument('mathml', nargs='?',
                           help='the MathML text, or the name of a file that holds it')
    arguments.add_argument('--file', help='read the MathML text from this file')
    arguments.add_argument('--tex', metavar='FORMULA',
                           help='a TeX formula, turned into MathML by blahtexml')
    arguments.add_argument('--wav', metavar='FILE',
                           help='also write the speech to this WAV file with espeak-ng')
    arguments.add_argument('--database', default=DEFAULT_DATABASE,
                           help='the equation database (JSON list of pattern records)')
    options = arguments.parse_args(argv)
    if [options.mathml, options.file, options.tex].count(None) != 2:
        arguments.error('give one of a MathML text or file, --file or --tex')
    try:
        patterns = load_patterns(options.database)
        tree = rewrite(expression_tree(formula_text(options)), patterns)
        said = speech(tree)
        if options.wav is not None:
            write_wav(said, options.wav)
    except InputError as error:
        sys.stderr.write((u'speak.py: error: %s\n' % as_unicode(error.args[0])).encode('utf-8'))
        return 2
    out = io.open(sys.stdout.fileno(), 'w', encoding='utf-8', closefd=False)
    out.write(u'Rewritten tree:\n')
    for line in describe(tree):
        out.write(line + u'\n')
    out.write(u'\nSpeech: %s\n' % said)
    if options.wav is not None:
        out.write(u'Written to %s\n' % as_unicode(options.wav))
    out.flush()
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
