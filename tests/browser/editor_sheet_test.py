#!/usr/bin/env python3
"""The players grid of the league editor's page as a spreadsheet, in a real
browser against the real editor, one feature to a scenario.  After each
operation the league the editor holds (GET /api/league) is compared whole,
as JSON text, with the league expected.

  paste    a tab-separated block pasted through a real paste event, as
           Calc and Excel put it on the clipboard (CR LF, a quoted cell with
           a line break, which the strict form refuses): refused whole, then
           the rest kept with the refused cell named; one undo takes the
           whole paste back; one value pasted onto a range fills it; a
           block past the last column or row pastes nothing and says so;
           the range copied is tab-separated text quoted as Excel quotes.
  keys     ranges by Shift and the arrows, by a drag and by Shift+click,
           drawn; Delete clears a range, Ctrl+D fills it down; Enter and
           Tab move as in a spreadsheet, in the cell editor too.
  bulk     on the filtered pitchers of one team: batting + 5 with a text
           that is no number named and the rest kept, factor scaled keeping
           its two decimals, a column set on a range's rows; each one undo.
  replace  find and replace in the text columns in sight, anywhere in a
           cell without case and whole cells with it, the count said.
  team     the team column keeps the rosters whole: a team typed or pasted
           into a full one is refused and named, saying to use Move; into
           one with room the player leaves his old slot and takes the new
           team's, one undo for both; a word that names no team makes him
           a free agent with his slot cleared.

Usage: editor_sheet_test.py TARNWICK_INSPECT TARNWICK_EXPORT OUTDIR SCENARIO
Exit status 0 when all holds, 1 when something does not, 77 (skipped) when
Chromium, chromedriver or the Python selenium package is missing.
"""

import json
import os
import re
import sys

from browser_support import (ActionChains, Editor, Failure, Keys, Select, WebDriverException, check,
                             copy_league, end_clean, open_browser, script_main)


class Session:
    """One editor on a fresh copy of the sample league and the browser on its
    Players view, ready."""

    def __init__(self, inspect, out, scratch, name):
        self.out, self.name = out, name
        self.editor = Editor(inspect, copy_league(scratch, "league"), scratch)
        self.page = None
        self.league = self.held()
        self.columns = [c["name"] for c in self.league["columns"]["player"]]
        self.page = open_browser(scratch)
        self.page.driver.get(self.editor.address)
        self.page.ready("the league loaded")
        self.page.view("players")

    def held(self):
        status, league = self.editor.request("GET", "/api/league")
        check(status == 200, "GET /api/league answered %d" % status)
        return league

    def players(self):
        return self.held()["players"]

    def expect(self, expected, what):
        """The editor holds exactly these players once the page is idle."""
        self.page.idle()
        held = self.players()
        if json.dumps(held) != json.dumps(expected):
            changed = [i for i, (a, b) in enumerate(zip(held, expected)) if a != b]
            first = changed[0] if changed else 0
            cells = {k: (v, expected[first].get(k)) for k, v in held[first].items()
                     if v != expected[first].get(k)} if changed else len(held)
            raise Failure("after %s the editor holds other players (rows %s; row %d held, "
                          "expected: %s)" % (what, changed[:5], first, cells))

    def select(self, row, column):
        self.page.cell(row, column).click()
        self.page.wait("return document.activeElement.matches(arguments[0])",
                       "the cell %d %s focused" % (row, column),
                       '#players td[data-row="%d"][data-column="%s"]' % (row, column))

    def extend(self, row, column):
        ActionChains(self.page.driver).key_down(Keys.SHIFT).click(
            self.page.cell(row, column)).key_up(Keys.SHIFT).perform()

    def keys(self, *keys):
        """Keys pressed in turn; a pair (modifier, key) is the key with the modifier held."""
        chain = ActionChains(self.page.driver)
        for key in keys:
            if isinstance(key, tuple):
                chain.key_down(key[0]).send_keys(key[1]).key_up(key[0])
            else:
                chain.send_keys(key)
        chain.perform()
        self.page.idle()

    def paste(self, text):
        """A paste event with text/plain on the focused cell, as the browser
        fires it for Ctrl+V."""
        self.page.js("""
            const data = new DataTransfer();
            data.setData('text/plain', arguments[0]);
            document.activeElement.dispatchEvent(new ClipboardEvent('paste',
                {clipboardData: data, bubbles: true, cancelable: true}));""", text)
        self.page.idle()

    def copied(self):
        return self.page.js("""
            const data = new DataTransfer();
            document.activeElement.dispatchEvent(new ClipboardEvent('copy',
                {clipboardData: data, bubbles: true, cancelable: true}));
            return data.getData('text/plain');""")

    def current(self):
        return self.page.js("const c = document.activeElement; "
                            "return [Number(c.dataset.row), c.dataset.column];")

    def in_range(self):
        return self.page.js("return [...document.querySelectorAll('#players td.in-range')]"
                            ".map((td) => [Number(td.dataset.row), td.dataset.column]);")

    def refused(self):
        return self.page.js("return [...document.querySelectorAll('#sheet-refusals li')]"
                            ".map((li) => [Number(li.dataset.row), li.dataset.column]);")

    def said(self):
        return self.page.find("#sheet-said").text

    def on_refused(self, choice):
        Select(self.page.find("#sheet-refused")).select_by_value(choice)

    def undo(self):
        self.page.click("#undo")

    def fail_shot(self):
        try:
            self.page.shot(os.path.join(self.out, "editor-sheet-%s-failure.png" % self.name))
            for entry in self.page.driver.get_log("browser"):
                print("browser:", entry.get("message"), file=sys.stderr)
        except WebDriverException:
            pass

    def stop(self):
        if self.page:
            self.page.quit()
        self.editor.stop()


