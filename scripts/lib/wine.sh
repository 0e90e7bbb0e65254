# shellcheck shell=bash
# Sourced by the scripts that run Windows programs under Wine: the Windows
# interpreter's build check, the CTest emulator (wine-run.sh) and test.sh.
#
# A Wine prefix (the Windows directory tree Wine runs programs in) is made
# once per run with `wineboot -i` and then shared by every program of that
# run; making one takes seconds and hundreds of MB. Wine's own messages are
# off (WINEDEBUG=-all): they would mix with the programs' output.

export WINEDEBUG=-all

# wine_prefix DIR: makes DIR a Wine prefix unless it is one already, and
# exports WINEPREFIX=DIR. Runs that start together wait for the first one to
# make it, so it is made once.
wine_prefix() {
    local dir
    dir=$(realpath -m "$1")
    export WINEPREFIX=$dir
    if [ -f "$dir/.velmora-ready" ]; then
        return 0
    fi
    mkdir -p "$(dirname "$dir")"
    (
        flock 9
        if [ ! -f "$dir/.velmora-ready" ]; then
            # Left half-made by an earlier run; anything else is not ours.
            if [ -d "$dir" ] && [ -n "$(ls -A "$dir")" ] && [ ! -e "$dir/system.reg" ] && [ ! -d "$dir/drive_c" ]; then
                echo "wine: $dir is neither empty nor a Wine prefix" >&2
                exit 1
            fi
            rm -rf "$dir"
            # Without a display, wineboot only complains that it cannot open
            # windows; a prefix that does not come up fails the check below.
            timeout -k 10 300 wineboot -i >/dev/null 2>&1 || true
            if [ ! -d "$dir/drive_c/windows/system32" ]; then
                echo "wine: wineboot -i made no prefix in $dir" >&2
                exit 1
            fi
            touch "$dir/.velmora-ready"
        fi
    ) 9> "$dir.lock"
}

# wine_native_path PATH: the Windows form of an absolute Linux path, through
# the Z: drive that a new prefix maps to the root directory.
wine_native_path() {
    local path
    path=$(realpath -m "$1")
    printf 'Z:%s' "${path//\//\\}"
}
