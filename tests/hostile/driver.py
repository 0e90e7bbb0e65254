#!/usr/bin/env python2.7
# -*- coding: utf-8 -*-
"""Seeded, bounded hostile-input driver for velmora.database and velmora.parser.

Every case builds, from (seed, case index) alone, a malformed call of
convertToPatternTree, _convertExpressions, _testMatch, _transformNode or
transform: records with keys missing or of any type, nested structures of
random shape and depth, odd keywords, huge, empty and unencodable strings,
objects whose protocols raise, lie or return odd types, Python subclasses of
the pattern tree classes that override the native method table entries, and
callbacks that change the tree, rebind module globals, re-enter the modules
or drop the last reference to objects the call still uses. Any exception is
an acceptable outcome; a crash, a hang, a SystemError, a result returned with
an exception still pending, a result of the wrong type, uncollectable
garbage, or growth of liveNodes() (and, under the debug interpreter, of the
total reference count) over a batch after warm-up is a failure.

The cases run in a worker process; this process watches it, so a crash names
its case and the run goes on with the next case.

Short run (what tests/test_hostile.py does):
    PYTHONPATH=build /usr/bin/python2.7 -B tests/hostile/driver.py --seed 1 --cases 2000

Long run (100,000 cases; add --time-limit S to bound it by time instead):
    PYTHONPATH=build /usr/bin/python2.7 -B tests/hostile/driver.py --seed 1 --cases 100000
    PYTHONPATH=build-dbg /usr/bin/python2.7-dbg -B tests/hostile/driver.py --seed 1 --cases 100000
  and under a sanitizer build (cmake -DVELMORA_SANITIZE=ON -B build-asan):
    LD_PRELOAD=$(g++ -print-file-name=libasan.so):$(g++ -print-file-name=libubsan.so) \
    ASAN_OPTIONS=detect_leaks=0:halt_on_error=1:abort_on_error=1:allocator_may_return_null=1:\
max_free_fill_size=65536:free_fill_byte=219 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    PYTHONPATH=build-asan /usr/bin/python2.7 -B tests/hostile/driver.py --seed 1 --cases 100000

Reproduce one case in this process (with its description and traceback):
    PYTHONPATH=build /usr/bin/python2.7 -B tests/hostile/driver.py --seed N --case I
--exclude NAME leaves one attack out (see --help), to get past a known failure.
A run stops after --max-failures failures (20); a case without progress for
--case-timeout seconds (120) counts as a hang.

Cases are deterministic as long as PYTHONHASHSEED is unset (the default).
"""

from __future__ import print_function

import Queue
import __builtin__
import argparse
import array
import ctypes
import gc
import os
import random
import signal
import subprocess
import sys
import threading
import time
import traceback
import warnings
import weakref

import velmora.database as database
import velmora.parser as parser
from velmora.pattern_tree import GatherResult, MatchResult, PatternTree, liveNodes

DEBUG_INTERPRETER = hasattr(sys, 'gettotalrefcount')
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
KINDS = ('variable', 'categories', 'xml', 'literal')
WILDCARDS = ('?', '+', '#')
EXCLUDED = set()   # attacks left out by --exclude
ATTACKS = {
    'dict-swap': 'callbacks that replace an instance dictionary, also while it is searched',
}
BUDGET = 400        # hostile callbacks per case; then every one raises Exhausted
MAX_DEPTH = 2       # nesting of re-entrant calls into the modules
MISSING = object()

_pending_error = ctypes.pythonapi.PyErr_Occurred
_pending_error.restype = ctypes.c_void_p
_pending_error.argtypes = []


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


# ---------------------------------------------------------------------------
# The current case: its generator, budget and the objects callbacks attack.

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
        self.building = True      # hostile objects answer sanely while the case is built
        self.token = object()
        self.notes = []


CASE = None
_IDLE = random.Random(0)


def rng():
    return CASE.rng if CASE is not None else _IDLE


def chance(p):
    return rng().random() < p


def bad():
    """True with the case's probability of a malformed piece."""
    return CASE is not None and CASE.rng.random() < CASE.bad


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
    if CASE is None:
        return False
    CASE.budget -= 1
    if CASE.budget < 0:
        raise Exhausted('budget')
    return True


def note(text):
    if CASE is not None and len(CASE.notes) < 60:
        CASE.notes.append(text)


def register(kind, obj):
    if CASE is not None:
        getattr(CASE, kind).append(obj)
    return obj


# ---------------------------------------------------------------------------
# Plans: how a hostile object answers one protocol.

def draw_plan():
    level = CASE.level if CASE is not None else 0
    sane = (90, 60, 40, 25)[level]
    kind = pick([(sane, 'sane'), (10, 'raise'), (10, 'junk'), (10, 'mutate'), (6, 'flaky'),
                 (2, 'reenter'), (3, 'release')])
    return [kind, rng().choice(RAISABLE), rng().randrange(0, 4)]


def act(plans, name, sane, odd):
    """Answers protocol `name` by its plan: `sane()` computes the honest
    answer, `odd()` an odd one."""
    if CASE is None or CASE.building or not tick():
        return sane()
    plan = plans.get(name)
    if plan is None:
        plan = plans[name] = draw_plan()
    kind = plan[0]
    if kind == 'sane':
        return sane()
    if kind == 'raise':
        raise plan[1]('hostile %s' % name)
    if kind == 'junk':
        return odd()
    if kind == 'mutate':
        mutate()
        return sane()
    if kind == 'flaky':
        plan[2] -= 1
        if plan[2] < 0:
            raise plan[1]('flaky %s' % name)
        return sane()
    if kind == 'reenter':
        reenter()
        return sane()
    # 'release': the answer is the only owner of an object whose release
    # runs a mutation, wherever the caller drops it.
    value = sane()
    if value is not None and not isinstance(value, (bool, int, long, float, str, unicode, tuple)):
        try:
            arm_release(value)
        except TypeError:
            pass
    return value


def arm_release(obj):
    if CASE is None or len(CASE.weakrefs) > 50:
        return
    token = CASE.token

    def on_release(ref):
        # Garbage of an earlier case may be collected during a later one.
        if CASE is None or CASE.token is not token:
            return
        try:
            mutate()
        except BaseException:
            pass
    CASE.weakrefs.append(weakref.ref(obj, on_release))


# ---------------------------------------------------------------------------
# Junk values.

SCALARS = [None, True, False, 0, 1, -1, 2, 3, 4, 5, 7, sys.maxint, -sys.maxint - 1,
           sys.maxint + 1, 2 ** 64, -2 ** 100, 0.0, -0.5, float('nan'), float('inf'), 1j, '',
           'a', 'ab', '?', '+', '#', u'?', u'+', 'variable', u'variable', 'xml', u'xml',
           'literal', 'categories', '<categories>', 'Variable', 'XML', 'literal ', 'mrow', 'mi',
           '\xff\xfe', '\x00', u'\u20ac', u'\udc80', u'\U0001F600', u'', u'\x00',
           '&amp;', '&#65;', '&#x20AC;', '&#1114112;', '&bogus;', '"x"', "'&lt;'", Ellipsis,
           NotImplemented, int, object, type, len, str, PatternTree, GatherResult, MatchResult]


def text():
    r = rng()
    kind = pick([(6, 'short'), (3, 'entity'), (2, 'bytes'), (2, 'unicode'), (1, 'empty'),
                 (0.15, 'huge'), (0.1, 'huge-entity'), (0.05, 'huge-unicode')])
    if kind == 'short':
        return ''.join(r.choice('ab?+#"\'<>&;x1 ') for _ in range(r.randrange(0, 8)))
    if kind == 'entity':
        return r.choice(['"&lt;"', '"&#x2212;"', '&amp;&amp;', '"&#65;&#66"', '&#xD800;',
                         '"&#99999999999;"', '&nbsp;', '"&;"', '&#x;', '"&quot;x&quot;"'])
    if kind == 'bytes':
        return ''.join(chr(r.randrange(256)) for _ in range(r.randrange(1, 6)))
    if kind == 'unicode':
        # Literals, not unichr(): a narrow build has no code point past
        # U+FFFF but turns the literal into a surrogate pair.
        return u''.join(r.choice([u'\u20ac', u'\udc80', u'\ud800', u'\u2212', u'\xe9', u'\x00',
                                  u'\U0010ffff', u'\ufffe', u'A'])
                        for _ in range(r.randrange(1, 6)))
    if kind == 'empty':
        return r.choice(['', u''])
    if kind == 'huge':
        return r.choice('x&"?') * r.choice([1 << 12, 1 << 16, 1 << 20, 1 << 22])
    if kind == 'huge-entity':
        return '"' + '&amp;' * r.choice([1 << 10, 1 << 16]) + '"'
    return u'\u20ac' * r.choice([1 << 12, 1 << 18])


