"""Prepared class attributes: the methods, getters and setters of the bound
classes that the modules call straight away, and what happens to them when a
class changes after the load. Each case runs in a child interpreter, since it
changes the classes for good."""

import textwrap
import unittest

from support.children import printed_lines

# Shared by the children: the class's own dictionary, the version tag and
# flags words of a type object, and a record of every kind.
PRELUDE = textwrap.dedent(r'''
    import ctypes, gc, imp, sys
    import velmora
    import velmora.pattern_tree as real

    HEADER, WORD = object.__basicsize__, ctypes.sizeof(ctypes.c_void_p)

    def own_dict(cls):
        return gc.get_referents(cls.__dict__)[0]

    def tag(cls):
        return ctypes.c_uint.from_address(id(cls) + HEADER + 46 * WORD).value

    def modified(cls):
        ctypes.pythonapi.PyType_Modified(ctypes.py_object(cls))

    def entry(kind, value, **items):
        record = {'type': kind, 'value': value}
        record.update(items)
        return {'expression': record}

    RECORD = {'variable': {'value': 'v'}, 'output': 'out', 'categories': {'value': ['c']},
              'expressions': [entry('variable', 'a'),
                              entry('xml', 'mi', attributes=[{'name': 'n', 'value': 'x'}],
                                    children=[])]}
    log = []

    def bind_tree_class(tree):
        # The modules load next against a pattern tree module whose
        # PatternTree is `tree`, a heap class made from the stand-in's.
        tree.__pyx_vtable__ = real.PatternTree.__dict__['__pyx_vtable__']
        fake = imp.new_module('velmora.pattern_tree')
        fake.PatternTree, fake.GatherResult, fake.MatchResult = (
            tree, real.GatherResult, real.MatchResult)
        sys.modules['velmora.pattern_tree'] = velmora.pattern_tree = fake

    def logging(name):
        # A property that logs each read and store of `name`.
        return property(lambda self: log.append(('get', name)) or {},
                        lambda self, value: log.append(('set', name, value)))

    def outcome(call):
        # What call() gives: its result, or the class and text of its exception.
        try:
            return 'result', call()
        except Exception as error:
            return type(error).__name__, str(error)

    def take_tag(cls, old):
        # Once the type cache was cleared, which starts the numbering again:
        # new classes take the numbers up to `old`; then `cls` takes it.
        count = 0
        while count < 10 * old:
            made = type('Throwaway%d' % count, (object,), {})
            count += 1
            if tag(made) >= old - 1:
                break
        if tag(made) == old - 1:
            getattr(cls, 'x', None)
        return tag(cls) == old
''')


def run(*pieces, **environment):
    """The lines that the code of `pieces` (after the prelude) prints in a
    child, whose environment has `environment` besides this one's."""
    return printed_lines([PRELUDE] + list(pieces), environment)


EXPECTED_LOG = ("[('set', 'type', 0), ('set', 'categories', ['c']), ('set', 'output', u'out'), "
                "('set', 'type', 0), ('set', 'type', 2), ('set', 'attributes', {}), "
                "('get', 'attributes')]")


