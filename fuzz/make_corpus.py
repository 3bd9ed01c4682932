#!/usr/bin/env python3
"""Write the seed corpus of the fuzz targets into fuzz/corpus/.

Seeds are small: pieces of the sample league of examples/ and hand-made
lines that each show one line rule or conversion case.  An export seed is
player.csv, the marker line "=team.csv=", then team.csv, and so is a build
seed, in a spreadsheet's style or the strict form. A normalize seed
is one byte that picks the delimiter and the cut (0 finds the delimiter),
then a CSV file in a spreadsheet's style. Running this again rewrites the
same files.
"""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "examples")
MARKER = b"=team.csv=\n"


def read(name):
    with open(os.path.join(EXAMPLES, name), "rb") as f:
        return f.read().splitlines(keepends=True)


def quote(fields):
    return b",".join(b'"' + f + b'"' for f in fields) + b"\n"


def player(fields_by_column, count=63):
    fields = [b"0"] * 63
    fields[0:4] = [b"Ledger", b"Orrin", b"Ledger", b""]
    fields[5] = b"LAA"
    fields[13] = b"2"
    fields[14] = b"1.0"
    for c in range(23, 28):
        fields[c] = b"75"
    fields[56:60] = [b"128", b"128", b"128", b"255"]
    fields[61] = b"1"
    fields[62] = b"50"
    for column, value in fields_by_column.items():
        fields[column] = value
    return quote((fields + [b"0"])[:count])