# Clipboard texts as Calc, Excel and text editors leave them, and the
# cells the page reads from each.
CLIPBOARD_CASES = [
    ("a\tb\r\nc\td\r\n", [["a", "b"], ["c", "d"]]),       # Excel: CR LF, one at the end
    ("a\tb\nc\td\n", [["a", "b"], ["c", "d"]]),             # Calc: LF
    ("a\rb", [["a"], ["b"]]),                                # CR alone
    ("a\tb", [["a", "b"]]),                                  # no line break at the end
    ("a\n\n", [["a"], [""]]),                                 # an empty last row is a row
    ("\t\r\n", [["", ""]]),                                  # empty cells
    ('"x\r\ny"\t"say ""hi"""\r\n', [["x\r\ny", 'say "hi"']]),  # Excel's quoted cells
    ('"a\tb"\tc', [["a\tb", "c"]]),                          # a quoted tab
    ('5" tall\t"open', [['5" tall', '"open']]),               # quotes that quote nothing
    ('"x"y\tz', [['"x"y', "z"]]),                             # text after a closing quote
    ("", []),
]


def scenario_paste(s):
    read = s.page.js("return import('/sheet.js').then((sheet) => arguments[0].map("
                     "(text) => sheet.parseClipboard(text)));",
                     [text for text, _ in CLIPBOARD_CASES])
    for (text, cells), got in zip(CLIPBOARD_CASES, read):
        check(got == cells, "the clipboard text %r reads as %r, not %r" % (text, got, cells))
    before = s.players()
    k = s.columns.index("batting")
    batting, next1, next2 = s.columns[k:k + 3]
    block = '50\t51\t52\r\n53\t"x\r\ny"\t55\r\n'

    s.on_refused("refuse")
    s.select(0, batting)
    s.paste(block)
    check(s.refused() == [[1, next1]], "the cell with a line break is not the one named: %s"
          % s.refused())
    check("none was changed" in s.said(), "the refused paste says %r" % s.said())
    s.expect(before, "a paste refused whole")

    s.on_refused("keep")
    s.select(0, batting)
    s.paste(block)
    expected = json.loads(json.dumps(before))
    for r, values in enumerate([["50", "51", "52"], ["53", None, "55"]]):
        for column, value in zip((batting, next1, next2), values):
            if value is not None:
                expected[r][column] = value
    check(s.refused() == [[1, next1]], "the paste kept did not name the refused cell")
    s.expect(expected, "a paste with the rest kept")
    check(s.page.js("return document.querySelector(arguments[0]).textContent",
                    '#players td[data-row="1"][data-column="%s"]' % next2) == "55",
          "the pasted cell is not drawn")
    s.undo()
    s.expect(before, "one undo of the paste")

    # One value onto a range of two rows by two columns.
    s.select(3, batting)
    s.extend(4, next1)
    s.paste("77\n")
    for r in (3, 4):
        expected[r] = dict(before[r], **{batting: "77", next1: "77"})
    for r in (0, 1):
        expected[r] = before[r]
    s.expect(expected, "one value pasted onto a range")

    # Past the last column, past the last row: nothing.
    s.select(5, s.columns[-2])
    s.paste("1\t2\t3")
    check("Nothing pasted" in s.said() and "1 column past the last column" in s.said(),
          "a paste past the last column says %r" % s.said())
    s.page.js("const scroll = document.getElementById('player-scroll');"
              "scroll.scrollTop = scroll.scrollHeight;")
    s.select(len(before) - 1, batting)
    s.paste("1\n2\n3\n")
    check("2 rows past the last row" in s.said(), "a paste past the last row says %r" % s.said())
    s.expect(expected, "pastes past the table's end")

    # A copy quoted as Excel quotes: a quote, a tab.
    status, _ = s.editor.request("PUT", "/api/players/6",
                                 {"last_name": 'Ann "Q"', "first_name": "a\tb"})
    check(status == 200, "the names with a quote and a tab were refused")
    s.page.driver.refresh()
    s.page.ready("the page reloaded")
    s.select(6, "last_name")
    s.extend(7, "first_name")
    expected_copy = '"Ann ""Q"""\t"a\tb"\r\n%s\t%s\r\n' % (before[7]["last_name"],
                                                           before[7]["first_name"])
    check(s.copied() == expected_copy, "the range copied is %r" % s.copied())
    # And pasted back two rows down, it is the same text.
    s.select(8, "last_name")
    s.paste(expected_copy)
    held = s.players()
    check([held[8]["last_name"], held[8]["first_name"]] == ['Ann "Q"', "a\tb"],
          "the copy pasted back is %r" % [held[8]["last_name"], held[8]["first_name"]])


