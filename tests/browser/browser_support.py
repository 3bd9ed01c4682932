"""What the browser tests of the league editor's page share: the editor's
process and its API, the browser on its page, and the checks every
scenario ends with.

CHROMIUM and CHROMEDRIVER in the environment name the programs to use.
TARNWICK_WINE_RUN names cmake/wine-run.sh for the Windows build: the tools
are then run under wine (WINE and WINEPREFIX in the environment say which
and in what prefix) and given this machine's paths as wine sees them."""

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
WINE_RUN = os.environ.get("TARNWICK_WINE_RUN")
# A start under wine can wait for the prefix to be made (the first use of a
# build tree's prefix takes several seconds, more with other tests running).
START_WAIT = WAIT * 3 if WINE_RUN else WAIT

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


def skip_reason():
    """What this machine lacks to run the browser tests, or None."""
    if webdriver is None:
        return "the Python selenium package is missing"
    for variable, names in (("CHROMIUM", CHROMIUM_NAMES), ("CHROMEDRIVER", CHROMEDRIVER_NAMES)):
        if not find_program(variable, names):
            return "no %s found" % names[0]
    if WINE_RUN and not (os.environ.get("WINE") and shutil.which(os.environ["WINE"])):
        return "no wine found for the Windows build"
    return None


def tool_command(program, *args):
    """The command line that runs a built tool (under wine for the Windows build)."""
    if WINE_RUN:
        return ["sh", WINE_RUN, program] + list(args)
    return [program] + list(args)


def tool_path(path):
    """A path of this machine as the tool sees it: under wine, on its drive Z:."""
    if WINE_RUN:
        return "Z:" + os.path.abspath(path).replace("/", "\\")
    return path


def read_address(process):
    """The first line the editor prints, within START_WAIT seconds."""
    lines = queue.Queue()
    threading.Thread(target=lambda: lines.put(process.stdout.readline()), daemon=True).start()
    try:
        return lines.get(timeout=START_WAIT).decode("utf-8", "replace").strip()
    except queue.Empty:
        raise Failure("the editor printed no address within %d s" % START_WAIT)


class Editor:
    """The editor's process and its API, for what the test checks directly."""

    def __init__(self, inspect, folder, scratch, opener=None):
        """With opener (a folder), the editor opens the browser through a fake
        xdg-open that keeps its arguments and the file it is given there (under
        wine, wine's browser hands xdg-open the file as a file: URL)."""
        self.log = open(folder + "-stderr.txt", "wb")
        command = tool_command(inspect, "edit", tool_path(folder), "--port", "0")
        env = None
        if opener:
            os.makedirs(os.path.join(opener, "bin"))
            fake = os.path.join(opener, "bin", "xdg-open")
            with open(fake, "w") as f:
                f.write('#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/argv.tmp"\n'
                        'cp "${1#file://}" "%s/page.html"\nmv "%s/argv.tmp" "%s/argv"\n'
                        % ((opener,) * 4))
            os.chmod(fake, 0o700)
            env = dict(os.environ, PATH=os.path.join(opener, "bin") + ":" + os.environ["PATH"],
                       XDG_RUNTIME_DIR=scratch)
        else:
            command.append("--no-browser")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=self.log, env=env)
        try:
            self.address = read_address(self.process)
            match = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})",
                                 self.address)
            check(match, "the first line is not the editor's address: %r" % self.address)
        except Failure:
            self.end()  # an editor that never came up is not left running
            raise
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
        """Stops the editor by the API's Quit, or kills it when it does not stop."""
        if self.process.poll() is None:
            try:
                self.request("POST", "/api/quit")
                self.process.wait(timeout=5)
            except Exception:
                pass
        self.end()

    def end(self):
        """Kills the editor if it still runs.  Under wine the process started
        is the program's own (wine-run.sh and wine replace themselves by it),
        so no wine process of the editor is left."""
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.process.stdout.close()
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




def open_browser(scratch):
    return Page(find_program("CHROMIUM", CHROMIUM_NAMES),
                find_program("CHROMEDRIVER", CHROMEDRIVER_NAMES),
                os.path.join(scratch, "profile"))


def end_clean(page, what):
    """What every scenario ends with: the page fetched nothing from elsewhere
    and threw no script error, nor had anything refused by its policy."""
    foreign = page.js("return performance.getEntriesByType('resource').map((e) => e.name)"
                      ".filter((n) => !n.startsWith(location.origin + '/'))")
    check(not foreign, "%s: the page fetched from elsewhere: %s" % (what, foreign))
    errors = page.script_errors()
    check(not errors, "%s: script errors or refusals: %s" % (what, errors[:3]))


def choose_release(page, row):
    """In the dialog a move into a full team opens, the player of the row
    released for the mover."""
    page.wait("return document.querySelector('#row-dialog[open]')", "the dialog of whom to release")
    page.find('#row-dialog input[name="release"][value="%d"]' % row).click()
    page.find('#row-dialog button[value="release"]').click()
    page.idle()
    page.wait("return !document.querySelector('#row-dialog[open]')", "the dialog closed")


def open_free_agents(page):
    """The free agents' list under the team shown, opened."""
    page.js("document.getElementById('free-agents').open = true")
    page.wait("return document.querySelector('#free-agents li')", "the free agents listed")


def script_main(doc, names, run, prefix):
    """The command line of a scenario script: INSPECT EXPORT OUTDIR SCENARIO,
    SCENARIO one of names.  run(inspect, export, out, scratch, name) runs it in
    a scratch folder of its own, kept on a failure and said where.  The exit
    status: 0 when all holds, 1 when something does not, 2 on a usage error,
    77 (skipped) when this machine lacks what the browser tests need."""
    if len(sys.argv) != 5 or sys.argv[4] not in names:
        print(doc.strip().split("\n\n")[-1], file=sys.stderr)
        return 2
    inspect, export, out = (os.path.abspath(a) for a in sys.argv[1:4])
    name = sys.argv[4]
    missing = skip_reason()
    if missing:
        print("skipped:", missing)
        return SKIP
    os.makedirs(out, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="%s-%s-" % (prefix, name))
    try:
        run(inspect, export, out, scratch, name)
    except (Failure, WebDriverException) as failure:
        print("FAILED:", str(failure).split("\n")[0], file=sys.stderr)
        print("editor's stderr and the league are kept in", scratch, file=sys.stderr)
        return 1
    shutil.rmtree(scratch, ignore_errors=True)
    print("ok")
    return 0
