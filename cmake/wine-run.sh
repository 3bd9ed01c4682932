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
#
# Wine and every process it starts run without address space layout
# randomisation (setarch -R, where the system allows it).  With it, the
# kernel puts a process's first heap anywhere in the gigabyte above wine's
# loader, which now and then covers the address wine needs for the shared
# user data (0x7ffe0000); that process then ends before its program runs
# ("failed to map the shared user data", hidden by WINEDEBUG=-all): a test
# program gives no output at all, or CreateProcess fails with error 1359.
# It is about one start in a few thousand: enough to fail a test run now and then.
set -e
export WINEDEBUG=-all
NORANDOM=
if setarch "$(uname -m)" -R true >/dev/null 2>&1; then
  NORANDOM="setarch $(uname -m) -R"
fi
export NORANDOM
mkdir -p "$(dirname "$WINEPREFIX")"
if [ ! -f "$WINEPREFIX.ready" ]; then
  flock "$WINEPREFIX.lock" sh -c '
    [ -f "$WINEPREFIX.ready" ] && exit 0
    $NORANDOM "$WINE" wineboot --init && wineserver -w && touch "$WINEPREFIX.ready"
  ' </dev/null >/dev/null 2>&1
fi
$NORANDOM "$WINE" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
exec $NORANDOM "$WINE" "$@"
