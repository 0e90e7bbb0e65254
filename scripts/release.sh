#!/usr/bin/env bash
# Builds what a Windows user takes away: the two modules for the release and
# the debug interpreter of the 64-bit CPython 2.7, their PDBs, a text for the
# user (scripts/lib/release/README-win_amd64.txt) and the SHA-256 sums, in
# one archive named after the project's version (project() in
# CMakeLists.txt):
#
#     dist/velmora-<version>-win_amd64.zip
#         README.txt  SHA256SUMS.txt  LICENSE.txt  THIRD-PARTY-NOTICES.txt
#         REFERENCE.txt (docs/reference.md)  velmora_check.py
#         velmora/database.pyd  velmora/database.pdb  velmora/parser.pyd  velmora/parser.pdb
#         velmora/database_d.pyd  velmora/database_d.pdb  velmora/parser_d.pyd  velmora/parser_d.pdb
#
# With --linux, also a development archive of the modules built for Debian's
# CPython 2.7 (wide unicode), release and debug interpreter, marked as such
# in its name and its README.txt:
#
#     dist/velmora-<version>-linux_x86_64-dev.zip
#
# Usage: scripts/release.sh [--build DIR] [--dist DIR] [--linux]
#     (scripts/lib/release.sh describes the options and the interpreters)
#
# The same sources give the same bytes, wherever they and the build trees
# are (scripts/check-reproducible.sh checks it); every file of an archive is
# dated $SOURCE_DATE_EPOCH, else the time of the checkout's last commit.
# Uncommitted changes are built as they are.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/lib/release.sh
. "$here/lib/release.sh"
release_options "$@"
# shellcheck source=scripts/lib/steps.sh
. "$here/lib/steps.sh"
# shellcheck source=scripts/lib/windows-toolchain.sh
. "$here/lib/windows-toolchain.sh"
cd "$RELEASE_ROOT"

bash scripts/install-deps.sh
install_windows_toolchain
jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p "$RELEASE_BUILD" "$RELEASE_DIST"
STEP_PREFIX=release
STEP_LOG_DIR=$RELEASE_BUILD

# The Windows interpreters, built once and reused.
release_python_source
bash scripts/build-windows-python.sh "$WINDOWS_PYTHON"
bash scripts/build-windows-python.sh --debug "$WINDOWS_PYTHON_DEBUG"

# build NAME CMAKE-ARGUMENT...: configures RELEASE_BUILD/NAME from scratch
# (no cache of an earlier run), builds it and installs it into
# RELEASE_BUILD/NAME/install.
build() {
    local name=$1 tree=$RELEASE_BUILD/$1
    shift
    step "$name-configure" cmake --fresh -S "$RELEASE_ROOT" -B "$tree" -DCMAKE_BUILD_TYPE=Release "$@"
    step "$name-build" cmake --build "$tree" -j "$jobs"
    rm -rf "$tree/install"
    step "$name-install" cmake --install "$tree" --prefix "$tree/install"
}

# archive KIND TREE...: the archive of KIND from the installs of the TREEs
# (scripts/lib/release.sh lists what it holds).
archive() {
    local kind=$1 stage=$RELEASE_BUILD/stage-$1 path tree found out
    shift
    rm -rf "$stage"
    mkdir -p "$stage/velmora"
    while read -r path; do
        case $path in
            README.txt | SHA256SUMS.txt | *.txt | velmora_check.py) continue ;;
        esac
        found=
        for tree in "$@"; do
            if [ -f "$RELEASE_BUILD/$tree/install/$path" ]; then
                found=$RELEASE_BUILD/$tree/install/$path
            fi
        done
        if [ -z "$found" ]; then
            echo "release: no build installs $path" >&2
            exit 1
        fi
        cp "$found" "$stage/$path"
    done < <(release_files "$kind")
    sed "s/@VERSION@/$(release_version)/g" "$here/lib/release/README-$kind.txt" > "$stage/README.txt"
    local name source
    while read -r name source; do
        cp "$RELEASE_ROOT/$source" "$stage/$name"
    done < <(release_documents)
    # The texts as Notepad opens them.
    if [ "$kind" = win_amd64 ]; then
        for path in "$stage"/*.txt; do
            sed -i 's/$/\r/' "$path"
        done
    fi
    (cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum) \
        > "$RELEASE_BUILD/SHA256SUMS-$kind.txt"
    mv "$RELEASE_BUILD/SHA256SUMS-$kind.txt" "$stage/SHA256SUMS.txt"
    out=$(release_archive "$kind")
    /usr/bin/python2.7 "$here/lib/make-archive.py" "$out" "$stage" "$(release_date)"
    echo "release: $out ($(sha256sum "$out" | cut -d' ' -f1))"
}

toolchain=$RELEASE_ROOT/cmake/mingw-w64-x86_64.cmake
build windows -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVELMORA_WINDOWS_PYTHON="$WINDOWS_PYTHON"
build windows-dbg -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVELMORA_WINDOWS_PYTHON="$WINDOWS_PYTHON_DEBUG"
archive win_amd64 windows windows-dbg

if [ "$RELEASE_LINUX" -eq 1 ]; then
    build linux -DPython2_EXECUTABLE=/usr/bin/python2.7
    build linux-dbg -DPython2_EXECUTABLE=/usr/bin/python2.7-dbg
    archive linux_x86_64-dev linux linux-dbg
fi
