"""Benchmarks of velmora.database and velmora.parser against bench/baseline.py.

    /usr/bin/python2.7 bench/run.py [--rounds 5] [--json FILE]
    /usr/bin/python2.7 bench/run.py --callgrind [--json FILE]

Both forms first check, in this process, that the native modules and the
baseline give the same trees on every workload, and then that memory comes
back after repeated runs (liveNodes() of the stand-in and the count of
objects the collector tracks).

The default run then times every workload in interleaved rounds: in each
round every workload runs once per implementation, each run in a process of
its own (`run.py --worker native|baseline --workload W --ops N`), the order
of the two implementations alternating from round to round. A run builds its
inputs, warms up, and times N operations with the collector switched off;
the table gives the median over the rounds of the time per operation.

--callgrind runs every workload twice per implementation under
`valgrind --tool=callgrind`, with n1 and n2 operations on the same prepared
inputs, and takes the difference over n2 - n1: instructions (Ir) per
operation without start-up, set-up and tear-down (the worker leaves with
os._exit), split by object file from the exclusive (self) cost.

Everything runs on the four shapes of the stand-in (`--shapes`), each named
DICT-LOOKUP: its nodes' dictionaries, `eager` (made with each node, as the
host's module makes them) or `lazy` (made when first asked for), and the
attribute lookup of its GatherResult and MatchResult, `own` (a lookup of
their own without a dictionary, as the host's compiled classes most likely
have) or `generic` (the interpreter's PyObject_GenericGetAttr), set by
VELMORA_STANDIN_DICT and VELMORA_STANDIN_LOOKUP in each process's
environment. `eager-own` is the host's likely shape. `--compare-build DIR`
adds a third implementation, `compare`: the velmora.database and
velmora.parser of another build tree, run on this build's stand-in, in the
same rounds or callgrind runs.

`--windows` also times the Windows build of the modules under the Windows
interpreter under Wine (`win.native` and `win.baseline`), in the same rounds:
its workers and its checks run there. Callgrind does not run Windows
programs, so Windows gives times only.
"""

import argparse
import gc
import json
import os
import platform
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
RUN_PY = os.path.abspath(__file__)
PYTHON = sys.executable or '/usr/bin/python2.7'
IMPLEMENTATIONS = ('native', 'baseline')
# The stand-in's switches, each an environment variable read when it loads,
# the module constant that tells what it loaded, and its shapes, the host's
# likely one first.
SWITCHES = (('VELMORA_STANDIN_DICT', 'INSTANCE_DICT', ('eager', 'lazy')),
            ('VELMORA_STANDIN_LOOKUP', 'ATTRIBUTE_LOOKUP', ('own', 'generic')))
SHAPES = tuple('%s-%s' % (d, l) for d in SWITCHES[0][2] for l in SWITCHES[1][2])
HOST_SHAPE = SHAPES[0]
WINDOWS = sys.platform == 'win32'
# time.time() on Windows moves in steps of the system clock's tick (about
# 15 ms); time.clock() there reads the performance counter.
timer = time.clock if WINDOWS else time.time


def _early_build_dir(argv):
    for i, arg in enumerate(argv):
        if arg == '--build-dir' and i + 1 < len(argv):
            return argv[i + 1]
        if arg.startswith('--build-dir='):
            return arg.split('=', 1)[1]
    return os.environ.get('VELMORA_BUILD_DIR', os.path.join(ROOT, 'build'))


BUILD_DIR = os.path.abspath(_early_build_dir(sys.argv[1:]))
sys.path.insert(0, HERE)
sys.path.insert(0, BUILD_DIR)

import workloads  # noqa: E402  (needs the build directory on the path)
import velmora.pattern_tree as pattern_tree  # noqa: E402
from velmora.pattern_tree import liveNodes  # noqa: E402


class Implementation(object):
    def __init__(self, name):
        self.name = name
        if name == 'native':
            import velmora.database as database
            import velmora.parser as parser
        elif name == 'baseline':
            import baseline as database
            parser = database
        else:
            raise ValueError(name)
        self.convertToPatternTree = database.convertToPatternTree
        self._convertExpressions = database._convertExpressions
        self.transform = parser.transform
        self._testMatch = parser._testMatch
        self._transformNode = parser._transformNode


# ---------------------------------------------------------------------------
# Worker side

