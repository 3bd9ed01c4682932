#!/usr/bin/env python3
"""Run two builds of `tarnwick-inspect workbook` on the same leagues and
compare the workbooks byte for byte.

The reference is one build (the Linux one), the candidate another (the
Windows one, started through an emulator such as wine).  The leagues: the
sample of examples/ from its CSV files with an accented name, and the same
league built by the reference (build --encoding windows-1252, the
exporter's own writers), read from its data files with that set.  Each build writes
into a folder of its own; both must exit 0 and write the same bytes.

Usage: compare_workbooks.py REFERENCE -- CANDIDATE...
CANDIDATE is the candidate's command line, e.g. wine tarnwick-inspect.exe.
Exit status 0 when every league agrees, 1 otherwise.
"""

import csv
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(os.path.dirname(os.path.dirname(HERE)), "examples")


def accented_league(folder):
    shutil.copytree(EXAMPLES, folder)
    path = os.path.join(folder, "player.csv")
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    rows[0][0], rows[0][1] = "Müller", "0123"
    with open(path, "w", newline="", encoding="utf-8") as f:
        csv.writer(f, quoting=csv.QUOTE_ALL, lineterminator="\n").writerows(rows)


def workbook(command, league, out, options):
    result = subprocess.run(command + ["workbook"] + options + [league, "-o", out],
                            capture_output=True)
    if result.returncode != 0:
        print("%s: exit %d: %s" % (" ".join(command), result.returncode,
                                   result.stderr.decode(errors="replace")))
        return None
    with open(out, "rb") as f:
        return f.read()


def main():
    args = sys.argv[1:]
    if len(args) < 3 or args[1] != "--":
        print(__doc__, file=sys.stderr)
        return 2
    reference, candidate = [args[0]], args[2:]
    scratch = tempfile.mkdtemp(prefix="compare-workbooks-")
    failed = False
    try:
        csv_league = os.path.join(scratch, "csv")
        accented_league(csv_league)
        data_league = os.path.join(scratch, "data")
        accented_league(data_league)
        subprocess.run(reference + ["build", "--encoding", "windows-1252", data_league],
                       check=True, capture_output=True)
        for name, league, options in (("CSV files", csv_league, []),
                                      ("data files", data_league, ["--encoding", "windows-1252"])):
            want = workbook(reference, league, os.path.join(scratch, name + "-reference.xlsx"),
                            options)
            got = workbook(candidate, league, os.path.join(scratch, name + "-candidate.xlsx"),
                           options)
            if want is None or got is None:
                print("%s: a build failed" % name)
                failed = True
            elif want != got:
                print("%s: the workbooks differ" % name)
                failed = True
            else:
                print("%s: the same %d bytes" % (name, len(want)))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
