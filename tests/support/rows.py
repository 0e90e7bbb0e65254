"""Rows: the tables of cases that the behaviour suites and the leak suite
share.

A row is one call of a module function down one of its paths: a name, the
call (a callable without arguments), and for a failure the exception that the
call must raise, its text (None: any text) and the traceback entries that our
modules add to it, outermost first, as function names:
['database.convertToPatternTree', 'database._convertExpressions'] for a
failure inside _convertExpressions called from convertToPatternTree. The
entries are compared exactly, so a function level that adds two entries, or
none, fails its rows; and each entry must cite the line of the statement
that failed (checks.entry_problems says what that means). A row of a call
that returns has no exception, and may name the result that the call must
give.

The behaviour suites run every row once (check_rows); the leak suite runs the
same rows a few hundred times each under the reference counter
(leakcheck.py). A row's call makes the objects that it changes afresh, so
that it can run any number of times. A test that makes a row's call some
other way (in threads, say) checks what each call raised with
Row.check_raised, against the entries that Row.entries_alone gives.
"""

import sys

from support.checks import check_entries, frames_of, our_entries
from support.rebinding import rebound


ANY = object()  # a result that is not checked


class Row(object):
    def __init__(self, name, call, exception=None, message=None, entries=None, result=ANY):
        self.name, self.call = name, call
        self.exception, self.message, self.entries = exception, message, entries
        self.result = result

    def with_call(self, call):
        """The same row, with `call` in place of its call."""
        return Row(self.name, call, self.exception, self.message, self.entries, self.result)

    def run(self):
        """Makes the call once; AssertionError when it took another path."""
        if self.exception is None:
            result = self.call()
            if self.result is not ANY and result is not self.result:
                raise AssertionError('returned %r, not %r' % (result, self.result))
            return
        self.check_raised(*self.raised())

    def raised(self):
        """Makes the call of a failure once: the exception and traceback
        that it raised; AssertionError when it raised none."""
        try:
            self.call()
        except self.exception:
            return sys.exc_info()[1:]
        raise AssertionError('%s not raised' % self.exception.__name__)

    def check_raised(self, error, tb, entries=None):
        """AssertionError unless `error`, raised by the row's call with the
        traceback `tb`, is the row's failure: its exception and text, and
        its traceback entries, each pointing at the statement that failed.
        The entries are the row's, or `entries` (see entries_alone); the
        row's may be a callable, asked after the call for the entries that
        the call had to leave."""
        if not isinstance(error, self.exception):
            raise AssertionError('%s raised, not %s' % (type(error).__name__,
                                                        self.exception.__name__))
        if self.message is not None and str(error) != self.message:
            raise AssertionError('%s %r, not %r' % (self.exception.__name__, str(error),
                                                    self.message))
        if entries is None:
            entries = self.entries() if callable(self.entries) else self.entries
        check_entries(frames_of(tb), entries)

    def entries_alone(self):
        """The entries, with the lines they cite, that the row's call of a
        failure leaves when it runs alone: what the same call must leave
        wherever else it runs (in several threads, or from a __del__ during
        the unwind of another failure). A test that runs the call so passes
        them to check_raised."""
        error, tb = self.raised()
        self.check_raised(error, tb)
        return our_entries(frames_of(tb))


def calls(name, function, *args, **kwargs):
    """A row: function(*args, **kwargs) returns."""
    return Row(name, lambda: function(*args, **kwargs))


def gives(name, result, function, *args, **kwargs):
    """A row: function(*args, **kwargs) returns the object `result`."""
    return Row(name, lambda: function(*args, **kwargs), result=result)


def fails(name, exception, message, entries, function, *args, **kwargs):
    """A row: function(*args, **kwargs) raises `exception` with the text
    `message` (None: any text) and leaves the traceback entries `entries`."""
    return Row(name, lambda: function(*args, **kwargs), exception, message, entries)


def applying(function, args, kwargs):
    """The call function(*args, **kwargs), keys of any type allowed."""
    return lambda: function(*args, **kwargs)


