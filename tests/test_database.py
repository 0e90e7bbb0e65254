"""velmora.database: the module as Python sees it, convertToPatternTree and
_convertExpressions, driven as the application drives them."""

import HTMLParser
import __builtin__
import operator
import sys
import sysconfig
import types
import unittest
import warnings

import velmora.database as database
from velmora.pattern_tree import PatternTree, liveNodes
from support import database_cases
from support.checks import raises
from support.children import printed_lines
from support.limits import assert_alike
from support.database_cases import (EVERY_KIND, EXPRESSIONS, FRACTION, SLICEABLE, Sliced,
                                    Subscripted, entry, record, without, xml)
from support.objects import broken
from support.rebinding import DELETED, rebound
from support.rows import Row, check_rows


def children_of(node):
    return list(node.getChildren())


def shape(node):
    """(value, type, [children]) of a subtree, for comparing whole trees."""
    return (node.value, node.type, [shape(child) for child in children_of(node)])


class ModuleTest(unittest.TestCase):
    def test_identity(self):
        self.assertEqual(database.__name__, 'velmora.database')
        self.assertEqual(database.__doc__,
                         '\nProvides a parser to parse the math equation database used to get the'
                         ' correct\nspeech output for given MathML patterns. This only creates a'
                         ' parse tree from\nthe database. It does not handle conversion between'
                         ' MathML structures to \nstructures used in the database.\n\nAuthor: '
                         + database.__doc__.split('Author: ')[1])
        self.assertTrue(database.__doc__.endswith('\n'))
        self.assertEqual(len(database.__doc__.split('\n')), 8)
        for function in (database.convertToPatternTree, database._convertExpressions):
            self.assertIsInstance(function, types.BuiltinFunctionType)
            self.assertIsNone(function.__self__)
            self.assertEqual(function.__module__, 'database')
        self.assertEqual(database.convertToPatternTree.__doc__,
                         '\n\tConverts a pattern in a database into a PatternTree \n\t')
        self.assertIsNone(database._convertExpressions.__doc__)

    def test_globals(self):
        self.assertEqual(database.WILDCARD_TOKENS, ['?', '+', '#'])
        self.assertEqual([type(token) for token in database.WILDCARD_TOKENS], [str] * 3)
        self.assertIsInstance(database.htmlParser, HTMLParser.HTMLParser)
        self.assertIs(database.HTMLParser, HTMLParser)
        self.assertIs(database.os, sys.modules['os'])
        self.assertEqual(database.__test__, {})
        self.assertIs(database.__builtins__, __builtin__)


