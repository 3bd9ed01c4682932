#!/usr/bin/env python3
"""`tarnwick-inspect workbook` run for real in fresh scratch folders, its
workbook read back by openpyxl (Debian's python3-openpyxl, of the system's
Python) and, in one scenario, by LibreOffice Calc headless.

  sheets     the sample league from its CSV files: two sheets with the
             header rows of `players --header` and `team --header`, frozen;
             text cells as strings (an ID-like 0123 and a 12e3 kept as typed),
             numbers as numbers with their column's format; each column's
             validation and its rule as the header cell's comment; the same
             league gives the same bytes.
  force      an existing workbook is refused without --force and replaced
             with it; -o names another file; a name that is not .xlsx is
             refused, the league's files untouched.
  datafiles  the sample exported by tarnwick-export: the workbook of its data
             files holds the exported players and the teams as the workbook
             of its CSV files does, and says which it read.
  encoding   accented names: the data files in windows-1252 give them with
             --encoding windows-1252, and are refused without it and with
             utf-8; the UTF-8 CSV gives them as they are.
  calc       Calc opens the workbook and saves its players sheet as CSV with
             the values of player.csv, the ID-like and number-like names too.

Usage: workbook_test.py TARNWICK_INSPECT TARNWICK_EXPORT EXAMPLES SCENARIO
Exit status 0 when all holds, 1 when something does not, 77 (skipped) when
openpyxl (or, for calc, soffice) is missing.
"""

import csv
import hashlib
import io
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77

try:
    import openpyxl
except ImportError:
    print("openpyxl is missing: skipped")
    sys.exit(SKIP)

INT8 = (-128, 127)
INT16 = (-32768, 32767)
INT32 = (-2147483648, 2147483647)
TEAMS = ("LAA,HOU,OAK,TOR,ATL,MIL,STL,CHC,TBD,ARI,LAD,SFG,CLE,SEA,FLA,NYM,WSH,BAL,SDP,PHI,PIT,"
         "TEX,CIN,BOS,COL,KCR,DET,MIN,CHW,NYY")


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def expected_validation(sheet, name):
    """What the column table lets the game store as typed, per column:
    (type, low, high), ("list", words) or None."""
    text_widths = {"last_name": 19, "first_name": 11, "specific_name": 8, "extra_name": 17,
                   "text_a": 31, "text_b": 31}
    if name in text_widths:
        return ("textLength", None, text_widths[name])
    if name.startswith("unused_"):
        return None
    if sheet == "teams":
        if name == "team":
            return ("textLength", None, 31)
        if name.startswith("attribute_"):
            return ("whole",) + INT8
        return ("whole",) + INT32  # the roster slots
    if name == "team":
        return ("list", TEAMS + ",FA")
    if name in ("batting", "power", "speed", "fielding", "arm"):
        return ("whole", 50, 100)
    if name == "factor":
        return ("decimal", 0.5, 1.5)
    if name == "innings_pitched":
        return ("decimal", -32768 / 3, 32767 / 3)
    if name == "stamina":
        return ("whole", 40, 3276)
    if name == "export_flag":
        return ("whole", 0, 1)
    if name == "position":
        return ("whole", -127, 128)
    if name == "player_id":
        return ("whole",) + INT32
    if name.startswith("nibble_"):
        return ("whole", 0, 15)
    if name.startswith("skin_"):
        return ("whole", 0, 255)
    if name.startswith(("batting_stat_", "pitching_stat_")):
        return ("whole",) + INT16
    return ("whole",) + INT8


REAL_COLUMNS = ("factor", "innings_pitched")


def run(args, cwd=None):
    return subprocess.run(args, cwd=cwd, capture_output=True, text=True)


def header_of(inspect, command, path):
    """The header row that players --header or team --header prints."""
    out = run([inspect, command, "--header", path]).stdout
    return next(csv.reader(io.StringIO(out)))


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return [row for row in csv.reader(f)]


def values(ws):
    return [[c.value for c in row] for row in ws.iter_rows(min_row=2)]


def same_cell(name, typed, cell):
    """A workbook cell against the text of the CSV it came from."""
    if typed == "":
        return cell is None or cell == ""
    if isinstance(cell, str):
        return cell == typed
    return float(typed) == float(cell)


def number_like_names(league):
    """An ID-like text and a number-like text in the name columns of the
    first player; the rows of player.csv."""
    rows = read_csv(os.path.join(league, "player.csv"))
    rows[0][0], rows[0][3] = "0123", "12e3"
    with open(os.path.join(league, "player.csv"), "w", newline="", encoding="utf-8") as f:
        csv.writer(f, quoting=csv.QUOTE_ALL, lineterminator="\n").writerows(rows)
    return rows


