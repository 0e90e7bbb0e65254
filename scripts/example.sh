#!/usr/bin/env bash
# Installs what is missing, builds the package, and speaks the sample
# expression (or the MathML file given as the first argument) with the
# example's equation database.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
mkdir -p build
cmake -S . -B build -DPython2_EXECUTABLE=/usr/bin/python2.7 >build/configure.log 2>&1 \
    || { cat build/configure.log; exit 1; }
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" >build/build.log 2>&1 \
    || { cat build/build.log; exit 1; }
PYTHONPATH=build /usr/bin/python2.7 examples/speak.py --file "${1:-examples/sample.xml}"
