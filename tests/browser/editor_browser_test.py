#!/usr/bin/env python3
"""The league editor's page in a real browser, against the real editor, one
feature to a scenario.

Each scenario starts `tarnwick-inspect edit DIR --no-browser --port 0` on a
fresh copy of the sample league, opens the address it prints in headless
Chromium of its own and goes through the page as a user would; it ends
with the page having fetched nothing from another origin and thrown no
script error.  So a scenario that fails hides no other's checks.

  ratings  a batting rating of 306 typed into its cell is listed as a stop
           and the cell marked; the column's rule (the editor's) is shown; a
           click on the problem comes back to the cell; the rating typed
           back to a valid value clears both.  A name's markup stays text.
  sort     a click on a heading sorts, again the other way; the filters
           narrow the rows.
  roster   each slot of a roster shows the role and offers as fitting the
           players whose position the league's slot table gives it, under
           the ratings the league names; a slot emptied, a player moved in
           from another team into the full one for a player it releases, the
           counts following; undo and redo by button and by key.
  delete   a player deleted and put back by undo: rows and problems follow
           the editor's.
  export   an export before the save is refused; the save writes the CSV
           files and keeps the old pair as .bak; the export is stopped by a
           team of 26, the page offers to force it, and the forced export,
           once its preview is confirmed, writes the data files that
           tarnwick-export writes from the saved
           pair; Quit stops the editor.
  token    where the session's token goes: two editors side by side in one
           browser, no cookie, nothing for another local server.

Screenshots of the views go to OUTDIR.  For the Windows build, with
TARNWICK_WINE_RUN set (see browser_support.py), the tools named are the .exe
files and run under wine.

Usage: editor_browser_test.py TARNWICK_INSPECT TARNWICK_EXPORT OUTDIR SCENARIO
Exit status 0 when all holds, 1 when something does not, 77 (skipped) when
Chromium, chromedriver or the Python selenium package is missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import threading

from browser_support import (BATTING_0, SKIP, WAIT, Editor, Failure, Keys, LoggingServer, Select,
                             WebDriverException, check, choose_release, copy_league, data_files,
                             end_clean, open_browser, problems_at, same_problems, skip_reason,
                             tool_command)

MOVER = 1  # Yoran Tarning of LAA, a fielder in LAA's slot_1
BOS_LEFT_OUT = 755  # BOS's 26th player, whose export flag 0 keeps him out


class Session:
    """One editor on a fresh copy of the sample league and the browser on its
    page, ready; stopped with what it leaves for a failure's diagnosis."""

    def __init__(self, inspect, out, scratch, name, tweak=None):
        self.out, self.name = out, name
        self.league = copy_league(scratch, "league")
        if tweak:
            tweak(self.league)
        self.editor = Editor(inspect, self.league, scratch)
        self.page = None
        try:
            status, self.data = self.editor.request("GET", "/api/league")
            check(status == 200, "GET /api/league answered %d" % status)
            self.page = open_browser(scratch)
            self.page.driver.get(self.editor.address)
            self.page.ready("the league loaded")
        except (Failure, WebDriverException):
            self.stop()
            raise

    def fail_shot(self):
        try:
            self.page.shot(os.path.join(self.out, "editor-%s-failure.png" % self.name))
            for entry in self.page.driver.get_log("browser"):
                print("browser:", entry.get("message"), file=sys.stderr)
        except WebDriverException:
            pass

    def stop(self):
        if self.page:
            self.page.quit()
        self.editor.stop()


def move_to(page, row, team, release=None):
    """The player of the row moved to the team through the page's Move; a
    full team releases the player of row release, chosen in the page's dialog."""
    page.cell(row, "last_name").click()
    Select(page.find("#move-team")).select_by_value(team)
    page.click("#player-move")
    if release is not None:
        choose_release(page, release)


