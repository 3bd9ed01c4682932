#!/usr/bin/env python3
"""Generate the inputs of the import benchmark.

Every input gets a folder of its own under OUT, holding player.csv and the
sample league's team.csv, so the exporter can run in it as it is:

  sample/            the sample league of examples/, as it is
  dropped-10mb/      well-formed 63-field lines, export flag 0: all dropped
  dropped-100mb/     the same, 100 MB
  diagnostics-10mb/  lines that each draw at least one message
  diagnostics-100mb/ the same, 100 MB
  dropped-1gb/       only with --large: 1 GB of dropped lines

Sizes are in units of 10^6 bytes; a file ends at the first whole line that
reaches its size.  The output is deterministic (fixed seed): the same
command writes the same bytes.  Lines come from the sample league's own
player generator, so they look and weigh like real player lines (about 300
bytes).  A block of distinct lines is made once and repeated to the size.

Usage: generate_inputs.py OUT [--large] [--only NAME ...]
"""

import argparse
import os
import random
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(os.path.dirname(HERE), "examples")
sys.path.insert(0, EXAMPLES)

import generate_league as league  # noqa: E402

SEED = 5
BLOCK_LINES = 20000
MB = 10 ** 6

# Team words that name no team of the league.
UNKNOWN_TEAMS = ["XXA", "QRZ", "LAX", "NYC", "Tor", "laa", "BOST", "FA", "MEX", "ZZZ"]
# Long last names for the text-too-long warning (over 19 characters).
LONG_NAMES = ["Ashcombe-Wickenridge", "Thornbury-Hollowmere", "Quarrendale-Stavely",
              "Brackenfield-Morrowby"]


def player_fields(rng, names, pid):
    """One well-formed player line as 63 field texts, export flag 0."""
    column13 = rng.choice([league.PITCHER] * 4 + list(range(2, 10)))
    role = rng.choice(["starter", "reliever", "closer"]) if column13 == league.PITCHER \
        else rng.choice(["regular", "bench"])
    team = rng.choice(league.TEAMS)
    fields = league.make_player(rng, names, pid, team, column13, role)
    fields[61] = "0"
    return fields


def quoted(fields):
    return ",".join('"%s"' % f for f in fields)


def dropped_line(rng, names, pid):
    return quoted(player_fields(rng, names, pid)) + "\n"


def diagnostic_line(rng, names, pid, kind):
    """A line that draws at least one message, of the given kind."""
    fields = player_fields(rng, names, pid)
    if kind == "unknown-team":
        # Exported with a team word that matches nothing: "No Team match",
        # and past the unassigned list's 1000 also "Unassigned list full".
        fields[5] = rng.choice(UNKNOWN_TEAMS)
        fields[61] = "1"
        return quoted(fields) + "\n"
    if kind == "trailing-comma":
        # A comma before the line end makes a 64th field.
        return quoted(fields) + ",\n"
    if kind == "short":
        # No stamina column: 62 fields.
        return quoted(fields[:62]) + "\n"
    if kind == "comma-in-field":
        # A comma inside a quoted name splits it: 64 fields, all shifted.
        fields[0] = fields[0][:4] + ", " + fields[0][4:]
        return quoted(fields) + "\n"
    if kind == "missing-stamina":
        # A pitcher with a stamina below 40: "Defaulting Stamina".
        fields[13] = str(league.PITCHER)
        fields[62] = str(rng.randint(0, 3))
        return quoted(fields) + "\n"
    if kind == "long-name":
        # A last name over 19 characters: "Text too long".
        fields[0] = rng.choice(LONG_NAMES)
        return quoted(fields) + "\n"
    raise ValueError(kind)


# The kinds of diagnostic line, in the order they repeat.
DIAGNOSTIC_MIX = (["unknown-team"] * 4 + ["trailing-comma", "short", "short"] +
                  ["comma-in-field", "missing-stamina", "long-name"])


def make_block(kind):
    rng = random.Random("%d-%s" % (SEED, kind))
    names = league.Names(rng)
    lines = []
    for i in range(BLOCK_LINES):
        pid = 100000 + i  # never an ID of the sample rosters
        if kind == "dropped":
            lines.append(dropped_line(rng, names, pid))
        else:
            lines.append(diagnostic_line(rng, names, pid, DIAGNOSTIC_MIX[i % len(DIAGNOSTIC_MIX)]))
    return "".join(lines).encode("ascii")


def write_repeated(path, block, size):
    """Repeats block into path up to the first line end at or past size."""
    with open(path, "wb") as out:
        written = 0
        while written + len(block) <= size:
            out.write(block)
            written += len(block)
        if written < size:
            cut = block.index(b"\n", size - written - 1) + 1
            out.write(block[:cut])


def prepare(folder):
    os.makedirs(folder, exist_ok=True)
    shutil.copyfile(os.path.join(EXAMPLES, "team.csv"), os.path.join(folder, "team.csv"))
    return os.path.join(folder, "player.csv")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out", help="folder to write the input folders into")
    parser.add_argument("--large", action="store_true", help="also write the 1 GB input")
    parser.add_argument("--only", nargs="*", help="write only these inputs")
    args = parser.parse_args()

    inputs = [("sample", None, 0), ("dropped-10mb", "dropped", 10 * MB),
              ("dropped-100mb", "dropped", 100 * MB),
              ("diagnostics-10mb", "diagnostics", 10 * MB),
              ("diagnostics-100mb", "diagnostics", 100 * MB)]
    if args.large:
        inputs.append(("dropped-1gb", "dropped", 1000 * MB))
    if args.only:
        inputs = [i for i in inputs if i[0] in args.only]

    blocks = {}
    for name, kind, size in inputs:
        player = prepare(os.path.join(args.out, name))
        if kind is None:
            shutil.copyfile(os.path.join(EXAMPLES, "player.csv"), player)
        else:
            if kind not in blocks:
                blocks[kind] = make_block(kind)
            write_repeated(player, blocks[kind], size)
        print("%-18s %12d bytes  %s" % (name, os.path.getsize(player), player))


if __name__ == "__main__":
    main()
