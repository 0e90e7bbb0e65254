"""What the reader's suites share: the command run as a user runs it, the
equation database loaded once, the speech of a formula, temporary files.

The tests that need blahtexml or espeak-ng fail when the program is missing,
unless VELMORA_ALLOW_MISSING_TOOLS=1 is set: then they are skipped.
"""

from __future__ import absolute_import

import distutils.spawn
import io
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from support import children

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
COMMAND = os.path.join(ROOT, 'examples', 'speak.py')
SAMPLE = os.path.join(ROOT, 'examples', 'sample.xml')
if ROOT not in sys.path:
    sys.path.insert(0, ROOT)

from reader import cli, rewriting  # noqa: E402
from reader.inputs import mathml, tex  # noqa: E402

POSIX = sys.platform != 'win32'


def run(*args, **options):
    """Runs the command: its status, stdout and stderr (unicode). The option
    `environment` adds variables to this process's, `stdin` is what its
    standard input holds (bytes or unicode); the others go to the child's
    Popen."""
    # Universal newlines: the command ends its lines as the system does.
    environment = options.pop('environment', None)
    given = options.pop('stdin', None)
    if given is not None:
        options['stdin'] = subprocess.PIPE
        if isinstance(given, unicode):
            given = given.encode('utf-8')
    child = children.start([COMMAND] + list(args), environment, **options)
    out, err = child.communicate(given)
    return child.returncode, out.decode('utf-8'), err.decode('utf-8')


def require(program):
    """Fails the test when `program` is not on PATH, or skips it when
    VELMORA_ALLOW_MISSING_TOOLS=1 allows that."""
    if distutils.spawn.find_executable(program):
        return
    if os.environ.get('VELMORA_ALLOW_MISSING_TOOLS') == '1':
        raise unittest.SkipTest('%s is not on PATH (VELMORA_ALLOW_MISSING_TOOLS=1)' % program)
    raise AssertionError('%s is not on PATH: scripts/install-deps.sh installs it '
                         '(VELMORA_ALLOW_MISSING_TOOLS=1 skips these tests)' % program)


_DATABASE = []


def database():
    if not _DATABASE:
        _DATABASE.append(rewriting.load(cli.DEFAULT_DATABASE))
    return _DATABASE[0]


def spoken(text):
    """The speech of the (first) formula of a MathML text."""
    return cli.speak(mathml.parse(text), database())[0].said


def spoken_tex(formula):
    return cli.speak([tex.to_mathml(formula)], database())[0].said


def with_warnings(function, *args):
    """What function(*args) returns, and the lines it wrote on stderr."""
    captured, stderr = io.BytesIO(), sys.stderr
    sys.stderr = captured
    try:
        result = function(*args)
    finally:
        sys.stderr = stderr
    return result, captured.getvalue().decode('utf-8').splitlines()


class Directory(object):
    """A temporary directory for a test, removed after it."""

    def __init__(self, test):
        self.path = tempfile.mkdtemp()
        test.addCleanup(shutil.rmtree, self.path)

    def file(self, name, content):
        path = os.path.join(self.path, name)
        with open(path, 'wb') as out:
            out.write(content.encode('utf-8') if isinstance(content, unicode) else content)
        return path


class Refusals(object):
    """Whatever the reader cannot use: one line on stderr and status 2."""

    def assertRefused(self, args, message, **options):
        """One line on stderr that starts with the message, status 2, no
        output; the line."""
        status, out, err = run(*args, **options)
        self.assertEqual((status, out), (2, u''), (args, out, err))
        self.assertEqual(err.count(u'\n'), 1, err)
        self.assertTrue(err.startswith(u'speak.py: error: ' + message), (err, message))
        return err


def without_preload(test, directory, program):
    """A sanitizer build's tests preload the sanitizer runtimes into every
    process they start; a program built without them (espeak-ng) then
    deadlocks in its audio set-up. A shim first on PATH runs it without the
    preload, for the rest of the test."""
    if not os.environ.get('LD_PRELOAD'):
        return
    shim = os.path.join(directory, 'bin', program)
    if not os.path.isdir(os.path.dirname(shim)):
        os.mkdir(os.path.dirname(shim))
    with open(shim, 'w') as out:
        out.write('#!/bin/sh\nunset LD_PRELOAD\nexec %s "$@"\n'
                  % distutils.spawn.find_executable(program))
    os.chmod(shim, 0o755)
    path = os.environ['PATH']
    os.environ['PATH'] = os.path.dirname(shim) + os.pathsep + path
    test.addCleanup(os.environ.__setitem__, 'PATH', path)


def sound(path, raw=False):
    """(seconds, RMS amplitude) of what a sound file holds, as sox measures
    it; raw: the 16-bit mono samples at 22,050 Hz that espeak-ng plays."""
    kind = ['-t', 'raw', '-r', '22050', '-e', 'signed', '-b', '16', '-c', '1'] if raw else []
    child = subprocess.Popen(['sox'] + kind + [path, '-n', 'stat'], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
    report = child.communicate()[1]
    if child.returncode != 0:
        raise AssertionError('sox cannot read %s: %s' % (path, report))
    figures = dict((' '.join(name.split()), value) for name, value in
                   (line.split(':', 1) for line in report.splitlines() if ':' in line))
    return float(figures['Length (seconds)']), float(figures['RMS amplitude'])


def in_terminal(test, arguments, environment=None, width=200):
    """The lines that the command shows in a terminal (a tmux pane of its
    own), run with these arguments, and its status."""
    require('tmux')
    socket = 'reader-test-%d' % os.getpid()
    marker = 'command ended with status'
    env = dict(os.environ, **(environment or {}))
    # tmux runs without the sanitizer runtimes that a sanitizer build
    # preloads (see without_preload); the command with them.
    preload = env.pop('LD_PRELOAD', None)
    words = [sys.executable, '-B', COMMAND] + arguments
    if preload:
        words = ['env', 'LD_PRELOAD=' + preload] + words
    command = ' '.join(quoted(word) for word in words)
    shell = '%s; echo "%s $?"; sleep 60' % (command, marker)
    subprocess.check_call(['tmux', '-L', socket, '-f', os.devnull, 'new-session', '-d', '-x',
                           str(width), '-y', '50', shell], env=env)
    test.addCleanup(subprocess.call, ['tmux', '-L', socket, 'kill-server'])
    for _ in range(600):
        screen = subprocess.check_output(['tmux', '-L', socket, 'capture-pane', '-p', '-J'])
        lines = screen.decode('utf-8').rstrip().splitlines()
        if lines and lines[-1].startswith(marker):
            return lines[:-1], int(lines[-1].split()[-1])
        time.sleep(0.05)
    raise AssertionError('the command did not end in its terminal: %r' % screen)


def quoted(word):
    return "'%s'" % word.replace("'", "'\\''")