def scenario_sheets(inspect, export, examples, scratch):
    league = os.path.join(scratch, "league")
    shutil.copytree(examples, league)
    rows = number_like_names(league)
    result = run([inspect, "workbook", league])
    check(result.returncode == 0, "workbook failed: " + result.stderr)
    book = os.path.join(league, "league.xlsx")
    first = open(book, "rb").read()
    wb = openpyxl.load_workbook(book)
    check(wb.sheetnames == ["players", "teams"], "sheets %s" % wb.sheetnames)
    exported = os.path.join(scratch, "exported")
    shutil.copytree(examples, exported)
    check(run([export], cwd=exported).returncode == 0, "tarnwick-export failed")
    headers = {"players": header_of(inspect, "players", os.path.join(exported, "tarnwickplyr.dat")),
               "teams": header_of(inspect, "team", exported)}
    for name, ws in (("players", wb["players"]), ("teams", wb["teams"])):
        header = headers[name]
        check([c.value for c in ws[1]] == header, name + ": header row")
        check(ws.freeze_panes == "A2", name + ": frozen at " + str(ws.freeze_panes))
        found = {}
        for dv in ws.data_validations.dataValidation:
            col = openpyxl.utils.cell.range_boundaries(str(dv.sqref))[0] - 1
            check(str(dv.sqref).endswith("2:" + str(dv.sqref).split(":")[1]) and
                  str(dv.sqref).split(":")[1].endswith("1048576"),
                  "%s: validation over %s" % (name, dv.sqref))
            if dv.type == "list":
                found[header[col]] = ("list", dv.formula1.strip('"'))
            else:
                low = float(dv.formula1) if dv.formula2 is not None else None
                high = float(dv.formula2 if dv.formula2 is not None else dv.formula1)
                found[header[col]] = (dv.type, low, high)
            check(dv.error == ws.cell(1, col + 1).comment.text.strip(),
                  "%s %s: the refusal says the column's rule" % (name, header[col]))
        for col, column in enumerate(header):
            want = expected_validation(name, column)
            got = found.get(column)
            if want is None or got is None or want[0] in ("list", "textLength"):
                check(got == want, "%s %s: validation %s, not %s" % (name, column, got, want))
            else:
                check(got[0] == want[0] and abs(got[1] - want[1]) < 1e-9 and
                      abs(got[2] - want[2]) < 1e-9,
                      "%s %s: validation %s, not %s" % (name, column, got, want))
            comment = ws.cell(1, col + 1).comment
            check(comment is not None and comment.text.strip() != "", column + ": no comment")
        check("hold it to 50 to 100" in wb["players"]["X1"].comment.text, "batting's rule")
    ws = wb["players"]
    check(ws["A2"].value == "0123" and ws["A2"].data_type == "s", "0123 kept as text")
    check(ws["D2"].value == "12e3" and ws["D2"].data_type == "s", "12e3 kept as text")
    header = headers["players"]
    for col, column in enumerate(header):
        cell = ws.cell(2, col + 1)
        kind = expected_validation("players", column)
        if kind is not None and kind[0] in ("whole", "decimal"):
            check(isinstance(cell.value, (int, float)), column + ": not a number")
            check(cell.number_format == ("0.00" if column in REAL_COLUMNS else "0"),
                  column + ": format " + cell.number_format)
        else:
            check(cell.number_format == "@", column + ": not formatted as text")
    for r, row in enumerate(rows):
        for col, typed in enumerate(row):
            check(same_cell(header[col], typed, ws.cell(r + 2, col + 1).value),
                  "players row %d %s: %r for %r" % (r + 1, header[col],
                                                    ws.cell(r + 2, col + 1).value, typed))
    check(ws.max_row == len(rows) + 1, "players: %d rows" % ws.max_row)
    # Sized to fit: each column at least as wide as its longest text.
    for col, column in enumerate(header):
        letter = openpyxl.utils.get_column_letter(col + 1)
        longest = max(len(str(ws.cell(r, col + 1).value or "")) for r in range(1, ws.max_row + 1))
        check(ws.column_dimensions[letter].width >= min(longest, 60),
              "%s: %s wide for %d characters" % (column, ws.column_dimensions[letter].width,
                                                 longest))
    # The same league gives the same bytes.
    check(run([inspect, "workbook", "--force", league]).returncode == 0, "second run")
    check(open(book, "rb").read() == first, "a second workbook of the same league differs")


