"""velmora.parser: the module as Python sees it, _testMatch, _transformNode
and transform, driven as the application drives them."""

import copy
import operator
import sys
import types
import unittest

import velmora.parser as parser
from velmora.pattern_tree import GatherResult, MatchResult, PatternTree
from support import parser_cases, trees
from support.checks import raises
from support.limits import assert_alike
from support.objects import EqualsNone
from support.parser_cases import TRANSFORM, TRANSFORM_NODE
from support.rebinding import DELETED, rebound
from support.rows import check_rows


# ---------------------------------------------------------------------------
# Plain Python objects for _testMatch, which uses only Python-level calls.

class Result(object):
    def __init__(self, match, next):
        self.match = match
        self.next = next


class Child(object):
    def __init__(self, log, name, match=True, next=None):
        self.log, self.name, self.result = log, name, Result(match, next)

    def isMatch(self, node):
        self.log.append((self.name, node))
        return self.result


class Pattern(object):
    def __init__(self, children):
        self.children = children
        self.calls = 0

    def getChildren(self):
        self.calls += 1
        return self.children


class ModuleTest(unittest.TestCase):
    def test_identity(self):
        self.assertEqual(parser.__name__, 'velmora.parser')
        self.assertEqual(parser.__doc__.split('\n')[:4], ['', 'Created on Jul 17, 2013', '',
                                                          parser.__doc__.split('\n')[3]])
        self.assertTrue(parser.__doc__.split('\n')[3].startswith('@author: '))
        self.assertTrue(parser.__doc__.endswith('\n'))
        self.assertEqual(parser._transformNode.__module__, 'velmora.parser')
        for function in (parser.transform, parser._testMatch, parser._transformNode):
            self.assertIsInstance(function, types.BuiltinFunctionType)
            self.assertIsNone(function.__self__)
        self.assertEqual(parser.transform.__module__, 'parser')
        self.assertEqual(parser._testMatch.__module__, 'parser')
        self.assertEqual(parser.transform.__doc__,
                         '\n    Transforms the tree with the pattern, converting all matched nodes'
                         ' to\n    Variable objects representing that match.\n    ')
        self.assertEqual(parser._testMatch.__doc__,
                         '\n    Tests to see whether we got a match or not.\n    ')
        self.assertEqual(parser._transformNode.__doc__,
                         '\n    Transforms the start node into a Variable that conveys the'
                         ' pattern. The\n    other elements that were a part of the match are'
                         ' serialized as an expression\n    list that is put into the new'
                         ' Variable\n    ')

    def test_namespace(self):
        self.assertIs(parser.copy, copy)
        self.assertEqual(parser.__test__, {})
        names = set(vars(parser)) - {'__name__', '__doc__', '__package__', '__file__',
                                     '__builtins__'}
        self.assertEqual(names, {'_transformNode', 'copy', 'transform', '_testMatch',
                                 '__test__'})