class ConvertToPatternTreeTest(unittest.TestCase):
    def test_root_of_a_flat_record(self):
        categories = ['fraction', 'simple']
        root = database.convertToPatternTree(record(
            categories={'value': categories},
            expressions=[entry('variable', 'a'), entry('literal', '"+"'), entry('variable', 'b')]))
        self.assertIsInstance(root, PatternTree)
        self.assertEqual((root.value, root.type, root.parent), ('frac', 0, None))
        self.assertIs(root.categories, categories)
        self.assertEqual(root.output, u'the fraction')
        self.assertIs(type(root.output), unicode)
        self.assertEqual(shape(root), ('frac', 0, [('a', 0, []), ('+', 3, []), ('b', 0, [])]))

    def test_categories_only_when_present(self):
        root = database.convertToPatternTree(record())
        self.assertEqual(root.categories, PatternTree('x').categories)

    def test_output_conversion(self):
        for output, expected in [('text', u'text'), (5, u'5'), (u'\u2212x', u'\u2212x')]:
            root = database.convertToPatternTree(record(output=output))
            self.assertEqual(root.output, expected)
            self.assertIs(type(root.output), unicode)

    def test_steps_in_order(self):
        # Each lookup of the record, with the nodes made by then; a missing
        # key ends the conversion at its own step.
        log = []

        class Logged(dict):
            def __getitem__(self, key):
                log.append((key, liveNodes() - before))
                return dict.__getitem__(self, key)

            def __contains__(self, key):
                log.append(('in ' + key, liveNodes() - before))
                return dict.__contains__(self, key)

        def record(*missing):
            made = Logged(expressions=[], variable=Logged(value='frac'), output='o',
                          categories=Logged(value=['c']))
            for key in missing:
                del made[key]
            return made
        steps = [('expressions', 0), ('variable', 0), ('value', 0), ('in categories', 1),
                 ('categories', 1), ('value', 1), ('output', 1)]
        before = liveNodes()
        database.convertToPatternTree(record())
        self.assertEqual(log, steps)
        for missing, asked in [('expressions', 1), ('variable', 2), ('output', 7)]:
            del log[:]
            raises(self, KeyError, repr(missing), database.convertToPatternTree, record(missing))
            self.assertEqual(log, steps[:asked])
        del log[:]
        database.convertToPatternTree(record('categories'))
        self.assertEqual(log, steps[:4] + steps[6:])

    def test_late_bound_convert_expressions(self):
        calls = []
        expressions = [entry('variable', 'a')]
        with rebound(database, _convertExpressions=lambda tree, expressions: calls.append(
                (tree, expressions)) or 'ignored'):
            root = database.convertToPatternTree(record(expressions=expressions))
        self.assertEqual(calls, [(root, expressions)])
        self.assertIs(calls[0][1], expressions)
        self.assertEqual(children_of(root), [])

    def test_builtin_of_the_same_name(self):
        calls = []
        with rebound(database, _convertExpressions=DELETED), \
                rebound(__builtin__, _convertExpressions=lambda *args: calls.append(args)):
            database.convertToPatternTree(record())
        self.assertFalse(hasattr(__builtin__, '_convertExpressions'))
        self.assertEqual(len(calls), 1)

    def test_rows(self):
        check_rows(self, database_cases.CONVERT_TO_PATTERN_TREE_ROWS)


