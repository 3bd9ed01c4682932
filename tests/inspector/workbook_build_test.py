#!/usr/bin/env python3
"""`tarnwick-inspect build league.xlsx` run for real in fresh scratch folders:
a workbook read back by its sheets' header rows into the data files that the
same league as CSV gives, byte for byte.

  openpyxl  a workbook written by openpyxl (Debian's python3-openpyxl) with
            the cells of the sample's CSV files (numbers as numbers, the rest
            shared strings) builds the CSV's data files and says what the CSV
            build says; so does one with inline strings, numbers stored as
            text, a moved column, an extra column and an extra sheet, and a
            folder holding that workbook alone.
  cells     a date, a boolean and an error cell stop the build at their cell
            (league.xlsx:players!E12) naming the player's column; a formula
            is a warning and its cached value is built; an editor finding is
            said at its cell, below cells with line breaks too, which stop
            at theirs; a header row that lacks a column stops.
  hostile   files that are not a workbook of this shape end with one message
            each, exit 1 and write nothing: .xls, .ods, a password, a broken
            or cut file, no teams sheet, a zip bomb (2 GB of spaces inflated
            from a few MB), a billion laughs, elements nested too deep, too
            many rows.
  calc      the workbook that `workbook` writes, a cell edited, saved as
            .xlsx by LibreOffice Calc headless, builds the data files of the
            league with that one cell changed.
  ours      the workbook that `workbook` writes builds the data files it was
            written from.
  import    the editor's import of a workbook (its players sheet, as an
            imported CSV is read): a preview at the sheet's rows that changes
            nothing, applied as one undo step; a cell with a line break and
            a date stop it at their rows.
  check     `check league.xlsx` says what check of the CSV folder says, each
            place that of its cell, with its exit status, and writes
            nothing; a value the editor's checks refuse is a stop at its
            cell and ends 1.  `normalize league.xlsx OUT` writes the CSV's
            strict player.csv and team.csv in OUT, and nothing for a
            workbook with a boolean cell.

Usage: workbook_build_test.py TARNWICK_INSPECT TARNWICK_EXPORT EXAMPLES SCENARIO [-- EMULATOR...]
The emulator's command, when given, runs the tools (the Windows build's
under wine).
Exit status 0 when all holds, 1 when something does not, 77 (skipped) when
openpyxl (or, for calc, soffice) is missing.
"""

import base64
import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.error
import urllib.request
import zipfile

SKIP = 77

try:
    import openpyxl
except ImportError:
    print("openpyxl is missing: skipped")
    sys.exit(SKIP)


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


EMULATOR = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []


def run(args, cwd=None):
    return subprocess.run(EMULATOR + args, cwd=cwd, capture_output=True, text=True, timeout=600)


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return [row for row in csv.reader(f)]


def header_of(inspect, command, path):
    out = run([inspect, command, "--header", path]).stdout
    return next(csv.reader(io.StringIO(out)))


def data_files(folder):
    """The data files of a folder, by name: their bytes."""
    return {name: open(os.path.join(folder, name), "rb").read()
            for name in sorted(os.listdir(folder))
            if name.endswith(".DAT") or name.endswith(".dat")}


def number_of(text):
    """The number a cell holds for text when the reader gives text back as
    it is (its shortest form), else None: the text goes in as a string."""
    if not re.fullmatch(r"-?(0|[1-9][0-9]*)(\.[0-9]*[1-9])?", text):
        return None
    return float(text) if "." in text else int(text)


class League:
    """The sample league copied into a folder and built from its CSV."""

    def __init__(self, inspect, examples, scratch):
        self.folder = os.path.join(scratch, "csv")
        shutil.copytree(examples, self.folder)
        self.build = run([inspect, "build", self.folder])
        check(self.build.returncode == 0, "the CSV build failed: " + self.build.stdout)
        self.files = data_files(self.folder)
        self.players = read_csv(os.path.join(self.folder, "player.csv"))
        self.teams = read_csv(os.path.join(self.folder, "team.csv"))
        self.player_header = header_of(inspect, "players", os.path.join(self.folder,
                                                                        "tarnwickplyr.dat"))
        self.team_header = header_of(inspect, "team", os.path.join(self.folder, "LAA.DAT"))


