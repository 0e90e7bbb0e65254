#!/usr/bin/env bash
# Installs what building and testing velmora needs on Debian 12, and nothing
# that is already there: g++, make, CMake, blahtexml and espeak-ng (for the
# reader), sox and tmux (for its tests: what espeak-ng says, the command in a
# terminal), and CPython 2.7 (release and debug interpreters with their
# headers) taken from Debian 11, which still ships it.
#
# The Debian 11 entry uses the same mirror that this machine's apt sources
# already name, read at run time, and a pin keeps every package that Debian 12
# itself has coming from Debian 12. Safe to run again: it does nothing once
# everything is in place.
set -euo pipefail

need_root() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "install-deps: run as root (or through sudo)" >&2
        exit 1
    fi
}

missing=()
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v make >/dev/null 2>&1 || missing+=(make)
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v ctest >/dev/null 2>&1 || missing+=(cmake)
[ -x /usr/bin/python2.7 ] || missing+=(python2.7)
[ -f /usr/include/python2.7/Python.h ] || missing+=(python2.7-dev)
[ -x /usr/bin/python2.7-dbg ] || missing+=(python2.7-dbg)
[ -x /usr/bin/python2.7-dbg-config ] || missing+=(python2.7-dbg)
command -v blahtexml >/dev/null 2>&1 || missing+=(blahtexml)
command -v espeak-ng >/dev/null 2>&1 || missing+=(espeak-ng)
command -v sox >/dev/null 2>&1 || missing+=(sox)
command -v tmux >/dev/null 2>&1 || missing+=(tmux)
for extra in "$@"; do
    dpkg -s "$extra" >/dev/null 2>&1 || missing+=("$extra")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
need_root
export DEBIAN_FRONTEND=noninteractive

# mirror_uri, ensure_bullseye_keyring and BULLSEYE_KEYRING.
# shellcheck source=scripts/lib/apt-mirror.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/apt-mirror.sh"

needs_python=0
for p in "${missing[@]}"; do
    case "$p" in python2.7*) needs_python=1 ;; esac
done

if [ "$needs_python" -eq 1 ]; then
    uri=$(mirror_uri)
    if [ -z "$uri" ]; then
        echo "install-deps: no Debian mirror found in the apt configuration" >&2
        exit 1
    fi
    keyring=$BULLSEYE_KEYRING
    ensure_bullseye_keyring
    cat > /etc/apt/sources.list.d/velmora-bullseye.sources <<SRC
Types: deb
URIs: $uri
Suites: bullseye
Components: main
Signed-By: $keyring
SRC
    # Debian 11 only for what Debian 12 lacks: its packages rank below every
    # Debian 12 package, so apt takes them only where nothing else exists.
    cat > /etc/apt/preferences.d/velmora-bullseye <<'PIN'
Package: *
Pin: release n=bullseye
Pin-Priority: 100
PIN
fi

# apt is shared with whatever else runs on the machine: wait for its lock.
apt-get -o DPkg::Lock::Timeout=600 update
apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
