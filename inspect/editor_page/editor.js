// The league editor's page: the Teams and Players views, the problems, undo
// and redo, save, export and quit, all through the editor's JSON API on the
// same origin.  The session's token comes in the address the page is opened
// with (#token= from the launch page, ?token= as the editor prints it), is
// taken out of the address bar at once and kept for this tab only, and goes
// with every request in the X-Tarnwick-Token header; the page never sends a
// cookie.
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
//   #undo, #redo, #save, #export, #quit, #reload (in #message)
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
//     td[data-row=J][data-column=NAME]   a cell: a double click, Enter, F2 or
//                                        a typed character edits it in place
//     input.cell-editor       the cell being edited: Enter or Tab keeps, Esc drops
//   #player-add, #player-copy, #player-delete, #move-team, #player-move
//   #rule[data-column]        the rule of the current cell's column (#rule-tip while editing)
//   #selected-player          the player that Copy, Delete and Move act on
//   #problems li.problem[data-index][data-kind][data-file][data-line][data-row][data-column]
//                             a problem; a click goes to its cell or row; of class
//                             "related" while a cell of its player's row is current
//   [data-mark="stop"|"error"|"warning"] a cell, row, field or slot with a problem
'use strict';

(function() {
const kRowHeight = 24;  // px, as --row-h in editor.css
const kMargin = 15;     // rows drawn beyond the visible ones, above and below
const kRatings = ['batting', 'power', 'speed', 'fielding', 'arm'];
const kPinned = ['last_name', 'first_name'];  // players' columns that stay in sight
const kRank = {
    summary: 0,
    warning: 1,
    error: 2,
    stop: 3
};
const kPositions = ['1', '2', '3', '4', '5', '6', '7', '8', '9'];

// What a roster slot takes, by typed position.
function slotRole(slot) {
    if (slot === 0)
        return {label: 'catcher', lowest: 2, highest: 2};
    if (slot <= 7)
        return {label: 'fielder', lowest: 3, highest: 9};
    if (slot === 8)
        return {label: 'any', lowest: -Infinity, highest: Infinity};
    if (slot <= 13)
        return {label: 'bench', lowest: 2, highest: 9};
    return {label: 'pitcher', lowest: 1, highest: 1};
}

const S = {
    league: null,
    playerColumns: [],
    teamColumns: [],
    playerColumn: new Map(),  // name -> column
    view: 'teams',
    team: 0,  // the team shown in the Teams view
    sort: {column: null, direction: 1},
    rows: [],  // player indices shown, in order
    drawn: {start: 0, end: 0, valid: false},
    current: {row: null, column: null},  // the players table's current cell
    selected: null,                      // the selected player's index
    marks: new Map(),                    // 'p12', 'p12:batting', 't3', 't3:slot_4' -> kind
    markTexts: new Map(),                // same keys -> the problems' texts
    editor: null,                        // the cell being edited
    sent: new Map(),                     // 'row:column' -> a value sent and not yet answered
    problemsHtml: '',                    // the problems list as drawn
    quitArmed: false,
    stopped: false,
};

const $ = (id) => document.getElementById(id);
const el = {};

// --- Requests ------------------------------------------------------------

let queue = Promise.resolve();
let pending = 0;

// The token, read once as the script starts.  sessionStorage is this tab's
// and this origin's (the port included), so a reload keeps it and an editor
// on another port keeps its own.
const kTokenKey = 'tarnwick-token';
const token = (() => {
    const given = new URLSearchParams(location.hash.slice(1)).get('token') ||
        new URLSearchParams(location.search).get('token');
    let kept = null;
    try {
        if (given)
            sessionStorage.setItem(kTokenKey, given);
        kept = sessionStorage.getItem(kTokenKey);
    } catch (e) {
        kept = null;  // storage refused: this load works, a reload asks again
    }
    if (given)
        history.replaceState(null, '', location.pathname);
    return given || kept || '';
})();

// One request at a time, in the order made, so edits apply as typed.
function api(method, path, body) {
    pending++;
    showBusy();
    const run = () => {
        const init =
            {method, credentials: 'omit', cache: 'no-store', headers: {'X-Tarnwick-Token': token}};
        if (body !== undefined) {
            init.headers['Content-Type'] = 'application/json';
            init.body = JSON.stringify(body);
        }
        return fetch(path, init)
            .then(async (response) => {
                let data = null;
                try {
                    data = await response.json();
                } catch (e) {
                    data = null;
                }
                if (!response.ok) {
                    const error = new Error(
                        (data && data.error) || `${response.status} ${response.statusText}`);
                    error.status = response.status;
                    throw error;
                }
                return data;
            })
            .finally(() => {
                pending--;
                showBusy();
            });
    };
    const request = queue.then(run, run);
    queue = request.catch(() => {});
    return request;
}

function showBusy() {
    if (pending > 0) {
        document.body.dataset.busy = '';
    } else {
        delete document.body.dataset.busy;
    }
}

function fail(error) {
    if (error && error.status === 403) {
        showMessage(
            'The editor refused the page (' + error.message + '). Open the address ' +
            'that tarnwick-inspect edit printed, with its ?token=.');
    } else if (error && error.status === undefined) {
        showMessage('The editor does not answer (' + error.message + '). Has it stopped?');
    } else {
        showMessage(error.message);
    }
}

function showMessage(text, kind = 'error', offerReload = false) {
    el.messageText.textContent = text;
    el.message.dataset.kind = kind;
    el.reload.hidden = !offerReload;
    el.message.hidden = false;
}

function hideMessage() {
    el.message.hidden = true;
    el.reload.hidden = true;
}

// --- Small helpers -------------------------------------------------------

function escapeHtml(text) {
    return String(text).replace(
        /[&<>"']/g,
        (c) => ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', '\'': '&#39;'})[c]);
}

function positionLabel(text) {
    if (text === '1')
        return 'P';
    if (text === '2')
        return 'C';
    if (text === '')
        return '—';
    return text;
}

function playerName(row) {
    const name = [row.first_name, row.last_name].filter((t) => t).join(' ');
    return name || '(no name)';
}

function isNumeric(column) {
    return column.kind === 'integer' || column.kind === 'real' || column.kind === 'export_flag';
}

function ruleText(column) {
    let text = `<b>${escapeHtml(column.name)}</b>: ${escapeHtml(column.kind)}`;
    if (column.lowest !== null && column.lowest !== undefined && column.highest !== null &&
        column.highest !== undefined) {
        text += `, stored as it is from ${column.lowest} to ${column.highest}`;
    }
    if (column.kind === 'text' && column.width) {
        text += `, keeps ${column.width} bytes`;
    }
    if (column.rule) {
        text += ' — ' + escapeHtml(column.rule);
    }
    return text;
}

// The offsets of the players table's pinned columns, as rules of the
// page's own style sheet (which the security policy allows).
function setPinRules(lefts) {
    const sheet = [...document.styleSheets].find(
        (sheet) => sheet.href && new URL(sheet.href).pathname === '/editor.css');
    if (!sheet)
        return;
    for (let k = sheet.cssRules.length - 1; k >= 0; k--) {
        const selector = sheet.cssRules[k].selectorText || '';
        if (selector.startsWith('#players .pin-'))
            sheet.deleteRule(k);
    }
    lefts.forEach((left, k) => {
        sheet.insertRule(`#players .pin-${k} { left: ${left}px; }`, sheet.cssRules.length);
    });
}

// --- The league ----------------------------------------------------------

function setLeague(league) {
    S.league = league;
    S.playerColumns = league.columns.player;
    S.teamColumns = league.columns.team;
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
    buildPlayersHead();
    computeRows();
    drawTeams(true);
    drawPlayers(true);
    drawProblems();
    drawState();
}

// Takes the counts and problems that an edit's answer carries: the
// problems as changes since the answer before (the rows of player.csv moved
// by the edit's shifts first), or all of them.  Changes made from another
// version than the page's (another page's edits came between) give way to
// the whole league fetched again.
function takeCounts(answer) {
    const league = S.league;
    if ('undo' in answer)
        league.undo = answer.undo;
    if ('redo' in answer)
        league.redo = answer.redo;
    if ('saved' in answer)
        league.saved = answer.saved;
    if (answer.problem_changes) {
        if (answer.problems_from !== league.version) {
            takeLeague(api('GET', '/api/league'));
            return;
        }
        league.problems =
            changedProblems(league.problems, answer.shifts || [], answer.problem_changes);
        league.version = answer.version;
        buildMarks();
        drawProblems();
    } else if (answer.problems) {
        league.problems = answer.problems;
        if ('version' in answer)
            league.version = answer.version;
        buildMarks();
        drawProblems();
    }
    drawState();
}

// The problems with the rows moved, then the changes made: each change
// {at, drop, put} is at its place in the list before, in order.
function changedProblems(problems, shifts, changes) {
    for (const shift of shifts) {
        for (const problem of problems) {
            if (problem.file !== 'player.csv' || problem.row === null || problem.row === undefined)
                continue;
            if (shift.by > 0 ? problem.row >= shift.index : problem.row > shift.index) {
                problem.row += shift.by;
                problem.line += shift.by;
            }
        }
    }
    const result = [];
    let from = 0;
    for (const change of changes) {
        for (let i = from; i < change.at; i++)
            result.push(problems[i]);
        for (const problem of change.put)
            result.push(problem);
        from = change.at + change.drop;
    }
    for (let i = from; i < problems.length; i++)
        result.push(problems[i]);
    return result;
}

// Puts a player row in at index, or takes the one there out: the later
// rows' lines and the players table's order follow.
function insertPlayerRow(index, row) {
    S.league.players.splice(index, 0, row);
    for (let i = index + 1; i < S.league.players.length; i++) {
        const player = S.league.players[i];
        if (typeof player.line === 'number')
            player.line++;
    }
    S.rows = S.rows.map((r) => (r >= index ? r + 1 : r));
    S.rows.push(index);
    S.drawn.valid = false;
}

function removePlayerRow(gone) {
    S.league.players.splice(gone, 1);
    for (let i = gone; i < S.league.players.length; i++) {
        const player = S.league.players[i];
        if (typeof player.line === 'number')
            player.line--;
    }
    S.rows = S.rows.filter((r) => r !== gone).map((r) => (r > gone ? r - 1 : r));
    if (S.selected !== null && S.selected >= gone)
        S.selected = S.selected === gone ? null : S.selected - 1;
    S.current = {row: null, column: null};
    S.drawn.valid = false;
}

function takeTeamRow(index, row) { S.league.teams[index] = row; }

function drawState() {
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

// --- Problems and marks --------------------------------------------------

function buildMarks() {
    S.marks = new Map();
    S.markTexts = new Map();
    const put = (key, problem) => {
        const old = S.marks.get(key);
        if (old === undefined || kRank[problem.kind] > kRank[old]) {
            S.marks.set(key, problem.kind);
        }
        const texts = S.markTexts.get(key);
        if (texts) {
            texts.push(problem.text);
        } else {
            S.markTexts.set(key, [problem.text]);
        }
    };
    for (const problem of S.league.problems) {
        if (problem.row === null || problem.row === undefined || problem.kind === 'summary') {
            continue;
        }
        const prefix = problem.file === 'team.csv' ? 't' : 'p';
        put(prefix + problem.row, problem);
        if (problem.column)
            put(prefix + problem.row + ':' + problem.column, problem);
    }
}

function markAttributes(key) {
    const mark = S.marks.get(key);
    if (!mark)
        return '';
    const texts = S.markTexts.get(key) || [];
    return ` data-mark="${mark}" title="${escapeHtml(texts.join('\n'))}"`;
}

// Marks a node, or unmarks it with plainTitle as its title; a node that
// stays as it was is not touched.
function setMark(node, key, plainTitle) {
    const mark = S.marks.get(key);
    if (mark) {
        const title = (S.markTexts.get(key) || []).join('\n');
        if (node.dataset.mark !== mark)
            node.dataset.mark = mark;
        if (node.title !== title)
            node.title = title;
    } else if (node.dataset.mark !== undefined) {
        delete node.dataset.mark;
        node.title = plainTitle();
    }
}

// The problems of the current cell's player stand out in the list.
function markRelatedProblems() {
    for (const li of el.problems.querySelectorAll('li.related'))
        li.classList.remove('related');
    if (S.current.row === null)
        return;
    const selector = `li[data-file="player.csv"][data-row="${S.current.row}"]`;
    for (const li of el.problems.querySelectorAll(selector))
        li.classList.add('related');
}

function drawProblems() {
    const problems = S.league.problems;
    const counts = {stop: 0, error: 0, warning: 0};
    const parts = [];
    problems.forEach((problem, i) => {
        if (problem.kind in counts)
            counts[problem.kind]++;
        const where = problem.file === null || problem.file === undefined ?
            '' :
            `${problem.file}:${problem.line}`;
        const hints = (problem.hints || [])
                          .map((hint) => `<span class="hint">${escapeHtml(hint)}</span>`)
                          .join('');
        parts.push(
            `<li class="problem" tabindex="0" data-index="${i}" data-kind="${
                escapeHtml(problem.kind)}"` +
            ` data-file="${escapeHtml(problem.file || '')}" data-line="${problem.line ?? ''}"` +
            ` data-row="${problem.row ?? ''}" data-column="${escapeHtml(problem.column || '')}">` +
            `<span class="where">${escapeHtml(where)}</span>` +
            `<span class="kind">${escapeHtml(problem.kind)}</span>` +
            `<span class="column">${escapeHtml(problem.column || '')}</span>` +
            `<span class="text">${escapeHtml(problem.text)}${hints}</span></li>`);
    });
    // Most edits leave the list as it was: then it is not laid out again.
    const html = parts.join('');
    if (html !== S.problemsHtml) {
        S.problemsHtml = html;
        el.problems.innerHTML = html;
    }
    el.problemCount.textContent =
        `${counts.stop} stop(s), ${counts.error} error(s), ${counts.warning} warning(s)`;
    el.problemCount.dataset.stops = counts.stop;
    markRelatedProblems();
    refreshMarks();
}

// The marks of what is drawn: the players' rows in sight and the team view.
function refreshMarks() {
    for (const tr of el.playersBody.querySelectorAll('tr[data-row]')) {
        const row = tr.dataset.row;
        setMark(tr, 'p' + row, () => '');
        for (const td of tr.querySelectorAll('td[data-column]')) {
            setMark(td, `p${row}:${td.dataset.column}`, () => td.textContent);
        }
    }
    if (S.view === 'teams')
        drawTeams(false);
}

function goToProblem(problem) {
    if (problem.row === null || problem.row === undefined)
        return;
    if (problem.file === 'team.csv') {
        if (problem.row >= S.league.teams.length)
            return;
        switchView('teams');
        S.team = problem.row;
        drawTeams(true);
        let target = null;
        if (problem.column) {
            const field = `[data-row="${problem.row}"][data-column="${problem.column}"]`;
            target = el.teamDetail.querySelector(`input${field}, select${field}`);
        }
        if (!target)
            target = el.teamList.querySelector(`tr[data-row="${problem.row}"]`);
        if (target) {
            target.scrollIntoView({block: 'center'});
            if (target.focus)
                target.focus();
            flash(target);
        }
    } else if (problem.file === 'player.csv') {
        if (problem.row >= S.league.players.length)
            return;
        switchView('players');
        showPlayerCell(problem.row, problem.column || kPinned[0], true);
    }
}

function flash(node) {
    node.classList.remove('flash');
    void node.offsetWidth;
    node.classList.add('flash');
}

// --- Views ---------------------------------------------------------------

function switchView(view) {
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

// --- Teams ---------------------------------------------------------------

// Per team abbreviation: its players' indices, its pitchers, its problems.
function teamSummaries() {
    const summaries = new Map();
    for (const team of S.league.teams) {
        summaries.set(team.team, {players: [], pitchers: 0, problems: 0});
    }
    S.league.players.forEach((player, i) => {
        const summary = summaries.get(player.team);
        if (summary) {
            summary.players.push(i);
            if (player.position === '1')
                summary.pitchers++;
        }
    });
    for (const problem of S.league.problems) {
        if (problem.row === null || problem.row === undefined)
            continue;
        let abbreviation = null;
        if (problem.file === 'team.csv') {
            const team = S.league.teams[problem.row];
            abbreviation = team && team.team;
        } else if (problem.file === 'player.csv') {
            const player = S.league.players[problem.row];
            abbreviation = player && player.team;
        }
        const summary = summaries.get(abbreviation);
        if (summary)
            summary.problems++;
    }
    return summaries;
}

// Draws the Teams view; whole when rebuild, else the values and marks of
// the fields kept (one may hold the user's focus) and the rest anew.
function drawTeams(rebuild) {
    if (S.view !== 'teams' || !S.league)
        return;
    const league = S.league;
    const summaries = teamSummaries();
    const listRows = league.teams.map((team, i) => {
        const summary = summaries.get(team.team) || {players: [], pitchers: 0, problems: 0};
        const selected = i === S.team ? ' class="selected"' : '';
        return `<tr data-row="${i}" data-team="${escapeHtml(team.team)}"${selected}${
                   markAttributes('t' + i)} tabindex="-1">` +
            `<td class="abbr">${escapeHtml(team.team)}</td>` +
            `<td class="names">${escapeHtml(team.text_a)} ${escapeHtml(team.text_b)}</td>` +
            `<td class="count players">${summary.players.length}</td>` +
            `<td class="count pitchers">${summary.pitchers}</td>` +
            `<td class="count problem-count" data-count="${summary.problems}">${
                   summary.problems}</td></tr>`;
    });
    el.teamListBody.innerHTML = listRows.join('');

    const team = league.teams[S.team];
    if (!team) {
        el.teamTitle.textContent = 'No teams';
        el.teamFields.innerHTML = '';
        el.rosterBody.innerHTML = '';
        return;
    }
    el.teamDetail.dataset.row = S.team;
    el.teamTitle.textContent = `${team.team}: ${team.text_a} ${team.text_b}`;
    const fieldColumns = S.teamColumns.filter((c) => !c.name.startsWith('slot_'));
    if (rebuild || el.teamFields.dataset.row !== String(S.team)) {
        el.teamFields.dataset.row = S.team;
        el.teamFields.innerHTML =
            fieldColumns
                .map(
                    (column) =>
                        `<label class="field${column.kind === 'text' ? ' text' : ''}" title="${
                            escapeHtml(column.rule || '')}">` +
                        `<span>${escapeHtml(column.name)}</span>` +
                        `<input type="text" data-row="${S.team}" data-column="${
                            escapeHtml(column.name)}"` +
                        ` value="${
                            escapeHtml(team[column.name] ?? '')}" spellcheck="false"></label>`)
                .join('');
    }
    for (const input of el.teamFields.querySelectorAll('input')) {
        const value = team[input.dataset.column] ?? '';
        // Text being typed stays; any other field shows the league.
        if (document.activeElement !== input || input.dataset.dirty === undefined) {
            input.value = value;
        }
        const column = S.teamColumns.find((c) => c.name === input.dataset.column);
        setMark(input, `t${S.team}:${input.dataset.column}`, () => (column ? column.rule : ''));
    }
    drawRoster(team, summaries.get(team.team));
}

function drawRoster(team, summary) {
    const focused = document.activeElement;
    const focusedColumn =
        focused && focused.classList.contains('slot-select') ? focused.dataset.column : null;
    const players = S.league.players;
    const byId = new Map();
    players.forEach((player, i) => {
        if (!byId.has(player.player_id))
            byId.set(player.player_id, i);
    });
    const own = (summary ? summary.players : []).slice().sort((a, b) => {
        const pa = Number(players[a].position), pb = Number(players[b].position);
        if (pa !== pb)
            return pa - pb;
        return playerName(players[a]).localeCompare(playerName(players[b]));
    });
    const slotted = new Set();
    const rows = [];
    for (let s = 0; s < 25; s++) {
        const column = `slot_${s}`;
        const id = team[column] ?? '';
        const role = slotRole(s);
        const index = byId.get(id);
        const player = index === undefined ? null : players[index];
        if (player)
            slotted.add(index);
        const fits = (i) => {
            const position = Number(players[i].position);
            return players[i].position !== '' && position >= role.lowest &&
                position <= role.highest;
        };
        const option = (i) => {
            const p = players[i];
            const chosen = p.player_id === id ? ' selected' : '';
            return `<option value="${escapeHtml(p.player_id)}"${chosen}>` +
                `${escapeHtml(playerName(p))} · ${escapeHtml(positionLabel(p.position))} · ID ${
                       escapeHtml(p.player_id)}</option>`;
        };
        let options =
            `<option value="0"${id === '0' || id === '' ? ' selected' : ''}>— empty —</option>`;
        if (id !== '0' && id !== '' && !own.some((i) => players[i].player_id === id)) {
            const where =
                player ? ` (${playerName(player)}, on ${player.team})` : ' (no player has it)';
            options += `<option value="${escapeHtml(id)}" selected>ID ${escapeHtml(id)}${
                escapeHtml(where)}</option>`;
        }
        const fitting = own.filter(fits), others = own.filter((i) => !fits(i));
        if (fitting.length) {
            options += `<optgroup label="Fit the slot (${role.label})">${
                fitting.map(option).join('')}</optgroup>`;
        }
        if (others.length) {
            options += `<optgroup label="Other players of ${escapeHtml(team.team)}">${
                others.map(option).join('')}</optgroup>`;
        }
        const ratings = kRatings
                            .map((name) => {
                                if (!player)
                                    return '<td class="rating"></td>';
                                const value = Number(player[name]);
                                const out = S.marks.has(`p${index}:${name}`);
                                const width =
                                    Number.isFinite(value) ? Math.max(0, Math.min(100, value)) : 0;
                                return `<td class="rating${out ? ' out' : ''}" data-rating="${
                                           name}" title="${name} ${escapeHtml(player[name])}"${
                                           markAttributes(`p${index}:${name}`)}>` +
                                    `<span class="bar"><span class="fill" data-width="${
                                           width}"></span></span>` +
                                    `<span class="val">${escapeHtml(player[name])}</span></td>`;
                            })
                            .join('');
        const groupStart = s === 1 || s === 8 || s === 9 || s === 14 ? ' class="group-start"' : '';
        rows.push(
            `<tr data-slot="${s}" data-row="${S.team}" data-column="${column}"` +
            ` data-player-row="${index ?? ''}"${groupStart}>` +
            `<td class="slot">${s}</td><td class="role">${role.label}</td>` +
            `<td><select class="slot-select" data-row="${S.team}" data-column="${column}"${
                markAttributes(`t${S.team}:${column}`)}>${options}</select>` +
            (player ? `<button type="button" class="show" data-player="${index}" title="Show ${
                          escapeHtml(playerName(player))} in the players table">&#8599;</button>` :
                      '') +
            '</td>' +

            `<td class="pos">${player ? escapeHtml(positionLabel(player.position)) : ''}</td>${
                ratings}</tr>`);
    }
    el.rosterBody.innerHTML = rows.join('');
    for (const fill of el.rosterBody.querySelectorAll('.fill')) {
        fill.style.width = fill.dataset.width + '%';
    }
    const unslotted = own.filter((i) => !slotted.has(i));
    el.teamOthers.innerHTML = unslotted.length ? 'Not in a slot: ' +
            unslotted
                .map(
                    (i) => `<button type="button" class="linkish" data-player="${i}">${
                        escapeHtml(playerName(players[i]))}</button>`)
                .join(', ') :
                                                 '';
    if (focusedColumn) {
        const again = el.rosterBody.querySelector(`select[data-column="${focusedColumn}"]`);
        if (again)
            again.focus();
    }
}

function editTeam(index, column, value) {
    api('PUT', `/api/teams/${index}`, {[column]: value})
        .then((answer) => {
            takeTeamRow(index, answer.row);
            takeCounts(answer);
            drawTeams(false);
        })
        .catch((error) => {
            fail(error);
            drawTeams(false);  // the league is as it was, and so is the field
        });
}

// --- Players: rows, sort, filters ----------------------------------------

function fillTeamChoices() {
    const teams = S.league.teams.map((t) => t.team);
    const keep = el.filterTeam.value;
    el.filterTeam.innerHTML = '<option value="">All teams</option>' +
        teams.map((t) => `<option value="${escapeHtml(t)}">${escapeHtml(t)}</option>`).join('') +
        '<option value="\u0000other">None of these</option>';
    el.filterTeam.value = keep;
    if (el.filterTeam.value !== keep)
        el.filterTeam.value = '';
    const keepMove = el.moveTeam.value;
    el.moveTeam.innerHTML =
        teams.map((t) => `<option value="${escapeHtml(t)}">${escapeHtml(t)}</option>`).join('');
    if (keepMove)
        el.moveTeam.value = keepMove;
    if (!el.filterPosition.options.length) {
        el.filterPosition.innerHTML = '<option value="">Any</option>' +
            kPositions
                .map(
                    (p) => `<option value="${p}">${p}${
                        p === '1'     ? ' pitcher' :
                            p === '2' ? ' catcher' :
                                        ' fielder'}</option>`)
                .join('') +
            '<option value="\u0000other">Other or empty</option>';
    }
}

function computeRows() {
    const players = S.league.players;
    const team = el.filterTeam.value;
    const teams = new Set(S.league.teams.map((t) => t.team));
    const name = el.filterName.value.trim().toLowerCase();
    const position = el.filterPosition.value;
    const rows = [];
    for (let i = 0; i < players.length; i++) {
        const p = players[i];
        if (team === '\u0000other' ? teams.has(p.team) : team && p.team !== team)
            continue;
        if (position === '\u0000other' ? kPositions.includes(p.position) :
                                         position && p.position !== position) {
            continue;
        }
        if (name) {
            const hay = `${p.first_name} ${p.last_name}\n${p.last_name} ${p.first_name}\n` +
                `${p.specific_name}\n${p.extra_name}\n${p.player_id}`;
            if (!hay.toLowerCase().includes(name))
                continue;
        }
        rows.push(i);
    }
    const column = S.sort.column && S.playerColumn.get(S.sort.column);
    if (column) {
        const direction = S.sort.direction;
        const name = column.name;
        if (isNumeric(column)) {
            const key = (i) => {
                const text = players[i][name];
                const value = text.trim() === '' ? NaN : Number(text);
                return value;
            };
            const keys = new Map(rows.map((i) => [i, key(i)]));
            rows.sort((a, b) => {
                const ka = keys.get(a), kb = keys.get(b);
                const na = Number.isNaN(ka), nb = Number.isNaN(kb);
                if (na || nb) {
                    if (na && nb)
                        return a - b;
                    return na ? 1 : -1;  // not numbers last, either way
                }
                return (ka - kb) * direction || a - b;
            });
        } else {
            const collator = new Intl.Collator(undefined, {sensitivity: 'base', numeric: true});
            rows.sort(
                (a, b) =>
                    collator.compare(players[a][name], players[b][name]) * direction || a - b);
        }
    }
    S.rows = rows;
    S.drawn.valid = false;
    drawCount();
    for (const th of el.playersHead.querySelectorAll('th[data-column]')) {
        if (th.dataset.column === S.sort.column) {
            th.setAttribute('aria-sort', S.sort.direction > 0 ? 'ascending' : 'descending');
        } else {
            th.removeAttribute('aria-sort');
        }
    }
}

function drawCount() {
    const shown = S.rows.length, all = S.league.players.length;
    el.playerCount.textContent = shown === all ? `${all} players` : `${shown} of ${all} players`;
}

function columnWidth(column) {
    if (column.kind === 'text')
        return Math.min(170, Math.max(64, (column.width || 10) * 7 + 10));
    if (column.kind === 'team')
        return 52;
    return 62;
}

// The heading and the column widths; they change only with the columns.
function buildPlayersHead() {
    const names = S.playerColumns.map((c) => c.name).join(',');
    if (el.players.dataset.columns === names)
        return;
    el.players.dataset.columns = names;
    const widths = [44].concat(S.playerColumns.map(columnWidth));
    // Pinned column k (0 the line numbers) is of class pin-k, its offset a rule.
    S.pinClass = new Map();
    const lefts = [0];
    let left = widths[0];
    S.playerColumns.forEach((c, k) => {
        if (kPinned.includes(c.name)) {
            S.pinClass.set(c.name, `pin pin-${lefts.length}`);
            lefts.push(left);
            left += widths[k + 1];
        }
    });
    setPinRules(lefts);
    // Sizes go through the CSSOM: the editor's security policy refuses style attributes.
    el.playersCols.innerHTML = widths.map(() => '<col>').join('');
    [...el.playersCols.children].forEach((col, k) => {
        col.style.width = widths[k] + 'px';
    });
    el.players.style.width = widths.reduce((a, b) => a + b, 0) + 'px';
    el.playersHead.innerHTML =
        '<tr><th class="rownum pin pin-0" title="The line in the saved player.csv">line</th>' +
        S.playerColumns
            .map((c) => {
                const pin = S.pinClass.has(c.name) ? ` class="${S.pinClass.get(c.name)}"` : '';
                const rule = `${c.name}: ${c.kind}` +
                    (c.lowest !== null && c.lowest !== undefined ? `, ${c.lowest} to ${c.highest}` :
                                                                   '') +
                    (c.rule ? ` — ${c.rule}` : '') + '. Click to sort.';
                return `<th data-column="${escapeHtml(c.name)}"${pin} title="${
                           escapeHtml(rule)}">` +
                    escapeHtml(c.name).replace(/_/g, '_<wbr>') + '</th>';
            })
            .join('') +
        '</tr>';
}

function rowHtml(i) {
    const player = S.league.players[i];
    const selected = i === S.selected ? ' class="selected"' : '';
    let html = `<tr data-row="${i}"${selected}${markAttributes('p' + i)}>` +
        `<td class="rownum pin pin-0">${player.line ?? i + 1}</td>`;
    for (const column of S.playerColumns) {
        const name = column.name;
        const classes = [];
        if (isNumeric(column))
            classes.push('num');
        if (S.pinClass.has(name))
            classes.push(S.pinClass.get(name));
        if (S.current.row === i && S.current.column === name)
            classes.push('current');
        const sent = S.sent.get(`${i}:${name}`);
        if (sent !== undefined)
            classes.push('pending');
        const classAttr = classes.length ? ` class="${classes.join(' ')}"` : '';
        const text = sent !== undefined ? sent : player[name] ?? '';
        const mark = S.marks.get(`p${i}:${name}`);
        const title = mark ? (S.markTexts.get(`p${i}:${name}`) || []).join('\n') : text;
        html += `<td data-row="${i}" data-column="${escapeHtml(name)}" tabindex="-1"${classAttr}` +
            `${mark ? ` data-mark="${mark}"` : ''} title="${escapeHtml(title)}">${
                    escapeHtml(text)}</td>`;
    }
    return html + '</tr>';
}

// Draws the rows in sight (and a margin); with force even when they are drawn.
function drawPlayers(force) {
    if (S.view !== 'players' || !S.league)
        return;
    const scroll = el.playerScroll;
    const headHeight = el.playersHead.offsetHeight;
    const top = Math.max(0, scroll.scrollTop - headHeight);
    const first = Math.floor(top / kRowHeight);
    const last = Math.ceil((top + scroll.clientHeight) / kRowHeight);
    const count = S.rows.length;
    if (!force && S.drawn.valid && first >= S.drawn.start && Math.min(last, count) <= S.drawn.end) {
        return;
    }
    const hadFocus = el.playersBody.contains(document.activeElement);
    if (S.editor)
        closeEditor(true);
    const start = Math.max(0, first - kMargin);
    const end = Math.min(count, last + kMargin);
    const span = S.playerColumns.length + 1;
    const spacer = `<tr class="spacer" aria-hidden="true"><td colspan="${span}"></td></tr>`;
    let html = spacer;
    for (let k = start; k < end; k++)
        html += rowHtml(S.rows[k]);
    html += spacer;
    el.playersBody.innerHTML = html;
    el.playersBody.firstElementChild.firstElementChild.style.height = start * kRowHeight + 'px';
    el.playersBody.lastElementChild.firstElementChild.style.height =
        (count - end) * kRowHeight + 'px';
    S.drawn = {start, end, valid: true};
    if (hadFocus)
        focusCurrent(false);
    drawSelection();
}

function cellOf(row, column) {
    return el.playersBody.querySelector(`td[data-row="${row}"][data-column="${column}"]`);
}

function redrawRow(i) {
    const tr = el.playersBody.querySelector(`tr[data-row="${i}"]`);
    if (!tr)
        return;
    const hadFocus = tr.contains(document.activeElement);
    const template = document.createElement('tbody');
    template.innerHTML = rowHtml(i);
    tr.replaceWith(template.firstElementChild);
    if (hadFocus)
        focusCurrent(false);
}

function setCurrent(row, column) {
    const old = S.current.row !== null ? cellOf(S.current.row, S.current.column) : null;
    if (old)
        old.classList.remove('current');
    S.current = {row, column};
    const cell = cellOf(row, column);
    if (cell)
        cell.classList.add('current');
    markRelatedProblems();
    const info = S.playerColumn.get(column);
    el.rule.innerHTML = info ? ruleText(info) : '';
    el.rule.dataset.column = column || '';
    if (S.selected !== row) {
        S.selected = row;
        for (const tr of el.playersBody.querySelectorAll('tr.selected')) {
            tr.classList.remove('selected');
        }
        const tr = el.playersBody.querySelector(`tr[data-row="${row}"]`);
        if (tr)
            tr.classList.add('selected');
        drawSelection();
    }
}

function drawSelection() {
    const i = S.selected;
    const player = i === null ? null : S.league.players[i];
    el.selectedPlayer.textContent = player ?
        `${playerName(player)} (ID ${player.player_id}, ${player.team || 'no team'})` :
        'No player selected';
    el.playerCopy.disabled = el.playerDelete.disabled = el.playerMove.disabled = !player;
}

function focusCurrent(scroll) {
    const {row, column} = S.current;
    if (row === null)
        return;
    const cell = cellOf(row, column);
    if (cell) {
        cell.focus({preventScroll: !scroll});
        if (scroll)
            cell.scrollIntoView({block: 'nearest', inline: 'nearest'});
    }
}

// Brings a player's cell into sight (clearing the filters if they hide
// him), makes it current and focuses it.
function showPlayerCell(row, column, doFlash) {
    switchView('players');
    let at = S.rows.indexOf(row);
    if (at < 0) {
        el.filterTeam.value = '';
        el.filterName.value = '';
        el.filterPosition.value = '';
        computeRows();
        at = S.rows.indexOf(row);
    }
    if (at < 0)
        return;
    const scroll = el.playerScroll;
    const headHeight = el.playersHead.offsetHeight;
    const rowTop = headHeight + at * kRowHeight;
    if (rowTop < scroll.scrollTop + headHeight ||
        rowTop + kRowHeight > scroll.scrollTop + scroll.clientHeight) {
        scroll.scrollTop = Math.max(0, rowTop - headHeight - scroll.clientHeight / 2);
    }
    drawPlayers(false);
    setCurrent(row, column);
    const cell = cellOf(row, column);
    if (cell) {
        cell.focus({preventScroll: true});
        scrollCellIntoViewHorizontally(cell);
        if (doFlash)
            flash(cell);
    }
}

function scrollCellIntoViewHorizontally(cell) {
    const scroll = el.playerScroll;
    if (cell.classList.contains('pin'))
        return;
    let pinned = 0;
    for (const head of el.playersHead.querySelectorAll('th.pin'))
        pinned += head.offsetWidth;
    const left = cell.offsetLeft, right = left + cell.offsetWidth;
    if (left - pinned < scroll.scrollLeft) {
        scroll.scrollLeft = left - pinned;
    } else if (right > scroll.scrollLeft + scroll.clientWidth) {
        scroll.scrollLeft = right - scroll.clientWidth;
    }
}

function moveCurrent(rowStep, columnStep) {
    const {row, column} = S.current;
    if (row === null)
        return;
    let at = S.rows.indexOf(row);
    let k = S.playerColumns.findIndex((c) => c.name === column);
    at = Math.max(0, Math.min(S.rows.length - 1, at + rowStep));
    k = Math.max(0, Math.min(S.playerColumns.length - 1, k + columnStep));
    if (at < 0)
        return;
    showPlayerCell(S.rows[at], S.playerColumns[k].name, false);
}

// --- Players: editing in place -------------------------------------------

function openEditor(row, column, initial) {
    if (S.stopped)
        return;
    closeEditor(true);
    const cell = cellOf(row, column);
    if (!cell)
        return;
    setCurrent(row, column);
    const original = S.league.players[row][column] ?? '';
    const input = document.createElement('input');
    input.type = 'text';
    input.className = 'cell-editor';
    input.spellcheck = false;
    input.value = initial === undefined ? original : initial;
    input.dataset.row = row;
    input.dataset.column = column;
    cell.textContent = '';
    cell.classList.add('editing');
    cell.appendChild(input);
    S.editor = {row, column, original, input, cell};
    input.focus();
    if (initial === undefined)
        input.select();
    showRuleTip(cell, column);
    input.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') {
            event.preventDefault();
            closeEditor(true);
            moveCurrent(1, 0);
        } else if (event.key === 'Tab') {
            event.preventDefault();
            closeEditor(true);
            moveCurrent(0, event.shiftKey ? -1 : 1);
        } else if (event.key === 'Escape') {
            event.preventDefault();
            closeEditor(false);
            focusCurrent(false);
        }
        event.stopPropagation();
    });
    input.addEventListener('blur', () => {
        if (S.editor && S.editor.input === input)
            closeEditor(true);
    });
}

