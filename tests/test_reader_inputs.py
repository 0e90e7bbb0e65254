# -*- coding: utf-8 -*-
"""The reader's front end: MathML as documents hold it made into the shape
the patterns expect, any depth of nesting, and any arrangement of elements
spoken or refused in one error."""

import random
import re
import unittest

from support.reader import Directory, database, run, spoken

# support.reader puts the repository root on sys.path.
from reader import cli, synth, tree as trees
from reader.inputs import mathml, passages, text as texts
from reader.inputs.sources import markup
from reader.speech import letters


class FrontEndTest(unittest.TestCase):
    """MathML in, without the converter."""

    def test_brackets_become_one_node(self):
        # (a+b)^2 as the converter writes it: the square sits on ")" alone.
        text = (u'<math><mrow><mo>(</mo><mi>a</mi><mo>+</mo><mi>b</mi>'
                u'<msup><mo>)</mo><mn>2</mn></msup></mrow></math>')
        tree = trees.expression_tree(mathml.normalised(mathml.parse(text)[0]), {})
        (msup,) = tree.getChildren()
        (base,), (exponent,) = [slot.getChildren() for slot in msup.getChildren()]
        self.assertEqual((msup.value, base.value, exponent.value), ('msup', 'mrow', 'mn'))
        self.assertEqual([c.value for c in base.getChildren()], ['mo', 'mrow', 'mo'])
        self.assertEqual(spoken(text), u'open paren a plus b close paren squared')
        # Bars pair when they enclose an operand; a bracket without its pair
        # stays as it is.
        cases = [
            (u'<math><mo>|</mo><mi>x</mi><mo>-</mo><mn>1</mn><mo>|</mo><mo>+</mo>'
             u'<mo>|</mo><mi>y</mi><mo>|</mo></math>',
             u'the absolute value of x minus 1, end absolute value plus the absolute value of y'),
            (u'<math><mo>|</mo><mi>x</mi><mo>-</mo><mo>|</mo><mi>y</mi><mo>|</mo><mo>|</mo></math>',
             u'the absolute value of x minus the absolute value of y, end absolute value'),
            (u'<math><mi>P</mi><mo>(</mo><mi>A</mi><mo>|</mo><mi>B</mi><mo>)</mo></math>',
             u'capital P of capital A given capital B'),
            (u'<math><mo>[</mo><mn>0</mn><mo>,</mo><mn>1</mn><mo>)</mo></math>',
             u'open bracket 0 comma 1 close paren'),
        ]
        for text, expected in cases:
            self.assertEqual(spoken(text), expected, text)

    def test_several_formulas_in_a_document(self):
        text = (u'<html xmlns="http://www.w3.org/1999/xhtml"><body><p>Let '
                u'<math><mi>x</mi><mo>&gt;</mo><mn>0</mn></math> and <m:math '
                u'xmlns:m="http://www.w3.org/1998/Math/MathML"><m:msqrt><m:mi>y</m:mi></m:msqrt>'
                u'</m:math>.</p></body></html>')
        self.assertEqual([f.said for f in cli.speak(mathml.parse(text), database())],
                         [u'x is greater than 0', u'the square root of y'])
        status, out, err = run(text)
        self.assertEqual((status, out, err),
                         (0, u'x is greater than 0\nthe square root of y\n', u''))
        status, out, err = run(text, '--tree')
        self.assertEqual((status, err), (0, u''))
        self.assertEqual(out.count(u'Rewritten tree:\n'), 2)
        self.assertIn(u'\nSpeech: x is greater than 0\n', out)
        self.assertTrue(out.endswith(u'\nSpeech: the square root of y\n'), out)

    def test_any_depth_of_nesting(self):
        # The walks over the formula and the tree use no recursion.
        depth = 20000
        rows = u'<math>%s<mi>x</mi>%s</math>' % (u'<mrow>' * depth, u'</mrow>' * depth)
        self.assertEqual(spoken(rows), u'x')
        roots = u'<math>%s<mi>x</mi><mo>+</mo><mn>1</mn>%s</math>' % (
            u'<msqrt>' * depth, u'</msqrt>' * depth)
        said = spoken(roots)
        self.assertEqual(said, u'the square root of ' * depth + u'x plus 1' +
                         u', end root' * depth)
        directory = Directory(self)
        status, out, err = run(directory.file('deep.xml', rows))
        self.assertEqual((status, err), (0, u''))
        self.assertEqual(out, u'x\n')
        # The printed tree gives deep levels by number, not by indentation.
        status, out, err = run(directory.file('roots.xml', roots), '--tree')
        self.assertEqual((status, err), (0, u''))
        deepest = [line for line in out.splitlines() if line.endswith(u'] text x')]
        self.assertEqual(len(deepest), 1)
        self.assertGreater(int(deepest[0].split(u'[')[1].split(u']')[0]), depth)
        self.assertLess(max(len(line) for line in out.splitlines()[:-1]), 200)

    def test_random_documents_speak_or_are_refused(self):
        # Elements in any arrangement, with any of these attributes and texts:
        # speech, or one error the example reports, nothing else.
        tags = ('mrow mi mn mo mtext mfrac msup msub msubsup msqrt mroot munder mover '
                'munderover mtable mtr mtd mstyle mfenced semantics annotation mphantom '
                'mspace menclose mmultiscripts none mprescripts maction foo').split()
        texts = [u'x', u'2', u'3.5', u'-', u'+', u'(', u')', u'[', u'{', u'}', u'|', u'\u2016',
                 u'=', u',', u':', u'sin', u'lim', u'\u2211', u'd', u'\u2202', u'f', u"'",
                 u'\u2032', u'!', u'\u2061', u'', u'T', u'^', u'\u2192', u'.', u'if']
        attributes = [u'', u' linethickness="0"', u' mathvariant="bold"', u' open="{" close=""',
                      u' width="1em"', u' form="prefix"', u' accent="true"']
        chance = random.Random(2)

        def element(depth):
            tag = chance.choice(tags)
            if tag in ('mi', 'mn', 'mo', 'mtext') or depth > 5:
                tag = chance.choice(['mi', 'mn', 'mo', 'mtext'])
                return u'<%s>%s</%s>' % (tag, chance.choice(texts), tag)
            content = u''.join(element(depth + 1) for _ in range(chance.randint(0, 4)))
            return u'<%s%s>%s</%s>' % (tag, chance.choice(attributes), content, tag)
        for _ in range(400):
            text = u'<math>%s</math>' % u''.join(element(0) for _ in range(chance.randint(1, 3)))
            try:
                formulas = cli.speak(mathml.parse(text), database())
            except cli.InputError:
                continue
            for formula in formulas:
                self.assertNotIn(u'$', formula.said, text)
                line = letters.speech_line(formula.said)
                synth.synthesizer_text([line])
                letters.printed(line)


