// The league editor's page, started by this module: the Teams and Players
// views, the problems, undo and redo, save, export and quit, all through
// the editor's JSON API on the same origin.  The session's token comes in the address the page is
// opened with (#token= from the launch page, ?token= as the editor prints it), is taken out of the
// address bar at once and kept for this tab only, and goes with every request in the
// X-Tarnwick-Token header; the page never sends a cookie.
//
// The players table draws only the rows in sight plus a margin, so a league
// of any size scrolls alike; an edit redraws its row and the problem marks
// of the rows drawn, never the whole table.  The league as the editor last
// answered is the one truth: a value sent and not yet answered is drawn as
// pending, and a refused one gives way to the league's own again.
//
// Hooks for tests and tools (stable; change them only with the tests):
//   body[data-ready="true"]   the league is loaded and drawn (window.tarnwickReadyAt: when,
//                             in ms from the navigation's start)
//   body[data-busy]           present while a request is under way
//   body[data-saved]          "true" or "false": no edit since the last save
//   body[data-view]           "teams" or "players"
//   #tab-teams, #tab-players  switch views; #view-teams, #view-players the views
//   #undo, #redo, #save, #save-as, #import, #export, #quit
//   #reload, #conflict-keep, #conflict-download (in #message): a save refused for a
//                             file changed on disk offers these; #message[data-changed]
//                             names the files
//   #problems-panel[data-empty][data-folded], #problems-fold, #problems-resize
//   #export-panel[data-folded], #export-fold, #export-resize
//   #message, #message-text   the last refusal or notice; #message[data-kind]
//   body[data-stopped="true"], #quit-screen        the editor has quit
//   #export-panel[data-written="true"|"false"], #export-output,
//   #export-status[data-status], #export-force     the export's output, its force button
//   #team-list tr[data-row=I][data-team=ABBR]      a team of the list
//     td.players, td.pitchers, td.problem-count    its counts
//   #team-detail[data-row=I]  the team shown; #team-fields input[data-row][data-column]
//   #roster tr[data-slot=S][data-player-row=J]     a roster slot and its player's row
//     select.slot-select[data-row=I][data-column="slot_S"] the slot's player ID
//   #filter-team, #filter-name, #filter-position   the players' filters
//   #players th[data-column]  a heading: a click sorts (aria-sort says how)
//   #players tr[data-row=J]   player J (index in the league, from 0)
//     td[data-row=J][data-column=NAME]   a cell: a double click, F2 or
//                                        a typed character edits it in place
//     input.cell-editor       the cell being edited: Enter or Tab keeps, Esc drops
//   #player-add, #player-copy, #player-delete, #move-team, #player-move
//   #rule[data-column]        the rule of the current cell's column (#rule-tip while editing)
//   #selected-player          the player that Copy, Delete and Move act on
//   #problems li.problem[data-index][data-kind][data-file][data-line][data-row][data-column]
//                             a problem; a click goes to its cell or row; of class
//                             "related" while a cell of its player's row is current
//   [data-mark="stop"|"error"|"warning"] a cell, row, field or slot with a problem

import {api, fail, hideMessage, showMessage, wireMessage} from './api.js';
import {exportLeague} from './export.js';
import {wireHistory} from './history.js';
import {saveAs, wireImport} from './import.js';
import {addPlayer, buildPlayersHead, closeEditor, computeRows, copyPlayer, deletePlayer, drawCount, drawPlayers, drawSelection, fillTeamChoices, focusCurrent, insertPlayerRow, moveCurrent, movePlayer, openEditor, removePlayerRow, setCurrent, showPlayerCell} from './players.js';
import {buildMarks, drawProblems, goToProblem, takeCounts} from './problems.js';
import {wireRows} from './rows.js';
import {wireSheet} from './sheet.js';
import {$, el, kPinned, S} from './state.js';
import {blurTeamField, buildRosterHead, drawTeams, editTeam, takeTeamRow} from './teams.js';

export function setLeague(league) {
    S.league = league;
    S.playerColumns = league.columns.player;
    S.teamColumns = league.columns.team;
    S.slots = league.slots;
    S.positions = new Map(league.positions.map((p) => [p.value, p]));
    S.pitcher = (league.positions.find((p) => p.name === 'pitcher') || {}).value;
    S.playerColumn = new Map(S.playerColumns.map((c) => [c.name, c]));
    if (S.team >= league.teams.length)
        S.team = 0;
    if (S.selected !== null && S.selected >= league.players.length)
        S.selected = null;
    if (S.current.row !== null && S.current.row >= league.players.length) {
        S.current = {row: null, column: null};
    }
    el.folder.textContent = league.folder || '';
    el.folder.title =
        (league.folder || '') + (league.encoding ? ` (text as ${league.encoding})` : '');
    closeEditor(false);
    buildMarks();
    fillTeamChoices();
    buildRosterHead();
    buildPlayersHead();
    computeRows();
    drawTeams(true);
    drawPlayers(true);
    drawProblems();
    drawState();
}