class TestMatchTest(unittest.TestCase):
    def test_outcomes(self):
        node, other = object(), object()
        cases = [
            # (children as (match, next), start node, result, children asked)
            ([], None, True, []),
            ([], node, True, []),
            ([(True, None)], None, False, []),
            ([(True, None), (True, None)], node, False, ['c0']),
            ([(False, other), (True, None)], node, False, ['c0']),
            ([(True, other), (True, None)], node, True, ['c0', 'c1']),
            ([(0, other)], node, False, ['c0']),
            ([('', other)], node, False, ['c0']),
            ([(None, other)], node, False, ['c0']),
            ([([1], other)], node, True, ['c0']),
            ([(True, EqualsNone()), (True, None)], node, False, ['c0']),
        ]
        for results, start, expected, asked in cases:
            for container in (list, tuple, iter):
                log = []
                children = [Child(log, 'c%d' % i, m, n) for i, (m, n) in enumerate(results)]
                pattern = Pattern(container(children))
                self.assertIs(parser._testMatch(start, pattern), expected, (results, start))
                self.assertEqual([name for name, _ in log], asked, (results, start))
                self.assertEqual(pattern.calls, 1)
        log = []
        pattern = Pattern([Child(log, 'a', True, other), Child(log, 'b')])
        parser._testMatch(node, pattern)
        self.assertEqual(log, [('a', node), ('b', other)])

    def test_match_results_of_a_subclass(self):
        class Lying(MatchResult):
            @property
            def match(self):
                return False
        pattern = PatternTree('p')
        child = PatternTree('c', pattern)
        child.isMatch = lambda node: Lying(True, None)
        self.assertIs(parser._testMatch(PatternTree('s'), pattern), False)
        child.isMatch = lambda node: MatchResult(True, None)
        self.assertIs(parser._testMatch(PatternTree('s'), pattern), True)

    def test_instance_dictionary_replaced_during_the_method_lookup(self):
        # A key that collides with the method's name and whose __eq__ drops
        # the dictionary being searched.
        class Colliding(object):
            def __init__(self, name, target):
                self.name, self.target = name, target

            def __hash__(self):
                return hash(self.name)

            def __eq__(self, other):
                self.target.__dict__ = {}
                return False
        pattern = PatternTree('p')
        PatternTree('c', pattern).type = 0
        for name in ('getChildren', 'isMatch'):
            holder = pattern if name == 'getChildren' else pattern.getChildren()[0]
            crowded = dict(('k%d' % i, i) for i in range(8))  # a table of its own
            crowded[Colliding(name, holder)] = 1
            holder.__dict__ = crowded
            del crowded
        self.assertIs(parser._testMatch(PatternTree('s'), pattern), True)

    def test_instance_dictionary_searched_as_the_interpreter_searches_it(self):
        # A key that collides with the method's name runs Python code in the
        # search: it sees the dictionary held, and runs once a lookup, as in
        # the interpreter's own lookup; a key equal to the name is an
        # instance attribute that shadows the method.
        class Colliding(object):
            def __init__(self, name, holder, equal):
                self.name, self.holder, self.equal = name, holder, equal
                self.seen = []

            def __hash__(self):
                return hash(self.name)

            def __eq__(self, other):
                self.seen.append(sys.getrefcount(self.holder.__dict__))
                return self.equal

        def search(name, equal, lookup):
            pattern = PatternTree('p')
            PatternTree('c', pattern).type = 0
            holder = pattern if name == 'getChildren' else pattern.getChildren()[0]
            key = Colliding(name, holder, equal)
            refusal = MatchResult(False, None)
            refusing = Child([], 'refusing', match=False)
            holder.__dict__[key] = lambda *args: [refusing] if name == 'getChildren' else \
                refusal
            return key.seen, lookup(holder, pattern)

        def by_python(holder, pattern):
            getattr(holder, holder is pattern and 'getChildren' or 'isMatch')
        for name in ('getChildren', 'isMatch'):
            for equal in (False, True):
                expected, _ = search(name, equal, by_python)
                seen, result = search(name, equal,
                                      lambda holder, pattern: parser._testMatch(
                                          PatternTree('s'), pattern))
                self.assertEqual((name, equal, seen), (name, equal, expected))
                self.assertEqual(len(seen), 1)
                self.assertIs(result, not equal)

    def test_start_node_equal_to_none(self):
        log = []
        self.assertIs(parser._testMatch(EqualsNone(), Pattern([Child(log, 'a')])), False)
        self.assertEqual(log, [])

    def test_rows(self):
        check_rows(self, parser_cases.TEST_MATCH_ROWS)

    def test_binding(self):
        f, pattern = parser._testMatch, Pattern([])
        self.assertIs(f(startNode=None, pattern=pattern), True)
        self.assertIs(f(pattern=pattern, startNode=None), True)
        self.assertIs(f(None, pattern=pattern), True)
        self.assertIs(f(None, **{u'pattern': pattern}), True)
        self.assertIs(f(EqualsNone(), pattern=Pattern([Child([], 'a')])), False)

    def test_binding_rows(self):
        check_rows(self, parser_cases.BINDING_ROWS)


# ---------------------------------------------------------------------------
# Stand-in nodes that record what the module calls on them.

class Recording(PatternTree):
    log = None

    def record(self, *entry):
        if Recording.log is not None:
            Recording.log.append(entry)

    def getChildren(self):
        self.record('getChildren', self.value)
        return PatternTree.getChildren(self)

    def addChild(self, child):
        self.record('addChild', self.value, child if child is None else child.value)
        return PatternTree.addChild(self, child)

    def replaceChild(self, newChild, oldChild):
        self.record('replaceChild', self.value, newChild.value, oldChild.value)
        return PatternTree.replaceChild(self, newChild, oldChild)

    def detach(self):
        self.record('detach', self.value)
        return PatternTree.detach(self)

    def disconnect(self):
        self.record('disconnect', self.value)
        return PatternTree.disconnect(self)


