"""What the front end (reader.inputs.mathml) writes into a formula beyond
MathML, and what the databases' patterns name: written here once.

- each part of a fraction, script or root, and each part that a pattern
  gathers, stands in a SLOT element of its own, so that no pattern for a run
  of a row takes two parts of one construct for a run;
- scripts before a base, or several after it, are a SCRIPTED element;
- the points (capital letters) under a mark of geometry (GEOMETRY: a line,
  a segment, a vector, an arc) are a POINTS element;
- inside the parentheses or brackets of a probability, a density or an
  expectation (P, p, E, Pr, Var, Cov), a bar of their own splits the event
  from the condition: a GIVEN element of the two;
- a part of a construct that is empty (a blank to fill in) is a BLANK;
- a piecewise definition is a CASES element of CASE elements, each the value
  and then a CONDITION;
- aligned equations, and any table that no bracket encloses, are a LINES
  element of LINE elements (a table of several columns that no bracket
  encloses a TABLE, the matrix's rows); the label of a row, its LABEL;
- a minus sign where it is no operator (at the start of a row, after an
  operator) is an mo with form="prefix" (SIGN);
- a space that is not zero between two parts of a row is the mark of
  function application, APPLY, as MathML's own is;
- an enclosure (menclose) holds one notation (ENCLOSURES) and its content
  as one node, an enclosure of several notations one inside the other; TeX's
  boxes and cancels come to the front end as an munder whose script is an
  mtext of ENCLOSURE_MARK and the notation.

Attribute values are compared as patterns name them: every length of zero
is 0.
"""

import re

SLOT = 'slot'
# A base with scripts before it (prescripts) or several after it (tensor
# indices): its base, then one element of SCRIPTS for each script, in the
# order they are read, left to right.
SCRIPTED = 'scripted'
PRESUBSCRIPT, PRESUPERSCRIPT = 'presubscript', 'presuperscript'
SUBSCRIPT, SUPERSCRIPT = 'subscript', 'superscript'
SCRIPTS = (PRESUBSCRIPT, PRESUPERSCRIPT, SUBSCRIPT, SUPERSCRIPT)
# Constructs whose parts stand each in a slot.
SLOTTED = frozenset(['mfrac', 'msup', 'msub', 'msubsup', 'mroot', 'munder', 'mover',
                     'munderover', 'mmultiscripts', SCRIPTED])
CASES, CASE, CONDITION = 'cases', 'case', 'condition'
LINES, LINE, LABEL = 'lines', 'line', 'label'
TABLE = 'table'
POINTS = 'points'
BLANK = 'blank'
GIVEN = 'given'
# What a bar inside their brackets makes a condition of.
CONDITIONAL = frozenset([u'P', u'p', u'E', u'Pr', u'Var', u'Cov'])
# The marks over points, what geometry calls them, and how many points each
# joins: a line, a segment and a vector two, an arc two or three (its ends
# and a point between).
GEOMETRY = [(u'\u2194\u27f7', u'line', (2,)), (u'\u00af\u203e\u2015\u0305', u'segment', (2,)),
            (u'\u2192\u20d7\u27f6', u'vector', (2,)), (u'\u2322\u23dc', u'arc', (2, 3))]
SIGN = ('form', u'prefix')
APPLY = u'\u2061'
# The notations of menclose that the speech names; a strike of any direction
# is STRIKE, and one without a notation a long division.
STRIKE = u'updiagonalstrike'
STRIKES = frozenset([STRIKE, u'downdiagonalstrike', u'verticalstrike', u'horizontalstrike'])
ARROWS = {u'updiagonalarrow': u'north-east', u'northeastarrow': u'north-east',
          u'northwestarrow': u'north-west', u'southeastarrow': u'south-east',
          u'southwestarrow': u'south-west', u'uparrow': u'up', u'downarrow': u'down',
          u'leftarrow': u'left', u'rightarrow': u'right', u'updownarrow': u'up down',
          u'leftrightarrow': u'left right', u'northeastsouthwestarrow': u'north-east south-west',
          u'northwestsoutheastarrow': u'north-west south-east'}
ENCLOSURES = frozenset([u'box', u'roundedbox', u'circle', u'longdiv', u'actuarial',
                        u'phasorangle', u'madruwb', u'left', u'right', u'top', u'bottom',
                        STRIKE]) | frozenset(ARROWS)
DEFAULT_ENCLOSURE = u'longdiv'
ENCLOSURE_MARK = u'\ue000'

# A length of zero in any unit of MathML (a number alone is one too).
ZERO_LENGTH = re.compile(r'^\s*[+-]?(0+\.?0*|\.0+)\s*(px|pt|em|ex|mm|cm|in|pc|mu|%)?\s*$')


def is_zero_length(value):
    return bool(ZERO_LENGTH.match(value))


def attribute_value(value):
    """An attribute value as patterns compare it: a length of zero is 0."""
    value = value.strip()
    return u'0' if is_zero_length(value) else value
