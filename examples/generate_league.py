#!/usr/bin/env python3
"""Generate the sample league: examples/player.csv and examples/team.csv.

Every name, city and statistic is invented. The output is deterministic
(fixed seed), so running this again reproduces the committed files byte for
byte. Run it with no arguments; it writes next to itself and then checks
what it wrote against the exporter's input rules.

Layout of the sample:
  * 30 teams in team index order, 25 players each: 11 pitchers and 14
    position players. Team t owns player IDs 25*t+1 .. 25*t+25, listed in
    roster slot order.
  * Roster: slot 0 catcher, slots 1-7 first base .. right field, slot 8 a
    designated hitter, slots 9-13 bench (backup catcher, two infielders,
    two outfielders), slots 14-18 starting pitchers, 19-24 relievers.
  * Five free agents (team word FA, IDs 751-755) at the end, and one
    retired player (export flag 0, ID 756) that the exporter drops.

Columns used by the sample for the statistics:
  batting  36 AB, 37 H, 38 2B, 39 3B, 40 HR, 41 RBI, 42 BB, 43 SO, 44 SB,
           45 G, 46 R
  pitching 47 W, 48 L, 49 SV, 50 ER, 51 GS, 52 G, 53 IP, 54 SO
"""

import os
import random

SEED = 20240611

TEAMS = [
    "LAA", "HOU", "OAK", "TOR", "ATL", "MIL", "STL", "CHC", "TBD", "ARI",
    "LAD", "SFG", "CLE", "SEA", "FLA", "NYM", "WSH", "BAL", "SDP", "PHI",
    "PIT", "TEX", "CIN", "BOS", "COL", "KCR", "DET", "MIN", "CHW", "NYY",
]

# Invented cities and nicknames, one pair per team index.
CITIES = [
    "Ardenmoor", "Brackwater", "Caldris Bay", "Dunmere", "Eskhollow",
    "Fernwick", "Gallowmere", "Harrowgate Falls", "Istrand", "Jessavale",
    "Kelbrook", "Lunhaven", "Marrowby", "Norwick Point", "Oxhallow",
    "Pellmoor", "Quarrindale", "Rookhaven", "Saltmere", "Thistlecombe",
    "Umberford", "Valemouth", "Wendlecross", "Yarrowby", "Zennick",
    "Amberlode", "Blackfenn", "Corvale", "Drummelow", "Emberwick",
]
NICKNAMES = [
    "Lanterns", "Gullwings", "Tidecallers", "Ironhooks", "Foxhounds",
    "Kestrels", "Millwrights", "Stormcrows", "Ferrymen", "Thornbacks",
    "Copperheads", "Nightjars", "Stonecutters", "Harpooners", "Marshhawks",
    "Quarrymen", "Riverkings", "Bellringers", "Saltdogs", "Highlanders",
    "Emberjacks", "Wavebreakers", "Lamplighters", "Ridgebacks", "Frostwings",
    "Goldfinches", "Boatwrights", "Wolfhounds", "Drovers", "Firebirds",
]
PARK_WORDS = ["Park", "Field", "Grounds", "Stadium", "Yard"]

FIRST_START = ["Al", "Bren", "Cor", "Dar", "Ed", "Fen", "Gar", "Hal", "Jor",
               "Kel", "Lor", "Mar", "Nol", "Or", "Per", "Quin", "Ros", "Sev",
               "Tam", "Ul", "Vic", "Wen", "Yor", "Zan", "Bax", "Tob"]
FIRST_END = ["an", "by", "den", "ric", "o", "ley", "ton", "mir", "is",
             "ett", "vin", "as", "wyn", "el"]
LAST_START = ["Ash", "Brack", "Cald", "Dun", "Elm", "Fell", "Gren", "Hollow",
              "Kest", "Lind", "Mor", "Norr", "Pell", "Quar", "Rook", "Stave",
              "Thorn", "Umber", "Vane", "Wick", "Yarrow", "Zell", "Orme",
              "Tarn", "Brind", "Cobble", "Harl", "Mossel"]
LAST_END = ["ley", "wood", "ford", "by", "ridge", "stone", "wick", "mere",
            "holt", "field", "gate", "well", "combe", "shaw", "den",
            "hurst", "brook", "thorpe", "ing", "sley"]
