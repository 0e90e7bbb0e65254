"""Expression trees and patterns made of stand-in nodes, built directly with
the stand-in's constructor, so that the parser's tests do not depend on the
database module."""

from velmora.pattern_tree import PatternTree

VARIABLE, CATEGORIES, ELEMENT, TEXT = 0, 1, 2, 3


def node(value, parent=None, kind=ELEMENT, cls=PatternTree):
    made = cls(value) if parent is None else cls(value, parent)
    made.type = kind
    return made


def plus_pattern(cls=PatternTree):
    """The pattern of `x + y` runs: a variable, an element mo holding the
    text "+", and a variable, as the database module builds it from its
    record."""
    pattern = node('plus', kind=VARIABLE, cls=cls)
    pattern.categories, pattern.output = ['sum'], u'the sum of $a and $b'
    node('a', pattern, VARIABLE)
    mo = node('mo', pattern, ELEMENT)
    mo.attributes = {}
    node('+', mo, TEXT)
    node('b', pattern, VARIABLE)
    return pattern


def expression(*values, **options):
    """mrow over the given leaves, "+" standing for mo holding the text "+";
    `root` may give the class of the root."""
    root = node('mrow', cls=options.get('root', PatternTree))
    for value in values:
        if value == '+':
            node('+', node('mo', root), TEXT)
        else:
            node(value, root)
    return root