function showRuleTip(cell, column) {
    const info = S.playerColumn.get(column);
    if (!info)
        return;
    el.ruleTip.innerHTML = ruleText(info);
    el.ruleTip.hidden = false;
    const box = cell.getBoundingClientRect();
    const tip = el.ruleTip.getBoundingClientRect();
    let left = Math.min(box.left, window.innerWidth - tip.width - 8);
    let top = box.bottom + 4;
    if (top + tip.height > window.innerHeight - 4)
        top = box.top - tip.height - 4;
    el.ruleTip.style.left = Math.max(4, left) + 'px';
    el.ruleTip.style.top = Math.max(4, top) + 'px';
}

// Ends the editing; with keep, a changed value goes to the editor.
function closeEditor(keep) {
    const editor = S.editor;
    if (!editor)
        return;
    S.editor = null;
    el.ruleTip.hidden = true;
    const value = editor.input.value;
    const {row, column, cell} = editor;
    cell.classList.remove('editing');
    cell.textContent = keep ? value : editor.original;
    if (!keep || value === editor.original)
        return;
    cell.classList.add('pending');
    const key = `${row}:${column}`;
    S.sent.set(key, value);
    api('PUT', `/api/players/${row}`, {[column]: value})
        .finally(() => {
            if (S.sent.get(key) === value)
                S.sent.delete(key);
        })
        .then((answer) => {
            S.league.players[row] = answer.row;
            takeCounts(answer);
            redrawRow(row);
            if (row === S.selected)
                drawSelection();
        })
        .catch((error) => {
            fail(error);
            redrawRow(row);
        });
}

