"""What hostile callbacks do to the world of the call that runs them:
mutations of the lists, mappings, nodes and module globals of the case,
re-entrant calls of the module functions, and instance-dictionary keys whose
comparison replaces the dictionary being searched."""

import __builtin__
import gc
import weakref

import velmora.database as database
import velmora.parser as parser
from velmora.pattern_tree import PatternTree
from hostile.case import (FUNCTIONS, MAX_DEPTH, MISSING, Exhausted, called_from_below, chance,
                          current, pick, rng)
from hostile.nodes import HNode, HNodeB, _pdict, decorate, pparent, pvalue, rewrite_result
from hostile.values import act, fresh_text, hostile, hostile_function, junk

ATTACKS = {
    'dict-swap': 'callbacks that replace an instance dictionary, also while it is searched',
    'dropping-compare': 'comparisons that drop what they compare (the tokens, the value of a'
                        ' node or a pattern, the node itself), then answer NotImplemented, lie'
                        ' or raise',
}
EXCLUDED = set()   # attacks left out by --exclude


# ---------------------------------------------------------------------------
# Instance dictionaries that change while they are searched.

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


@called_from_below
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


# ---------------------------------------------------------------------------
# Mutations and re-entry: what callbacks do to the call's world.

def _one(seq):
    return seq[rng().randrange(len(seq))] if seq else None


MODULE_GLOBALS = [(database, '_convertExpressions'), (database, 'htmlParser'),
                  (database, 'WILDCARD_TOKENS'), (parser, '_testMatch')]
LOADED = dict(((module, name), vars(module)[name]) for module, name in MODULE_GLOBALS)


@called_from_below
def mutate():
    c = current()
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


@called_from_below
def drop_compared(obj, other):
    """What a comparison of `obj` with `other` drops before it answers: the
    tokens of WILDCARD_TOKENS, the value of each node or pattern of the case
    that holds either, the items of the case's mappings that hold either, or
    the node `obj` itself (out of its parent and out of the case). What the
    call under test compares then lives on its own references only."""
    c = current()
    if c is None or 'dropping-compare' in EXCLUDED:
        return
    kind = pick([(3, 'tokens'), (3, 'values'), (1, 'items'), (2, 'self')])
    if kind == 'tokens':
        tokens = vars(database).get('WILDCARD_TOKENS')
        if isinstance(tokens, list):
            tokens[:] = [fresh_text() for _ in range(rng().randrange(0, 2))]
    elif kind == 'values':
        for node in c.nodes:
            if pvalue(node) is other or pvalue(node) is obj:
                PatternTree.__dict__['value'].__set__(node, fresh_text())
    elif kind == 'items':
        for d in c.dicts:
            for key in [k for k, v in d.items() if v is obj or v is other]:
                del d[key]
    elif isinstance(obj, PatternTree):
        PatternTree.detach(obj)
        c.nodes = [node for node in c.nodes if node is not obj]


def original(module, name):
    """The global as loaded; for _testMatch the bounded wrapper, when the
    case runs transform through it."""
    c = current()
    if (module, name) == (parser, '_testMatch') and c.bounded_test_match is not None:
        return c.bounded_test_match
    return LOADED[(module, name)]


@called_from_below
def reenter():
    """Calls one of the module functions from inside a callback."""
    c = current()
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
