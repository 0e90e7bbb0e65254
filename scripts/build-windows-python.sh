#!/usr/bin/env bash
# Builds CPython 2.7.18 for 64-bit Windows, cross-compiled with MinGW-w64,
# into PREFIX, laid out as the Windows installer lays it out:
#
#     PREFIX\python.exe  PREFIX\python27.dll      the interpreter and its core
#     PREFIX\DLLs\_ctypes.pyd  PREFIX\DLLs\pyexpat.pyd  PREFIX\DLLs\select.pyd
#     PREFIX\DLLs\unicodedata.pyd                 extension modules
#     PREFIX\Lib\                                 the standard library
#     PREFIX\include\  PREFIX\libs\libpython27.a  what extension builds need
#     PREFIX\libs\_ctypes.lib ...                 the import library of each
#                                                 module of DLLs\
#
# so that the interpreter finds its library from where python.exe is, also
# in a child started with -E. Like the interpreter our users run it is a
# narrow (UCS2) build whose long is 32 bits, and python27.dll uses the C
# runtime msvcr90.dll (Wine has its own). With --debug it is the debug
# interpreter (Py_DEBUG), laid out as a debug build is: python_d.exe,
# python27_d.dll, DLLs\*_d.pyd, libs\libpython27_d.a and libs\*_d.lib.
#
# Usage: scripts/build-windows-python.sh [--debug] PREFIX   (e.g. build-win/python)
#
# The source is Debian 11's python2.7 source package, the one the narrow
# interpreter uses: $VELMORA_PY_SRC if set, otherwise fetched once into
# PREFIX/../python-src. It is copied into PREFIX/../<name of PREFIX>-build,
# patched there (scripts/lib/windows-python.patch) and built; that directory
# is removed once PREFIX is installed and checked. The check runs the
# interpreter under Wine, in $WINEPREFIX if set, otherwise in the prefix
# PREFIX/../wine-prefix.
#
# Does nothing when PREFIX already holds what this script, with this patch,
# builds from this source, so it is cheap to call on every CI run.
set -euo pipefail

debug=0
if [ "${1:-}" = --debug ]; then
    debug=1
    shift