def junk(depth=0):
    """Any value at all."""
    r = rng()
    kind = pick([(10, 'scalar'), (6, 'text'), (3, 'list'), (1, 'tuple'), (2, 'dict'),
                 (1, 'set'), (1, 'gen'), (1, 'iter'), (1, 'misc'), (3, 'hostile'),
                 (1, 'hstr'), (2, 'node'), (1, 'result'), (1, 'callable'), (0.2, 'deep')])
    if depth > 3 and kind in ('list', 'tuple', 'dict', 'set', 'gen', 'deep', 'hostile'):
        kind = 'scalar'
    if kind == 'scalar':
        return r.choice(SCALARS)
    if kind == 'text':
        return text()
    if kind == 'list':
        return register('lists', [junk(depth + 1) for _ in range(r.randrange(0, 4))])
    if kind == 'tuple':
        return tuple(junk(depth + 1) for _ in range(r.randrange(0, 4)))
    if kind == 'dict':
        d = {}
        for _ in range(r.randrange(0, 4)):
            d[stable_key(junk(depth + 1))] = junk(depth + 1)
        return register('dicts', d)
    if kind == 'set':
        return r.choice([set, frozenset])(stable_key(r.choice(SCALARS)) for _ in range(3))
    if kind == 'gen':
        return hostile_iter([junk(depth + 1) for _ in range(r.randrange(0, 4))])
    if kind == 'iter':
        return r.choice([iter([]), iter([1, 2]), iter('ab'), xrange(3), reversed([None])])
    if kind == 'misc':
        return r.choice([bytearray('ab'), buffer('abc'), memoryview('ab'), array.array('b', [1]),
                         slice(1, -1), slice(None), ValueError('x'), sys, object()])
    if kind == 'hostile':
        return hostile(junk(depth + 1) if chance(0.5) else MISSING)
    if kind == 'hstr':
        return hostile_string(r.choice(KINDS + WILDCARDS + ('', 'x', u'\u20ac')))
    if kind == 'node':
        return fresh_node(r.choice([0, 1, 2, 3, 4]))
    if kind == 'result':
        return odd_result()
    if kind == 'callable':
        return hostile_function('junk')
    # 'deep'
    value = None
    for _ in range(r.choice([100, 1000, 20000])):
        value = [value] if chance(0.7) else (value,)
    return value


def stable_key(key):
    """`key` when it is hashable and its hash does not depend on where it
    lives in memory (which would make dictionary order differ between a run
    and the repeat of one case), else a string."""
    if isinstance(key, (HObj, HStrMixin, CollidingKey)):
        return key
    if isinstance(key, (bool, int, long, str, unicode)):
        return key
    return 'key%d' % rng().randrange(10)


def odd_for(name):
    """An odd answer to protocol `name`."""
    r = rng()
    if name == '__len__':
        return r.choice([-1, 2 ** 63, 2 ** 70, 'x', None, 1.5, True, hostile(MISSING)])
    if name == '__nonzero__':
        return r.choice([2, -1, 'x', None, 2 ** 70, hostile(MISSING), []])
    if name in ('__eq__', '__ne__', '__contains__'):
        return r.choice([hostile(MISSING), 'x', None, NotImplemented, 0, 1, [], 2 ** 70])
    if name == '__hash__':
        return r.choice([2 ** 70, 'x', None, -1, 1.5])
    if name == '__iter__':
        return r.choice([5, 'abc', None, iter([junk()]), hostile(MISSING), hostile_iter([junk()])])
    if name in ('__unicode__', '__str__', '__repr__'):
        return r.choice([5, None, u'\udc80', '\xff', u'\u20ac', hostile_string('x')])
    return junk(1)


# ---------------------------------------------------------------------------
# Hostile objects: every protocol follows a plan.

class HObj(object):
    """A hostile object; `_b` is the value it stands for, if any."""

    def __init__(self, backing=MISSING):
        d = self.__dict__
        d['_b'], d['_p'], d['_h'] = backing, {}, rng().randrange(-2 ** 31, 2 ** 31)

    def _sane_b(self, f, default):
        b = self.__dict__['_b']
        if b is MISSING:
            return default()
        return f(b)

    def __eq__(self, other):
        return act(self._p, '__eq__', lambda: self._sane_b(lambda b: b == other,
                                                          lambda: self is other),
                   lambda: odd_for('__eq__'))

    def __ne__(self, other):
        return act(self._p, '__ne__', lambda: self._sane_b(lambda b: b != other,
                                                          lambda: self is not other),
                   lambda: odd_for('__ne__'))

    def __hash__(self):
        return act(self._p, '__hash__', lambda: self._h, lambda: odd_for('__hash__'))

    def __len__(self):
        return act(self._p, '__len__', lambda: self._sane_b(len, lambda: rng().randrange(0, 3)),
                   lambda: odd_for('__len__'))

    def __nonzero__(self):
        return act(self._p, '__nonzero__', lambda: self._sane_b(bool, lambda: chance(0.5)),
                   lambda: odd_for('__nonzero__'))

    def __getitem__(self, key):
        def sane():
            b = self._b
            if b is MISSING:
                if isinstance(key, (int, long)) and key > 2:
                    raise IndexError(key)
                return junk(2)
            return b[key]
        return act(self._p, '__getitem__', sane, lambda: junk(2))

    def __setitem__(self, key, value):
        def sane():
            b = self._b
            if b is MISSING:
                return None
            b[key] = value
        return act(self._p, '__setitem__', sane, lambda: None)

    def __contains__(self, item):
        return act(self._p, '__contains__', lambda: self._sane_b(lambda b: item in b,
                                                                lambda: chance(0.5)),
                   lambda: odd_for('__contains__'))

    def __iter__(self):
        return act(self._p, '__iter__',
                   lambda: self._sane_b(lambda b: hostile_iter(b) if chance(0.5) else iter(b),
                                        lambda: hostile_iter([junk(2) for _ in range(2)])),
                   lambda: odd_for('__iter__'))

    def next(self):
        return act(self._p, 'next', lambda: junk(2) if chance(0.6) else _stop(),
                   lambda: junk(2))

    def __call__(self, *args, **kwargs):
        return act(self._p, '__call__',
                   lambda: self._sane_b(lambda b: b(*args, **kwargs), lambda: junk(2)),
                   lambda: junk(2))

    def __unicode__(self):
        return act(self._p, '__unicode__', lambda: self._sane_b(unicode, lambda: u'hostile'),
                   lambda: odd_for('__unicode__'))

    def __str__(self):
        return act(self._p, '__str__', lambda: 'hostile', lambda: odd_for('__str__'))

    def __repr__(self):
        return act(self._p, '__repr__', lambda: '<hostile>', lambda: odd_for('__repr__'))

    def __getattr__(self, name):
        if name.startswith('__') and name != '__length_hint__':
            raise AttributeError(name)
        d = self.__dict__

        def sane():
            b = d.get('_b', MISSING)
            if b is not MISSING and not isinstance(b, (int, long, str, unicode)):
                return getattr(b, name)
            if name in DUCK_METHODS and chance(0.7):
                return hostile_function(name)
            if name in ('match', 'next', 'parent', 'nextNode'):
                return junk(2)
            raise AttributeError(name)
        return act(d['_p'], 'attr:' + name, sane, lambda: hostile_function(name)
                   if chance(0.5) else junk(2))


class HSeq(HObj):
    """A hostile object that also offers sequence slicing."""

    def __getslice__(self, i, j):
        return act(self._p, '__getslice__',
                   lambda: self._sane_b(lambda b: b[i:j], lambda: text()), lambda: junk(2))


def _stop():
    raise StopIteration


def hostile(backing=MISSING):
    return (HSeq if chance(0.5) else HObj)(backing)


class HStrMixin(object):
    def __eq__(self, other):
        return act(self.__dict__.setdefault('_p', {}), '__eq__',
                   lambda: self._base.__eq__(self, other), lambda: odd_for('__eq__'))

    def __ne__(self, other):
        return act(self.__dict__.setdefault('_p', {}), '__ne__',
                   lambda: self._base.__ne__(self, other), lambda: odd_for('__ne__'))

    def __hash__(self):
        return act(self.__dict__.setdefault('_p', {}), '__hash__',
                   lambda: self._base.__hash__(self), lambda: odd_for('__hash__'))

    def __len__(self):
        return act(self.__dict__.setdefault('_p', {}), '__len__',
                   lambda: self._base.__len__(self), lambda: odd_for('__len__'))

    def __getslice__(self, i, j):
        return act(self.__dict__.setdefault('_p', {}), '__getslice__',
                   lambda: self._base.__getslice__(self, i, j), lambda: junk(2))

    def __getitem__(self, key):
        return act(self.__dict__.setdefault('_p', {}), '__getitem__',
                   lambda: self._base.__getitem__(self, key), lambda: junk(2))


class HStr(HStrMixin, str):
    _base = str


class HUni(HStrMixin, unicode):
    _base = unicode


def hostile_string(value):
    if isinstance(value, unicode) or chance(0.3):
        return HUni(value)
    return HStr(value)


def hostile_iter(items):
    """A generator over `items` that may mutate, raise or re-enter between
    elements; every step costs budget."""
    items = list(items)
    register('lists', items)

    def walk():
        i = 0
        while i < len(items):
            misbehave('hostile iteration', 0.4, 0.7, 0.8)
            yield items[i]
            i += 1
    return walk()


def misbehave(what, mutate_below, raise_below, reenter_below):
    """Costs budget and, when this step is a bad one, draws once: below
    `mutate_below` it mutates the world, below `raise_below` it raises `what`,
    below `reenter_below` it re-enters the modules. Gives the draw, or None on
    a good step."""
    tick()
    if not bad():
        return None
    r = rng().random()
    if r < mutate_below:
        mutate()
    elif r < raise_below:
        raise rng().choice(RAISABLE)(what)
    elif r < reenter_below:
        reenter()
    return r


DUCK_METHODS = ('getChildren', 'isMatch', 'gather', 'getNext', 'disconnect', 'unescape',
                'addChild', 'replaceChild', 'detach')


