#!/usr/bin/env python3
"""Run two builds of tarnwick-export on the same leagues and compare them.

The reference is one build (the Linux one), the candidate another (the
Windows one, started through an emulator such as wine).  For every league
each build runs in a fresh folder of its own, and the two must agree:

  * the same exit code;
  * the same data files, byte for byte, and no other file left behind;
  * the candidate's standard output is the reference's with every LF
    written as CR LF (--crlf), or the same bytes (without it).

The leagues: the sample league of examples/, as it is, with CR LF line ends
and without its team.csv (a failed run); leagues made by the sample's
generator with other seeds; the same leagues roughened (values out of range,
unknown teams, duplicate IDs, broken quoting, CR LF line ends, long texts,
dropped lines), so that every kind of message is printed; and the export
seeds of fuzz/corpus, inputs chosen for the loaders' corner cases.

Usage: compare_exports.py REFERENCE [--crlf] [--seeds N] -- CANDIDATE...
CANDIDATE is the candidate's command line, e.g. wine tarnwick-export.exe.
Exit status 0 when every league agrees, 1 otherwise.
"""

import argparse
import importlib.util
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
EXAMPLES = os.path.join(ROOT, "examples")
EXPORT_SEEDS = os.path.join(ROOT, "fuzz", "corpus", "export")
TEAM_MARKER = b"=team.csv=\n"


def load_generator():
    found = importlib.util.spec_from_file_location(
        "generate_league", os.path.join(EXAMPLES, "generate_league.py"))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def csv_bytes(rows):
    return b"".join(
        (",".join('"%s"' % field for field in row) + "\n").encode("latin-1")
        for row in rows)


def roughen(rows, rng, width):
    """Rows with every kind of fault the loaders and checks report."""
    out = []
    for row in rows:
        row = list(row)
        roll = rng.random()
        if roll < 0.05:
            row[rng.randrange(len(row))] = str(rng.choice(
                [-1, 0, 16, 101, 255, 256, 40000, -40000, 2 ** 31]))
        elif roll < 0.08:
            row[rng.randrange(len(row))] = rng.choice(
                ["", "x", "1.5e3", " 7", "0x10", "12abc", "-", "3.333333"])
        elif roll < 0.10 and width == 63:
            row[5] = rng.choice(["ZZZ", "", "laa", "FA"])
        elif roll < 0.12:
            row[0] = "N" * rng.choice([19, 20, 31, 32, 40, 300])
        elif roll < 0.13:
            row = row[:rng.randrange(1, len(row))]
        elif roll < 0.14:
            row = row + ["extra"]
        out.append(row)
        if rng.random() < 0.03:
            out.append(list(out[-1]))  # a duplicate line: a duplicate ID
    data = csv_bytes(out)
    if rng.random() < 0.5:
        data = data.replace(b"\n", b"\r\n")
    if rng.random() < 0.3:
        data = data.replace(b'","', b'",,"', 5)
    return data


def leagues(seeds):
    """(name, player.csv bytes, team.csv bytes or None) for every league."""
    with open(os.path.join(EXAMPLES, "player.csv"), "rb") as f:
        sample_players = f.read()
    with open(os.path.join(EXAMPLES, "team.csv"), "rb") as f:
        sample_teams = f.read()
    yield "sample", sample_players, sample_teams
    yield ("sample-crlf", sample_players.replace(b"\n", b"\r\n"),
           sample_teams.replace(b"\n", b"\r\n"))
    yield "no-team-file", sample_players, None  # a failed run: exit code 255
    generator = load_generator()
    for seed in range(1, seeds + 1):
        players, teams = generator.build(random.Random(seed))
        yield "seed-%d" % seed, csv_bytes(players), csv_bytes(teams)
        rng = random.Random(1000 + seed)
        yield ("seed-%d-rough" % seed, roughen(players, rng, 63),
               roughen(teams, rng, 38))
    for name in sorted(os.listdir(EXPORT_SEEDS)):
        with open(os.path.join(EXPORT_SEEDS, name), "rb") as f:
            data = f.read()
        players, _, teams = data.partition(TEAM_MARKER)
        yield "corpus-" + name, players, teams


def run(command, folder):
    """Exit code, standard output, standard error and the folder's files."""
    # The console goes to files, not pipes: a wine server that the run starts
    # inherits the run's descriptors and would hold a pipe open after it.
    console = folder + ".console"
    with open(console + ".out", "wb") as out, open(console + ".err", "wb") as err:
        done = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL,
                              stdout=out, stderr=err)
    with open(console + ".out", "rb") as f:
        stdout = f.read()
    with open(console + ".err", "rb") as f:
        stderr = f.read()
    files = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    return done.returncode, stdout, stderr, files


def compare(name, reference, candidate, crlf):
    """The differences between the two runs, as lines of text."""
    problems = []
    ref_code, ref_out, _, ref_files = reference
    cand_code, cand_out, cand_err, cand_files = candidate
    if cand_code != ref_code:
        problems.append("exit code %d, reference %d" % (cand_code, ref_code))
    expected_out = ref_out.replace(b"\n", b"\r\n") if crlf else ref_out
    if cand_out != expected_out:
        at = next((i for i, (a, b) in enumerate(zip(cand_out, expected_out))
                   if a != b), min(len(cand_out), len(expected_out)))
        problems.append("standard output differs at byte %d: %r, expected %r"
                        % (at, cand_out[at:at + 60], expected_out[at:at + 60]))
    if cand_err:
        problems.append("standard error: %r" % cand_err[:200])
    if sorted(cand_files) != sorted(ref_files):
        problems.append("files %s, reference %s"
                        % (sorted(cand_files), sorted(ref_files)))
    for file_name, data in ref_files.items():
        if file_name in cand_files and cand_files[file_name] != data:
            problems.append("%s differs" % file_name)
    return ["%s: %s" % (name, p) for p in problems]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("reference")
    parser.add_argument("--crlf", action="store_true")
    parser.add_argument("--seeds", type=int, default=4)
    parser.add_argument("candidate", nargs="+")
    args = parser.parse_args()
    reference = os.path.abspath(args.reference)

    problems = []
    count = 0
    with tempfile.TemporaryDirectory(prefix="tarnwick-compare-") as scratch:
        for name, players, teams in leagues(args.seeds):
            runs = []
            for side, command in (("reference", [reference]),
                                  ("candidate", args.candidate)):
                folder = os.path.join(scratch, name, side)
                os.makedirs(folder)
                with open(os.path.join(folder, "player.csv"), "wb") as f:
                    f.write(players)
                if teams is not None:
                    with open(os.path.join(folder, "team.csv"), "wb") as f:
                        f.write(teams)
                runs.append(run(command, folder))
            problems += compare(name, runs[0], runs[1], args.crlf)
            count += 1
            shutil.rmtree(os.path.join(scratch, name))
    for line in problems:
        print(line)
    print("%d leagues compared, %d differences" % (count, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
