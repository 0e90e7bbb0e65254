#!/usr/bin/env bash
# Runs a Windows program under Wine: the emulator of the cross build's tests
# (cmake/mingw-w64-x86_64.cmake). The prefix is $WINEPREFIX, made on first
# use and shared by every later run; Wine's messages are off, and the run is
# stopped after $VELMORA_WINE_TIMEOUT seconds (900).
#
# Usage: WINEPREFIX=DIR scripts/wine-run.sh PROGRAM.exe [ARGUMENT...]
set -euo pipefail
# shellcheck source=scripts/lib/wine.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/wine.sh"

if [ -z "${WINEPREFIX:-}" ]; then
    echo "wine-run: set WINEPREFIX to the Wine prefix of this run" >&2
    exit 2
fi
wine_prefix "$WINEPREFIX"
exec timeout -k 10 "${VELMORA_WINE_TIMEOUT:-900}" wine "$@"
