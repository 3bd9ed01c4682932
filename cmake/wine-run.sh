#!/bin/sh
# Runs a Windows program under wine for the tests: WINE (the wine command)
# and WINEPREFIX come from the environment.
#
# The prefix is made once, under a lock, so that programs started side by
# side do not each make it; a marker records that it is ready.  Before the
# program, a trivial one starts the prefix's server and its system programs
# (or finds them running) with the standard streams on /dev/null: the first
# program of a server hands its own streams on to those, and a caller that
# reads the program's output to its end would wait for them to go too.
set -e
export WINEDEBUG=-all
mkdir -p "$(dirname "$WINEPREFIX")"
if [ ! -f "$WINEPREFIX.ready" ]; then
  flock "$WINEPREFIX.lock" sh -c '
    [ -f "$WINEPREFIX.ready" ] && exit 0
    "$WINE" wineboot --init && wineserver -w && touch "$WINEPREFIX.ready"
  ' </dev/null >/dev/null 2>&1
fi
"$WINE" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
exec "$WINE" "$@"
