#!/usr/bin/env python3
"""The league editor's files in a real browser: what comes in (an import
dropped or picked), what goes out (Save with the header row, Save As), a
save that meets a file changed on disk, and the room the players table
keeps.

Each scenario starts `tarnwick-inspect edit DIR --no-browser --port 0` on a
fresh copy of the sample league, opens its address in headless Chromium of
its own, goes through the page as a user would and ends with the page
having fetched nothing from another origin and thrown no script error.

  import    a CSV dropped on the page (a drop event whose DataTransfer holds
            a File) is previewed: the player updated with his cell old and
            new, the player added; Apply makes it one edit, which one Undo
            takes back.  A file picked with Import (the file input) shows
            its problems, and Cancel leaves the league.
  header    a league whose files have header rows is edited and saved: the
            files read back are the header rows and the rows, byte for byte;
            the Problems pane and the Export panel give one problem the same
            line of team.csv, the line on disk.
  saveas    Save As downloads player.csv and team.csv (Chromium's download
            folder), byte for byte what Save then writes, and writes nothing
            in the league's folder.
  conflict  a save meets player.csv changed on disk: the page names it and
            offers Download mine (the downloads), Keep mine (saved over it,
            the replaced file kept as .bak) and, the next time, Load the
            files again (theirs shown).
  drops     player.csv's header row has a column of the user's (notes): the
            Problems pane warns of it at load, the first Save asks before it
            drops it (Save and drop them, Save As), and saved so it is gone
            from the file, which player.csv.bak keeps as it was.
  layout    at 1280x720, after a save and an export, at least 12 players'
            rows are in sight, and still after an export whose preview
            lists every player changed (it scrolls in its own panel); the
            grid's tools are one line at 1280, 1400 and 1920 px wide, more
            rows in sight as the window grows; the problems pane folds to
            one line, stays folded through a reload of the page, and
            resizes by its handle; with no problem left it is one line.

Screenshots go to OUTDIR.

Usage: editor_files_test.py TARNWICK_INSPECT TARNWICK_EXPORT OUTDIR SCENARIO
Exit status 0 when all holds, 1 when something does not, 77 (skipped) when
Chromium, chromedriver or the Python selenium package is missing.
"""

import base64
import os
import shutil
import sys
import tempfile
import time

from browser_support import (SKIP, WAIT, ActionChains, Editor, Failure, Select, WebDriverException,
                             check, copy_league, end_clean, open_browser, skip_reason)


class Session:
    """One editor on a fresh copy of the sample league and the browser on
    its page, ready."""

    def __init__(self, inspect, out, scratch, name, tweak=None):
        self.out, self.name, self.scratch = out, name, scratch
        self.league = copy_league(scratch, "league")
        self.downloads = os.path.join(scratch, "downloads")
        os.mkdir(self.downloads)
        if tweak:
            tweak(self.league)
        self.editor = Editor(inspect, self.league, scratch)
        self.page = None
        status, self.data = self.editor.request("GET", "/api/league")
        check(status == 200, "GET /api/league answered %d" % status)
        self.page = open_browser(scratch)
        self.page.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                         {"behavior": "allow", "downloadPath": self.downloads})
        self.page.driver.get(self.editor.address)
        self.page.ready("the league loaded")

    def file(self, name):
        with open(os.path.join(self.league, name), "rb") as f:
            return f.read()

    def stop(self):
        if self.page:
            self.page.quit()
        self.editor.stop()


def header_of(data, table):
    return ",".join('"%s"' % c["name"] for c in data["columns"][table]).encode() + b"\n"


def wait_downloads(s, names):
    """The downloaded files, once every one of names is whole."""
    deadline = time.time() + WAIT
    while time.time() < deadline:
        present = os.listdir(s.downloads)
        if all(name in present for name in names) and \
                not [n for n in present if n.endswith(".crdownload")]:
            files = {}
            for name in names:
                with open(os.path.join(s.downloads, name), "rb") as f:
                    files[name] = f.read()
            return files
        time.sleep(0.05)
    raise Failure("the downloads %s never came whole: %s" % (names, os.listdir(s.downloads)))


