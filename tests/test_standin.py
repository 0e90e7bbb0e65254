"""The stand-in velmora.pattern_tree's own bookkeeping: parent links, the
index hint that each node keeps of its place in its parent's list, and the
count of live nodes."""

import ctypes
import gc
import os
import unittest

import velmora.pattern_tree as pattern_tree
from velmora.pattern_tree import GatherResult, MatchResult, PatternTree, liveNodes
from support.children import run_source

# Word 4 of a node, after the object header and two words: its index in its
# parent's list, or -1.
HINT_OFFSET = object.__basicsize__ + 2 * ctypes.sizeof(ctypes.c_void_p)


# Word 3: the instance dictionary, or null.
DICT_OFFSET = object.__basicsize__ + ctypes.sizeof(ctypes.c_void_p)


def hint(node):
    return ctypes.c_ssize_t.from_address(id(node) + HINT_OFFSET).value


def has_dictionary(node):
    return ctypes.c_void_p.from_address(id(node) + DICT_OFFSET).value is not None


def tree(*values):
    root = PatternTree('root')
    return root, [PatternTree(value, root) for value in values]


class Subclass(PatternTree):
    pass


class ChildListTest(unittest.TestCase):
    def assertPlaces(self, parent, values):
        """The children of `parent` are the nodes of `values`, in order, each
        linked to it and knowing its index."""
        children = parent.getChildren()
        self.assertEqual([child.value for child in children], values)
        self.assertEqual([(child.parent, hint(child)) for child in children],
                         [(parent, index) for index in range(len(children))])

    def assertLoose(self, node):
        self.assertEqual((node.parent, hint(node)), (None, -1))

    def test_new_nodes(self):
        root, (a, b, c) = tree('a', 'b', 'c')
        self.assertPlaces(root, ['a', 'b', 'c'])
        self.assertLoose(root)
        self.assertIs(root.getChildren(), root.getChildren())
        self.assertEqual([a.getNextSibling(), b.getNextSibling(), c.getNextSibling()],
                         [b, c, None])

    def test_add_child_moves_a_node_from_its_parent(self):
        root, (a, b, c) = tree('a', 'b', 'c')
        other, (x,) = tree('x')
        other.addChild(a)
        self.assertPlaces(root, ['b', 'c'])
        self.assertPlaces(other, ['x', 'a'])
        root.addChild(b)  # to the end of the same list
        self.assertPlaces(root, ['c', 'b'])
        root.addChild(None)
        self.assertPlaces(root, ['c', 'b'])

    def test_add_child_refuses_a_cycle(self):
        root, (a,) = tree('a')
        leaf = PatternTree('leaf', a)
        for parent, child in [(root, root), (a, root), (leaf, root), (leaf, a)]:
            self.assertRaises(ValueError, parent.addChild, child)
        self.assertRaises(TypeError, root.addChild, 'a')
        self.assertPlaces(root, ['a'])
        self.assertPlaces(a, ['leaf'])

    def test_remove_child(self):
        root, (a, b, c, d) = tree('a', 'b', 'c', 'd')
        root.removeChild(b)
        self.assertLoose(b)
        self.assertPlaces(root, ['a', 'c', 'd'])
        root.removeChild(d)
        self.assertPlaces(root, ['a', 'c'])
        self.assertRaises(ValueError, root.removeChild, b)
        self.assertRaises(ValueError, PatternTree('other').removeChild, a)
        self.assertPlaces(root, ['a', 'c'])

    def test_replace_child(self):
        root, (a, b, c) = tree('a', 'b', 'c')
        other, (x, y) = tree('x', 'y')
        root.replaceChild(x, b)
        self.assertLoose(b)
        self.assertPlaces(root, ['a', 'x', 'c'])
        self.assertPlaces(other, ['y'])
        root.replaceChild(a, a)
        self.assertPlaces(root, ['a', 'x', 'c'])
        self.assertRaises(ValueError, root.replaceChild, PatternTree('n'), b)
        self.assertRaises(TypeError, root.replaceChild, 'n', a)
        self.assertRaises(ValueError, a.replaceChild, root, a)
        self.assertPlaces(root, ['a', 'x', 'c'])

    def test_replace_child_with_a_sibling(self):
        # The sibling leaves its place first; the replaced node's place is
        # then where the list has moved it.
        root, (a, b, c, d) = tree('a', 'b', 'c', 'd')
        root.replaceChild(d, b)
        self.assertPlaces(root, ['a', 'd', 'c'])
        root.replaceChild(a, c)
        self.assertPlaces(root, ['d', 'a'])
        self.assertLoose(b)
        self.assertLoose(c)

    def test_detach_and_disconnect(self):
        root, (a, b, c) = tree('a', 'b', 'c')
        a.detach()
        self.assertLoose(a)
        self.assertPlaces(root, ['b', 'c'])
        c.disconnect()
        self.assertLoose(c)
        self.assertPlaces(root, ['b'])
        a.detach()
        self.assertLoose(a)

    def test_live_list_changed_by_python_code(self):
        # Hints go stale; a lookup that misses scans the list and repairs the
        # hints of every child.
        root, (a, b, c, d) = tree('a', 'b', 'c', 'd')
        children = root.getChildren()
        children.reverse()
        self.assertEqual(hint(d), 3)
        self.assertIs(d.getNextSibling(), c)
        self.assertPlaces(root, ['d', 'c', 'b', 'a'])
        children.insert(0, 'text')
        self.assertIs(a.getNextSibling(), None)
        self.assertEqual(hint(d), 1)
        self.assertIs(root.getChildren()[0], 'text')
        del children[0]
        root.removeChild(c)
        self.assertPlaces(root, ['d', 'b', 'a'])

    def test_node_taken_out_behind_its_parents_back(self):
        root, (a, b) = tree('a', 'b')
        root.getChildren().remove(a)
        self.assertIs(a.parent, root)  # the stand-in cannot know
        self.assertIs(a.getNextSibling(), None)
        self.assertRaises(ValueError, root.replaceChild, PatternTree('n'), a)
        a.detach()
        self.assertLoose(a)
        # A scan that does not find its node repairs nothing; b's own lookup
        # does.
        self.assertEqual(hint(b), 1)
        self.assertIs(b.getNextSibling(), None)
        self.assertPlaces(root, ['b'])

    def test_a_node_in_the_list_twice(self):
        root, (a, b) = tree('a', 'b')
        root.getChildren().append(a)
        self.assertIs(a.getNextSibling(), b)
        root.removeChild(a)
        self.assertEqual(root.getChildren(), [b, a])
        self.assertLoose(a)

    def test_get_next_walks_in_preorder(self):
        root, (a, b) = tree('a', 'b')
        leaf = PatternTree('leaf', a)
        order, node = [], root
        while node is not None:
            order.append(node.value)
            node = node.getNext()
        self.assertEqual(order, ['root', 'a', 'leaf', 'b'])