class ConvertExpressionsTest(unittest.TestCase):
    def convert(self, expressions):
        root = PatternTree('root')
        self.assertIsNone(database._convertExpressions(root, expressions))
        return root

    def test_kinds(self):
        root = self.convert(EVERY_KIND)
        self.assertEqual([(child.value, child.type) for child in children_of(root)], [
            ('v', 0), ('<categories>', 1), ('?', 4), ('+', 4), ('#', 4), ('?', 3),
            ('<x>', 3), ('', 3), ('', 3), ('', 3), ('u', 0), ('?', 4), ('mfrac', 2)])
        self.assertIs(children_of(root)[1].categories, EVERY_KIND[1]['expression']['value'])
        self.assertTrue(all(child.parent is root for child in children_of(root)))

    def test_literal_value_of_any_sliceable_type(self):
        root = self.convert(SLICEABLE)
        self.assertEqual([child.value for child in children_of(root)],
                         ['inner', 'inner', 'inner', u'\u2212&', ['x']])

    def test_xml_content(self):
        root = self.convert([FRACTION])
        (fraction,) = children_of(root)
        self.assertEqual(shape(fraction), ('mfrac', 2, [('mi', 2, [('x', 3, [])]), ('mn', 2, [])]))
        self.assertEqual(fraction.attributes, {'open': '>', '&amp;': 'A'})
        self.assertEqual([child.attributes for child in children_of(fraction)], [{}, {}])

    def test_xml_without_attributes_stays_in_the_tree(self):
        root = PatternTree('root')
        record = entry('xml', 'mi', children=[entry('variable', 'x')])
        names = raises(self, KeyError, "'attributes'", database._convertExpressions, root,
                       [entry('variable', 'a'), record])
        self.assertEqual(names, [EXPRESSIONS])
        self.assertEqual([(c.value, c.type, c.attributes) for c in children_of(root)],
                         [('a', 0, None), ('mi', 2, {})])

    def test_nested_failure_stops_every_level(self):
        root = PatternTree('root')
        expressions = [xml('mrow', [], [xml('mi', [], [entry('variable', 'x'), {}]),
                                        entry('variable', 'never')]),
                       entry('variable', 'never')]
        names = raises(self, KeyError, "'expression'", database._convertExpressions, root,
                       expressions)
        self.assertEqual(names, [EXPRESSIONS] * 3)
        self.assertEqual(shape(root)[2], [('mrow', 2, [('mi', 2, [('x', 0, [])])])])

    def test_rebound_nested_calls(self):
        calls = []
        convert = database._convertExpressions
        with rebound(database, _convertExpressions=lambda tree, children: calls.append(
                tree.value)):
            convert(PatternTree('root'), [xml('mi', [], [entry('variable', 'x')])])
        self.assertEqual(calls, ['mi'])

    def test_any_iterable(self):
        def generate():
            yield entry('variable', 'a')
            yield entry('variable', 'b')
        for expressions in [(entry('variable', 'a'), entry('variable', 'b')), generate()]:
            self.assertEqual([c.value for c in children_of(self.convert(expressions))],
                             ['a', 'b'])

    def test_list_changed_during_the_walk(self):
        class Growing(dict):
            def __getitem__(self, key):
                if len(expressions) < 3:
                    expressions.append(Growing(entry('variable', 'more')))
                return dict.__getitem__(self, key)
        expressions = [Growing(entry('variable', 'a'))]
        self.assertEqual(len(children_of(self.convert(expressions))), 3)

    def test_attribute_records_dropped_during_the_walk(self):
        # Looking up htmlParser.unescape empties the list of attribute
        # records, which held the only reference to the record read next (a
        # mapping that the interpreter keeps no free list of).
        class Record(dict):
            pass
        attributes = [Record(name='a', value='&lt;')]

        class Dropping:
            def __getattr__(self, name):
                del attributes[:]
                return lambda text: text
        with rebound(database, htmlParser=Dropping()):
            root = self.convert([entry('xml', 'mi', attributes=attributes, children=[])])
        self.assertEqual(children_of(root)[0].attributes, {'a': '&lt;'})

    def test_nodes_made_before_a_missing_value(self):
        # A categories record makes its node before it reads its value.
        for kind, made in [('variable', 0), ('categories', 1), ('xml', 0), ('literal', 0)]:
            root = PatternTree('root')
            raises(self, KeyError, "'value'", database._convertExpressions, root,
                   [without('value', kind)])
            self.assertEqual(len(children_of(root)), made, kind)

    def test_iteration_error_keeps_the_nodes_made(self):
        root = PatternTree('root')
        names = raises(self, ValueError, 'iteration', database._convertExpressions, root,
                       broken(entry('variable', 'a')))
        self.assertEqual(names, [EXPRESSIONS])
        self.assertEqual(len(children_of(root)), 1)

    def test_rows(self):
        check_rows(self, database_cases.CONVERT_EXPRESSIONS_ROWS)

    def test_globals_looked_up_at_each_use(self):
        with rebound(database, WILDCARD_TOKENS=['x']):
            root = self.convert([entry('literal', 'x'), entry('literal', '?')])
        self.assertEqual([(c.value, c.type) for c in children_of(root)], [('x', 4), ('', 3)])

    def test_slicing(self):
        seen = []
        self.convert([entry('literal', Subscripted(seen)), entry('literal', Sliced(5, seen)),
                      entry('literal', Sliced(OverflowError, seen))])
        self.assertEqual(seen, [slice(1, -1, None), (1, 4), (1, -1)])

    def test_reads_of_each_kind(self):
        # Every item read of an expression record and of its attribute
        # records, in order: the kind tests read "type" anew, for variable,
        # categories, xml and literal in turn; XML content reads its
        # attributes for their length and again for the walk, a literal its
        # value before and after the test for a wildcard.
        log = []

        class Logged(dict):
            def __init__(self, name, items):
                dict.__init__(self, items)
                self.name = name

            def __getitem__(self, key):
                log.append(self.name + key)
                return dict.__getitem__(self, key)

        def logged(made):
            record = dict(made['expression'])
            if 'attributes' in record:
                record['attributes'] = [Logged('attribute ', a) for a in record['attributes']]
            return {'expression': Logged('', record)}
        tests = ['type'] * 4
        cases = [
            (entry('variable', 'v'), tests[:1] + ['value']),
            (entry('categories', ['c']), tests[:2] + ['value']),
            (xml('mi', [], [entry('variable', 'x')]),
             tests[:3] + ['value', 'attributes', 'children']),
            (xml('mi', [{'name': 'a', 'value': 'v'}, {'name': 'b', 'value': 'w'}]),
             tests[:3] + ['value', 'attributes', 'attributes', 'attribute value',
                          'attribute name', 'attribute value', 'attribute name', 'children']),
            (entry('literal', '"x"'), tests + ['value', 'value']),
            (entry('literal', '?'), tests + ['value', 'value']),
            (entry('other', 'v'), tests),
        ]
        for made, reads in cases:
            del log[:]
            self.convert([logged(made)])
            self.assertEqual(log, reads, made)

    def test_nesting_beyond_the_recursion_limit(self):
        # At the interpreter's own limit, not a lowered one: one entry for
        # each level that began.
        deep = database_cases.TooDeep(sys.getrecursionlimit() + 10)
        Row('too deep', deep, RuntimeError, None, deep.entries).run()