def worker(options):
    impl = Implementation(options.worker)
    workload = workloads.BY_NAME[options.workload]
    ops = options.ops
    prepare = max(ops, options.prepare or 0)
    state = workload.prepare(impl, prepare)
    workload.warm(impl, state)
    # The operations run in batches (one operation each for a tree
    # transform); the per-operation time of the run is the median over its
    # batches, which keeps a burst of other load on the machine out of it.
    batches = 1 if options.exit_fast else max(1, min(ops, options.batches or workload.batches))
    bounds = [ops * b // batches for b in range(batches + 1)]
    kept = []
    times = []
    gc.collect()
    gc.disable()
    for b in range(batches):
        lo, hi = bounds[b], bounds[b + 1]
        start = timer()
        kept.append(workload.run(impl, state, lo, hi))
        times.append((timer() - start) / max(1, hi - lo))
    gc.enable()
    line = json.dumps({'impl': impl.name, 'workload': workload.name, 'ops': ops,
                       'shape': loaded_shape(), 'platform': sys.platform,
                       'batches': batches, 'per_op': median(times), 'batch_per_op': times,
                       'nodes_per_op': workload.nodes_per_op(state)})
    sys.stdout.write(line + '\n')
    sys.stdout.flush()
    if options.exit_fast:
        os._exit(0)
    del kept, state


def memory_worker(options):
    """Repeats a transform (and a conversion) on fresh inputs, dropping the
    results each time, and reports liveNodes() and the collector's object
    count after each run, relative to before the first."""
    impl = Implementation(options.worker)
    report = {}
    transform = workloads.BY_NAME['transform-10k']
    shape = transform.shape()
    pattern = workloads.pattern_named(impl, transform.pattern)
    convert = workloads.BY_NAME['convert-nested']
    records = convert.records()

    def run_transform():
        tree = workloads.build_tree(shape)
        impl.transform(tree, pattern, [False])

    def run_convert():
        map(impl.convertToPatternTree, records)

    for name, case in (('transform-10k', run_transform), ('convert-nested', run_convert)):
        gc.collect()
        nodes0, objects0 = liveNodes(), len(gc.get_objects())
        deltas = []
        for _ in range(options.memory_runs):
            case()
            gc.collect()
            deltas.append((liveNodes() - nodes0, len(gc.get_objects()) - objects0))
        report[name] = deltas
    sys.stdout.write(json.dumps({'impl': impl.name, 'memory': report}) + '\n')


# ---------------------------------------------------------------------------
# Driver side

def loaded_shape():
    """The shape that the stand-in of this process was loaded with; a
    stand-in older than the lookup switch has the generic lookup."""
    return '%s-%s' % (pattern_tree.INSTANCE_DICT,
                      getattr(pattern_tree, 'ATTRIBUTE_LOOKUP', 'generic'))


def describe_shape(shape):
    dictionaries, lookup = shape.split('-')
    text = '%s: nodes with their dictionaries %s, GatherResult and MatchResult with %s' % (
        shape, 'from birth' if dictionaries == 'eager' else 'made when asked for',
        'an attribute lookup of their own' if lookup == 'own' else 'the generic attribute lookup')
    return text + (" (the host's likely shape)" if shape == HOST_SHAPE else '')


def shape_environment(shape):
    environment = dict(os.environ)
    for (variable, _, _), value in zip(SWITCHES, shape.split('-')):
        environment[variable] = value
    return environment


class Windows(object):
    """The Windows interpreter that runs workers under Wine
    (scripts/wine-run.sh), and the Windows build tree they load."""

    def __init__(self, python, build_dir):
        self.python = os.path.abspath(python)
        self.build_dir = os.path.abspath(build_dir)
        for path in (self.python, os.path.join(self.build_dir, 'velmora')):
            if not os.path.exists(path):
                raise SystemExit('--windows: %s does not exist (bash scripts/test.sh builds '
                                 'it)' % path)

    def command(self, arguments):
        return ['bash', os.path.join(ROOT, 'scripts', 'wine-run.sh'), self.python, '-B',
                windows_path(RUN_PY), '--build-dir', windows_path(self.build_dir)] + arguments

    def environment(self, environment):
        # One prefix for the run: the test command's, unless one is given.
        environment = dict(environment)
        environment.setdefault('WINEPREFIX', os.path.join(ROOT, 'build-win', 'wine-prefix'))
        return environment


def windows_path(path):
    """The Windows form of an absolute Linux path, on the Z: drive that a
    Wine prefix maps to the root directory."""
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


class Variant(object):
    """One implementation as the driver runs it: `label` in the tables, the
    worker's implementation, the build tree its processes load, and the
    Windows interpreter that runs them, if any."""

    def __init__(self, label, impl, build_dir, windows=None):
        self.label, self.impl, self.build_dir, self.windows = label, impl, build_dir, windows

    def command(self, arguments):
        if self.windows:
            return self.windows.command(arguments)
        return [PYTHON, RUN_PY, '--build-dir', self.build_dir] + arguments

    def environment(self, shape):
        environment = shape_environment(shape)
        return self.windows.environment(environment) if self.windows else environment


def variants(compare_dir, windows):
    found = [Variant('native', 'native', BUILD_DIR), Variant('baseline', 'baseline', BUILD_DIR)]
    if compare_dir:
        found.append(Variant('compare', 'native', compare_dir))
    if windows:
        found += [Variant('win.native', 'native', windows.build_dir, windows),
                  Variant('win.baseline', 'baseline', windows.build_dir, windows)]
    return found


def compare_package(build_dir):
    """A directory holding a velmora package made of the two modules of the
    build tree `build_dir` and this build's stand-in and __init__.py, so
    that both builds run on the same stand-in."""
    source = os.path.join(os.path.abspath(build_dir), 'velmora')
    own = os.path.join(BUILD_DIR, 'velmora')

    def module(name):
        return name.split('.')[0].split('_d')[0]
    modules = [n for n in os.listdir(source) if module(n) in ('database', 'parser') and
               os.path.splitext(n)[1] in ('.so', '.pyd')]
    if sorted(module(n) for n in modules) != ['database', 'parser']:
        raise SystemExit('%s holds no database and parser modules' % source)
    root = tempfile.mkdtemp(prefix='velmora-compare-')
    package = os.path.join(root, 'velmora')
    os.mkdir(package)
    link = getattr(os, 'symlink', None)
    if link is None:  # Windows
        import shutil
        link = shutil.copy
    for name in modules:
        link(os.path.join(source, name), os.path.join(package, name))
    for name in os.listdir(own):
        if name == '__init__.py' or name.startswith('pattern_tree'):
            link(os.path.join(own, name), os.path.join(package, name))
    return root


def worker_command(variant, workload, ops, prepare=None, exit_fast=False):
    command = ['--worker', variant.impl, '--workload', workload, '--ops', str(ops)]
    if prepare is not None:
        command += ['--prepare', str(prepare)]
    if exit_fast:
        command.append('--exit-fast')
    return variant.command(command)


def last_json_line(text):
    for line in reversed(text.splitlines()):
        line = line.strip()
        if line.startswith('{'):
            return json.loads(line)
    raise RuntimeError('no result line in worker output:\n' + text)


def run_worker(command, environment=None):
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               env=environment)
    out, err = process.communicate()
    if process.returncode != 0:
        raise RuntimeError('worker failed (%d): %s\n%s%s' % (process.returncode,
                                                            ' '.join(command), out, err))
    return last_json_line(out)