export function drawState() {
    const league = S.league;
    el.undo.disabled = !(league.undo > 0) || S.stopped;
    el.redo.disabled = !(league.redo > 0) || S.stopped;
    el.undo.title = `Undo the last edit (Ctrl+Z): ${league.undo || 0} step(s)`;
    el.redo.title = `Redo (Ctrl+Y): ${league.redo || 0} step(s)`;
    el.state.textContent = league.saved ? 'All saved' : 'Unsaved edits';
    document.body.dataset.saved = league.saved ? 'true' : 'false';
    if (league.saved)
        S.quitArmed = false;
}

export function switchView(view) {
    if (S.view === view)
        return;
    closeEditor(true);
    S.view = view;
    document.body.dataset.view = view;
    el.viewTeams.hidden = view !== 'teams';
    el.viewPlayers.hidden = view !== 'players';
    el.tabTeams.setAttribute('aria-selected', view === 'teams');
    el.tabPlayers.setAttribute('aria-selected', view === 'players');
    if (view === 'teams') {
        drawTeams(true);
    } else {
        drawPlayers(true);
    }
}

export function takeLeague(promise) {
    return promise
        .then((league) => {
            setLeague(league);
        })
        .catch(fail);
}

// An undo's or a redo's answer: the rows it changed, in the order done.
export function takeSteps(answer) {
    closeEditor(false);
    for (const step of answer.steps || []) {
        if (step.table === 'teams') {
            if (step.row)
                takeTeamRow(step.index, step.row);
        } else if (step.insert) {
            insertPlayerRow(step.index, step.insert);
        } else if (step.remove) {
            removePlayerRow(step.index);
        } else if (step.row) {
            S.league.players[step.index] = step.row;
        }
    }
    S.drawn.valid = false;
    takeCounts(answer);
    drawCount();
    drawTeams(true);
    drawPlayers(true);
    drawSelection();
}

export function undo() {
    if (S.league.undo > 0)
        api('POST', '/api/undo').then(takeSteps).catch(fail);
}

export function redo() {
    if (S.league.redo > 0)
        api('POST', '/api/redo').then(takeSteps).catch(fail);
}

// A save refused for files changed on disk: the user reloads theirs, saves
// over them (the files named, as seen), or downloads the league as it is here.
function offerConflict(message, changed) {
    showMessage(
        `${message}. Load theirs again (your edits are dropped), keep yours (saved over ` +
            `${changed.join(' and ')}), or download yours to keep both.`,
        'error', true);
    el.message.dataset.changed = changed.join(' ');
    labelChoices(null);
    el.conflictKeep.hidden = false;
    el.conflictDownload.hidden = false;
    el.conflictKeep.onclick = () => save(changed);
}

// The message's two choices named for a save that drops columns of the
// user's, or (labels null) as the page names them for a conflict.
function labelChoices(labels) {
    for (const [button, label] of [
             [el.conflictKeep, labels && labels[0]], [el.conflictDownload, labels && labels[1]]]) {
        if (button.dataset.label === undefined)
            button.dataset.label = button.textContent;
        button.textContent = label || button.dataset.label;
    }
}

// A save that would drop columns of the user's the files had: the user
// saves all the same (the .bak pair keeps them) or takes Save As.
function offerDrop(message) {
    showMessage(`${message}.`, 'error');
    labelChoices(['Save and drop them', 'Save As']);
    el.conflictKeep.hidden = false;
    el.conflictDownload.hidden = false;
    el.conflictKeep.onclick = () => save(undefined, true);
}