def drop_file(page, name, data):
    """A real drop event on the page whose DataTransfer holds a File of data."""
    page.js("""
        const bytes = Uint8Array.from(atob(arguments[1]), (c) => c.charCodeAt(0));
        const dt = new DataTransfer();
        dt.items.add(new File([bytes], arguments[0], {type: 'text/csv'}));
        const target = document.getElementById('main');
        for (const type of ['dragenter', 'dragover', 'drop'])
            target.dispatchEvent(new DragEvent(type, {dataTransfer: dt, bubbles: true,
                                                      cancelable: true}));
    """, name, base64.b64encode(data).decode())


def scenario_import(s):
    page = s.page
    first = s.file("player.csv").split(b"\n")[0] + b"\n"
    changed = first.replace(b'"Ulel"', b'"Ulla"', 1)
    added = first.replace(b',"1","LAA"', b',"9001","FA"', 1)
    drop_file(page, "update.csv", changed + added)
    page.wait("return !document.getElementById('import-panel').hidden", "the import's preview")
    page.idle()
    cell = page.js("const c = document.querySelector("
                   "'#import-updated tr[data-index=\"0\"] .cell[data-column=\"first_name\"]');"
                   "return c && [c.querySelector('del').textContent, "
                   "c.querySelector('ins').textContent]")
    check(cell == ["Ulel", "Ulla"], "the preview does not show first_name Ulel -> Ulla: %r" % cell)
    check(page.js("return document.querySelectorAll('#import-added tbody tr').length") == 1,
          "the preview does not show one player added")
    check(page.js("return document.getElementById('import-panel').dataset.file") == "update.csv",
          "the preview does not name the file dropped")
    page.shot(os.path.join(s.out, "editor-import.png"))
    status, league = s.editor.request("GET", "/api/league")
    check(league["players"][0]["first_name"] == "Ulel" and len(league["players"]) == 756,
          "the preview changed the league")
    page.click("#import-apply")
    page.wait("return document.getElementById('import-panel').hidden", "the preview closed")
    check(page.cell(0, "first_name").text == "Ulla", "the import's update is not shown")
    page.js("const scroll = document.getElementById('player-scroll');"
            "scroll.scrollTop = scroll.scrollHeight")
    check(page.cell(756, "player_id").text == "9001", "the player added is not shown")
    check(page.js("return document.body.dataset.saved") == "false",
          "the league imported is shown as saved")
    page.click("#undo")
    page.wait("return document.body.dataset.saved === 'true'", "the import undone in one step")
    check(page.cell(0, "first_name").text == "Ulel", "one undo did not take the import back")
    status, league = s.editor.request("GET", "/api/league")
    check(len(league["players"]) == 756, "one undo left the player added")

    # The picker: a file with problems, previewed and cancelled.
    picked = os.path.join(s.scratch, "picked.csv")
    with open(picked, "wb") as f:
        f.write(b"player_id,batting\nabc,50\n1,70\n")
    page.js("document.getElementById('import-file').hidden = false")
    page.find("#import-file").send_keys(picked)
    page.wait("return !document.getElementById('import-panel').hidden", "the picked file's preview")
    page.idle()
    problems = page.js("return [...document.querySelectorAll('#import-problems li')]"
                       ".map((li) => li.textContent)")
    check(problems == ['picked.csv: line 2: player_id "abc" is no player\'s ID: the row is left out'],
          "the picked file's problems are not listed: %r" % problems)
    page.click("#import-cancel")
    status, league = s.editor.request("GET", "/api/league")
    check(league["players"][0]["batting"] != "70" and league["undo"] == 0,
          "a cancelled import changed the league")


def add_headers(data):
    def tweak(folder):
        for name, table in (("player.csv", "player"), ("team.csv", "team")):
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                rows = f.read()
            with open(path, "wb") as f:
                f.write(header_of(data, table) + rows)
    return tweak


def add_notes(data):
    """player.csv with its header row and a column of the user's, notes."""
    def tweak(folder):
        path = os.path.join(folder, "player.csv")
        with open(path, "rb") as f:
            rows = f.read().splitlines()
        with open(path, "wb") as f:
            f.write(header_of(data, "player").rstrip(b"\n") + b',"notes"\n' +
                    b"".join(row + b',"fast"\n' for row in rows))
    return tweak