def read(data):
    """The passages of a page as lines: words, and each formula as its
    speech in brackets."""
    said = []
    for passage in passages.page_passages(markup(data)):
        said.append(u' '.join(
            u'[%s]' % cli.speak([part.math()], database())[0].said
            if isinstance(part, passages.Formula) else u' '.join(part.split())
            for part in passage.parts).strip())
    return said


class PageTest(unittest.TestCase):
    """HTML pages as browsers take them, read into passages of words and
    formulas."""

    def test_html_as_browsers_take_it(self):
        cases = [
            # Paragraphs, items and cells without their end tags.
            (u'<p>One <math><mi>x</mi></math><p>Two<ul><li>three<li>four</ul>'
             u'<table><tr><td>five<td><math><mn>6</mn></math><tr><td>seven</table>',
             [u'One [x]', u'Two', u'three', u'four', u'five', u'[6]', u'seven']),
            # Tags in capitals, stray and crossed end tags, a void element.
            (u'<P>A <B>bold <I>word</B> here</I></span> <MATH><MI>y</MI></MATH><BR>next',
             [u'A bold word here [y]', u'next']),
            # What script, style and comments hold is no text of the page.
            (u'<script>var m = "<math><mi>z</mi></math>";</script><style>p{}</style>'
             u'<!-- <math><mi>w</mi></math> --><p>only <math><mi>v</mi></math>',
             [u'only [v]']),
            # Entities of HTML in the text and of MathML in a formula, a
            # character beyond the first plane, unquoted attributes.
            (u'<p>x&nbsp;is <math><mi>sin</mi><mo>&ApplyFunction;</mo><mi mathvariant=bold>'
             u'&#x1D465;</mi></math> &amp; more',
             [u'x is [sine of bold x] & more']),
            # An element written closed is closed inside math, as in HTML5.
            (u'<p><math><mi>f</mi><mspace width=1em /><mo>(</mo><mi>x</mi><mo>)</mo></math>',
             [u'[f of x]']),
        ]
        for page, expected in cases:
            self.assertEqual(read(u'<!DOCTYPE html>' + page), expected, page)

    def test_encodings(self):
        page = u'<meta charset="windows-1252"><p>caf\xe9 <math><mi>\u03b1</mi></math>'
        self.assertEqual(read(u'<!DOCTYPE html><p>caf\xe9'.encode('utf-8')), [u'caf\xe9'])
        self.assertEqual(read(u'<!DOCTYPE html><p>caf\xe9'.encode('windows-1252')), [u'caf\xe9'])
        self.assertEqual(read(page.replace(u'\u03b1', u'&alpha;').encode('windows-1252')),
                         [u'caf\xe9 [alpha]'])

    def test_the_sentence_before_a_formula(self):
        page = (u'<!DOCTYPE html><p>Done. The area is <math><mi>A</mi></math>, and the length '
                u'<math><mi>C</mi></math>.')
        found = [formula.before for passage in passages.page_passages(markup(page))
                 for formula in passage.formulas()]
        self.assertEqual(found, [u'The area is', u'The area is formula 1, and the length'])

    def test_xhtml_reads_as_html_does(self):
        page = (u'<p>One <math><mi>x</mi></math></p><div>Two <math><mn>2</mn></math></div>')
        xhtml = u'<html xmlns="http://www.w3.org/1999/xhtml"><body>%s</body></html>' % page
        self.assertEqual(read(xhtml), read(u'<!DOCTYPE html>' + page))
        self.assertEqual(read(xhtml), [u'One [x]', u'Two [2]'])