class ComparisonTest(unittest.TestCase):
    """The kind tests and the membership test in WILDCARD_TOKENS compare as
    the interpreter's own comparison: at the recursion limit, with a default
    encoding other than ASCII, and for a byte string that ASCII cannot
    decode."""

    def test_at_the_recursion_limit(self):
        tokens = database.WILDCARD_TOKENS
        # A unicode kind that is none of the kind names: four comparisons
        # and nothing else.
        assert_alike(self, (operator.eq, (u'other', 'variable')),
                     (database._convertExpressions, (PatternTree('root'), [entry(u'other')])))
        # A literal that is no wildcard: three comparisons with the tokens,
        # then the unescape method, which is not there. (Every step after
        # the comparisons fails at their limit too, so this case cannot tell
        # whether they count a level; the kind test above, which makes the
        # same comparison, tells.)
        with rebound(database, htmlParser=None):
            assert_alike(self, (operator.contains, (tokens, u'"x"')),
                         (database._convertExpressions,
                          (PatternTree('root'), [entry('literal', u'"x"')])),
                         passing="AttributeError: 'NoneType' object has no attribute 'unescape'")

    def test_tokens_dropped_by_the_comparison(self):
        # The literal's comparison empties WILDCARD_TOKENS, whose list held
        # the only reference to the token it compares with, and answers:
        # NotImplemented has the interpreter compare the token with the
        # literal in turn, a lie is taken as it is, an exception ends the
        # call. (A token of its own, large enough to be freed to the
        # system's allocator, where a read after it is freed shows.)
        class Dropping(str):
            def __eq__(self, other):
                del tokens[:]
                if isinstance(self.answer, type):
                    raise self.answer('compared')
                return self.answer
        for answer, kind in [(NotImplemented, 3), (False, 3), (True, 4), (ValueError, None)]:
            tokens = ['?' * 700 + str(kind)]
            value = Dropping('"x"')
            value.answer = answer
            root = PatternTree('root')
            with rebound(database, WILDCARD_TOKENS=tokens):
                if kind is None:
                    raises(self, answer, 'compared', database._convertExpressions, root,
                           [entry('literal', value)])
                else:
                    database._convertExpressions(root, [entry('literal', value)])
            self.assertEqual([child.type for child in children_of(root)],
                             [] if kind is None else [kind], answer)
            self.assertEqual(tokens, [])

    def test_byte_string_that_ascii_cannot_decode(self):
        # The interpreter warns that it takes the two as unequal.
        value = u'"\xe9"'
        with rebound(database, WILDCARD_TOKENS=['"\xe9"', '?']):
            with warnings.catch_warnings(record=True) as expected:
                warnings.simplefilter('always')
                self.assertNotIn(value, database.WILDCARD_TOKENS)
            with warnings.catch_warnings(record=True) as seen:
                warnings.simplefilter('always')
                root = PatternTree('root')
                database._convertExpressions(root, [entry('literal', value)])
        self.assertEqual([(w.category, str(w.message)) for w in seen],
                         [(w.category, str(w.message)) for w in expected])
        self.assertEqual([(child.value, child.type) for child in children_of(root)],
                         [(u'\xe9', 3)])
        self.assertEqual(len(expected), 1)

    def test_default_encoding_other_than_ascii(self):
        # EBCDIC: '?' and 'variable' decode to other characters.
        code = '''
            import sys
            reload(sys)
            sys.setdefaultencoding('cp037')
            import velmora.database as database
            from velmora.pattern_tree import PatternTree
            root = PatternTree('root')
            database._convertExpressions(root, [
                {'expression': {'type': 'literal', 'value': u'?'}},
                {'expression': {'type': u'variable', 'value': 'v'}},
                {'expression': {'type': 'variable', 'value': 'w'}}])
            print([(child.value, child.type) for child in root.getChildren()])
            print([u'?' in database.WILDCARD_TOKENS, u'variable' == 'variable'])
        '''
        self.assertEqual(printed_lines(code), ["[(u'', 3), ('w', 0)]", '[False, False]'])


