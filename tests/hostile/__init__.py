"""Seeded, bounded hostile-input driver for velmora.database and velmora.parser.

Every case builds, from (seed, case index) alone, a malformed call of
convertToPatternTree, _convertExpressions, _testMatch, _transformNode or
transform: records with keys missing or of any type, nested structures of
random shape and depth, odd keywords, huge, empty and unencodable strings,
objects whose protocols raise, lie or return odd types, Python subclasses of
the pattern tree classes that override the native method table entries, and
callbacks that change the tree, rebind module globals, re-enter the modules
or drop the last reference to objects the call still uses, and comparisons
that drop what they compare (the tokens, a value, the node itself) and then
answer NotImplemented, lie or raise. Any exception is
an acceptable outcome; a crash, a hang, a SystemError, a result returned with
an exception still pending, a result of the wrong type, uncollectable
garbage, or growth of liveNodes() (and, under the debug interpreter, of the
total reference count) over a batch after warm-up is a failure.

The cases run in a worker process; the supervisor watches it, so a crash
names its case and the run goes on with the next case. Each case runs with
the interpreter that runs the driver (sys.executable) and the modules that
PYTHONPATH names.

Short run (what tests/test_hostile.py does):
    PYTHONPATH=build /usr/bin/python2.7 -B tests/hostile/driver.py --seed 1 --cases 2000

Long run (100,000 cases; add --time-limit S to bound it by time instead):
    PYTHONPATH=build /usr/bin/python2.7 -B tests/hostile/driver.py --seed 1 --cases 100000
    PYTHONPATH=build-dbg /usr/bin/python2.7-dbg -B tests/hostile/driver.py --seed 1 --cases 100000
  and under a sanitizer build (cmake -DVELMORA_SANITIZE=ON -B build-asan):
    LD_PRELOAD=$(g++ -print-file-name=libasan.so):$(g++ -print-file-name=libubsan.so) \
    ASAN_OPTIONS=detect_leaks=0:halt_on_error=1:abort_on_error=1:allocator_may_return_null=1:\
max_free_fill_size=65536:free_fill_byte=219 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    PYTHONPATH=build-asan /usr/bin/python2.7 -B tests/hostile/driver.py --seed 1 --cases 100000

Reproduce one case in this process (with its description and traceback):
    PYTHONPATH=build /usr/bin/python2.7 -B tests/hostile/driver.py --seed N --case I
--exclude NAME leaves one attack out (see --help), to get past a known failure.
A run stops after --max-failures failures (20); a case without progress for
--case-timeout seconds (120) counts as a hang.

Cases are deterministic as long as PYTHONHASHSEED is unset (the default).

The package, each module importing only the ones before it: case (the
current case, its seeded generator and budget), values (junk and hostile
objects), nodes (subclasses of the pattern tree classes, trees and
patterns), attacks (what callbacks do to the call's world), records
(database records), scenarios (how a case is built), runner (one case, its
leak measurement, the worker), supervisor, and driver.py, the command line.
The few functions of nodes and attacks that the objects of values and nodes
call back are found through case.above.
"""

# attacks imports values and nodes: every function that case.above holds is
# entered, whichever module of the package is imported first.
from hostile import attacks  # noqa: F401