class ChangedClassTest(unittest.TestCase):
    def test_class_changed_by_c_code(self):
        # The stand-in's classes cannot be changed from Python; C code that
        # changes one tells the interpreter, which takes its version tag.
        lines = run(r'''
            import velmora.database as database
            database.convertToPatternTree(RECORD)
            for name in ('type', 'categories', 'output', 'attributes'):
                own_dict(real.PatternTree)[name] = logging(name)
            modified(real.PatternTree)
            database.convertToPatternTree(RECORD)
            print(log)
        ''')
        self.assertEqual(lines, [EXPECTED_LOG])

    def test_heap_class(self):
        # A Python subclass as the bound class: made through its metaclass's
        # __call__, and changed from Python.
        lines = run(r'''
            class Meta(type):
                def __call__(cls, *args):
                    log.append(('call', args[0]))
                    return type.__call__(cls, *args)

            class Tree(real.PatternTree):
                __metaclass__ = Meta
                __slots__ = ()
            bind_tree_class(Tree)
            import velmora.database as database

            database.convertToPatternTree(RECORD)
            print(log)
            del log[:]
            Tree.type = logging('type')
            database.convertToPatternTree(RECORD)
            print([item for item in log if item[0] == 'set'])
        ''')
        self.assertEqual(lines, [
            "[('call', 'v'), ('call', 'a'), ('call', 'mi')]",
            "[('set', 'type', 0), ('set', 'type', 0), ('set', 'type', 2)]"])

    def test_heap_class_given_its_old_tag_back(self):
        # The class changed from Python after the type cache was cleared,
        # which starts the numbering again, and then given the tag that the
        # load prepared its attributes at: given a property of a prepared
        # attribute's name, or an attribute lookup of its own.
        changes = [
            ("Tree.type = logging('type')", 'del Tree.type', 'set',
             "[('set', 'type', 0), ('set', 'type', 0), ('set', 'type', 2)]"),
            # (Giving a class __getattribute__ gives it a new tag at once,
            # which `marker` takes away again.)
            ("Tree.__getattribute__ = lambda self, name: log.append(('get', name)) or "
             "real.PatternTree.__getattribute__(self, name); Tree.marker = None",
             'del Tree.__getattribute__, Tree.marker', 'get', "[('get', 'attributes')]"),
        ]
        for change, undo, kind, expected in changes:
            lines = run(r'''
                class Tree(real.PatternTree):
                    __slots__ = ()
                bind_tree_class(Tree)
                import velmora.database as database
                old = tag(Tree)  # the tag that the load prepared the attributes at
                database.convertToPatternTree(RECORD)

                for attempt in range(5):
                    sys._clear_type_cache()
                    getattr(Tree, 'x', None)  # the metaclass, the bases and Tree: new tags
                    %s  # and Tree's goes
                    if take_tag(Tree, old):
                        break
                    %s
                print(tag(Tree) == old)
                database.convertToPatternTree(RECORD)
                print([item for item in log if item[0] == '%s'])
            ''' % (change, undo, kind))
            self.assertEqual(lines, ['True', expected], '%s: %s' % (change, lines))

    def test_subclass_given_the_tag_of_the_bound_class(self):
        # The tag that the load prepared the bound class's attributes at,
        # taken by a subclass after the type cache was cleared.
        lines = run(r'''
            import velmora.parser as parser
            old = tag(real.PatternTree)

            class Pattern(real.PatternTree):
                def getChildren(self):
                    log.append('getChildren')
                    return []

            for attempt in range(5):
                sys._clear_type_cache()
                getattr(Pattern, 'x', None)  # the metaclass, the bases and Pattern: new tags
                Pattern.marker = None  # and Pattern's goes
                if take_tag(Pattern, old):
                    break
            print(tag(Pattern) == old)
            print([parser._testMatch(real.PatternTree('s'), Pattern('p')), log])
        ''')
        self.assertEqual(lines, ['True', "[True, ['getChildren']]"])

    def test_bound_classes_whose_attributes_the_modules_cannot_take_straight_away(self):
        # Bound classes with a method of another convention, a get-set
        # descriptor without a setter, and an attribute assignment of their
        # own: each call gives what the same code in Python gives.
        cases = [
            ("getChildren = real.PatternTree.__dict__['addChild']",
             "import velmora.parser as parser; "
             "call = lambda: parser._testMatch(Tree('s'), Tree('p'))",
             "outcome(lambda: Tree('p').getChildren())"),
            ("output = real.PatternTree.__dict__['parent']",
             "import velmora.database as database; "
             "call = lambda: database.convertToPatternTree(RECORD)",
             "outcome(lambda: setattr(Tree('x'), 'output', u'out'))"),
            ("__setattr__ = lambda self, name, value: log.append(name) or "
             "real.PatternTree.__setattr__(self, name, value)",
             "import velmora.database as database; "
             "call = lambda: database.convertToPatternTree(RECORD) and log",
             "('result', ['type', 'categories', 'output', 'type', 'type', 'attributes'])"),
        ]
        for member, load, expected in cases:
            lines = run(r'''
                class Tree(real.PatternTree):
                    __slots__ = ()
                    %s
                bind_tree_class(Tree)
                %s
                print(outcome(call))
                del log[:]
                print(%s)
            ''' % (member, load, expected))
            self.assertEqual(lines[0], lines[1], member)


    def test_heap_class_given_a_comparison_after_the_load(self):
        # Instances of a class that is not a heap type compare with None by
        # the class alone; a heap type can be given a comparison later.
        lines = run(r'''
            class Tree(real.PatternTree):
                __slots__ = ()
            bind_tree_class(Tree)
            import velmora.parser as parser

            root = Tree('root')
            Tree('a', root)
            pattern = Tree('p')
            Tree('never', pattern).type = 3
            parser.transform(root, pattern)
            Tree.__ne__ = lambda self, other: log.append(('ne', self.value)) or NotImplemented
            parser.transform(root, pattern)
            print(log)
        ''')
        self.assertEqual(lines, ["[('ne', 'root'), ('ne', 'a')]"])


