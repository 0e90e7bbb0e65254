# Writes a zip archive of a directory that has the same bytes on every run:
# the files in the order of their names, each dated DATE (seconds since
# 1970, taken as UTC) with the same attributes and no extra fields.
#
# Usage: /usr/bin/python2.7 make-archive.py ARCHIVE DIRECTORY DATE
import os
import sys
import time
import zipfile

# A zip archive's dates start at 1980-01-01.
EARLIEST = 315532800


def names(root):
    found = []
    for directory, _, files in os.walk(root):
        for name in files:
            path = os.path.relpath(os.path.join(directory, name), root)
            found.append(path.replace(os.sep, '/'))
    return sorted(found)


def main(archive, root, date):
    stamp = time.gmtime(max(int(date), EARLIEST))[:6]
    partial = archive + '.partial'
    with zipfile.ZipFile(partial, 'w', zipfile.ZIP_DEFLATED) as out:
        for name in names(root):
            info = zipfile.ZipInfo(name, stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix attributes: a regular file, rw-r--r--
            info.external_attr = 0o100644 << 16
            with open(os.path.join(root, name), 'rb') as data:
                out.writestr(info, data.read())
    os.rename(partial, archive)


if __name__ == '__main__':
    main(*sys.argv[1:])
