#!/usr/bin/env bash
# Installs what is missing, builds the package, and speaks a formula with the
# example's equation database: the quadratic formula, or the first argument,
# which is a TeX formula (it may start with "-"), a MathML text (it starts
# with "<") or a MathML file. Further arguments go to examples/speak.py
# (--wav FILE, for one):
#
#     bash scripts/example.sh
#     bash scripts/example.sh examples/sample.xml
#     bash scripts/example.sh '<math><msqrt><mi>x</mi></msqrt></math>'
#     bash scripts/example.sh '\sum_{i=1}^{n} i^2' --wav sum.wav
#     bash scripts/example.sh -x^2
set -euo pipefail
cd "$(dirname "$0")/.."

QUADRATIC='x = \frac{-b \pm \sqrt{b^2-4ac}}{2a}'

bash scripts/install-deps.sh
mkdir -p build
cmake -S . -B build -DPython2_EXECUTABLE=/usr/bin/python2.7 >build/configure.log 2>&1 \
    || { cat build/configure.log; exit 1; }
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" >build/build.log 2>&1 \
    || { cat build/build.log; exit 1; }

# An option of speak.py, as opposed to a formula that starts with "-".
is_option() {
    case $1 in
        -h | --help | --tex | --tex=* | --file | --file=* | --wav | --wav=* \
            | --database | --database=*) return 0 ;;
        *) return 1 ;;
    esac
}

# "--" first: what follows is the formula, whatever it looks like.
formula_first=false
if [ "${1-}" = -- ]; then
    shift
    formula_first=true
fi
if [ $# -eq 0 ] || { ! $formula_first && is_option "$1"; }; then
    set -- --tex "$QUADRATIC" "$@"
elif [[ $1 =~ ^[[:space:]]*\< ]] || [ -f "$1" ] || [[ $1 == *.xml || $1 == *.mml ]]; then
    :  # MathML: a text, a file, or a file name that speak.py reports missing
else
    formula=$1
    shift
    set -- --tex "$formula" "$@"
fi
PYTHONPATH=build /usr/bin/python2.7 examples/speak.py "$@"