def write_sheet(ws, header, rows, as_text=(), order=None):
    order = order or list(range(len(header)))
    ws.append([header[k] for k in order])
    for row in rows:
        cells = []
        for k in order:
            value = number_of(row[k]) if header[k] not in as_text else None
            cells.append(value if value is not None else (row[k] if row[k] != "" else None))
        ws.append(cells)


def write_workbook(path, league, as_text=(), order=None, extra_sheet=False, extra_column=False):
    wb = openpyxl.Workbook()
    if extra_sheet:
        wb.active.title = "notes"
        wb.active.append(["not a sheet of the league"])
        players = wb.create_sheet("players")
    else:
        players = wb.active
        players.title = "players"
    write_sheet(players, league.player_header, league.players, as_text, order)
    if extra_column:
        players.cell(row=1, column=len(league.player_header) + 1, value="remarks")
        players.cell(row=3, column=len(league.player_header) + 1, value="a note")
    write_sheet(wb.create_sheet("teams"), league.team_header, league.teams)
    wb.save(path)


def rewrite_part(path, part, change):
    """The zip at path with part's text passed through change."""
    with zipfile.ZipFile(path) as z:
        items = [(info, z.read(info.filename)) for info in z.infolist()]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for info, data in items:
            if info.filename == part:
                data = change(data.decode("utf-8")).encode("utf-8")
            z.writestr(info.filename, data)


def set_cell(path, part, ref, xml):
    """Cell ref of part replaced by xml (a whole <c> element)."""
    def change(text):
        pattern = r'<c r="%s"(?: [^>]*)?(?:/>|>.*?</c>)' % ref
        check(re.search(pattern, text), "no cell %s in %s" % (ref, part))
        return re.sub(pattern, lambda m: xml, text, count=1)
    rewrite_part(path, part, change)


def build_workbook(inspect, folder, target):
    return run([inspect, "build", target], cwd=folder)


def scenario_openpyxl(inspect, export, examples, scratch):
    league = League(inspect, examples, scratch)
    plain = os.path.join(scratch, "plain")
    os.mkdir(plain)
    write_workbook(os.path.join(plain, "league.xlsx"), league)
    built = build_workbook(inspect, plain, "league.xlsx")
    check(built.returncode == 0, "build league.xlsx: " + built.stdout + built.stderr)
    check(data_files(plain) == league.files, "the workbook's data files differ from the CSV's")
    # What the CSV build says, each place that of its cell's row.
    said = re.sub(r"^(player|team)\.csv:(\d+):",
                  lambda m: "league.xlsx:%ss!%d:" % (m.group(1), int(m.group(2)) + 1),
                  league.build.stdout, flags=re.M)
    check(built.stdout == said, "build says otherwise:\n" + built.stdout)
    check(built.stderr == "", "build league.xlsx: " + built.stderr)

    # Inline strings, numbers stored as text, a moved column, an extra column
    # and an extra sheet; the folder holds the workbook alone.
    mixed = os.path.join(scratch, "mixed")
    os.mkdir(mixed)
    workbook = os.path.join(mixed, "Saison Müller 2027.xlsx")
    order = list(range(len(league.player_header)))
    order.insert(0, order.pop(5))
    write_workbook(workbook, league, as_text=("player_id", "power"), order=order,
                   extra_sheet=True, extra_column=True)
    # The first player's last name as an inline string, in rich text runs.
    name = league.players[0][0]
    set_cell(workbook, "xl/worksheets/sheet2.xml", "B2",
             '<c r="B2" t="inlineStr"><is><r><t>%s</t></r><r><t>%s</t></r></is></c>'
             % (name[:3], name[3:]))
    built = build_workbook(inspect, mixed, ".")
    check(built.returncode == 0, "build . of a workbook: " + built.stdout + built.stderr)
    check(data_files(mixed) == league.files, "the mixed workbook's data files differ")
    check("remarks" in built.stdout and "warning" in built.stdout,
          "the extra column is not named: " + built.stdout)


