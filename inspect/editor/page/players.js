// The Players view: the rows in sight of the filtered, sorted table, the
// current cell and its column's rule, the range from the anchor to the
// current cell (worked on by sheet.js), editing in place, and adding,
// copying, deleting and moving players.
import {api, fail, showMessage} from './api.js';
import {switchView, takeSteps} from './main.js';
import {flash, markAttributes, markRelatedProblems, setMark, takeCounts} from './problems.js';
import {computeRange, drawRange, inRange} from './sheet.js';
import {el, escapeHtml, isNumeric, kMargin, kPinned, kRowHeight, playerName, ruleText, S} from './state.js';
import {deletePlayers, joinTeam, takeTeamRows} from './rows.js';

// The offsets of the players table's pinned columns, as rules of the
// page's own style sheet (which the security policy allows).
export function setPinRules(lefts) {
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

// Puts a player row in at index, or takes the one there out: the later
// rows' lines and the players table's order follow.
export function insertPlayerRow(index, row) {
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

export function removePlayerRow(gone) {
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

export function fillTeamChoices() {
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
            [...S.positions.values()]
                .map(
                    (p) => `<option value="${escapeHtml(p.value)}">${escapeHtml(p.value)} ${
                        escapeHtml(p.name)}</option>`)
                .join('') +
            '<option value="\u0000other">Other or empty</option>';
    }
}

export function computeRows() {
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
        if (position === '\u0000other' ? S.positions.has(p.position) :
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

export function drawCount() {
    const shown = S.rows.length, all = S.league.players.length;
    el.playerCount.textContent = shown === all ? `${all} players` : `${shown} of ${all} players`;
}

export function columnWidth(column) {
    if (column.kind === 'text')
        return Math.min(170, Math.max(64, (column.width || 10) * 7 + 10));
    if (column.kind === 'team')
        return 52;
    return 62;
}

// The heading and the column widths; they change only with the columns.
export function buildPlayersHead() {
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

export function rowHtml(i) {
    const player = S.league.players[i];
    const selected = i === S.selected ? ' class="selected"' : '';
    let html = `<tr data-row="${i}"${selected}${markAttributes('p' + i)}>` +
        `<td class="rownum pin pin-0">${player.line ?? i + 1}</td>`;
    const ranged = S.range && S.range.rows.has(i);
    S.playerColumns.forEach((column, k) => {
        const name = column.name;
        const classes = [];
        if (isNumeric(column))
            classes.push('num');
        if (ranged && inRange(k))
            classes.push('in-range');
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
    });
    return html + '</tr>';
}

// Draws the rows in sight (and a margin); with force even when they are drawn.
export function drawPlayers(force) {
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
    computeRange();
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

export function cellOf(row, column) {
    return el.playersBody.querySelector(`td[data-row="${row}"][data-column="${column}"]`);
}

export function redrawRow(i) {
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

// Draws again the drawn cells of cells [{row, column}]: their text (a
// value sent and not yet answered as pending) and their marks, the rest of
// their rows as they are.
export function redrawCells(cells) {
    const columns = new Map(S.playerColumns.map((c, k) => [c.name, k]));
    const rows = new Map();
    for (const {row, column} of cells) {
        if (!rows.has(row))
            rows.set(row, el.playersBody.querySelector(`tr[data-row="${row}"]`));
        const tr = rows.get(row), k = columns.get(column);
        if (!tr || k === undefined)
            continue;
        const td = tr.children[k + 1];
        const sent = S.sent.get(`${row}:${column}`);
        const text = sent !== undefined ? sent : S.league.players[row][column] ?? '';
        td.classList.toggle('pending', sent !== undefined);
        const key = `p${row}:${column}`;
        setMark(td, key, () => text);
        if (!S.marks.has(key) && td.title !== text)
            td.title = text;
        if (td.textContent !== text)
            td.textContent = text;
    }
}

// Makes a cell current; with extend the range's anchor stays where it is,
// else the range is the cell alone.
export function setCurrent(row, column, extend) {
    const old = S.current.row !== null ? cellOf(S.current.row, S.current.column) : null;
    if (old)
        old.classList.remove('current');
    if (!extend || !S.anchor)
        S.anchor = {row, column};
    S.current = {row, column};
    drawRange();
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

export function drawSelection() {
    const i = S.selected;
    const player = i === null ? null : S.league.players[i];
    el.selectedPlayer.textContent = player ?
        `${playerName(player)} (ID ${player.player_id}, ${player.team || 'no team'})` :
        'No player selected';
    el.playerCopy.disabled = el.playerDelete.disabled = el.playerMove.disabled = !player;
}

export function focusCurrent(scroll) {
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
// him), makes it current (extending the range, with extend) and focuses it.
export function showPlayerCell(row, column, doFlash, extend) {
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
    setCurrent(row, column, extend);
    const cell = cellOf(row, column);
    if (cell) {
        cell.focus({preventScroll: true});
        scrollCellIntoViewHorizontally(cell);
        if (doFlash)
            flash(cell);
    }
}

export function scrollCellIntoViewHorizontally(cell) {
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

export function moveCurrent(rowStep, columnStep, extend) {
    const {row, column} = S.current;
    if (row === null)
        return;
    let at = S.rows.indexOf(row);
    let k = S.playerColumns.findIndex((c) => c.name === column);
    at = Math.max(0, Math.min(S.rows.length - 1, at + rowStep));
    k = Math.max(0, Math.min(S.playerColumns.length - 1, k + columnStep));
    if (at < 0)
        return;
    showPlayerCell(S.rows[at], S.playerColumns[k].name, false, extend);
}

export function openEditor(row, column, initial) {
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
            moveCurrent(event.shiftKey ? -1 : 1, 0);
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

export function showRuleTip(cell, column) {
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
export function closeEditor(keep) {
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
            takeTeamRows(answer);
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

// Adds a player (a copy of row copy, when given) with the smallest free ID,
// his ID cell open to type another.
export function addPlayer(body) {
    closeEditor(true);
    const copied = body.copy === undefined ? null : S.league.players[body.copy];
    api('POST', '/api/players', body)
        .then((answer) => {
            const index = answer.index;
            insertPlayerRow(index, answer.row);
            takeCounts(answer);
            drawCount();
            const team = copied && copied.team !== answer.row.team ?
                ` ${copied.team} is full, so the copy is a free agent.` :
                '';
            showMessage(
                `${copied ? 'Copied ' + playerName(copied) : 'Added a player'} with ID ${
                    answer.row.player_id}, the smallest free one: type another if you like.${team}`,
                'info');
            showPlayerCell(index, 'player_id', true);
            openEditor(index, 'player_id');
        })
        .catch(fail);
}

// Copies the selected player in sight.
export function copyPlayer() {
    const index = selectedInSight();
    if (index !== null)
        addPlayer({copy: index});
}

// The selected player when the table shows him, else null (and the page
// says so): an operation acts on no one the filters hide.
export function selectedInSight() {
    const index = S.selected;
    if (index !== null && S.rows.includes(index))
        return index;
    showMessage('Select a player the table shows first: nobody in sight is selected.');
    return null;
}

// Deletes the players of the range's rows (all in sight), or the selected
// player in sight, and clears their roster slots, one undoable step: one
// at once, saying whom; more once the user confirms whom.
export function deletePlayer() {
    computeRange();
    if (S.range && S.range.bottom > S.range.top) {
        closeEditor(true);
        deletePlayers(S.rows.slice(S.range.top, S.range.bottom + 1));
        return;
    }
    const index = selectedInSight();
    if (index === null)
        return;
    closeEditor(true);
    const player = S.league.players[index];
    api('DELETE', `/api/players/${index}`)
        .then((answer) => {
            const slots = (answer.steps || []).filter((step) => step.table === 'teams').length;
            takeSteps(answer);
            S.selected = null;
            drawSelection();
            drawPlayers(true);
            showMessage(
                `Deleted ${playerName(player)} (ID ${player.player_id}, ${
                    player.team || 'no team'})${
                    slots ? ' and cleared his roster slot' : ''}. Undo puts him back.`,
                'info');
        })
        .catch(fail);
}

// Moves the selected player in sight to team; a full team asks whom it releases.
export function movePlayer(team) {
    const index = selectedInSight();
    if (index === null)
        return;
    closeEditor(true);
    joinTeam(index, team, false);
}
