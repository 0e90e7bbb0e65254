# shellcheck shell=bash
# Sourced by the scripts that need CPython 2.7's own source: the narrow
# interpreter build and the Windows compile check. Both take it from Debian
# 11's python2.7 source package, unpacked once into a cache directory under
# the build tree, so they agree on the exact release (2.7.18) and the second
# one finds it already there.
#
# The package is in the old 1.0 format: unpacking it yields the upstream tree
# untouched plus a debian/ directory whose patches are applied only by
# Debian's own build, so the tree is plain upstream CPython.

# shellcheck source=scripts/lib/apt-mirror.sh
. "$(dirname "${BASH_SOURCE[0]}")/apt-mirror.sh"

VELMORA_SRC_LIST=/etc/apt/sources.list.d/velmora-bullseye-src.sources

# python_source_ok DIR: whether DIR holds a complete unpacked tree.
python_source_ok() {
    [ -f "$1/.velmora-unpacked" ] && [ -f "$1/Include/Python.h" ] \
        && [ -f "$1/PC/pyconfig.h" ] && [ -x "$1/configure" ]
}

# python_source CACHE: sets PY_SRC to the directory of the unpacked source,
# CACHE/python2.7, fetching and unpacking it first when it isn't there. It
# sets a variable rather than printing so that a failure inside stops the
# caller under set -e (a command substitution would lose that).
python_source() {
    local cache=$1 tree=$1/python2.7 fetch uri want
    # shellcheck disable=SC2034 # read by the caller
    PY_SRC=$tree
    if python_source_ok "$tree"; then
        return 0
    fi
    if [ "$(id -u)" -ne 0 ]; then
        echo "python_source: $tree is missing; fetching it needs root" >&2
        return 1
    fi
    # dpkg-source unpacks the package.
    apt_install_missing dpkg-dev >&2
    ensure_bullseye_keyring >&2
    uri=$(mirror_uri)
    if [ -z "$uri" ]; then
        echo "python_source: no Debian mirror found in the apt configuration" >&2
        return 1
    fi
    # A deb-src entry only: apt never installs binaries from it, so the pin
    # that install-deps.sh sets stays the whole story for binary packages.
    want="Types: deb-src
URIs: $uri
Suites: bullseye
Components: main
Signed-By: $BULLSEYE_KEYRING"
    if [ ! -f "$VELMORA_SRC_LIST" ] || [ "$(cat "$VELMORA_SRC_LIST")" != "$want" ]; then
        printf '%s\n' "$want" > "$VELMORA_SRC_LIST"
    fi
    # Refresh the index of that entry alone, keeping every other list.
    apt-get -o DPkg::Lock::Timeout=600 update -o Dir::Etc::SourceList="$VELMORA_SRC_LIST" \
        -o Dir::Etc::SourceParts=- -o APT::Get::List-Cleanup=0 >&2

    mkdir -p "$cache"
    fetch=$(mktemp -d "$cache/.fetch.XXXXXX")
    # apt downloads as its own unprivileged user when it may write there.
    if id _apt >/dev/null 2>&1; then
        chown _apt "$fetch"
    fi
    (
        cd "$fetch" || exit 1
        apt-get source --download-only python2.7/bullseye
        # apt has checked these files against the signed Sources index; the
        # .dsc's own signature can't be checked without debian-keyring, which
        # dpkg-source only warns about.
        dpkg-source -x ./python2.7_*.dsc python2.7
    ) >&2
    rm -rf "$tree"
    mv "$fetch/python2.7" "$tree"
    rm -rf "$fetch"
    (cd "$tree" && dpkg-parsechangelog -S Version) > "$tree/.velmora-unpacked"
    echo "python_source: unpacked $(cat "$tree/.velmora-unpacked") into $tree" >&2
}
