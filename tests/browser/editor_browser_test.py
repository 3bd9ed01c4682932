#!/usr/bin/env python3
"""The league editor's page in a real browser, against the real editor.

Starts `tarnwick-inspect edit DIR --no-browser --port 0` on a copy of the
sample league, opens the address it prints in headless Chromium and goes
through the page as a user would:

  * a batting rating of 306 is typed into its cell: the stop is listed and
    the cell marked; a click on the problem comes back to the cell; the
    rating typed back to a valid value clears both;
  * a slot of HOU's roster is emptied through its select, and a player of
    LAA is moved to HOU: LAA's slot empties, HOU's free slot takes him, and
    the teams' counts follow; undo puts him back, redo (and Ctrl+Z, Ctrl+Y)
    again;
  * an export before the save is refused; the save writes the CSV files and
    keeps the old pair as .bak; the export is stopped by the 26 players of
    HOU, the page offers to force it, and the forced export writes the data
    files;
  * those data files are byte for byte what tarnwick-export writes from the
    saved player.csv and team.csv in a folder of its own;
  * Quit stops the editor.

Along the way the page must fetch nothing from another origin and throw no
script error.  Screenshots of the views go to OUTDIR.

With the scenario "token", it checks instead where the session's token goes
(run_token).

Usage: editor_browser_test.py TARNWICK_INSPECT TARNWICK_EXPORT OUTDIR [export|token]
Exit status 0 when all holds, 1 when something does not, 77 (skipped) when
Chromium, chromedriver or the Python selenium package is missing.
CHROMIUM and CHROMEDRIVER in the environment name the programs to use.
"""

import glob
import json
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import urllib.error
import urllib.request

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(os.path.dirname(os.path.dirname(HERE)), "examples")
WAIT = 20  # seconds for any one thing the page is waited for
CHROMIUM_NAMES = ["chromium", "chromium-browser", "google-chrome"]
CHROMEDRIVER_NAMES = ["chromedriver"]
BATTING_0 = '#players td[data-row="0"][data-column="batting"]'

try:
    from selenium import webdriver
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    webdriver = None
    WebDriverException = Exception


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def find_program(variable, names):
    if os.environ.get(variable):
        return shutil.which(os.environ[variable])
    for name in names:
        found = shutil.which(name)
        if found:
            return found
    return None


def read_address(process):
    """The first line the editor prints, within WAIT seconds."""
    lines = queue.Queue()
    threading.Thread(target=lambda: lines.put(process.stdout.readline()), daemon=True).start()
    try:
        return lines.get(timeout=WAIT).decode("utf-8", "replace").strip()
    except queue.Empty:
        raise Failure("the editor printed no address within %d s" % WAIT)


class Editor:
    """The editor's process and its API, for what the test checks directly."""

    def __init__(self, inspect, folder, scratch, opener=None):
        """With opener (a folder), the editor opens the browser through a fake
        xdg-open that keeps its arguments and the file it is given there."""
        self.log = open(folder + "-stderr.txt", "wb")
        command = [inspect, "edit", folder, "--port", "0"]
        env = None
        if opener:
            os.makedirs(os.path.join(opener, "bin"))
            fake = os.path.join(opener, "bin", "xdg-open")
            with open(fake, "w") as f:
                f.write('#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/argv.tmp"\n'
                        'cp "$1" "%s/page.html"\nmv "%s/argv.tmp" "%s/argv"\n'
                        % ((opener,) * 4))
            os.chmod(fake, 0o700)
            env = dict(os.environ, PATH=os.path.join(opener, "bin") + ":" + os.environ["PATH"],
                       XDG_RUNTIME_DIR=scratch)
        else:
            command.append("--no-browser")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=self.log, env=env)
        self.address = read_address(self.process)
        match = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})", self.address)
        check(match, "the first line is not the editor's address: %r" % self.address)
        self.origin = "http://127.0.0.1:%s" % match.group(1)
        self.token = match.group(2)

    def request(self, method, path, body=None, token=True):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.origin + path, data=data, method=method)
        if token:
            request.add_header("X-Tarnwick-Token", self.token)
        if data is not None:
            request.add_header("Content-Type", "application/json")
        try:
            with urllib.request.urlopen(request, timeout=WAIT) as answer:
                return answer.status, json.loads(answer.read() or b"null")
        except urllib.error.HTTPError as error:
            return error.code, json.loads(error.read() or b"null")

    def stop(self):
        if self.process.poll() is None:
            try:
                self.request("POST", "/api/quit")
                self.process.wait(timeout=5)
            except Exception:
                self.process.kill()
                self.process.wait()
        self.log.close()