def sample_workbook(inspect, examples, scratch, name="league"):
    league = League(inspect, examples, scratch)
    folder = os.path.join(scratch, name)
    os.mkdir(folder)
    write_workbook(os.path.join(folder, "league.xlsx"), league)
    return league, folder, os.path.join(folder, "league.xlsx")


def column_letter(index):
    letters = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        letters = chr(65 + rest) + letters
    return letters


def scenario_cells(inspect, export, examples, scratch):
    league, folder, workbook = sample_workbook(inspect, examples, scratch)
    players = "xl/worksheets/sheet1.xml"
    power = league.player_header.index("power")
    p = column_letter(power)
    # One cell of each kind no column holds, a formula whose cached value is
    # the value typed, and a number whose format has date letters only in
    # quotes, escaped or in brackets.
    with zipfile.ZipFile(workbook) as z:
        styles = z.read("xl/styles.xml").decode()
    rewrite_part(workbook, "xl/styles.xml", lambda t: re.sub(
        r'<cellXfs count="(\d+)">(.*?)</cellXfs>',
        lambda m: '<cellXfs count="%d">%s<xf numFmtId="164" applyNumberFormat="1"/>'
        '<xf numFmtId="165" applyNumberFormat="1"/></cellXfs>'
        % (int(m.group(1)) + 2, m.group(2)), t.replace(
            "<fonts", '<numFmts count="2"><numFmt numFmtId="164" '
            'formatCode="[Red]&quot;day &quot;dd/mm/yyyy"/><numFmt numFmtId="165" '
            'formatCode="0&quot; days&quot;\\h;[Red]\\-0"/></numFmts><fonts', 1)))
    date_style = len(re.findall(r"<xf ", re.search(r"<cellXfs.*?</cellXfs>", styles).group(0)))
    set_cell(workbook, players, "%s12" % p, '<c r="%s12" s="%d"><v>45000</v></c>' % (p, date_style))
    set_cell(workbook, players, "%s13" % p, '<c r="%s13" t="b"><v>1</v></c>' % p)
    set_cell(workbook, players, "%s14" % p, '<c r="%s14" t="e"><v>#N/A</v></c>' % p)
    set_cell(workbook, players, "%s15" % p,
             '<c r="%s15"><f>%s+0</f><v>%s</v></c>' % (p, league.players[13][power],
                                                      league.players[13][power]))
    set_cell(workbook, players, "%s16" % p, '<c r="%s16" s="%d"><v>%s</v></c>'
             % (p, date_style + 1, league.players[14][power]))
    built = build_workbook(inspect, folder, "league.xlsx")
    check(built.returncode == 1, "a date cell did not stop the build")
    check("players!%s16" % p not in built.stdout, "a number taken for a date:\n" + built.stdout)
    lines = built.stdout.splitlines()
    for row, what in ((12, "stop: a date"), (13, "stop: a boolean"), (14, "stop: an error"),
                      (15, "warning: a formula")):
        place = "league.xlsx:players!%s%d: %s" % (p, row, what)
        check(any(line.startswith(place) and line.endswith("(power)") for line in lines),
              "no %r in:\n%s" % (place, built.stdout))
    check(data_files(folder) == {}, "a stopped build wrote data files")

    # A value the editor's checks refuse, said at its cell.
    league, folder, workbook = sample_workbook(inspect, examples, os.path.join(scratch, "b"))
    os.makedirs(folder, exist_ok=True)
    set_cell(workbook, players, "%s7" % p, '<c r="%s7"><v>1000</v></c>' % p)
    # Line breaks above it (CR LF, LF, and one more row down) stop the build
    # at their cells and leave every place below them at its row.
    set_cell(workbook, players, "B3",
             '<c r="B3" t="inlineStr"><is><t>A&#13;&#10;b&#10;c</t></is></c>')
    set_cell(workbook, players, "B5", '<c r="B5" t="inlineStr"><is><t>d&#10;e</t></is></c>')
    set_cell(workbook, players, "%s9" % p, '<c r="%s9" t="b"><v>1</v></c>' % p)
    built = build_workbook(inspect, folder, "league.xlsx")
    check(re.search(r"^league\.xlsx:players!%s7: stop: .*power \"1000\"" % p, built.stdout, re.M),
          "the refused value is not said at its cell:\n" + built.stdout)
    for cell, what in (("B3", "a line break"), ("B5", "a line break"), (p + "9", "a boolean")):
        check(re.search(r"^league\.xlsx:players!%s: stop: %s" % (cell, what), built.stdout, re.M),
              "%s of %s is not said at its cell:\n%s" % (what, cell, built.stdout))
    set_cell(workbook, players, "B3", '<c r="B3" t="inlineStr"><is><t>A</t></is></c>')
    set_cell(workbook, players, "B5", '<c r="B5" t="inlineStr"><is><t>d</t></is></c>')
    set_cell(workbook, players, "%s9" % p, '<c r="%s9"><v>1</v></c>' % p)

    # A header row without a column stops, by the CSV's rule.
    set_cell(workbook, players, "%s1" % p, '<c r="%s1" t="inlineStr"><is><t>powr</t></is></c>' % p)
    built = build_workbook(inspect, folder, "league.xlsx")
    check(built.returncode == 1 and "power" in built.stdout and "powr" in built.stdout,
          "a missing column is not said:\n" + built.stdout)


