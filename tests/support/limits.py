"""Calls made at recursion limits around the depth of one frame, where the
interpreter's own comparisons and calls begin to fail."""

import sys


def near_the_limit(calls, below=2, above=5):
    """Runs each call of `calls` (a callable and its arguments) from the frame
    of this function with the recursion limit set to each value from `below`
    under to `above` over the lowest one at which a comparison made in this
    frame passes. Gives one row per limit: the offset and, for each call,
    'passes' or the text of the exception it raised. Only calls of built-in
    functions run between setting a limit and putting the old one back, so
    the rows of calls that count their levels alike are alike."""
    saved = sys.getrecursionlimit()
    rows = []
    try:
        # Bare except clauses: matching an exception class is a call that
        # the limit would refuse too. The frames above this one are a floor.
        lowest, frame = 0, sys._getframe()
        while frame is not None:
            lowest, frame = lowest + 1, frame.f_back
        while lowest < saved:
            sys.setrecursionlimit(lowest)
            try:
                None == None  # noqa: E711: the comparison itself is the probe
                break
            except:  # noqa: E722
                lowest += 1
        sys.setrecursionlimit(saved)
        for offset in range(-below, above + 1):
            outcomes = []
            sys.setrecursionlimit(max(1, lowest + offset))
            for function, args in calls:
                try:
                    function(*args)
                    outcomes.append(None)
                except:  # noqa: E722
                    outcomes.append(sys.exc_info()[1])
            sys.setrecursionlimit(saved)
            rows.append((offset, outcomes))
    finally:
        sys.setrecursionlimit(saved)
    return [(offset, ['passes' if error is None else '%s: %s' % (type(error).__name__, error)
                      for error in outcomes]) for offset, outcomes in rows]


def assert_alike(test, reference, call, passing='passes', below=2, above=5):
    """`call` fails at the same recursion limits as `reference`, with the
    same exception, and gives `passing` (its outcome once the limit is out of
    the way) wherever `reference` passes; each fails at some limit and passes
    at another. An exception raised at the very limit reads as the
    interpreter's prepared "maximum recursion depth exceeded", without the
    text of where: making the exception object is a call that the limit
    refuses too."""
    rows = near_the_limit([reference, call], below, above)
    test.assertEqual(
        [(offset, outcomes[1]) for offset, outcomes in rows],
        [(offset, passing if outcomes[0] == 'passes' else outcomes[0]) for offset, outcomes in rows])
    seen = set(outcomes[0] == 'passes' for _, outcomes in rows)
    test.assertEqual(seen, {True, False}, rows)
