#!/usr/bin/env bash
# Installs what is missing, builds the package, and speaks a formula with the
# example's equation database: the quadratic formula, or the first argument,
# a MathML file or a TeX formula. Further arguments go to examples/speak.py
# (--wav FILE, for one):
#
#     bash scripts/example.sh
#     bash scripts/example.sh examples/sample.xml
#     bash scripts/example.sh '\sum_{i=1}^{n} i^2' --wav sum.wav
set -euo pipefail
cd "$(dirname "$0")/.."

QUADRATIC='x = \frac{-b \pm \sqrt{b^2-4ac}}{2a}'

bash scripts/install-deps.sh
mkdir -p build
cmake -S . -B build -DPython2_EXECUTABLE=/usr/bin/python2.7 >build/configure.log 2>&1 \
    || { cat build/configure.log; exit 1; }
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" >build/build.log 2>&1 \
    || { cat build/build.log; exit 1; }

if [ $# -eq 0 ] || [[ $1 == -* ]]; then
    set -- --tex "$QUADRATIC" "$@"
elif [ ! -f "$1" ]; then
    formula=$1
    shift
    set -- --tex "$formula" "$@"
fi
PYTHONPATH=build /usr/bin/python2.7 examples/speak.py "$@"