def hostile_function(name):
    """A callable standing in for method `name`: it answers like the real one
    or oddly, and may mutate or re-enter first."""
    def method(*args):
        r = misbehave('hostile %s' % name, 0.3, 0.5, 0.6)
        if r is not None and 0.6 <= r < 0.8:
            return junk(2)
        return duck_answer(name, args)
    return method


def duck_answer(name, args):
    r = rng()
    if name == 'getChildren':
        return register('lists', [pattern_child(1) for _ in range(r.randrange(0, 3))])
    if name == 'isMatch':
        return match_result(r.random() < 0.7, args[0] if args and chance(0.3) else None)
    if name == 'gather':
        return gather_result(args[0] if args else None)
    if name == 'getNext':
        return None if chance(0.7) else fresh_node(0)
    if name == 'unescape':
        return args[0] if args else None
    return None


# ---------------------------------------------------------------------------
# Python subclasses of the pattern tree classes.

def _pdict(obj):
    return PatternTree.__dict__['__dict__'].__get__(obj)


# The words of a node read past any Python-level override.
def ptype(node):
    return PatternTree.__dict__['type'].__get__(node)


def pvalue(node):
    return PatternTree.__dict__['value'].__get__(node)


def pparent(node):
    return PatternTree.__dict__['parent'].__get__(node)


def node_plans(node):
    d = _pdict(node)
    plans = d.get('_p')
    if plans is None:
        plans = d['_p'] = {}
    return plans


def odd_children(node):
    r = rng()
    kids = list(PatternTree.getChildren(node))
    return r.choice([None, 5, tuple(kids), HList(kids), hostile_iter(kids), hostile(kids),
                     [junk(2)] + kids, 'abc', {}, kids[::-1] + [node], [hostile(MISSING)]])


def odd_gather(node, current):
    r = rng()
    kind = r.randrange(8)
    if kind == 0:
        return None
    if kind == 1:
        return gather_result(current)
    if kind == 2:
        return match_result(True, current)
    if kind == 3:
        result = PatternTree.gather(node, current if isinstance(current, PatternTree) else None)
        rewrite_result(result)
        return result
    if kind == 4:
        return hostile(MISSING)
    return junk(2)


class HNode(PatternTree):
    """A node whose methods, the native table entries among them, follow
    plans: they call the native code, raise, mutate first, or answer with
    wrong types."""

    def getChildren(self):
        return act(node_plans(self), 'getChildren', lambda: PatternTree.getChildren(self),
                   lambda: odd_children(self))

    def addChild(self, child):
        return act(node_plans(self), 'addChild', lambda: PatternTree.addChild(self, child),
                   lambda: junk(2))

    def replaceChild(self, newChild, oldChild):
        return act(node_plans(self), 'replaceChild',
                   lambda: PatternTree.replaceChild(self, newChild, oldChild),
                   lambda: odd_replace(self, newChild, oldChild))

    def detach(self):
        return act(node_plans(self), 'detach', lambda: PatternTree.detach(self),
                   lambda: junk(2))

    def disconnect(self):
        return act(node_plans(self), 'disconnect', lambda: PatternTree.disconnect(self),
                   lambda: junk(2))

    def getNext(self):
        return act(node_plans(self), 'getNext', lambda: PatternTree.getNext(self),
                   lambda: rng().choice([None, fresh_node(3), hostile(MISSING), 5]))

    def isMatch(self, node):
        return act(node_plans(self), 'isMatch', lambda: PatternTree.isMatch(self, node),
                   lambda: rng().choice([None, 5, match_result(True, junk(2)),
                                         hostile(MISSING), match_result(junk(2), None)]))

    def gather(self, node):
        return act(node_plans(self), 'gather', lambda: PatternTree.gather(self, node),
                   lambda: odd_gather(self, node))

    def __eq__(self, other):
        return act(node_plans(self), '__eq__', lambda: NotImplemented,
                   lambda: odd_for('__eq__'))

    def __ne__(self, other):
        return act(node_plans(self), '__ne__', lambda: NotImplemented,
                   lambda: odd_for('__ne__'))

    __hash__ = PatternTree.__hash__


class HNodeB(HNode):
    """A second node class, for __class__ swaps, whose `parent` lies."""

    @property
    def parent(self):
        return act(node_plans(self), 'parent', lambda: PatternTree.parent.__get__(self),
                   lambda: junk(2))


class HNodeA(PatternTree):
    """A node every attribute lookup of which follows a plan."""

    def __getattribute__(self, name):
        if name in ('__dict__', '__class__'):
            return PatternTree.__getattribute__(self, name)
        return act(node_plans(self), 'ga:' + name,
                   lambda: PatternTree.__getattribute__(self, name),
                   lambda: hostile_function(name) if name in DUCK_METHODS else junk(2))


def odd_replace(parent, newChild, oldChild):
    """replaceChild that changes the tree in its own way, then answers with
    a wrong type."""
    r = rng()
    kind = r.randrange(6)
    try:
        if kind == 0 and isinstance(oldChild, PatternTree):
            PatternTree.detach(oldChild)
        elif kind == 1:
            del PatternTree.getChildren(parent)[:]
        elif kind == 2:
            PatternTree.replaceChild(parent, newChild, oldChild)
            if isinstance(newChild, PatternTree):
                PatternTree.detach(newChild)
        elif kind == 3:
            CASE.nodes[:] = []
            gc.collect()
        elif kind == 4:
            reenter()
    except (ValueError, TypeError):
        pass
    return junk(2)


class HList(list):
    """A list whose slice assignment, length, iteration and comparisons
    follow plans."""

    def _plans(self):
        return self.__dict__.setdefault('_p', {})

    def __setslice__(self, i, j, value):
        return act(self._plans(), '__setslice__', lambda: list.__setslice__(self, i, j, value),
                   lambda: None)

    def __setitem__(self, key, value):
        return act(self._plans(), '__setitem__', lambda: list.__setitem__(self, key, value),
                   lambda: None)

    def __len__(self):
        return act(self._plans(), '__len__', lambda: list.__len__(self),
                   lambda: odd_for('__len__'))

    def __iter__(self):
        return act(self._plans(), '__iter__', lambda: hostile_iter(list(list.__iter__(self))),
                   lambda: odd_for('__iter__'))

    def __ne__(self, other):
        return act(self._plans(), '__ne__', lambda: list.__ne__(self, other),
                   lambda: odd_for('__ne__'))


class HDict(dict):
    """A mapping whose lookups and membership test follow plans."""

    def _plans(self):
        return self.__dict__.setdefault('_p', {})

    def __getitem__(self, key):
        return act(self._plans(), '__getitem__', lambda: dict.__getitem__(self, key),
                   lambda: junk(2))

    def __contains__(self, key):
        return act(self._plans(), '__contains__', lambda: dict.__contains__(self, key),
                   lambda: odd_for('__contains__'))


class HGather(GatherResult):
    pass


class HMatch(MatchResult):
    """A match result whose `match` and `next` attributes follow plans."""

    @property
    def match(self):
        return act(self.__dict__.setdefault('_p', {}), 'match',
                   lambda: MatchResult.match.__get__(self), lambda: odd_for('__nonzero__'))

    @property
    def next(self):
        return act(self.__dict__.setdefault('_p', {}), 'next',
                   lambda: MatchResult.next.__get__(self), lambda: junk(2))


def match_result(match, next_node):
    kind = pick([(6, 'plain'), (2, 'sub'), (1, 'duck')])
    if kind == 'duck':
        data = hostile(MISSING)
        data.__dict__['match'] = match
        data.__dict__['next'] = next_node
        return data
    result = (MatchResult if kind == 'plain' else HMatch)(match, next_node)
    return register('results', result)


def gather_result(current):
    r = rng()
    nxt = None
    if isinstance(current, PatternTree):
        try:
            nxt = PatternTree.getNextSibling(current)
        except Exception:
            nxt = None
    gathered = [current] if chance(0.7) else []
    consumed = [] if chance(0.7) else [current]
    if bad():
        nxt = junk(2)
    if bad():
        gathered = r.choice([None, 5, hostile_iter(gathered), hostile(gathered), [junk(2)],
                             gathered * 3, HList(gathered)])
    if bad():
        consumed = r.choice([None, 5, hostile_iter(consumed), [hostile(MISSING)], [junk(2)],
                             consumed * 2])
    cls = HGather if chance(0.3) else GatherResult
    try:
        result = cls(nxt, gathered, consumed)
    except TypeError:
        result = cls()
    return register('results', result)


def odd_result():
    if chance(0.5):
        return gather_result(junk(3) if chance(0.5) else None)
    return match_result(junk(3), junk(3))


def rewrite_result(result):
    """Stores odd values in the words of a result object."""
    r = rng()
    if isinstance(result, GatherResult):
        name = r.choice(['nextNode', 'gatheredNodes', 'consumedNodes'])
    elif isinstance(result, MatchResult):
        name = r.choice(['match', 'next'])
    else:
        return
    try:
        (GatherResult if isinstance(result, GatherResult) else MatchResult).__dict__[name] \
            .__set__(result, junk(2))
    except TypeError:
        pass


# ---------------------------------------------------------------------------
# Trees and patterns.

NODE_CLASSES = [(20, PatternTree), (4, HNode), (2, HNodeB), (1, HNodeA)]


def node_class():
    if CASE is None or CASE.level == 0:
        return PatternTree
    return pick([(w if cls is PatternTree else w * CASE.level, cls) for w, cls in NODE_CLASSES])