class UnescapeTest(unittest.TestCase):
    """htmlParser.unescape(text) as Python code makes the call: the attribute
    looked up on the instance (its dictionary, its class, the bases of the
    class, __getattr__ on a miss), before the text is read, and the call of
    the bound method."""

    def decoded(self, parser, text='"&lt;"'):
        """What the literal `text` and an attribute of value `text` decode
        to with `parser` as htmlParser."""
        with rebound(database, htmlParser=parser):
            root = PatternTree('root')
            database._convertExpressions(root, [
                entry('literal', text), xml('mi', [{'name': 'a', 'value': text}])])
        literal, element = children_of(root)
        return literal.value, element.attributes['a']

    def test_where_the_method_is_found(self):
        class Derived(HTMLParser.HTMLParser):
            def unescape(self, text):
                return ('derived', text)

        class Grandchild(Derived):
            pass

        class Looking(HTMLParser.HTMLParser):
            def __getattr__(self, name):
                raise AssertionError('__getattr__ on a hit')

        class Missing:
            def __getattr__(self, name):
                return lambda text: (name, text)

        class Static(HTMLParser.HTMLParser):
            unescape = staticmethod(lambda text: ('static', text))

        class Bound(HTMLParser.HTMLParser):
            unescape = classmethod(lambda cls, text: (cls.__name__, text))

        class Callable(object):
            def __call__(self, text):
                return ('callable', text)

        class Held(HTMLParser.HTMLParser):
            unescape = Callable()

        class NewStyle(object):
            def unescape(self, text):
                return ('new', text)

        class Defaulted(HTMLParser.HTMLParser):
            def unescape(self, text, mark='defaulted'):
                return (mark, text)
        mark = 'enclosed'

        class Enclosed(HTMLParser.HTMLParser):
            def unescape(self, text):
                return (mark, text)

        own = HTMLParser.HTMLParser()
        own.unescape = lambda text: ('own', text)
        cases = [
            (HTMLParser.HTMLParser(), u'<', u'<&'),
            (Derived(), ('derived', u'&lt;'), ('derived', '&lt;&amp;')),
            (Grandchild(), ('derived', u'&lt;'), ('derived', '&lt;&amp;')),
            (Looking(), u'<', u'<&'),
            (Missing(), ('unescape', u'&lt;'), ('unescape', '&lt;&amp;')),
            (Static(), ('static', u'&lt;'), ('static', '&lt;&amp;')),
            (Bound(), ('Bound', u'&lt;'), ('Bound', '&lt;&amp;')),
            (Held(), ('callable', u'&lt;'), ('callable', '&lt;&amp;')),
            (NewStyle(), ('new', u'&lt;'), ('new', '&lt;&amp;')),
            (own, ('own', u'&lt;'), ('own', '&lt;&amp;')),
            (Defaulted(), ('defaulted', u'&lt;'), ('defaulted', '&lt;&amp;')),
            (Enclosed(), ('enclosed', u'&lt;'), ('enclosed', '&lt;&amp;')),
        ]
        for parser, literal, attribute in cases:
            self.assertEqual(self.decoded(parser, u'"&lt;"')[0], literal)
            self.assertEqual(self.decoded(parser, '&lt;&amp;')[1], attribute)

    def test_method_looked_up_before_the_text_is_read(self):
        parser = HTMLParser.HTMLParser()

        class Rebinding(dict):
            def __getitem__(self, key):
                parser.unescape = lambda text: 'too late'
                HTMLParser.HTMLParser.unescape = lambda self, text: 'too late'
                return dict.__getitem__(self, key)
        original = HTMLParser.HTMLParser.__dict__['unescape']
        try:
            with rebound(database, htmlParser=parser):
                root = PatternTree('root')
                database._convertExpressions(
                    root, [xml('mi', [Rebinding(name='a', value='&lt;')])])
        finally:
            HTMLParser.HTMLParser.unescape = original
        self.assertEqual(children_of(root)[0].attributes, {'a': '<'})

    def test_dictionaries_with_keys_that_run_code(self):
        # A key that collides with the name runs Python code in each search:
        # once for each lookup, as in the interpreter's own; one that equals
        # the name is the attribute.
        class Colliding(object):
            def __init__(self, equal):
                self.equal, self.calls = equal, 0

            def __hash__(self):
                return hash('unescape')

            def __eq__(self, other):
                self.calls += 1
                return self.equal

        for where in ('instance', 'class'):
            for equal in (False, True):
                class Parser(HTMLParser.HTMLParser):
                    pass
                parser = Parser()
                key = Colliding(equal)
                (vars(parser) if where == 'instance' else vars(Parser))[key] = \
                    lambda *args: 'by key'
                parser.unescape  # the interpreter's own lookup
                expected, key.calls = key.calls, 0
                literal, _ = self.decoded(parser, '"&lt;"')
                self.assertEqual((where, equal, key.calls), (where, equal, 2 * expected))
                self.assertEqual(literal, 'by key' if equal else '<')

    def test_at_the_recursion_limit(self):
        # The call of the bound method, then its call of the function, then
        # the function's frame, as apply() calls it.
        parser = HTMLParser.HTMLParser()
        with rebound(database, htmlParser=parser):
            assert_alike(self, (apply, (parser.unescape, ('x',))),
                         (database._convertExpressions, (PatternTree('root'),
                                                         [entry('literal', '"x"')])))