def scenario_ratings(s):
    page, editor, players = s.page, s.editor, s.data["players"]
    status, _ = editor.request("GET", "/api/league", token=False)
    check(status == 403, "the API answered %d without the token" % status)
    check(page.js("return document.querySelectorAll('#team-list tr[data-team]').length") == 30,
          "the team list does not show the 30 teams")
    check(page.js("return document.getElementById('xss') === null && "
                  "document.getElementById('problems').textContent.includes('<img id=xss')"),
          "a name's markup became part of the page, or its text is not shown")
    check(page.count("LAA", "players") == "25", "LAA does not count 25 players")

    batter = 0  # Ulel Brindgate of LAA, slot_0, a valid batting rating
    check(players[batter]["team"] == "LAA", "the sample's first player is not on LAA")
    valid_batting = players[batter]["batting"]
    page.edit_cell(batter, "batting", "306")
    page.wait("return document.querySelector(arguments[0])?.dataset.mark === 'stop'",
              "the cell of batting 306 marked as a stop", BATTING_0)
    check(problems_at(page, "player.csv", batter, "batting", "stop") == 1,
          "the stop of batting 306 is not listed at player.csv row 0, column batting")
    check(page.js("return document.querySelector(arguments[0]).textContent", BATTING_0) ==
          "306", "the cell does not show 306")
    status, problems = editor.request("GET", "/api/problems")
    check(page.js("return document.querySelectorAll('#problems li.problem').length") ==
          len(problems), "the page lists another number of problems than the editor has")
    rule = next(c["rule"] for c in s.data["columns"]["player"] if c["name"] == "batting")
    check(page.js("return document.getElementById('rule').dataset.column") == "batting" and
          rule in page.find("#rule").text, "the batting column's rule is not shown")
    page.shot(os.path.join(s.out, "editor-players.png"))
    page.view("teams")
    page.click('#problems li.problem[data-row="0"][data-column="batting"]')
    page.wait("return document.body.dataset.view === 'players' && "
              "document.activeElement.matches(arguments[0])",
              "the problem's cell focused after a click on the problem", BATTING_0)

    page.edit_cell(batter, "batting", valid_batting)
    page.wait("return !document.querySelector(arguments[0]).dataset.mark",
              "the cell's mark gone once the rating is valid", BATTING_0)
    check(problems_at(page, "player.csv", batter, "batting") == 0,
          "the batting problem is still listed")


def agent_with_markup(league):
    """A free agent's extra name is markup: the page must show it as text."""
    path = os.path.join(league, "player.csv")
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    agent = next(i for i, line in enumerate(lines) if b'"FA"' in line)
    fields = lines[agent].split(b",")
    fields[3] = b'"<img id=xss src=x>"'
    lines[agent] = b",".join(fields)
    with open(path, "wb") as f:
        f.write(b"\n".join(lines))


def scenario_sort(s):
    page = s.page
    drawn = ("return [...document.querySelectorAll('#players tbody tr[data-row]')].map("
             "(tr) => tr.querySelector('[data-column=\"' + arguments[0] + '\"]').textContent)")
    page.view("players")
    page.click('#players th[data-column="batting"]')
    values = [int(v) for v in page.js(drawn, "batting")]
    check(values == sorted(values), "batting not sorted up after a click on its heading")
    page.click('#players th[data-column="batting"]')
    values = [int(v) for v in page.js(drawn, "batting")]
    check(values == sorted(values, reverse=True) and values[0] > values[-1],
          "batting not sorted down after a second click")
    Select(page.find("#filter-team")).select_by_value("HOU")
    Select(page.find("#filter-position")).select_by_value("1")
    teams, positions = page.js(drawn, "team"), page.js(drawn, "position")
    check(len(teams) == 11 and set(teams) == {"HOU"} and set(positions) == {"1"},
          "the filters for HOU's pitchers show %d rows" % len(teams))
    Select(page.find("#filter-team")).select_by_value("")
    Select(page.find("#filter-position")).select_by_value("")
    count = page.find("#player-count").text
    check(count == "%d players" % len(s.data["players"]),
          "with the filters cleared the page counts %r" % count)