// Saves the league; over names the files changed on disk that the user
// chose to save over; drop, that the user was asked and drops the columns
// of the user's.
export function save(over, drop = false) {
    closeEditor(true);
    blurTeamField();
    const body = {};
    if (Array.isArray(over))
        body.over = over;
    if (drop)
        body.drop = true;
    api('POST', '/api/save', Object.keys(body).length ? body : undefined)
        .then((answer) => {
            hideMessage();
            delete el.message.dataset.changed;
            // The edits stay in the history: an edit saved can be undone.
            S.league.saved = answer.saved !== false;
            S.league.undo = answer.undo;
            S.league.redo = answer.redo;
            drawState();
            const kept =
                answer.kept && answer.kept.length ? `; kept ${answer.kept.join(', ')}` : '';
            showMessage(
                answer.message || `Saved ${(answer.written || []).join(', ')}${kept}.`, 'info');
            // The rows stand on other lines of the files now (empty rows gone):
            // the problems are fetched again with the lines of the files saved.
            // The same when the columns of the user's, and their warning, are gone.
            if (answer.lines_moved || drop)
                takeLeague(api('GET', '/api/league'));
        })
        .catch((error) => {
            if (error.status === 409 && error.answer && Array.isArray(error.answer.changed)) {
                offerConflict(error.message, error.answer.changed);
            } else if (error.status === 409 && error.answer && Array.isArray(error.answer.drops)) {
                offerDrop(error.message);
            } else {
                fail(error);
            }
        });
}

// The folds and sizes of the panes, kept for this tab's session.
const kPaneKey = 'tarnwick-panes';

function readPanes() {
    try {
        return JSON.parse(sessionStorage.getItem(kPaneKey)) || {};
    } catch (e) {
        return {};
    }
}

function keepPane(name, change) {
    const panes = readPanes();
    panes[name] = Object.assign(panes[name] || {}, change);
    try {
        sessionStorage.setItem(kPaneKey, JSON.stringify(panes));
    } catch (e) {
        // storage refused: the fold lasts for this load
    }
}

// A pane that folds by its button and resizes by its handle: sizeOf sets
// the size property on the root, growing when the handle is dragged up
// (up true) or down.
function wirePane(name, panel, fold, handle, property, up, measured) {
    const setFolded = (folded) => {
        panel.dataset.folded = folded ? 'true' : 'false';
        fold.setAttribute('aria-expanded', folded ? 'false' : 'true');
    };
    const kept = readPanes()[name] || {};
    setFolded(kept.folded === true);
    if (kept.size)
        document.documentElement.style.setProperty(property, `${kept.size}px`);
    fold.addEventListener('click', () => {
        const folded = panel.dataset.folded !== 'true';
        setFolded(folded);
        keepPane(name, {folded});
        drawPlayers(false);
    });
    handle.addEventListener('pointerdown', (event) => {
        event.preventDefault();
        const start = event.clientY;
        const from = measured().getBoundingClientRect().height;
        handle.setPointerCapture(event.pointerId);
        handle.dataset.dragging = '';
        const move = (e) => {
            const size =
                Math.max(24, Math.round(from + (up ? start - e.clientY : e.clientY - start)));
            document.documentElement.style.setProperty(property, `${size}px`);
            drawPlayers(false);
        };
        const end = () => {
            handle.removeEventListener('pointermove', move);
            handle.removeEventListener('pointerup', end);
            handle.removeEventListener('pointercancel', end);
            delete handle.dataset.dragging;
            keepPane(name, {size: Math.round(measured().getBoundingClientRect().height)});
        };
        handle.addEventListener('pointermove', move);
        handle.addEventListener('pointerup', end);
        handle.addEventListener('pointercancel', end);
    });
}

export function reload() {
    hideMessage();
    takeLeague(api('POST', '/api/reload'));
}

export function quit() {
    if (!S.league.saved && !S.quitArmed) {
        S.quitArmed = true;
        showMessage(
            'There are unsaved edits. Click Quit again to stop the editor without saving them.');
        return;
    }
    const stopped = () => {
        S.stopped = true;
        document.body.dataset.stopped = 'true';
        el.quitScreen.hidden = false;
        for (const button of document.querySelectorAll('button'))
            button.disabled = true;
    };
    api('POST', '/api/quit').then(stopped).catch((error) => {
        // No answer at all: the editor stopped before it could send one.
        if (error.status === undefined) {
            stopped();
        } else {
            fail(error);
        }
    });
}

