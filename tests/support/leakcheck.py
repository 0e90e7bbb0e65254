"""Reference-leak measurement in the manner of regrtest -R, over the rows
of the tables of cases (rows.py): a row's run makes one call of a module
function and checks that it took its path; it raises AssertionError when it
did not.
"""

import gc
import sys

from velmora.pattern_tree import liveNodes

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


def _run_table(rows, measure):
    found = []
    for row in rows:
        try:
            line = measure(row.name, row.run)
        except Exception as error:
            line = '%s: did not take its path: %s: %s' % (row.name, type(error).__name__, error)
        if line:
            found.append(line)
    return found


def leaks(rows, repeat=REPEAT):
    """The rows of a table that leave references or nodes behind, or that
    do not take their path, as lines of text. Needs the debug interpreter."""
    return _run_table(rows, lambda name, case: _report(name, *growth(case, repeat),
                                                       repeat=repeat))


def node_leaks(rows, repeat=3):
    """The same for nodes only, over a few runs: any interpreter."""
    def measure(name, case):
        case()
        gc.collect()
        before = liveNodes()
        for _ in xrange(repeat):
            case()
        gc.collect()
        return _report(name, 0, liveNodes() - before, repeat)
    return _run_table(rows, measure)
