"""Reference-leak measurement in the manner of regrtest -R, and the small
builders that the leak suite's case tables are made of.

A case is a callable without arguments that makes one call of a module
function and checks that it took the path meant (the exception and its text,
or a return); it raises AssertionError when it did not.
"""

import gc
import sys

from velmora.pattern_tree import liveNodes
from support.rebinding import rebound

DEBUG = hasattr(sys, 'gettotalrefcount')

WARMUP = 5    # runs that fill the caches a first call fills (code objects of
              # failure sites, interned names, codec and type lookups)
REPEAT = 200  # runs measured


def _measure(case, repeat):
    """(growth of the total reference count, growth of liveNodes()) over
    `repeat` runs of `case`, after the warm-up."""
    for _ in xrange(WARMUP):
        case()
    gc.collect()
    nodes = liveNodes()
    total = sys.gettotalrefcount()
    for _ in xrange(repeat):
        case()
    gc.collect()
    return sys.gettotalrefcount() - total, liveNodes() - nodes


def _nothing():
    pass


_bias = []


def growth(case, repeat=REPEAT):
    """The references and nodes that `repeat` runs of `case` leave behind.

    The measurement itself holds a few objects when it reads the count the
    second time (its own locals); that constant is what a case that does
    nothing shows, and it is taken off. A case leaks when two rounds in a
    row grow: a cache that a run fills only once grows one round and no
    other, while a leak grows every round."""
    if not _bias:
        _bias.append(_measure(_nothing, repeat)[0])
    for _ in range(2):
        refs, nodes = _measure(case, repeat)
        refs -= _bias[0]
        if refs == 0 and nodes == 0:
            break
    return refs, nodes


def _report(name, refs, nodes, repeat):
    if refs or nodes:
        return '%s: %+d references, %+d nodes over %d calls' % (name, refs, nodes, repeat)
    return None


def _run_table(cases, measure):
    found = []
    for name, case in cases:
        try:
            line = measure(name, case)
        except Exception as error:
            line = '%s: did not take its path: %s: %s' % (name, type(error).__name__, error)
        if line:
            found.append(line)
    return found


def leaks(cases, repeat=REPEAT):
    """The cases of a table that leave references or nodes behind, or that
    do not take their path, as lines of text. Needs the debug interpreter."""
    return _run_table(cases, lambda name, case: _report(name, *growth(case, repeat),
                                                        repeat=repeat))


def node_leaks(cases, repeat=3):
    """The same for nodes only, over a few runs: any interpreter."""
    def measure(name, case):
        case()
        gc.collect()
        before = liveNodes()
        for _ in xrange(repeat):
            case()
        gc.collect()
        return _report(name, 0, liveNodes() - before, repeat)
    return _run_table(cases, measure)


# ---------------------------------------------------------------------------
# Case builders

def calls(function, *args, **kwargs):
    """A case: the call returns."""
    def case():
        function(*args, **kwargs)
    return case


def fails(exception, message, function, *args, **kwargs):
    """A case: the call raises `exception` with the text `message` (None:
    any text)."""
    def case():
        try:
            function(*args, **kwargs)
        except exception as error:
            if message is not None and str(error) != message:
                raise AssertionError('%s %r, not %r' % (exception.__name__, str(error), message))
        else:
            raise AssertionError('%s not raised' % exception.__name__)
    return case


def rebinding(module, case, **names):
    """A case: `case`, run while the globals `names` of `module` are bound to
    other values (DELETED: not bound), and restored after it."""
    def run():
        with rebound(module, **names):
            case()
    return run


def raiser(text, exception=ValueError):
    """A callable that takes any arguments and raises exception(text)."""
    def function(*args, **kwargs):
        raise exception(text)
    return function


class Raising(object):
    """An object each of whose hooks named at construction raises ValueError
    with the hook's name; the others behave as object's."""

    def __new__(cls, *hooks):
        return object.__new__(_raising_class(hooks))


_raising_classes = {}


def _raising_class(hooks):
    # One class per set of hooks, made once: classes made during a measured
    # run would be measured too.
    hooks = tuple(sorted(hooks))
    if hooks not in _raising_classes:
        namespace = dict((hook, raiser(hook)) for hook in hooks)
        if '__eq__' in namespace or '__ne__' in namespace:
            namespace['__hash__'] = object.__hash__
        _raising_classes[hooks] = type('Raising_' + '_'.join(h.strip('_') for h in hooks),
                                       (Raising,), namespace)
    return _raising_classes[hooks]