class Page:
    """The browser on the editor's page."""

    def __init__(self, chromium, chromedriver, profile):
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--user-data-dir=" + profile, "--window-size=1400,900"):
            options.add_argument(flag)
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium's sandbox refuses root
        options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
        self.driver = webdriver.Chrome(service=Service(chromedriver), options=options)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait(self, script, what, *args):
        """Waits until the script returns something true, and returns it."""
        try:
            return WebDriverWait(self.driver, WAIT, poll_frequency=0.05).until(
                lambda driver: driver.execute_script(script, *args))
        except Exception:
            raise Failure("the page never showed " + what)

    def idle(self):
        self.wait("return !document.body.hasAttribute('data-busy')", "its requests done")

    def find(self, selector):
        return self.driver.find_element(By.CSS_SELECTOR, selector)

    def click(self, selector):
        node = self.find(selector)
        self.js("arguments[0].scrollIntoView({block: 'center', inline: 'center'})", node)
        node.click()
        self.idle()

    def view(self, name):
        self.click("#tab-" + name)
        self.wait("return document.body.dataset.view === arguments[0]", "the %s view" % name, name)

    def cell(self, row, column):
        """The players table's cell, scrolled into sight (rows are drawn as they come
        into sight, so it is looked up again once the page has drawn them)."""
        selector = '#players td[data-row="%d"][data-column="%s"]' % (row, column)
        self.view("players")
        self.js("""
            const [scroll, row] = [document.getElementById('player-scroll'), arguments[0]];
            const rows = [...document.querySelectorAll('#players tbody tr[data-row]')];
            if (!rows.some((tr) => tr.dataset.row === String(row))) {
                document.getElementById('filter-team').value = '';
                document.getElementById('filter-name').value = '';
                document.getElementById('filter-position').value = '';
                document.getElementById('filter-team').dispatchEvent(new Event('change'));
            }""", row)
        self.wait("return document.querySelector(arguments[0])", "the cell " + selector, selector)
        self.js("arguments[0].scrollIntoView({block: 'center', inline: 'center'})",
                self.find(selector))
        self.driver.execute_async_script(
            "requestAnimationFrame(() => requestAnimationFrame(arguments[0]))")
        return self.find(selector)

    def edit_cell(self, row, column, text):
        node = self.cell(row, column)
        ActionChains(self.driver).double_click(node).perform()
        editor = self.wait("return document.querySelector('#players input.cell-editor')",
                           "an editor in the cell")
        editor.send_keys(Keys.CONTROL, "a")
        editor.send_keys(text, Keys.ENTER)
        self.idle()

    def team(self, abbreviation):
        self.view("teams")
        self.click('#team-list tr[data-team="%s"]' % abbreviation)
        self.wait("const listed = '#team-list tr[data-team=\"' + arguments[0] + '\"]';"
                  "return document.querySelector('#team-detail').dataset.row === "
                  "document.querySelector(listed).dataset.row",
                  "team %s shown" % abbreviation, abbreviation)

    def slot(self, abbreviation, slot):
        """The player ID that the team's roster slot holds, as the page shows it."""
        self.team(abbreviation)
        return self.find('#roster select[data-column="slot_%d"]' % slot).get_attribute("value")

    def count(self, abbreviation, what):
        return self.js("return document.querySelector('#team-list tr[data-team=\"' + "
                       "arguments[0] + '\"] td.' + arguments[1]).textContent", abbreviation, what)

    def shot(self, path):
        self.driver.save_screenshot(path)
        print("screenshot:", path)

    def script_errors(self):
        """Uncaught script errors and what the page's security policy refused."""
        return [entry for entry in self.driver.get_log("browser")
                if entry.get("source") in ("javascript", "security") or
                "Content Security Policy" in entry.get("message", "")]

    def set_cookies(self):
        """Every Set-Cookie header the browser has received so far."""
        found = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] in ("Network.responseReceived",
                                     "Network.responseReceivedExtraInfo"):
                params = message["params"]
                headers = params.get("headers") or params.get("response", {}).get("headers", {})
                found += [value for name, value in headers.items()
                          if name.lower() == "set-cookie"]
        return found

    def ready(self, what):
        self.wait("return document.body.dataset.ready === 'true'", what)
        self.idle()
        check(self.js("return document.getElementById('message').hidden"),
              what + ": the page shows " + repr(self.find("#message-text").text))
        check("token" not in self.js("return location.href"),
              what + ": the token stayed in the address bar")

    def quit(self):
        self.driver.quit()