def scenario_check(inspect, export, examples, scratch):
    league, folder, workbook = sample_workbook(inspect, examples, scratch)
    csv_check = run([inspect, "check", league.folder])
    checked = run([inspect, "check", "league.xlsx"], cwd=folder)
    said = re.sub(r"^(player|team)\.csv:(\d+):",
                  lambda m: "league.xlsx:%ss!%d:" % (m.group(1), int(m.group(2)) + 1),
                  csv_check.stdout, flags=re.M)
    check(checked.stdout == said, "check league.xlsx says otherwise:\n" + checked.stdout)
    check(checked.returncode == csv_check.returncode and checked.stderr == "",
          "check league.xlsx ends %d: %s" % (checked.returncode, checked.stderr))
    check(os.listdir(folder) == ["league.xlsx"], "check wrote: %s" % os.listdir(folder))

    out = os.path.join(scratch, "out")
    os.mkdir(out)
    normalized = run([inspect, "normalize", workbook, out])
    check(normalized.returncode == 0 and normalized.stderr == "",
          "normalize league.xlsx: " + normalized.stdout + normalized.stderr)
    for name in ("player.csv", "team.csv"):
        check(open(os.path.join(out, name), "rb").read() ==
              open(os.path.join(league.folder, name), "rb").read(),
              "normalize league.xlsx wrote another " + name)
        os.remove(os.path.join(out, name))

    power = column_letter(league.player_header.index("power"))
    set_cell(workbook, "xl/worksheets/sheet1.xml", "%s7" % power,
             '<c r="%s7"><v>1000</v></c>' % power)
    checked = run([inspect, "check", workbook])
    check(checked.returncode == 1 and
          re.search(r"^league\.xlsx:players!%s7: stop: .*power \"1000\"" % power,
                    checked.stdout, re.M), "the refused value is not a stop:\n" + checked.stdout)
    check(os.listdir(folder) == ["league.xlsx"], "check wrote: %s" % os.listdir(folder))

    set_cell(workbook, "xl/worksheets/sheet1.xml", "%s9" % power,
             '<c r="%s9" t="b"><v>1</v></c>' % power)
    normalized = run([inspect, "normalize", workbook, out])
    check(normalized.returncode == 1 and os.listdir(out) == [] and
          "league.xlsx:players!%s9: stop: a boolean" % power in normalized.stdout,
          "a boolean cell is normalized: " + normalized.stdout + normalized.stderr)


