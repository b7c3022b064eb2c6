#!/bin/sh
# Runs a Windows test program under wine in a prefix of the build folder. wineserver is
# started persistent (for a few seconds) and the prefix booted first, so that the run
# does not wait on wine's helpers; their output goes nowhere, so ctest does not wait either.
set -e
export WINEPREFIX="$1"
export WINEDEBUG=-all
shift
wineserver -p5 >/dev/null 2>&1 </dev/null || true
wineboot -i >/dev/null 2>&1 </dev/null
exec wine "$@"