def rebinding(module, row, **names):
    """`row`, run while the globals `names` of `module` are bound to other
    values (rebinding.DELETED: not bound), and restored after it."""
    def call():
        with rebound(module, **names):
            return row.call()
    return row.with_call(call)


def recursion_headroom(row, headroom=100):
    """`row`, run with a recursion limit `headroom` frames above the depth
    of its caller, so that deep nesting fails quickly."""
    def call():
        depth, frame = 0, sys._getframe()
        while frame is not None:
            depth, frame = depth + 1, frame.f_back
        limit = sys.getrecursionlimit()
        sys.setrecursionlimit(depth + headroom)
        try:
            return row.call()
        finally:
            sys.setrecursionlimit(limit)
    return row.with_call(call)


def at_the_recursion_limit(function, *args):
    """The call function(*args) of a built-in function with one or two
    arguments, made from the deepest frame that the recursion limit lets
    Python code reach: the function runs, but no call that it makes through
    the generic call protocol can."""
    outcome = []

    def descend():
        try:
            descend()
        except RuntimeError:
            # No Python-level call can be made here: the call goes straight
            # to the function, and its exception is kept for the caller.
            try:
                if len(args) == 1:
                    function(args[0])
                else:
                    function(args[0], args[1])
            except Exception:
                outcome.append(sys.exc_info())
            else:
                outcome.append(None)

    def call():
        del outcome[:]
        descend()
        raised = outcome.pop()
        if raised is not None:
            raise raised[0], raised[1], raised[2]
    return call


def binding(function, qualified, valid, first, second):
    """The rows of the argument binding of a function with two required
    parameters, `first` and `second`: each failure leaves the entry
    `qualified`; a call that binds is made with the values `valid`."""
    name = function.__name__
    a, b = valid
    count = name + '() takes exactly 2 positional arguments (%d given)'
    multiple = "%s() got multiple values for keyword argument '%s'" % (name, first)
    unexpected = name + "() got an unexpected keyword argument '%s'"
    failures = [
        ((), {}, count % 0),
        ((a,), {}, count % 1),
        ((a, b, 3), {}, count % 3),
        ((a, b, 3), {first: a}, count % 3),
        ((), {second: b}, count % 0),
        ((), {first: a}, count % 1),
        ((a,), {first: a}, count % 1),
        ((a, b), {first: a}, multiple),
        ((a, b), {unicode(first): a}, multiple),
        ((a, b), {'other': 1}, unexpected % 'other'),
        ((a, b), {u'other': 1}, unexpected % 'other'),
        ((a, b), {Key('other'): 1}, unexpected % 'other'),
        ((a, b), {u'\xe9': 1}, unexpected % '\\xe9'),
        ((a,), {second: b, u'\xe9': 1}, unexpected % '\\xe9'),
        ((), {first: a, second: b, 'other': 1}, unexpected % 'other'),
        ((a, b), {1: 1}, name + '() keywords must be strings'),
        ((a, b), {(first,): a}, name + '() keywords must be strings'),
    ]
    bindings = [((), {first: a, second: b}), ((), {second: b, first: a}),
                ((), {unicode(first): a, unicode(second): b}),
                ((), {Key(first): a, Key(second): b}), ((a,), {second: b})]
    return [Row('%s(*%r, **%r)' % (name, args, kwargs), applying(function, args, kwargs),
                TypeError, message, [qualified])
            for args, kwargs, message in failures] + [
        Row('%s(*%r, **%r)' % (name, args, kwargs), applying(function, args, kwargs))
        for args, kwargs in bindings]


class Key(str):
    """A keyword that is a byte string of another class."""


def check_rows(test, rows):
    """Runs every row of a table once and fails `test` with one line for
    each row that took another path."""
    found = []
    for row in rows:
        try:
            row.run()
        except Exception as error:
            found.append('%s: %s: %s' % (row.name, type(error).__name__, error))
    test.assertFalse(found, '\n' + '\n'.join(found))