class ShapeTest(unittest.TestCase):
    """The two switches read when the stand-in loads: the instance
    dictionaries (eager or lazy) and the attribute lookup of the result
    classes (their own or the generic one)."""

    def test_dictionaries_read_at_load(self):
        shape = os.environ.get('VELMORA_STANDIN_DICT') or 'eager'
        self.assertEqual(pattern_tree.INSTANCE_DICT, shape)
        for node in (PatternTree('a'), Subclass('b'), PatternTree('c', PatternTree('d'))):
            self.assertEqual(has_dictionary(node), shape == 'eager')
            self.assertEqual(node.__dict__, {})
            self.assertTrue(has_dictionary(node))
            self.assertIs(node.__dict__, node.__dict__)

    def test_lookup_read_at_load(self):
        # A class with an attribute lookup of its own has its own
        # __getattribute__; one with the generic lookup takes object's.
        lookup = os.environ.get('VELMORA_STANDIN_LOOKUP') or 'own'
        self.assertEqual(pattern_tree.ATTRIBUTE_LOOKUP, lookup)
        for cls in (GatherResult, MatchResult):
            self.assertEqual('__getattribute__' in cls.__dict__, lookup == 'own', cls)
        self.assertIs(PatternTree.__getattribute__, object.__getattribute__)

    def test_unknown_shape_fails_the_import(self):
        for variable, value, shapes in [('VELMORA_STANDIN_DICT', 'sometimes', 'eager or lazy'),
                                        ('VELMORA_STANDIN_LOOKUP', 'borrowed', 'own or generic')]:
            finished = run_source('import velmora.pattern_tree', {variable: value})
            self.assertNotEqual(finished.status, 0)
            self.assertIn("ImportError: %s is '%s', not %s" % (variable, value, shapes),
                          finished.err)

    def test_result_lookup_gives_what_the_generic_lookup_gives(self):
        class Slotted(MatchResult):
            __slots__ = ('extra',)
            constant = 'c'
            made = classmethod(lambda cls: cls)
            plain = staticmethod(len)
            failing = property(lambda self: 1 // 0)
            missing = property(lambda self: self.absent)

        class WithDictionary(GatherResult):
            pass

        slotted = Slotted(True, None)
        slotted.extra = 'x'
        kept = WithDictionary()
        kept.mine = 'mine'
        instances = [MatchResult(True, PatternTree('n')), GatherResult(None, [1], [2]), slotted,
                     kept]
        names = ['match', 'next', 'nextNode', 'gatheredNodes', 'consumedNodes', '__class__',
                 '__doc__', '__repr__', '__reduce_ex__', 'extra', 'constant', 'made', 'plain',
                 'failing', 'missing', 'mine', 'absent', u'match', u'nowhere', u'\xe9', 5, None,
                 Name('match'), Name('absent')]

        def outcome(lookup, instance, name):
            try:
                return 'value', lookup(instance, name)
            except Exception as error:
                return type(error), str(error)
        for instance in instances:
            for name in names:
                # The class's own lookup takes any name; getattr() refuses
                # what is not a string before it asks the class.
                lookups = [type(instance).__getattribute__]
                if isinstance(name, basestring):
                    lookups.append(getattr)
                generic = outcome(object.__getattribute__, instance, name)
                for lookup in lookups:
                    self.assertEqual(outcome(lookup, instance, name), generic,
                                     (type(instance).__name__, name, lookup))
        self.assertEqual(slotted.made(), Slotted)

    def test_a_subclass_with_its_own_lookup(self):
        class Fallback(MatchResult):
            __slots__ = ()

            def __getattr__(self, name):
                return 'fallback ' + name
        result = Fallback(True, None)
        self.assertEqual((result.match, result.absent), (True, 'fallback absent'))


class Name(str):
    """A name that is a subclass of str."""


class LiveNodesTest(unittest.TestCase):
    def setUp(self):
        gc.collect()
        self.before = liveNodes()

    def live(self):
        gc.collect()
        return liveNodes() - self.before

    def test_counts_instances_of_every_class(self):
        nodes = [PatternTree('a'), Subclass('b'), PatternTree('c', Subclass('d'))]
        self.assertEqual(self.live(), 4)
        del nodes
        self.assertEqual(self.live(), 0)

    def test_a_tree_goes_with_its_last_reference(self):
        # Parent and children refer to each other: the collector frees them.
        root, children = tree('a', 'b')
        PatternTree('leaf', children[0])
        del children
        self.assertEqual(self.live(), 4)
        del root
        self.assertEqual(self.live(), 0)

    def test_a_detached_node_stays_while_referenced(self):
        root, (a, b) = tree('a', 'b')
        b.detach()
        del root, a
        self.assertEqual(self.live(), 1)
        del b
        self.assertEqual(self.live(), 0)

    def test_a_failed_construction_leaves_nothing(self):
        self.assertRaises(TypeError, PatternTree)
        self.assertRaises(TypeError, PatternTree, 'x', 'not a node')
        self.assertRaises(TypeError, PatternTree, 'x', parent=None)
        self.assertEqual(self.live(), 0)


if __name__ == '__main__':
    unittest.main()