def new_node(cls, value, parent=None, kind=None):
    node = cls(value) if parent is None else cls(value, parent)
    if kind is not None:
        node.type = kind
    register('nodes', node)
    if chance(0.1):
        register('lists', PatternTree.getChildren(node))
    return node


def fresh_node(kind):
    return new_node(node_class(), rng().choice(['mi', 'x', '+', 'mrow', u'\u20ac']), None, kind)


def expression_tree(size):
    """A random expression tree of about `size` nodes: elements (kind 2)
    with text leaves (kind 3). Returns the root and all nodes in order."""
    r = rng()
    root = new_node(node_class(), 'math', None, 2)
    nodes = [root]
    elements = [root]
    while len(nodes) < size:
        parent = r.choice(elements)
        if chance(0.5):
            node = new_node(node_class(), r.choice(['mi', 'mo', 'mn', 'mrow', 'msup', 'mfrac']),
                            parent, 2)
            elements.append(node)
        else:
            node = new_node(node_class(), r.choice(['x', 'y', '2', '+', '-', u'\u2212', '']),
                            parent, 3)
        if bad():
            decorate(node)
        if bad() and chance(0.15):
            poison_dict(node, ('getNext', 'disconnect'))
        nodes.append(node)
    if chance(0.05):
        # A long chain, deeper than any recursion limit.
        node = root
        for _ in range(r.choice([100, 1500, 5000])):
            node = PatternTree('mrow', node)
            node.type = 2
        nodes.append(node)
    return root, nodes


class CollidingKey(str):
    """An instance-dictionary key whose hash equals that of a method name,
    so that looking the method up on the instance runs its __eq__, which
    may replace or clear the dictionary being searched."""

    def __hash__(self):
        return str.__hash__(self.__dict__['_name'])

    def __eq__(self, other):
        d = self.__dict__
        return act(d['_p'], '__eq__', lambda: colliding_eq(d, other), lambda: other == d['_name'])

    def __ne__(self, other):
        return not self.__eq__(other)


def colliding_eq(d, other):
    owner = d['_owner']()
    kind = d.get('_kind')
    if kind is None:
        kind = d['_kind'] = pick([(0 if 'dict-swap' in EXCLUDED else 3, 0), (1, 1), (1, 2),
                                  (1, 3), (1, 4)])
    if owner is not None and isinstance(owner, PatternTree):
        if kind == 0:
            PatternTree.__dict__['__dict__'].__set__(owner, {})
        elif kind == 1:
            _pdict(owner).clear()
        elif kind == 2:
            _pdict(owner)['late%d' % rng().randrange(100)] = junk(3)
        elif kind == 3:
            mutate()
    return False


def poison_dict(node, names=('getChildren', 'getNext', 'gather', 'disconnect', 'isMatch')):
    """Fills the instance dictionary of `node` past its small table and
    adds a key that collides with one of the methods looked up on it."""
    r = rng()
    d = _pdict(node)
    for i in range(r.randrange(6, 12)):
        d['filler%d' % i] = i
    name = r.choice(names)
    key = CollidingKey('k' + name)
    key.__dict__.update(_name=name, _p={}, _owner=weak_or_strong(node))
    d[key] = junk(3) if chance(0.3) else 1


def weak_or_strong(obj):
    try:
        return weakref.ref(obj)
    except TypeError:
        # Exact stand-in nodes take no weak references; the key then keeps
        # its owner alive, which only the collector undoes.
        return lambda: obj


def replace_dict(node):
    PatternTree.__dict__['__dict__'].__set__(node, rng().choice([{}, {'x': 1}]))


def decorate(node):
    """Odd values in the attributes of a node, or hostile instance methods."""
    r = rng()
    kind = r.randrange(7)
    try:
        if kind == 0:
            node.categories = junk(2)
        elif kind == 1:
            node.value = junk(2)
        elif kind == 2:
            node.attributes = junk(2)
        elif kind == 3:
            node.type = r.choice([0, 1, 2, 3, 4, 5, -1, 2 ** 31 - 1])
        elif kind == 4:
            name = r.choice(DUCK_METHODS)
            _pdict(node)[name] = hostile_function(name)
        elif kind == 5:
            poison_dict(node)
        else:
            _pdict(node)[r.choice(['gather', 'isMatch', 'getNext'])] = junk(2)
    except (TypeError, OverflowError):
        pass


def pattern_child(depth, model=None):
    """A child of a pattern: a stand-in node of some kind (mirroring `model`
    when given), a subclass node, or a duck-typed hostile object."""
    r = rng()
    if bad() and chance(0.3):
        return hostile(MISSING) if chance(0.7) else junk(2)
    cls = node_class()
    if model is not None and isinstance(model, PatternTree) and not bad():
        mtype = ptype(model)
        if mtype == 2 and depth < 3:
            child = new_node(cls, pvalue(model), None, 2)
            for grand in list(PatternTree.getChildren(model))[:3]:
                g = pattern_child(depth + 1, grand)
                if isinstance(g, PatternTree):
                    try:
                        PatternTree.addChild(child, g)
                    except (TypeError, ValueError):
                        pass
            return child
        if mtype == 3 and chance(0.6):
            return new_node(cls, pvalue(model), None, 3)
        kind = r.choice([0, 0, 4, 1])
    else:
        kind = r.choice([0, 1, 2, 3, 4, 4, 5])
    child = new_node(cls, r.choice(['x', 'mi', '+', 'mrow', None]), None, kind)
    if kind == 1:
        child.categories = r.choice([['a'], ('a', 'b'), [], None, junk(2)])
    if bad():
        decorate(child)
    if bad() and chance(0.2):
        poison_dict(child, ('gather', 'isMatch'))
    return child


def pattern_for(start):
    """A pattern whose children mirror the run that begins at `start`, so
    that it often matches; or a random one."""
    r = rng()
    cls = node_class() if chance(0.5) else PatternTree
    root = new_node(cls, r.choice(['fraction', 'sum', u'\u20ac', None, junk(2)]), None, 0)
    root.categories = r.choice([['power'], [], junk(2)])
    root.output = r.choice([u'$1 over $2', u'', junk(2)])
    run = []
    node = start
    for _ in range(r.randrange(0, 4)):
        if not isinstance(node, PatternTree):
            break
        run.append(node)
        try:
            node = PatternTree.getNextSibling(node)
        except Exception:
            break
    if not run or chance(0.2):
        run = [None] * r.randrange(0, 4)
    for model in run:
        child = pattern_child(0, model)
        if isinstance(child, PatternTree) and not bad():
            try:
                PatternTree.addChild(root, child)
            except (TypeError, ValueError):
                pass
        else:
            PatternTree.getChildren(root).append(child)
    if bad():
        decorate(root)
    if bad() and chance(0.3):
        poison_dict(root, ('getChildren',))
    return root


def walk_is_bounded(pattern):
    """True when transform with this pattern ends by itself even with no
    Python code in its steps: each match then consumes an element or text
    node, which the walk never makes."""
    if type(pattern) is not PatternTree or 'getChildren' in _pdict(pattern):
        return True
    children = PatternTree.getChildren(pattern)
    if not children:
        return True
    first = children[0]
    if type(first) is not PatternTree or 'isMatch' in _pdict(first):
        return True
    return any(type(c) is PatternTree and ptype(c) in (2, 3) and 'gather' not in _pdict(c)
               for c in children)


# ---------------------------------------------------------------------------
# Records of the equation database.

def record_type():
    r = rng()
    kind = pick([(12, 'kind'), (1, 'unicode'), (1, 'hstr'), (1, 'other'), (1, 'none'),
                 (1, 'junk')]) if bad() or chance(0.1) else 'kind'
    name = r.choice(KINDS)
    if kind == 'kind':
        return name
    if kind == 'unicode':
        return unicode(name)
    if kind == 'hstr':
        return hostile_string(name)
    if kind == 'other':
        return r.choice(['Variable', 'xmlx', '', u'\u20ac', 'literal\x00', '\xff'])
    if kind == 'none':
        return None
    return junk(2)


def literal_value():
    r = rng()
    kind = pick([(4, 'quoted'), (2, 'wild'), (1, 'short'), (2, 'text'), (1, 'odd')])
    if kind == 'quoted':
        return '"%s"' % r.choice(['2', 'x', '&lt;', '&#x2212;', '?', '&amp;lt;', ''])
    if kind == 'wild':
        return r.choice(WILDCARDS + (u'?', hostile_string('?')))
    if kind == 'short':
        return r.choice(['', 'x', 'ab', u'\u20ac', '?'])
    if kind == 'text':
        return text()
    return r.choice([5, None, ['"', 'x', '"'], ('"', '&lt;', '"'), hostile('"x"'),
                     HSeq(MISSING), bytearray('"x"'), buffer('"y"'), junk(2)])


def attribute_records():
    r = rng()
    records = []
    for _ in range(r.randrange(0, 3)):
        a = {}
        if not bad():
            a['name'] = r.choice(['mathvariant', u'dir', 'x'])
        elif chance(0.5):
            a['name'] = junk(2)
        if not bad():
            a['value'] = r.choice(['normal', '&lt;&gt;', u'\u20ac&amp;', '&#65;'])
        elif chance(0.5):
            a['value'] = junk(2)
        records.append(mapping(a))
    if bad():
        return r.choice([None, 5, tuple(records), hostile_iter(records), hostile(records),
                         HList(records), {'name': 'x'}, 'ab', records * 50])
    return register('lists', records)