def scenario_force(inspect, export, examples, scratch):
    league = os.path.join(scratch, "league")
    shutil.copytree(examples, league)
    book = os.path.join(league, "league.xlsx")
    with open(book, "wb") as f:
        f.write(b"kept")
    result = run([inspect, "workbook", league])
    check(result.returncode == 1, "an existing file was not refused")
    check(result.stderr == "tarnwick-inspect: %s: exists; give --force to write over it\n" % book,
          "refusal: " + result.stderr)
    check(open(book, "rb").read() == b"kept", "the existing file changed")
    result = run([inspect, "workbook", "--force", league])
    check(result.returncode == 0, "--force failed: " + result.stderr)
    check(openpyxl.load_workbook(book).sheetnames == ["players", "teams"], "not replaced")
    other = os.path.join(scratch, "other.xlsx")
    result = run([inspect, "workbook", league, "-o", other])
    check(result.returncode == 0 and os.path.exists(other), "-o: " + result.stderr)
    check(open(other, "rb").read() == open(book, "rb").read(), "-o wrote other bytes")
    before = open(os.path.join(league, "player.csv"), "rb").read()
    result = run([inspect, "workbook", "--force", "--output", os.path.join(league, "player.csv"),
                  league])
    check(result.returncode == 1 and "ends in .xlsx" in result.stderr,
          "a CSV name was not refused: " + result.stderr)
    check(open(os.path.join(league, "player.csv"), "rb").read() == before, "player.csv changed")
    check(sorted(os.listdir(league)) == sorted(os.listdir(examples) + ["league.xlsx"]),
          "left behind: %s" % os.listdir(league))
    empty = os.path.join(scratch, "empty")
    os.mkdir(empty)
    result = run([inspect, "workbook", empty])
    check(result.returncode == 1 and "holds neither data files nor" in result.stderr,
          "an empty folder: " + result.stderr)


def exported_league(export, examples, scratch, name, tweak=None):
    league = os.path.join(scratch, name)
    shutil.copytree(examples, league)
    if tweak:
        tweak(league)
    check(run([export], cwd=league).returncode == 0, "tarnwick-export failed")
    return league


def scenario_datafiles(inspect, export, examples, scratch):
    league = exported_league(export, examples, scratch, "league")
    from_data = run([inspect, "workbook", league, "-o", os.path.join(scratch, "data.xlsx")])
    check(from_data.stderr.endswith("written from the data files of %s\n" % league),
          "which: " + from_data.stderr)
    csv_only = os.path.join(scratch, "csv")
    shutil.copytree(examples, csv_only)
    from_csv = run([inspect, "workbook", csv_only, "-o", os.path.join(scratch, "csv.xlsx")])
    check(from_csv.stderr.endswith("written from the player.csv and team.csv of %s\n" % csv_only),
          "which: " + from_csv.stderr)
    data = openpyxl.load_workbook(os.path.join(scratch, "data.xlsx"))
    sheet = openpyxl.load_workbook(os.path.join(scratch, "csv.xlsx"))
    # A column that is not stored (unused_3) comes back empty.
    teams = values(sheet["teams"])
    for row in teams:
        row[3] = None
    check(values(data["teams"]) == teams, "the teams differ")
    # The data files hold the exported players on the teams, in team order.
    exported = [row for row in values(sheet["players"]) if row[5] != "FA" and row[61] != 0]
    order = TEAMS.split(",")
    exported.sort(key=lambda row: order.index(row[5]))
    got = values(data["players"])
    check(len(got) == len(exported), "%d players, not %d" % (len(got), len(exported)))
    innings = 53  # stored as whole thirds: compared as the game stores it
    for r, (a, b) in enumerate(zip(got, exported)):
        a[innings], b[innings] = (int(x[innings] * 3 + 0.5) for x in (a, b))
        check(a == b, "player %d: %r, not %r" % (r + 1, a, b))


def accented(league):
    path = os.path.join(league, "player.csv")
    rows = read_csv(path)
    rows[0][0], rows[0][1] = "Müller", "Zoë"
    with open(path, "w", newline="", encoding="utf-8") as f:
        csv.writer(f, quoting=csv.QUOTE_ALL, lineterminator="\n").writerows(rows)


def scenario_encoding(inspect, export, examples, scratch):
    league = os.path.join(scratch, "league")
    shutil.copytree(examples, league)
    accented(league)
    # The data files in windows-1252, as build writes them with --encoding.
    result = run([inspect, "build", "--encoding", "windows-1252", league])
    check(result.returncode == 0, "build: " + result.stderr)
    for options in ([], ["--encoding", "utf-8"]):
        result = run([inspect, "workbook"] + options + [league])
        check(result.returncode == 1 and
              "tarnwickplyr.dat:1: bytes that are not UTF-8: give --encoding" in result.stderr,
              "8-bit text with %s: %s" % (options, result.stderr))
    check(not os.path.exists(os.path.join(league, "league.xlsx")), "a workbook was written")
    result = run([inspect, "workbook", "--encoding", "windows-1252", league])
    check(result.returncode == 0, "--encoding: " + result.stderr)
    ws = openpyxl.load_workbook(os.path.join(league, "league.xlsx"))["players"]
    check((ws["A2"].value, ws["B2"].value) == ("Müller", "Zoë"),
          "names %r %r" % (ws["A2"].value, ws["B2"].value))
    csv_only = os.path.join(scratch, "csv")
    shutil.copytree(examples, csv_only)
    accented(csv_only)
    result = run([inspect, "workbook", "--encoding", "windows-1252", csv_only])
    check(result.returncode == 0, "CSV with --encoding: " + result.stderr)
    ws = openpyxl.load_workbook(os.path.join(csv_only, "league.xlsx"))["players"]
    check(ws["A2"].value == "Müller", "CSV name %r" % ws["A2"].value)