def scenario_keys(s):
    before = s.players()
    k = s.columns.index("batting")
    batting, next1 = s.columns[k:k + 2]

    s.select(0, batting)
    s.keys((Keys.SHIFT, Keys.ARROW_DOWN), (Keys.SHIFT, Keys.ARROW_DOWN),
           (Keys.SHIFT, Keys.ARROW_RIGHT))
    check(sorted(s.in_range()) == sorted([r, c] for r in range(3) for c in (batting, next1)),
          "Shift and the arrows drew %s" % s.in_range())
    check(s.current() == [2, next1], "the current cell is %s" % s.current())
    s.keys(Keys.ESCAPE)
    check(s.in_range() == [] and s.current() == [2, next1],
          "Escape left the range %s, the current cell %s" % (s.in_range(), s.current()))
    s.keys((Keys.SHIFT, Keys.ARROW_UP), Keys.ARROW_DOWN)
    check(s.in_range() == [], "an arrow alone did not end the range")

    ActionChains(s.page.driver).click_and_hold(s.page.cell(4, "last_name")).move_to_element(
        s.page.cell(5, "first_name")).release().perform()
    check(sorted(s.in_range()) == sorted([r, c] for r in (4, 5)
                                         for c in ("last_name", "first_name")),
          "a drag drew %s" % s.in_range())
    s.keys(Keys.DELETE)
    expected = json.loads(json.dumps(before))
    for r in (4, 5):
        expected[r]["last_name"] = expected[r]["first_name"] = ""
    s.expect(expected, "Delete on a range")

    s.select(6, batting)
    s.extend(8, batting)
    s.keys((Keys.CONTROL, "d"))
    for r in (7, 8):
        expected[r][batting] = before[6][batting]
    s.expect(expected, "Ctrl+D")

    s.select(10, batting)
    s.keys(Keys.BACKSPACE)
    expected[10][batting] = ""
    s.expect(expected, "Backspace on a cell")
    for keys, where in (((Keys.ENTER,), [11, batting]), (((Keys.SHIFT, Keys.ENTER),), [10, batting]),
                        ((Keys.TAB,), [10, next1]), (((Keys.SHIFT, Keys.TAB),), [10, batting])):
        s.keys(*keys)
        check(s.current() == where, "after %r the current cell is %s, not %s" % (
            keys, s.current(), where))
    # Leaving the cell editor: Enter down, Tab right.
    s.keys(Keys.F2)
    editor = s.page.wait("return document.querySelector('#players input.cell-editor')",
                         "an editor in the cell")
    editor.send_keys(Keys.CONTROL, "a")
    editor.send_keys("64", Keys.ENTER)
    s.page.idle()
    check(s.current() == [11, batting], "Enter in the editor left %s current" % s.current())
    s.keys("6", "5", Keys.TAB)
    check(s.current() == [11, next1], "Tab in the editor left %s current" % s.current())
    expected[10][batting] = "64"
    expected[11][batting] = "65"
    s.expect(expected, "two cells typed")