def mapping(d):
    """`d`, or a dict subclass or hostile object standing for it."""
    register('dicts', d)
    if not bad():
        return d
    kind = rng().randrange(3)
    if kind == 0:
        return HDict(d)
    if kind == 1:
        return hostile(d)
    return rng().choice([None, 5, [d], 'expression', junk(2)])


def expression_record(depth):
    r = rng()
    ex = {}
    kind = record_type()
    if not bad() or chance(0.5):
        ex['type'] = kind
    name = kind if isinstance(kind, basestring) else ''
    if not bad() or chance(0.3):
        if name == 'literal':
            ex['value'] = literal_value()
        elif name == 'categories':
            ex['value'] = r.choice([['fraction'], ('sum',), [], junk(2)])
        else:
            ex['value'] = r.choice(['x', 'mi', 'mfrac', u'\u20ac', '']) if not bad() else junk(2)
    if name == 'xml' or bad():
        if not bad() or chance(0.5):
            ex['attributes'] = attribute_records()
        if not bad() or chance(0.5):
            ex['children'] = expression_list(depth + 1)
    return mapping(ex)


def expression_list(depth):
    r = rng()
    if depth > 4 or (depth > 1 and chance(0.4)):
        entries = []
    else:
        entries = [expression_entry(depth) for _ in range(r.randrange(0, 4))]
    if chance(0.01):
        entries = entries + [{'expression': {'type': None}}] * r.choice([1000, 20000])
    if chance(0.03):
        entries.append(deep_xml(r.choice([50, 400, 990, 1100, 3000])))
    register('lists', entries)
    if bad():
        return r.choice([None, 5, tuple(entries), hostile_iter(entries), hostile(entries),
                         HList(entries), set(), {'expression': None}, 'xml', entries[::-1] * 2])
    return entries


def deep_xml(depth):
    inner = []
    for _ in range(depth):
        inner = [{'expression': {'type': 'xml', 'value': 'mrow', 'attributes': [],
                                 'children': inner}}]
    return inner[0]


def odd_key():
    return stable_key(junk(3)) if chance(0.5) else 'extra'


def expression_entry(depth):
    if bad() and chance(0.3):
        return junk(2)
    entry = {}
    if not bad() or chance(0.5):
        entry['expression'] = expression_record(depth)
    if bad():
        entry[odd_key()] = junk(3)
    return mapping(entry)


def database_record():
    r = rng()
    record = {}
    if not bad() or chance(0.4):
        record['expressions'] = expression_list(0)
    if not bad() or chance(0.4):
        record['variable'] = mapping({'value': r.choice(['fraction', u'\u20ac', None])
                                      if not bad() else junk(2)} if not bad() or chance(0.5)
                                     else {})
    if chance(0.6) or bad():
        record['categories'] = mapping({'value': r.choice([['power'], [], junk(2)])}
                                       if not bad() or chance(0.5) else {'other': 1})
    if not bad() or chance(0.4):
        record['output'] = r.choice([u'$1 over $2', 'ascii', 5, u'\u20ac'])\
            if not bad() else r.choice([text(), junk(2), hostile(u'x'), '\xff\xfe'])
    if bad():
        record[odd_key()] = junk(3)
    return record


# ---------------------------------------------------------------------------
# Mutations and re-entry: what callbacks do to the call's world.

def _one(seq):
    return seq[rng().randrange(len(seq))] if seq else None


MODULE_GLOBALS = [(database, '_convertExpressions'), (database, 'htmlParser'),
                  (database, 'WILDCARD_TOKENS'), (parser, '_testMatch')]


def mutate():
    c = CASE
    if c is None or c.depth > MAX_DEPTH:
        return
    r = c.rng
    action = pick([(3, 'clear_list'), (2, 'trim_list'), (2, 'junk_into_list'), (2, 'clear_dict'),
                   (2, 'pop_dict'), (2, 'set_dict'), (3, 'clear_keywords'),
                   (3, 'empty_children'), (3, 'detach'), (2, 'add_leaf'), (1, 'move'),
                   (1, 'replace'), (2, 'set_word'), (2, 'rewrite_result'), (3, 'drop'),
                   (1, 'rebind_global'), (0.5, 'builtin_global'), (0.3, 'collect'),
                   (1, 'reenter'), (1, 'class_swap'), (0.5, 'unescape_attr'),
                   (3, 'raw_child_list'), (1, 'remove_child'), (1, 'odd_tree_call'),
                   (0 if 'dict-swap' in EXCLUDED else 2, 'replace_dict')])
    c.depth += 1
    try:
        _mutate(c, r, action)
    except Exhausted:
        raise
    except Exception:
        pass
    finally:
        c.depth -= 1


def _mutate(c, r, action):
    if action == 'clear_list':
        lst = _one(c.lists)
        if lst is not None:
            del lst[:]
    elif action == 'trim_list':
        lst = _one(c.lists)
        if lst:
            del lst[r.randrange(len(lst)):]
    elif action == 'junk_into_list':
        lst = _one(c.lists)
        if lst is not None and (c.raw_inserts or not any(lst is PatternTree.getChildren(n)
                                                          for n in c.nodes)):
            lst.insert(r.randrange(len(lst) + 1), junk(3) if c.raw_inserts else 'junk')
    elif action == 'clear_dict':
        d = _one(c.dicts)
        if d is not None:
            d.clear()
    elif action == 'pop_dict':
        d = _one(c.dicts)
        if d:
            d.pop(r.choice(list(d.keys())), None)
    elif action == 'set_dict':
        d = _one(c.dicts)
        if d is not None:
            d[r.choice(['expression', 'type', 'value', 'attributes', 'children', 'name',
                        'expressions', 'variable', 'output', 'categories'])] = junk(3)
    elif action == 'clear_keywords':
        if c.keywords is not None:
            c.keywords.clear()
    elif action == 'empty_children':
        node = _one(c.nodes)
        if node is not None:
            del PatternTree.getChildren(node)[:]
    elif action == 'detach':
        node = _one(c.nodes)
        if node is not None:
            PatternTree.detach(node)
    elif action == 'add_leaf':
        node = _one(c.nodes)
        if node is not None:
            PatternTree(r.choice(['x', 'mi']), node).type = r.choice([0, 2, 3])
    elif action == 'move':
        a, b = _one(c.nodes), _one(c.nodes)
        if a is not None and b is not None and c.raw_inserts:
            PatternTree.addChild(a, b)
    elif action == 'replace':
        node = _one(c.nodes)
        if node is not None and isinstance(pparent(node), PatternTree):
            PatternTree.replaceChild(pparent(node), PatternTree('r'), node)
    elif action == 'set_word':
        node = _one(c.nodes)
        if node is not None:
            decorate(node)
    elif action == 'rewrite_result':
        result = _one(c.results)
        if result is not None:
            rewrite_result(result)
    elif action == 'drop':
        # The driver lets go of everything it holds: what only the call
        # still uses lives on the call's own references.
        c.nodes, c.lists, c.dicts, c.results = [], [], [], []
    elif action == 'rebind_global':
        module, name = r.choice(MODULE_GLOBALS)
        module.__dict__[name] = r.choice([junk(3), hostile(MISSING), None,
                                          hostile_function(name), original(module, name)])
    elif action == 'builtin_global':
        module, name = r.choice(MODULE_GLOBALS)
        module.__dict__.pop(name, None)
        if chance(0.5):
            setattr(__builtin__, name, r.choice([original(module, name), junk(3)]))
    elif action == 'collect':
        gc.collect()
    elif action == 'reenter':
        reenter()
    elif action == 'class_swap':
        node = _one(c.nodes)
        if node is not None and type(node) in (HNode, HNodeB):
            node.__class__ = HNodeB if type(node) is HNode else HNode
    elif action == 'unescape_attr':
        database.htmlParser.__dict__['unescape'] = hostile_function('unescape')
    elif action == 'replace_dict':
        node = _one(c.nodes)
        if node is not None:
            replace_dict(node)
    elif action == 'raw_child_list':
        # List operations past the node's methods: parent links and index
        # hints go stale. Nodes put in twice or moved in raw could make the
        # walk cycle, so only when its steps run Python code.
        node = _one(c.nodes)
        if node is None:
            return
        kids = PatternTree.getChildren(node)
        kind = r.randrange(6 if c.raw_inserts else 3)
        if kind == 0:
            kids.reverse()
        elif kind == 1 and kids:
            del kids[r.randrange(len(kids))]
        elif kind == 2:
            kids.insert(r.randrange(len(kids) + 1), r.choice(['junk', None, 5]))
        elif kind == 3 and kids:
            kids.insert(r.randrange(len(kids) + 1), r.choice(kids))
        elif kind == 4:
            kids.insert(r.randrange(len(kids) + 1), PatternTree('raw'))
        elif kind == 5:
            other = _one(c.nodes)
            if other is not None:
                kids.append(other)
    elif action == 'remove_child':
        node, other = _one(c.nodes), _one(c.nodes)
        if node is not None:
            PatternTree.removeChild(node, other if other is not None and chance(0.5)
                                    else _one(PatternTree.getChildren(node)))
    elif action == 'odd_tree_call':
        node = _one(c.nodes)
        if node is not None:
            kids = PatternTree.getChildren(node)
            if chance(0.5):
                PatternTree.addChild(node, junk(3))
            else:
                PatternTree.replaceChild(node, r.choice([junk(3), node]), _one(kids))


