"""A velmora.pattern_tree whose classes are plain Python classes, of the
wrong instance sizes: the modules refuse to load with it, and the
conformance check says so in one line (tests/test_conformance.py,
scripts/check-release.sh)."""


class PatternTree(object):
    pass


class GatherResult(object):
    pass


class MatchResult(object):
    pass
