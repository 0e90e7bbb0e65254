"""Values of every kind for the hostile-input driver: junk, hostile objects
whose every protocol follows a plan drawn from the case, strings, iterators,
lists and mappings that misbehave."""

import array
import sys
import weakref

from velmora.pattern_tree import GatherResult, MatchResult, PatternTree
from hostile.case import (MISSING, RAISABLE, above, bad, chance, current, pick, register, rng,
                          tick)

KINDS = ('variable', 'categories', 'xml', 'literal')
WILDCARDS = ('?', '+', '#')


# ---------------------------------------------------------------------------
# Plans: how a hostile object answers one protocol.

def draw_plan():
    c = current()
    level = c.level if c is not None else 0
    sane = (90, 60, 40, 25)[level]
    kind = pick([(sane, 'sane'), (10, 'raise'), (10, 'junk'), (10, 'mutate'), (6, 'flaky'),
                 (2, 'reenter'), (3, 'release')])
    return [kind, rng().choice(RAISABLE), rng().randrange(0, 4)]


def act(plans, name, sane, odd):
    """Answers protocol `name` by its plan: `sane()` computes the honest
    answer, `odd()` an odd one."""
    c = current()
    if c is None or c.building or not tick():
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
        above.mutate()
        return sane()
    if kind == 'flaky':
        plan[2] -= 1
        if plan[2] < 0:
            raise plan[1]('flaky %s' % name)
        return sane()
    if kind == 'reenter':
        above.reenter()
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
    c = current()
    if c is None or len(c.weakrefs) > 50:
        return
    token = c.token

    def on_release(ref):
        # Garbage of an earlier case may be collected during a later one.
        now = current()
        if now is None or now.token is not token:
            return
        try:
            above.mutate()
        except BaseException:
            pass
    c.weakrefs.append(weakref.ref(obj, on_release))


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
        return above.fresh_node(r.choice([0, 1, 2, 3, 4]))
    if kind == 'result':
        return above.odd_result()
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
    and the repeat of one case), else a string. (The keys of attacks that
    collide with a name are strings too.)"""
    if isinstance(key, (HObj, HStrMixin)):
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


# ---------------------------------------------------------------------------
# Comparisons that drop what they compare: before it answers, a comparison of
# these drops what it compares (the tokens of WILDCARD_TOKENS, the value of a
# node or pattern, the node itself: above.drop_compared) and then answers
# NotImplemented, so that the interpreter runs the reflected comparison on
# what was dropped, or lies, or raises.

def compare_dropping(obj, other, name):
    c = current()
    if c is None or c.building or not tick():
        return NotImplemented
    plans = obj.__dict__.setdefault('_p', {})
    plan = plans.get(name)
    if plan is None:
        plan = plans[name] = [pick([(6, 'reflect'), (2, 'lie'), (2, 'raise')]),
                              rng().choice(RAISABLE)]
    above.drop_compared(obj, other)
    if plan[0] == 'reflect':
        return NotImplemented
    if plan[0] == 'lie':
        return chance(0.5)
    raise plan[1]('dropping %s' % name)


class DroppingMixin(object):
    def __eq__(self, other):
        return compare_dropping(self, other, '__eq__')

    def __ne__(self, other):
        return compare_dropping(self, other, '__ne__')


class DStr(DroppingMixin, str):
    __hash__ = str.__hash__


class DUni(DroppingMixin, unicode):
    __hash__ = unicode.__hash__


def fresh_text(text=None):
    """A text that nothing else holds: made anew, never interned, and often
    large enough that the allocator of the system, not the interpreter's,
    gives its memory back, where a read after it is freed shows."""
    if text is None:
        text = rng().choice(['?', '+', '#', 'x', 'mi', '"x"'])
    if chance(0.6):
        text = text + ' ' * rng().choice([600, 700, 900])
    return ''.join(list(text))


def dropping(text=None):
    """A text whose comparisons drop what they compare."""
    text = fresh_text(text)
    return DUni(text) if chance(0.3) else DStr(text)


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
        above.mutate()
    elif r < raise_below:
        raise rng().choice(RAISABLE)(what)
    elif r < reenter_below:
        above.reenter()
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
        return register('lists', [above.pattern_child(1) for _ in range(r.randrange(0, 3))])
    if name == 'isMatch':
        return above.match_result(r.random() < 0.7, args[0] if args and chance(0.3) else None)
    if name == 'gather':
        return above.gather_result(args[0] if args else None)
    if name == 'getNext':
        return None if chance(0.7) else above.fresh_node(0)
    if name == 'unescape':
        return args[0] if args else None
    return None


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