def team(abbreviation, roster=(), count=38):
    fields = [b"0"] * 38
    fields[0:4] = [abbreviation, b"Ardenmoor", b"Lanterns", b"Ardenmoor Field"]
    for slot, pid in enumerate(roster):
        fields[13 + slot] = str(pid).encode()
    return quote((fields + [b"0"])[:count])


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    players = read("player.csv")
    teams = read("team.csv")
    by_team = {}
    for line in players:
        word = line.split(b",")[5].strip(b'"')
        by_team.setdefault(word, []).append(line)
    laa = b"".join(by_team[b"LAA"])
    hou = b"".join(by_team[b"HOU"])
    free = b"".join(by_team[b"FA"])

    lines = os.path.join(HERE, "corpus", "lines")
    write(lines, "sample-players", b"".join(players[:3]))
    write(lines, "sample-teams", b"".join(teams[:2]))
    cases = {
        "run-of-commas": b'"a",,"b",,,"c"\n',
        "leading-commas": b',,,"x","y"\n',
        "comma-in-quotes": b'"ABC, DE","1"\n',
        "comma-before-lf": b'"1","2",\n',
        "only-lf": b"\n",
        "unquoted": b'"25",25,"7"\n',
        "space-after-comma": b'"1", "2"\n',
        "crlf": b'"1","2"\r\n"3"\r\n',
        "lone-cr": b'"1"\r"2"\n',
        "ctrl-z": b'"1","2"\n"3"\x1a"4"\n',
        "nul": b'"1",\x00"2"\n',
        "long-line": b'"' + b"7" * 4100 + b'"\n',
        "cut-crlf": b"x" * 4093 + b"\r\n" + b"y\n",
        "integers": b'" 12","-2147483648","4294967297","99999999999999999999","+","-7x"\n',
        "reals": b'"1e39","1e","1e+","1E2x","0x1p3","inf","nan",".5","-0","1.5e-45",'
                 b'"3.4028235e38","154.1","1.e3","1.e","-1.e-1",".e3","."\n',
        "words": b'" LAA","LAA ","\tFA\t","ABCDEFGHIJKLMNOPQRST"\n',
        "high-bytes": quote([bytes(range(0x80, 0xA0)), bytes(range(0xA0, 0xC0)),
                             bytes(range(0xC0, 0xFF))]),
    }
    for name, data in cases.items():
        write(lines, name, data)

    export = os.path.join(HERE, "corpus", "export")
    write(export, "sample-one-team", laa + free + MARKER + teams[0])
    write(export, "sample-two-teams", laa + hou + MARKER + teams[0] + teams[1])
    write(export, "crlf", (laa + MARKER + teams[0]).replace(b"\n", b"\r\n"))
    write(export, "no-team-file", laa[:2000])
    write(export, "header-and-blank", b'"last","first"\n' + laa[:1500] + MARKER +
          b'"abbr","name"\n' + teams[0] + b"\n")
    write(export, "duplicate-teams", players[0] + MARKER + teams[0] + teams[0] + teams[1])
    write(export, "team-overflow",
          b"".join(player({4: str(i).encode()}) for i in range(1, 28)) + MARKER +
          team(b"LAA", range(1, 26)))
    write(export, "unmatched", b"".join(player({4: str(i).encode(), 5: w}) for i, w in
                                        enumerate([b"FA", b"laa", b"LAAX", b"ABCDEFGHIJKLMNOPQRST"]))
          + MARKER + team(b"LAA"))
    write(export, "field-counts", player({}, 62) + player({}, 64) + player({}).replace(b"\n", b",\n")
          + MARKER + team(b"LAA", count=37) + team(b"HOU", count=39))
    write(export, "checks", player({13: b"1", 28: b"0", 29: b"0", 32: b"40", 10: b"9"}) +
          player({4: b"2", 23: b"0", 59: b"0", 2: b""}) + player({4: b"2"}) + MARKER +
          team(b"LAA", [2, 1, 1, 9, -5, 3000]))
    write(export, "long-texts", player({0: b"A" * 40, 1: b"B" * 40, 2: b"C" * 40, 3: b"D" * 40})
          + MARKER + team(b"LAA") .replace(b"Ardenmoor", b"E" * 50))
    write(export, "ctrl-z", laa[:1000] + b"\x1a" + laa[1000:2000] + MARKER + teams[0])

    # The sample league as a spreadsheet writes it back: numbers bare, empty
    # fields as nothing, texts quoted only where needed, or with semicolons
    # and decimal commas.
    def sheet(line, delimiter=b",", decimal=b"."):
        fields = [f[1:-1] for f in line.rstrip(b"\n").split(b",")]
        if decimal != b"." and len(fields) == 63:
            fields[14] = fields[14].replace(b".", decimal)
            fields[53] = fields[53].replace(b".", decimal)
        return delimiter.join(fields) + b"\r\n"

    normalize = os.path.join(HERE, "corpus", "normalize")
    header = b",".join([b"TEAM", b"Text_A", b"text_b", b"unused_3"] +
                       [b"attribute_%d" % k for k in range(1, 10)] +
                       [b'"slot_%d"' % k for k in range(25)])
    write(normalize, "sheet-players", b"\x00" + b"".join(sheet(l) for l in players[:3]))
    write(normalize, "sheet-teams", b"\x00" + b"".join(sheet(l) for l in teams[:2]))
    write(normalize, "semicolon-decimal-comma",
          b"\x00\xef\xbb\xbf" + b"".join(sheet(l, b";", b",") for l in players[3:5]))
    write(normalize, "tab-given", b"\x03" + b"".join(sheet(l, b"\t") for l in teams[2:4]))
    write(normalize, "strict", b"\x40" + b"".join(players[5:7]))
    write(normalize, "header-row", b"\x00" + header + b"\n" + sheet(teams[7]))
    write(normalize, "quotes-and-breaks", b"\x80" + sheet(teams[4]).replace(
        b"Eskhollow", b'"Esk ""hollow"""', 1) + sheet(teams[5]).replace(
        b"Fernby", b'"Fern\r\nby"', 1) + b'"open,' + sheet(teams[6]))
    # A strict-looking line whose last field is one quote.
    write(normalize, "lone-quote-last",
          b"\x40" + players[5] + players[6][:players[6].rindex(b",") + 1] + b'"\n')
    write(normalize, "cr-line-ends", b"\x00" + b"".join(sheet(l) for l in teams[:3]).replace(
        b"\r\n", b"\r"))


    # Whole leagues for build, as a spreadsheet writes them and as normalize
    # writes them, and a few that normalize or the editor's checks refuse.
    build = os.path.join(HERE, "corpus", "build")
    write(build, "sheet-one-team",
          b"".join(sheet(l) for l in by_team[b"LAA"]) + MARKER + sheet(teams[0]))
    write(build, "strict-two-teams", laa + hou + MARKER + teams[0] + teams[1])
    write(build, "semicolon-decimal-comma",
          b"\xef\xbb\xbf" + b"".join(sheet(l, b";", b",") for l in by_team[b"LAA"]) + MARKER +
          sheet(teams[0], b";", b","))
    write(build, "header-rows", b'"last","first"\n' + laa + MARKER + header + b"\n" + teams[0])
    first = sheet(by_team[b"LAA"][0])
    cut = first.index(b",")
    write(build, "comma-in-name", b'"' + first[:cut] + b',Jr"' + first[cut:] +
          laa[len(by_team[b"LAA"][0]):] + MARKER + teams[0])
    # One player on one team, small enough that a mutation often leaves a
    # league that builds.
    write(build, "one-player", player({4: b"1"}) + MARKER + team(b"LAA", [1]))
    write(build, "one-player-sheet", sheet(player({4: b"1"}), b";", b",") + MARKER +
          sheet(team(b"LAA", [1]), b";"))
    write(build, "no-team-file", laa[:2000])
    write(build, "team-overflow",
          b"".join(player({4: str(i).encode()}) for i in range(1, 28)) + MARKER +
          team(b"LAA", range(1, 26)))

if __name__ == "__main__":
    main()
