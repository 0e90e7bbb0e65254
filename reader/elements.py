"""What the front end (reader.inputs.mathml) writes into a formula beyond
MathML, and what the databases' patterns name: written here once.

- each part of a fraction, script or root, and each part that a pattern
  gathers, stands in a SLOT element of its own, so that no pattern for a run
  of a row takes two parts of one construct for a run;
- a piecewise definition is a CASES element of CASE elements, each the value
  and then a CONDITION;
- aligned equations are a LINES element of LINE elements;
- a minus sign where it is no operator (at the start of a row, after an
  operator) is an mo with form="prefix" (SIGN);
- a space that is not zero between two parts of a row is the mark of
  function application, APPLY, as MathML's own is.

Attribute values are compared as patterns name them: every length of zero
is 0.
"""

import re

SLOT = 'slot'
# Constructs whose parts stand each in a slot.
SLOTTED = frozenset(['mfrac', 'msup', 'msub', 'msubsup', 'mroot', 'munder', 'mover',
                     'munderover', 'mmultiscripts'])
CASES, CASE, CONDITION = 'cases', 'case', 'condition'
LINES, LINE = 'lines', 'line'
SIGN = ('form', u'prefix')
APPLY = u'\u2061'

# A length of zero in any unit of MathML (a number alone is one too).
ZERO_LENGTH = re.compile(r'^\s*[+-]?(0+\.?0*|\.0+)\s*(px|pt|em|ex|mm|cm|in|pc|mu|%)?\s*$')


def is_zero_length(value):
    return bool(ZERO_LENGTH.match(value))


def attribute_value(value):
    """An attribute value as patterns compare it: a length of zero is 0."""
    value = value.strip()
    return u'0' if is_zero_length(value) else value