def scenario_calc(inspect, export, examples, scratch):
    soffice = shutil.which("soffice")
    if soffice is None:
        print("soffice is missing: skipped")
        sys.exit(SKIP)
    league = os.path.join(scratch, "league")
    shutil.copytree(examples, league)
    number_like_names(league)
    check(run([inspect, "workbook", league]).returncode == 0, "workbook failed")
    out = os.path.join(scratch, "out")
    home = os.path.join(scratch, "home")
    os.mkdir(home)
    result = subprocess.run([soffice, "--headless", "--norestore", "--convert-to",
                             'csv:Text - txt - csv (StarCalc):44,34,76,1', "--outdir", out,
                             os.path.join(league, "league.xlsx")],
                            env=dict(os.environ, HOME=home), capture_output=True, text=True,
                            timeout=240)
    check(result.returncode == 0, "soffice: " + result.stderr)
    saved = read_csv(os.path.join(out, "league.csv"))
    typed = read_csv(os.path.join(league, "player.csv"))
    header = saved[0]
    check(header[:2] == ["last_name", "first_name"] and len(header) == 63, "Calc's header row")
    check(len(saved) == len(typed) + 1, "Calc saved %d rows" % len(saved))
    for r, (got, want) in enumerate(zip(saved[1:], typed)):
        for col, (a, b) in enumerate(zip(got, want)):
            same = a == b or (a != "" and b != "" and
                              header[col] in REAL_COLUMNS and float(a) == float(b))
            check(same, "row %d %s: Calc saved %r for %r" % (r + 1, header[col], a, b))


def scenario_header(inspect, export, examples, scratch):
    """A header row whose columns cannot be told stops workbook as it stops
    build, in build's words, and nothing is written."""
    exported = exported_league(export, examples, scratch, "exported")
    names = header_of(inspect, "players", os.path.join(exported, "tarnwickplyr.dat"))
    rows = read_csv(os.path.join(examples, "player.csv"))
    speed = names.index("speed")
    cases = {
        # speed left out of the header row and of every row
        "missing": [names[:speed] + names[speed + 1:]] +
                   [row[:speed] + row[speed + 1:] for row in rows],
        # speed's field named as the column before it
        "twice": [names[:speed] + [names[speed - 1]] + names[speed + 1:]] + rows,
    }
    for case, table in cases.items():
        league = os.path.join(scratch, case)
        shutil.copytree(examples, league)
        with open(os.path.join(league, "player.csv"), "w", newline="", encoding="utf-8") as f:
            csv.writer(f, quoting=csv.QUOTE_ALL, lineterminator="\n").writerows(table)
        # build's findings name the file in the folder: "player.csv:1: stop: WHAT";
        # workbook says each problem as FILE:LINE: WHAT on standard error.
        built = run([inspect, "build", "--dry-run"], cwd=league)
        stops = [os.path.join(league, line.replace(": stop: ", ": ", 1))
                 for line in built.stdout.splitlines(keepends=True) if ": stop: " in line]
        check(built.returncode == 1 and stops, "%s: build did not stop: %s" % (case, built.stdout))
        result = run([inspect, "workbook", league])
        check(result.returncode == 1, "%s: workbook exited %d" % (case, result.returncode))
        check(result.stderr == "".join(stops),
              "%s: workbook said %r, build %r" % (case, result.stderr, stops))
        check(not os.path.exists(os.path.join(league, "league.xlsx")),
              "%s: a workbook was written" % case)


SCENARIOS = {"sheets": scenario_sheets, "force": scenario_force, "datafiles": scenario_datafiles,
             "encoding": scenario_encoding, "calc": scenario_calc, "header": scenario_header}


def main():
    if len(sys.argv) != 5 or sys.argv[4] not in SCENARIOS:
        print(__doc__, file=sys.stderr)
        return 2
    inspect, export, examples, name = sys.argv[1:]
    scratch = tempfile.mkdtemp(prefix="workbook-test-")
    try:
        SCENARIOS[name](os.path.abspath(inspect), os.path.abspath(export),
                        os.path.abspath(examples), scratch)
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