def scenario_bulk(s):
    before = s.players()
    league = s.held()
    pitcher = next(p["value"] for p in league["positions"] if p["name"] == "pitcher")
    mine = [i for i, p in enumerate(before) if p["team"] == "LAA" and p["position"] == pitcher]
    check(len(mine) > 3, "LAA has %d pitchers" % len(mine))
    status, _ = s.editor.request("PUT", "/api/players/%d" % mine[1], {"batting": "n/a"})
    check(status == 200, "a text in batting was refused")
    before[mine[1]]["batting"] = "n/a"
    s.page.driver.refresh()
    s.page.ready("the page reloaded")
    s.page.view("players")
    Select(s.page.find("#filter-team")).select_by_value("LAA")
    Select(s.page.find("#filter-position")).select_by_value(pitcher)
    s.page.wait("return document.querySelectorAll('#players tbody tr[data-row]').length === "
                "arguments[0]", "the filtered pitchers", len(mine))

    def bulk(column, operation, value):
        Select(s.page.find("#bulk-column")).select_by_value(column)
        Select(s.page.find("#bulk-operation")).select_by_value(operation)
        field = s.page.find("#bulk-value")
        field.clear()
        field.send_keys(value)
        s.page.click("#bulk-apply")

    bulk("batting", "add", "5")
    expected = json.loads(json.dumps(before))
    for i in mine:
        if i != mine[1]:
            expected[i]["batting"] = str(int(before[i]["batting"]) + 5)
    check(s.refused() == [[mine[1], "batting"]], "the text in batting is not named: %s"
          % s.refused())
    s.expect(expected, "batting + 5 on the filtered pitchers")
    after_add = json.loads(json.dumps(expected))

    bulk("factor", "scale", "1.1")
    for i in mine:
        expected[i]["factor"] = format(float(before[i]["factor"]) * 1.1, ".2f")
    s.expect(expected, "factor scaled by 1.1")
    s.undo()
    s.expect(after_add, "one undo of the scale")

    s.select(mine[0], "stamina")
    s.extend(mine[2], "stamina")
    bulk("speed", "set", "9")
    for i in mine[:3]:
        after_add[i]["speed"] = "9"
    s.expect(after_add, "speed set on a range's rows")


