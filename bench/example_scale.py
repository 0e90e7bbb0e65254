"""The example's cost per term, for flat sums of 1,000, 4,000 and 16,000 terms.

    /usr/bin/python2.7 bench/example_scale.py                 # after the build in build/
    /usr/bin/python2.7 bench/example_scale.py --rounds 7 --terms 1000,4000,16000,64000
    /usr/bin/python2.7 bench/example_scale.py --callgrind     # instructions a term (a few minutes)

Each sum alternates numbers and letters (0 + x + 2 + x + ...) and goes to
examples/speak.py as a MathML file: blahtexml takes at most about 4,700 TeX
tokens, some 2,300 terms of such a sum, so the TeX route is measured for the
1,000-term sum only (--no-tex leaves it out). Every run is a process of its
own: the time from start to end and the peak resident set (ru_maxrss), the
least of the rounds (wall-clock time on a shared machine moves by tens of
percent; --callgrind counts instructions instead, the repeatable figure). A
one-term formula, run the same way, is the baseline: what a run takes beyond
it, divided by the terms, is the cost per term. Time and memory grow linearly
with the formula when the cost per term stays the same from size to size.
The stages of one run (parse, normalise, tree, rewrite, speech, the printed
tree) are timed in this process.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLES = os.path.join(ROOT, 'examples')


def flat_sum(terms):
    parts = [u'<mi>x</mi>' if index % 2 else u'<mn>%d</mn>' % index for index in range(terms)]
    return u'<math>%s</math>' % u'<mo>+</mo>'.join(parts)


def tex_sum(terms):
    return u'+'.join(u'x' if index % 2 else u'%d' % index for index in range(terms))


def child(argv):
    """One run of the example in this process: its time and peak memory."""
    import resource
    start = time.time()
    sys.path.insert(0, EXAMPLES)
    import speak
    with open(os.devnull, 'w') as sink:
        stdout = os.dup(1)
        os.dup2(sink.fileno(), 1)
        try:
            status = speak.main(argv)
        finally:
            os.dup2(stdout, 1)
    elapsed = time.time() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024  # kilobytes on Linux
    json.dump({'status': status, 'time': elapsed, 'memory': peak}, sys.stdout)
    return 0


def measured(arguments, rounds, environment):
    """The least time and memory of separate runs of the example."""
    results = []
    for _ in range(rounds):
        out = subprocess.check_output([sys.executable, __file__, '--child'] + arguments,
                                      env=environment)
        result = json.loads(out)
        if result['status'] != 0:
            raise SystemExit('speak.py %s failed' % ' '.join(arguments))
        results.append(result)
    return min(r['time'] for r in results), min(r['memory'] for r in results)


def instructions(arguments, environment, directory):
    """The instructions (callgrind Ir) of one run of the example."""
    out = os.path.join(directory, 'callgrind.out')
    with open(os.devnull, 'w') as sink:
        subprocess.check_call(['valgrind', '--tool=callgrind', '--callgrind-out-file=' + out,
                               sys.executable, __file__, '--child'] + arguments,
                              env=environment, stdout=sink, stderr=sink)
    with open(out) as source:
        for line in source:
            if line.startswith(('summary:', 'totals:')):
                return int(line.split()[1])
    raise SystemExit('no instruction count in %s' % out)


def stages(text):
    """The seconds of each stage of one run, in this process."""
    import gc
    sys.path.insert(0, ROOT)
    from reader import cli, rewriting, tree as trees
    from reader.inputs import mathml
    from reader.speech import saying
    gc.disable()
    database = rewriting.load(cli.DEFAULT_DATABASE)
    times, start = [], time.time()

    def lap(name):
        times.append((name, time.time() - start - sum(t for _, t in times)))
    element = mathml.parse(text)[0]
    lap('parse')
    formula = mathml.normalised(element)
    lap('normalise')
    tree = trees.expression_tree(formula, database.naming)
    lap('tree')
    tree = rewriting.rewrite(tree, database.patterns, database.requirements)
    lap('rewrite')
    saying.speech(tree)
    lap('speech')
    trees.describe(tree)
    lap('printed tree')
    gc.enable()
    return times


def main(argv):
    if argv[:1] == ['--child']:
        return child(argv[1:])
    options = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    options.add_argument('--build-dir', default=os.environ.get('VELMORA_BUILD_DIR', 'build'))
    options.add_argument('--rounds', type=int, default=5)
    options.add_argument('--terms', default='1000,4000,16000')
    options.add_argument('--no-tex', action='store_true')
    options.add_argument('--callgrind', action='store_true',
                         help='count instructions under callgrind instead of timing')
    options = options.parse_args(argv)
    sizes = [int(size) for size in options.terms.split(',')]
    build = os.path.abspath(os.path.join(ROOT, options.build_dir))
    environment = dict(os.environ, PYTHONPATH=build)
    sys.path.insert(0, build)
    directory = tempfile.mkdtemp()
    try:
        def formula_file(terms):
            path = os.path.join(directory, 'sum-%d.xml' % terms)
            with open(path, 'wb') as out:
                out.write(flat_sum(terms).encode('utf-8'))
            return path
        if options.callgrind:
            base = instructions([formula_file(1)], environment, directory)
            print('baseline (one term): %.1fM instructions' % (base / 1e6))
            print('%-14s %8s %14s %16s' % ('formula', 'terms', 'instructions', 'instructions/term'))
            for size in sizes:
                count = instructions([formula_file(size)], environment, directory)
                print('%-14s %8d %13.1fM %16.0f' % ('MathML', size, count / 1e6,
                                                     (count - base) / float(size)))
            return 0
        base_time, base_memory = measured([formula_file(1)], options.rounds, environment)
        print('baseline (one term): %.3f s, %.1f MB' % (base_time, base_memory / 1e6))
        print('%-14s %8s %10s %12s %10s %12s' % ('formula', 'terms', 'time s', 'time/term',
                                               'memory MB', 'memory/term'))
        rows = [('MathML', size, [formula_file(size)]) for size in sizes]
        if not options.no_tex:
            rows.append(('TeX', 1000, ['--tex', tex_sum(1000)]))
        for kind, size, arguments in rows:
            spent, memory = measured(arguments, options.rounds, environment)
            print('%-14s %8d %10.3f %9.1f us %10.1f %9.0f B' % (
                kind, size, spent, (spent - base_time) / size * 1e6, memory / 1e6,
                (memory - base_memory) / float(size)))
        print('\nstages, in microseconds a term:')
        print('%8s  %s' % ('terms', '  '.join('%12s' % name for name, _ in stages(flat_sum(10)))))
        for size in sizes:
            laps = stages(flat_sum(size))
            print('%8d  %s' % (size, '  '.join('%12.1f' % (t / size * 1e6) for _, t in laps)))
    finally:
        for name in os.listdir(directory):
            os.remove(os.path.join(directory, name))
        os.rmdir(directory)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
