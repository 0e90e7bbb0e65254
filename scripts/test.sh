#!/usr/bin/env bash
# Installs what is missing, builds the package for the release and the debug
# interpreter, and runs every test suite on both.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

run_suite() {
    local dir=$1 interpreter=$2
    shift 2
    cmake -S . -B "$dir" -DPython2_EXECUTABLE="$interpreter" "$@" >"$dir/configure.log" 2>&1 \
        || { cat "$dir/configure.log"; exit 1; }
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

mkdir -p build build-dbg build-asan build-narrow
run_suite build /usr/bin/python2.7
run_suite build-dbg /usr/bin/python2.7-dbg
run_suite build-asan /usr/bin/python2.7 -DVELMORA_SANITIZE=ON

# The target's shape: a narrow-unicode interpreter of our own (built once,
# then reused), and a compile of every source for 64-bit Windows.
bash scripts/build-narrow-python.sh build-narrow/narrow-python
run_suite build-narrow "$PWD/build-narrow/narrow-python/bin/python2.7"
bash scripts/check-windows-compile.sh build-narrow/windows-check
