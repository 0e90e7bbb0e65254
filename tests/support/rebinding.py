"""Module globals bound to other values for a while, and put back."""

import contextlib

DELETED = object()  # a value that stands for "not bound"


def _bind(namespace, name, value):
    if value is DELETED:
        namespace.pop(name, None)
    else:
        namespace[name] = value


@contextlib.contextmanager
def rebound(module, *kept, **bindings):
    """Binds the globals `bindings` of `module` (DELETED: unbinds them) for
    the block. Afterwards they, and the globals named in `kept`, which the
    block itself may change, are bound as before (or unbound again), however
    the block ends."""
    namespace = vars(module)
    saved = [(name, namespace.get(name, DELETED)) for name in kept + tuple(bindings)]
    try:
        for name, value in bindings.items():
            _bind(namespace, name, value)
        yield
    finally:
        for name, value in saved:
            if namespace.get(name, DELETED) is not value:
                _bind(namespace, name, value)
