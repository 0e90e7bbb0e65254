"""Running cases: one case in this process, with its outcome and its
growth of references and nodes, and the worker that runs a range of cases in
batches and reports each to the supervisor on its standard output."""

from __future__ import print_function

import __builtin__
import contextlib
import ctypes
import gc
import os
import sys
import time
import traceback

import velmora.database as database
import velmora.parser as parser
from velmora.pattern_tree import PatternTree, liveNodes
from hostile.attacks import LOADED, MODULE_GLOBALS
from hostile.case import FUNCTIONS, Case, pick, set_current
from hostile.scenarios import SCENARIOS
from support.rebinding import rebound

DEBUG_INTERPRETER = hasattr(sys, 'gettotalrefcount')

_pending_error = ctypes.pythonapi.PyErr_Occurred
_pending_error.restype = ctypes.c_void_p
_pending_error.argtypes = []


# ---------------------------------------------------------------------------
# Running one case.

TOKENS = list(database.WILDCARD_TOKENS)


@contextlib.contextmanager
def globals_kept():
    """The module globals that a case may rebind, and the builtins of the
    same names that it may add, put back as loaded after the case."""
    def names(module):
        return [name for owner, name in MODULE_GLOBALS if owner is module]
    with rebound(database, *names(database)), rebound(parser, *names(parser)), \
            rebound(__builtin__, *[name for _, name in MODULE_GLOBALS]):
        yield


def restore_objects():
    """The objects bound at load that a case may change in place, as they
    were."""
    tokens = LOADED[(database, 'WILDCARD_TOKENS')]
    if tokens != TOKENS:
        tokens[:] = TOKENS
    LOADED[(database, 'htmlParser')].__dict__.pop('unescape', None)


class Outcome(object):
    def __init__(self, name, failure=None, detail=None, target='-'):
        self.name, self.failure, self.detail, self.target = name, failure, detail, target


def check_result(target, result):
    if target == '_convertExpressions' and result is not None:
        return 'returned %s, not None' % type(result).__name__
    if target == '_testMatch' and result is not True and result is not False:
        return 'returned %s, not a bool' % type(result).__name__
    if target in ('convertToPatternTree', '_transformNode') and type(result) is not PatternTree:
        return 'returned %s, not a PatternTree' % type(result).__name__
    return None


def run_case(seed, index, verbose=False):
    """Builds case `index` of `seed` and makes its call: its Outcome."""
    with globals_kept():
        return play(seed, index, verbose)


def play(seed, index, verbose):
    c = Case(seed, index)
    set_current(c)
    outcome = None
    try:
        try:
            scenario = pick(SCENARIOS)
            target, args, kwargs = scenario(c)
        except Exception:
            return Outcome('driver-error', 'driver error while building the case',
                           traceback.format_exc())
        if verbose:
            describe(c, scenario, target, args, kwargs)
        function = FUNCTIONS[target]
        c.building = False
        try:
            if kwargs is None:
                result = function(*args)
            else:
                result = function(*args, **kwargs)
        except (KeyboardInterrupt, SystemExit):
            raise
        except BaseException as error:
            name = type(error).__name__
            detail = traceback.format_exc() if verbose else None
            del error
            if name == 'SystemError':
                outcome = Outcome(name, 'SystemError from %s' % target,
                                  detail or traceback.format_exc())
            else:
                outcome = Outcome(name, None, detail)
        else:
            try:
                pending = _pending_error()
            except BaseException:
                outcome = Outcome('ok', '%s returned a result with an exception pending' % target,
                                  traceback.format_exc())
            else:
                problem = check_result(target, result) if not pending else 'error indicator set'
                outcome = Outcome('ok', problem and '%s %s' % (target, problem))
            del result
        del args, kwargs
        outcome.target = target
        return outcome
    finally:
        set_current(None)
        c.nodes = c.lists = c.dicts = c.results = c.weakrefs = None
        c.keywords = None
        restore_objects()
        sys.exc_clear()


def safe_repr(obj, limit=300):
    try:
        text = repr(obj)
    except BaseException as error:
        text = '<unrepresentable %s: %s>' % (type(obj).__name__, type(error).__name__)
    return text if len(text) <= limit else text[:limit] + '...'


def describe(c, scenario, target, args, kwargs):
    print('case %d of seed %d: level %d, %s -> %s' % (c.index, c.seed, c.level,
                                                     scenario.__name__, target))
    saved, c.budget = c.budget, 10 ** 9
    set_current(None)
    try:
        for i, value in enumerate(args):
            print('  arg %d: %s' % (i, safe_repr(value)))
        for key, value in (kwargs or {}).items():
            print('  keyword %s: %s' % (safe_repr(key, 60), safe_repr(value)))
    finally:
        set_current(c)
        c.budget = saved
    for line in c.notes:
        print('  note: %s' % line)


