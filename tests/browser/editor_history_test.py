#!/usr/bin/env python3
"""The History panel of the league editor in a real browser, against the
real editor, on a fresh copy of the sample league whose data files were
built before the editor started and whose player.csv was changed after.

The Export, its preview confirmed, replaces those data files, so the
History panel (opened by the toolbar's button beside Export) lists one set;
its Restore puts the first build's files back, byte for byte, says so in the
panel, and lists the set it replaced as a second one, each set with the
account of what replaced it; a Restore of that one undoes it.  The page
fetches nothing from elsewhere and throws no script error.

Usage: editor_history_test.py TARNWICK_INSPECT TARNWICK_EXPORT OUTDIR restore
Exit status 0 when all holds, 1 when something does not, 77 (skipped) when
Chromium, chromedriver or the Python selenium package is missing.
"""

import os
import subprocess
import sys

from browser_support import (Editor, Failure, WebDriverException, check, copy_league, data_files,
                             end_clean, open_browser, script_main, tool_command, tool_path)


def set_rows(page):
    return page.js("return [...document.querySelectorAll('#history-sets tr[data-set]')]"
                   ".map((tr) => Number(tr.dataset.set))")


def set_accounts(page):
    """The account each listed set shows, newest first."""
    return page.js("return [...document.querySelectorAll('#history-sets tr[data-set]')]"
                   ".map((tr) => tr.children[3].textContent.trim())")


def restore(page, number, rows):
    """Set number restored through its button, confirmed; waits for rows."""
    page.js("window.confirm = () => true")
    page.click('button.history-restore[data-set="%d"]' % number)
    page.wait("return document.querySelectorAll('#history-sets tr[data-set]').length === "
              "arguments[0]", "%d sets listed after the restore of set %d" % (rows, number), rows)
    output = page.find("#history-output").text
    check(output.startswith("restore: put back set %d (" % number),
          "the panel does not say the restore of set %d: %r" % (number, output))


def run(inspect, out, scratch):
    league = copy_league(scratch, "league")
    subprocess.run(tool_command(inspect, "build", tool_path(league)), stdout=subprocess.DEVNULL, check=True, timeout=60)
    built = data_files(league)
    path = os.path.join(league, "player.csv")
    with open(path, "rb") as f:
        players = f.read()
    with open(path, "wb") as f:
        f.write(players.replace(b'"Brindgate"', b'"Brindgale"', 1))
    editor = Editor(inspect, league, scratch)
    page = None
    try:
        page = open_browser(scratch)
        page.driver.get(editor.address)
        page.ready("the league loaded")
        page.click("#export")
        page.wait("return document.getElementById('export-panel').dataset.preview === 'true'",
                  "the export's preview")
        check(data_files(league) == built, "the preview replaced the data files")
        page.click("#export-confirm")
        page.wait("return document.getElementById('export-panel').dataset.written === 'true'",
                  "the export written")
        exported = data_files(league)
        check(exported != built, "the export wrote the files the build had")

        page.click("#history")
        page.wait("return document.querySelectorAll('#history-sets tr[data-set]').length === 1",
                  "the set the export replaced listed")
        check(page.js("return document.getElementById('history-empty').hidden"),
              "the panel says that no set was replaced")
        restore(page, 1, 2)
        check(data_files(league) == built, "the restore did not put the build's files back")
        check(set_rows(page) == [2, 1], "the sets are not listed newest first: %s" % set_rows(page))
        accounts = set_accounts(page)
        check(len(accounts) == 2 and accounts[0].startswith("replaced by the restore of set 1 (")
              and accounts[1] == "changes to the data files in the folder: 1 player changed "
              "(1 field: last_name), 0 added, 0 removed",
              "the sets do not show what replaced them: %r" % accounts)
        page.shot(os.path.join(out, "editor-history.png"))
        restore(page, 2, 3)
        check(data_files(league) == exported, "restoring set 2 did not undo the restore")
        end_clean(page, "at the end")
    except (Failure, WebDriverException):
        if page:
            page.shot(os.path.join(out, "editor-history-failure.png"))
        raise
    finally:
        if page:
            page.quit()
        editor.stop()


def main():
    return script_main(__doc__, ["restore"],
                       lambda inspect, export, out, scratch, _: run(inspect, out, scratch),
                       "editor-history")


if __name__ == "__main__":
    sys.exit(main())
