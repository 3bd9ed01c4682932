#!/usr/bin/env python3
"""Compare what two builds of tarnwick-inspect's check print, byte for byte.

check's output is fixed: a change to how it reads its inputs or finds its
hints must leave its standard output, standard error and exit status as
they were on every input.  This runs both builds on the same folders, with
and without --encoding windows-1252, and names each folder where they
differ:

  - the sample league of examples/;
  - every input folder under INPUTS (the benchmark inputs of
    generate_inputs.py), when given;
  - hostile leagues made here: long lines of many fields, lines of exactly
    one read and one byte more, many messages per line, a team word on a
    line cut into pieces, CR line ends, NUL and Ctrl-Z bytes, a header row,
    semicolons and tabs, repeated IDs and team lines (hints about stored
    records), and UTF-8 that the 8-bit set cannot hold on both sides of a
    window's end.

Usage: compare_check.py OLD_INSPECT NEW_INSPECT [INPUTS]
Exit status 0 when every output is the same, 1 otherwise.
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(os.path.dirname(HERE), "examples")
LINE_MAX = 4094  # characters one read of the loaders takes
WINDOW = 1 << 20  # the window an input is staged in


def sample():
    with open(os.path.join(EXAMPLES, "player.csv"), "rb") as f:
        players = f.read().splitlines(keepends=True)
    with open(os.path.join(EXAMPLES, "team.csv"), "rb") as f:
        teams = f.read()
    return players, teams


def hostile_leagues():
    """(name, player.csv bytes, team.csv bytes or None for the sample's)."""
    players, teams = sample()
    body = b"".join(players)
    first = players[0].rstrip(b"\n")
    fields = first.split(b",")
    yield "many-messages-per-line", (b"A," * 2046 + b"A\n") * 300, None
    yield "one-read-and-one-more", (b"B" * LINE_MAX + b"\n" + b"C" * (LINE_MAX + 1) + b"\n" +
                                    b"D" * (LINE_MAX - 1) + b"\r\n") * 50, None
    long_team = b",".join(fields[:5] + [b'"LAX' + b"x" * 20000 + b'"'] + fields[6:])
    yield "team-word-on-a-cut-line", long_team + b"\n" + body, None
    yield "commas-inside-quotes-long", (b'"a,b",' * 500000) + b'"z"\n' + body, None
    yield "cr-line-ends", body.replace(b"\n", b"\r"), teams.replace(b"\n", b"\r")
    yield "nul-and-ctrl-z", body[:5000] + b"\0" * 9000 + b"A,A\0,A" * 3000 + b"\n" + \
        body[5000:20000] + b"\x1a" + body[20000:], None
    header = b",".join(b'"c%d"' % k for k in range(63)) + b"\n"
    yield "header-and-empty-lines", header + b"\n\n" + body + b"\n", b"\n" + teams
    yield "semicolons-and-tabs", body.replace(b'","', b'";"')[:40000] + \
        body.replace(b'","', b'"\t"')[40000:], None
    yield "space-before-quote-trailing-comma", body.replace(b',"1",', b', "1",', 40) + \
        first + b",\n", None
    yield "repeated-ids-and-team-lines", body + b"".join(players[:200]), teams + teams[:2000]
    yield "empty-inputs", b"", b""
    accented = "\"Zoë\",\"Łukasz\",\"€\",\"✓\"\n".encode("utf-8")
    filler = b"".join(players) * (WINDOW // len(body) + 1)
    yield "utf8-across-windows", filler[:WINDOW - 3] + accented * 4000 + filler, None
    yield "bom-and-stray-bytes", b"\xef\xbb\xbf" + body[:9000] + b"\xff\xfe\xc3" + body[9000:], None


def run(inspect, folder, extra):
    done = subprocess.run([inspect, "check"] + extra, cwd=folder, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    return done.returncode, done.stdout, done.stderr


def compare(old, new, folder, name):
    same = True
    for extra in ([], ["--encoding", "windows-1252"]):
        a = run(old, folder, extra)
        b = run(new, folder, extra)
        label = name + (" " + " ".join(extra) if extra else "")
        if a != b:
            what = [k for k, x, y in zip(("exit status", "stdout", "stderr"), a, b) if x != y]
            print("DIFFERS  %-48s %s" % (label, ", ".join(what)))
            same = False
        else:
            print("same     %-48s exit %d, %d bytes out" % (label, a[0], len(a[1])))
        leftover = [f for f in os.listdir(folder) if f.startswith(".")]
        if leftover:
            print("LEFT     %-48s %s" % (label, " ".join(leftover)))
            same = False
    return same


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__.split("\n\n")[-2], file=sys.stderr)
        return 2
    old, new = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    folders = [("examples", EXAMPLES)]
    if len(sys.argv) == 4:
        inputs = sys.argv[3]
        folders += [(n, os.path.join(inputs, n)) for n in sorted(os.listdir(inputs))
                    if os.path.isfile(os.path.join(inputs, n, "player.csv"))]
    all_same = True
    with tempfile.TemporaryDirectory() as scratch:
        for name, folder in folders:
            # A folder of its own, so that nothing the runs leave goes unseen.
            copy = os.path.join(scratch, name)
            os.makedirs(copy)
            for f in ("player.csv", "team.csv"):
                os.link(os.path.join(folder, f), os.path.join(copy, f)) \
                    if os.stat(folder).st_dev == os.stat(scratch).st_dev \
                    else shutil.copyfile(os.path.join(folder, f), os.path.join(copy, f))
            all_same &= compare(old, new, copy, name)
        _, teams = sample()
        for name, players, league_teams in hostile_leagues():
            folder = os.path.join(scratch, name)
            os.makedirs(folder)
            with open(os.path.join(folder, "player.csv"), "wb") as f:
                f.write(players)
            with open(os.path.join(folder, "team.csv"), "wb") as f:
                f.write(teams if league_teams is None else league_teams)
            all_same &= compare(old, new, folder, name)
    print("all the same" if all_same else "some differ")
    return 0 if all_same else 1


if __name__ == "__main__":
    sys.exit(main())
