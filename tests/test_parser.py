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
from support.parser_cases import (AT_ROOT, END, GATHER, TEST_MATCH, TRANSFORM, TRANSFORM_NODE,
                                  TREE, Child, FailingDisconnect, FailingReplace, GivesNone,
                                  GivesTuple, ItemOnly, Pattern, Result, Tree, literal_x, pattern)
from support.rebinding import DELETED, rebound
from support.rows import check_rows
from support.trees import node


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
                children = [Child(Result(m, n), log, 'c%d' % i)
                            for i, (m, n) in enumerate(results)]
                pattern = Pattern(container(children))
                self.assertIs(parser._testMatch(start, pattern), expected, (results, start))
                self.assertEqual([name for name, _ in log], asked, (results, start))
                self.assertEqual(pattern.calls, 1)
        log = []
        pattern = Pattern([Child(Result(True, other), log, 'a'),
                           Child(Result(True, None), log, 'b')])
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
            refusing = Child(Result(False, None))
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

    def test_children_dropped_by_the_comparison_of_the_start(self):
        # The start node's comparison with None empties the list of the
        # pattern's children, which held the only reference to the child
        # asked next.
        children = [Child(Result(True, None))]

        class Dropping(object):
            def __eq__(self, other):
                del children[:]
                return False
        self.assertIs(parser._testMatch(Dropping(), Pattern(children)), True)

    def test_methods_of_the_class_under_other_names(self):
        # A class attribute that is a built-in method of the class with
        # another calling convention is called as the interpreter calls it.
        class Swapped(PatternTree):
            getChildren = PatternTree.__dict__['isMatch']

        class Asking(PatternTree):
            isMatch = PatternTree.__dict__['getChildren']
        pattern = PatternTree('p')
        Asking('c', pattern)
        for message, start, pattern in [
                ('isMatch() takes exactly one argument (0 given)', None, Swapped('p')),
                ('getChildren() takes no arguments (1 given)', PatternTree('s'), pattern)]:
            names = raises(self, TypeError, message, parser._testMatch, start, pattern)
            self.assertEqual(names, [TEST_MATCH])

    def test_gathering_child_dropped_during_its_method_lookup(self):
        # A key of the child's dictionary that collides with the name gather
        # empties the pattern's list of children, which held the only
        # reference to the child, while the method is looked up.
        class Colliding(object):
            def __hash__(self):
                return hash('gather')

            def __eq__(self, other):
                del pattern.getChildren()[:]
                return False
        pattern = PatternTree('p')
        child = PatternTree('c', pattern)
        crowded = dict(('k%d' % i, i) for i in range(8))  # a table of its own
        crowded[Colliding()] = 1
        child.__dict__ = crowded
        del child, crowded
        start = PatternTree('s', PatternTree('parent'))
        variable = parser._transformNode(start, pattern)
        self.assertEqual([c.value for c in variable.getChildren()], ['s'])

    def test_start_node_equal_to_none(self):
        log = []
        pattern = Pattern([Child(Result(True, None), log, 'a')])
        self.assertIs(parser._testMatch(EqualsNone(), pattern), False)
        self.assertEqual(log, [])

    def test_rows(self):
        check_rows(self, parser_cases.TEST_MATCH_ROWS)

    def test_binding(self):
        f, pattern = parser._testMatch, Pattern([])
        self.assertIs(f(startNode=None, pattern=pattern), True)
        self.assertIs(f(pattern=pattern, startNode=None), True)
        self.assertIs(f(None, pattern=pattern), True)
        self.assertIs(f(None, **{u'pattern': pattern}), True)
        self.assertIs(f(EqualsNone(), pattern=Pattern([END])), False)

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