def original(module, name):
    """The global as loaded; for _testMatch the bounded wrapper, when the
    case runs transform through it."""
    return SAVED.get((module, name, 'wrapper'), SAVED[(module, name)])


def reenter():
    """Calls one of the module functions from inside a callback."""
    c = CASE
    if c is None or c.depth > MAX_DEPTH:
        return
    r = c.rng
    c.depth += 1
    try:
        target = r.choice(['_testMatch', '_transformNode', '_convertExpressions',
                           'convertToPatternTree'])
        node, other = _one(c.nodes), _one(c.nodes)
        if target == '_testMatch':
            FUNCTIONS[target](node, other if other is not None else PatternTree('p'))
        elif target == '_transformNode':
            FUNCTIONS[target](node, other)
        elif target == '_convertExpressions':
            FUNCTIONS[target](node, _one(c.lists) or [])
        else:
            FUNCTIONS[target]({'expressions': _one(c.lists) or [],
                                           'variable': {'value': 'v'}, 'output': u'o'})
    except Exhausted:
        raise
    except Exception:
        pass
    finally:
        c.depth -= 1


# ---------------------------------------------------------------------------
# Calls: the argument binding of each case.

def bind(name, values):
    """Positional and keyword arguments for `values` of the parameters of
    function `name`, mostly a valid binding. Returns (args, kwargs or None)."""
    r = rng()
    names = PARAMETERS[name]
    mode = pick([(10, 'positional'), (3, 'keywords'), (1, 'unicode'), (1, 'subclass')]) \
        if not bad() else pick([(4, 'positional'), (2, 'keywords'), (2, 'broken')])
    if mode == 'positional':
        return tuple(values), None
    split = r.randrange(0, len(values) + 1)
    args = tuple(values[:split])
    kwargs = (HDict if chance(0.1) else dict)()
    for key, value in zip(names[split:], values[split:]):
        if mode == 'unicode':
            key = unicode(key)
        elif mode == 'subclass':
            key = hostile_string(key)
        kwargs[key] = value
    if mode == 'broken':
        kind = r.randrange(9)
        if kind == 0 and kwargs:
            kwargs.pop(r.choice(list(kwargs.keys())))
        elif kind == 1:
            kwargs[r.choice([u'p\xe9ttern', u'\udc80', 'nonesuch', u'\u20ac'])] = junk(3)
        elif kind == 2:
            kwargs[names[0]] = junk(3)
        elif kind == 3:
            kwargs[r.choice([5, 2 ** 70, (1,), hostile(MISSING)])] = 1
        elif kind == 4:
            # A key whose hash equals that of a parameter name, so that the
            # lookup of the name runs its __eq__.
            key = hostile(MISSING)
            key.__dict__['_h'] = hash(r.choice(names))
            kwargs[key] = junk(3)
        elif kind == 5:
            args = args + tuple(junk(3) for _ in range(r.randrange(1, 3)))
        elif kind == 6:
            args = args[:-1]
        elif kind == 7:
            args = tuple(values) + (junk(3),)
        else:
            kwargs[hostile_string(r.choice(names))] = junk(3)
    register('dicts', kwargs)
    CASE.keywords = kwargs
    return args, kwargs


def scenario_database(c):
    if chance(0.5):
        record = database_record()
        if chance(0.1):
            # The record owns everything; a callback may clear it.
            c.dicts.append(record)
        return 'convertToPatternTree', (mapping(record) if bad() else record,), None
    tree = pick([(8, 'node'), (1, 'none'), (1, 'junk')]) if bad() else 'node'
    tree = {'node': lambda: new_node(node_class(), 'root', None, 0), 'none': lambda: None,
            'junk': lambda: junk(2)}[tree]()
    args, kwargs = bind('_convertExpressions', [tree, expression_list(0)])
    return '_convertExpressions', args, kwargs


def pick_start(nodes):
    r = rng()
    if bad():
        return pick([(3, r.choice(nodes)), (1, None), (1, hostile(MISSING)), (1, junk(2))])
    return r.choice(nodes)


def scenario_parser(c):
    r = c.rng
    root, nodes = expression_tree(r.choice([1, 3, 8, 20, 60]))
    start = pick_start(nodes)
    pattern = pattern_for(start) if not bad() else r.choice([pattern_for(start), None,
                                                            hostile(MISSING), junk(2)])
    if chance(0.3):
        # A pattern made by the database module from a well-formed record.
        try:
            saved_level, c.bad = c.bad, 0.0
            pattern = database.convertToPatternTree(database_record())
        except Exception:
            pass
        finally:
            c.bad = saved_level
    target = pick([(1, '_testMatch'), (1, '_transformNode'), (2, 'transform')])
    if target == 'transform':
        flag = pick([(4, None), (3, []), (2, [False]), (1, 'odd')])
        if flag == 'odd':
            flag = r.choice([HList([1]), (), hostile([]), {}, bytearray(), array.array('b'),
                             junk(2)])
        tree = root if chance(0.7) else start
        if not isinstance(pattern, PatternTree) or not walk_is_bounded(pattern) or \
                any(type(n) is not PatternTree for n in nodes) or c.level > 0:
            bounded_test_match()
        else:
            c.raw_inserts = False
        values = [tree, pattern, flag]
        if flag is None and chance(0.5):
            values = values[:2]
        args, kwargs = bind('transform', values)
        return 'transform', args, kwargs
    args, kwargs = bind(target, [start, pattern])
    return target, args, kwargs


def bounded_test_match():
    """Replaces parser._testMatch by a wrapper that costs budget, so that a
    transform whose steps run no Python code still ends."""
    real = SAVED[(parser, '_testMatch')]

    def _testMatch(*args, **kwargs):
        if CASE is not None:
            CASE.steps -= 1
            if CASE.steps < 0:
                raise Exhausted('walk steps')
        return real(*args, **kwargs)
    parser._testMatch = _testMatch
    SAVED[(parser, '_testMatch', 'wrapper')] = _testMatch


def scenario_orphan_parent(c):
    """A start node whose parent is owned only by the start's parent link;
    the parent's replaceChild detaches the start, so the parent is freed
    inside the call once the call lets go of it."""
    r = c.rng
    parent = HNode('orphan')
    parent.type = 2
    if chance(0.5):
        grand = HNode('grand')
        PatternTree.addChild(grand, parent)
    start_cls = r.choice([PatternTree, HNode])
    start = start_cls('s', parent)
    start.type = 3
    for _ in range(r.randrange(0, 3)):
        PatternTree('sib', parent).type = 3
    _pdict(parent)['_p'] = {'replaceChild': ['junk', None, 0]} if chance(0.7) else {}
    if start_cls is HNode and chance(0.5):
        node_plans(start)['detach'] = [r.choice(['sane', 'junk', 'release']), HostileError, 0]
    pattern = PatternTree('p')
    child = PatternTree('s')
    child.type = r.choice([3, 0])
    PatternTree.addChild(pattern, child)
    del parent
    target = r.choice(['_transformNode', 'transform'])
    if target == 'transform':
        bounded_test_match()
        values = [start, pattern, []]
    else:
        values = [start, pattern]
    kwargs = dict(zip(PARAMETERS[target], values))
    del start, pattern, child, values
    c.keywords = kwargs
    note('orphan parent via %s' % target)
    return target, (), kwargs


def scenario_emptied_children(c):
    """Pattern children that empty the list being walked, or the start's
    parent's list, from inside gather or isMatch."""
    r = c.rng
    root, nodes = expression_tree(r.choice([4, 10]))
    start = r.choice(nodes[1:] or nodes)
    pattern = pattern_for(start)
    kids = PatternTree.getChildren(pattern)
    for _ in range(r.randrange(1, 4)):
        hostile_kid = HNode('k')
        hostile_kid.type = r.choice([0, 3, 4])
        kids.append(hostile_kid)
    victim = r.choice([kids, PatternTree.getChildren(pparent(start))
                       if isinstance(pparent(start), PatternTree) else kids])

    def emptying(*args):
        tick()
        del victim[r.randrange(0, len(victim) + 1):]
        if chance(0.3):
            gc.collect()
        return duck_answer(method, args)
    method = r.choice(['gather', 'isMatch'])
    for kid in kids:
        if isinstance(kid, HNode) and chance(0.7):
            _pdict(kid)[method] = emptying
    target = '_transformNode' if method == 'gather' else r.choice(['_testMatch', 'transform'])
    if target == 'transform':
        bounded_test_match()
        values = [root, pattern, None]
    else:
        values = [start, pattern]
    del kids, nodes, root, start, pattern
    c.nodes = []
    note('emptied children via %s' % method)
    args, kwargs = bind(target, values)
    return target, args, kwargs


def scenario_cleared_keywords(c):
    """Every argument owned only by the caller's keyword dict, which a
    callback clears during the call."""
    r = c.rng
    target = r.choice(['_convertExpressions', '_testMatch', '_transformNode', 'transform'])
    if target == '_convertExpressions':
        entries = [{'expression': {'type': 'xml', 'value': 'mi', 'attributes': [],
                                   'children': []}},
                   {'expression': {'type': 'literal', 'value': '"x"'}}]
        values = [PatternTree('root'), clearing_iter(entries)]
    else:
        root, nodes = expression_tree(6)
        start = r.choice(nodes)
        pattern = pattern_for(start)
        kid = HNode('k')
        kid.type = 0
        _pdict(kid)['gather'] = clearing_gather
        _pdict(kid)['isMatch'] = clearing_match
        PatternTree.getChildren(pattern).insert(0, kid)
        values = [start if target != 'transform' else root, pattern]
        if target == 'transform':
            bounded_test_match()
            values.append([])
        del root, nodes, start, pattern, kid
        c.nodes = []
    kwargs = dict(zip(PARAMETERS[target], values))
    del values
    c.keywords = kwargs
    note('cleared keywords via %s' % target)
    return target, (), kwargs