export function wire() {
    wireHistory();
    el.tabTeams.addEventListener('click', () => switchView('teams'));
    el.tabPlayers.addEventListener('click', () => switchView('players'));
    el.undo.addEventListener('click', undo);
    el.redo.addEventListener('click', redo);
    el.save.addEventListener('click', () => save());
    el.saveAs.addEventListener('click', () => saveAs());
    el.conflictDownload.addEventListener('click', () => saveAs(false));
    wireImport(() => S.league, setLeague);
    wirePane(
        'problems', el.problemsPanel, $('problems-fold'), $('problems-resize'), '--problems-h',
        true, () => el.problemsPanel);
    wirePane(
        'export', el.exportPanel, $('export-fold'), $('export-resize'), '--export-h', false,
        () => $('export-body'));
    el.reload.addEventListener('click', reload);
    el.export.addEventListener('click', () => exportLeague(false));
    el.exportForce.addEventListener('click', () => exportLeague(true));
    el.exportClose.addEventListener('click', () => {
        el.exportPanel.hidden = true;
    });
    el.messageClose.addEventListener('click', hideMessage);
    wireMessage();
    el.quit.addEventListener('click', quit);

    el.teamListBody.addEventListener('click', (event) => {
        const tr = event.target.closest('tr[data-row]');
        if (!tr)
            return;
        S.team = Number(tr.dataset.row);
        drawTeams(true);
    });
    // A field typed in is sent once, on Enter or when it loses the focus.
    const sendField = (input) => {
        if (!input.dataset.column || input.dataset.dirty === undefined)
            return;
        delete input.dataset.dirty;
        editTeam(Number(input.dataset.row), input.dataset.column, input.value);
    };
    el.teamFields.addEventListener('input', (event) => {
        event.target.dataset.dirty = '';
    });
    el.teamFields.addEventListener('change', (event) => sendField(event.target));
    el.teamFields.addEventListener('keydown', (event) => {
        if (event.key === 'Enter')
            sendField(event.target);
        if (event.key === 'Escape') {
            const team = S.league.teams[Number(event.target.dataset.row)];
            delete event.target.dataset.dirty;
            if (team)
                event.target.value = team[event.target.dataset.column] ?? '';
        }
    });
    el.rosterBody.addEventListener('change', (event) => {
        const select = event.target;
        if (!select.classList.contains('slot-select'))
            return;
        editTeam(Number(select.dataset.row), select.dataset.column, select.value);
    });
    const openPlayer = (event) => {
        const button = event.target.closest('button[data-player]');
        if (!button)
            return;
        showPlayerCell(Number(button.dataset.player), kPinned[0], true);
    };
    el.rosterBody.addEventListener('click', openPlayer);
    el.teamOthers.addEventListener('click', openPlayer);

    el.filterTeam.addEventListener('change', () => {
        computeRows();
        el.playerScroll.scrollTop = 0;
        drawPlayers(true);
    });
    el.filterPosition.addEventListener('change', () => {
        computeRows();
        el.playerScroll.scrollTop = 0;
        drawPlayers(true);
    });
    let typing = null;
    el.filterName.addEventListener('input', () => {
        clearTimeout(typing);
        typing = setTimeout(() => {
            computeRows();
            el.playerScroll.scrollTop = 0;
            drawPlayers(true);
        }, 120);
    });
    el.playersHead.addEventListener('click', (event) => {
        const th = event.target.closest('th[data-column]');
        if (!th)
            return;
        closeEditor(true);
        if (S.sort.column === th.dataset.column) {
            S.sort.direction = -S.sort.direction;
        } else {
            S.sort = {column: th.dataset.column, direction: 1};
        }
        computeRows();
        drawPlayers(true);
    });
    let frame = 0;
    el.playerScroll.addEventListener('scroll', () => {
        if (frame)
            return;
        frame = requestAnimationFrame(() => {
            frame = 0;
            drawPlayers(false);
        });
    });
    window.addEventListener('resize', () => drawPlayers(false));
    el.playersBody.addEventListener('mousedown', (event) => {
        const td = event.target.closest('td[data-column]');
        if (!td || td.classList.contains('editing'))
            return;
        setCurrent(Number(td.dataset.row), td.dataset.column);
    });
    // A click on a line number selects the row, keeping the column.
    el.playersBody.addEventListener('click', (event) => {
        const tr = event.target.closest('tr[data-row]');
        if (!tr || !event.target.closest('td.rownum'))
            return;
        setCurrent(Number(tr.dataset.row), S.current.column || kPinned[0]);
        focusCurrent(false);
    });
    el.playersBody.addEventListener('dblclick', (event) => {
        const td = event.target.closest('td[data-column]');
        if (!td || td.classList.contains('editing'))
            return;
        openEditor(Number(td.dataset.row), td.dataset.column);
    });
    el.playersBody.addEventListener('keydown', (event) => {
        const td = event.target.closest('td[data-column]');
        if (!td || S.editor)
            return;
        const row = Number(td.dataset.row), column = td.dataset.column;
        const moves = {
            ArrowUp: [-1, 0],
            ArrowDown: [1, 0],
            ArrowLeft: [0, -1],
            ArrowRight: [0, 1],
            PageUp: [-20, 0],
            PageDown: [20, 0]
        };
        if (moves[event.key]) {
            event.preventDefault();
            if (S.current.row !== row || S.current.column !== column)
                setCurrent(row, column);
            moveCurrent(...moves[event.key]);
        } else if (event.key === 'Tab') {
            event.preventDefault();
            moveCurrent(0, event.shiftKey ? -1 : 1);
        } else if (event.key === 'Enter' || event.key === 'F2') {
            event.preventDefault();
            openEditor(row, column);
        } else if (event.key.length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey) {
            event.preventDefault();
            openEditor(row, column, event.key);
        }
    });
    el.playerAdd.addEventListener('click', () => addPlayer({}));
    el.playerCopy.addEventListener('click', copyPlayer);
    el.playerDelete.addEventListener('click', deletePlayer);
    el.playerMove.addEventListener('click', () => movePlayer(el.moveTeam.value));
    wireRows();

    const goTo = (event) => {
        const li = event.target.closest('li.problem');
        if (!li)
            return;
        const problem = S.league.problems[Number(li.dataset.index)];
        if (problem)
            goToProblem(problem);
    };
    el.problems.addEventListener('click', goTo);
    el.problems.addEventListener('keydown', (event) => {
        if (event.key === 'Enter')
            goTo(event);
    });

    document.addEventListener('keydown', (event) => {
        if (!S.league || S.stopped)
            return;
        const key = event.key.toLowerCase();
        const control = event.ctrlKey || event.metaKey;
        if (!control || event.altKey)
            return;
        const target = event.target;
        const typing = target && (target.tagName === 'INPUT' || target.tagName === 'TEXTAREA');
        if (key === 's') {
            event.preventDefault();
            save();
        } else if (typing) {
            return;  // the field's own undo while typing
        } else if (key === 'z' && !event.shiftKey) {
            event.preventDefault();
            undo();
        } else if (key === 'y' || (key === 'z' && event.shiftKey)) {
            event.preventDefault();
            redo();
        }
    });
}

