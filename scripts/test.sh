#!/usr/bin/env bash
# Installs what is missing, builds the package for the release and the debug
# interpreter, and runs every test suite on both; then the same for 64-bit
# Windows, under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

# Prints how long each step took.
timed() {
    local name=$1 start=$SECONDS
    shift
    "$@"
    echo "test.sh: $name took $((SECONDS - start))s"
}

configure() {
    local dir=$1
    shift
    mkdir -p "$dir"
    cmake -S . -B "$dir" "$@" >"$dir/configure.log" 2>&1 \
        || { cat "$dir/configure.log"; exit 1; }
}

# --- The stand-in's shapes (README: the stand-in). A shape is DICT-LOOKUP:
# its nodes' dictionaries, made with each node or when first asked for
# (VELMORA_STANDIN_DICT=eager|lazy), and the attribute lookup of its
# GatherResult and MatchResult, their own or the interpreter's generic one
# (VELMORA_STANDIN_LOOKUP=own|generic). Every build runs the suites on the
# host's likely shape, eager-own; the release build on all four, the debug
# build also on lazy-generic, so that each value of each switch runs under
# the interpreter that counts references. The two switches change different
# classes (PatternTree, the results), which is why one other shape serves
# the debug build.
host_shape=eager-own
release_shapes=(eager-own eager-generic lazy-own lazy-generic)
debug_shapes=(eager-own lazy-generic)

build_and_test() {
    local dir=$1 shape
    shift
    cmake --build "$dir" -j "$jobs"
    for shape in "${@:-$host_shape}"; do
        echo "test.sh: $dir, stand-in shape $shape"
        (cd "$dir" && VELMORA_STANDIN_DICT=${shape%-*} VELMORA_STANDIN_LOOKUP=${shape#*-} \
            ctest --output-on-failure -j "$jobs")
    done
}
# --- end of the shapes

run_suite() {
    local dir=$1 interpreter=$2
    shift 2
    configure "$dir" -DPython2_EXECUTABLE="$interpreter" "$@"
    build_and_test "$dir"
}

run_suite_on_shapes() {
    local dir=$1 interpreter=$2
    shift 2
    configure "$dir" -DPython2_EXECUTABLE="$interpreter"
    build_and_test "$dir" "$@"
}

timed release run_suite_on_shapes build /usr/bin/python2.7 "${release_shapes[@]}"
timed debug run_suite_on_shapes build-dbg /usr/bin/python2.7-dbg "${debug_shapes[@]}"
timed sanitizers run_suite build-asan /usr/bin/python2.7 -DVELMORA_SANITIZE=ON

# The target's shape: a narrow-unicode interpreter of our own (built once,
# then reused), and a compile of every source for 64-bit Windows.
timed narrow-python bash scripts/build-narrow-python.sh build-narrow/narrow-python
timed narrow run_suite build-narrow "$PWD/build-narrow/narrow-python/bin/python2.7"
timed windows-compile bash scripts/check-windows-compile.sh build-narrow/windows-check

# The target itself: a 64-bit Windows CPython 2.7.18 of our own, release and
# debug (built once from the narrow interpreter's source, then reused), the
# modules cross-built as .pyd files for each, their import and export tables
# read, and every suite run under Wine. One Wine prefix serves the whole run.
# shellcheck source=scripts/lib/wine.sh
. scripts/lib/wine.sh
# shellcheck source=scripts/lib/apt-mirror.sh
. scripts/lib/apt-mirror.sh
# Wine makes the prefix below, before the interpreter's build would install it.
apt_install_missing wine wine64
# shellcheck source=scripts/lib/windows-toolchain.sh
. scripts/lib/windows-toolchain.sh
install_windows_toolchain
export VELMORA_PY_SRC=$PWD/build-narrow/narrow-python-src/python2.7
mkdir -p build-win
if [ -d build-win/wine-prefix ]; then
    WINEPREFIX=$PWD/build-win/wine-prefix timeout -k 5 60 wineserver -k || true
fi
rm -rf build-win/wine-prefix
trap 'timeout -k 5 60 wineserver -k || true' EXIT
timed wine-prefix wine_prefix build-win/wine-prefix

# --fresh: a cache of an earlier toolchain would make CMake drop the
# toolchain file and configure for Linux.
run_windows_suite() {
    local dir=$1 python=$2
    configure "$dir" --fresh -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
        -DVELMORA_WINDOWS_PYTHON="$PWD/$python" -DVELMORA_WINE_PREFIX="$WINEPREFIX"
    build_and_test "$dir"
}

timed windows-python bash scripts/build-windows-python.sh build-win/python
timed windows run_windows_suite build-win/modules build-win/python
timed windows-debug-python bash scripts/build-windows-python.sh --debug build-win/python-dbg
timed windows-debug run_windows_suite build-win/modules-dbg build-win/python-dbg

# What a Windows user drops into the application: velmora\ with the two
# modules, beside the host's pattern_tree.pyd (here the stand-in's), found
# by an interpreter that ignores the environment.
timed windows-install bash scripts/check-windows-install.sh build-win/modules build-win/python

# --- The benchmark under Wine: a smoke run that keeps `bench/run.py
# --windows` working, the checks and the timing of the Windows build beside
# this one's on the host's likely shape, with a hundredth of the operations
# (no figures worth reading; bench/README.md has the real command).
bench_smoke() {
    /usr/bin/python2.7 bench/run.py --build-dir build --windows --smoke --rounds 1 \
        --shapes "$host_shape" --workloads convert-flat,testmatch,transform-1k \
        >build-win/bench-smoke.log 2>&1 || { cat build-win/bench-smoke.log; exit 1; }
}
timed windows-bench bench_smoke
# --- end of the benchmark under Wine

# --- The release archive (scripts/release.sh) ---
# Built as a user builds it, the Linux development archive too, against the
# Windows interpreters above; checked from the unpacked archives (the sums,
# the PDBs, the modules used under Wine and by Debian's interpreters); and
# built again from a copy of the sources elsewhere, which must give the same
# bytes, as the build trees that the Windows suites ran in must hold.
timed release-archive bash scripts/release.sh --linux
timed release-check bash scripts/check-release.sh --linux
timed release-reproducible bash scripts/check-reproducible.sh --linux \
    build-win/modules build-win/modules-dbg