def scenario_header(s):
    page = s.page
    original = {name: s.file(name) for name in ("player.csv", "team.csv")}
    page.edit_cell(0, "first_name", "Ulla")
    page.click("#save")
    page.wait("return document.body.dataset.saved === 'true'", "the league saved")
    players = original["player.csv"].split(b"\n", 2)
    expected = players[0] + b"\n" + players[1].replace(b'"Ulel"', b'"Ulla"', 1) + b"\n" + players[2]
    check(s.file("player.csv") == expected, "the saved player.csv is not its header and rows")
    check(s.file("team.csv") == original["team.csv"], "the saved team.csv is not as it was")

    # HOU's slot_0 names a player no one is: a problem of team.csv's line 3
    # (its header row, then LAA); the pane and the export say the same line.
    status, _ = s.editor.request("PUT", "/api/teams/1", {"slot_0": "99999"})
    check(status == 200, "the team edit was refused")
    page.driver.refresh()
    page.ready("the page reloaded")
    page.click("#save")
    page.wait("return document.body.dataset.saved === 'true'", "the league saved again")
    listed = page.js("return [...document.querySelectorAll('#problems li.problem"
                     "[data-file=\"team.csv\"]')].map((li) => li.dataset.line)")
    check(listed and set(listed) == {"3"}, "the Problems pane gives team.csv lines %r" % listed)
    page.click("#export")
    page.wait("return !document.getElementById('export-panel').hidden", "the export's output")
    output = page.find("#export-output").text
    check("team.csv:3: " in output and "team.csv:2:" not in output,
          "the export gives another line of team.csv:\n" + output)


def scenario_saveas(s):
    page = s.page
    page.edit_cell(0, "first_name", "Ulla")
    before = sorted(os.listdir(s.league))
    page.click("#save-as")
    downloaded = wait_downloads(s, ["player.csv", "team.csv"])
    check(sorted(os.listdir(s.league)) == before, "Save As wrote in the league's folder")
    check(page.js("return document.body.dataset.saved") == "false",
          "Save As marked the league saved")
    page.click("#save")
    page.wait("return document.body.dataset.saved === 'true'", "the league saved")
    for name in ("player.csv", "team.csv"):
        check(downloaded[name] == s.file(name), "the %s downloaded is not what Save wrote" % name)


def scenario_conflict(s):
    page = s.page
    theirs = s.file("player.csv").replace(b'"Ulel"', b'"Ulrika"', 1)
    with open(os.path.join(s.league, "player.csv"), "wb") as f:
        f.write(theirs)
    page.edit_cell(1, "first_name", "Mine")
    page.click("#save")
    page.wait("return document.getElementById('message').dataset.changed === 'player.csv'",
              "the conflict naming player.csv")
    for button in ("#reload", "#conflict-keep", "#conflict-download"):
        check(page.find(button).is_displayed(), "the conflict does not offer " + button)
    page.shot(os.path.join(s.out, "editor-conflict.png"))
    page.click("#conflict-download")
    downloaded = wait_downloads(s, ["player.csv", "team.csv"])
    check(b'"Mine"' in downloaded["player.csv"] and b'"Ulrika"' not in downloaded["player.csv"],
          "Download mine did not download the league as edited")
    check(s.file("player.csv") == theirs, "Download mine wrote over their file")
    page.click("#conflict-keep")
    page.wait("return document.body.dataset.saved === 'true'", "the league saved over theirs")
    check(b'"Mine"' in s.file("player.csv"), "Keep mine did not save the league")
    check(s.file("player.csv.bak") == theirs, "the file saved over is not kept as player.csv.bak")

    # Next time the user loads theirs.
    theirs = s.file("player.csv").replace(b'"Mine"', b'"Theirs"', 1)
    with open(os.path.join(s.league, "player.csv"), "wb") as f:
        f.write(theirs)
    page.edit_cell(2, "first_name", "Again")
    page.click("#save")
    page.wait("return document.getElementById('message').dataset.changed === 'player.csv'",
              "the second conflict")
    page.click("#reload")
    page.wait("return document.body.dataset.saved === 'true'", "their league loaded")
    check(page.cell(1, "first_name").text == "Theirs", "Load the files again did not show theirs")
    check(s.file("player.csv") == theirs, "Load the files again wrote their file")


