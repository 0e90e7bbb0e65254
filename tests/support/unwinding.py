"""Python code that runs while a failed call unwinds.

A failing call of our modules releases what it holds after its failing
statement and before its traceback entry is made. A __del__ that runs then
may call a module function that fails too, or give up the interpreter lock
to other threads whose calls fail meanwhile. Each call must still leave the
entries, lines included, that it leaves alone. The rows here make a call
whose failure releases an object of theirs (made afresh, so that the call
holds its only reference) and check what the release ran."""

from support.rows import Row


class Releasing(object):
    """An object whose release runs `action`."""

    def __init__(self, action):
        self.action = action

    def __del__(self):
        self.action()


def unwinding(name, exception, message, entries, make_call, inner):
    """A row: make_call(action) gives a call that fails with `exception`,
    its text `message` and the entries `entries`, and releases, while it
    unwinds, an object that runs `action`. The action makes the failing call
    of the row `inner`, which must leave what it leaves alone."""
    def call():
        alone = inner.entries_alone()
        problems = []

        def action():
            try:
                inner.check_raised(*inner.raised(), entries=alone)
            except AssertionError as error:
                problems.append(str(error))
            else:
                problems.append(None)
        try:
            return make_call(action)()
        finally:
            if problems != [None]:
                raise AssertionError('%s: the call during the unwind: %r' % (name, problems))
    return Row(name, call, exception, message, entries)
