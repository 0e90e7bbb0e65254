"""The current case: its seeded generator, its budget of hostile callbacks
and the objects that callbacks attack; the functions under attack."""

import random

import velmora.database as database
import velmora.parser as parser

FUNCTIONS = {
    'convertToPatternTree': database.convertToPatternTree,
    '_convertExpressions': database._convertExpressions,
    '_testMatch': parser._testMatch,
    '_transformNode': parser._transformNode,
    'transform': parser.transform,
}
PARAMETERS = {
    '_convertExpressions': ('tree', 'expressions'),
    '_testMatch': ('startNode', 'pattern'),
    '_transformNode': ('start', 'pattern'),
    'transform': ('tree', 'pattern', 'gotMatchFlag'),
}
BUDGET = 400        # hostile callbacks per case; then every one raises Exhausted
MAX_DEPTH = 2       # nesting of re-entrant calls into the modules
MISSING = object()


class Exhausted(Exception):
    """The case used up its budget of hostile callbacks."""


class HostileError(Exception):
    pass


class HostileBaseError(BaseException):
    pass


# Exceptions that hostile callbacks raise. SystemError is left out: one that
# reaches the driver comes from C code and is reported.
RAISABLE = (ValueError, TypeError, KeyError, IndexError, AttributeError, RuntimeError,
            StopIteration, ZeroDivisionError, OverflowError, MemoryError, UnicodeError,
            LookupError, NameError, AssertionError, EnvironmentError, UserWarning, HostileError,
            HostileBaseError, GeneratorExit)


class Case(object):
    def __init__(self, seed, index):
        self.seed, self.index = seed, index
        self.rng = random.Random(seed * 1000003 + index)
        self.level = self.rng.choice((0, 1, 1, 2, 2, 3))
        self.bad = (0.0, 0.08, 0.25, 0.5)[self.level]
        self.budget = BUDGET
        self.lists, self.dicts, self.nodes, self.results = [], [], [], []
        self.weakrefs = []
        self.keywords = None
        self.depth = 0
        self.raw_inserts = True   # False while a transform runs without a Python-level step
        self.steps = 2500         # walk steps of a transform through the bounded _testMatch
        self.bounded_test_match = None  # the wrapper that counts those steps, when it is used
        self.building = True      # hostile objects answer sanely while the case is built
        self.token = object()
        self.notes = []


_current = None
_IDLE = random.Random(0)


def current():
    """The case that runs, or None between cases."""
    return _current


def set_current(case):
    global _current
    _current = case


def rng():
    c = _current
    return c.rng if c is not None else _IDLE


def chance(p):
    return rng().random() < p


def bad():
    """True with the case's probability of a malformed piece."""
    c = _current
    return c is not None and c.rng.random() < c.bad


def pick(weighted):
    """One value of [(weight, value), ...]."""
    total = sum(w for w, _ in weighted)
    x = rng().random() * total
    for w, value in weighted:
        x -= w
        if x < 0:
            return value
    return weighted[-1][1]


def tick():
    c = _current
    if c is None:
        return False
    c.budget -= 1
    if c.budget < 0:
        raise Exhausted('budget')
    return True


def note(text):
    c = _current
    if c is not None and len(c.notes) < 60:
        c.notes.append(text)


def register(kind, obj):
    c = _current
    if c is not None:
        getattr(c, kind).append(obj)
    return obj


# Calls up the package. Each module imports only the ones below it: case,
# values, nodes, attacks, then records, scenarios, runner and supervisor.
# But the objects that values and nodes make call back into the modules
# above them: their callbacks mutate the world of the call and re-enter the
# modules (attacks), and a value of any kind may be a node or a result
# object (nodes). A function that is so called is marked called_from_below
# where it is defined, which enters it in `above`, and is called as
# above.<name>(...). The package imports every module (__init__.py), so
# that all of them are entered before a case is built.
class Above(object):
    """The functions of the upper modules that the lower ones call."""


above = Above()


def called_from_below(function):
    """Enters `function` in `above`, and gives it back unchanged."""
    setattr(above, function.__name__, function)
    return function
