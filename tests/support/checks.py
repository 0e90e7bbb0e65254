"""Helpers shared by the suites."""

import re
import sys

# The name of the code object of a traceback entry of our modules:
# "<module>.<function> (<implementation file>:<line>)".
ENTRY = re.compile(r'^(?P<function>.+) \((?P<source>[^()]+):(?P<line>\d+)\)$')


def entries_of(tb):
    """The traceback entries that our modules added, as function names, in
    the order the interpreter prints them (outermost first)."""
    names = []
    while tb is not None:
        match = ENTRY.match(tb.tb_frame.f_code.co_name)
        if match:
            names.append(match.group('function'))
        tb = tb.tb_next
    return names


def raises(test, exception, message, function, *args, **kwargs):
    """Calls function(*args, **kwargs), asserts that it raises `exception`
    with the text `message` (None: any text), and returns the names of our
    traceback entries."""
    try:
        function(*args, **kwargs)
    except exception as error:
        if message is not None:
            test.assertEqual(str(error), message)
        return entries_of(sys.exc_info()[2])
    test.fail('%s not raised' % exception.__name__)
