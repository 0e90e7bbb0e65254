"""Seeded workloads for bench/run.py.

Every workload is made from a fixed seed, so each process (and each
implementation) gets the very same inputs. A workload knows how to

  prepare(impl, count)  make the inputs of `count` operations (untimed),
  warm(impl, state)     run a few operations on inputs of their own (untimed),
  run(impl, state, lo, hi)  run operations lo to hi - 1: the timed or counted
                        part; it returns what the operations gave, which the
                        caller keeps until the timing is over,
  check(impl)           produce a structural result for the equality check,

and how many nodes one operation stands for (`nodes_per_op`), so that the
figures can be given per node.

Operations and their inputs:

  convert-flat    convertToPatternTree on one record whose expressions are
                  variables, categories, literals and wildcards (no XML).
  convert-nested  convertToPatternTree on one record with XML content three
                  to five levels deep, attributes and literals carrying
                  character and entity references ('&lt;', '&#x41;', ...).
                  Records go through json like those of the equation
                  database, so keys and texts are unicode. A pool of 400
                  records is cycled through.
  testmatch       one _testMatch(node, pattern) call; the nodes are the
                  first 5,000 (in pre-order) children of the elements with
                  two or more children of a MathML tree of about 10,000
                  nodes (runs of children), the twelve patterns of
                  DATABASE_RECORDS and EXTRA_RECORDS, in rotation.
  transform-1k    transform(tree, sum pattern, flag) over a MathML tree of
  transform-10k   about 1,000 / 10,000 / 100,000 nodes; the pattern
  transform-100k  (variable, mo '+', variable) matches at 5-10% of the
                  nodes. transform rewrites the tree, so every operation
                  gets a tree of its own, built in prepare().
  nomatch-10k     transform over the 10,000-node tree with the difference
                  pattern (variable, mo U+2212, variable): the trees hold no
                  minus sign, so nothing matches and nothing changes; the
                  operations share one tree.

Expression trees are built the way the reader (reader/tree.py) builds them
from MathML: one node of kind 2 per element (value the tag, `attributes` a dict),
one node of kind 3 for the text of a token element; ASCII texts are byte
strings, other texts unicode, as ElementTree gives them.
"""

import json
import random

from velmora.pattern_tree import PatternTree

VARIABLE, CATEGORIES, XML, LITERAL, WILDCARD = range(5)


# ---------------------------------------------------------------------------
# Pattern records

def _expr(kind, value, **more):
    record = {'type': kind, 'value': value}
    record.update(more)
    return {'expression': record}


def _xml(tag, children, attributes=()):
    return _expr('xml', tag, attributes=[{'name': n, 'value': v} for n, v in attributes],
                 children=list(children))


def _lit(text):
    return _expr('literal', '"%s"' % text)


def _record(name, categories, output, expressions):
    record = {'variable': {'value': name}, 'output': output, 'expressions': expressions}
    if categories is not None:
        record['categories'] = {'value': categories}
    return record


# The six records of a small equation database (the example's first one,
# kept here so that the figures do not move with the example's database).
DATABASE_RECORDS = [
    _record('fraction', ['fraction'], 'the fraction $1 over $2',
            [_xml('mfrac', [_expr('variable', 'numerator'), _expr('variable', 'denominator')])]),
    _record('square', ['power'], '$1 squared',
            [_xml('msup', [_expr('variable', 'base'), _xml('mn', [_lit('2')])])]),
    _record('power', ['power'], '$1 to the power $2',
            [_xml('msup', [_expr('variable', 'base'), _expr('variable', 'exponent')])]),
    _record('sum', ['sum'], '$1 plus $2',
            [_expr('variable', 'augend'), _xml('mo', [_lit('+')]), _expr('variable', 'addend')]),
    _record('difference', ['sum'], '$1 minus $2',
            [_expr('variable', 'minuend'), _xml('mo', [_lit('&minus;')]),
             _expr('variable', 'subtrahend')]),
    _record('negation', ['negation'], 'negative $1',
            [_xml('mo', [_lit('&minus;')]), _expr('variable', 'operand')]),
]