def data_files(folder):
    return {os.path.basename(path): open(path, "rb").read()
            for path in glob.glob(os.path.join(folder, "*"))
            if path.lower().endswith(".dat")}


def problems_at(page, file, row, column, kind=None):
    selector = '#problems li.problem[data-file="%s"][data-row="%d"][data-column="%s"]' % (
        file, row, column)
    if kind:
        selector += '[data-kind="%s"]' % kind
    return page.js("return document.querySelectorAll(arguments[0]).length", selector)


def same_problems(page, editor, what):
    """The problems the page lists are the editor's, in its order."""
    status, problems = editor.request("GET", "/api/problems")
    check(status == 200, "GET /api/problems answered %d" % status)
    listed = page.js("return [...document.querySelectorAll('#problems li.problem')].map((li) => "
                     "[li.dataset.kind, li.dataset.file, li.dataset.line, li.dataset.row, "
                     "li.dataset.column])")
    expected = [[p["kind"], p["file"] or "", str(p["line"]),
                 "" if p["row"] is None else str(p["row"]), p["column"] or ""] for p in problems]
    check(listed == expected, "after %s the page lists other problems than the editor has" % what)


def run(inspect, export, out, scratch):
    league = os.path.join(scratch, "league")
    os.mkdir(league)
    for name in ("player.csv", "team.csv"):
        shutil.copyfile(os.path.join(EXAMPLES, name), os.path.join(league, name))
    # A free agent's extra name is markup: the page must show it as text.
    with open(os.path.join(league, "player.csv"), "rb") as f:
        lines = f.read().split(b"\n")
    agent = next(i for i, line in enumerate(lines) if b'"FA"' in line)
    fields = lines[agent].split(b",")
    fields[3] = b'"<img id=xss src=x>"'
    lines[agent] = b",".join(fields)
    with open(os.path.join(league, "player.csv"), "wb") as f:
        f.write(b"\n".join(lines))
    with open(os.path.join(league, "player.csv"), "rb") as f:
        original_players = f.read()

    editor = Editor(inspect, league, scratch)
    page = None
    try:
        status, _ = editor.request("GET", "/api/league", token=False)
        check(status == 403, "the API answered %d without the token" % status)
        status, league_data = editor.request("GET", "/api/league")
        check(status == 200, "GET /api/league answered %d" % status)
        players = league_data["players"]
        batter = 0  # Ulel Brindgate of LAA, slot_0, a valid batting rating
        check(players[batter]["team"] == "LAA", "the sample's first player is not on LAA")
        valid_batting = players[batter]["batting"]
        mover = 1  # Yoran Tarning of LAA, a fielder in LAA's slot_1
        mover_id = players[mover]["player_id"]
        check(players[mover]["position"] in "3456789", "the mover is no fielder")
        gone = 5  # a player deleted and put back
        late = 20  # a later player, whose rating is made invalid meanwhile

        page = Page(find_program("CHROMIUM", CHROMIUM_NAMES),
                    find_program("CHROMEDRIVER", CHROMEDRIVER_NAMES),
                    os.path.join(scratch, "profile"))
        page.driver.get(editor.address)
        page.wait("return document.body.dataset.ready === 'true'", "the league loaded")
        page.idle()
        check(page.js("return document.querySelectorAll('#team-list tr[data-team]').length") == 30,
              "the team list does not show the 30 teams")
        check(page.js("return document.getElementById('xss') === null && "
                      "document.getElementById('problems').textContent.includes('<img id=xss')"),
              "a name's markup became part of the page, or its text is not shown")
        check(page.count("LAA", "players") == "25", "LAA does not count 25 players")

        # An invalid rating is listed and marked, and a click goes to it.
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
        rule = next(c["rule"] for c in league_data["columns"]["player"] if c["name"] == "batting")
        check(page.js("return document.getElementById('rule').dataset.column") == "batting" and
              rule in page.find("#rule").text, "the batting column's rule is not shown")
        page.shot(os.path.join(out, "editor-players.png"))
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

        # A click on a heading sorts, again the other way; the filters narrow.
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
        page.click('#players th[data-column="player_id"]')

        # A slot of HOU emptied, then a move from LAA fills it.
        page.team("HOU")
        hou_slot_1 = page.slot("HOU", 1)
        Select(page.find('#roster select[data-column="slot_1"]')).select_by_value("0")
        page.idle()
        check(page.slot("HOU", 1) == "0", "HOU's slot_1 did not empty")
        page.cell(mover, "last_name").click()
        Select(page.find("#move-team")).select_by_value("HOU")
        page.click("#player-move")

        def moved(yes):
            state = "moved" if yes else "back on LAA"
            check(page.slot("LAA", 1) == ("0" if yes else mover_id),
                  "LAA's slot_1 is wrong with the player " + state)
            check(page.slot("HOU", 1) == (mover_id if yes else "0"),
                  "HOU's slot_1 is wrong with the player " + state)
            check(page.count("LAA", "players") == ("24" if yes else "25") and
                  page.count("HOU", "players") == ("26" if yes else "25"),
                  "the teams' player counts are wrong with the player " + state)
            check(page.cell(mover, "team").text == ("HOU" if yes else "LAA"),
                  "the player's team cell is wrong with him " + state)

        moved(True)
        page.team("HOU")
        page.shot(os.path.join(out, "editor-teams.png"))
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

        # A player deleted, and put back by undo: the answers carry what
        # changed, and the page's rows and problems follow the editor's.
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

        # Export refused before the save; save; export stopped, then forced.
        page.click("#export")
        page.wait("return !document.getElementById('message').hidden", "the export's refusal")
        check(page.find("#export-panel").get_attribute("hidden") is not None,
              "the export ran with unsaved edits")
        page.click("#save")
        page.wait("return document.body.dataset.saved === 'true'", "the league saved")
        with open(os.path.join(league, "player.csv.bak"), "rb") as f:
            check(f.read() == original_players, "player.csv.bak is not the file as loaded")
        with open(os.path.join(league, "player.csv"), "rb") as f:
            saved_line = f.read().split(b"\n")[mover]
        check(b'"HOU"' in saved_line, "the saved player.csv does not have the move")

        page.click("#export")
        page.wait("return !document.getElementById('export-panel').hidden", "the export's output")
        check(page.find("#export-output").text.strip() != "", "the export's output is empty")
        check(page.find("#export-panel").get_attribute("data-written") == "false" and
              page.find("#export-force").is_displayed(),
              "HOU's 26 players did not stop the export, or no force was offered")
        check(data_files(league) == {}, "a stopped export wrote data files")
        page.click("#export-force")
        page.wait("return document.getElementById('export-panel').dataset.written === 'true'",
                  "the forced export written")
        page.shot(os.path.join(out, "editor-export.png"))

        written = data_files(league)
        check(written, "the export wrote no data file")
        reference = os.path.join(scratch, "reference")
        os.mkdir(reference)
        for name in ("player.csv", "team.csv"):
            shutil.copyfile(os.path.join(league, name), os.path.join(reference, name))
        subprocess.run([export], cwd=reference, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        expected = data_files(reference)
        check(sorted(written) == sorted(expected),
              "the export wrote %s, tarnwick-export %s" % (sorted(written), sorted(expected)))
        for name in sorted(expected):
            check(written[name] == expected[name], "%s differs from tarnwick-export's" % name)

        # Nothing from elsewhere, no script error, and Quit stops the editor.
        foreign = page.js("return performance.getEntriesByType('resource').map((e) => e.name)"
                          ".filter((n) => !n.startsWith(location.origin + '/'))")
        check(not foreign, "the page fetched from elsewhere: %s" % foreign)
        errors = page.script_errors()
        check(not errors, "script errors or refusals: %s" % errors[:3])
        page.click("#quit")
        try:
            code = editor.process.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            raise Failure("the editor did not stop after Quit")
        check(code == 0, "the editor exited with %d after Quit" % code)
        page.wait("return !document.getElementById('quit-screen').hidden", "the editor stopped")
    except (Failure, WebDriverException):
        if page:
            try:
                page.shot(os.path.join(out, "editor-failure.png"))
                for entry in page.driver.get_log("browser"):
                    print("browser:", entry.get("message"), file=sys.stderr)
            except WebDriverException:
                pass
        raise
    finally:
        if page:
            page.quit()
        editor.stop()


class LoggingServer:
    """A server on another port of 127.0.0.1 that keeps every request's line
    and headers, as any other local server the browser visits would see them."""

    def __init__(self):
        import http.server
        seen = self.seen = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                seen.append(self.requestline + "\n" + str(self.headers))
                body = b"<!DOCTYPE html><title>elsewhere</title><p>elsewhere"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.origin = "http://127.0.0.1:%d" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def copy_league(scratch, name):
    league = os.path.join(scratch, name)
    os.mkdir(league)
    for file in ("player.csv", "team.csv"):
        shutil.copyfile(os.path.join(EXAMPLES, file), os.path.join(league, file))
    return league


def run_token(inspect, out, scratch):
    """Two editors on two leagues in one browser, one tab each: the first
    opened by its printed address, the second by the page its opener is
    given.  Each tab keeps its own token through a reload and edits its own
    league; no cookie is ever set, and another local server the browser
    visits sees neither a cookie nor a token."""
    first = Editor(inspect, copy_league(scratch, "first"), scratch)
    opener = os.path.join(scratch, "opener")
    second = Editor(inspect, copy_league(scratch, "second"), scratch, opener)
    elsewhere = LoggingServer()
    page = None
    try:
        page = Page(find_program("CHROMIUM", CHROMIUM_NAMES),
                    find_program("CHROMEDRIVER", CHROMEDRIVER_NAMES),
                    os.path.join(scratch, "profile"))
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
        elsewhere.stop()
        first.stop()
        second.stop()
    check(not [name for name in os.listdir(scratch) if name.startswith("tarnwick-edit-")],
          "the launch page was left behind")


def main():
    if len(sys.argv) not in (4, 5) or sys.argv[4:] not in ([], ["export"], ["token"]):
        print(__doc__.strip().split("\n\n")[-1], file=sys.stderr)
        return 2
    inspect, export, out = (os.path.abspath(a) for a in sys.argv[1:4])
    scenario = run_token if sys.argv[4:] == ["token"] else run
    if webdriver is None:
        print("skipped: the Python selenium package is missing")
        return SKIP
    for variable, names in (("CHROMIUM", CHROMIUM_NAMES), ("CHROMEDRIVER", CHROMEDRIVER_NAMES)):
        if not find_program(variable, names):
            print("skipped: no %s found" % names[0])
            return SKIP
    os.makedirs(out, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="editor-browser-")
    try:
        if scenario is run_token:
            run_token(inspect, out, scratch)
        else:
            run(inspect, export, out, scratch)
    except (Failure, WebDriverException) as failure:
        print("FAILED:", str(failure).split("\n")[0], file=sys.stderr)
        print("editor's stderr and the league are kept in", scratch, file=sys.stderr)
        return 1
    shutil.rmtree(scratch, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