def scenario_replace(s):
    before = s.players()
    text_columns = [c["name"] for c in s.held()["columns"]["player"] if c["kind"] == "text"]
    Select(s.page.find("#filter-team")).select_by_value("LAA")
    s.page.wait("return document.querySelectorAll('#players tbody tr[data-row]').length === 25",
                "LAA's players")
    laa = [i for i, p in enumerate(before) if p["team"] == "LAA"]

    def replace(find, by, whole, case):
        for box, want in (("#find-whole", whole), ("#find-case", case)):
            if s.page.find(box).is_selected() != want:
                s.page.find(box).click()
        for field, text in (("#find-text", find), ("#replace-text", by)):
            s.page.find(field).clear()
            s.page.find(field).send_keys(text)
        s.page.click("#replace-all")

    replace("an", "~", False, False)
    expected = json.loads(json.dumps(before))
    times = cells = 0
    for i in laa:
        for column in text_columns:
            text, n = re.subn("an", "~", before[i][column], flags=re.IGNORECASE)
            if n:
                expected[i][column] = text
                times += n
                cells += 1
    check(cells > 3, "the sample's LAA names hold 'an' in %d cells" % cells)
    check(s.said().startswith("Replaced %d times in %d cells" % (times, cells)),
          "the replace says %r, not %d times in %d cells" % (s.said(), times, cells))
    s.expect(expected, "a replace anywhere in cells, any case")

    name = before[laa[0]]["last_name"]
    replace(name.lower(), "Whole", True, True)
    check("was not found" in s.said(), "a whole-cell match of the wrong case says %r" % s.said())
    replace(name, "Whole", True, True)
    for i in laa:
        for column in text_columns:
            if expected[i][column] == name:
                expected[i][column] = "Whole"
    s.expect(expected, "a whole-cell replace with case")
    s.undo()
    s.undo()
    s.expect(before, "two undos")


def scenario_team(s):
    page, before, held = s.page, s.players(), s.held
    # Every team is full: LAA's row 0 (ID 1, slot_0) typed onto HOU.
    page.edit_cell(0, "team", "HOU")
    said = page.find("#message-text").text
    check("HOU is full" in said and "use Move" in said, "the refused team says %r" % said)
    s.expect(before, "a team typed into a full one")
    check(page.js("return document.querySelector(arguments[0]).textContent",
                  '#players td[data-row="0"][data-column="team"]') == "LAA",
          "the refused team cell is not drawn as it was")

    # HOU's row 25 (ID 26, slot_0) released: one place; a paste of two names the second.
    status, _ = s.editor.request("POST", "/api/release", {"player": 25})
    check(status == 200, "the release answered %d" % status)
    page.driver.refresh()
    page.ready("the page reloaded")
    released = s.players()
    s.on_refused("keep")
    s.select(0, "team")
    s.paste("HOU\nHOU\n")
    check(s.refused() == [[1, "team"]], "the paste into one place names %s" % s.refused())
    check("use Move" in page.find("#sheet-refusals").text, "the refusal does not say why")
    league = held()
    check(league["players"][0]["team"] == "HOU" and league["players"][1]["team"] == "LAA",
          "the paste did not move the first row alone")
    check(league["teams"][0]["slot_0"] == "0" and league["teams"][1]["slot_0"] == "1",
          "the pasted team's player did not leave his slot for the new team's")
    check(page.slot("LAA", 0) == "0" and page.slot("HOU", 0) == "1",
          "the page does not show the rosters the paste changed")
    s.undo()
    s.expect(released, "one undo of the team pasted")
    check(held()["teams"][1]["slot_0"] == "0", "the undo left HOU's slot taken")

    # A word that names no team: a free agent, his slot cleared, the word as typed.
    page.edit_cell(3, "team", "XYZ")
    league = held()
    check(league["players"][3]["team"] == "XYZ" and league["teams"][0]["slot_3"] == "0",
          "the player of a word that names no team kept his slot")
    check(page.slot("LAA", 3) == "0", "the page still shows the free agent's slot")


SCENARIOS = {"paste": scenario_paste, "keys": scenario_keys, "bulk": scenario_bulk,
             "replace": scenario_replace, "team": scenario_team}


def run_sheet(inspect, export, out, scratch, name):
    s = None
    try:
        s = Session(inspect, out, scratch, name)
        SCENARIOS[name](s)
        end_clean(s.page, "at the end")
    except (Failure, WebDriverException):
        if s and s.page:
            s.fail_shot()
        raise
    finally:
        if s:
            s.stop()


def main():
    return script_main(__doc__, SCENARIOS, run_sheet, "editor-sheet")


if __name__ == "__main__":
    sys.exit(main())
