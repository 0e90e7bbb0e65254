#!/usr/bin/env bash
# Compiles (without linking) every .cpp under src/velmora for 64-bit Windows
# with MinGW-w64, against CPython 2.7's own Windows headers: PC/pyconfig.h
# (16-bit unicode, 32-bit long, 64-bit Py_ssize_t) and Include/. It catches
# what the Linux build can't: POSIX or Linux-only calls and headers, and code
# that assumes a 4-byte Py_UNICODE or an 8-byte long. Any warning fails it.
#
# Usage: scripts/check-windows-compile.sh OUTDIR    (e.g. build-narrow/windows-check)
#
# The headers come from Debian 11's python2.7 source package, the same tree
# build-narrow-python.sh uses: $VELMORA_PY_SRC if set, otherwise the cache
# OUTDIR/../narrow-python-src (fetched there if absent), so giving both
# scripts the same parent directory fetches the source once. Objects and one
# log per file go to OUTDIR/obj.
set -euo pipefail

if [ $# -ne 1 ] || [ -z "$1" ]; then
    echo "usage: $0 OUTDIR" >&2
    exit 2
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
# shellcheck source=scripts/lib/python-source.sh
. "$here/lib/python-source.sh"

out=$(realpath -m "$1")

if [ -n "${VELMORA_PY_SRC:-}" ]; then
    PY_SRC=$(realpath -m "$VELMORA_PY_SRC")
    if [ ! -f "$PY_SRC/Include/Python.h" ] || [ ! -f "$PY_SRC/PC/pyconfig.h" ]; then
        echo "check-windows-compile: VELMORA_PY_SRC=$VELMORA_PY_SRC has no Include/Python.h and PC/pyconfig.h" >&2
        exit 1
    fi
else
    python_source "$(dirname "$out")/narrow-python-src"
fi

apt_install_missing g++-mingw-w64-x86-64
# The posix thread model: GCC 12's default win32 model has no std::thread or
# std::mutex, which MSVC has, so it would fail code that is fine on Windows.
cxx=x86_64-w64-mingw32-g++-posix
command -v "$cxx" >/dev/null 2>&1 || cxx=x86_64-w64-mingw32-g++

# The Python headers are system headers: they are not ours to fix and use
# `register`, which C++17 warns about.
flags=(-std=c++17 -Wall -Wextra -Werror -I "$root/src"
    -isystem "$PY_SRC/Include" -isystem "$PY_SRC/PC")
# PC/pyconfig.h sets MS_WIN64 only inside its MSVC section. Without it a
# MinGW build gets SIZEOF_SIZE_T 4, a 32-bit Py_ssize_t, and Py_InitModule4
# where python27.dll has Py_InitModule4_64: another ABI than the users' one.
flags+=(-DMS_WIN64)
# On Windows targets GCC checks printf-style formats against the old
# msvcrt.dll dialect, which lacks %zd. CPython's PyErr_Format and
# PyString_FromFormat are declared printf-like but do their own formatting,
# where %zd is right on every platform (and a C++17 MSVC build's CRT has it
# too). The Linux build checks formats with the GNU dialect.
flags+=(-Wno-format)
# Not defined, as in any extension build: Py_BUILD_CORE (that is CPython
# itself) and _MSC_VER (so pyconfig.h skips its `#pragma comment(lib, ...)`,
# which only matters when linking). pyconfig.h itself defines MS_WIN32,
# MS_WINDOWS, Py_ENABLE_SHARED (dllimport declarations) and
# Py_UNICODE_SIZE 2.

obj=$out/obj
rm -rf "$obj"
mkdir -p "$obj"

# First the setup itself: if these fail the defines above are wrong, not the
# project's code.
cat > "$obj/setup-probe.cpp" <<'CPP'
#include <Python.h>
static_assert(sizeof(Py_UNICODE) == 2, "Py_UNICODE must be 16-bit, as on Windows");
static_assert(sizeof(Py_ssize_t) == 8, "Py_ssize_t must be 64-bit on Win64");
static_assert(sizeof(long) == 4, "long is 32-bit on Win64");
#ifndef MS_WIN64
#error "MS_WIN64 is not defined"
#endif
#ifdef Py_BUILD_CORE
#error "Py_BUILD_CORE must not be defined for an extension"
#endif
#ifndef Py_InitModule4
#error "Py_InitModule4 should be renamed Py_InitModule4_64 on Win64"
#endif
PyObject* probe(const char* text) {
    PyObject* u = PyUnicode_FromString(text);
    if (u == nullptr) return nullptr;
    Py_ssize_t n = PyUnicode_GET_SIZE(u);
    Py_DECREF(u);
    return PyErr_Format(PyExc_ValueError, "%.200s has %zd code units", text, n);
}
CPP
if ! "$cxx" "${flags[@]}" -c "$obj/setup-probe.cpp" -o "$obj/setup-probe.o" 2> "$obj/setup-probe.log"; then
    cat "$obj/setup-probe.log" >&2
    echo "check-windows-compile: the Windows header setup itself does not compile" >&2
    exit 1
fi

mapfile -t sources < <(cd "$root" && find src/velmora -name '*.cpp' -type f | LC_ALL=C sort)
if [ ${#sources[@]} -eq 0 ]; then
    echo "check-windows-compile: no .cpp files under src/velmora" >&2
    exit 1
fi

echo "check-windows-compile: $cxx, Python headers from $PY_SRC"
# All files in parallel, each with its own log, reported in order afterwards.
jobs_max=$(nproc)
for src in "${sources[@]}"; do
    mkdir -p "$obj/$(dirname "$src")"
    while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do
        wait -n || true
    done
    (
        cd "$root"
        if "$cxx" "${flags[@]}" -c "$src" -o "$obj/$src.o" > "$obj/$src.log" 2>&1 \
            && [ ! -s "$obj/$src.log" ]; then
            echo ok > "$obj/$src.status"
        else
            echo fail > "$obj/$src.status"
        fi
    ) &
done
wait

failed=0
for src in "${sources[@]}"; do
    if [ "$(cat "$obj/$src.status")" = ok ]; then
        echo "  ok    $src"
    else
        echo "  FAIL  $src"
        sed 's/^/        /' "$obj/$src.log"
        failed=$((failed + 1))
    fi
done
if [ "$failed" -ne 0 ]; then
    echo "check-windows-compile: $failed of ${#sources[@]} files fail to compile for Windows x64" >&2
    exit 1
fi
echo "check-windows-compile: all ${#sources[@]} files compile for Windows x64"
