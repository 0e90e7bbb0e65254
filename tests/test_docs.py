"""The code of the documents runs as they show it: every fenced block of the
README and of docs/*.md, each in a child interpreter against the build tree.

A block is fenced by ``` and named by its language:
- python: a program; it must end well, and when the next block is text,
  print exactly that. `python windows` runs only on Windows.
- pycon: an interactive session, run as a doctest: each >>> line's output
  must be what the block shows.
- text: output or a layout, not run.
Any other language is refused, so that no code escapes the suite.
"""

import os
import re
import tempfile
import textwrap
import unittest

from support.checks import ROOT
from support.children import run

FENCE = re.compile(r'^(?P<indent> *)```(?P<info>.*)$')
KNOWN = ('python', 'pycon', 'text')

# Runs one session file as a doctest; prints what went wrong.
DOCTEST = r'''
import doctest, sys
path, name, line = sys.argv[1], sys.argv[2], int(sys.argv[3])
with open(path) as source:
    text = source.read()
test = doctest.DocTestParser().get_doctest(text, {}, name, path, line)
runner = doctest.DocTestRunner(verbose=False)
runner.run(test)
sys.exit(1 if runner.failures else 0)
'''


class Block(object):
    def __init__(self, path, line, info, text):
        self.path, self.line, self.text = path, line, text
        words = info.split()
        self.language = words[0] if words else ''
        self.options = words[1:]

    def where(self):
        return '%s:%d' % (os.path.relpath(self.path, ROOT), self.line)


def documents():
    docs = os.path.join(ROOT, 'docs')
    return [os.path.join(ROOT, 'README.md')] + sorted(
        os.path.join(docs, name) for name in os.listdir(docs) if name.endswith('.md'))


def blocks_of(path):
    """The fenced blocks of a Markdown file, in order, each with its text
    taken out of the indentation of its fence."""
    with open(path, 'rU') as source:
        lines = source.read().split('\n')
    found, index = [], 0
    while index < len(lines):
        opening = FENCE.match(lines[index])
        index += 1
        if not opening:
            continue
        indent = opening.group('indent')
        body = []
        while index < len(lines) and lines[index] != indent + '```':
            body.append(lines[index])
            index += 1
        if index == len(lines):
            raise AssertionError('%s:%d: a block without its end' % (path, index))
        index += 1
        text = textwrap.dedent('\n'.join(body)) + '\n'
        found.append(Block(path, index - len(body) - 1, opening.group('info'), text))
    return found


def session_result(block):
    """(status, what went wrong) of a pycon block run as a doctest."""
    handle, path = tempfile.mkstemp(suffix='.txt')
    try:
        with os.fdopen(handle, 'w') as out:
            out.write(block.text)
        finished = run(['-c', DOCTEST, path, block.where(), str(block.line)])
    finally:
        os.remove(path)
    return finished.status, finished.out + finished.err


class DocumentsTest(unittest.TestCase):
    def setUp(self):
        self.blocks = [block for path in documents() for block in blocks_of(path)]

    def test_every_block_has_a_known_language(self):
        unknown = ['%s: ```%s' % (b.where(), b.language) for b in self.blocks
                   if b.language not in KNOWN]
        self.assertEqual(unknown, [])

    def test_programs_print_what_the_documents_show(self):
        wrong = []
        for index, block in enumerate(self.blocks):
            if block.language != 'python':
                continue
            if 'windows' in block.options and os.name != 'nt':
                continue
            finished = run(['-c', block.text])
            following = self.blocks[index + 1] if index + 1 < len(self.blocks) else None
            if finished.status != 0:
                wrong.append('%s: status %d\n%s%s' % (block.where(), finished.status,
                                                      finished.out, finished.err))
            elif following is not None and following.language == 'text' \
                    and following.path == block.path and finished.out != following.text:
                wrong.append('%s: printed\n%s\nnot\n%s' % (block.where(), finished.out,
                                                           following.text))
        self.assertFalse(wrong, '\n'.join(wrong))

    def test_sessions_give_what_the_documents_show(self):
        wrong = []
        for block in self.blocks:
            if block.language == 'pycon':
                status, report = session_result(block)
                if status != 0:
                    wrong.append('%s:\n%s' % (block.where(), report))
        self.assertFalse(wrong, '\n'.join(wrong))

    def test_the_reference_has_sessions_and_programs(self):
        # The parser of the blocks finds what the reference holds.
        languages = [b.language for b in self.blocks if b.path.endswith('reference.md')]
        self.assertIn('pycon', languages)
        self.assertIn('python', languages)


if __name__ == '__main__':
    unittest.main()