class Gatherer(PatternTree):
    """A pattern child whose gather result is given."""

    def __init__(self, value, parent, result, log):
        PatternTree.__init__(self, value, parent)
        self.result, self.log = result, log

    def gather(self, node):
        self.log.append(('gather', self.value, node if node is None else node.value))
        return self.result


def node(value, parent=None, kind=2, cls=Recording):
    created = cls(value, parent)
    created.type = kind
    return created


class TransformNodeTest(unittest.TestCase):
    def setUp(self):
        self.log = Recording.log = []

    def tearDown(self):
        Recording.log = None

    def expression(self):
        root = node('mrow')
        a, plus, b, tail = node('a', root), node('+', root), node('b', root), node('tail', root)
        return root, a, plus, b, tail

    def pattern(self, results):
        pattern = node('sum', kind=0)
        pattern.categories, pattern.output = ['sum'], u'sum of'
        for i, result in enumerate(results):
            Gatherer('p%d' % i, pattern, result, self.log)
        return pattern

    def test_steps_in_order(self):
        root, a, plus, b, tail = self.expression()
        pattern = self.pattern([GatherResult(plus, [a], []), GatherResult(b, [], [plus]),
                                GatherResult(tail, [b, None], [])])
        del self.log[:]
        variable = parser._transformNode(a, pattern)
        self.assertEqual(self.log, [
            ('getChildren', 'sum'),
            ('gather', 'p0', 'a'), ('gather', 'p1', '+'), ('gather', 'p2', 'b'),
            ('replaceChild', 'mrow', 'sum', 'a'),
            ('detach', 'a'),
            ('disconnect', '+'),
        ])
        self.assertIs(type(variable), PatternTree)
        self.assertEqual((variable.value, variable.type, variable.attributes),
                         ('sum', 0, None))
        self.assertIs(variable.categories, pattern.categories)
        self.assertIs(variable.output, pattern.output)
        self.assertEqual([c.value for c in variable.getChildren()], ['a', 'b'])
        self.assertEqual([c.value for c in root.getChildren()], ['sum', 'tail'])
        self.assertIs(variable.parent, root)

    def test_gathered_none_reaches_add_child(self):
        # The stand-in's addChild ignores None; a None among the gathered
        # nodes is no error.
        root, a, plus, b, tail = self.expression()
        variable = parser._transformNode(a, self.pattern([GatherResult(plus, [None, a], [])]))
        self.assertEqual([c.value for c in variable.getChildren()], ['a'])

    def test_without_parent_or_children(self):
        lone = node('lone')
        pattern = self.pattern([])
        variable = parser._transformNode(lone, pattern)
        self.assertEqual(self.log, [('getChildren', 'sum'), ('detach', 'lone')])
        self.assertIsNone(variable.parent)
        self.assertEqual(list(variable.getChildren()), [])
        self.assertIsNot(parser._transformNode(lone, pattern), variable)

    def test_refusals_leave_the_tree_untouched(self):
        class NotAList(Recording):
            def getChildren(self):
                return (1, 2)

        class NoChildren(Recording):
            def getChildren(self):
                return None

        def pattern_of(cls):
            made = node('p', cls=cls)
            return made
        root, a, plus, b, tail = self.expression()
        tree_name = PatternTree.__module__ + '.PatternTree'
        gather_name = PatternTree.__module__ + '.GatherResult'
        cases = [
            (a, pattern_of(NotAList), 'Expected list, got tuple'),
            (a, pattern_of(NoChildren), "'NoneType' object is not iterable"),
            (a, self.pattern([None]), 'Cannot convert NoneType to %s' % gather_name),
            (a, self.pattern([MatchResult(True, None)]),
             'Cannot convert %s to %s' % (PatternTree.__module__ + '.MatchResult', gather_name)),
            (a, self.pattern([GatherResult(plus, [a, 5], [])]),
             'Cannot convert int to %s' % tree_name),
            (None, self.pattern([]),
             "_transformNode() argument 'start' must be %s, not None" % tree_name),
            (a, None, "_transformNode() argument 'pattern' must be %s, not None" % tree_name),
        ]
        for start, pattern, message in cases:
            del self.log[:]
            names = raises(self, TypeError, message, parser._transformNode, start, pattern)
            self.assertEqual(names, [TRANSFORM_NODE, TRANSFORM_NODE])
            self.assertEqual([c.value for c in root.getChildren()], ['a', '+', 'b', 'tail'])
            self.assertFalse([entry for entry in self.log if entry[0] != 'getChildren'
                              and entry[0] != 'gather'], self.log)

    def test_keywords(self):
        variable = parser._transformNode(pattern=self.pattern([]), start=node('s'))
        self.assertEqual(variable.value, 'sum')

    def test_rows(self):
        check_rows(self, parser_cases.TRANSFORM_NODE_ROWS)

    def test_failing_steps_propagate(self):
        class FailingReplace(Recording):
            def replaceChild(self, newChild, oldChild):
                raise ValueError('replace')

        class FailingDisconnect(Recording):
            def disconnect(self):
                raise ValueError('disconnect')
        root = node('root', cls=FailingReplace)
        start = node('s', root)
        names = raises(self, ValueError, 'replace', parser._transformNode, start,
                       self.pattern([]))
        self.assertEqual(names, [TRANSFORM_NODE, TRANSFORM_NODE])
        root = node('root')
        start, gone = node('s', root), node('gone', root, cls=FailingDisconnect)
        raises(self, ValueError, 'disconnect', parser._transformNode, start,
               self.pattern([GatherResult(None, [start], [gone])]))
        self.assertEqual([c.value for c in root.getChildren()], ['sum', 'gone'])

    def test_parent_whose_comparison_drops_it(self):
        # The parent's only owner is its child's parent link; its __ne__ runs
        # Python code that cuts that link.
        class Fragile(Recording):
            def __ne__(self, other):
                self.getChildren()[0].detach()
                return True
        parent = node('parent', cls=Fragile)
        start = node('s', parent)
        del parent
        self.assertRaises(ValueError, parser._transformNode, start, self.pattern([]))


