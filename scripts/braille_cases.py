# -*- coding: utf-8 -*-
"""Runs braille cases through the reader and tells which give the expected
cells: one line a failing case, then the share of exact formulas per code.

    PYTHONPATH=build /usr/bin/python2.7 scripts/braille_cases.py CASES [--show] [--code CODE]

CASES is a .json file of {"cases": [{"code", "mathml", "braille", "suite",
"test"}]}, the braille in Unicode braille, or a .tsv file of lines "code,
name, ASCII braille, content of the math element" parted by tabs (lines
starting with # are comments), as tests/braille_rules.tsv. --show also
prints each passing case.
"""

from __future__ import absolute_import

import argparse
import collections
import io
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
if ROOT not in sys.path:
    sys.path.insert(0, ROOT)

from reader.braille.cells import from_ascii_braille  # noqa: E402
from reader.braille.codes import Code  # noqa: E402
from reader.errors import InputError  # noqa: E402
from reader.inputs import mathml  # noqa: E402


def braille_of(code, text):
    """The cells of a case's MathML (its formulas joined), or the error."""
    try:
        elements = mathml.parse(text)
        return u''.join(code.braille(element)[0] for element in elements), None
    except InputError as error:
        return None, error.args[0]


def table_cases(source):
    """The cases of a table of tab-separated lines, the braille given in
    ASCII braille."""
    cases = []
    for line in source:
        line = line.rstrip(u'\r\n')
        if not line.strip() or line.startswith(u'#'):
            continue
        code, name, brf, content = line.split(u'\t')
        cases.append({'code': code, 'suite': os.path.basename(source.name), 'test': name,
                      'mathml': u'<math>%s</math>' % content,
                      'braille': from_ascii_braille(brf)})
    return cases


def main(argv):
    arguments = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    arguments.add_argument('cases')
    arguments.add_argument('--show', action='store_true')
    arguments.add_argument('--code')
    options = arguments.parse_args(argv)
    with io.open(options.cases, encoding='utf-8') as source:
        if options.cases.endswith('.tsv'):
            cases = table_cases(source)
        else:
            cases = json.load(source)['cases']
    out = io.open(sys.stdout.fileno(), 'w', encoding='utf-8', closefd=False)
    totals, passed = collections.Counter(), collections.Counter()
    for case in cases:
        if options.code and case['code'] != options.code:
            continue
        code = Code.load(case['code'])
        got, error = braille_of(code, case['mathml'])
        totals[case['code']] += 1
        name = u'%s %s %s' % (case['code'], case['suite'], case['test'])
        if got == case['braille']:
            passed[case['code']] += 1
            if options.show:
                out.write(u'pass %s\n' % name)
        else:
            out.write(u'FAIL %s\n  expected %s\n  got      %s\n'
                      % (name, case['braille'], got if error is None else u'error: ' + error))
    for name in sorted(totals):
        out.write(u'%s: %d of %d, %.1f %%\n' % (name, passed[name], totals[name],
                                                 100.0 * passed[name] / totals[name]))
    out.flush()
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