def clear_keywords():
    tick()
    if CASE is not None and CASE.keywords is not None:
        CASE.keywords.clear()
    if chance(0.3):
        gc.collect()


def clearing_gather(node):
    clear_keywords()
    return gather_result(node)


def clearing_match(node):
    clear_keywords()
    return match_result(True, None)


def clearing_iter(entries):
    for entry in entries:
        clear_keywords()
        yield entry


def scenario_dropped_record(c):
    """A record whose every part only the record owns; its own callbacks
    clear it during the conversion."""
    record = HDict()
    record['expressions'] = [{'expression': {'type': 'xml', 'value': 'mi', 'attributes': [
        {'name': 'a', 'value': HSeq('&lt;')}], 'children': [
        {'expression': {'type': 'literal', 'value': HSeq('"x"')}}]}}]
    record['variable'] = HDict({'value': hostile('v')})
    record['categories'] = HDict({'value': ['c']})
    record['output'] = hostile(u'out')
    c.dicts = [record]
    c.lists = []
    c.bad = max(c.bad, 0.5)
    note('dropped record')
    return 'convertToPatternTree', (record,), None


SCENARIOS = [(30, scenario_database), (40, scenario_parser), (4, scenario_orphan_parent),
             (4, scenario_emptied_children), (4, scenario_cleared_keywords),
             (2, scenario_dropped_record)]


# ---------------------------------------------------------------------------
# Running one case.

SAVED = {}


def save_globals():
    for module, name in MODULE_GLOBALS:
        SAVED[(module, name)] = module.__dict__[name]
    SAVED['tokens'] = list(database.WILDCARD_TOKENS)
    SAVED['builtins'] = set(vars(__builtin__))


def restore_globals():
    for module, name in MODULE_GLOBALS:
        if module.__dict__.get(name, MISSING) is not SAVED[(module, name)]:
            module.__dict__[name] = SAVED[(module, name)]
    SAVED.pop((parser, '_testMatch', 'wrapper'), None)
    if database.WILDCARD_TOKENS != SAVED['tokens']:
        database.WILDCARD_TOKENS[:] = SAVED['tokens']
    database.htmlParser.__dict__.pop('unescape', None)
    for name in set(vars(__builtin__)) - SAVED['builtins']:
        delattr(__builtin__, name)


class Outcome(object):
    def __init__(self, name, failure=None, detail=None, target='-'):
        self.name, self.failure, self.detail, self.target = name, failure, detail, target


def check_result(target, result):
    if target == '_convertExpressions' and result is not None:
        return 'returned %s, not None' % type(result).__name__
    if target == '_testMatch' and result is not True and result is not False:
        return 'returned %s, not a bool' % type(result).__name__
    if target in ('convertToPatternTree', '_transformNode') and type(result) is not PatternTree:
        return 'returned %s, not a PatternTree' % type(result).__name__
    return None


def run_case(seed, index, verbose=False):
    global CASE
    c = CASE = Case(seed, index)
    outcome = None
    try:
        try:
            scenario = pick(SCENARIOS)
            target, args, kwargs = scenario(c)
        except Exception:
            return Outcome('driver-error', 'driver error while building the case',
                           traceback.format_exc())
        if verbose:
            describe(c, scenario, target, args, kwargs)
        function = FUNCTIONS[target]
        c.building = False
        try:
            if kwargs is None:
                result = function(*args)
            else:
                result = function(*args, **kwargs)
        except (KeyboardInterrupt, SystemExit):
            raise
        except BaseException as error:
            name = type(error).__name__
            detail = traceback.format_exc() if verbose else None
            del error
            if name == 'SystemError':
                outcome = Outcome(name, 'SystemError from %s' % target,
                                  detail or traceback.format_exc())
            else:
                outcome = Outcome(name, None, detail)
        else:
            try:
                pending = _pending_error()
            except BaseException:
                outcome = Outcome('ok', '%s returned a result with an exception pending' % target,
                                  traceback.format_exc())
            else:
                problem = check_result(target, result) if not pending else 'error indicator set'
                outcome = Outcome('ok', problem and '%s %s' % (target, problem))
            del result
        del args, kwargs
        outcome.target = target
        return outcome
    finally:
        CASE = None
        c.nodes = c.lists = c.dicts = c.results = c.weakrefs = None
        c.keywords = None
        restore_globals()
        sys.exc_clear()


def safe_repr(obj, limit=300):
    try:
        text = repr(obj)
    except BaseException as error:
        text = '<unrepresentable %s: %s>' % (type(obj).__name__, type(error).__name__)
    return text if len(text) <= limit else text[:limit] + '...'


def describe(c, scenario, target, args, kwargs):
    print('case %d of seed %d: level %d, %s -> %s' % (c.index, c.seed, c.level,
                                                     scenario.__name__, target))
    saved, c.budget = c.budget, 10 ** 9
    global CASE
    CASE = None
    try:
        for i, value in enumerate(args):
            print('  arg %d: %s' % (i, safe_repr(value)))
        for key, value in (kwargs or {}).items():
            print('  keyword %s: %s' % (safe_repr(key, 60), safe_repr(value)))
    finally:
        CASE = c
        c.budget = saved
    for line in c.notes:
        print('  note: %s' % line)


# ---------------------------------------------------------------------------
# Leak measurements.

def measure():
    for _ in range(3):
        gc.collect()
    sys.exc_clear()
    refs = sys.gettotalrefcount() if DEBUG_INTERPRETER else 0
    return refs, liveNodes(), len(gc.garbage)


def growth(run, runs):
    """The growth of (total refcount, liveNodes) over `runs` calls of
    `run`, net of what the samples themselves keep alive."""
    refs, nodes, sample = [], [], None
    done = -3
    while done < runs:
        # Samples without a run in between give what a sample costs once
        # the previous sample is being replaced.
        if done >= 0:
            run()
        sample = measure()
        refs.append(sample[0])
        nodes.append(sample[1])
        done += 1
    bias = refs[2] - refs[1]
    return refs[-1] - refs[2] - bias * runs, nodes[-1] - nodes[2]


def case_growth(seed, index, runs=3):
    """The growth over `runs` repeats of a case after one warm-up run."""
    run_case(seed, index)
    return growth(lambda: run_case(seed, index), runs)


# ---------------------------------------------------------------------------
# The worker: runs cases and reports each on its standard output.

class Reporter(object):
    def __init__(self, fd):
        self.fd = fd

    def send(self, *fields):
        line = '\t'.join(str(f).replace('\t', ' ').replace('\n', '\\n') for f in fields) + '\n'
        if self.fd is None:
            return
        while line:
            written = os.write(self.fd, line)
            line = line[written:]


def report_channel():
    """The worker's standard output, taken for its reports; whatever else
    writes there goes to standard error instead. Binary, so that Windows
    leaves the line ends as they are."""
    fd = os.dup(1)
    os.dup2(2, 1)
    if sys.platform == 'win32':
        import msvcrt
        msvcrt.setmode(fd, os.O_BINARY)
    return fd


def run_worker(options):
    report = Reporter(report_channel())
    deadline = time.time() + options.time_limit if options.time_limit else None
    start, stop = options.start, options.start + options.cases
    leak_check = options.leak_check
    batch = options.batch
    index = start
    while index < stop:
        if deadline is not None and time.time() > deadline:
            break
        indices = range(index, min(stop, index + batch))
        index = indices[-1] + 1
        base = measure()
        for i in indices:
            report.send('B', i)
            outcome = run_case(options.seed, i)
            report.send('E', i, outcome.name, outcome.target)
            if outcome.failure:
                report.send('F', i, outcome.failure, outcome.detail or '')
        after = measure()
        if after[2]:
            report.send('F', indices[0], 'uncollectable garbage after cases %d-%d: %d objects'
                        % (indices[0], indices[-1], after[2]), safe_repr(gc.garbage[:5]))
            del gc.garbage[:]
            after = measure()
        if after[1] != base[1]:
            blame_nodes(report, options.seed, indices)
        if leak_check and DEBUG_INTERPRETER:
            # The same cases again, now that the first run has warmed every
            # cache; a growth counts when a third run confirms it.
            def rerun():
                for i in indices:
                    report.send('R', i)
                    run_case(options.seed, i)
            refs = growth(rerun, 1)[0]
            if refs > 0:
                refs = growth(rerun, 1)[0]
                if refs > 0:
                    blame_refs(report, options.seed, indices, refs)
    report.send('D')
    return 0


def blame_nodes(report, seed, indices):
    found = False
    for i in indices:
        before = measure()
        report.send('R', i)
        run_case(seed, i)
        after = measure()
        if after[1] != before[1]:
            report.send('F', i, 'liveNodes() changed by %+d over the case' % (after[1] - before[1]),
                        '')
            found = True
    if not found:
        report.send('F', indices[0], 'liveNodes() changed over cases %d-%d, no single case'
                    % (indices[0], indices[-1]), '')


