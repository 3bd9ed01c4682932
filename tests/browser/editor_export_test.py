"""The editor's Export in real headless Chromium: it first shows what it
would change and writes nothing until the user confirms; then the data files
are those tarnwick-export writes from the saved pair.  The first set is said
to be the first; after an edit and a save, the preview shows the edited cell
as diff says it (player, column, old and new as typed).

Usage: editor_export_test.py TARNWICK-INSPECT TARNWICK-EXPORT SCREENSHOT-DIR preview"""

import os
import shutil
import subprocess
import sys

from browser_support import (Editor, Failure, WebDriverException, check, copy_league, data_files,
                             end_clean, open_browser, script_main, tool_command)


def exporters_files(export, league, scratch, name):
    """The data files tarnwick-export writes from the league's saved pair."""
    reference = os.path.join(scratch, name)
    os.mkdir(reference)
    for file in ("player.csv", "team.csv"):
        shutil.copyfile(os.path.join(league, file), os.path.join(reference, file))
    subprocess.run(tool_command(export), cwd=reference, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)
    return data_files(reference)


def preview(page):
    """Export clicked: its preview shown."""
    page.js("document.getElementById('export-panel').dataset.preview = ''")
    page.click("#export")
    page.wait("return document.getElementById('export-panel').dataset.preview === 'true'",
              "the export's preview")


def confirm(page, league, export, scratch, name):
    page.click("#export-confirm")
    page.wait("return document.getElementById('export-panel').dataset.written === 'true'",
              "the export written")
    check(page.js("return document.getElementById('export-panel').dataset.preview") == "false",
          "the written export still says it is a preview")
    expected = exporters_files(export, league, scratch, name)
    written = data_files(league)
    check(sorted(written) == sorted(expected),
          "the export wrote %s, tarnwick-export %s" % (sorted(written), sorted(expected)))
    for file in sorted(expected):
        check(written[file] == expected[file], "%s differs from tarnwick-export's" % file)


def run(inspect, export, out, scratch):
    league = copy_league(scratch, "league")
    editor = Editor(inspect, league, scratch)
    page = None
    try:
        page = open_browser(scratch)
        page.driver.get(editor.address)
        page.ready("the league loaded")

        # The first set: nothing to compare with, nothing written yet.
        preview(page)
        check(data_files(league) == {}, "the preview wrote data files")
        check(page.find("#export-confirm").is_displayed(), "the preview offers no Write")
        check("first set" in page.find("#export-account").text,
              "the first preview does not say it is the first set: %r"
              % page.find("#export-account").text)
        confirm(page, league, export, scratch, "first")

        # An edit saved: the preview shows it and leaves the files as they are.
        page.edit_cell(0, "batting", "63")
        page.click("#save")
        page.wait("return document.body.dataset.saved === 'true'", "the league saved")
        before = data_files(league)
        preview(page)
        rows = page.js("""return [...document.querySelectorAll('#export-changes tr.change')]
            .map((tr) => [tr.dataset.kind, ...[...tr.cells].map((td) => td.textContent)])""")
        check(rows == [["field", "player 1 (Ulel Brindgate)", "batting", "62", "63"]],
              "the preview shows %r" % rows)
        check("1 player changed (1 field: batting)" in page.find("#export-account").text,
              "the preview's account: %r" % page.find("#export-account").text)
        check(data_files(league) == before, "the preview changed the data files")
        check(not [name for name in os.listdir(league) if "tarnwick" in name and
                   name != "tarnwickplyr.dat"], "the preview left a temporary file")
        page.shot(os.path.join(out, "editor-export-preview.png"))
        confirm(page, league, export, scratch, "edited")
        check(data_files(league) != before, "the confirmed export wrote nothing new")

        end_clean(page, "at the end")
    except (Failure, WebDriverException):
        if page:
            try:
                page.shot(os.path.join(out, "editor-export-failure.png"))
            except WebDriverException:
                pass
        raise
    finally:
        if page:
            page.quit()
        editor.stop()


def main():
    return script_main(__doc__, ["preview"],
                       lambda inspect, export, out, scratch, _: run(inspect, export, out, scratch),
                       "editor-export")


if __name__ == "__main__":
    sys.exit(main())
