"""Speaks formulas with the reader (reader.cli): the command's entry.

    PYTHONPATH=build python2.7 examples/speak.py 'e^{i\\pi} + 1 = 0' --play
"""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
if ROOT not in sys.path:
    sys.path.insert(0, ROOT)

from reader.errors import report  # noqa: E402

try:
    from reader.cli import main
except ImportError as error:  # the built velmora package is not on the path
    sys.exit(report('speak.py', u'%s: put the built velmora package on PYTHONPATH '
                                u'(PYTHONPATH=build)' % error))

if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