class UnicodeWidthTest(unittest.TestCase):
    """Texts outside the Basic Multilingual Plane. A wide interpreter holds
    such a character as one code unit, a narrow one (the target's) as a
    surrogate pair; the standard library's unescape can make one only on a
    wide build and leaves the reference as it is on a narrow one."""

    NARROW = sys.maxunicode == 0xFFFF
    BOLD_A = u'\U0001d400'

    def convert(self, *values):
        root = PatternTree('root')
        database._convertExpressions(root, [entry('literal', value) for value in values])
        return [child.value for child in children_of(root)]

    def test_width_of_the_interpreter(self):
        # The target's interpreter, on Windows, is narrow; elsewhere the
        # width is the one that the interpreter's own configuration, whose
        # headers the modules are built against, declares.
        size = 2 if sys.platform == 'win32' else sysconfig.get_config_var('Py_UNICODE_SIZE')
        self.assertEqual((size, len(self.BOLD_A)), (2, 2) if self.NARROW else (4, 1))

    def test_character_reference_beyond_the_plane(self):
        (value,) = self.convert('"&#x1D400;"')
        if self.NARROW:
            self.assertEqual(value, '&#x1D400;')
        else:
            self.assertEqual(value, self.BOLD_A)

    def test_delimiters_are_code_units(self):
        # Inside the delimiters the pair stays whole; as a delimiter itself
        # only one unit of the pair goes on a narrow build.
        self.assertEqual(self.convert(u'"%s"' % self.BOLD_A), [self.BOLD_A])
        (value,) = self.convert(self.BOLD_A + u'x' + self.BOLD_A)
        if self.NARROW:
            self.assertEqual(value, u'\udc00x\ud835')
        else:
            self.assertEqual(value, u'x')

    def test_output_and_keywords(self):
        root = database.convertToPatternTree(record(output=self.BOLD_A))
        self.assertEqual(root.output, self.BOLD_A)
        # The escaped key is the same on both: the escape joins the pair.
        names = raises(self, TypeError, "_convertExpressions() got an unexpected keyword"
                       " argument '\\U0001d400'", lambda: database._convertExpressions(
                           PatternTree('r'), [], **{self.BOLD_A: 1}))
        self.assertEqual(names, [EXPRESSIONS])


