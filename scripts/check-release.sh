#!/usr/bin/env bash
# Checks the archives that scripts/release.sh wrote, from what a user gets
# when unpacking them:
#
# - the Windows archive holds exactly its files (scripts/lib/release.sh), and
#   every one matches SHA256SUMS.txt;
# - no file holds a path of this machine's source or build trees;
# - each module's PDB is the one the module names (file name, signature and
#   age of its debug directory, read by llvm-readobj), and llvm-pdbutil finds
#   in it the module's initialisation entry, functions of the module and of
#   the runtime, and the module's source file;
# - copied into an application directory beside the host's velmora package
#   (__init__.py and the stand-in's pattern_tree.pyd and pattern_tree_d.pyd),
#   the modules are imported and used by python.exe and by python_d.exe,
#   started there with -E under Wine, and each module's version resource
#   gives the version in the archive's name (scripts/lib/use-installed.py);
# - the archive's velmora_check.py, run by both interpreters, passes on that
#   application directory and on one with the minimal pattern_tree of the
#   tests (tests/conformance, built in each build tree), and refuses in one
#   line, with status 2, one without a pattern_tree and one whose classes
#   have the wrong sizes (tests/conformance/wrong_sizes.py); on Linux it
#   passes with the stand-in in both its lookup shapes;
# - with --linux, the same for the Linux development archive, its modules
#   used by /usr/bin/python2.7 and /usr/bin/python2.7-dbg.
#
# Usage: scripts/check-release.sh [--build DIR] [--dist DIR] [--linux]
#     the options of the release.sh run that wrote the archives
# The archives are unpacked into DIR/check-<kind>; Wine runs in $WINEPREFIX,
# by default build-win/wine-prefix.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/lib/release.sh
. "$here/lib/release.sh"
release_options "$@"
# shellcheck source=scripts/lib/wine.sh
. "$here/lib/wine.sh"

version=$(release_version)

fail() {
    echo "check-release: $*" >&2
    exit 1
}

