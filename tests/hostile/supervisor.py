"""The supervisor: starts workers, attributes crashes and hangs to the case
that was running, starts a new worker after the case, and sums up."""

from __future__ import print_function

import Queue
import ctypes
import os
import signal
import sys
import threading
import time

from hostile.runner import DEBUG_INTERPRETER
from support import children

# The command line that a worker runs.
DRIVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'driver.py')


def rss_bytes(pid):
    """The resident memory of process `pid`, where the system tells it; else
    0, and the memory bound does not apply."""
    if sys.platform == 'win32':
        return windows_rss_bytes(pid)
    try:
        with open('/proc/%d/statm' % pid) as statm:
            return int(statm.read().split()[1]) * os.sysconf('SC_PAGE_SIZE')
    except (IOError, OSError, ValueError, IndexError):
        return 0


def windows_rss_bytes(pid):
    from ctypes import wintypes

    class Counters(ctypes.Structure):
        _fields_ = [('cb', wintypes.DWORD), ('PageFaultCount', wintypes.DWORD),
                    ('PeakWorkingSetSize', ctypes.c_size_t), ('WorkingSetSize', ctypes.c_size_t)] \
            + [(name, ctypes.c_size_t) for name in (
                'QuotaPeakPagedPoolUsage', 'QuotaPagedPoolUsage', 'QuotaPeakNonPagedPoolUsage',
                'QuotaNonPagedPoolUsage', 'PagefileUsage', 'PeakPagefileUsage')]
    kernel32 = ctypes.windll.kernel32
    kernel32.OpenProcess.restype = wintypes.HANDLE
    handle = kernel32.OpenProcess(0x0410, False, pid)  # query information, read memory
    if not handle:
        return 0
    counters = Counters()
    counters.cb = ctypes.sizeof(counters)
    try:
        if not ctypes.windll.psapi.GetProcessMemoryInfo(wintypes.HANDLE(handle),
                                                        ctypes.byref(counters), counters.cb):
            return 0
        return counters.WorkingSetSize
    finally:
        kernel32.CloseHandle(wintypes.HANDLE(handle))


def read_reports(stream, chunks):
    """Hands the worker's reports to the supervisor's loop as they come, and
    '' at their end (a thread: Windows cannot wait on a pipe with select)."""
    while True:
        chunk = os.read(stream.fileno(), 65536)
        chunks.put(chunk)
        if not chunk:
            return


def describe_status(status):
    if status < 0:
        try:
            name = [n for n in dir(signal) if n.startswith('SIG') and not n.startswith('SIG_')
                    and getattr(signal, n) == -status][0]
        except IndexError:
            name = 'signal %d' % -status
        return 'killed by %s' % name
    return 'exit status %d' % status


def supervise(options):
    started = time.time()
    deadline = started + options.time_limit if options.time_limit else None
    counts = {}
    targets = {}
    failures = []
    ran = 0
    index, stop = options.start, options.start + options.cases
    me = DRIVER

    def fail(i, text, detail=''):
        failures.append((i, text))
        print('FAIL seed=%d case=%d: %s' % (options.seed, i, text))
        if detail:
            print('  ' + detail.replace('\\n', '\n  ').rstrip())
        path = os.environ.get('PYTHONPATH')
        script = os.path.relpath(me)
        if script.startswith(os.pardir):
            script = me
        print('  reproduce: %s%s -B %s --seed %d --case %d%s'
              % ('PYTHONPATH=%s ' % path if path else '', sys.executable, script, options.seed, i,
                 ''.join(' --exclude %s' % name for name in options.exclude)))
        sys.stdout.flush()

    while index < stop and len(failures) < options.max_failures:
        remaining = None
        if deadline is not None:
            remaining = deadline - time.time()
            if remaining <= 0:
                break
        arguments = [me, '--worker', '--seed', str(options.seed), '--start', str(index),
                     '--cases', str(stop - index), '--batch', str(options.batch),
                     '--leak-check' if options.leak_check else '--no-leak-check']
        for name in options.exclude:
            arguments += ['--exclude', name]
        if remaining is not None:
            arguments += ['--time-limit', '%.3f' % remaining]
        # Its standard error is ours; its reports are read as it writes them.
        worker = children.start(arguments, stderr=None, text=False)
        chunks = Queue.Queue()
        reader = threading.Thread(target=read_reports, args=(worker.stdout, chunks))
        reader.daemon = True
        reader.start()
        current = None
        done = False
        buffered = ''
        last = time.time()
        while True:
            try:
                chunk = chunks.get(timeout=1.0)
            except Queue.Empty:
                chunk = None
            if chunk is not None:
                if not chunk:
                    break
                buffered += chunk
                lines = buffered.split('\n')
                buffered = lines.pop()
                for line in lines:
                    fields = line.split('\t')
                    last = time.time()
                    if fields[0] in ('B', 'R'):
                        current = int(fields[1])
                    elif fields[0] == 'E':
                        i = int(fields[1])
                        counts[fields[2]] = counts.get(fields[2], 0) + 1
                        target = fields[3] if len(fields) > 3 else '-'
                        per = targets.setdefault(target, {})
                        per[fields[2]] = per.get(fields[2], 0) + 1
                        ran += 1
                        index = i + 1
                    elif fields[0] == 'F':
                        fail(int(fields[1]), fields[2], fields[3] if len(fields) > 3 else '')
                    elif fields[0] == 'D':
                        done = True
                        current = None
                continue
            if time.time() - last > options.case_timeout:
                worker.kill()
                worker.wait()
                fail(current if current is not None else index,
                     'hang: no progress for %d s' % options.case_timeout)
                break
            if rss_bytes(worker.pid) > options.max_memory << 20:
                worker.kill()
                worker.wait()
                fail(current if current is not None else index,
                     'memory: worker above %d MiB' % options.max_memory)
                break
        status = worker.wait()
        reader.join()
        worker.stdout.close()
        if failures and failures[-1][1].startswith(('hang', 'memory')) and not done:
            # A repeat run of a case already counted may be the one stuck.
            index = max(index, (current if current is not None else index) + 1)
            continue
        if done and status == 0:
            if deadline is not None or index >= stop:
                break
            continue
        crashed = current if current is not None else index
        fail(crashed, 'crash: worker %s' % describe_status(status))
        index = max(index, crashed + 1)

    elapsed = time.time() - started

    def listing(table):
        return ' '.join('%s=%d' % item for item in sorted(table.items(),
                                                          key=lambda kv: (-kv[1], kv[0])))
    exceptions = listing(counts)
    for target in sorted(targets):
        print('  %s: %d cases, %s' % (target, sum(targets[target].values()),
                                      listing(targets[target])))
    print('hostile: seed=%d cases=%d ran=%d time=%.1fs failures=%d build=%s%s outcomes: %s'
          % (options.seed, options.cases, ran, elapsed, len(failures),
             'debug' if DEBUG_INTERPRETER else 'release',
             ''.join(' exclude=%s' % name for name in options.exclude), exceptions))
    return 1 if failures else 0