NICKS = ["Smokey", "The Barber", "Moose", "Hammer", "Lefty", "Sparky",
         "Doc", "Cannon", "Tex", "Slim", "Dutch", "Ace", "Boomer",
         "Whip", "Rocket", "Scooter", "The Kid", "Bulldog"]

# Skin tones (red, green, blue); alpha is always 255.
SKIN_TONES = [(255, 224, 196), (241, 194, 125), (224, 172, 105),
              (198, 134, 66), (141, 85, 36), (92, 56, 24), (234, 192, 134)]

# Column 13 values: 1 pitcher, 2 catcher, 3..9 first base .. right field.
PITCHER, CATCHER = 1, 2
FIRST_BASE, SECOND_BASE, THIRD_BASE, SHORTSTOP = 3, 4, 5, 6
LEFT_FIELD, CENTER_FIELD, RIGHT_FIELD = 7, 8, 9

# Position column of each of the 14 position-player slots (0-13).
LINEUP = [CATCHER, FIRST_BASE, SECOND_BASE, THIRD_BASE, SHORTSTOP,
          LEFT_FIELD, CENTER_FIELD, RIGHT_FIELD,
          FIRST_BASE,                       # slot 8: designated hitter
          CATCHER, SECOND_BASE, SHORTSTOP, LEFT_FIELD, CENTER_FIELD]
STARTERS, RELIEVERS = 5, 6

# Base ratings (batting, power, speed, fielding, arm) per position column.
BASE_RATINGS = {
    PITCHER: (54, 53, 58, 66, 84),
    CATCHER: (70, 70, 58, 80, 84),
    FIRST_BASE: (76, 84, 60, 70, 64),
    SECOND_BASE: (74, 64, 76, 80, 72),
    THIRD_BASE: (74, 78, 64, 76, 82),
    SHORTSTOP: (72, 64, 80, 84, 82),
    LEFT_FIELD: (76, 78, 72, 68, 70),
    CENTER_FIELD: (74, 68, 84, 80, 76),
    RIGHT_FIELD: (74, 78, 70, 72, 84),
}

PLAYER_FIELDS = 63
TEAM_FIELDS = 38


class Names:
    """Hands out invented, unique first/last name pairs."""

    def __init__(self, rng):
        self.rng = rng
        self.used = set()

    def take(self):
        while True:
            first = self.rng.choice(FIRST_START) + self.rng.choice(FIRST_END)
            last = self.rng.choice(LAST_START) + self.rng.choice(LAST_END)
            if (first, last) not in self.used:
                self.used.add((first, last))
                return first, last


def clamp(value, low=50, high=100):
    return max(low, min(high, value))


def innings_text(outs):
    # Innings as a plain decimal (45.67 for 45 and two thirds): the exporter
    # stores value * 3 + 0.5, truncated, so two decimals give back the outs.
    return "%.2f" % (outs / 3.0)


def batting_stats(rng, ratings, regular):
    """Columns 36-46 for a position player."""
    batting, power, speed = ratings[0], ratings[1], ratings[2]
    games = rng.randint(130, 160) if regular else rng.randint(40, 95)
    at_bats = games * rng.randint(34, 40) // 10 if regular \
        else games * rng.randint(18, 28) // 10
    average = 0.200 + (batting - 50) * 0.0025 + rng.uniform(-0.02, 0.02)
    hits = int(at_bats * average)
    homers = int(hits * (power - 45) / 400.0 * rng.uniform(0.7, 1.3))
    triples = int(hits * (speed - 45) / 1500.0 * rng.uniform(0.5, 1.5))
    doubles = int(hits * rng.uniform(0.16, 0.24))
    rbi = homers * 3 + int(hits * rng.uniform(0.20, 0.35))
    walks = int(at_bats * rng.uniform(0.06, 0.12))
    strikeouts = int(at_bats * rng.uniform(0.14, 0.26))
    steals = int((speed - 50) * rng.uniform(0.0, 0.8) * games / 150)
    runs = int(hits * rng.uniform(0.40, 0.60)) + homers
    return [at_bats, hits, doubles, triples, homers, rbi, walks,
            strikeouts, steals, games, runs]