fi
if [ $# -ne 1 ] || [ -z "$1" ]; then
    echo "usage: $0 [--debug] PREFIX" >&2
    exit 2
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/lib/python-source.sh
. "$here/lib/python-source.sh"
# shellcheck source=scripts/lib/steps.sh
. "$here/lib/steps.sh"
# shellcheck source=scripts/lib/wine.sh
. "$here/lib/wine.sh"
patchfile=$here/lib/windows-python.patch

prefix=$(realpath -m "$1")
parent=$(dirname "$prefix")
if [ "$debug" -eq 1 ]; then
    tag=_d
    variant=debug
else
    tag=
    variant=release
fi
exe=python$tag.exe
dll=python27$tag.dll
# The extension modules of DLLs\, each with its import library in libs\.
modules="_ctypes pyexpat select unicodedata"
# Every file of the layout above but the standard library and the headers.
shipped="$exe $dll libs/libpython27$tag.a"
for module in $modules; do
    shipped+=" DLLs/$module$tag.pyd libs/$module$tag.lib"
done
# Present while an install into PREFIX is unfinished.
partial=$prefix/.velmora-windows-partial
stampfile=$prefix/.velmora-windows-python

apt_install_missing make patch g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64

if [ -n "${VELMORA_PY_SRC:-}" ]; then
    PY_SRC=$(realpath -m "$VELMORA_PY_SRC")
    if ! python_source_ok "$PY_SRC"; then
        echo "build-windows-python: VELMORA_PY_SRC=$VELMORA_PY_SRC holds no unpacked python2.7 source" >&2
        exit 1
    fi
else
    python_source "$parent/python-src"
fi

# What a build depends on: the source release, this script, the patch and
# the variant. An interpreter built from the same, whose files are all
# there, is reused.
stamp="$variant $(cat "$PY_SRC/.velmora-unpacked") $(cat "${BASH_SOURCE[0]}" "$patchfile" | sha256sum | cut -d' ' -f1)"
complete() {
    local file
    for file in $shipped; do
        [ -f "$prefix/$file" ] || return 1
    done
}
if [ -f "$stampfile" ] && [ ! -e "$partial" ] && complete \
    && [ "$(cat "$stampfile")" = "$stamp" ]; then
    echo "build-windows-python: $prefix/$exe is already built ($variant)"
    exit 0
fi

# Never wipe a directory this script didn't make.
if [ -d "$prefix" ] && [ -n "$(ls -A "$prefix")" ] && [ ! -e "$partial" ] && [ ! -f "$stampfile" ]; then
    echo "build-windows-python: $prefix exists and holds no interpreter of this script;" \
        "remove it or pick another PREFIX" >&2
    exit 1
fi

start=$(date +%s)
cc=x86_64-w64-mingw32-gcc-posix
command -v "$cc" >/dev/null 2>&1 || cc=x86_64-w64-mingw32-gcc

build=$parent/$(basename "$prefix")-build
rm -rf "$build"
mkdir -p "$build"
cd "$build"

# The output is long: each step keeps it in a log and shows its end when
# the step fails.
STEP_PREFIX=build-windows-python
STEP_LOG_DIR=$build

cp -a "$PY_SRC"/{Include,Lib,Modules,Objects,PC,PCbuild,Parser,Python} .
step patch patch -p1 -i "$patchfile"

# Sources include some Windows headers with capitals, which MinGW ships in
# lower case; on a case-sensitive file system they need a redirect.
mkdir -p compat
echo '#include <windows.h>' > compat/Windows.h
# What the other vendor's project generates for the core's version resource
# (sys.winver, the registry key the core reads, the DLL's version).
cat > compat/pythonnt_rc$tag.h <<H
#define FIELD3 18150
#define MS_DLL_ID "2.7"
#define PYTHON_DLL_NAME "$dll"
H

# The compiler's specs with the C runtime msvcrt.dll replaced by msvcr90.dll,
# the one python27.dll of our users is linked against. With
# __MSVCRT_VERSION__ the MinGW headers declare what that runtime has.
"$cc" -dumpspecs | sed 's/-lmsvcrt\b/-lmsvcr90/g' > specs
if ! grep -q -- -lmsvcr90 specs; then
    echo "build-windows-python: $cc's specs name no -lmsvcrt to replace" >&2
    exit 1
fi

# libffi for _ctypes: the copy bundled with the source (3.1), configured by
# hand for x86-64 Windows. MinGW's long double is 80 bits, wider than double.
mkdir -p ffi
sed -e 's/@VERSION@/3.1/' -e 's/@TARGET@/X86_WIN64/' -e 's/@HAVE_LONG_DOUBLE@/1/' \
    -e 's/@FFI_EXEC_TRAMPOLINE_TABLE@/0/' Modules/_ctypes/libffi/include/ffi.h.in > ffi/ffi.h
cp Modules/_ctypes/libffi/src/x86/ffitarget.h ffi/
cat > ffi/fficonfig.h <<'H'
#define HAVE_LONG_DOUBLE 1
#define HAVE_MEMCPY 1
#define SIZEOF_DOUBLE 8
#define SIZEOF_LONG_DOUBLE 16
#define SIZEOF_SIZE_T 8
#define STDC_HEADERS 1
#ifdef LIBFFI_ASM
#define FFI_HIDDEN(name)
#else
#define FFI_HIDDEN
#endif
H

# The core is what the other vendor's project file compiles into the DLL,
# PC/config.c (the built-in modules) as it is.
core=$(grep -o 'ClCompile Include="[^"]*"' PCbuild/pythoncore.vcxproj \
    | sed -e 's/^ClCompile Include="\.\.\\//' -e 's/"$//' -e 's|\\|/|g' | tr '\n' ' ')
if [ -z "$core" ]; then
    echo "build-windows-python: no sources found in PCbuild/pythoncore.vcxproj" >&2
    exit 1
fi

if [ "$debug" -eq 1 ]; then
    # _DEBUG: pyconfig.h then defines Py_DEBUG, and the import machinery
    # looks for *_d.pyd modules.
    mode="-Og -g -D_DEBUG"
else
    mode="-O2 -DNDEBUG"
fi

cat > Makefile <<MAKE
CC := $cc
# pyconfig.h sets MS_WIN64 only for the other vendor's compiler; without it
# Py_ssize_t would be 32 bits.
BASE := -specs=specs $mode -DWIN32 -DMS_WIN64 -D__MSVCRT_VERSION__=0x0900 \\
    -fwrapv -fno-strict-aliasing -Icompat -IInclude -IPC
# msvcr90.dll has getpid only under its underscore name.
CORE_FLAGS := \$(BASE) -DPy_BUILD_CORE -DPy_ENABLE_SHARED -DMS_DLL_ID='"2.7"' -Dgetpid=_getpid \\
    -IPython -IModules/zlib
CTYPES_FLAGS := \$(BASE) -Iffi -IModules/_ctypes/libffi/include -IModules/_ctypes/libffi/src/x86
EXPAT_FLAGS := \$(BASE) -DXML_STATIC -DPYEXPAT_EXPORTS -IModules/expat

CORE := $core
CTYPES := \$(addprefix Modules/_ctypes/,_ctypes.c callbacks.c callproc.c cfield.c \\
    malloc_closure.c stgdict.c libffi/src/prep_cif.c libffi/src/x86/ffi.c libffi/src/x86/win64.S)
EXPAT := Modules/pyexpat.c Modules/expat/xmlparse.c Modules/expat/xmlrole.c Modules/expat/xmltok.c
UNICODEDATA := Modules/unicodedata.c
SELECT := Modules/selectmodule.c

objects = \$(patsubst %,obj/%.o,\$(1))
# Links a module of DLLs\ from its objects and writes its import library to
# libs\, as the installer ships one for each.
module = \$(CC) -specs=specs -shared -static-libgcc -o \$@ \$(call objects,\$(1)) -Lout/libs \\
    -Wl,--out-implib,out/libs/\$(basename \$(@F)).lib -lpython27$tag

all: out/$exe $(for m in $modules; do printf 'out/DLLs/%s%s.pyd ' "$m" "$tag"; done)

\$(call objects,\$(CORE)): FLAGS := \$(CORE_FLAGS)
\$(call objects,\$(CTYPES)): FLAGS := \$(CTYPES_FLAGS)
\$(call objects,\$(EXPAT)): FLAGS := \$(EXPAT_FLAGS)
\$(call objects,\$(UNICODEDATA)): FLAGS := \$(BASE)
\$(call objects,\$(SELECT)): FLAGS := \$(BASE)
obj/Modules/python.c.o: FLAGS := \$(BASE)

obj/%.o: %
	@mkdir -p \$(@D)
	\$(CC) \$(FLAGS) -c \$< -o \$@

obj/PC/python_nt.rc.o: PC/python_nt.rc
	@mkdir -p \$(@D)
	x86_64-w64-mingw32-windres $(if [ "$debug" -eq 1 ]; then echo -D_DEBUG; fi) -Icompat -IInclude -IPC \$< -o \$@

# -static-libgcc: no DLL of the compiler's own next to the interpreter.
out/$dll: \$(call objects,\$(CORE)) obj/PC/python_nt.rc.o
	@mkdir -p out/libs
	\$(CC) -specs=specs -shared -static-libgcc -o \$@ \$^ -Wl,--out-implib,out/libs/libpython27$tag.a -lws2_32

out/$exe: obj/Modules/python.c.o out/$dll
	\$(CC) -specs=specs -static-libgcc -o \$@ \$< -Lout/libs -lpython27$tag

out/DLLs/_ctypes$tag.pyd: \$(call objects,\$(CTYPES)) out/$dll
	@mkdir -p out/DLLs
	\$(call module,\$(CTYPES)) -lole32 -loleaut32 -luuid

out/DLLs/pyexpat$tag.pyd: \$(call objects,\$(EXPAT)) out/$dll
	@mkdir -p out/DLLs
	\$(call module,\$(EXPAT))

out/DLLs/select$tag.pyd: \$(call objects,\$(SELECT)) out/$dll
	@mkdir -p out/DLLs
	\$(call module,\$(SELECT)) -lws2_32

out/DLLs/unicodedata$tag.pyd: \$(call objects,\$(UNICODEDATA)) out/$dll
	@mkdir -p out/DLLs
	\$(call module,\$(UNICODEDATA))
MAKE
step make make -j"$(nproc)"

# What was linked must use msvcr90.dll and no other C runtime, and no DLL of
# the compiler's (libgcc, libwinpthread).
for binary in out/$dll out/$exe out/DLLs/*.pyd; do
    imports=$(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]')
    if ! grep -qx msvcr90.dll <<<"$imports" \
        || grep -E -q '^(msvcrt|ucrtbase|api-ms-win-crt-.*|libgcc.*|libwinpthread.*)\.dll$' <<<"$imports"; then
        echo "build-windows-python: $binary imports ${imports//$'\n'/ }" >&2
        exit 1
    fi
done

rm -rf "$prefix"
mkdir -p "$prefix"
touch "$partial"
cp out/$exe out/$dll "$prefix/"
cp -r out/DLLs out/libs "$prefix/"
cp -r Lib "$prefix/Lib"
mkdir -p "$prefix/include"
cp Include/*.h PC/pyconfig.h "$prefix/include/"

# It runs, it is the interpreter asked for, it has what the suites use, and
# a child started with -E finds its library too.
if [ -n "${WINEPREFIX:-}" ]; then
    wine_prefix "$WINEPREFIX"
else
    wine_prefix "$parent/wine-prefix"
fi
cat > "$build/check.py" <<PY
import struct, subprocess, sys
import copy, ctypes, gc, HTMLParser, json, pyexpat, select, unicodedata, unittest, weakref, zlib
import xml.etree.ElementTree
assert sys.platform == 'win32', sys.platform
assert sys.maxunicode == 65535, sys.maxunicode
assert (struct.calcsize('P'), struct.calcsize('l'), sys.maxint) == (8, 4, 2 ** 31 - 1)
assert hasattr(sys, 'gettotalrefcount') == bool($debug)
assert sys.winver == '2.7', sys.winver
assert ctypes.pythonapi.Py_IsInitialized() == 1
child = subprocess.Popen([sys.executable, '-E', '-c', 'import os, json; print os.name'],
                         stdout=subprocess.PIPE)
assert child.communicate()[0].strip() == 'nt' and child.returncode == 0
print sys.version.split()[0], sys.executable
PY
if ! got=$(timeout -k 10 300 wine "$prefix/$exe" -E -B "$(wine_native_path "$build/check.py")" 2>&1); then
    echo "$got" >&2
    echo "build-windows-python: $prefix/$exe fails its check under Wine" >&2
    exit 1
fi
echo "build-windows-python: under Wine: ${got//$'\r'/}"
if ! complete; then
    echo "build-windows-python: $prefix lacks some of: $shipped" >&2
    exit 1
fi

echo "$stamp" > "$stampfile"
rm -f "$partial"
cd "$parent"
rm -rf "$build"
echo "build-windows-python: $prefix ($variant) built in $(( $(date +%s) - start ))s"