def scenario_drops(s):
    page = s.page
    original = s.file("player.csv")
    warned = page.js("return [...document.querySelectorAll('#problems li.problem"
                     "[data-file=\"player.csv\"][data-kind=\"warning\"]')]"
                     ".map((li) => li.textContent).join(' | ')")
    check("notes" in warned and "Save drops the column notes" in warned,
          "the Problems pane does not warn of the notes column: %r" % warned)
    page.edit_cell(0, "first_name", "Ulla")
    page.click("#save")
    page.wait("return document.getElementById('conflict-keep').offsetParent !== null",
              "Save asking before it drops the notes column")
    message = page.find("#message").text
    check("Save drops the column notes of player.csv" in message, "the ask says " + message)
    check(page.find("#conflict-keep").text == "Save and drop them" and
          page.find("#conflict-download").text == "Save As",
          "the ask offers %r and %r" % (page.find("#conflict-keep").text,
                                        page.find("#conflict-download").text))
    check(s.file("player.csv") == original, "Save wrote before it asked")
    page.shot(os.path.join(s.out, "editor-drops.png"))
    page.click("#conflict-keep")
    page.wait("return document.body.dataset.saved === 'true'", "the league saved")
    check(b"notes" not in s.file("player.csv") and b'"Ulla"' in s.file("player.csv"),
          "the saved player.csv is not the league's columns, edited")
    check(s.file("player.csv.bak") == original, "player.csv.bak is not the file as it was")
    page.wait("return !document.querySelector('#problems li.problem[data-kind=\"warning\"]"
              "[data-file=\"player.csv\"]')", "the warning gone after the save")


def rows_in_sight(page):
    return page.js("""
        const box = document.getElementById('player-scroll').getBoundingClientRect();
        const head = document.querySelector('#players thead').getBoundingClientRect();
        return [...document.querySelectorAll('#players tbody tr[data-row]')].filter((tr) => {
            const r = tr.getBoundingClientRect();
            return r.top >= head.bottom - 1 && r.bottom <= box.bottom + 1;
        }).length;""")


def window_size(page, width, height):
    page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                {"width": width, "height": height, "deviceScaleFactor": 1,
                                 "mobile": False})
    page.driver.execute_async_script(
        "requestAnimationFrame(() => requestAnimationFrame(arguments[0]))")


def tool_lines(page):
    """The lines the grid's tools take (what the last edit said aside), by
    their controls' middles, a line 20 px high."""
    return page.js("""
        const middles = [...document.querySelectorAll('#sheet-tools > *')]
            .filter((node) => node.offsetParent !== null && node.id !== 'sheet-said' &&
                              node.id !== 'sheet-refusals')
            .map((node) => { const r = node.getBoundingClientRect(); return (r.top + r.bottom) / 2; });
        return 1 + Math.floor((Math.max(...middles) - Math.min(...middles)) / 20);""")