# ---------------------------------------------------------------------------
# Leak measurements.

def measure():
    for _ in range(3):
        gc.collect()
    sys.exc_clear()
    refs = sys.gettotalrefcount() if DEBUG_INTERPRETER else 0
    return refs, liveNodes(), len(gc.garbage)


def growth(run, runs):
    """The growth of (total refcount, liveNodes) over `runs` calls of
    `run`, net of what the samples themselves keep alive."""
    refs, nodes, sample = [], [], None
    done = -3
    while done < runs:
        # Samples without a run in between give what a sample costs once
        # the previous sample is being replaced.
        if done >= 0:
            run()
        sample = measure()
        refs.append(sample[0])
        nodes.append(sample[1])
        done += 1
    bias = refs[2] - refs[1]
    return refs[-1] - refs[2] - bias * runs, nodes[-1] - nodes[2]


def case_growth(seed, index, runs=3):
    """The growth over `runs` repeats of a case after one warm-up run."""
    run_case(seed, index)
    return growth(lambda: run_case(seed, index), runs)


# ---------------------------------------------------------------------------
# The worker: runs cases and reports each on its standard output.

class Reporter(object):
    def __init__(self, fd):
        self.fd = fd

    def send(self, *fields):
        line = '\t'.join(str(f).replace('\t', ' ').replace('\n', '\\n') for f in fields) + '\n'
        if self.fd is None:
            return
        while line:
            written = os.write(self.fd, line)
            line = line[written:]


def report_channel():
    """The worker's standard output, taken for its reports; whatever else
    writes there goes to standard error instead. Binary, so that Windows
    leaves the line ends as they are."""
    fd = os.dup(1)
    os.dup2(2, 1)
    if sys.platform == 'win32':
        import msvcrt
        msvcrt.setmode(fd, os.O_BINARY)
    return fd


def run_worker(options):
    report = Reporter(report_channel())
    deadline = time.time() + options.time_limit if options.time_limit else None
    start, stop = options.start, options.start + options.cases
    leak_check = options.leak_check
    batch = options.batch
    index = start
    while index < stop:
        if deadline is not None and time.time() > deadline:
            break
        indices = range(index, min(stop, index + batch))
        index = indices[-1] + 1
        base = measure()
        for i in indices:
            report.send('B', i)
            outcome = run_case(options.seed, i)
            report.send('E', i, outcome.name, outcome.target)
            if outcome.failure:
                report.send('F', i, outcome.failure, outcome.detail or '')
        after = measure()
        if after[2]:
            report.send('F', indices[0], 'uncollectable garbage after cases %d-%d: %d objects'
                        % (indices[0], indices[-1], after[2]), safe_repr(gc.garbage[:5]))
            del gc.garbage[:]
            after = measure()
        if after[1] != base[1]:
            blame_nodes(report, options.seed, indices)
        if leak_check and DEBUG_INTERPRETER:
            # The same cases again, now that the first run has warmed every
            # cache; a growth counts when a third run confirms it.
            def rerun():
                for i in indices:
                    report.send('R', i)
                    run_case(options.seed, i)
            refs = growth(rerun, 1)[0]
            if refs > 0:
                refs = growth(rerun, 1)[0]
                if refs > 0:
                    blame_refs(report, options.seed, indices, refs)
    report.send('D')
    return 0


def blame_nodes(report, seed, indices):
    found = False
    for i in indices:
        before = measure()
        report.send('R', i)
        run_case(seed, i)
        after = measure()
        if after[1] != before[1]:
            report.send('F', i, 'liveNodes() changed by %+d over the case' % (after[1] - before[1]),
                        '')
            found = True
    if not found:
        report.send('F', indices[0], 'liveNodes() changed over cases %d-%d, no single case'
                    % (indices[0], indices[-1]), '')


def blame_refs(report, seed, indices, growth):
    found = False
    for i in indices:
        report.send('R', i)
        refs, nodes = case_growth(seed, i)
        if refs > 0:
            report.send('F', i, 'total refcount grew by %d over 3 runs of the case' % refs, '')
            found = True
    if not found:
        report.send('F', indices[0], 'total refcount grew by %d over cases %d-%d, no single case'
                    % (growth, indices[0], indices[-1]), '')


def run_single(options):
    outcome = run_case(options.seed, options.case, verbose=True)
    print('outcome: %s' % outcome.name)
    if outcome.detail:
        print(outcome.detail.rstrip())
    status = 0
    if outcome.failure:
        print('FAIL: %s' % outcome.failure)
        status = 1
    refs, nodes = case_growth(options.seed, options.case)
    print('growth over 3 repeats: liveNodes %+d%s' % (
        nodes, ', total refcount %+d' % refs if DEBUG_INTERPRETER else ''))
    if nodes or refs > 0:
        print('FAIL: leak')
        status = 1
    return status