class TransformNodeTest(unittest.TestCase):
    def setUp(self):
        self.log = Recording.log = []

    def tearDown(self):
        Recording.log = None

    def expression(self, **classes):
        """mrow(a, +, b, tail) of Recording nodes, or of the `classes`."""
        return Tree(**dict(dict(root=Recording, a=Recording, rest=Recording), **classes))

    def pattern(self, tree, *makers):
        """A Recording pattern whose children gather what `makers` make of
        `tree`, each noting its calls in the log."""
        return pattern(tree, *makers, cls=Recording, log=self.log)

    def test_steps_in_order(self):
        tree = self.expression()
        pattern = self.pattern(tree, lambda t: GatherResult(t.plus, [t.a], []),
                               lambda t: GatherResult(t.b, [], [t.plus]),
                               lambda t: GatherResult(t.tail, [t.b, None], []))
        del self.log[:]
        variable = parser._transformNode(tree.a, pattern)
        self.assertEqual(self.log, [
            ('getChildren', 'sum'),
            ('gather', 'part0', 'a'), ('gather', 'part1', '+'), ('gather', 'part2', 'b'),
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
        self.assertEqual([c.value for c in tree.root.getChildren()], ['sum', 'tail'])
        self.assertIs(variable.parent, tree.root)

    def test_gathered_none_reaches_add_child(self):
        # The stand-in's addChild ignores None; a None among the gathered
        # nodes is no error.
        tree = self.expression()
        variable = parser._transformNode(tree.a, self.pattern(
            tree, lambda t: GatherResult(t.plus, [None, t.a], [])))
        self.assertEqual([c.value for c in variable.getChildren()], ['a'])

    def test_without_parent_or_children(self):
        lone = Recording('lone')
        pattern = self.pattern(None)
        variable = parser._transformNode(lone, pattern)
        self.assertEqual(self.log, [('getChildren', 'sum'), ('detach', 'lone')])
        self.assertIsNone(variable.parent)
        self.assertEqual(list(variable.getChildren()), [])
        self.assertIsNot(parser._transformNode(lone, pattern), variable)

    def test_refusals_leave_the_tree_untouched(self):
        tree = self.expression()
        cases = [
            (tree.a, GivesTuple('p'), 'Expected list, got tuple'),
            (tree.a, GivesNone('p'), "'NoneType' object is not iterable"),
            (tree.a, self.pattern(tree, lambda t: None),
             'Cannot convert NoneType to %s' % GATHER),
            (tree.a, self.pattern(tree, lambda t: MatchResult(True, None)),
             'Cannot convert %s.MatchResult to %s' % (PatternTree.__module__, GATHER)),
            (tree.a, self.pattern(tree, lambda t: GatherResult(t.plus, [t.a, 5], [])),
             'Cannot convert int to %s' % TREE),
            (None, self.pattern(tree),
             "_transformNode() argument 'start' must be %s, not None" % TREE),
            (tree.a, None, "_transformNode() argument 'pattern' must be %s, not None" % TREE),
        ]
        for start, pattern, message in cases:
            del self.log[:]
            names = raises(self, TypeError, message, parser._transformNode, start, pattern)
            self.assertEqual(names, [TRANSFORM_NODE, TRANSFORM_NODE])
            self.assertEqual([c.value for c in tree.root.getChildren()], ['a', '+', 'b', 'tail'])
            self.assertFalse([entry for entry in self.log if entry[0] != 'getChildren'
                              and entry[0] != 'gather'], self.log)

    def test_keywords(self):
        variable = parser._transformNode(pattern=self.pattern(None), start=Recording('s'))
        self.assertEqual(variable.value, 'sum')

    def test_rows(self):
        check_rows(self, parser_cases.TRANSFORM_NODE_ROWS)

    def test_failing_steps_propagate(self):
        tree = self.expression(root=FailingReplace)
        names = raises(self, ValueError, 'replaceChild', parser._transformNode, tree.a,
                       self.pattern(tree))
        self.assertEqual(names, [TRANSFORM_NODE, TRANSFORM_NODE])
        tree = self.expression(rest=FailingDisconnect)
        raises(self, ValueError, 'disconnect', parser._transformNode, tree.a,
               self.pattern(tree, lambda t: GatherResult(None, [t.a], [t.plus])))
        self.assertEqual([c.value for c in tree.root.getChildren()], ['sum', '+', 'b', 'tail'])

    def test_consumed_nodes_leave_after_the_gathered_join(self):
        # A node both gathered and consumed joins the variable node, then
        # leaves it.
        tree = self.expression()
        variable = parser._transformNode(tree.a, self.pattern(
            tree, lambda t: GatherResult(t.tail, [t.a, t.b], [t.b])))
        self.assertEqual([c.value for c in variable.getChildren()], ['a'])
        self.assertIsNone(tree.b.parent)
        self.assertEqual([c.value for c in tree.root.getChildren()], ['sum', '+', 'tail'])

    def test_parent_whose_comparison_drops_it(self):
        # The parent's only owner is its child's parent link; its __ne__ runs
        # Python code that cuts that link.
        class Fragile(Recording):
            def __ne__(self, other):
                self.getChildren()[0].detach()
                return True
        parent = Fragile('parent')
        start = Recording('s', parent)
        del parent
        self.assertRaises(ValueError, parser._transformNode, start, self.pattern(None))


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
        result = parser.transform(literal_x(), AT_ROOT, [])
        self.assertEqual((result.value, result.parent), ('sum', None))

    def test_flag_assignment(self):
        # Once for each match.
        pattern = self.build()
        for values, matches in [(('a', 'b'), 0), (('a', '+', 'b'), 1),
                                (('a', '+', 'b', 'c', '+', 'd'), 2)]:
            flag = ItemOnly()
            parser.transform(self.expression(*values), pattern, flag)
            self.assertEqual(flag.seen, [(slice(None, None, None), [True])] * matches, values)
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
        # A node class whose instances are equal to None by any of the
        # interpreter's means of comparison ends the walk there.
        class Unequal(PatternTree):
            def __ne__(self, other):
                return False

        class ThreeWay(PatternTree):
            def __cmp__(self, other):
                return 0

        class Coercing(PatternTree):
            def __coerce__(self, other):
                return 0, 0
        pattern = self.build()
        for cls in (Unequal, ThreeWay, Coercing):
            tree = self.expression('a', 'b')
            cls('stop', tree)
            seen = []
            with rebound(parser, _testMatch=lambda start, pattern: seen.append(start.value)):
                parser.transform(tree, pattern)
            self.assertEqual(seen, ['mrow', 'a', 'b'], cls.__name__)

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
