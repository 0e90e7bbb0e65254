# Run from an application directory that holds velmora\ beside this script,
# as scripts/check-windows-install.sh and scripts/check-release.sh set it up,
# by the Windows interpreter (python.exe or python_d.exe) or, for the Linux
# development archive, Debian's: imports velmora.database and velmora.parser
# from there and uses each once. On Windows it also reads each module's
# version resource as Windows tools read it (GetFileVersionInfo), which must
# give the version in argv[1], the company and the copyright.
#
# Usage: python.exe -E -B use.py VERSION
import ctypes
import os
import sys

import velmora.database as database
import velmora.parser as parser
from velmora.pattern_tree import PatternTree

VS_FIXEDFILEINFO_SIGNATURE = 0xFEEF04BD
STRINGS = (u'FileVersion', u'ProductVersion', u'OriginalFilename', u'CompanyName',
           u'LegalCopyright')
COMPANY = u'The velmora developers'


def version_resource(path):
    """The numbers of VS_FIXEDFILEINFO's file and product versions and the
    strings of STRINGS of the file."""
    api = ctypes.windll.version
    path = path.decode('mbcs') if isinstance(path, str) else path
    size = api.GetFileVersionInfoSizeW(path, None)
    if not size:
        raise AssertionError('%s has no version resource' % path)
    data = ctypes.create_string_buffer(size)
    if not api.GetFileVersionInfoW(path, 0, size, data):
        raise AssertionError('GetFileVersionInfoW failed on %s' % path)

    def query(block):
        value = ctypes.c_void_p()
        length = ctypes.c_uint()
        if not api.VerQueryValueW(data, block, ctypes.byref(value), ctypes.byref(length)):
            raise AssertionError('%s has no %s' % (path, block))
        return value

    fixed = ctypes.cast(query(u'\\'), ctypes.POINTER(ctypes.c_uint32 * 13)).contents
    assert fixed[0] == VS_FIXEDFILEINFO_SIGNATURE, hex(fixed[0])

    def numbers(high, low):
        return (high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF)

    strings = dict((name, ctypes.wstring_at(query(u'\\StringFileInfo\\040904B0\\' + name)))
                   for name in STRINGS)
    return numbers(fixed[2], fixed[3]), numbers(fixed[4], fixed[5]), strings


def main(version):
    here = os.path.dirname(os.path.abspath(__file__))
    parts = [int(part) for part in version.split('.')]
    want_numbers = tuple(parts + [0] * (4 - len(parts)))
    for module in (database, parser):
        path = module.__file__
        assert os.path.dirname(path) == os.path.join(here, 'velmora'), path
        if os.name != 'nt':
            continue
        file_numbers, product_numbers, strings = version_resource(path)
        want = (want_numbers, want_numbers,
                {u'FileVersion': version, u'ProductVersion': version,
                 u'OriginalFilename': os.path.basename(path).decode('mbcs'),
                 u'CompanyName': COMPANY,
                 u'LegalCopyright': u'Copyright (c) %s, MIT licence' % COMPANY})
        got = (file_numbers, product_numbers, strings)
        assert got == want, '%s: version resource %r, not %r' % (path, got, want)

    root = database.convertToPatternTree({'expressions': [], 'variable': {'value': 'x'},
                                          'output': 'the x'})
    assert (root.type, root.output) == (0, u'the x'), (root.type, root.output)
    tree = PatternTree('y')
    assert isinstance(parser.transform(tree, root), PatternTree)
    print 'ok', sys.executable, 'version', version


if __name__ == '__main__':
    main(sys.argv[1])