def check_roster_rules(s, team):
    """The roster shows what the league's answer says of its slots and ratings."""
    page, data = s.page, s.data
    page.team(team)
    ratings = [c["name"] for c in data["columns"]["player"] if c["rating"]]
    headings = page.js("return [...document.querySelectorAll('#roster thead th')]"
                       ".map((th) => th.textContent)")
    check(headings[4:] == [name.capitalize() for name in ratings],
          "the roster's rating headings are %s, not the league's %s" % (headings[4:], ratings))
    shown = page.js("""
        return [...document.querySelectorAll('#roster tbody tr[data-slot]')].map((tr) => {
            const fit = tr.querySelector('optgroup[label^="Fit the slot"]');
            return {column: tr.dataset.column, role: tr.querySelector('td.role').textContent,
                    ratings: tr.querySelectorAll('td.rating').length,
                    fitting: fit ? [...fit.querySelectorAll('option')].map((o) => o.value) : []};
        })""")
    slots = data["slots"]
    check([(r["column"], r["role"]) for r in shown] == [(x["column"], x["role"]) for x in slots],
          "the roster's slots and roles are not the league's")
    own = [p for p in data["players"] if p["team"] == team]
    for row, slot in zip(shown, slots):
        def fits(p):
            if p["position"] == "":
                return False
            return slot["lowest"] is None or slot["lowest"] <= int(p["position"]) <= slot["highest"]
        expected = sorted(p["player_id"] for p in own if fits(p))
        check(sorted(row["fitting"]) == expected,
              "%s of %s offers as fitting %s, not the %s its slot table takes" % (
                  slot["column"], team, sorted(row["fitting"]), expected))
        check(row["ratings"] == len(ratings), "%s does not show every rating" % slot["column"])


def scenario_roster(s):
    page, players = s.page, s.data["players"]
    check_roster_rules(s, "HOU")
    mover_id = players[MOVER]["player_id"]
    check(players[MOVER]["position"] in "3456789", "the mover is no fielder")
    hou_slot_1 = page.slot("HOU", 1)
    Select(page.find('#roster select[data-column="slot_1"]')).select_by_value("0")
    page.idle()
    check(page.slot("HOU", 1) == "0", "HOU's slot_1 did not empty")
    hou_row = next(i for i, p in enumerate(players) if p["player_id"] == hou_slot_1)
    move_to(page, MOVER, "HOU", release=hou_row)  # HOU is full: its slot_1 player goes

    def moved(yes):
        state = "moved" if yes else "back on LAA"
        check(page.slot("LAA", 1) == ("0" if yes else mover_id),
              "LAA's slot_1 is wrong with the player " + state)
        check(page.slot("HOU", 1) == (mover_id if yes else "0"),
              "HOU's slot_1 is wrong with the player " + state)
        check(page.count("LAA", "players") == ("24" if yes else "25") and
              page.count("HOU", "players") == "25",
              "the teams' player counts are wrong with the player " + state)
        check(page.cell(MOVER, "team").text == ("HOU" if yes else "LAA"),
              "the player's team cell is wrong with him " + state)

    moved(True)
    page.team("HOU")
    page.shot(os.path.join(s.out, "editor-teams.png"))
    check(page.find("#undo").is_enabled() and not page.find("#redo").is_enabled(),
          "Undo and Redo are not enabled as an edit leaves them")
    page.click("#undo")
    moved(False)
    check(page.find("#redo").is_enabled(), "Redo is not enabled after an undo")
    page.click("#redo")
    moved(True)
    page.find("#tab-teams").send_keys(Keys.CONTROL, "z")
    page.idle()
    moved(False)
    page.find("#tab-teams").send_keys(Keys.CONTROL, "y")
    page.idle()
    moved(True)
    check(page.slot("HOU", 1) != hou_slot_1, "HOU's slot_1 kept its old player")


def scenario_delete(s):
    page, editor, players = s.page, s.editor, s.data["players"]
    gone = 5  # a player deleted and put back
    late = 20  # a later player, whose rating is made invalid meanwhile
    page.edit_cell(late, "batting", "306")
    same_problems(page, editor, "a rating made invalid")
    page.cell(gone, "last_name").click()
    page.click("#player-delete")
    check(problems_at(page, "player.csv", late - 1, "batting", "stop") == 1,
          "the stop did not move up a row with the player deleted before it")
    check(page.cell(gone, "player_id").text != players[gone]["player_id"],
          "the deleted player is still drawn")
    same_problems(page, editor, "a player deleted")
    page.click("#undo")
    check(page.cell(gone, "player_id").text == players[gone]["player_id"],
          "undo did not put the deleted player back")
    check(problems_at(page, "player.csv", late, "batting", "stop") == 1,
          "the stop is not back at its row after the undo")
    same_problems(page, editor, "the delete undone")
    page.click("#undo")
    same_problems(page, editor, "the rating undone")
    page.click("#redo")
    page.click("#redo")
    same_problems(page, editor, "both done again")
    check(page.cell(gone, "player_id").text != players[gone]["player_id"],
          "redo did not delete the player again")
    page.click("#undo")
    page.click("#undo")
    same_problems(page, editor, "both undone again")


