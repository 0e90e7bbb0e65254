"""Child interpreters, for what cannot run in the suite's own process: a
load against a fake velmora.pattern_tree, a class changed for good, another
default encoding, the hostile driver's workers.

A child is this interpreter (sys.executable) with -B, as the suites run, in
this process's environment (its PYTHONPATH, the sanitizer runtimes that a
sanitizer build preloads) with the variables given added. The same calls
serve the Windows interpreter under Wine: the child is started without a
fork, its command line holds only native paths and the source it runs, and
what it prints is read with universal newlines, so that its lines end in
'\\n' there too.
"""

import collections
import os
import subprocess
import sys
import textwrap
import time

Finished = collections.namedtuple('Finished', 'status out err')

# Wine's CreateProcess now and then fails with ERROR_INTERNAL_ERROR when many
# processes start at once (the suites run in parallel, each starting
# children); the same start a moment later succeeds. Only that error is tried
# again, and only a few times: any other failure to start is the test's.
WINE_BUSY = 1359
WINE_START_ATTEMPTS = 5


def start(arguments, environment=None, stderr=subprocess.PIPE, text=True, **options):
    """A child running `arguments` (a script and its arguments, or '-c' and
    source), its standard output a pipe, its standard error one too unless
    `stderr` says otherwise. `environment`: variables to add or replace.
    `text`: read with universal newlines; else as the bytes it writes. Other
    options go to Popen (preexec_fn, say)."""
    env = None
    if environment:
        env = dict(os.environ)
        env.update(environment)
    for attempt in range(WINE_START_ATTEMPTS):
        try:
            return subprocess.Popen([sys.executable, '-B'] + list(arguments),
                                    stdout=subprocess.PIPE, stderr=stderr, env=env,
                                    universal_newlines=text, **options)
        except OSError as error:
            if getattr(error, 'winerror', None) != WINE_BUSY or attempt == WINE_START_ATTEMPTS - 1:
                raise
            time.sleep(0.2 * (attempt + 1))


def run(arguments, environment=None):
    """Runs a child to its end: Finished(status, out, err)."""
    child = start(arguments, environment)
    out, err = child.communicate()
    return Finished(child.returncode, out, err)


def run_source(sources, environment=None):
    """Runs Python source in a child (python -c): `sources`, one text or a
    list of texts, each dedented, one after the other."""
    if isinstance(sources, basestring):
        sources = [sources]
    return run(['-c', '\n'.join(textwrap.dedent(source) for source in sources)], environment)


def printed_lines(sources, environment=None):
    """The lines that the source prints in a child that ends well; an
    AssertionError with what it wrote when it does not."""
    finished = run_source(sources, environment)
    if finished.status != 0:
        raise AssertionError('child exited with status %d:\n%s%s'
                             % (finished.status, finished.out, finished.err))
    return finished.out.splitlines()
