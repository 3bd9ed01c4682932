#!/usr/bin/env python3
"""How soon the league editor's page is ready, and how soon a paste into
its players grid is answered and drawn, in headless Chromium.

Starts `tarnwick-inspect edit --no-browser` on the sample league and on a
league of 1,750 players (the sample's 750 on rosters and 1,000 free agents),
loads the page RUNS times in one browser, each a fresh navigation, and
reads the time from the navigation's start to the moment the page has the
league loaded and drawn (the page's own mark, window.tarnwickReadyAt,
taken where it sets body[data-ready]).  Prints the median, the 95th
percentile and the worst of each, against the target of 300 ms.

Then, on the league of 1,750, pastes a block of 25 rows by 60 columns (the
last 60 columns of 25 other players, from two blocks in turn, so every
paste changes every row) RUNS times through a paste event as Calc's or
Excel's reaches the page, and reads the time from the event to the
moment the answer is taken and its rows drawn (the page's note of what the
paste did written), against the target of 200 ms.

Usage: edit_page_bench.py TARNWICK_INSPECT [RUNS]   (default 30)
Exit status 77 when Chromium, chromedriver or selenium is missing.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(os.path.dirname(HERE), "examples")

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    print("edit_page_bench: skipped: python3-selenium is missing")
    sys.exit(77)


def write_league(folder, free_agents):
    with open(os.path.join(EXAMPLES, "player.csv"), newline="") as f:
        lines = f.read().splitlines(keepends=True)
    rostered = [line for line in lines if '"FA"' not in line]
    agent = next(line for line in lines if '"FA"' in line)
    fields = agent.split(",")
    out = list(rostered) if free_agents else list(lines)
    for i in range(free_agents):
        fields[4] = '"%d"' % (5001 + i)
        out.append(",".join(fields))
    with open(os.path.join(folder, "player.csv"), "w", newline="") as f:
        f.writelines(out)
    shutil.copy(os.path.join(EXAMPLES, "team.csv"), os.path.join(folder, "team.csv"))
    return len(out)


def browser():
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    driver_path = shutil.which("chromedriver")
    if not chromium or not driver_path:
        print("edit_page_bench: skipped: chromium or chromedriver is missing")
        sys.exit(77)
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=1400,900"]:
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    profile = tempfile.mkdtemp(prefix="tarnwick-bench-profile-")
    options.add_argument("--user-data-dir=" + profile)
    return webdriver.Chrome(service=Service(driver_path), options=options), profile


def percentiles(times):
    times = sorted(times)
    return statistics.median(times), times[min(len(times) - 1, int(len(times) * 0.95))], times[-1]


def measure_paste(driver, runs):
    """A 25 by 60 block pasted runs times from the first cell of column 3."""
    driver.execute_script("document.getElementById('tab-players').click();")
    if not driver.execute_script("return document.getElementById('sheet-said') !== null"):
        print("      no paste measured: this page has no grid that pastes")
        return True
    times = []
    for run in range(runs + 1):
        taken = driver.execute_async_script("""
            const [run, done] = [arguments[0], arguments[arguments.length - 1]];
            fetch('/api/league', {headers: {'X-Tarnwick-Token': sessionStorage.getItem(
                'tarnwick-token')}}).then((r) => r.json()).then((league) => {
                const columns = league.columns.player.map((c) => c.name).slice(-60);
                const from = run % 2 ? 100 : 200;
                const text = [...Array(25).keys()].map((r) => columns.map((c) =>
                    league.players[from + r][c]).join('\\t') + '\\r\\n').join('');
                const first = columns[0];
                const cell = document.querySelector(
                    `#players td[data-row="0"][data-column="${first}"]`);
                cell.dispatchEvent(new MouseEvent('mousedown', {bubbles: true}));
                cell.focus();
                const said = document.getElementById('sheet-said');
                said.textContent = '';
                const data = new DataTransfer();
                data.setData('text/plain', text);
                const start = performance.now();
                cell.dispatchEvent(new ClipboardEvent('paste',
                    {clipboardData: data, bubbles: true, cancelable: true}));
                (function wait() {
                    if (said.textContent) done([performance.now() - start, said.textContent]);
                    else setTimeout(wait, 1);
                })();
            });""", run)
        if not taken[1].startswith("Pasted 1500 cells"):
            print("edit_page_bench: the paste said %r" % taken[1])
            return False
        times.append(taken[0])
    median, p95, worst = percentiles(times[1:])
    print("      a paste of 25 rows by 60 columns answered and drawn: median %.0f ms, p95 %.0f ms, "
          "worst %.0f ms (%d pastes); target under 200 ms: %s" % (
              median, p95, worst, runs, "met" if p95 < 200 else "NOT met"))
    return p95 < 200


def measure(inspect, driver, players_extra, runs):
    folder = tempfile.mkdtemp(prefix="tarnwick-page-bench-")
    count = write_league(folder, players_extra)
    editor = subprocess.Popen([inspect, "edit", folder, "--no-browser"], stdout=subprocess.PIPE,
                              text=True)
    try:
        address = editor.stdout.readline().strip()
        times = []
        for _ in range(runs + 1):
            driver.get(address)
            ready = driver.execute_async_script("""
                const done = arguments[arguments.length - 1];
                (function wait() {
                    if (window.tarnwickReadyAt !== undefined) done(window.tarnwickReadyAt);
                    else setTimeout(wait, 5);
                })();""")
            times.append(ready)
        times = sorted(times[1:])  # the first load fills the browser's caches
        p95 = times[min(len(times) - 1, int(len(times) * 0.95))]
        print("%5d players: page ready median %.0f ms, p95 %.0f ms, worst %.0f ms (%d loads); "
              "target under 300 ms: %s" % (count, statistics.median(times), p95, times[-1],
                                           len(times), "met" if p95 < 300 else "NOT met"))
        if players_extra:
            return measure_paste(driver, runs) and p95 < 300
        return p95 < 300
    finally:
        editor.terminate()
        editor.wait()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    inspect = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    driver, profile = browser()
    driver.set_script_timeout(30)
    try:
        ok = measure(inspect, driver, 0, runs)
        ok = measure(inspect, driver, 1000, runs) and ok
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