export function start() {
    const ids = {
        folder: 'folder',
        tabTeams: 'tab-teams',
        tabPlayers: 'tab-players',
        undo: 'undo',
        redo: 'redo',
        state: 'state',
        save: 'save',
        saveAs: 'save-as',
        conflictKeep: 'conflict-keep',
        conflictDownload: 'conflict-download',
        problemsPanel: 'problems-panel',
        export: 'export',
        quit: 'quit',
        message: 'message',
        messageText: 'message-text',
        reload: 'reload',
        messageClose: 'message-close',
        exportPanel: 'export-panel',
        exportStatus: 'export-status',
        exportForce: 'export-force',
        exportClose: 'export-close',
        exportOutput: 'export-output',
        viewTeams: 'view-teams',
        viewPlayers: 'view-players',
        teamList: 'team-list',
        teamDetail: 'team-detail',
        teamTitle: 'team-title',
        teamFields: 'team-fields',
        roster: 'roster',
        teamOthers: 'team-others',
        filterTeam: 'filter-team',
        filterName: 'filter-name',
        filterPosition: 'filter-position',
        playerCount: 'player-count',
        selectedPlayer: 'selected-player',
        playerAdd: 'player-add',
        playerCopy: 'player-copy',
        playerDelete: 'player-delete',
        moveTeam: 'move-team',
        playerMove: 'player-move',
        rule: 'rule',
        playerScroll: 'player-scroll',
        players: 'players',
        problems: 'problems',
        problemCount: 'problem-count',
        ruleTip: 'rule-tip',
        quitScreen: 'quit-screen',
    };
    for (const [key, id] of Object.entries(ids))
        el[key] = $(id);
    el.teamListBody = el.teamList.tBodies[0];
    el.rosterBody = el.roster.tBodies[0];
    el.playersCols = el.players.querySelector('colgroup');
    el.playersHead = el.players.tHead;
    el.playersBody = el.players.tBodies[0];
    document.body.dataset.view = S.view;
    wire();
    wireSheet();
    api('GET', '/api/league')
        .then((league) => {
            setLeague(league);
            document.body.dataset.ready = 'true';
            // When the page became ready, from the navigation's start: read by the benchmark.
            window.tarnwickReadyAt = performance.now();
        })
        .catch(fail);
}

document.addEventListener('DOMContentLoaded', start);
// Closing the tab with edits not saved asks first; the editor keeps them
// until its Quit, but a closed page is easily forgotten.
window.addEventListener('beforeunload', (event) => {
    if (document.body.dataset.saved === 'false' && !S.stopped) {
        event.preventDefault();
        event.returnValue = '';
    }
});