class TransformTest(unittest.TestCase):
    def build(self):
        """A pattern that matches `x + y` runs."""
        return trees.plus_pattern()

    def expression(self, *values):
        return trees.expression(*values)

    def test_rewrites_every_match(self):
        pattern = self.build()
        tree = self.expression('a', '+', 'b', 'c', '+', 'd')
        flag = [False, 1]
        self.assertIs(parser.transform(tree, pattern, flag), tree)
        self.assertEqual(flag, [True])
        values = [(c.value, [g.value for g in c.getChildren()]) for c in tree.getChildren()]
        self.assertEqual(values, [('plus', ['a', 'b']), ('plus', ['c', 'd'])])
        self.assertTrue(all(c.output == u'the sum of $a and $b' for c in tree.getChildren()))

    def test_no_match(self):
        pattern = self.build()
        tree = self.expression('a', 'b')
        flag = []
        self.assertIs(parser.transform(tree, pattern, gotMatchFlag=flag), tree)
        self.assertEqual(flag, [])
        self.assertIsNone(parser.transform(None, pattern))

    def test_match_at_the_root(self):
        pattern = node('root-pattern', kind=0, cls=PatternTree)
        literal = node('x', pattern, kind=3, cls=PatternTree)
        del literal
        tree = node('x', kind=3, cls=PatternTree)
        result = parser.transform(tree, pattern, [])
        self.assertEqual((result.value, result.parent), ('root-pattern', None))

    def test_flag_assignment(self):
        pattern = self.build()
        seen = []

        class ItemOnly(object):
            def __setitem__(self, key, value):
                seen.append((key, value))
        parser.transform(self.expression('a', '+', 'b'), pattern, ItemOnly())
        self.assertEqual(seen, [(slice(None, None, None), [True])])
        names = raises(self, TypeError, "'tuple' object does not support slice assignment",
                       parser.transform, self.expression('a', '+', 'b'), pattern, ())
        self.assertEqual(names, [TRANSFORM])

    def test_test_match_is_late_bound_and_transform_node_early_bound(self):
        pattern = self.build()
        calls = []
        with rebound(parser, _transformNode=None):
            with rebound(parser, _testMatch=lambda start, pattern: calls.append(
                    start.value) and False):
                parser.transform(self.expression('a', '+', 'b'), pattern)
            tree = self.expression('a', '+', 'b')
            parser.transform(tree, pattern)
        self.assertEqual(calls, ['mrow', 'a', 'mo', '+', 'b'])
        self.assertEqual([c.value for c in tree.getChildren()], ['plus'])
        with rebound(parser, _testMatch=DELETED):
            names = raises(self, NameError, "name '_testMatch' is not defined", parser.transform,
                           self.expression('a'), pattern)
        self.assertEqual(names, [TRANSFORM])

    def test_match_on_something_else_than_a_pattern_tree(self):
        class Node(object):
            def getNext(self):
                return None
        flag = []
        with rebound(parser, _testMatch=lambda start, pattern: True):
            names = raises(self, TypeError, 'Cannot convert Node to %s.PatternTree'
                           % PatternTree.__module__, parser.transform, Node(), self.build(), flag)
            self.assertEqual(flag, [True])
            tree = self.expression('a')
            names2 = raises(self, TypeError, None, parser.transform, tree, None)
        self.assertEqual(names, [TRANSFORM])
        self.assertEqual(names2, [TRANSFORM, TRANSFORM_NODE])

    def test_instance_attributes_come_before_methods(self):
        # Plain stand-in nodes, whose methods could be called without a bound
        # method: an instance attribute of the same name must still win.
        log = []
        pattern = self.build()
        tree = self.expression('a', '+', 'b')
        first = tree.getChildren()[0]
        first.getNext = lambda: log.append('getNext') or None
        self.assertIs(parser.transform(tree, pattern), tree)
        self.assertEqual(log, ['getNext'])

        pattern = node('p', kind=0, cls=PatternTree)
        child = node('c', pattern, kind=0, cls=PatternTree)
        child.isMatch = lambda current: log.append(('isMatch', current.value)) or MatchResult(
            True, None)
        child.gather = lambda current: log.append(('gather', current.value)) or GatherResult(
            None, [], [gone])
        gone = node('gone', cls=PatternTree)
        gone.disconnect = lambda: log.append('disconnect')
        pattern.getChildren = lambda: log.append('getChildren') or [child]
        start = node('s', cls=PatternTree)
        del log[:]
        self.assertIs(parser._testMatch(start, pattern), True)
        parser._transformNode(start, pattern)
        self.assertEqual(log, ['getChildren', ('isMatch', 's'), ('gather', 's'), 'disconnect'])

    def test_namespace_with_a_key_that_runs_code(self):
        # A key in the home place of '_testMatch' whose __eq__ raises: the
        # interpreter's own lookup takes that as not found, and so must the
        # lookup of the global.
        class Colliding(object):
            raising = False

            def __hash__(self):
                return hash('_testMatch')

            def __eq__(self, other):
                if self.raising:
                    raise ValueError('compared')
                return False
        namespace = vars(parser)
        function = namespace.pop('_testMatch')
        key = Colliding()
        namespace[key] = None
        namespace['_testMatch'] = function
        key.raising = True
        try:
            self.assertEqual(getattr(parser, '_testMatch', 'missing'), 'missing')
            raises(self, NameError, "name '_testMatch' is not defined", parser.transform,
                   self.expression('a'), self.build())
        finally:
            key.raising = False
            del namespace[key]
            namespace['_testMatch'] = function
        self.assertIs(parser.transform(self.expression('a'), self.build()).value, 'mrow')

    def test_comparison_with_none_at_the_recursion_limit(self):
        # None compared with None, settled without a call, still counts the
        # level of the interpreter's comparison.
        assert_alike(self, (operator.ne, (None, None)),
                     (parser.transform, (None, self.build())))

    def test_comparison_with_none_is_consulted(self):
        class Stop(PatternTree):
            def __ne__(self, other):
                return False
        pattern = self.build()
        tree = self.expression('a', 'b')
        Stop('stop', tree)
        seen = []
        with rebound(parser, _testMatch=lambda start, pattern: seen.append(start.value)):
            parser.transform(tree, pattern)
        self.assertEqual(seen, ['mrow', 'a', 'b'])

    def test_rows(self):
        check_rows(self, parser_cases.TRANSFORM_ROWS)

    def test_binding(self):
        pattern = self.build()
        flag = []
        tree = self.expression('a', '+', 'b')
        parser.transform(tree, pattern=pattern, gotMatchFlag=flag)
        self.assertEqual(flag, [True])


if __name__ == '__main__':
    unittest.main()