# Records of the kind the equation database holds, beyond those six.
EXTRA_RECORDS = [
    _record('equation', ['relation'], '$1 equals $2',
            [_expr('variable', 'left'), _xml('mo', [_lit('=')]), _expr('variable', 'right')]),
    _record('product', ['product'], '$1 times $2',
            [_expr('variable', 'multiplier'), _xml('mo', [_lit('&times;')]),
             _expr('variable', 'multiplicand')]),
    _record('function', ['function'], '$1 of $2',
            [_xml('mi', [_expr('literal', '?')], [('mathvariant', 'normal')]),
             _xml('mo', [_lit('&#x2061;')]), _expr('variable', 'argument')]),
    _record('parentheses', ['group'], 'open $1 close',
            [_xml('mo', [_lit('(')]), _expr('variable', 'inner'), _xml('mo', [_lit(')')])]),
    _record('fraction-sum', ['sum'], '$1 plus $2',
            [_expr('categories', ['fraction']), _xml('mo', [_lit('+')]),
             _expr('variable', 'addend')]),
    _record('subscript', None, '$1 sub $2',
            [_xml('msub', [_expr('variable', 'base'), _xml('mn', [_expr('literal', '#')])])]),
]


def database_records():
    """DATABASE_RECORDS and EXTRA_RECORDS, as json gives them (unicode keys and
    texts)."""
    return json.loads(json.dumps(DATABASE_RECORDS + EXTRA_RECORDS))


def pattern_named(impl, name):
    for record in database_records():
        if record['variable']['value'] == name:
            return impl.convertToPatternTree(record)
    raise KeyError(name)


# ---------------------------------------------------------------------------
# Generated pattern records for the conversion workloads

NAMES = ['base', 'exponent', 'numerator', 'denominator', 'augend', 'addend', 'left', 'right',
         'operand', 'argument', 'index', 'radicand']
CATEGORY_NAMES = ['fraction', 'power', 'sum', 'relation', 'function', 'group', 'product']
LITERAL_TEXTS = ['+', '=', '2', 'sin', 'cos', 'lim', '&minus;', '&times;', '&lt;', '&gt;',
                 '&#x41;', '&#8722;', '&#x2061;', '&amp;', '&InvisibleTimes;', '&pi;']
ATTRIBUTE_VALUES = ['normal', 'true', 'false', '0.2em', '&lt;', '&#x41;', '&amp;x',
                    '&#8722;1', '&quot;a&quot;', 'x &gt; 0', '&#x3B1;&#x3B2;']
ATTRIBUTE_NAMES = ['mathvariant', 'stretchy', 'lspace', 'rspace', 'form', 'fence',
                   'separator', 'accent']
TAGS = ['mrow', 'mfrac', 'msup', 'msub', 'msqrt', 'mover', 'munder', 'mi', 'mn', 'mo']


def _output(rng):
    return ' '.join(rng.choice(['the', 'of', '$1', '$2', 'over', 'plus', 'squared', 'times'])
                    for _ in range(rng.randint(2, 6)))


def _leaf(rng):
    r = rng.random()
    if r < 0.35:
        return _expr('variable', rng.choice(NAMES))
    if r < 0.75:
        return _lit(rng.choice(LITERAL_TEXTS))
    if r < 0.9:
        return _expr('literal', rng.choice(['?', '+', '#']))
    return _expr('categories', rng.sample(CATEGORY_NAMES, rng.randint(1, 2)))


def flat_record(rng, index):
    expressions = [_leaf(rng) for _ in range(rng.randint(2, 7))]
    categories = rng.sample(CATEGORY_NAMES, rng.randint(1, 2)) if rng.random() < 0.8 else None
    return _record('flat%d' % index, categories, _output(rng), expressions)


def _nested_xml(rng, depth, deepest):
    attributes = [(rng.choice(ATTRIBUTE_NAMES), rng.choice(ATTRIBUTE_VALUES))
                  for _ in range(rng.choice([0, 0, 1, 1, 2, 3]))]
    children = []
    if depth < deepest:
        # One chain reaches the deepest level; the others stop earlier.
        children.append(_nested_xml(rng, depth + 1, deepest))
        for _ in range(rng.randint(0, 2)):
            if rng.random() < 0.4:
                children.append(_nested_xml(rng, depth + 1, rng.randint(depth + 1, deepest)))
            else:
                children.append(_leaf(rng))
        rng.shuffle(children)
    else:
        children = [_leaf(rng) for _ in range(rng.randint(1, 2))]
    return _xml(rng.choice(TAGS), children, attributes)


