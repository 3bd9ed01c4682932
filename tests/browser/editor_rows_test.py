#!/usr/bin/env python3
"""The league editor's row operations in a real browser: each keeps every
roster whole, one scenario to a behaviour, on a fresh copy of the sample
league (30 full teams of 25, LAA's row k holding ID k + 1 in slot_k).

  delete  Delete leaves a selected player whom the filters hide alone; on
          one in sight it says whom it deleted and clears his slot in the
          same step, which one Undo puts back.
  range   Delete on a range of rows asks first, naming how many and
          who (Cancel changes nothing), then deletes them all with their
          slots as one step, which one Undo puts back.
  ids     Copy and Add propose the smallest free ID, the ID cell open to
          type another; a copy given the original's ID, signed to a team
          and deleted, never empties the original's slot.
  full    a move into a full team asks whom to release (Cancel changes
          nothing); the released player is listed with the free agents and
          signed back; a release from the roster; one Undo takes back a
          release and its move together.
  slots   a slot's list offers the players that fit it first and marks the
          others with why they would be a problem.

Usage: editor_rows_test.py TARNWICK_INSPECT TARNWICK_EXPORT OUTDIR SCENARIO
Exit status 0 when all holds, 1 when something does not, 77 (skipped) when
Chromium, chromedriver or the Python selenium package is missing.
"""

import sys

from browser_support import (ActionChains, Failure, Keys, Select, WebDriverException, check,
                             choose_release, end_clean, open_free_agents, script_main)
from editor_browser_test import Session, move_to


def league(s):
    status, data = s.editor.request("GET", "/api/league")
    check(status == 200, "GET /api/league answered %d" % status)
    return data


def message(page):
    return page.find("#message-text").text


def select_row(page, row):
    page.cell(row, "last_name").click()


def scenario_delete(s):
    page = s.page
    select_row(page, 3)  # LAA's row 3, ID 4, in slot_3
    name = s.data["players"][3]["last_name"]
    Select(page.find("#filter-team")).select_by_value("HOU")
    page.click("#player-delete")
    check(len(league(s)["players"]) == 756, "Delete took a player the filters hide")
    check("nobody in sight" in message(page), "Delete said nothing of the hidden selection")

    Select(page.find("#filter-team")).select_by_value("LAA")
    select_row(page, 3)
    page.click("#player-delete")
    now = league(s)
    check(len(now["players"]) == 755 and now["players"][3]["player_id"] == "5",
          "Delete did not take LAA's row 3")
    check(now["teams"][0]["slot_3"] == "0", "the deleted player's slot still holds his ID")
    check(page.slot("LAA", 3) == "0", "the page still shows the deleted player's slot")
    check(name in message(page) and "ID 4" in message(page),
          "Delete did not say whom it deleted: %r" % message(page))
    check(now["undo"] == 1, "the delete is not one undo step")
    page.click("#undo")
    now = league(s)
    check(now["players"][3]["player_id"] == "4" and now["teams"][0]["slot_3"] == "4",
          "one Undo did not put the player and his slot back")
    check(page.slot("LAA", 3) == "4", "the page does not show the slot put back")


def scenario_range(s):
    page = s.page
    page.view("players")
    Select(page.find("#filter-team")).select_by_value("LAA")
    select_row(page, 3)  # IDs 4, 5 and 6 in LAA's slots 3 to 5
    ActionChains(page.driver).key_down(Keys.SHIFT).click(page.cell(5, "first_name")).key_up(
        Keys.SHIFT).perform()
    names = [s.data["players"][i]["first_name"] for i in (3, 4, 5)]
    page.click("#player-delete")
    page.wait("return document.querySelector('#row-dialog[open]')", "the question of the delete")
    asked = page.find("#row-dialog .why").text
    check("3 players" in asked and all(n in asked for n in names),
          "the question does not say how many and who: %r" % asked)
    page.find('#row-dialog button[value="cancel"]').click()
    page.idle()
    check(league(s)["undo"] == 0, "a cancelled delete changed the league")

    page.click("#player-delete")
    page.find('#row-dialog button[value="delete"]').click()
    page.idle()
    now = league(s)
    check(len(now["players"]) == 753 and now["players"][3]["player_id"] == "7",
          "Delete did not take the range's three rows")
    check([now["teams"][0]["slot_%d" % k] for k in (3, 4, 5)] == ["0", "0", "0"],
          "the deleted players' slots still hold their IDs")
    check(now["undo"] == 1, "the delete of three is not one undo step")
    check("Deleted 3 players" in message(page), "Delete said %r" % message(page))
    check(page.slot("LAA", 4) == "0", "the page still shows a deleted player's slot")
    page.click("#undo")
    now = league(s)
    check(len(now["players"]) == 756 and
          [now["teams"][0]["slot_%d" % k] for k in (3, 4, 5)] == ["4", "5", "6"],
          "one Undo did not put the three players and their slots back")


def type_in_open_editor(page, text):
    editor = page.wait("return document.querySelector('#players input.cell-editor')",
                       "the new row's ID cell open to type")
    check(editor.get_attribute("data-column") == "player_id", "the open cell is not the ID")
    editor.send_keys(Keys.CONTROL, "a")
    editor.send_keys(text, Keys.ENTER)
    page.idle()