// --- Players: add, copy, delete, move ------------------------------------

function addPlayer(body) {
    closeEditor(true);
    api('POST', '/api/players', body)
        .then((answer) => {
            const index = answer.index;
            insertPlayerRow(index, answer.row);
            takeCounts(answer);
            drawCount();
            showPlayerCell(index, kPinned[0], true);
        })
        .catch(fail);
}

function deletePlayer() {
    const index = S.selected;
    if (index === null)
        return;
    closeEditor(true);
    api('DELETE', `/api/players/${index}`)
        .then((answer) => {
            removePlayerRow(answer.index ?? index);
            S.selected = null;
            takeCounts(answer);
            drawCount();
            drawPlayers(true);
        })
        .catch(fail);
}

function movePlayer(index, team) {
    closeEditor(true);
    api('POST', '/api/move', {player: index, team})
        .then((answer) => {
            S.league.players[index] = answer.row;
            for (const changed of answer.teams || [])
                takeTeamRow(changed.index, changed.row);
            takeCounts(answer);
            redrawRow(index);
            drawSelection();
            drawTeams(false);
        })
        .catch(fail);
}

// --- Undo, save, export, quit --------------------------------------------

function takeLeague(promise) {
    return promise
        .then((league) => {
            setLeague(league);
        })
        .catch(fail);
}