def nested_record(rng, index):
    expressions = [_nested_xml(rng, 1, rng.randint(3, 5))]
    for _ in range(rng.randint(0, 2)):
        expressions.append(_leaf(rng) if rng.random() < 0.6 else _nested_xml(rng, 1, 2))
    rng.shuffle(expressions)
    categories = rng.sample(CATEGORY_NAMES, 1) if rng.random() < 0.8 else None
    return _record('nested%d' % index, categories, _output(rng), expressions)


def _count_expressions(expressions):
    count = 0
    for entry in expressions:
        ex = entry['expression']
        count += 1
        if ex['type'] == 'xml':
            count += _count_expressions(ex['children'])
    return count


def record_nodes(record):
    """The number of nodes that converting `record` makes."""
    return 1 + _count_expressions(record['expressions'])


# ---------------------------------------------------------------------------
# MathML expression trees
#
# A tree is first generated as a nested shape (tag, attributes, text,
# children) and then built into PatternTree nodes as often as needed.

OPERATORS = ['+', '+', '+', '+', '=', u'\u00d7', ',', '<', u'\u2062']
LETTERS = list('abcdefghknmpqrstuvwxyz') + [u'\u03b1', u'\u03b2', u'\u03b8', u'\u03c0']


def _mi(rng):
    return ('mi', None, rng.choice(LETTERS), [])


def _mn(rng):
    return ('mn', None, rng.choice(['1', '2', '2', '3', '10', '0.5', '42']), [])


def _mo(text, attributes=None):
    return ('mo', attributes, text, [])


def _term(rng, depth):
    r = rng.random()
    if depth >= 2 or r < 0.34:
        return _mi(rng)
    if r < 0.52:
        return _mn(rng)
    if r < 0.64:
        return ('msup', None, None, [_term(rng, depth + 1), _mn(rng)])
    if r < 0.72:
        return ('msub', None, None, [_mi(rng), _mn(rng)])
    if r < 0.85:
        return ('mfrac', None, None, [_term(rng, depth + 1), _term(rng, depth + 1)])
    if r < 0.91:
        return ('msqrt', None, None, [_term(rng, depth + 1)])
    name = rng.choice(['sin', 'cos', 'log', 'exp'])
    return ('mrow', None, None, [('mi', {'mathvariant': 'normal'}, name, []),
                                 _mo(u'\u2061'), _mi(rng)])


def shape_size(shape):
    size = 0
    stack = [shape]
    while stack:
        _, _, text, children = stack.pop()
        size += 1 if text is None else 2
        stack.extend(children)
    return size


def _group(rng, terms, operators):
    """Groups the run terms[0] op[0] terms[1] ... into mrows of two to five
    terms, level by level, until one mrow is left."""
    while len(terms) > 1:
        new_terms, new_operators = [], []
        i = 0
        while i < len(terms):
            k = min(rng.randint(2, 5), len(terms) - i)
            children = []
            for j in range(i, i + k):
                if j > i:
                    children.append(_mo(operators[j - 1]))
                children.append(terms[j])
            row = ('mrow', None, None, children)
            if rng.random() < 0.15:
                fence = {'stretchy': 'false'}
                row = ('mrow', None, None, [_mo('(', fence), row, _mo(')', fence)])
            new_terms.append(row)
            if i + k < len(terms):
                new_operators.append(operators[i + k - 1])
            i += k
        terms, operators = new_terms, new_operators
    return terms[0]


def _expression_shape(seed, leaf_budget):
    rng = random.Random(seed)
    terms, operators, size = [], [], 0
    while size < leaf_budget:
        term = _term(rng, 0)
        terms.append(term)
        size += shape_size(term)
        operators.append(rng.choice(OPERATORS))
        size += 2
    operators.pop()
    return ('math', None, None, [_group(rng, terms, operators)])


_shape_cache = {}


def expression_shape(nodes, seed):
    """A MathML shape of about `nodes` nodes (within 2%)."""
    key = (nodes, seed)
    if key not in _shape_cache:
        budget = nodes * 0.8
        shape = _expression_shape(seed, budget)
        for _ in range(4):
            size = shape_size(shape)
            if abs(size - nodes) <= nodes * 0.02:
                break
            budget *= float(nodes) / size
            shape = _expression_shape(seed, budget)
        _shape_cache[key] = shape
    return _shape_cache[key]