class TextTest(unittest.TestCase):
    """A text with formulas in it: its paragraphs, each words and TeX
    formulas in order."""

    def test_texts(self):
        cases = [
            (u'Let $a$ and $$b$$ be \\(c\\) or \\[d\\].',
             [[u'Let ', u'$a', u' and ', u'$b', u' be ', u'$c', u' or ', u'$d', u'.']]),
            (u'It costs \\$5, or 50\\% of $x$.', [[u'It costs $5, or 50% of ', u'$x', u'.']]),
            (u'One\n\n  \nTwo $y$\nstill two\n\nThree',
             [[u'One'], [u'Two ', u'$y', u' still two'], [u'Three']]),
            (u'Seen % not $z$ seen\n$w$ is \\emph{every} \\textbf{thing}\\label{l}~\\ref{r}.',
             [[u'Seen ', u'$w', u' is every thing.']]),
            (u'\\documentclass{article}\\usepackage{x}\\begin{document}In $v$ '
             u'\\begin{align*} a &= b \\end{align*}\\end{document}',
             [[u'In ', u'$v', u' ', u'$\\begin{align*} a &= b \\end{align*}']]),
            (u'A lone $ sign, and one $x$.', [[u'A lone $ sign, and one ', u'$x', u'.']]),
            (u'From $5 to $10 and $y$', [[u'From $5 to $10 and ', u'$y']]),
            # LaTeX's spaces, dashes and ellipsis in the words.
            (u'All $n$, \\ldots\\ and Dr.~A---B, pages 1--2\\,km\\footnote{Note.} end.',
             [[u'All ', u'$n', u', \u2026 and Dr. A\u2014B, pages 1\u20132 km Note. end.']]),
        ]
        for text, expected in cases:
            found = [[u'$' + part.source if isinstance(part, passages.Formula)
                      else re.sub(u'\\s+', u' ', part) for part in passage.parts]
                     for passage in texts.passages(text)]
            self.assertEqual(found, expected, (text, found))


if __name__ == '__main__':
    unittest.main()
