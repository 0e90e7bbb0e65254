# shellcheck shell=bash
# Sourced by the scripts that add Debian 11 entries to apt: they all take the
# mirror from the machine's own apt configuration at run time, so no file in
# this repository names one.

# The key Debian 11's archive is signed with (from debian-archive-keyring).
BULLSEYE_KEYRING=/usr/share/keyrings/debian-archive-bullseye-stable.gpg

# The mirror of the machine's main Debian entry, from either source format.
mirror_uri() {
    local uri=""
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        uri=$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; exit } }' \
            /etc/apt/sources.list.d/debian.sources)
    fi
    if [ -z "$uri" ]; then
        uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
            | awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { if ($i !~ /security/) { print $i; exit } break } }')
    fi
    if [ -z "$uri" ]; then
        uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null \
            | awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; exit } }')
    fi
    printf '%s' "$uri"
}

# Makes sure the Debian 11 key is on the machine.
ensure_bullseye_keyring() {
    if [ ! -f "$BULLSEYE_KEYRING" ]; then
        apt-get -o DPkg::Lock::Timeout=600 update
        apt-get -o DPkg::Lock::Timeout=600 install -y debian-archive-keyring
    fi
}

# Installs those of the given Debian 12 packages that aren't installed yet.
# The Debian 11 entries rank below Debian 12 (install-deps.sh pins them at
# 100), so nothing here comes from Debian 11.
apt_install_missing() {
    local want=() p
    for p in "$@"; do
        case $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true) in
            *" ok installed") ;;
            *) want+=("$p") ;;
        esac
    done
    if [ ${#want[@]} -eq 0 ]; then
        return 0
    fi
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages ${want[*]}: run as root to install them" >&2
        return 1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${want[@]}"
}