class BindingTest(unittest.TestCase):
    """The positional-or-keyword binding of _convertExpressions; its failures
    are rows of the table."""

    def test_keywords_bind(self):
        expressions = [entry('variable', 'a'), entry('literal', '"b"')]
        for bind in [lambda root: database._convertExpressions(tree=root, expressions=expressions),
                     lambda root: database._convertExpressions(expressions=expressions, tree=root),
                     lambda root: database._convertExpressions(**{u'expressions': expressions,
                                                                 u'tree': root}),
                     lambda root: database._convertExpressions(root, expressions=expressions)]:
            root = PatternTree('root')
            self.assertIsNone(bind(root))
            self.assertEqual([(c.value, c.type) for c in children_of(root)], [('a', 0), ('b', 3)])

    def test_keyword_dict_cleared_during_the_call(self):
        kwargs = {}

        class Clearing(dict):
            def __getitem__(self, key):
                kwargs.clear()
                return dict.__getitem__(self, key)
        kwargs['tree'] = PatternTree('root')
        kwargs['expressions'] = [Clearing(entry('variable', 'a')), entry('variable', 'b')]
        database._convertExpressions(**kwargs)
        self.assertEqual(kwargs, {})

    def test_keywords_dropped_by_the_default_encoding(self):
        # A unicode keyword is compared with the parameter names through the
        # default encoding; one that is Python code empties the keyword
        # dict, which held the only reference to the keyword and to its
        # value. The keyword is refused by its name, or, equal to the name
        # of transform's optional parameter but of another hash, binds its
        # value.
        code = '''
            import codecs, sys
            kwargs = {}
            def decode(data, errors='strict'):
                kwargs.clear()
                return codecs.ascii_decode(data, errors)
            codecs.register(lambda name: codecs.CodecInfo(
                codecs.ascii_encode, decode, name=name) if name == 'clearing' else None)
            reload(sys)
            sys.setdefaultencoding('clearing')
            import velmora.database as database
            from velmora.pattern_tree import PatternTree
            class Key(unicode):
                def __hash__(self):
                    return 7
            kwargs[u''.join([u'oth', u'er'])] = [1] * 100
            try:
                database._convertExpressions(PatternTree('root'), [], **kwargs)
            except TypeError as error:
                print(error)
            import velmora.parser as parser
            from support import trees
            class Flag(object):
                def __setitem__(self, key, value):
                    print(value)
            kwargs[Key(u'gotMatchFlag')] = Flag()
            parser.transform(trees.expression('a', '+', 'b'), trees.plus_pattern(), **kwargs)
        '''
        self.assertEqual(printed_lines(code), [
            "_convertExpressions() got an unexpected keyword argument 'other'", '[True]'])


if __name__ == '__main__':
    unittest.main()
