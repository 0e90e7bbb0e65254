#!/usr/bin/env bash
# Builds CPython 2.7.18 with 16-bit unicode (--enable-unicode=ucs2) into
# PREFIX. That is how the Windows interpreter our users run is built, while
# Debian's python2.7 stores unicode in 32 bits; tests run against this one
# see surrogate pairs and a 2-byte Py_UNICODE as the users' modules do.
#
# Usage: scripts/build-narrow-python.sh PREFIX     (e.g. build-narrow/narrow-python)
#
# The source comes from Debian 11's python2.7 source package and is kept,
# unpacked, in PREFIX/../narrow-python-src, where check-windows-compile.sh
# finds it too. The build runs in PREFIX/../narrow-python-build, removed once
# PREFIX is installed and checked. Then use
#     cmake -DPython2_EXECUTABLE=PREFIX/bin/python2.7 ...
#
# Does nothing when PREFIX already holds a narrow interpreter that runs, so it
# is cheap to call on every CI run.
set -euo pipefail

if [ $# -ne 1 ] || [ -z "$1" ]; then
    echo "usage: $0 PREFIX" >&2
    exit 2
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/lib/python-source.sh
. "$here/lib/python-source.sh"
# shellcheck source=scripts/lib/steps.sh
. "$here/lib/steps.sh"

# configure wants an absolute prefix.
prefix=$(realpath -m "$1")
parent=$(dirname "$prefix")
py=$prefix/bin/python2.7
# Present while an install into PREFIX is unfinished: a half-installed
# interpreter may still start and report a narrow build.
partial=$prefix/.velmora-narrow-partial

is_narrow() {
    [ -x "$py" ] && [ ! -e "$partial" ] \
        && [ "$("$py" -c 'import sys; print sys.maxunicode' 2>/dev/null)" = 65535 ]
}

if is_narrow; then
    echo "build-narrow-python: $py is already a narrow (UCS2) build"
    exit 0
fi

# Never wipe a directory this script didn't make.
if [ -d "$prefix" ] && [ -n "$(ls -A "$prefix")" ] && [ ! -e "$partial" ]; then
    echo "build-narrow-python: $prefix exists and holds no narrow interpreter;" \
        "remove it or pick another PREFIX" >&2
    exit 1
fi

start=$(date +%s)

# The compiler, and the headers of the two libraries our modules' tests can
# use: libffi for ctypes, zlib for zlib/gzip/zipfile. Modules whose libraries
# are absent (tkinter, sqlite3, ssl, curses, readline, bsddb, ...) are
# skipped by CPython's setup.py on its own.
apt_install_missing gcc make libc6-dev libffi-dev zlib1g-dev

python_source "$parent/narrow-python-src"

build=$parent/narrow-python-build
rm -rf "$build"
mkdir -p "$build"
cd "$build"

# The output is long: each step keeps it in a log and shows its end when
# the step fails.
STEP_PREFIX=build-narrow-python
STEP_LOG_DIR=$build

# Out of the source tree, so the cache stays as unpacked. Default
# optimisation, no ensurepip (it would install pip from bundled wheels), the
# system libffi rather than the old bundled copy.
step configure "$PY_SRC/configure" --prefix="$prefix" --enable-unicode=ucs2 \
    --with-system-ffi --without-ensurepip
step make make -j"$(nproc)"

rm -rf "$prefix"
mkdir -p "$prefix"
touch "$partial"
# altinstall: python2.7 and python2.7-config only, no unversioned names. Not
# parallel: the install targets aren't written for it.
step install make altinstall

# What the tests use must import, and the interpreter must be narrow.
got=$("$py" -c 'import sys, HTMLParser, copy, json, subprocess; print sys.maxunicode')
if [ "$got" != 65535 ]; then
    echo "build-narrow-python: $py reports sys.maxunicode = $got, not 65535" >&2
    exit 1
fi
"$py" -c 'import os, warnings, unittest, gc, weakref, re, zlib'
if ! "$py" -c 'import ctypes' 2>/dev/null; then
    echo "build-narrow-python: warning: ctypes is not available" >&2
fi

# The headers CMake's FindPython2 is pointed at through sysconfig/distutils.
inc=$prefix/include/python2.7
for q in "import sysconfig; print sysconfig.get_paths()['include']" \
    "import distutils.sysconfig as s; print s.get_python_inc()"; do
    got=$("$py" -c "$q")
    if [ "$got" != "$inc" ]; then
        echo "build-narrow-python: '$q' gives $got, not $inc" >&2
        exit 1
    fi
done
for h in Python.h pyconfig.h; do
    if [ ! -f "$inc/$h" ]; then
        echo "build-narrow-python: $inc/$h is missing" >&2
        exit 1
    fi
done

# A CMake project finds this interpreter and its headers, and a module built
# against them loads in it with a 2-byte Py_UNICODE.
if command -v cmake >/dev/null 2>&1 && command -v c++ >/dev/null 2>&1; then
    probe=$build/cmake-probe
    mkdir -p "$probe"
    cat > "$probe/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.18)
project(narrow_probe LANGUAGES CXX)
find_package(Python2 2.7 EXACT COMPONENTS Interpreter Development.Module REQUIRED)
if(NOT Python2_INCLUDE_DIRS STREQUAL EXPECTED_INCLUDE)
  message(FATAL_ERROR "FindPython2 took ${Python2_INCLUDE_DIRS}, not ${EXPECTED_INCLUDE}")
endif()
add_library(narrow_probe MODULE probe.cpp)
target_link_libraries(narrow_probe PRIVATE Python2::Module)
set_target_properties(narrow_probe PROPERTIES PREFIX "")
CMAKE
    cat > "$probe/probe.cpp" <<'CPP'
#include <Python.h>
static PyObject* unicode_width(PyObject*, PyObject*) {
    return PyInt_FromLong(static_cast<long>(sizeof(Py_UNICODE)));
}
static PyMethodDef methods[] = {
    {"unicode_width", unicode_width, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr}};
PyMODINIT_FUNC initnarrow_probe() { Py_InitModule("narrow_probe", methods); }
CPP
    step cmake-probe cmake -S "$probe" -B "$probe/build" \
        -DPython2_EXECUTABLE="$py" -DEXPECTED_INCLUDE="$inc"
    step cmake-probe-build cmake --build "$probe/build"
    got=$(cd "$probe/build" && "$py" -c 'import narrow_probe; print narrow_probe.unicode_width()')
    if [ "$got" != 2 ]; then
        echo "build-narrow-python: a module built by CMake sees Py_UNICODE of $got bytes" >&2
        exit 1
    fi
    echo "build-narrow-python: CMake finds $inc; a module built with it loads"
else
    echo "build-narrow-python: cmake or c++ missing, CMake check skipped" >&2
fi

rm -f "$partial"
cd "$parent"
rm -rf "$build"
echo "build-narrow-python: $py (sys.maxunicode 65535) built in $(( $(date +%s) - start ))s"