def build_tree(shape, parent=None):
    tag, attributes, text, children = shape
    node = PatternTree(tag, parent)
    node.type = XML
    node.attributes = dict(attributes) if attributes else {}
    if text is not None:
        PatternTree(text, node).type = LITERAL
    for child in children:
        build_tree(child, node)
    return node


# ---------------------------------------------------------------------------
# Structural dump, for the equality check

def _plain(value):
    return (type(value).__name__, value)


def dump(node):
    """Values, kinds, categories, output, attributes and children of the tree
    below `node`, and whether every child names its parent."""
    children = node.getChildren()
    return (_plain(node.value), node.type, _plain(node.categories), _plain(node.output),
            _plain(node.attributes),
            [dump(child) for child in children],
            all(child.parent is node for child in children))


# ---------------------------------------------------------------------------
# Workloads

class Workload(object):
    name = None
    op = None             # what one operation is
    node_word = 'node'    # what "per node" counts
    ops = 1               # operations per timed round
    batches = 10          # timed batches per round (the median is taken)
    callgrind_ops = (1, 2)  # (n1, n2) operation counts of the two callgrind runs
    description = ''

    def prepare(self, impl, count):
        raise NotImplementedError

    def warm(self, impl, state):
        pass

    def run(self, impl, state, lo, hi):
        raise NotImplementedError

    def nodes_per_op(self, state):
        return 1.0

    def check(self, impl):
        raise NotImplementedError

    def describe(self, result):
        """A short note on the check result: what the inputs hold."""
        return ''


class ConvertWorkload(Workload):
    op = 'record'
    node_word = 'node made'
    pool = 400

    def __init__(self, name, maker, seed, ops, batches, callgrind_ops, description):
        self.name = name
        self.maker = maker
        self.seed = seed
        self.ops = ops
        self.batches = batches
        self.callgrind_ops = callgrind_ops
        self.description = description
        self._records = None

    def records(self):
        if self._records is None:
            rng = random.Random(self.seed)
            made = [self.maker(rng, i) for i in range(self.pool)]
            self._records = json.loads(json.dumps(made))
        return self._records

    def prepare(self, impl, count):
        pool = self.records()
        records = [pool[i % len(pool)] for i in range(count)]
        nodes = sum(record_nodes(r) for r in records)
        return {'records': records, 'nodes': float(nodes) / max(1, count),
                'warm': pool[:50]}

    def warm(self, impl, state):
        map(impl.convertToPatternTree, state['warm'])

    def run(self, impl, state, lo, hi):
        # The results keep their nodes until the caller drops them; node and
        # parent refer to each other, so only the collector frees them.
        return map(impl.convertToPatternTree, state['records'][lo:hi])

    def nodes_per_op(self, state):
        return state['nodes']

    def check(self, impl):
        return [dump(impl.convertToPatternTree(r)) for r in self.records()]

    def describe(self, result):
        nodes = sum(record_nodes(r) for r in self.records())
        return '%d records, %.1f nodes/record' % (len(result), float(nodes) / len(result))


class TestMatchWorkload(Workload):
    name = 'testmatch'
    op = 'call'
    node_word = 'call'
    pool = 5000           # start nodes, each with its pattern
    ops = 40000
    batches = 8           # a batch is the whole pool
    callgrind_ops = (5000, 15000)
    description = '_testMatch over runs of children, patterns in rotation'
    tree_size = 10000
    seed = 7

    def _pairs(self, impl):
        tree = build_tree(expression_shape(self.tree_size, self.seed))
        patterns = [impl.convertToPatternTree(r) for r in database_records()]
        starts = []
        stack = [tree]
        while stack:
            node = stack.pop()
            children = node.getChildren()
            if len(children) >= 2:
                starts.extend(children)
            stack.extend(reversed(children))
        del starts[self.pool:]
        pats = [patterns[i % len(patterns)] for i in range(len(starts))]
        return tree, patterns, starts, pats

    def prepare(self, impl, count):
        tree, patterns, starts, pats = self._pairs(impl)
        n = len(starts)
        return {'tree': tree, 'patterns': patterns,
                'starts': [starts[i % n] for i in range(count)],
                'pats': [pats[i % n] for i in range(count)],
                'warm': (starts[:300], pats[:300]), 'runs': n}

    def warm(self, impl, state):
        map(impl._testMatch, *state['warm'])

    def run(self, impl, state, lo, hi):
        return map(impl._testMatch, state['starts'][lo:hi], state['pats'][lo:hi])

    def check(self, impl):
        tree, patterns, starts, pats = self._pairs(impl)
        results = map(impl._testMatch, starts, pats)
        return [(type(r).__name__, r) for r in results], dump(tree)

    def describe(self, result):
        matches = sum(1 for _, r in result[0] if r)
        return '%d starts, %.1f%% match' % (len(result[0]), 100.0 * matches / len(result[0]))


