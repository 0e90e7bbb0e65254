#!/usr/bin/env bash
# Checks what `cmake --install` of a Windows build gives a user, and that it
# works where the user puts it: PREFIX\velmora\ holds __init__.py, the two
# modules and their PDBs and nothing else; copied into an application
# directory beside the host's velmora\pattern_tree.pyd (the stand-in's here),
# it is imported and used by the Windows interpreter started there with -E (no
# PYTHONPATH), under Wine, and each module's version resource gives the
# project's version (scripts/lib/use-installed.py).
#
# Usage: scripts/check-windows-install.sh BUILD PYTHON
#     BUILD: a configured and built Windows build tree (e.g. build-win/modules)
#     PYTHON: the Windows interpreter's directory (e.g. build-win/python)
# The install goes to BUILD/install, the application to BUILD/application.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD PYTHON" >&2
    exit 2
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/lib/wine.sh
. "$here/lib/wine.sh"
build=$(realpath "$1")
python=$(realpath "$2")
debug=$(sed -n 's/^VELMORA_WINDOWS_PYTHON_DEBUG:BOOL=//p' "$build/CMakeCache.txt")
case $debug in
    ON | TRUE | 1) tag=_d ;;
    *) tag= ;;
esac

rm -rf "$build/install" "$build/application"
cmake --install "$build" --prefix "$build/install" >/dev/null
got=$(cd "$build/install" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
want="./velmora/__init__.py ./velmora/database$tag.pdb ./velmora/database$tag.pyd"
want+=" ./velmora/parser$tag.pdb ./velmora/parser$tag.pyd "
if [ "$got" != "$want" ]; then
    echo "check-windows-install: cmake --install gives $got, not $want" >&2
    exit 1
fi

mkdir -p "$build/application"
cp -r "$build/install/velmora" "$build/application/"
cp "$build/velmora/pattern_tree$tag.pyd" "$build/application/velmora/"
cp "$here/lib/use-installed.py" "$build/application/use.py"
version=$(cat "$build/velmora-version.txt")
wine_prefix "${WINEPREFIX:-$build/wine-prefix}"
cd "$build/application"
if ! got=$(timeout -k 10 300 wine "$python/python$tag.exe" -E -B use.py "$version" 2>&1); then
    echo "$got" >&2
    echo "check-windows-install: the installed modules do not work from $build/application" >&2
    exit 1
fi
echo "check-windows-install: $build/install/velmora: __init__.py, database$tag.pyd," \
    "parser$tag.pyd and their PDBs; used from an application directory: ${got//$'\r'/}"
