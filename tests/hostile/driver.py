"""The command line of the seeded hostile-input driver (see __init__.py):
python -B tests/hostile/driver.py --seed N --cases M, with the interpreter
and the PYTHONPATH of the build under test."""

import os
import sys

# Run as a script, this directory comes first on the path: the package and
# the suites' support package are found one level up instead.
HERE = os.path.normcase(os.path.dirname(os.path.abspath(__file__)))
if sys.path and os.path.normcase(os.path.abspath(sys.path[0] or os.curdir)) == HERE:
    sys.path[0] = os.path.dirname(HERE)

import argparse  # noqa: E402
import gc  # noqa: E402
import warnings  # noqa: E402

import hostile  # noqa: E402
from hostile.attacks import ATTACKS, EXCLUDED  # noqa: E402
from hostile.runner import DEBUG_INTERPRETER, run_single, run_worker  # noqa: E402
from hostile.supervisor import supervise  # noqa: E402


def main(argv=None):
    arguments = argparse.ArgumentParser(description=hostile.__doc__.split('\n\n')[0])
    arguments.add_argument('--seed', type=int, default=1)
    arguments.add_argument('--cases', type=int, default=1000)
    arguments.add_argument('--time-limit', type=float, default=None,
                           help='stop starting cases after this many seconds')
    arguments.add_argument('--case', type=int, default=None,
                           help='run only this case, in this process, and describe it')
    arguments.add_argument('--start', type=int, default=0, help='index of the first case')
    arguments.add_argument('--batch', type=int, default=100,
                           help='cases between two leak measurements')
    arguments.add_argument('--leak-check', dest='leak_check', action='store_true',
                           default=DEBUG_INTERPRETER)
    arguments.add_argument('--no-leak-check', dest='leak_check', action='store_false')
    arguments.add_argument('--case-timeout', type=int, default=120,
                           help='seconds without progress that count as a hang')
    arguments.add_argument('--max-memory', type=int, default=6144,
                           help='MiB of worker memory that count as a runaway case')
    arguments.add_argument('--max-failures', type=int, default=20)
    arguments.add_argument('--exclude', action='append', default=[], choices=sorted(ATTACKS),
                           help='leave out an attack: ' + '; '.join(
                               '%s: %s' % item for item in sorted(ATTACKS.items())))
    arguments.add_argument('--worker', action='store_true', help=argparse.SUPPRESS)
    options = arguments.parse_args(argv)

    # Warnings become exceptions: more failure paths, and no registry that
    # grows with every new message.
    warnings.simplefilter('error')
    EXCLUDED.update(options.exclude)
    if options.case is not None or options.worker:
        # The collector runs only where a case or a batch boundary calls it:
        # run at moments that depend on earlier cases, it would make a case
        # behave differently when repeated alone.
        gc.disable()
        gc.collect()
        return run_single(options) if options.case is not None else run_worker(options)
    return supervise(options)


if __name__ == '__main__':
    sys.exit(main())