class Editor:
    """`tarnwick-inspect edit` on a folder, and its API."""

    def __init__(self, inspect, folder):
        self.process = subprocess.Popen(EMULATOR + [inspect, "edit", folder, "--port", "0",
                                                    "--no-browser"],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        address = self.process.stdout.readline().decode().strip()
        match = re.fullmatch(r"(http://127\.0\.0\.1:\d+)/\?token=([0-9a-f]{32})", address)
        if not match:
            self.process.kill()
            raise Failure("the editor's first line is no address: %r" % address)
        self.origin, self.token = match.groups()

    def request(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.origin + path, data=data, method=method,
                                         headers={"X-Tarnwick-Token": self.token,
                                                  "Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=60) as answer:
                return answer.status, json.loads(answer.read() or b"null")
        except urllib.error.HTTPError as error:
            return error.code, json.loads(error.read() or b"null")

    def stop(self):
        try:
            self.request("POST", "/api/quit")
            self.process.wait(timeout=10)
        except Exception:
            self.process.kill()
            self.process.wait()


def scenario_import(inspect, export, examples, scratch):
    league = League(inspect, examples, scratch)
    first = league.players[0]
    header = league.player_header
    id_at, name_at = header.index("player_id"), header.index("first_name")
    updates = os.path.join(scratch, "updates.xlsx")
    wb = openpyxl.Workbook()
    wb.active.title = "players"
    # Rows 1 and 2 empty: the header row is found where it is, and said by
    # its row.
    wb.active.append([])
    wb.active.append([])
    wb.active.append(["First_Name", "player_id", "remarks"])
    wb.active.append(["Ulla", int(first[id_at]), "a note"])
    wb.create_sheet("teams")
    wb.save(updates)
    editor = Editor(inspect, league.folder)
    try:
        body = {"file": base64.b64encode(open(updates, "rb").read()).decode(), "apply": False}
        status, answer = editor.request("POST", "/api/import", body)
        check(status == 200, "the workbook's preview: %d %r" % (status, answer))
        cells = [(u["line"], c["column"], c["before"], c["after"])
                 for u in answer["updated"] for c in u["cells"]]
        check(cells == [(4, "first_name", first[name_at], "Ulla")],
              "the preview is not first_name %s -> Ulla at row 4: %r" % (first[name_at], cells))
        check(any(p.startswith("row 3: ") and "remarks" in p for p in answer["problems"]),
              "the column not read is not said at the header's row: %r" % answer["problems"])
        status, shown = editor.request("GET", "/api/league")
        check(shown["players"][0]["first_name"] == first[name_at] and shown["undo"] == 0,
              "the preview changed the league")
        body["apply"] = True
        status, shown = editor.request("POST", "/api/import", body)
        check(status == 200 and shown["players"][0]["first_name"] == "Ulla" and
              shown["undo"] == 1, "the workbook is not applied as one step: %d" % status)
        editor.request("POST", "/api/undo", {})
        status, shown = editor.request("GET", "/api/league")
        check(shown["players"][0]["first_name"] == first[name_at] and shown["undo"] == 0,
              "one undo left the import")

        # A line break below the header and a date: the file changes nothing.
        ws = wb.active
        ws.cell(row=4, column=1, value="Ul\nla")
        ws.cell(row=5, column=2, value=int(league.players[1][id_at]))
        ws.cell(row=5, column=3, value="x")
        ws.cell(row=3, column=4, value="power")
        ws.cell(row=6, column=2, value=int(league.players[2][id_at]))
        ws.cell(row=6, column=4, value=__import__("datetime").date(2027, 1, 2))
        wb.save(updates)
        body = {"file": base64.b64encode(open(updates, "rb").read()).decode(), "apply": False}
        status, answer = editor.request("POST", "/api/import", body)
        problems = answer.get("problems", [])
        check(status == 200 and any(p.startswith("row 6: a date in players!D6 (power)")
                                    for p in problems) and
              any(p.startswith("row 4: a line break") for p in problems),
              "the date and the line break are not said at their rows: %d %r" % (status, answer))
        body["apply"] = True
        status, answer = editor.request("POST", "/api/import", body)
        check(status == 422, "a workbook with a date was applied: %d" % status)
        # No workbook at all: one message.
        body = {"file": base64.b64encode(b"PK\x03\x04 cut").decode(), "apply": False}
        status, answer = editor.request("POST", "/api/import", body)
        check(status == 422 and "not a workbook" in json.dumps(answer),
              "a broken workbook is not refused: %d %r" % (status, answer))
    finally:
        editor.stop()


# The parts of a workbook that the reader needs, for the hostile files.
WORKBOOK = ('<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/'
            'spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/'
            'officeDocument/2006/relationships"><sheets><sheet name="players" sheetId="1" '
            'r:id="rId1"/><sheet name="%s" sheetId="2" r:id="rId2"/></sheets></workbook>')
RELS = ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/'
        '2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/'
        'officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
        '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
        'relationships/worksheet" Target="worksheets/sheet2.xml"/></Relationships>')
SHEET = ('<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/'
         'spreadsheetml/2006/main"><sheetData>%s</sheetData></worksheet>')


STRINGS_REL = ('<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/'
               '2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>')


def hostile_zip(path, players=SHEET % "", teams="teams", strings=None):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("xl/workbook.xml", WORKBOOK % teams)
        if strings is None:
            z.writestr("xl/_rels/workbook.xml.rels", RELS)
        else:
            z.writestr("xl/_rels/workbook.xml.rels",
                       RELS.replace("</Relationships>", STRINGS_REL))
            z.writestr("xl/sharedStrings.xml", '<sst xmlns="http://schemas.openxmlformats.org/'
                       'spreadsheetml/2006/main">%s</sst>' % strings)
        if isinstance(players, str):
            z.writestr("xl/worksheets/sheet1.xml", players)
        else:
            players(z)
        z.writestr("xl/worksheets/sheet2.xml", SHEET % "")


def zip_bomb(z):
    """A players sheet of 2 GB of spaces, deflated as it is written."""
    info = zipfile.ZipInfo("xl/worksheets/sheet1.xml")
    info.compress_type = zipfile.ZIP_DEFLATED
    with z.open(info, "w", force_zip64=True) as part:
        start, end = SHEET.split("%s")
        part.write(start.encode())
        block = b" " * (1 << 24)
        for _ in range(128):
            part.write(block)
        part.write(end.encode())


def scenario_hostile(inspect, export, examples, scratch):
    laughs = ('<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol">' +
              "".join('<!ENTITY lol%d "%s">' % (k, ("&lol%s;" % (k - 1 if k > 1 else "")) * 10)
                      for k in range(1, 10)) +
              ']><worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&lol9;</t>'
              '</is></c></row></sheetData></worksheet>')
    deep = SHEET % ('<row r="1"><c r="A1">' + "<x>" * 200 + "</x>" * 200 + "</c></row>")
    rows = SHEET % '<row r="100001"><c r="A100001"><v>1</v></c></row>'
    # One shared string of 1 MB in 100 cells: 100 MB of text from a small part.
    shared = SHEET % "".join('<row r="%d"><c r="A%d" t="s"><v>0</v></c></row>' % (r, r)
                             for r in range(1, 101))
    cases = [
        ("xls", lambda p: open(p, "wb").write(bytes.fromhex("D0CF11E0A1B11AE1") + b"\0" * 600),
         "an .xls workbook"),
        ("password", lambda p: open(p, "wb").write(bytes.fromhex("D0CF11E0A1B11AE1") +
                                                   b"\0" * 600 + "EncryptedPackage"
                                                   .encode("utf-16-le") + b"\0" * 100),
         "protected by a password"),
        ("ods", lambda p: zipfile.ZipFile(p, "w").writestr(
            "mimetype", "application/vnd.oasis.opendocument.spreadsheet"), "OpenDocument"),
        ("text", lambda p: open(p, "w").write("last_name,first_name\n"), "not a zip archive"),
        ("cut", lambda p: (hostile_zip(p), open(p, "r+b").truncate(os.path.getsize(p) // 2)),
         "not a workbook that can be read"),
        ("bad xml", lambda p: hostile_zip(p, SHEET % "<row>"), "cannot be read"),
        ("no teams", lambda p: hostile_zip(p, teams="Teams 2027"), "no sheet named 'teams'"),
        ("bomb", lambda p: hostile_zip(p, zip_bomb), "bytes once inflated"),
        ("laughs", lambda p: hostile_zip(p, laughs), "declares a DTD or entities"),
        ("deep", lambda p: hostile_zip(p, deep), "elements one inside another"),
        ("rows", lambda p: hostile_zip(p, rows), "more than 100000 rows"),
        ("shared", lambda p: hostile_zip(p, shared, strings="<si><t>%s</t></si>" % ("x" * 10**6)),
         "bytes of cell text"),
    ]
    for name, make, said in cases:
        folder = os.path.join(scratch, name)
        os.mkdir(folder)
        path = os.path.join(folder, "league.xlsx")
        make(path)
        built = build_workbook(inspect, folder, "league.xlsx")
        check(built.returncode == 1, "%s: exit %d" % (name, built.returncode))
        check(built.stderr.count("\n") == 1 and said in built.stderr
              and built.stderr.startswith("tarnwick-inspect: league.xlsx: "),
              "%s: said %r" % (name, built.stderr))
        check(sorted(os.listdir(folder)) == ["league.xlsx"], "%s: wrote %s" %
              (name, os.listdir(folder)))


def scenario_ours(inspect, export, examples, scratch):
    league = League(inspect, examples, scratch)
    check(run([inspect, "workbook", league.folder]).returncode == 0, "workbook failed")
    folder = os.path.join(scratch, "ours")
    os.mkdir(folder)
    shutil.copy(os.path.join(league.folder, "league.xlsx"), folder)
    built = build_workbook(inspect, folder, "league.xlsx")
    check(built.returncode == 0, "build: " + built.stdout + built.stderr)
    check(data_files(folder) == league.files, "our workbook gives other data files")


def scenario_calc(inspect, export, examples, scratch):
    soffice = shutil.which("soffice")
    if soffice is None:
        print("soffice is missing: skipped")
        sys.exit(SKIP)
    league = League(inspect, examples, scratch)
    check(run([inspect, "workbook", league.folder]).returncode == 0, "workbook failed")
    # The edit: the first player's power, in the workbook and in the CSV.
    edited = os.path.join(scratch, "edited")
    os.mkdir(edited)
    wb = openpyxl.load_workbook(os.path.join(league.folder, "league.xlsx"))
    power = league.player_header.index("power")
    old = wb["players"].cell(row=2, column=power + 1).value
    new = 77 if str(old) != "77" else 78
    wb["players"].cell(row=2, column=power + 1).value = new
    wb.save(os.path.join(edited, "typed.xlsx"))
    home = os.path.join(scratch, "home")
    os.mkdir(home)
    out = os.path.join(scratch, "calc")
    result = subprocess.run([soffice, "--headless", "--norestore", "--convert-to",
                             "xlsx:Calc MS Excel 2007 XML", "--outdir", out,
                             os.path.join(edited, "typed.xlsx")],
                            env=dict(os.environ, HOME=home), capture_output=True, text=True,
                            timeout=240)
    check(result.returncode == 0, "soffice: " + result.stderr)
    folder = os.path.join(scratch, "from-calc")
    os.mkdir(folder)
    shutil.copy(os.path.join(out, "typed.xlsx"), os.path.join(folder, "league.xlsx"))
    built = build_workbook(inspect, folder, "league.xlsx")
    check(built.returncode == 0, "build of Calc's workbook: " + built.stdout + built.stderr)
    # The same league as CSV with the one cell edited.
    csv_folder = os.path.join(scratch, "csv-edited")
    os.mkdir(csv_folder)
    shutil.copy(os.path.join(league.folder, "team.csv"), csv_folder)
    rows = league.players
    rows[0][power] = str(new)
    with open(os.path.join(csv_folder, "player.csv"), "w", newline="") as f:
        csv.writer(f, quoting=csv.QUOTE_ALL, lineterminator="\n").writerows(rows)
    check(run([inspect, "build", csv_folder]).returncode == 0, "the edited CSV did not build")
    check(data_files(folder) == data_files(csv_folder),
          "Calc's workbook gives other data files than the edited CSV")
    check(data_files(folder) != league.files, "the edit is not in the data files")


SCENARIOS = {"openpyxl": scenario_openpyxl, "cells": scenario_cells, "hostile": scenario_hostile,
             "calc": scenario_calc, "ours": scenario_ours, "check": scenario_check,
             "import": scenario_import}


def main():
    args = sys.argv[1:sys.argv.index("--")] if "--" in sys.argv else sys.argv[1:]
    if len(args) != 4 or args[3] not in SCENARIOS:
        print(__doc__, file=sys.stderr)
        return 2
    inspect, export, examples, name = args
    scratch = tempfile.mkdtemp(prefix="workbook-build-test-")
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