def pitching_stats(rng, starter, closer):
    """Columns 47-54 for a pitcher (innings as text)."""
    if starter:
        games = started = rng.randint(26, 33)
        outs = started * rng.randint(15, 20) + rng.randint(0, 2)
        decisions = started * rng.randint(60, 80) // 100
        wins = decisions * rng.randint(35, 65) // 100
        saves = 0
    else:
        games = rng.randint(45, 72)
        started = 0
        outs = games * rng.randint(28, 36) // 10 + rng.randint(0, 2)
        decisions = rng.randint(3, 11)
        wins = decisions * rng.randint(35, 65) // 100
        saves = rng.randint(25, 42) if closer else rng.randint(0, 4)
    era = rng.uniform(2.6, 5.2)
    earned = int(era * outs / 27.0)
    strikeouts = int(outs / 3.0 * rng.uniform(0.65, 1.15))
    return [wins, decisions - wins, saves, earned, started, games,
            innings_text(outs), strikeouts]


def make_player(rng, names, pid, team, column13, role):
    """One player.csv line as a list of 63 field texts (without quotes)."""
    first, last = names.take()
    pitcher = column13 == PITCHER
    nick = rng.choice(NICKS) if rng.random() < 0.2 else ""
    specific = last[:8]

    ratings = [clamp(base + rng.randint(-12, 12))
               for base in BASE_RATINGS[column13]]
    if role == "bench":
        ratings = [clamp(r - 5) for r in ratings]

    fields = [""] * PLAYER_FIELDS
    fields[0], fields[1], fields[2], fields[3] = last, first, specific, nick
    fields[4] = pid
    fields[5] = team
    fields[6] = rng.randint(0, 2)          # attribute a
    fields[7] = rng.randint(0, 1)          # attribute b
    fields[8] = rng.randint(0, 5)          # attribute c
    fields[9] = rng.randint(0, 9)          # attribute d
    if pitcher:
        fields[10] = rng.randint(0, 4)     # windup
        fields[11] = rng.randint(0, 3)     # delivery
        fields[12] = rng.randint(0, 3)     # stretch
    else:
        fields[10] = fields[11] = fields[12] = 0
    fields[13] = column13
    fields[14] = "%.2f" % rng.uniform(0.85, 1.25)
    for column in range(15, 23):
        fields[column] = rng.randint(0, 15)
    fields[23:28] = ratings

    if pitcher:
        kinds = rng.sample(range(1, 10), 4)
        fields[28:32] = kinds
        top = 88 if role == "starter" else 84
        fields[32:36] = [clamp(top - 8 * k + rng.randint(-8, 8))
                         for k in range(4)]
        fields[36:47] = [0] * 11
        fields[47:55] = pitching_stats(rng, role == "starter",
                                       role == "closer")
        fields[62] = rng.randint(72, 95) if role == "starter" \
            else rng.randint(45, 65)
    else:
        fields[28:36] = [0] * 8
        fields[36:47] = batting_stats(rng, ratings, role == "regular")
        fields[47:55] = [0, 0, 0, 0, 0, 0, "0", 0]
        fields[62] = rng.randint(55, 90)

    fields[55] = ""
    fields[56:59] = rng.choice(SKIN_TONES)
    fields[59] = 255
    fields[60] = ""
    fields[61] = 1
    return [str(f) for f in fields]


def make_team(rng, index, abbreviation, roster):
    fields = [abbreviation, CITIES[index], NICKNAMES[index],
              "%s %s" % (CITIES[index].split()[0], rng.choice(PARK_WORDS))]
    fields += [str(rng.randint(0, 9)) for _ in range(9)]
    fields += [str(pid) for pid in roster]
    return fields


def build(rng):
    names = Names(rng)
    players, teams = [], []
    pid = 0
    for index, abbreviation in enumerate(TEAMS):
        roster = []
        for slot, column13 in enumerate(LINEUP):
            pid += 1
            role = "regular" if slot <= 8 else "bench"
            players.append(make_player(rng, names, pid, abbreviation,
                                       column13, role))
            roster.append(pid)
        for k in range(STARTERS + RELIEVERS):
            pid += 1
            role = "starter" if k < STARTERS else \
                "closer" if k == STARTERS + RELIEVERS - 1 else "reliever"
            players.append(make_player(rng, names, pid, abbreviation,
                                       PITCHER, role))
            roster.append(pid)
        teams.append(make_team(rng, index, abbreviation, roster))

    # Free agents: exported, but their team word matches no team.
    for column13, role in [(PITCHER, "starter"), (SHORTSTOP, "bench"),
                           (PITCHER, "reliever"), (CATCHER, "bench"),
                           (CENTER_FIELD, "regular")]:
        pid += 1
        players.append(make_player(rng, names, pid, "FA", column13, role))

    # A retired player: export flag 0, so the exporter drops the line.
    pid += 1
    retired = make_player(rng, names, pid, "BOS", RIGHT_FIELD, "bench")
    retired[61] = "0"
    players.append(retired)
    return players, teams


