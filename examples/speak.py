"""Speaks formulas with the reader (reader.cli): the command's entry.

    PYTHONPATH=build python2.7 examples/speak.py --tex 'e^{i\\pi} + 1 = 0'
"""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
if ROOT not in sys.path:
    sys.path.insert(0, ROOT)

from reader.cli import main  # noqa: E402

if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