def first_difference(a, b, path='root'):
    if type(a) != type(b):
        return '%s: %r != %r' % (path, type(a), type(b))
    if isinstance(a, (list, tuple)):
        if len(a) != len(b):
            return '%s: length %d != %d' % (path, len(a), len(b))
        for i, (x, y) in enumerate(zip(a, b)):
            if x != y:
                return first_difference(x, y, '%s[%d]' % (path, i))
        return None
    if a != b:
        return '%s: %r != %r' % (path, a, b)
    return None


def equality_check(selected):
    impls = [Implementation(name) for name in IMPLEMENTATIONS]
    lines, ok = [], True
    for workload in selected:
        results = [workload.check(impl) for impl in impls]
        if results[0] == results[1]:
            lines.append('  %-15s same   %s' % (workload.name, workload.describe(results[0])))
        else:
            ok = False
            lines.append('  %-15s DIFFER %s' % (workload.name,
                                                first_difference(results[0], results[1])))
        del results
        gc.collect()
    return ok, lines


def memory_check(runs):
    lines, ok, figures = [], True, {}
    for impl in IMPLEMENTATIONS:
        command = [PYTHON, RUN_PY, '--build-dir', BUILD_DIR, '--worker', impl,
                   '--memcheck', '--memory-runs', str(runs)]
        result = run_worker(command)
        figures[impl] = result['memory']
        for name in sorted(result['memory']):
            deltas = result['memory'][name]
            nodes = [d[0] for d in deltas]
            objects = [d[1] for d in deltas]
            # liveNodes must come back exactly; the object count may differ
            # once (a cache that the first run fills) but not grow after that.
            good = all(n == 0 for n in nodes) and all(o == objects[0] for o in objects[1:])
            ok = ok and good
            lines.append('memory: %-8s %-14s x%d: liveNodes %s; gc objects %s: %s' % (
                impl, name, runs, ' '.join('%+d' % n for n in nodes),
                ' '.join('%+d' % n for n in objects), 'OK' if good else 'NOT BACK'))
    return ok, lines, figures