# unpack KIND: unpacks the archive of KIND into $check (DIR/check-KIND/unpacked)
# and checks its list of files and their sums.
unpack() {
    local kind=$1 archive got want
    archive=$(release_archive "$kind")
    check=$RELEASE_BUILD/check-$kind
    [ -f "$archive" ] || fail "$archive is missing (scripts/release.sh writes it)"
    rm -rf "$check"
    mkdir -p "$check/unpacked"
    /usr/bin/python2.7 -m zipfile -e "$archive" "$check/unpacked"
    got=$(cd "$check/unpacked" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
    want=$(release_files "$kind")
    [ "$got" = "$want" ] || fail "$archive holds ${got//$'\n'/ }; it should hold ${want//$'\n'/ }"
    got=$(sed 's/^[0-9a-f]\{64\}  //' "$check/unpacked/SHA256SUMS.txt")
    want=$(grep -vx SHA256SUMS.txt <<<"$want")
    [ "$got" = "$want" ] \
        || fail "$archive: SHA256SUMS.txt lists ${got//$'\n'/ }; it should list ${want//$'\n'/ }"
    (cd "$check/unpacked" && sha256sum --check --strict --quiet SHA256SUMS.txt) \
        || fail "$archive: a file does not match SHA256SUMS.txt"
    # The source tree holds every build tree of this machine's, and the
    # interpreters may be elsewhere.
    local path
    for path in "$RELEASE_ROOT" "$RELEASE_BUILD" "$WINDOWS_PYTHON" "$WINDOWS_PYTHON_DEBUG"; do
        if grep -r -l -a -F "$path" "$check/unpacked"; then
            fail "$archive: the files above hold the path $path"
        fi
    done
    echo "check-release: $archive: its $(wc -l <<<"$want") other files match SHA256SUMS.txt"
}

# check_pdb MODULE.pyd: the PDB beside it is the one it names, with its
# functions.
check_pdb() {
    local pyd=$1 pdb=${1%.pyd}.pdb name directory summary guid age bytes symbols
    name=$(basename "${1%.pyd}")
    name=${name%_d}
    directory=$(llvm-readobj-14 --coff-debug-directory "$pyd")
    grep -qx " *PDBFileName: $(basename "$pdb")" <<<"$directory" \
        || fail "$pyd does not name $(basename "$pdb"): $directory"
    # The signature as llvm-pdbutil writes it: the first three fields of the
    # GUID are little-endian numbers.
    read -r -a bytes <<<"$(sed -n 's/^ *PDBGUID: (\(.*\))$/\1/p' <<<"$directory")"
    [ ${#bytes[@]} -eq 16 ] || fail "$pyd: no PDB signature in $directory"
    guid="{${bytes[3]}${bytes[2]}${bytes[1]}${bytes[0]}-${bytes[5]}${bytes[4]}-${bytes[7]}${bytes[6]}"
    guid+="-${bytes[8]}${bytes[9]}-$(printf '%s' "${bytes[@]:10}")}"
    age=$(sed -n 's/^ *PDBAge: //p' <<<"$directory")
    summary=$(llvm-pdbutil-14 dump -summary "$pdb")
    if ! grep -qx " *GUID: $guid" <<<"$summary" || ! grep -qx " *Age: $age" <<<"$summary"; then
        fail "$pdb is not the PDB of $pyd (signature $guid, age $age): $summary"
    fi
    symbols=$(llvm-pdbutil-14 dump -symbols "$pdb")
    local pattern
    for pattern in "S_GPROC32 .* \`init$name\`" "S_[GL]PROC32 .* \`velmora::$name::" \
        "S_[GL]PROC32 .* \`velmora::runtime::"; do
        grep -q "$pattern" <<<"$symbols" || fail "$pdb has no function matching '$pattern'"
    done
    llvm-pdbutil-14 dump -files "$pdb" | grep -q " /velmora/src/velmora/$name/$name.cpp$" \
        || fail "$pdb does not name the source file /velmora/src/velmora/$name/$name.cpp"
    echo "check-release: $(basename "$pdb") is the PDB of $(basename "$pyd"):" \
        "$(grep -c 'S_[GL]PROC32' <<<"$symbols") functions, among them init$name and" \
        "$(sed -n "s/.*S_[GL]PROC32 \[size = [0-9]*\] \`\(velmora::$name::.*\)\`$/\1/p" \
            <<<"$symbols" | head -n 1)"
}

# application KIND TREE...: an application directory $check/application with
# the unpacked velmora\ and, from the build trees, the host's part of the
# package (__init__.py, the stand-in pattern_tree).
application() {
    local suffix=.so tree
    if [ "$1" = win_amd64 ]; then
        suffix=.pyd
    fi
    shift
    mkdir -p "$check/application"
    cp -r "$check/unpacked/velmora" "$check/application/"
    cp "$RELEASE_BUILD/$1/velmora/__init__.py" "$check/application/velmora/"
    for tree in "$@"; do
        cp "$RELEASE_BUILD/$tree"/velmora/pattern_tree*"$suffix" "$check/application/velmora/"
    done
    cp "$here/lib/use-installed.py" "$check/application/use.py"
}

# use INTERPRETER...: runs use.py in the application directory.
use() {
    local got
    if ! got=$(cd "$check/application" && timeout -k 10 300 "$@" -E -B use.py "$version" 2>&1); then
        echo "$got" >&2
        fail "the modules of the archive do not work from $check/application with $*"
    fi
    echo "check-release: from the unpacked archive: ${got//$'\r'/}"
}

# applications KIND TREE...: beside $check/application, the application
# directories $check/minimal (the modules with the tests' minimal
# pattern_tree of the TREEs), $check/none (without a pattern_tree) and
# $check/wrong (with one of the wrong sizes).
applications() {
    local kind=$1 name tree
    shift
    for name in minimal none wrong; do
        rm -rf "${check:?}/$name"
        mkdir -p "$check/$name"
        cp -r "$check/unpacked/velmora" "$check/$name/"
        cp "$check/application/velmora/__init__.py" "$check/$name/velmora/"
    done
    for tree in "$@"; do
        cp "$RELEASE_BUILD/$tree"/conformance/minimal/velmora/pattern_tree* "$check/minimal/velmora/"
    done
    cp "$RELEASE_ROOT/tests/conformance/wrong_sizes.py" "$check/wrong/velmora/pattern_tree.py"
}

# conformance APPLICATION STATUS INTERPRETER...: the archive's velmora_check.py
# run by INTERPRETER on $check/APPLICATION, which must end with STATUS: 0,
# every check passed; 2, refused in one line.
conformance() {
    local application=$1 want=$2 got status=0 last
    shift 2
    got=$(cd "$check" && timeout -k 10 300 "$@" -E -B unpacked/velmora_check.py "$application" \
        2>&1) || status=$?
    got=${got//$'\r'/}
    last=${got##*$'\n'}
    if [ "$status" -ne "$want" ]; then
        echo "$got" >&2
        fail "velmora_check.py on $application with $*: status $status, not $want"
    fi
    if [ "$want" -eq 0 ] && ! [[ $last =~ ^[0-9]+\ passed,\ 0\ failed$ ]]; then
        fail "velmora_check.py on $application with $* ends with '$last'"
    fi
    if [ "$want" -eq 2 ] && { [ "$got" != "$last" ] || [[ $got != "velmora_check: "* ]]; }; then
        fail "velmora_check.py on $application with $* did not refuse in one line: $got"
    fi
    echo "check-release: velmora_check.py on $application with $*: $last"
}

# conformances INTERPRETER...: conformance on each application directory.
conformances() {
    conformance application 0 "$@"
    conformance minimal 0 "$@"
    conformance none 2 "$@"
    conformance wrong 2 "$@"
}

unpack win_amd64
while read -r module; do
    check_pdb "$check/unpacked/$module"
done < <(release_modules win_amd64)
application win_amd64 windows windows-dbg
wine_prefix "${WINEPREFIX:-$RELEASE_ROOT/build-win/wine-prefix}"
use wine "$WINDOWS_PYTHON/python.exe"
use wine "$WINDOWS_PYTHON_DEBUG/python_d.exe"
applications win_amd64 windows windows-dbg
conformances wine "$WINDOWS_PYTHON/python.exe"
conformances wine "$WINDOWS_PYTHON_DEBUG/python_d.exe"

if [ "$RELEASE_LINUX" -eq 1 ]; then
    unpack linux_x86_64-dev
    application linux_x86_64-dev linux linux-dbg
    use /usr/bin/python2.7
    use /usr/bin/python2.7-dbg
    applications linux_x86_64-dev linux linux-dbg
    for interpreter in /usr/bin/python2.7 /usr/bin/python2.7-dbg; do
        conformances env VELMORA_STANDIN_LOOKUP=own "$interpreter"
        conformance application 0 env VELMORA_STANDIN_LOOKUP=generic "$interpreter"
    done
fi
