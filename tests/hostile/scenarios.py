"""Scenarios: how a case is built from its seed, with the function it calls
and the arguments it binds; besides the random calls of each function, a few
scenarios aim at one danger each (a parent freed during the call, a child
list emptied while it is walked, arguments owned only by the keyword
dictionary, a record that its own callbacks clear)."""

import array
import gc

import velmora.database as database
import velmora.parser as parser
from velmora.pattern_tree import PatternTree
from hostile.attacks import LOADED
from hostile.case import (PARAMETERS, MISSING, Exhausted, HostileError, bad, chance, current,
                          note, pick, register, rng, tick)
from hostile.nodes import (DNode, HNode, _pdict, expression_tree, gather_result, match_result,
                           new_node, node_class, node_plans, pattern_for, pparent, pvalue,
                           walk_is_bounded)
from hostile.records import database_record, expression_list, mapping
from hostile.values import (WILDCARDS, HDict, HList, HSeq, dropping, duck_answer, fresh_text,
                            hostile, hostile_string, junk)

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
    current().keywords = kwargs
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
    real = LOADED[(parser, '_testMatch')]

    def _testMatch(*args, **kwargs):
        c = current()
        if c is not None:
            c.steps -= 1
            if c.steps < 0:
                raise Exhausted('walk steps')
        return real(*args, **kwargs)
    parser._testMatch = _testMatch
    current().bounded_test_match = _testMatch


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
    c = current()
    if c is not None and c.keywords is not None:
        c.keywords.clear()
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


def scenario_dropping_comparisons(c):
    """Comparisons that drop what they compare, then answer NotImplemented
    (the interpreter compares the other side in turn), lie or raise: record
    literals and kinds against tokens that only WILDCARD_TOKENS holds, the
    values of a pattern against node values that only the nodes hold, and
    nodes that drop themselves when compared with None."""
    r = c.rng
    if chance(0.5):
        database.WILDCARD_TOKENS = [r.choice([fresh_text, dropping])(r.choice(WILDCARDS))
                                    for _ in range(r.randrange(1, 4))]
        entries = []
        for _ in range(r.randrange(1, 5)):
            kind = r.choice(['literal', 'literal', 'xml', 'variable'])
            record = {'type': dropping(kind) if chance(0.3) else kind,
                      'value': dropping(r.choice(WILDCARDS + ('"x"', '"&lt;"')))}
            if kind == 'xml':
                record.update(attributes=[], children=[])
            entries.append({'expression': register('dicts', record)})
        note('dropping comparisons of literals and kinds')
        args, kwargs = bind('_convertExpressions', [new_node(PatternTree, 'root', None, 0),
                                                    entries])
        return '_convertExpressions', args, kwargs
    root, nodes = expression_tree(r.choice([3, 8, 20]))
    for node in nodes:
        if isinstance(pvalue(node), str):
            PatternTree.__dict__['value'].__set__(node, fresh_text(pvalue(node)))
    for _ in range(r.randrange(0, 3)):
        parent = r.choice(nodes)
        nodes.append(new_node(DNode, fresh_text(), parent, r.choice([2, 3])))
    start = r.choice(nodes)
    pattern = pattern_for(start)
    for child in [pattern] + list(PatternTree.getChildren(pattern)):
        if isinstance(child, PatternTree) and isinstance(pvalue(child), str) and chance(0.7):
            PatternTree.__dict__['value'].__set__(child, dropping(pvalue(child)))
    target = pick([(1, '_testMatch'), (1, '_transformNode'), (2, 'transform')])
    note('dropping comparisons of values via %s' % target)
    if target == 'transform':
        bounded_test_match()
        args, kwargs = bind(target, [root if chance(0.7) else start, pattern, []])
    else:
        args, kwargs = bind(target, [start, pattern])
    del root, nodes, start, pattern
    return target, args, kwargs


SCENARIOS = [(30, scenario_database), (40, scenario_parser), (4, scenario_orphan_parent),
             (4, scenario_emptied_children), (4, scenario_cleared_keywords),
             (2, scenario_dropped_record), (6, scenario_dropping_comparisons)]
