#!/usr/bin/env bash
# Checks that the archives of scripts/release.sh come out byte for byte the
# same from another copy of the same sources, built elsewhere: it copies the
# checkout's files (tracked or not ignored, as they are now) into
# DIR/reproduce/source/velmora, runs that copy's release.sh with its build
# trees in DIR/reproduce/elsewhere/build and its archives in
# DIR/reproduce/elsewhere/dist, with the same date and the same Windows
# interpreters, and compares the archives and every module and PDB in them
# with those of the first run. Each TREE given must hold the same Windows
# modules and PDBs in TREE/velmora (test.sh gives the build trees its suites
# ran in).
#
# Usage: scripts/check-reproducible.sh [--build DIR] [--dist DIR] [--linux] [TREE...]
#     the options of the release.sh run that wrote the archives
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/lib/release.sh
. "$here/lib/release.sh"
options=()
trees=()
while [ $# -gt 0 ]; do
    case $1 in
        --build | --dist) options+=("$1" "$2"); shift 2 ;;
        --linux) options+=("$1"); shift ;;
        *) trees+=("$(realpath -m "$1")"); shift ;;
    esac
done
release_options "${options[@]}"

fail() {
    echo "check-reproducible: $*" >&2
    exit 1
}

kinds=(win_amd64)
if [ "$RELEASE_LINUX" -eq 1 ]; then
    kinds+=(linux_x86_64-dev)
fi
for kind in "${kinds[@]}"; do
    [ -f "$(release_archive "$kind")" ] || fail "$(release_archive "$kind") is missing"
done

work=$RELEASE_BUILD/reproduce
source=$work/source/velmora
rm -rf "$work"
mkdir -p "$source"
if git -C "$RELEASE_ROOT" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$RELEASE_ROOT" && git ls-files -z --cached --others --exclude-standard \
        | xargs -0 cp --parents -t "$source")
else
    (cd "$RELEASE_ROOT" && tar -c --exclude='./build*' --exclude=./dist .) | tar -x -C "$source"
fi

linux=()
if [ "$RELEASE_LINUX" -eq 1 ]; then
    linux=(--linux)
fi
release_python_source
echo "check-reproducible: building $source into $work/elsewhere"
if ! SOURCE_DATE_EPOCH=$(release_date) VELMORA_WINDOWS_PYTHON=$WINDOWS_PYTHON \
    VELMORA_WINDOWS_PYTHON_DEBUG=$WINDOWS_PYTHON_DEBUG \
    bash "$source/scripts/release.sh" --build "$work/elsewhere/build" \
    --dist "$work/elsewhere/dist" "${linux[@]}" > "$work/release.log" 2>&1; then
    cat "$work/release.log" >&2
    fail "the second build failed"
fi

# The files of both runs' stages (what went into the archives), named where
# they differ.
differ=()
for kind in "${kinds[@]}"; do
    while read -r path; do
        if ! cmp -s "$RELEASE_BUILD/stage-$kind/$path" "$work/elsewhere/build/stage-$kind/$path"; then
            differ+=("$kind: $path")
        fi
    done < <(release_files "$kind")
    first=$(release_archive "$kind")
    second=$work/elsewhere/dist/$(basename "$first")
    cmp -s "$first" "$second" || differ+=("$kind: the archive itself")
done
if [ ${#differ[@]} -ne 0 ]; then
    printf 'check-reproducible: differs: %s\n' "${differ[@]}" >&2
    fail "the second build differs from the first: compare $RELEASE_BUILD/stage-* with" \
        "$work/elsewhere/build/stage-* (llvm-pdbutil dump tells a PDB's parts)"
fi
echo "check-reproducible: the same bytes from $source: $(for kind in "${kinds[@]}"; do
    basename "$(release_archive "$kind")"; done | tr '\n' ' ')and every file in them"

for tree in "${trees[@]}"; do
    for file in "$tree"/velmora/{database,parser}*.{pyd,pdb}; do
        [ -f "$file" ] || fail "$tree has no Windows modules and PDBs"
        cmp -s "$file" "$RELEASE_BUILD/stage-win_amd64/velmora/$(basename "$file")" \
            || fail "$file is not the archive's $(basename "$file")"
    done
    echo "check-reproducible: $tree/velmora holds the archive's modules and PDBs"
done
