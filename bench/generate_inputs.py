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
  long-line-2mb/     one line of A,A,...: a message for each of its fields
  long-line-4mb/     the same, 4 MB
  long-line-8mb/     the same, 8 MB

Sizes are in units of 10^6 bytes; a file ends at the first whole line that
reaches its size.  The output is deterministic (fixed seed, and a line
maker of its own, so a change to the sample league leaves these inputs as
they are): the same command writes the same bytes.  Lines look and weigh
like the sample league's (about 300 bytes, invented names, plausible
values).  A block of distinct lines is made once and repeated to the size.

Usage: generate_inputs.py OUT [--large] [--only NAME ...]
"""

import argparse
import os
import random
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(os.path.dirname(HERE), "examples")

SEED = 5
BLOCK_LINES = 20000
MB = 10 ** 6

TEAMS = [
    "LAA", "HOU", "OAK", "TOR", "ATL", "MIL", "STL", "CHC", "TBD", "ARI",
    "LAD", "SFG", "CLE", "SEA", "FLA", "NYM", "WSH", "BAL", "SDP", "PHI",
    "PIT", "TEX", "CIN", "BOS", "COL", "KCR", "DET", "MIN", "CHW", "NYY",
]
FIRST_START = ["Al", "Bren", "Cor", "Dar", "Ed", "Fen", "Gar", "Hal", "Jor", "Kel", "Lor",
               "Mar", "Nol", "Or", "Per", "Quin", "Ros", "Sev", "Tam", "Ul", "Vic", "Wen"]
FIRST_END = ["an", "by", "den", "ric", "o", "ley", "ton", "mir", "is", "ett", "vin", "as"]
LAST_START = ["Ash", "Brack", "Cald", "Dun", "Elm", "Fell", "Gren", "Hollow", "Kest", "Lind",
              "Mor", "Norr", "Pell", "Quar", "Rook", "Stave", "Thorn", "Umber", "Vane", "Wick"]
LAST_END = ["ley", "wood", "ford", "by", "ridge", "stone", "wick", "mere", "holt", "field",
            "gate", "well", "combe", "shaw", "den", "hurst", "brook", "thorpe"]
NICKS = ["Smokey", "Moose", "Hammer", "Lefty", "Sparky", "Doc", "Cannon", "Slim", "Ace"]
SKIN_TONES = [(255, 224, 196), (241, 194, 125), (224, 172, 105), (198, 134, 66),
              (141, 85, 36), (92, 56, 24)]
PITCHER = 1  # column 13: 1 pitcher, 2 catcher, 3-9 fielders

# Team words that name no team of the league.
UNKNOWN_TEAMS = ["XXA", "QRZ", "LAX", "NYC", "Tor", "laa", "BOST", "FA", "MEX", "ZZZ"]
# Long last names for the text-too-long warning (over 19 characters).
LONG_NAMES = ["Ashcombe-Wickenridge", "Thornbury-Hollowmere", "Quarrendale-Stavelow",
              "Brackenfield-Morrowby"]


def player_fields(rng, pid):
    """One well-formed player line as 63 field texts, export flag 0."""
    pitcher = rng.random() < 0.45
    first = rng.choice(FIRST_START) + rng.choice(FIRST_END)
    last = rng.choice(LAST_START) + rng.choice(LAST_END)
    f = [""] * 63
    f[0], f[1], f[2] = last, first, last[:8]
    f[3] = rng.choice(NICKS) if rng.random() < 0.2 else ""
    f[4] = pid
    f[5] = rng.choice(TEAMS)
    f[6:10] = [rng.randint(0, 2), rng.randint(0, 1), rng.randint(0, 5), rng.randint(0, 9)]
    f[10:13] = [rng.randint(0, 4), rng.randint(0, 3), rng.randint(0, 3)] if pitcher else [0] * 3
    f[13] = PITCHER if pitcher else rng.randint(2, 9)
    f[14] = "%.2f" % rng.uniform(0.85, 1.25)
    f[15:23] = [rng.randint(0, 15) for _ in range(8)]
    f[23:28] = [rng.randint(50, 99) for _ in range(5)]
    if pitcher:
        f[28:32] = rng.sample(range(1, 10), 4)
        f[32:36] = [rng.randint(55, 95) for _ in range(4)]
        f[36:47] = [0] * 11
        games = rng.randint(20, 70)
        outs = games * rng.randint(10, 60)
        f[47:53] = [rng.randint(0, 18), rng.randint(0, 15), rng.randint(0, 40),
                    outs // rng.randint(20, 40), rng.randint(0, 33), games]
        f[53] = "%d.%d" % (outs // 3, outs % 3)
        f[54] = outs // 3 * rng.randint(6, 11) // 10
        f[62] = rng.randint(45, 95)
    else:
        f[28:36] = [0] * 8
        at_bats = rng.randint(80, 620)
        hits = at_bats * rng.randint(200, 330) // 1000
        f[36:47] = [at_bats, hits, hits // 5, rng.randint(0, 8), rng.randint(0, 40),
                    rng.randint(5, 120), rng.randint(5, 90), rng.randint(20, 160),
                    rng.randint(0, 40), rng.randint(40, 160), rng.randint(10, 110)]
        f[47:55] = [0, 0, 0, 0, 0, 0, "0", 0]
        f[62] = rng.randint(55, 90)
    f[56:59] = rng.choice(SKIN_TONES)
    f[59] = 255
    f[61] = 0
    return [str(v) for v in f]


def quoted(fields):
    return ",".join('"%s"' % f for f in fields)


def dropped_line(rng, pid):
    return quoted(player_fields(rng, pid)) + "\n"


def diagnostic_line(rng, pid, kind):
    """A line that draws at least one message, of the given kind."""
    fields = player_fields(rng, pid)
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
        fields[13] = str(PITCHER)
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
    lines = []
    for i in range(BLOCK_LINES):
        pid = 100000 + i  # never an ID of the sample rosters
        if kind == "dropped":
            lines.append(dropped_line(rng, pid))
        else:
            lines.append(diagnostic_line(rng, pid, DIAGNOSTIC_MIX[i % len(DIAGNOSTIC_MIX)]))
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


def write_long_line(path, size):
    """One line of size bytes, line end included, of unquoted fields "A"."""
    with open(path, "wb") as out:
        out.write((b"A," * (size // 2))[:size - 1] + b"\n")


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
              ("diagnostics-100mb", "diagnostics", 100 * MB),
              ("long-line-2mb", "long-line", 2 * MB), ("long-line-4mb", "long-line", 4 * MB),
              ("long-line-8mb", "long-line", 8 * MB)]
    if args.large:
        inputs.append(("dropped-1gb", "dropped", 1000 * MB))
    if args.only:
        inputs = [i for i in inputs if i[0] in args.only]

    blocks = {}
    for name, kind, size in inputs:
        player = prepare(os.path.join(args.out, name))
        if kind is None:
            shutil.copyfile(os.path.join(EXAMPLES, "player.csv"), player)
        elif kind == "long-line":
            write_long_line(player, size)
        else:
            if kind not in blocks:
                blocks[kind] = make_block(kind)
            write_repeated(player, blocks[kind], size)
        print("%-18s %12d bytes  %s" % (name, os.path.getsize(player), player))


if __name__ == "__main__":
    main()