def blame_refs(report, seed, indices, growth):
    found = False
    for i in indices:
        report.send('R', i)
        refs, nodes = case_growth(seed, i)
        if refs > 0:
            report.send('F', i, 'total refcount grew by %d over 3 runs of the case' % refs, '')
            found = True
    if not found:
        report.send('F', indices[0], 'total refcount grew by %d over cases %d-%d, no single case'
                    % (growth, indices[0], indices[-1]), '')


# ---------------------------------------------------------------------------
# The supervisor: starts workers, attributes crashes and hangs, sums up.

def rss_bytes(pid):
    if sys.platform == 'win32':
        return windows_rss_bytes(pid)
    try:
        with open('/proc/%d/statm' % pid) as statm:
            return int(statm.read().split()[1]) * os.sysconf('SC_PAGE_SIZE')
    except (IOError, OSError, ValueError, IndexError):
        return 0


def windows_rss_bytes(pid):
    from ctypes import wintypes

    class Counters(ctypes.Structure):
        _fields_ = [('cb', wintypes.DWORD), ('PageFaultCount', wintypes.DWORD),
                    ('PeakWorkingSetSize', ctypes.c_size_t), ('WorkingSetSize', ctypes.c_size_t)] \
            + [(name, ctypes.c_size_t) for name in (
                'QuotaPeakPagedPoolUsage', 'QuotaPagedPoolUsage', 'QuotaPeakNonPagedPoolUsage',
                'QuotaNonPagedPoolUsage', 'PagefileUsage', 'PeakPagefileUsage')]
    kernel32 = ctypes.windll.kernel32
    kernel32.OpenProcess.restype = wintypes.HANDLE
    handle = kernel32.OpenProcess(0x0410, False, pid)  # query information, read memory
    if not handle:
        return 0
    counters = Counters()
    counters.cb = ctypes.sizeof(counters)
    try:
        if not ctypes.windll.psapi.GetProcessMemoryInfo(wintypes.HANDLE(handle),
                                                        ctypes.byref(counters), counters.cb):
            return 0
        return counters.WorkingSetSize
    finally:
        kernel32.CloseHandle(wintypes.HANDLE(handle))


def read_reports(stream, chunks):
    """Hands the worker's reports to the supervisor's loop as they come, and
    '' at their end (a thread: Windows cannot wait on a pipe with select)."""
    while True:
        chunk = os.read(stream.fileno(), 65536)
        chunks.put(chunk)
        if not chunk:
            return


def describe_status(status):
    if status < 0:
        try:
            name = [n for n in dir(signal) if n.startswith('SIG') and not n.startswith('SIG_')
                    and getattr(signal, n) == -status][0]
        except IndexError:
            name = 'signal %d' % -status
        return 'killed by %s' % name
    return 'exit status %d' % status


def supervise(options):
    started = time.time()
    deadline = started + options.time_limit if options.time_limit else None
    counts = {}
    targets = {}
    failures = []
    ran = 0
    index, stop = options.start, options.start + options.cases
    me = os.path.abspath(__file__)

    def fail(i, text, detail=''):
        failures.append((i, text))
        print('FAIL seed=%d case=%d: %s' % (options.seed, i, text))
        if detail:
            print('  ' + detail.replace('\\n', '\n  ').rstrip())
        path = os.environ.get('PYTHONPATH')
        script = os.path.relpath(me)
        if script.startswith(os.pardir):
            script = me
        print('  reproduce: %s%s -B %s --seed %d --case %d%s'
              % ('PYTHONPATH=%s ' % path if path else '', sys.executable, script, options.seed, i,
                 ''.join(' --exclude %s' % name for name in options.exclude)))
        sys.stdout.flush()

    while index < stop and len(failures) < options.max_failures:
        remaining = None
        if deadline is not None:
            remaining = deadline - time.time()
            if remaining <= 0:
                break
        command = [sys.executable, '-B', me, '--worker',
                   '--seed', str(options.seed), '--start', str(index), '--cases', str(stop - index),
                   '--batch', str(options.batch),
                   '--leak-check' if options.leak_check else '--no-leak-check']
        for name in options.exclude:
            command += ['--exclude', name]
        if remaining is not None:
            command += ['--time-limit', '%.3f' % remaining]
        worker = subprocess.Popen(command, stdout=subprocess.PIPE)
        chunks = Queue.Queue()
        reader = threading.Thread(target=read_reports, args=(worker.stdout, chunks))
        reader.daemon = True
        reader.start()
        current = None
        done = False
        buffered = ''
        last = time.time()
        while True:
            try:
                chunk = chunks.get(timeout=1.0)
            except Queue.Empty:
                chunk = None
            if chunk is not None:
                if not chunk:
                    break
                buffered += chunk
                lines = buffered.split('\n')
                buffered = lines.pop()
                for line in lines:
                    fields = line.split('\t')
                    last = time.time()
                    if fields[0] in ('B', 'R'):
                        current = int(fields[1])
                    elif fields[0] == 'E':
                        i = int(fields[1])
                        counts[fields[2]] = counts.get(fields[2], 0) + 1
                        target = fields[3] if len(fields) > 3 else '-'
                        per = targets.setdefault(target, {})
                        per[fields[2]] = per.get(fields[2], 0) + 1
                        ran += 1
                        index = i + 1
                    elif fields[0] == 'F':
                        fail(int(fields[1]), fields[2], fields[3] if len(fields) > 3 else '')
                    elif fields[0] == 'D':
                        done = True
                        current = None
                continue
            if time.time() - last > options.case_timeout:
                worker.kill()
                worker.wait()
                fail(current if current is not None else index,
                     'hang: no progress for %d s' % options.case_timeout)
                break
            if rss_bytes(worker.pid) > options.max_memory << 20:
                worker.kill()
                worker.wait()
                fail(current if current is not None else index,
                     'memory: worker above %d MiB' % options.max_memory)
                break
        status = worker.wait()
        reader.join()
        worker.stdout.close()
        if failures and failures[-1][1].startswith(('hang', 'memory')) and not done:
            # A repeat run of a case already counted may be the one stuck.
            index = max(index, (current if current is not None else index) + 1)
            continue
        if done and status == 0:
            if deadline is not None or index >= stop:
                break
            continue
        crashed = current if current is not None else index
        fail(crashed, 'crash: worker %s' % describe_status(status))
        index = max(index, crashed + 1)

    elapsed = time.time() - started

    def listing(table):
        return ' '.join('%s=%d' % item for item in sorted(table.items(),
                                                          key=lambda kv: (-kv[1], kv[0])))
    exceptions = listing(counts)
    for target in sorted(targets):
        print('  %s: %d cases, %s' % (target, sum(targets[target].values()),
                                      listing(targets[target])))
    print('hostile: seed=%d cases=%d ran=%d time=%.1fs failures=%d build=%s%s outcomes: %s'
          % (options.seed, options.cases, ran, elapsed, len(failures),
             'debug' if DEBUG_INTERPRETER else 'release',
             ''.join(' exclude=%s' % name for name in options.exclude), exceptions))
    return 1 if failures else 0


def run_single(options):
    outcome = run_case(options.seed, options.case, verbose=True)
    print('outcome: %s' % outcome.name)
    if outcome.detail:
        print(outcome.detail.rstrip())
    status = 0
    if outcome.failure:
        print('FAIL: %s' % outcome.failure)
        status = 1
    refs, nodes = case_growth(options.seed, options.case)
    print('growth over 3 repeats: liveNodes %+d%s' % (
        nodes, ', total refcount %+d' % refs if DEBUG_INTERPRETER else ''))
    if nodes or refs > 0:
        print('FAIL: leak')
        status = 1
    return status


def main(argv=None):
    arguments = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    arguments.add_argument('--seed', type=int, default=1)
    arguments.add_argument('--cases', type=int, default=1000)
    arguments.add_argument('--time-limit', type=float, default=None,
                           help='stop starting cases after this many seconds')
    arguments.add_argument('--case', type=int, default=None,
                           help='run only this case, in this process, and describe it')
    arguments.add_argument('--start', type=int, default=0, help='index of the first case')
    arguments.add_argument('--batch', type=int, default=100,
                           help='cases between two leak measurements')
    arguments.add_argument('--leak-check', dest='leak_check', action='store_true',
                           default=DEBUG_INTERPRETER)
    arguments.add_argument('--no-leak-check', dest='leak_check', action='store_false')
    arguments.add_argument('--case-timeout', type=int, default=120,
                           help='seconds without progress that count as a hang')
    arguments.add_argument('--max-memory', type=int, default=6144,
                           help='MiB of worker memory that count as a runaway case')
    arguments.add_argument('--max-failures', type=int, default=20)
    arguments.add_argument('--exclude', action='append', default=[], choices=sorted(ATTACKS),
                           help='leave out an attack: ' + '; '.join(
                               '%s: %s' % item for item in sorted(ATTACKS.items())))
    arguments.add_argument('--worker', action='store_true', help=argparse.SUPPRESS)
    options = arguments.parse_args(argv)

    # Warnings become exceptions: more failure paths, and no registry that
    # grows with every new message.
    warnings.simplefilter('error')
    EXCLUDED.update(options.exclude)
    save_globals()
    if options.case is not None or options.worker:
        # The collector runs only where a case or a batch boundary calls it:
        # run at moments that depend on earlier cases, it would make a case
        # behave differently when repeated alone.
        gc.disable()
        gc.collect()
        return run_single(options) if options.case is not None else run_worker(options)
    return supervise(options)


if __name__ == '__main__':
    sys.exit(main())
