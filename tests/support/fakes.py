"""Fake velmora.pattern_tree modules for load tests.

Each fake is built inside a child interpreter (children.py) and put into
sys.modules before the module under test is imported, so the real stand-in
is never touched.
"""

import textwrap

# Python source run in the child before the import. `make_fake(**options)`
# returns a module object whose classes have the sizes and tables asked for.
FAKE_SOURCE = textwrap.dedent(r'''
    import ctypes, imp, sys

    WORD = ctypes.sizeof(ctypes.c_void_p)
    HEADER = object.__basicsize__

    def sized_class(name, size, base=object):
        # A Python class whose instances are `size` bytes: one word a slot.
        count = (size - HEADER) // WORD
        return type(name, (base,), {'__slots__': tuple('w%d' % i for i in range(count))})

    _table = ctypes.create_string_buffer(256)
    _capsule_new = ctypes.pythonapi.PyCapsule_New
    _capsule_new.restype = ctypes.py_object
    _capsule_new.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]
    _names = []

    def capsule(name=None):
        if name is not None:
            _names.append(ctypes.create_string_buffer(name))
            name = ctypes.addressof(_names[-1])
            return _capsule_new(ctypes.addressof(_table), ctypes.cast(name, ctypes.c_char_p), None)
        return _capsule_new(ctypes.addressof(_table), None, None)

    def make_fake(tree_size=96, gather_size=40, match_size=32, vtable='capsule',
                  gather_is_function=False, missing=None):
        extra = HEADER - 16  # the debug interpreter's larger header
        module = imp.new_module('velmora.pattern_tree')
        tree = sized_class('PatternTree', tree_size + extra)
        if vtable == 'capsule':
            tree.__pyx_vtable__ = capsule()
        elif vtable == 'named':
            tree.__pyx_vtable__ = capsule('named')
        elif vtable == 'object':
            tree.__pyx_vtable__ = object()
        module.PatternTree = tree
        if gather_is_function:
            module.GatherResult = lambda: None
        else:
            module.GatherResult = sized_class('GatherResult', gather_size + extra)
        module.MatchResult = sized_class('MatchResult', match_size + extra)
        if missing:
            delattr(module, missing)
        return module

    def install(module):
        import velmora
        sys.modules['velmora.pattern_tree'] = module
        velmora.pattern_tree = module
''')