def median(values):
    values = sorted(values)
    n = len(values)
    if n % 2:
        return values[n // 2]
    return 0.5 * (values[n // 2 - 1] + values[n // 2])


def fmt_time(seconds):
    if seconds >= 1.0:
        return '%.3g s' % seconds
    if seconds >= 1e-3:
        return '%.3g ms' % (seconds * 1e3)
    if seconds >= 1e-6:
        return '%.3g us' % (seconds * 1e6)
    return '%.3g ns' % (seconds * 1e9)


def fmt_count(value):
    if value >= 1e7:
        return '%.3gM' % (value / 1e6)
    if value >= 1e4:
        return '%.1fk' % (value / 1e3)
    return '%.0f' % value


# The pairs of labels whose ratio a table gives: native/baseline on this
# platform and under Wine, and the key of the ratio in the figures.
PAIRS = (('native', 'baseline', 'ratio'), ('win.native', 'win.baseline', 'windows_ratio'))


def run_on_shape(variant, command, shape):
    """The result line of a worker run on `shape`, which must be the shape
    its stand-in was loaded with."""
    result = run_worker(command, variant.environment(shape))
    if result['shape'] != shape:
        raise RuntimeError('%s ran on the %s shape, not %s' % (variant.label, result['shape'],
                                                               shape))
    return result


def timing(selected, rounds, runs, shapes):
    """figures[shape][workload] for every variant in `runs`."""
    labels = [v.label for v in runs]
    samples = dict(((s, w.name), dict((label, []) for label in labels))
                   for s in shapes for w in selected)
    nodes = {}
    for round_index in range(rounds):
        order = runs if round_index % 2 == 0 else list(reversed(runs))
        for shape in shapes:
            for workload in selected:
                for variant in order:
                    result = run_on_shape(
                        variant, worker_command(variant, workload.name, workload.ops), shape)
                    samples[(shape, workload.name)][variant.label].append(result['per_op'])
                    nodes[workload.name] = result['nodes_per_op']
        sys.stderr.write('  round %d of %d done\n' % (round_index + 1, rounds))
    return dict((shape, timing_figures(selected, dict(
        (w.name, samples[(shape, w.name)]) for w in selected), nodes, labels))
        for shape in shapes)


def timing_figures(selected, samples, nodes, labels):
    figures = {}
    for workload in selected:
        entry = {'op': workload.op, 'ops_per_round': workload.ops,
                 'nodes_per_op': nodes[workload.name], 'node_word': workload.node_word}
        for impl in labels:
            values = samples[workload.name][impl]
            m = median(values)
            entry[impl] = {'rounds': values, 'median_per_op': m,
                           'per_node': m / nodes[workload.name],
                           'spread': (max(values) - min(values)) / m if m else 0.0}
        for native, baseline, key in PAIRS:
            if native in labels:
                entry[key] = entry[native]['median_per_op'] / entry[baseline]['median_per_op']
                entry[key + '_of_minima'] = min(samples[workload.name][native]) / \
                    min(samples[workload.name][baseline])
        if 'compare' in labels:
            entry['compare_ratio'] = entry['native']['median_per_op'] / \
                entry['compare']['median_per_op']
        figures[workload.name] = entry
    return figures


def timing_table(selected, figures, rounds, pair=PAIRS[0]):
    native, baseline, key = pair
    lines = ['Time per operation: median of %d rounds, each run in its own process; '
             'min = ratio of the best rounds; spr = (max-min)/median' % rounds]
    header = '%-15s %-7s %9s %11s %11s %8s %6s %11s %11s %6s %6s' % (
        'workload', 'op', 'nodes/op', 'native/op', 'baseline/op', 'nat/base', 'min', 'native/node',
        'base/node', 'spr.n', 'spr.b')
    lines += [header, '-' * len(header)]
    for workload in selected:
        e = figures[workload.name]
        lines.append('%-15s %-7s %9s %11s %11s %8.2f %6.2f %11s %11s %5.0f%% %5.0f%%' % (
            workload.name, e['op'], '%.1f' % e['nodes_per_op'],
            fmt_time(e[native]['median_per_op']), fmt_time(e[baseline]['median_per_op']),
            e[key], e[key + '_of_minima'], fmt_time(e[native]['per_node']),
            fmt_time(e[baseline]['per_node']), 100 * e[native]['spread'],
            100 * e[baseline]['spread']))
    lines += flatness_lines(figures, lambda e, impl: e[impl]['per_node'], fmt_time,
                            'time per node', (native, baseline, 'compare'))
    return lines


def flatness_lines(figures, value, fmt, what, labels=IMPLEMENTATIONS + ('compare',)):
    names = [n for n in ('transform-1k', 'transform-10k', 'transform-100k') if n in figures]
    if len(names) < 2:
        return []
    lines = []
    for impl in [i for i in labels if i in figures[names[0]]]:
        values = [value(figures[n], impl) for n in names]
        lines.append('transform %s, %s: %s %s (max/min %+.1f%%)' % (
            what, '/'.join(n.split('-')[1] for n in names), impl,
            ' / '.join(fmt(v) for v in values), 100.0 * (max(values) / min(values) - 1)))
    return lines


# ---------------------------------------------------------------------------
# callgrind

OBJECT_GROUPS = ('database.so', 'parser.so', 'pattern_tree.so', 'interpreter', 'libc', 'other')


def object_group(path):
    base = os.path.basename(path)
    if base.startswith('database') and base.endswith('.so'):
        return 'database.so'
    if base.startswith('parser') and base.endswith('.so'):
        return 'parser.so'
    if base.startswith('pattern_tree') and base.endswith('.so'):
        return 'pattern_tree.so'
    if base.startswith('python2.7') or base.startswith('libpython2.7') or \
            '/lib-dynload/' in path:
        return 'interpreter'
    if base.startswith('libc.so') or base.startswith('libc-'):
        return 'libc'
    return 'other'


def parse_callgrind(path):
    """Exclusive (self) Ir of a callgrind output file, per object file group
    and per (object file, function); and the inclusive Ir of the calls that
    enter pattern_tree.so from another object file (the stand-in's work with
    everything it calls)."""
    object_names, function_names = {}, {}
    functions = {}
    current_object = current_function = None
    skip_call_cost = False
    called_object = None
    standin_inclusive = [0]
    position_columns = 1
    event_index = 0

    def resolve(shape, names):
        # Name compression: "(id) name" defines an id, "(id)" refers to it.
        shape = shape.strip()
        if shape.startswith('('):
            close = shape.index(')')
            key = shape[1:close]
            rest = shape[close + 1:].strip()
            if rest:
                names[key] = rest
            return names.get(key, key)
        return shape

    with open(path) as source:
        for line in source:
            if not line.strip():
                continue
            first = line[0]
            if first.isdigit() or first in '+-*':
                parts = line.split()
                index = position_columns + event_index
                if skip_call_cost:
                    # The line after calls= is the inclusive cost of the call.
                    skip_call_cost = False
                    callee = called_object or current_object
                    called_object = None
                    if len(parts) > index and \
                            object_group(callee or '') == 'pattern_tree.so' and \
                            object_group(current_object or '') != 'pattern_tree.so':
                        standin_inclusive[0] += int(parts[index])
                    continue
                if len(parts) > index:
                    key = (current_object, current_function)
                    functions[key] = functions.get(key, 0) + int(parts[index])
                continue
            if line.startswith('ob='):
                current_object = resolve(line[3:], object_names)
            elif line.startswith('fn='):
                current_function = resolve(line[3:], function_names)
            elif line.startswith('cob='):
                called_object = resolve(line[4:], object_names)
            elif line.startswith('cfn='):
                resolve(line[4:], function_names)
            elif line.startswith('calls='):
                skip_call_cost = True
            elif line.startswith('positions:'):
                position_columns = len(line.split()) - 1
            elif line.startswith('events:'):
                event_index = line.split()[1:].index('Ir')
    groups = dict((g, 0) for g in OBJECT_GROUPS)
    for (object_name, _), value in functions.items():
        groups[object_group(object_name or '')] += value
    groups['standin_inclusive'] = standin_inclusive[0]
    return groups, functions


def callgrind(selected, jobs, runs, shapes, keep_dir=None, top_count=12):
    """figures[shape][workload] for every variant in `runs`."""
    if not _have('valgrind'):
        raise SystemExit('valgrind is not installed (apt-get install valgrind)')
    out_dir = keep_dir or tempfile.mkdtemp(prefix='velmora-callgrind-')
    if not os.path.isdir(out_dir):
        os.makedirs(out_dir)
    tasks = []
    for shape in shapes:
        for workload in selected:
            n1, n2 = workload.callgrind_ops
            for variant in runs:
                for n in (n1, n2):
                    out = os.path.join(out_dir, '%s.%s.%s.%d.out' % (
                        workload.name, shape, variant.label, n))
                    command = ['valgrind', '--tool=callgrind', '--callgrind-out-file=' + out] + \
                        worker_command(variant, workload.name, n, prepare=n2, exit_fast=True)
                    tasks.append(((workload.name, shape, variant.label, n), command, out,
                                  variant.environment(shape)))
    # Instruction counts do not depend on what else runs, so the runs go in
    # parallel; the longest ones first.
    order = {'transform-100k': 0}
    tasks.sort(key=lambda t: order.get(t[0][0], 1))
    running, done = [], {}
    pending = list(tasks)
    started = time.time()
    while pending or running:
        while pending and len(running) < jobs:
            key, command, out, environment = pending.pop(0)
            process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                       env=environment)
            running.append((key, command, out, process))
        time.sleep(0.2)
        for item in list(running):
            key, command, out, process = item
            if process.poll() is None:
                continue
            stdout, stderr = process.communicate()
            running.remove(item)
            if process.returncode != 0:
                raise RuntimeError('callgrind run failed: %s\n%s%s' % (' '.join(command),
                                                                      stdout, stderr))
            result = last_json_line(stdout)
            if result['shape'] != key[1]:
                raise RuntimeError('worker ran on the %s shape, not %s' % (result['shape'],
                                                                          key[1]))
            groups, functions = parse_callgrind(out)
            done[key] = (groups, functions, result['nodes_per_op'])
            sys.stderr.write('  callgrind %-15s %-13s %-8s n=%-6d done (%.0f s)\n' % (
                key + (time.time() - started,)))
    figures = dict((shape, callgrind_figures(selected, dict(
        ((name, label, n), value) for (name, s, label, n), value in done.items() if s == shape),
        [v.label for v in runs], top_count)) for shape in shapes)
    figures['_output_dir'] = out_dir
    return figures


def callgrind_figures(selected, done, labels, top_count):
    figures = {}
    for workload in selected:
        n1, n2 = workload.callgrind_ops
        entry = {'op': workload.op, 'n1': n1, 'n2': n2, 'node_word': workload.node_word}
        for impl in labels:
            first, first_functions, nodes = done[(workload.name, impl, n1)]
            second, second_functions, _ = done[(workload.name, impl, n2)]
            diff = dict((g, second[g] - first[g]) for g in OBJECT_GROUPS)
            standin = float(second['standin_inclusive'] - first['standin_inclusive']) / (n2 - n1)
            by_function = {}
            for key in set(first_functions) | set(second_functions):
                value = second_functions.get(key, 0) - first_functions.get(key, 0)
                if value:
                    by_function[key] = float(value) / (n2 - n1)
            top = sorted(by_function.items(), key=lambda item: -item[1])[:top_count]
            total = sum(diff.values())
            per_op = float(total) / (n2 - n1)
            entry['nodes_per_op'] = nodes
            entry[impl] = {'ir_per_op': per_op, 'ir_per_node': per_op / nodes,
                           'standin_inclusive_per_op': standin,
                           'rest_per_op': per_op - standin,
                           'objects_per_op': dict((g, float(v) / (n2 - n1))
                                                  for g, v in diff.items()),
                           'shares': dict((g, float(v) / total if total else 0.0)
                                          for g, v in diff.items()),
                           'top_functions': [
                               {'object': os.path.basename(o or '?'), 'function': f,
                                'ir_per_op': v} for (o, f), v in top]}
        entry['ratio'] = entry['native']['ir_per_op'] / entry['baseline']['ir_per_op']
        entry['rest_ratio'] = entry['native']['rest_per_op'] / entry['baseline']['rest_per_op']
        if 'compare' in labels:
            entry['compare_ratio'] = entry['native']['ir_per_op'] / entry['compare']['ir_per_op']
        figures[workload.name] = entry
    return figures


def callgrind_table(selected, figures):
    lines = ['Instructions (callgrind Ir) per operation: (Ir(n2 ops) - Ir(n1 ops)) / (n2 - n1)']
    header = '%-15s %-7s %11s %9s %12s %12s %8s %11s %11s' % (
        'workload', 'op', 'n1->n2', 'nodes/op', 'native/op', 'baseline/op', 'nat/base',
        'native/node', 'base/node')
    lines += [header, '-' * len(header)]
    for workload in selected:
        e = figures[workload.name]
        lines.append('%-15s %-7s %11s %9.1f %12s %12s %8.3f %11s %11s' % (
            workload.name, e['op'], '%d->%d' % (e['n1'], e['n2']), e['nodes_per_op'],
            fmt_count(e['native']['ir_per_op']), fmt_count(e['baseline']['ir_per_op']),
            e['ratio'], fmt_count(e['native']['ir_per_node']),
            fmt_count(e['baseline']['ir_per_node'])))
    lines += flatness_lines(figures, lambda e, impl: e[impl]['ir_per_node'], fmt_count,
                            'Ir per node')
    lines.append('')
    lines.append('Without the stand-in: Ir per operation outside calls into pattern_tree.so '
                 '(inclusive cost of those calls taken off)')
    header = '%-15s %12s %12s %12s %12s %8s' % (
        'workload', 'native/op', 'stand-in/op', 'baseline/op', 'stand-in/op', 'nat/base')
    lines += [header, '-' * len(header)]
    for workload in selected:
        e = figures[workload.name]
        lines.append('%-15s %12s %12s %12s %12s %8.3f' % (
            workload.name, fmt_count(e['native']['rest_per_op']),
            fmt_count(e['native']['standin_inclusive_per_op']),
            fmt_count(e['baseline']['rest_per_op']),
            fmt_count(e['baseline']['standin_inclusive_per_op']), e['rest_ratio']))
    lines.append('')
    lines += object_table('Share of the instructions by object file (exclusive cost)',
                          selected, figures, 'shares', lambda v: '%.1f%%' % (100 * v))
    lines.append('')
    lines += object_table('Ir per operation by object file, native vs baseline',
                          selected, figures, 'objects_per_op', fmt_count)
    return lines


def shapes_table(title, selected, figures, shapes, value, fmt):
    """One row per workload; for each shape, native's `value(entry, label)`
    and its ratio to the baseline's (n/b) and, with --compare-build, to the
    compared build's (n/c)."""
    present = figures[shapes[0]][selected[0].name]
    others = [(label, name) for label, name in (('baseline', 'n/b'), ('compare', 'n/c'))
              if label in present]
    width = 10 + 7 * len(others)
    header = '%-15s' % 'workload' + ''.join(' %*s' % (width, shape) for shape in shapes)
    columns = '%-15s' % '' + ''.join(
        ' %10s' % 'native' + ''.join(' %6s' % name for _, name in others) for _ in shapes)
    lines = [title, header, columns, '-' * len(header)]
    for workload in selected:
        cells = []
        for shape in shapes:
            e = figures[shape][workload.name]
            cells.append(' %10s' % fmt(value(e, 'native')) + ''.join(
                ' %6.3f' % (value(e, 'native') / value(e, label)) for label, _ in others))
        lines.append('%-15s' % workload.name + ''.join(cells))
    return lines


def platforms_table(selected, figures, shapes):
    """One row per workload: the time ratio native/baseline on each shape,
    on Linux and under Wine, measured in the same rounds."""
    header = '%-15s' % 'workload' + ''.join(' %15s' % shape for shape in shapes)
    columns = '%-15s' % '' + ''.join(' %7s %7s' % ('linux', 'wine') for _ in shapes)
    lines = ['Time ratio native/baseline (medians), Linux and the Windows interpreter under '
             'Wine, in the same rounds', header, columns, '-' * len(header)]
    for workload in selected:
        lines.append('%-15s' % workload.name + ''.join(
            ' %7.3f %7.3f' % (figures[shape][workload.name]['ratio'],
                              figures[shape][workload.name]['windows_ratio'])
            for shape in shapes))
    return lines


OBJECT_COLUMNS = [('database.so', 11), ('parser.so', 10), ('pattern_tree.so', 15),
                  ('interpreter', 12), ('libc', 8), ('other', 8)]


def object_table(title, selected, figures, key, cell):
    """One row per workload and implementation, one column per object file,
    each cell `cell(value)` of that implementation's figures[key]."""
    def row(first, impl, cells):
        return '%-15s %-8s ' % (first, impl) + ' '.join(
            '%*s' % (width, text) for (name, width), text in zip(OBJECT_COLUMNS, cells))
    header = row('workload', 'impl', [name for name, _ in OBJECT_COLUMNS])
    lines = [title, header, '-' * len(header)]
    for workload in selected:
        for impl in [i for i in IMPLEMENTATIONS + ('compare',) if i in figures[workload.name]]:
            values = figures[workload.name][impl][key]
            lines.append(row(workload.name if impl == 'native' else '', impl,
                             [cell(values[name]) for name, _ in OBJECT_COLUMNS]))
    return lines


def top_functions_lines(selected, figures, count, impl='native'):
    lines = ['Functions with the most exclusive Ir per operation (%s)' % impl]
    for workload in selected:
        e = figures[workload.name]
        per_op = e[impl]['ir_per_op']
        lines.append('%s (%s Ir/op):' % (workload.name, fmt_count(per_op)))
        for item in e[impl]['top_functions'][:count]:
            lines.append('  %5.1f%% %10s  %-16s %s' % (
                100.0 * item['ir_per_op'] / per_op, fmt_count(item['ir_per_op']),
                item['object'], item['function']))
    return lines


def _have(program):
    for directory in os.environ.get('PATH', '').split(os.pathsep):
        if os.access(os.path.join(directory, program), os.X_OK):
            return True
    return False


def build_type():
    try:
        with open(os.path.join(BUILD_DIR, 'CMakeCache.txt')) as cache:
            for line in cache:
                if line.startswith('CMAKE_BUILD_TYPE:'):
                    return line.split('=', 1)[1].strip() or '(none)'
    except IOError:
        pass
    return 'unknown'


def cpu_model():
    try:
        with open('/proc/cpuinfo') as info:
            for line in info:
                if line.startswith('model name'):
                    return line.split(':', 1)[1].strip()
    except IOError:
        pass
    return platform.processor() or 'unknown'


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--build-dir', default=BUILD_DIR,
                        help='the build tree holding velmora/ (default: %(default)s)')
    parser.add_argument('--rounds', type=int, default=7, help='timing rounds (default 7)')
    parser.add_argument('--workloads', help='comma-separated subset of: ' +
                        ', '.join(w.name for w in workloads.WORKLOADS))
    parser.add_argument('--json', metavar='FILE', help='also write the figures to FILE')
    parser.add_argument('--callgrind', action='store_true',
                        help='count instructions under callgrind instead of timing')
    parser.add_argument('--jobs', type=int, default=min(8, max(1, _cpu_count())),
                        help='parallel callgrind runs (default %(default)s)')
    parser.add_argument('--keep-callgrind', metavar='DIR',
                        help='write the callgrind.out files to DIR and keep them')
    parser.add_argument('--top', type=int, default=0, metavar='N',
                        help='with --callgrind: also list the N functions of the native '
                        'runs with the most exclusive Ir per operation')
    parser.add_argument('--skip-check', action='store_true',
                        help='skip the equality and memory checks')
    parser.add_argument('--shapes', default=','.join(SHAPES),
                        help='comma-separated shapes of the stand-in to run on, DICT-LOOKUP '
                        '(default %(default)s; ' + HOST_SHAPE + ' is the host\'s likely one)')
    parser.add_argument('--compare-build', metavar='DIR',
                        help='also measure the velmora.database and velmora.parser of the '
                        'build tree DIR, on this build\'s stand-in')
    parser.add_argument('--windows', action='store_true',
                        help='also time the Windows build under the Windows interpreter under '
                        'Wine, in the same rounds (time only)')
    parser.add_argument('--windows-python', metavar='EXE',
                        default=os.path.join(ROOT, 'build-win', 'python', 'python.exe'),
                        help='with --windows: the interpreter (default %(default)s)')
    parser.add_argument('--windows-build', metavar='DIR',
                        default=os.path.join(ROOT, 'build-win', 'modules'),
                        help='with --windows: the build tree (default %(default)s)')
    parser.add_argument('--smoke', action='store_true',
                        help='a hundredth of the operations and two memory runs: proves that '
                        'everything runs, gives no figures worth reading')
    parser.add_argument('--checks-only', action='store_true', help=argparse.SUPPRESS)
    parser.add_argument('--memory-runs', type=int, default=4, help=argparse.SUPPRESS)
    # Worker mode, used by the driver.
    parser.add_argument('--worker', choices=IMPLEMENTATIONS, help=argparse.SUPPRESS)
    parser.add_argument('--workload', help=argparse.SUPPRESS)
    parser.add_argument('--ops', type=int, default=1, help=argparse.SUPPRESS)
    parser.add_argument('--prepare', type=int, help=argparse.SUPPRESS)
    parser.add_argument('--exit-fast', action='store_true', help=argparse.SUPPRESS)
    parser.add_argument('--batches', type=int, help=argparse.SUPPRESS)
    parser.add_argument('--memcheck', action='store_true', help=argparse.SUPPRESS)
    parser.add_argument('--shape', help=argparse.SUPPRESS)
    options = parser.parse_args(argv)

    if options.worker:
        if options.memcheck:
            memory_worker(options)
        else:
            worker(options)
        return 0

    if options.workloads:
        wanted = options.workloads.split(',')
        unknown = [n for n in wanted if n not in workloads.BY_NAME]
        if unknown:
            parser.error('unknown workload(s): ' + ', '.join(unknown))
        selected = [w for w in workloads.WORKLOADS if w.name in wanted]
    else:
        selected = list(workloads.WORKLOADS)
    if options.smoke:
        for workload in selected:
            workload.ops = max(1, workload.ops // 100)
            workload.batches = min(workload.batches, workload.ops)
        options.memory_runs = 2

    if options.checks_only:
        return checks(selected, options.memory_runs, options.shape)

    shapes = [shape for shape in options.shapes.split(',') if shape]
    if not shapes or any(shape not in SHAPES for shape in shapes):
        parser.error('--shapes takes some of: ' + ', '.join(SHAPES))
    if options.callgrind and (options.windows or WINDOWS):
        parser.error('callgrind does not run Windows programs: on Windows only time is '
                     'measured')
    if options.windows and WINDOWS:
        parser.error('--windows runs from Linux; here, run.py itself runs on Windows')
    windows = Windows(options.windows_python, options.windows_build) if options.windows \
        else None
    import velmora
    print('velmora from %s (build type %s); %s on %s; %s' % (
        os.path.dirname(velmora.__file__), build_type(), sys.version.split()[0], sys.platform,
        cpu_model()))
    compare_root = None
    if options.compare_build:
        compare_root = compare_package(options.compare_build)
        print('compare: velmora.database and velmora.parser of %s, on this stand-in' %
              os.path.abspath(options.compare_build))
    if windows:
        print('windows: %s, the modules of %s, under Wine' % (windows.python, windows.build_dir))
    runs = variants(compare_root, windows)
    report = {'meta': {'build_dir': BUILD_DIR, 'build_type': build_type(),
                       'python': sys.version, 'platform': sys.platform, 'cpu': cpu_model(),
                       'shapes': shapes, 'host_shape': HOST_SHAPE,
                       'shape_variables': dict((variable, values) for variable, _, values
                                               in SWITCHES),
                       'compare_build': options.compare_build,
                       'windows': windows and {'python': windows.python,
                                               'build_dir': windows.build_dir},
                       'smoke': options.smoke,
                       'date': time.strftime('%Y-%m-%d %H:%M:%S')}}
    status = 0
    try:
        if not options.skip_check:
            report['check'] = {}
            checked = [v for v in runs if v.impl == 'native' and v.label != 'compare']
            for shape in shapes:
                for variant in checked:
                    where = ' (Windows, under Wine)' if variant.windows else ''
                    print('Checks on the %s shape%s:' % (shape, where))
                    sys.stdout.flush()
                    command = variant.command([
                        '--checks-only', '--memory-runs', str(options.memory_runs),
                        '--shape', shape, '--workloads', ','.join(w.name for w in selected)])
                    code = subprocess.call(command, env=variant.environment(shape))
                    report['check'][shape + ('.windows' if variant.windows else '')] = code == 0
                    if code == 1:
                        print('the implementations differ: no figures')
                        return 1
                    if code != 0:
                        status = 1
            sys.stdout.flush()

        if options.callgrind:
            figures = callgrind(selected, options.jobs, runs, shapes, options.keep_callgrind,
                                max(12, options.top))
            out_dir = figures.pop('_output_dir')
            for shape in shapes:
                print('')
                print('=== stand-in shape %s ===' % describe_shape(shape))
                for line in callgrind_table(selected, figures[shape]):
                    print(line)
                if options.top:
                    print('')
                    for label in [v.label for v in runs if v.label != 'baseline']:
                        for line in top_functions_lines(selected, figures[shape], options.top,
                                                        label):
                            print(line)
            print('')
            for line in shapes_table('All shapes: Ir per operation', selected, figures,
                                     shapes, lambda e, impl: e[impl]['ir_per_op'], fmt_count):
                print(line)
            if not options.keep_callgrind:
                _remove_tree(out_dir)
            report['callgrind'] = figures
        else:
            if options.rounds < 5:
                sys.stderr.write('note: fewer than 5 rounds\n')
            figures = timing(selected, options.rounds, runs, shapes)
            for shape in shapes:
                print('')
                print('=== stand-in shape %s ===' % describe_shape(shape))
                for line in timing_table(selected, figures[shape], options.rounds):
                    print(line)
                if windows:
                    print('')
                    print('Windows interpreter under Wine (time.clock):')
                    for line in timing_table(selected, figures[shape], options.rounds,
                                             PAIRS[1]):
                        print(line)
            print('')
            for line in shapes_table('All shapes: median time per operation', selected,
                                     figures, shapes,
                                     lambda e, impl: e[impl]['median_per_op'], fmt_time):
                print(line)
            if windows:
                print('')
                for line in platforms_table(selected, figures, shapes):
                    print(line)
            report['time'] = figures
    finally:
        if compare_root:
            _remove_tree(compare_root)

    if options.json:
        directory = os.path.dirname(os.path.abspath(options.json))
        if not os.path.isdir(directory):
            os.makedirs(directory)
        with open(options.json, 'w') as out:
            json.dump(report, out, indent=1, sort_keys=True)
        print('figures written to %s' % options.json)
    return status


def checks(selected, memory_runs, shape):
    """The equality and memory checks on the shape this process was loaded
    with, which must be `shape` when one is given: 0, 1 when the
    implementations differ, 2 when memory does not come back."""
    if shape and loaded_shape() != shape:
        raise SystemExit('the stand-in was loaded with the %s shape, not %s' % (loaded_shape(),
                                                                               shape))
    print('  Equality check (structural dumps of both implementations):')
    ok, lines = equality_check(selected)
    for line in lines:
        print('  ' + line)
    if not ok:
        return 1
    ok, lines, _ = memory_check(memory_runs)
    for line in lines:
        print('  ' + line)
    return 0 if ok else 2


def _cpu_count():
    try:
        import multiprocessing
        return multiprocessing.cpu_count()
    except (ImportError, NotImplementedError):
        return 1


def _remove_tree(path):
    import shutil
    shutil.rmtree(path, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