def scenario_export(s, export, scratch):
    page, league = s.page, s.league
    with open(os.path.join(league, "player.csv"), "rb") as f:
        original_players = f.read()
    # BOS's 26 players stop the export: its last row, of export flag 0, exported (a team cell,
    # like a move, takes no one into a full team).
    page.view("players")
    page.js("const scroll = document.getElementById('player-scroll');"
            "scroll.scrollTop = scroll.scrollHeight;")
    page.edit_cell(BOS_LEFT_OUT, "export_flag", "1")
    page.click("#export")
    page.wait("return !document.getElementById('message').hidden", "the export's refusal")
    check(page.find("#export-panel").get_attribute("hidden") is not None,
          "the export ran with unsaved edits")
    page.click("#save")
    page.wait("return document.body.dataset.saved === 'true'", "the league saved")
    with open(os.path.join(league, "player.csv.bak"), "rb") as f:
        check(f.read() == original_players, "player.csv.bak is not the file as loaded")
    with open(os.path.join(league, "player.csv"), "rb") as f:
        saved_line = f.read().split(b"\n")[BOS_LEFT_OUT]
    check(b'"BOS"' in saved_line and saved_line.split(b",")[-2] == b'"1"',
          "the saved player.csv does not have the export flag")

    page.click("#export")
    page.wait("return !document.getElementById('export-panel').hidden", "the export's output")
    check(page.find("#export-output").text.strip() != "", "the export's output is empty")
    check(page.find("#export-panel").get_attribute("data-written") == "false" and
          page.find("#export-force").is_displayed(),
          "BOS's 26 players did not stop the export, or no force was offered")
    check(data_files(league) == {}, "a stopped export wrote data files")
    page.click("#export-force")
    page.wait("return document.getElementById('export-panel').dataset.force === 'true'",
              "the forced export's preview")
    check(data_files(league) == {}, "the forced export's preview wrote data files")
    page.click("#export-confirm")
    page.wait("return document.getElementById('export-panel').dataset.written === 'true'",
              "the forced export written")
    page.shot(os.path.join(s.out, "editor-export.png"))

    written = data_files(league)
    check(written, "the export wrote no data file")
    reference = os.path.join(scratch, "reference")
    os.mkdir(reference)
    for name in ("player.csv", "team.csv"):
        shutil.copyfile(os.path.join(league, name), os.path.join(reference, name))
    subprocess.run(tool_command(export), cwd=reference, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    expected = data_files(reference)
    check(sorted(written) == sorted(expected),
          "the export wrote %s, tarnwick-export %s" % (sorted(written), sorted(expected)))
    for name in sorted(expected):
        check(written[name] == expected[name], "%s differs from tarnwick-export's" % name)

    end_clean(page, "before Quit")
    page.click("#quit")
    try:
        code = s.editor.process.wait(timeout=WAIT)
    except subprocess.TimeoutExpired:
        raise Failure("the editor did not stop after Quit")
    check(code == 0, "the editor exited with %d after Quit" % code)
    page.wait("return !document.getElementById('quit-screen').hidden", "the editor stopped")


def run_scenario(name, inspect, export, out, scratch):
    scenarios = {
        "ratings": (scenario_ratings, agent_with_markup),
        "sort": (scenario_sort, None),
        "roster": (scenario_roster, None),
        "delete": (scenario_delete, None),
        "export": (lambda s: scenario_export(s, export, scratch), None),
    }
    run, tweak = scenarios[name]
    s = Session(inspect, out, scratch, name, tweak)
    try:
        run(s)
        if s.editor.process.poll() is None:
            end_clean(s.page, "at the end")
    except (Failure, WebDriverException):
        s.fail_shot()
        raise
    finally:
        s.stop()


def run_token(inspect, out, scratch):
    """Two editors on two leagues in one browser, one tab each: the first
    opened by its printed address, the second by the page its opener is
    given.  Each tab keeps its own token through a reload and edits its own
    league; no cookie is ever set, and another local server the browser
    visits sees neither a cookie nor a token."""
    opener = os.path.join(scratch, "opener")
    first = second = elsewhere = page = launch_page = None
    try:
        first = Editor(inspect, copy_league(scratch, "first"), scratch)
        second = Editor(inspect, copy_league(scratch, "second"), scratch, opener)
        elsewhere = LoggingServer()
        page = open_browser(scratch)
        page.driver.get(first.address)
        page.ready("the first editor's page")
        tabs = {"first": page.driver.current_window_handle}

        for _ in range(WAIT * 10):
            if os.path.exists(os.path.join(opener, "argv")):
                break
            threading.Event().wait(0.1)
        with open(os.path.join(opener, "argv")) as f:
            argv = f.read()
        check(second.token not in argv, "the opener's command line holds the token: " + argv)
        launch_page = argv.split("\n")[0].removeprefix("file://")
        page.driver.switch_to.new_window("tab")
        tabs["second"] = page.driver.current_window_handle
        page.driver.get("file://" + os.path.join(opener, "page.html"))
        page.ready("the second editor's page, from the launch page")
        check(page.js("return location.origin") == second.origin,
              "the launch page led to %s" % page.js("return location.origin"))

        # Each tab edits its own league, the first after the second opened.
        for name, editor, value in (("second", second, "61"), ("first", first, "62"),
                                    ("second", second, "63")):
            page.driver.switch_to.window(tabs[name])
            page.edit_cell(0, "batting", value)
            page.ready("the %s editor's page after an edit" % name)
            status, league = editor.request("GET", "/api/league")
            check(status == 200 and league["players"][0]["batting"] == value,
                  "the %s editor does not hold the edit to %s" % (name, value))
        page.driver.refresh()
        page.ready("the second editor's page reloaded")
        check(page.cell(0, "batting").text == "63", "the reloaded page lost the edit")

        page.driver.switch_to.new_window("tab")
        page.driver.get(elsewhere.origin + "/")
        page.wait("return document.title === 'elsewhere'", "the other server's page")
        seen = "\n".join(elsewhere.seen)
        check(seen, "the other server saw no request")
        for what in ("tarnwick", first.token, second.token):
            check(what not in seen.lower(), "another local server received %r:\n%s" % (what, seen))
        cookies = page.driver.execute_cdp_cmd("Network.getAllCookies", {})["cookies"]
        check(not cookies, "the browser holds cookies: %s" % cookies)
        set_cookies = page.set_cookies()
        check(not set_cookies, "Set-Cookie received: %s" % set_cookies)
        errors = page.script_errors()
        check(not errors, "script errors or refusals: %s" % errors[:3])
    except (Failure, WebDriverException):
        if page:
            try:
                page.shot(os.path.join(out, "editor-token-failure.png"))
            except WebDriverException:
                pass
        raise
    finally:
        if page:
            page.quit()
        for stopped in (elsewhere, first, second):
            if stopped:
                stopped.stop()
    check(not os.path.exists(os.path.dirname(launch_page)) and
          not [name for name in os.listdir(scratch) if name.startswith("tarnwick-edit-")],
          "the launch page was left behind")


SCENARIOS = ["ratings", "sort", "roster", "delete", "export", "token"]


def main():
    if len(sys.argv) != 5 or sys.argv[4] not in SCENARIOS:
        print(__doc__.strip().split("\n\n")[-1], file=sys.stderr)
        return 2
    inspect, export, out = (os.path.abspath(a) for a in sys.argv[1:4])
    scenario = sys.argv[4]
    missing = skip_reason()
    if missing:
        print("skipped:", missing)
        return SKIP
    os.makedirs(out, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="editor-browser-%s-" % scenario)
    try:
        if scenario == "token":
            run_token(inspect, out, scratch)
        else:
            run_scenario(scenario, inspect, export, out, scratch)
    except (Failure, WebDriverException) as failure:
        print("FAILED:", str(failure).split("\n")[0], file=sys.stderr)
        print("editor's stderr and the league are kept in", scratch, file=sys.stderr)
        return 1
    shutil.rmtree(scratch, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