def csv_line(fields):
    return ",".join('"%s"' % f for f in fields) + "\n"


def write(path, rows):
    with open(path, "w", encoding="ascii", newline="\n") as out:
        for row in rows:
            out.write(csv_line(row))


def read_back(path, expected_fields):
    """Split lines the way the exporter does and return the field texts."""
    with open(path, "rb") as f:
        data = f.read()
    assert b"\r" not in data and data.endswith(b"\n"), path
    rows = []
    for line in data.decode("ascii").split("\n")[:-1]:
        raw = line.split(",")
        assert len(raw) == expected_fields, (path, len(raw), line)
        for piece in raw:
            assert len(piece) >= 2 and piece[0] == '"' and piece[-1] == '"' \
                and '"' not in piece[1:-1], (path, piece)
        rows.append([piece[1:-1] for piece in raw])
    return rows


def check(player_path, team_path):
    players = read_back(player_path, PLAYER_FIELDS)
    teams = read_back(team_path, TEAM_FIELDS)

    ids = [int(p[4]) for p in players]
    assert len(ids) == len(set(ids)) and min(ids) > 0, "player IDs"
    by_id = {int(p[4]): p for p in players}

    for p in players:
        assert len(p[0]) <= 19 and len(p[1]) <= 11, p[:2]
        assert 0 < len(p[2]) <= 8 and len(p[3]) <= 17, p[:4]
        assert p[55] == "" and p[60] == "" and p[61] in ("0", "1")
        position = int(p[13]) - 1
        assert 0 <= position <= 8
        assert 0.5 <= float(p[14]) <= 1.5
        assert all(0 <= int(p[c]) <= 15 for c in range(15, 23))
        assert all(50 <= int(p[c]) <= 100 for c in range(23, 28)), p[:5]
        assert int(p[59]) != 0 and all(0 <= int(p[c]) <= 255
                                       for c in range(56, 60))
        assert int(p[62]) >= 40
        stats = [int(p[c]) for c in range(36, 53)] + [int(p[54])]
        assert all(0 <= s < 32767 for s in stats)
        assert int(p[37]) >= int(p[38]) + int(p[39]) + int(p[40])
        assert 0 <= float(p[53]) * 3 < 32767
        if position == 0:
            assert all(50 <= int(p[c]) <= 100 for c in range(32, 36))
            assert sum(int(p[c]) == 0 for c in range(28, 32)) <= 1
            assert 0 <= int(p[10]) <= 4 and 0 <= int(p[11]) <= 3 \
                and 0 <= int(p[12]) <= 3

    assert [t[0] for t in teams] == TEAMS, "team order"
    listed = set()
    for t in teams:
        assert all(len(t[c]) <= 31 for c in range(3))
        assert all(0 <= int(t[c]) <= 127 for c in range(4, 13))
        members = [p for p in players if p[5] == t[0] and p[61] == "1"]
        assert len(members) <= 25
        assert sum(p[13] == "1" for p in members) <= 11, t[0]
        for slot in range(25):
            pid = int(t[13 + slot])
            assert pid in by_id and pid not in listed, (t[0], slot, pid)
            listed.add(pid)
            p = by_id[pid]
            assert p[5] == t[0] and p[61] == "1", (t[0], slot, pid)
            code = int(p[13]) - 1
            if slot == 0:
                assert code == 1, (t[0], slot)
            elif slot <= 7:
                assert 2 <= code <= 8, (t[0], slot)
            elif 9 <= slot <= 13:
                assert 1 <= code <= 8, (t[0], slot)
            elif slot >= 14:
                assert code == 0, (t[0], slot)

    free_agents = [p for p in players
                   if p[61] == "1" and p[5] not in TEAMS]
    assert all(int(p[4]) not in listed for p in free_agents)
    return len(players), len(free_agents)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    player_path = os.path.join(here, "player.csv")
    team_path = os.path.join(here, "team.csv")
    players, teams = build(random.Random(SEED))
    write(player_path, players)
    write(team_path, teams)
    count, free = check(player_path, team_path)
    print("Wrote %d player lines (%d free agents) and %d team lines"
          % (count, free, len(teams)))


if __name__ == "__main__":
    main()