def scenario_ids(s):
    page = s.page
    select_row(page, 3)
    page.click("#player-copy")
    now = league(s)
    copy = len(now["players"]) - 1
    check(now["players"][copy]["player_id"] == "757",
          "the copy's ID is %s, not the smallest free one" % now["players"][copy]["player_id"])
    check("757" in message(page), "the page did not say the copy's ID")
    check(now["players"][copy]["team"] == "FA", "a copy of a full team's player joined it")
    type_in_open_editor(page, "4")  # the original's ID, on purpose
    check(league(s)["players"][copy]["player_id"] == "4", "the typed ID was not kept")

    # Signed from the free agents to HOU (full: its slot_0 player goes), then deleted.
    page.team("HOU")
    open_free_agents(page)
    page.click('#free-agents li[data-player="%d"] button.sign' % copy)
    choose_release(page, 25)
    now = league(s)
    check(now["players"][copy]["team"] == "HOU" and now["teams"][1]["slot_0"] == "4",
          "the signed copy is not in HOU's freed slot")
    check(now["teams"][0]["slot_3"] == "4", "signing the copy emptied the original's slot")
    select_row(page, copy)
    page.click("#player-delete")
    now = league(s)
    check(now["teams"][0]["slot_3"] == "4", "deleting the copy emptied the original's slot")
    check(now["teams"][1]["slot_0"] == "0", "the deleted copy kept his slot on HOU")

    page.view("players")
    page.click("#player-add")
    now = league(s)
    check(now["players"][-1]["player_id"] == "757",
          "Add's ID is %s, not the smallest free one" % now["players"][-1]["player_id"])
    type_in_open_editor(page, "900")
    check(league(s)["players"][-1]["player_id"] == "900", "the typed ID was not kept")


def scenario_full(s):
    page = s.page
    move_to(page, 0, "HOU")  # LAA's row 0 to full HOU
    page.wait("return document.querySelector('#row-dialog[open]')", "the dialog of whom to release")
    listed = page.js("return [...document.querySelectorAll('#row-dialog input[name=release]')]"
                     ".map((i) => Number(i.value))")
    check(sorted(listed) == list(range(25, 50)), "the dialog lists %s, not HOU's 25" % listed)
    check("HOU is full" in page.find("#row-dialog .why").text, "the dialog does not say why")
    page.find('#row-dialog button[value="cancel"]').click()
    page.idle()
    check(league(s)["undo"] == 0, "a cancelled move changed the league")

    move_to(page, 0, "HOU", release=30)
    now = league(s)
    check(now["players"][0]["team"] == "HOU" and now["players"][30]["team"] == "FA",
          "the move or the release did not happen")
    check(page.count("HOU", "players") == "25", "HOU does not keep 25 players")
    check(now["undo"] == 1, "the release and its move are not one undo step")
    page.team("LAA")
    open_free_agents(page)
    check(page.js("return !!document.querySelector('#free-agents li[data-player=\"30\"]')"),
          "the released player is not listed with the free agents")

    page.click('#roster button.release[data-release="1"]')  # LAA's slot_1 player
    now = league(s)
    check(now["players"][1]["team"] == "FA" and now["teams"][0]["slot_1"] == "0",
          "the roster's Release did not make a free agent and clear his slot")
    page.click('#free-agents li[data-player="30"] button.sign')  # LAA has room now
    now = league(s)
    check(now["players"][30]["team"] == "LAA", "the free agent was not signed")
    check(page.count("LAA", "players") == "24", "LAA's count is wrong after the signing")

    for _ in range(3):
        page.click("#undo")
    now = league(s)
    check(now["players"][0]["team"] == "LAA" and now["players"][30]["team"] == "HOU" and
          now["teams"][1]["slot_5"] == "31", "three Undos did not bring the league back")


def scenario_slots(s):
    page = s.page
    page.edit_cell(9, "export_flag", "0")  # ID 10, one of LAA's two catchers
    page.team("LAA")
    # slot_0 takes a catcher: ID 1 fits it.
    groups = page.js("""
        const select = document.querySelector('#roster select[data-column="slot_0"]');
        return [...select.querySelectorAll('optgroup')].map((g) => ({
            label: g.label,
            options: [...g.querySelectorAll('option')].map(
                (o) => [o.value, o.dataset.problem || '', o.textContent])}));""")
    check(len(groups) == 2 and groups[0]["label"].startswith("Fit the slot") and
          groups[1]["label"] == "Would be a problem in this slot",
          "slot_0's list is not the fitting players first, then the others: %s" %
          [g["label"] for g in groups])
    check([value for value, problem, _ in groups[0]["options"]] == ["1"],
          "slot_0 offers as fitting %s, not LAA's exported catcher" % groups[0]["options"])
    others = groups[1]["options"]
    check(others and all(problem and problem in text for _, problem, text in others),
          "a player who does not fit is not marked with why")
    check(any(value == "10" and "export flag 0" in problem for value, problem, _ in others),
          "a player of export flag 0 is not marked so")
    check(any(value == "2" and problem.startswith("plays") for value, problem, _ in others),
          "a fielder in a catcher's slot is not said to play elsewhere")


SCENARIOS = {"delete": scenario_delete, "range": scenario_range, "ids": scenario_ids, "full": scenario_full,
             "slots": scenario_slots}


def run_rows(inspect, export, out, scratch, name):
    s = Session(inspect, out, scratch, "rows-" + name)
    try:
        SCENARIOS[name](s)
        end_clean(s.page, "at the end")
    except (Failure, WebDriverException):
        s.fail_shot()
        raise
    finally:
        s.stop()


def main():
    return script_main(__doc__, SCENARIOS, run_rows, "editor-rows")


if __name__ == "__main__":
    sys.exit(main())