class TransformWorkload(Workload):
    op = 'tree'

    def __init__(self, name, size, pattern, fresh, ops, callgrind_ops, description, seed=11):
        self.name = name
        self.size = size
        self.pattern = pattern
        self.fresh = fresh      # every operation needs a tree of its own
        self.ops = ops
        self.batches = ops      # every transform is timed on its own
        self.callgrind_ops = callgrind_ops
        self.description = description
        self.seed = seed

    def shape(self):
        return expression_shape(self.size, self.seed)

    def prepare(self, impl, count):
        shape = self.shape()
        pattern = pattern_named(impl, self.pattern)
        if self.fresh:
            trees = [build_tree(shape) for _ in range(count)]
        else:
            trees = [build_tree(shape)] * count
        warm_shape = expression_shape(1000, self.seed + 1)
        return {'pattern': pattern, 'trees': trees,
                'flags': [[False] for _ in range(count)],
                'warm': build_tree(warm_shape), 'nodes': float(shape_size(shape))}

    def warm(self, impl, state):
        impl.transform(state['warm'], state['pattern'], [False])

    def run(self, impl, state, lo, hi):
        transform = impl.transform
        pattern = state['pattern']
        trees = state['trees']
        flags = state['flags']
        results = []
        for i in xrange(lo, hi):
            results.append(transform(trees[i], pattern, flags[i]))
        return results

    def nodes_per_op(self, state):
        return state['nodes']

    def check(self, impl):
        shape = self.shape()
        pattern = pattern_named(impl, self.pattern)
        tree = build_tree(shape)
        before = dump(tree)
        flag = [False]
        root = impl.transform(tree, pattern, flag)
        after = dump(root)
        matches = _count_variables(root)
        if not self.fresh and after != before:
            raise AssertionError('%s: the walk changed the tree' % self.name)
        # A second run over the result, as speak.py repeats a pattern.
        flag2 = []
        root2 = impl.transform(root, pattern, flag2)
        return (after, flag, root is tree, matches, dump(root2), flag2, root2 is root)

    def describe(self, result):
        nodes = shape_size(self.shape())
        return '%d nodes, %d matches (%.1f%% of nodes), second pass %d more' % (
            nodes, result[3], 100.0 * result[3] / nodes, _count_variables_dump(result[4]) - result[3])


def _count_variables_dump(d):
    count = 0
    stack = [d]
    while stack:
        item = stack.pop()
        if item[1] == VARIABLE and item[3][1] is not None:
            count += 1
        stack.extend(item[5])
    return count


def _count_variables(root):
    count = 0
    stack = [root]
    while stack:
        node = stack.pop()
        if node.type == VARIABLE and node.output is not None:
            count += 1
        stack.extend(node.getChildren())
    return count


WORKLOADS = [
    ConvertWorkload('convert-flat', flat_record, 3, 8000, 10, (400, 1200),
                    'convertToPatternTree, flat records'),
    ConvertWorkload('convert-nested', nested_record, 5, 2000, 5, (400, 1200),
                    'convertToPatternTree, XML 3-5 levels, escaped attributes'),
    TestMatchWorkload(),
    TransformWorkload('transform-1k', 1000, 'sum', True, 60, (2, 8),
                      'transform, sum pattern, 1,000-node tree'),
    TransformWorkload('transform-10k', 10000, 'sum', True, 10, (1, 3),
                      'transform, sum pattern, 10,000-node tree'),
    TransformWorkload('transform-100k', 100000, 'sum', True, 3, (0, 1),
                      'transform, sum pattern, 100,000-node tree'),
    TransformWorkload('nomatch-10k', 10000, 'difference', False, 10, (1, 3),
                      'transform, difference pattern, no match, 10,000 nodes'),
]

BY_NAME = dict((w.name, w) for w in WORKLOADS)
