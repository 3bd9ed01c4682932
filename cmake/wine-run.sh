#!/bin/sh
# Runs a Windows program under wine for the tests: WINE (the wine command)
# and WINEPREFIX come from the environment.  The prefix is made once, under a
# lock, so that programs started side by side do not each make it; the
# prefix's server is started apart from this program's standard streams and
# kept for a few seconds after its last program, so that a caller reading
# the program's output to its end does not wait for the server to go too.
set -e
export WINEDEBUG=-all
mkdir -p "$(dirname "$WINEPREFIX")"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  flock "$WINEPREFIX.lock" sh -c \
    '[ -f "$WINEPREFIX/system.reg" ] || "$WINE" wineboot --init' </dev/null >/dev/null 2>&1
fi
wineserver -p 5 </dev/null >/dev/null 2>&1 || true
exec "$WINE" "$@"
