#!/usr/bin/env bash
# Runs a Windows program under wine: the Windows build's tests use it as
# their emulator. All programs of a run share one wine prefix
# (QH_WINEPREFIX, build-win/wine by default), made by the first of them;
# ./test starts each run with a fresh one. Wine's own messages are off.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${QH_WINEPREFIX:-$root/build-win/wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer prompts while the prefix is made.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  if [ ! -f "$WINEPREFIX/.quillhop-ready" ]; then
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    # Sound through ALSA, so a test can give the program a capture device.
    wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.quillhop-ready"
  fi
) 9>"$WINEPREFIX.lock"
exec wine "$@"
