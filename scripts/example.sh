#!/usr/bin/env bash
# Installs what is missing, builds the package, and speaks with the reader:
# its arguments go to examples/speak.py as they are (a formula in TeX or
# MathML, a file, a page, options), the quadratic formula when there are none.
#
#     bash scripts/example.sh
#     bash scripts/example.sh examples/sample.xml --tree
#     bash scripts/example.sh '<math><msqrt><mi>x</mi></msqrt></math>'
#     bash scripts/example.sh '\sum_{i=1}^{n} i^2' --wav sum.wav
#     bash scripts/example.sh -x^2
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
mkdir -p build
cmake -S . -B build -DPython2_EXECUTABLE=/usr/bin/python2.7 >build/configure.log 2>&1 \
    || { cat build/configure.log; exit 1; }
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" >build/build.log 2>&1 \
    || { cat build/build.log; exit 1; }

if [ $# -eq 0 ]; then
    set -- 'x = \frac{-b \pm \sqrt{b^2-4ac}}{2a}'
fi
PYTHONPATH=build /usr/bin/python2.7 examples/speak.py "$@"
