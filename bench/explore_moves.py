"""The time of a move of the explorer (--explore), along flat sums of 1,000,
4,000 and 16,000 terms.

    /usr/bin/python2.7 bench/explore_moves.py                 # after the build in build/
    /usr/bin/python2.7 bench/explore_moves.py --terms 1000,16000,64000 --rounds 5

Each sum (0 + x + 2 + x + ..., as bench/example_scale.py makes it) is read,
rewritten and spoken once, as the command does, and its parts found once
(the explorer's start). Then the keys go down into the sum, right along all
of it and left back, with w (where am I) and Space at the far end, Up out of
it, Home and Down again; each key is timed alone, in this process, with the
cycle collector off as in the command. The figures are the mean and the
greatest time of a key of each kind, the least of the rounds (wall-clock
time on a shared machine moves by tens of percent), and each size's mean
Right as a ratio to the smallest sum's: a move costs the same whatever the
formula's size when the ratio stays near 1.
"""

import argparse
import gc
import os
import sys
from timeit import default_timer as clock  # the finest clock of each system

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from example_scale import flat_sum  # noqa: E402

KINDS = ('down', 'right', 'left', 'w', 'space', 'up', 'home')


def timed(explorer, key, times):
    start = clock()
    said = explorer.move(key)
    times.setdefault(key, []).append(clock() - start)
    return said


def one_round(text, database):
    """(seconds to read, rewrite and speak; seconds to find the parts;
    {key: [seconds of each press]})."""
    from reader import cli, explore
    from reader.inputs import mathml
    start = clock()
    formulas = cli.speak(mathml.parse(text), database)
    spoken = clock() - start
    start = clock()
    explorer = explore.Explorer.of(formulas, database)
    found = clock() - start
    explorer.start()
    times = {}
    timed(explorer, 'down', times)
    while timed(explorer, 'right', times) != explore.words(explore.NO_NEXT_PART):
        pass
    timed(explorer, 'w', times)
    timed(explorer, 'space', times)
    while timed(explorer, 'left', times) != explore.words(explore.NO_PREVIOUS_PART):
        pass
    timed(explorer, 'up', times)
    timed(explorer, 'home', times)
    timed(explorer, 'down', times)
    return spoken, found, times


def main(argv):
    options = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    options.add_argument('--build-dir', default=os.environ.get('VELMORA_BUILD_DIR', 'build'))
    options.add_argument('--rounds', type=int, default=3)
    options.add_argument('--terms', default='1000,4000,16000')
    options = options.parse_args(argv)
    sys.path[:0] = [os.path.abspath(os.path.join(ROOT, options.build_dir)), ROOT]
    from reader import cli, rewriting
    database = rewriting.load(cli.DEFAULT_DATABASE)
    gc.disable()
    print('%8s %10s %10s  %s' % ('terms', 'rewrite s', 'parts ms', '  '.join(
        '%15s' % ('%s mean/max us' % kind) for kind in KINDS)))
    baseline = None
    for size in [int(size) for size in options.terms.split(',')]:
        text = flat_sum(size)
        rounds = [one_round(text, database) for _ in range(options.rounds)]
        spoken = min(r[0] for r in rounds)
        found = min(r[1] for r in rounds)
        means = dict((kind, min(sum(r[2][kind]) / len(r[2][kind]) for r in rounds))
                     for kind in KINDS)
        greatest = dict((kind, min(max(r[2][kind]) for r in rounds)) for kind in KINDS)
        baseline = baseline or means['right']
        print('%8d %10.2f %10.1f  %s   right %s' % (
            size, spoken, found * 1e3,
            '  '.join('%15s' % ('%.1f/%.1f' % (means[kind] * 1e6, greatest[kind] * 1e6))
                      for kind in KINDS),
            '%.2fx' % (means['right'] / baseline) if baseline else 'n/a'))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
