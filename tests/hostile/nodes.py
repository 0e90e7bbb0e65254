"""Nodes for the hostile-input driver: subclasses of the pattern tree
classes whose methods (the native method table entries among them) follow
plans, result objects with odd words, and expression trees and patterns of
random shape that often match."""

import gc

from velmora.pattern_tree import GatherResult, MatchResult, PatternTree
from hostile import case
from hostile.case import MISSING, above, bad, called_from_below, chance, pick, register, rng
from hostile.values import (DUCK_METHODS, DroppingMixin, HList, act, hostile, hostile_function,
                            hostile_iter, junk, odd_for)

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


class DNode(DroppingMixin, PatternTree):
    """A node whose comparisons drop what they compare, itself among it."""

    __hash__ = PatternTree.__hash__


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
            case.current().nodes[:] = []
            gc.collect()
        elif kind == 4:
            above.reenter()
    except (ValueError, TypeError):
        pass
    return junk(2)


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


@called_from_below
def match_result(match, next_node):
    kind = pick([(6, 'plain'), (2, 'sub'), (1, 'duck')])
    if kind == 'duck':
        data = hostile(MISSING)
        data.__dict__['match'] = match
        data.__dict__['next'] = next_node
        return data
    result = (MatchResult if kind == 'plain' else HMatch)(match, next_node)
    return register('results', result)


@called_from_below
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


@called_from_below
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
    c = case.current()
    if c is None or c.level == 0:
        return PatternTree
    return pick([(w if cls is PatternTree else w * c.level, cls) for w, cls in NODE_CLASSES])


def new_node(cls, value, parent=None, kind=None):
    node = cls(value) if parent is None else cls(value, parent)
    if kind is not None:
        node.type = kind
    register('nodes', node)
    if chance(0.1):
        register('lists', PatternTree.getChildren(node))
    return node


@called_from_below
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
            above.poison_dict(node, ('getNext', 'disconnect'))
        nodes.append(node)
    if chance(0.05):
        # A long chain, deeper than any recursion limit.
        node = root
        for _ in range(r.choice([100, 1500, 5000])):
            node = PatternTree('mrow', node)
            node.type = 2
        nodes.append(node)
    return root, nodes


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
            above.poison_dict(node)
        else:
            _pdict(node)[r.choice(['gather', 'isMatch', 'getNext'])] = junk(2)
    except (TypeError, OverflowError):
        pass


@called_from_below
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
        above.poison_dict(child, ('gather', 'isMatch'))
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
        above.poison_dict(root, ('getChildren',))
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