def scenario_layout(s):
    page = s.page
    window_size(page, 1280, 720)
    page.view("players")
    page.edit_cell(0, "first_name", "Ulla")
    page.click("#save")
    page.wait("return document.body.dataset.saved === 'true'", "the league saved")
    page.click("#export")
    page.wait("return !document.getElementById('export-panel').hidden", "the export's output")
    page.driver.execute_async_script(
        "requestAnimationFrame(() => requestAnimationFrame(arguments[0]))")
    seen = rows_in_sight(page)
    page.shot(os.path.join(s.out, "editor-layout-1280x720.png"))
    check(seen >= 12, "at 1280x720 after a save and an export %d rows are in sight" % seen)

    # The data files written, every player's windup changed and saved: the
    # preview's table of changes has a line for each, inside its panel.
    page.click("#export-confirm")
    page.wait("return document.getElementById('export-panel').dataset.written === 'true'",
              "the data files written")
    Select(page.find("#bulk-column")).select_by_value("windup")
    Select(page.find("#bulk-operation")).select_by_value("set")
    page.find("#bulk-value").send_keys("1")
    page.click("#bulk-apply")
    page.wait("return document.body.dataset.saved === 'false'", "the bulk edit")
    page.click("#save")
    page.wait("return document.body.dataset.saved === 'true'", "the league saved again")
    page.click("#export")
    page.wait("return document.getElementById('export-panel').dataset.preview === 'true' && "
              "document.querySelectorAll('#export-changes tr.change').length > 100",
              "the preview of every player changed")
    seen = rows_in_sight(page)
    check(seen >= 12, "at 1280x720 with a long preview %d rows are in sight" % seen)
    check(tool_lines(page) == 1, "at 1280x720 the grid's tools take %d lines" % tool_lines(page))
    for width, height in ((1400, 900), (1920, 1080)):
        window_size(page, width, height)
        page.shot(os.path.join(s.out, "editor-layout-%dx%d.png" % (width, height)))
        more = rows_in_sight(page)
        check(more > seen, "at %dx%d %d rows are in sight, %d at the size before" %
              (width, height, more, seen))
        check(tool_lines(page) == 1,
              "at %dx%d the grid's tools take %d lines" % (width, height, tool_lines(page)))
        seen = more
    window_size(page, 1280, 720)
    seen = rows_in_sight(page)

    panel_height = "return document.getElementById('problems-panel').getBoundingClientRect().height"
    page.click("#problems-fold")
    folded = page.js(panel_height)
    check(folded <= 32, "the folded problems pane is %d px high" % folded)
    check(rows_in_sight(page) > seen, "folding the problems gave the table no rows")
    page.driver.refresh()
    page.ready("the page reloaded")
    check(page.js("return document.getElementById('problems-panel').dataset.folded") == "true",
          "the fold was forgotten by a reload")
    page.click("#problems-fold")
    before = page.js(panel_height)
    handle = page.find("#problems-resize")
    ActionChains(page.driver).click_and_hold(handle).move_by_offset(0, -80).release().perform()
    after = page.js(panel_height)
    check(abs(after - (before + 80)) <= 3,
          "dragging the handle 80 px up made the pane %d px from %d" % (after, before))

    # The free agents and the 26th of BOS gone, nothing is left but the summary:
    # the pane is its head line.
    for row in range(755, 749, -1):
        status, _ = s.editor.request("DELETE", "/api/players/%d" % row)
        check(status == 200, "deleting player row %d answered %d" % (row, status))
    page.driver.refresh()
    page.ready("the page reloaded")
    empty = page.js(panel_height)
    check(empty <= 32, "the problems pane with no problem is %d px high" % empty)
    check("Consistency check ok" in page.find("#problem-count").text,
          "the summary is not in the pane's head line")


SCENARIOS = {
    "import": (scenario_import, None),
    "header": (scenario_header, "headers"),
    "saveas": (scenario_saveas, None),
    "conflict": (scenario_conflict, None),
    "layout": (scenario_layout, None),
    "drops": (scenario_drops, "notes"),
}


def main():
    if len(sys.argv) != 5 or sys.argv[4] not in SCENARIOS:
        print(__doc__.strip().split("\n\n")[-1], file=sys.stderr)
        return 2
    inspect, _, out = (os.path.abspath(a) for a in sys.argv[1:4])
    name = sys.argv[4]
    missing = skip_reason()
    if missing:
        print("skipped:", missing)
        return SKIP
    os.makedirs(out, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="editor-files-%s-" % name)
    run, tweak = SCENARIOS[name]
    s = None
    try:
        if tweak in ("headers", "notes"):
            # The column names come from a first editor's answer on the sample.
            probe = Editor(inspect, copy_league(scratch, "probe"), scratch)
            try:
                status, data = probe.request("GET", "/api/league")
                check(status == 200, "GET /api/league answered %d" % status)
            finally:
                probe.stop()
            tweak = add_headers(data) if tweak == "headers" else add_notes(data)
        s = Session(inspect, out, scratch, name, tweak)
        run(s)
        end_clean(s.page, "at the end")
    except (Failure, WebDriverException) as failure:
        if s and s.page:
            try:
                s.page.shot(os.path.join(out, "editor-files-%s-failure.png" % name))
            except WebDriverException:
                pass
        print("FAILED:", str(failure).split("\n")[0], file=sys.stderr)
        print("editor's stderr and the league are kept in", scratch, file=sys.stderr)
        return 1
    finally:
        if s:
            s.stop()
    shutil.rmtree(scratch, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
