"""A text with formulas in it, plain or LaTeX: its paragraphs (parted by a
blank line), each its words and its formulas in order.

A formula is set off as in LaTeX: $...$, $$...$$, \\(...\\), \\[...\\], or an
equation, align, alignat, gather, multline or eqnarray environment. \\$ is a
dollar sign, and so is a $ with a space after it where it would open a
formula or before it where it would close one ("from $5 to $10"). Of LaTeX's
markup in the words, a comment is left out, a command that refers (\\label,
\\ref, \\cite, ...) is left out with what it names, the spaces (\\ , \\,,
\\quad, a footnote's start), dashes (--, ---) and ellipsis (\\ldots) are what
they print, any other command says what it holds (\\emph{word} is "word"),
and an escaped character is that character. Before \\begin{document} nothing
is read.
"""

from __future__ import absolute_import

import re

from reader.inputs.passages import Formula, Passage, numbered

MATH = re.compile(
    r'\$\$(?P<display>.+?)\$\$'
    r'|\\\[(?P<bracket>.+?)\\\]'
    r'|\\\((?P<paren>.+?)\\\)'
    r'|(?<!\\)\$(?=\S)(?P<inline>(?:[^$\\]|\\.)+?)(?<=\S)\$(?!\d)'
    r'|(?P<environment>\\begin\s*\{(?P<name>equation|align|alignat|gather|multline|eqnarray)'
    r'(?P<star>\*?)\}.*?\\end\s*\{(?P=name)(?P=star)\})', re.DOTALL)
PARAGRAPH_BREAK = re.compile(r'\n[ \t]*\n\s*')
COMMENT = re.compile(r'(?<!\\)%[^\n]*')
REFERRING = re.compile(r'\\(?:label|ref|eqref|pageref|cite|citep|citet|usepackage|'
                       r'documentclass|includegraphics|vspace|hspace|bibliography|'
                       r'bibliographystyle|begin|end)\*?\s*(?:\[[^\]]*\])?\s*\{[^{}]*\}')
COMMAND = re.compile(r'\\[A-Za-z]+\*?\s*(?:\[[^\]]*\])?')
# Commands of the words that stand for a space, a dash or an ellipsis, and
# what they are.
SPACES = re.compile(r'\\(?:[ ,;:!>]|(?:quad|qquad|enspace|thinspace|footnote)(?![A-Za-z]))')
SIGNS = [(re.compile(r'\\(?:ldots|dots|textellipsis)(?![A-Za-z])\s*(?:\{\})?'), u'\u2026'),
         (re.compile(r'(?<!-)---(?!-)'), u'\u2014'), (re.compile(r'(?<!-)--(?!-)'), u'\u2013'),
         (re.compile(r'\\[@/]'), u'')]
ESCAPED = re.compile(r'\\([$%&#_{}])')
BODY = re.compile(r'\\begin\s*\{document\}(.*?)(?:\\end\s*\{document\}|$)', re.DOTALL)


def words(text):
    """The words of a run of LaTeX (or plain) text."""
    text = REFERRING.sub(u' ', text)
    text = text.replace(u'\\\\', u' ').replace(u'~', u' ').replace(u'``', u'"').replace(
        u"''", u'"')
    for sign, said in SIGNS:  # before the spaces: \ldots\ and
        text = sign.sub(said, text)
    text = SPACES.sub(u' ', text)
    text = ESCAPED.sub(lambda match: u'\x00%d\x00' % ord(match.group(1)), text)
    text = COMMAND.sub(u'', text).replace(u'{', u'').replace(u'}', u'')
    text = re.sub(u'\x00(\\d+)\x00', lambda match: unichr(int(match.group(1))), text)
    # What a left-out command leaves before a full stop.
    return re.sub(u'(\\S)[ \t]+([.,;:!?])', u'\\1\\2', text)


def passages(text):
    """The paragraphs of a text (unicode), each a Passage."""
    body = BODY.search(text)
    if body:
        text = body.group(1)
    text = COMMENT.sub(u'', text)
    result = [Passage()]
    position = 0
    for match in MATH.finditer(text):
        add_words(result, text[position:match.start()])
        source = next(group for group in (match.group('display'), match.group('bracket'),
                                          match.group('paren'), match.group('inline'),
                                          match.group('environment')) if group is not None)
        result[-1].add(Formula(source=source))
        position = match.end()
    add_words(result, text[position:])
    return numbered([passage for passage in result if passage.formulas() or passage.words()])


def add_words(result, text):
    """The words of a run of text, a new passage at each blank line."""
    for index, paragraph in enumerate(PARAGRAPH_BREAK.split(text)):
        if index and result[-1].parts:
            result.append(Passage())
        said = words(paragraph)
        if said.strip():
            result[-1].add(said)
        elif said and result[-1].parts:
            result[-1].add(u' ')