# The match results that a pattern child gives in the child below, and what
# _testMatch makes of each (log: the reads of a `match` or `next` property).
MATCH_RESULTS = r'''
    class Lying(real.MatchResult):
        match = property(lambda self: log.append('match') or False)

    class Elsewhere(real.MatchResult):
        next = property(lambda self: log.append('next') or None)

    class Plain(object):
        match, next = True, None

    def test_match(result):
        pattern = real.PatternTree('p')
        real.PatternTree('c', pattern).isMatch = lambda node: result
        try:
            return parser._testMatch(real.PatternTree('s'), pattern)
        except AttributeError as error:
            return str(error)
'''


class GenericMatchResultTest(unittest.TestCase):
    """`match` and `next` of a MatchResult read through its get-set
    descriptors, which the modules do when the class has the interpreter's
    generic attribute lookup: the stand-in's generic shape, which each child
    here loads whatever shape this suite runs on."""

    def test_results_of_other_classes(self):
        lines = run(MATCH_RESULTS, r'''
            import velmora.parser as parser
            print(real.ATTRIBUTE_LOOKUP)
            print([test_match(real.MatchResult(True, None)), test_match(Lying(True, None)),
                   test_match(Elsewhere(True, real.PatternTree('x'))), test_match(Plain()),
                   test_match(real.GatherResult())])
            print(log)
        ''', VELMORA_STANDIN_LOOKUP='generic')
        self.assertEqual(lines, [
            'generic',
            "[True, False, True, True, \"'velmora.pattern_tree.GatherResult' object has no "
            "attribute 'match'\"]",
            "['match', 'next']"])

    def test_class_changed_by_c_code(self):
        lines = run(MATCH_RESULTS, r'''
            import velmora.parser as parser
            print(test_match(real.MatchResult(True, None)))
            own_dict(real.MatchResult)['match'] = property(lambda self: log.append('match') or 1)
            own_dict(real.MatchResult)['next'] = logging('next')
            modified(real.MatchResult)
            print(test_match(real.MatchResult(False, None)))
            print(log)
        ''', VELMORA_STANDIN_LOOKUP='generic')
        self.assertEqual(lines, ['True', 'True', "['match', ('get', 'next')]"])

    def test_heap_class_changed_after_the_load(self):
        lines = run(MATCH_RESULTS, r'''
            class Result(real.MatchResult):
                __slots__ = ()
            fake = imp.new_module('velmora.pattern_tree')
            fake.PatternTree, fake.GatherResult, fake.MatchResult = (
                real.PatternTree, real.GatherResult, Result)
            sys.modules['velmora.pattern_tree'] = velmora.pattern_tree = fake
            import velmora.parser as parser
            print(test_match(Result(True, None)))
            Result.match = property(lambda self: log.append('match') or False)
            print(test_match(Result(True, None)))
            print(log)
        ''', VELMORA_STANDIN_LOOKUP='generic')
        self.assertEqual(lines, ['True', 'False', "['match']"])


if __name__ == '__main__':
    unittest.main()
