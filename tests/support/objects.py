"""Objects whose protocols raise or answer oddly, for the tables of cases."""


def raiser(text, exception=ValueError):
    """A callable that takes any arguments and raises exception(text)."""
    def function(*args, **kwargs):
        raise exception(text)
    return function


class Raising(object):
    """An object each of whose hooks named at construction raises ValueError
    with the hook's name; the others behave as object's."""

    def __new__(cls, *hooks):
        return object.__new__(_raising_class(hooks))


_raising_classes = {}


def _raising_class(hooks):
    # One class per set of hooks, made once: classes made during a measured
    # run would be measured too.
    hooks = tuple(sorted(hooks))
    if hooks not in _raising_classes:
        namespace = dict((hook, raiser(hook)) for hook in hooks)
        if '__eq__' in namespace or '__ne__' in namespace:
            namespace['__hash__'] = object.__hash__
        _raising_classes[hooks] = type('Raising_' + '_'.join(h.strip('_') for h in hooks),
                                       (Raising,), namespace)
    return _raising_classes[hooks]


class Comparing(object):
    """Compares with anything to a result whose truth test raises."""

    def __eq__(self, other):
        return Raising('__nonzero__')
    __ne__ = __eq__
    __hash__ = object.__hash__


class EqualsNone(object):
    def __eq__(self, other):
        return other is None


def broken(*items):
    """An iterator that yields `items` and then raises."""
    for item in items:
        yield item
    raise ValueError('iteration')


def shadowing(node, **methods):
    """`node` with instance attributes that come before its class's methods."""
    for name, method in methods.items():
        setattr(node, name, method)
    return node
