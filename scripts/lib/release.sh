# shellcheck shell=bash
# Sourced by scripts/release.sh and by the checks of what it makes
# (scripts/check-release.sh, scripts/check-reproducible.sh): their options,
# the names and the contents of the archives.

RELEASE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=scripts/lib/python-source.sh
. "$(dirname "${BASH_SOURCE[0]}")/python-source.sh"

# release_options ARG...: reads the options all three scripts take:
#     --build DIR   their build trees (default build-release): DIR/windows,
#                   DIR/windows-dbg, DIR/linux, DIR/linux-dbg, and what they
#                   make of them
#     --dist DIR    the archives (default dist)
#     --linux       the Linux development archive too
# into RELEASE_BUILD and RELEASE_DIST (absolute paths) and RELEASE_LINUX (0
# or 1). The Windows interpreters, release and debug, are
# $VELMORA_WINDOWS_PYTHON and $VELMORA_WINDOWS_PYTHON_DEBUG, by default
# build-win/python and build-win/python-dbg as test.sh leaves them; they go
# to WINDOWS_PYTHON and WINDOWS_PYTHON_DEBUG. Relative paths are taken from
# the directory the script was started in.
# shellcheck disable=SC2034 # read by the scripts that source this
release_options() {
    RELEASE_BUILD=build-release
    RELEASE_DIST=dist
    RELEASE_LINUX=0
    while [ $# -gt 0 ]; do
        case $1 in
            --build) RELEASE_BUILD=${2:?--build needs a directory}; shift 2 ;;
            --dist) RELEASE_DIST=${2:?--dist needs a directory}; shift 2 ;;
            --linux) RELEASE_LINUX=1; shift ;;
            *)
                echo "usage: $0 [--build DIR] [--dist DIR] [--linux]" >&2
                exit 2
                ;;
        esac
    done
    RELEASE_BUILD=$(realpath -m "$RELEASE_BUILD")
    RELEASE_DIST=$(realpath -m "$RELEASE_DIST")
    WINDOWS_PYTHON=$(realpath -m "${VELMORA_WINDOWS_PYTHON:-$RELEASE_ROOT/build-win/python}")
    WINDOWS_PYTHON_DEBUG=$(realpath -m \
        "${VELMORA_WINDOWS_PYTHON_DEBUG:-$RELEASE_ROOT/build-win/python-dbg}")
}

# release_version: the project's version, as the Windows build tree has it.
release_version() {
    cat "$RELEASE_BUILD/windows/velmora-version.txt"
}

# release_archive KIND: the path of the archive of KIND, win_amd64 or
# linux_x86_64-dev.
release_archive() {
    printf '%s/velmora-%s-%s.zip' "$RELEASE_DIST" "$(release_version)" "$1"
}

# release_modules KIND: the modules of an archive of KIND, one a line.
release_modules() {
    local tag module suffix=.pyd
    if [ "$1" != win_amd64 ]; then
        suffix=.so
    fi
    for tag in "" _d; do
        for module in database parser; do
            echo "velmora/$module$tag$suffix"
        done
    done
}

# release_documents: the files at the root of each archive that come from the
# source tree, as "NAME-IN-ARCHIVE SOURCE" lines: the licence, the notices,
# the reference as text and the conformance check.
release_documents() {
    echo LICENSE.txt LICENSE
    echo THIRD-PARTY-NOTICES.txt THIRD-PARTY-NOTICES
    echo REFERENCE.txt docs/reference.md
    echo velmora_check.py velmora_check.py
}

# release_files KIND: every file of an archive of KIND, in the archive's
# order: the modules (and on Windows their PDBs), the documents,
# README.txt and SHA256SUMS.txt.
release_files() {
    {
        echo README.txt
        echo SHA256SUMS.txt
        release_documents | cut -d' ' -f1
        release_modules "$1"
        if [ "$1" = win_amd64 ]; then
            release_modules "$1" | sed 's/\.pyd$/.pdb/'
        fi
    } | LC_ALL=C sort
}

# release_date: the time written for every file of the archives, in seconds
# since 1970: $SOURCE_DATE_EPOCH, else the time of the checkout's last
# commit, else the earliest a zip archive can hold (1980-01-01).
release_date() {
    if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
        echo "$SOURCE_DATE_EPOCH"
    elif git -C "$RELEASE_ROOT" rev-parse --git-dir >/dev/null 2>&1; then
        git -C "$RELEASE_ROOT" log -1 --format=%ct
    else
        echo 315532800
    fi
}

# release_python_source: the source the Windows interpreters are built from,
# when they have to be: $VELMORA_PY_SRC, else the narrow interpreter's once
# test.sh has fetched it (build-windows-python.sh fetches one otherwise).
release_python_source() {
    local narrow=$RELEASE_ROOT/build-narrow/narrow-python-src/python2.7
    if [ -z "${VELMORA_PY_SRC:-}" ] && python_source_ok "$narrow"; then
        export VELMORA_PY_SRC=$narrow
    fi
}