// An undo's or a redo's answer: the rows it changed, in the order done.
function takeSteps(answer) {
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

function undo() {
    if (S.league.undo > 0)
        api('POST', '/api/undo').then(takeSteps).catch(fail);
}

function redo() {
    if (S.league.redo > 0)
        api('POST', '/api/redo').then(takeSteps).catch(fail);
}

function save() {
    closeEditor(true);
    blurTeamField();
    api('POST', '/api/save')
        .then((answer) => {
            hideMessage();
            // A save ends the edits that undo goes back through.
            S.league.saved = answer.saved !== false;
            S.league.undo = 'undo' in answer ? answer.undo : 0;
            S.league.redo = 'redo' in answer ? answer.redo : 0;
            drawState();
            const kept =
                answer.kept && answer.kept.length ? `; kept ${answer.kept.join(', ')}` : '';
            showMessage(
                answer.message || `Saved ${(answer.written || []).join(', ')}${kept}.`, 'info');
            // A file loaded with a header row had its lines one further on; now
            // they are the rows' own, and the league is fetched again to show so.
            const moved = (rows) =>
                rows.some((row, i) => row.line !== undefined && row.line !== i + 1);
            if (moved(S.league.players) || moved(S.league.teams)) {
                takeLeague(api('GET', '/api/league'));
            }
        })
        .catch((error) => {
            if (error.status === 409) {
                showMessage(error.message, 'error', true);
            } else {
                fail(error);
            }
        });
}

function reload() {
    hideMessage();
    takeLeague(api('POST', '/api/reload'));
}

function exportLeague(force) {
    closeEditor(true);
    api('POST', '/api/export', {force})
        .then((answer) => {
            el.exportOutput.textContent = answer.output || '';
            el.exportStatus.dataset.status = answer.status;
            el.exportStatus.textContent = `exit status ${answer.status}, ` +
                (answer.written ? 'data files written' : 'nothing written');
            el.exportForce.hidden = answer.written || answer.status === 0;
            el.exportPanel.hidden = false;
            el.exportPanel.dataset.written = answer.written ? 'true' : 'false';
        })
        .catch((error) => {
            if (error.status === 409) {
                showMessage(
                    `${error.message} Save the league first: the export reads the saved files.`);
            } else {
                fail(error);
            }
        });
}

function quit() {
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

function blurTeamField() {
    const active = document.activeElement;
    if (active && active.closest && active.closest('#team-fields'))
        active.blur();
}

// --- Wiring --------------------------------------------------------------

function wire() {
    el.tabTeams.addEventListener('click', () => switchView('teams'));
    el.tabPlayers.addEventListener('click', () => switchView('players'));
    el.undo.addEventListener('click', undo);
    el.redo.addEventListener('click', redo);
    el.save.addEventListener('click', save);
    el.reload.addEventListener('click', reload);
    el.export.addEventListener('click', () => exportLeague(false));
    el.exportForce.addEventListener('click', () => exportLeague(true));
    el.exportClose.addEventListener('click', () => {
        el.exportPanel.hidden = true;
    });
    el.messageClose.addEventListener('click', hideMessage);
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
    el.playerCopy.addEventListener('click', () => {
        if (S.selected !== null)
            addPlayer({copy: S.selected});
    });
    el.playerDelete.addEventListener('click', deletePlayer);
    el.playerMove.addEventListener('click', () => {
        if (S.selected !== null)
            movePlayer(S.selected, el.moveTeam.value);
    });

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

function start() {
    const ids = {
        folder: 'folder',
        tabTeams: 'tab-teams',
        tabPlayers: 'tab-players',
        undo: 'undo',
        redo: 'redo',
        state: 'state',
        save: 'save',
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
})();
