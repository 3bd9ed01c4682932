// The players table as a spreadsheet: the range from the anchor to the
// current cell (by mouse, Shift+click and Shift with the arrows), copied as
// tab-separated text and pasted from it as Calc and Excel put it on the
// clipboard, cleared, filled down, and the bulk edit and the find and
// replace over the rows in sight.  Every one of them is one request to
// /api/cells, so one undo step, each cell checked by the editor's own rules;
// a cell refused is named with why and the column's rule, and the rest kept
// or the whole edit refused, as the setting beside the table says.
//
// The range is of rows in sight (the filtered, sorted order) and of
// columns in their order: a paste goes down the rows as they are shown.
//
// Hooks for tests and tools (stable; change them only with the tests):
//   #players td.in-range      a cell of the range
//   #sheet-refused            the setting: "keep" (the rest) or "refuse" (the whole edit)
//   #sheet-said               what the last edit of the range did, in words
//   #sheet-refusals li[data-row][data-column]  each cell refused by the last edit
//   #bulk-column, #bulk-operation (set, add, subtract, scale), #bulk-value, #bulk-apply
//   #find-text, #replace-text, #find-whole, #find-case, #replace-all
import {api, fail} from './api.js';
import {drawSelection, focusCurrent, moveCurrent, redrawCells, setCurrent} from './players.js';
import {takeCounts} from './problems.js';
import {takeTeamRows} from './rows.js';
import {el, escapeHtml, isNumeric, S} from './state.js';

// The range's bounds: positions in S.rows from top to bottom, column
// numbers from left to right, and the set of its player rows.  A range
// whose anchor is out of sight is the current cell alone.
export function computeRange() {
    const {row, column} = S.current;
    if (row === null) {
        S.range = null;
        return;
    }
    const at = S.rows.indexOf(row);
    const k = S.playerColumns.findIndex((c) => c.name === column);
    if (at < 0 || k < 0) {
        S.range = null;
        return;
    }
    let from = at, left = k;
    if (S.anchor) {
        const a = S.rows.indexOf(S.anchor.row);
        const ak = S.playerColumns.findIndex((c) => c.name === S.anchor.column);
        if (a >= 0 && ak >= 0) {
            from = a;
            left = ak;
        }
    }
    const top = Math.min(from, at), bottom = Math.max(from, at);
    S.range = {
        top,
        bottom,
        left: Math.min(left, k),
        right: Math.max(left, k),
        rows: new Set(S.rows.slice(top, bottom + 1))
    };
}

export function inRange(k) { return k >= S.range.left && k <= S.range.right; }

// Marks the drawn cells of the range.
export function drawRange() {
    computeRange();
    for (const td of el.playersBody.querySelectorAll('td.in-range'))
        td.classList.remove('in-range');
    const range = S.range;
    if (!range || (range.top === range.bottom && range.left === range.right))
        return;
    for (const tr of el.playersBody.querySelectorAll('tr[data-row]')) {
        if (!range.rows.has(Number(tr.dataset.row)))
            continue;
        for (let k = range.left; k <= range.right; k++)
            tr.children[k + 1].classList.add('in-range');
    }
}

// The range's rows (player indices, top first) and columns (names).
function rangeRows() { return S.rows.slice(S.range.top, S.range.bottom + 1); }
function rangeColumns() {
    return S.playerColumns.slice(S.range.left, S.range.right + 1).map((c) => c.name);
}
function isSingleCell() { return S.range.top === S.range.bottom && S.range.left === S.range.right; }

// A cell's text as Excel puts it on the clipboard: in double quotes, its
// quotes doubled, when it holds a tab, a quote or a line break.
export function clipboardCell(text) {
    return /[\t"\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text;
}

export function rangeText() {
    const columns = rangeColumns();
    return rangeRows()
        .map(
            (i) =>
                columns.map((name) => clipboardCell(S.league.players[i][name] ?? '')).join('\t') +
                '\r\n')
        .join('');
}

// Tab-separated text as Calc and Excel copy it: rows ended by CR LF, LF or
// CR (a line break at the very end ends the last row, it starts none); a
// cell that opens with a quote and closes with one before its tab or line
// break is quoted, its doubled quotes single; any other quote is text.
export function parseClipboard(text) {
    const rows = [];
    let row = [];
    let i = 0;
    const n = text.length;
    if (n === 0)
        return rows;
    for (;;) {
        let cell = null;
        if (text[i] === '"') {
            let j = i + 1, value = '';
            for (;;) {
                const q = text.indexOf('"', j);
                if (q < 0)
                    break;
                if (text[q + 1] === '"') {
                    value += text.slice(j, q + 1);
                    j = q + 2;
                    continue;
                }
                const after = text[q + 1];
                if (after === undefined || after === '\t' || after === '\n' || after === '\r') {
                    cell = value + text.slice(j, q);
                    i = q + 1;
                }
                break;
            }
        }
        if (cell === null) {
            let j = i;
            while (j < n && text[j] !== '\t' && text[j] !== '\n' && text[j] !== '\r')
                j++;
            cell = text.slice(i, j);
            i = j;
        }
        row.push(cell);
        if (i >= n) {
            rows.push(row);
            break;
        }
        if (text[i] === '\t') {
            i++;
            continue;
        }
        i += text[i] === '\r' && text[i + 1] === '\n' ? 2 : 1;
        rows.push(row);
        row = [];
        if (i >= n)
            break;
    }
    return rows;
}

// What the last edit of the range did, and the cells it refused.
function say(text, refused) {
    el.sheetSaid.textContent = text;
    el.sheetRefusals.innerHTML =
        (refused || [])
            .map((cell) => {
                const column = S.playerColumn.get(cell.column);
                const player = S.league.players[cell.row];
                const line = player ? `line ${player.line ?? cell.row + 1}` : `row ${cell.row}`;
                const rule = column && column.rule ? ` (rule: ${column.rule})` : '';
                return `<li data-row="${cell.row}" data-column="${escapeHtml(cell.column)}">${
                    escapeHtml(
                        `${line}, ${cell.column}, "${cell.text}": ${cell.why}${rule}`)}</li>`;
            })
            .join('');
}

// Sends cells [{row, column, text}] as one edit, with the cells refused
// before they were sent (a bulk edit's sum of a text) named with the
// editor's.  what says the edit in words ("Pasted", "Cleared"); done,
// given, is told how many cells changed.
export function sendCells(cells, what, refusedHere = [], done = null) {
    const keep = el.sheetRefused.value === 'keep';
    if (refusedHere.length && !keep) {
        say(`${what}: ${refusedHere.length} ${
                refusedHere.length === 1 ? 'value was' :
                                           'values were'} refused, so nothing was changed`,
            refusedHere);
        return Promise.resolve();
    }
    const keys = [];
    for (const cell of cells) {
        const key = `${cell.row}:${cell.column}`;
        S.sent.set(key, cell.text);
        keys.push([key, cell.text]);
    }
    redrawCells(cells);
    return api('POST', '/api/cells', {cells, refused: keep ? 'keep' : 'refuse'})
        .finally(() => {
            for (const [key, text] of keys) {
                if (S.sent.get(key) === text)
                    S.sent.delete(key);
            }
        })
        .then((answer) => {
            for (const changed of answer.rows)
                S.league.players[changed.index] = changed.row;
            takeTeamRows(answer);
            takeCounts(answer);
            redrawCells(cells);
            drawSelection();
            const refused = refusedHere.concat(answer.refused);
            let text = done ? done(answer.rows.length) :
                              `${what} ${cells.length} ${cells.length === 1 ? 'cell' : 'cells'}`;
            if (refused.length) {
                text += `; ${refused.length} ${
                    refused.length === 1 ? 'value was' : 'values were'} refused, the rest kept`;
            }
            say(text, refused);
        })
        .catch((error) => {
            redrawCells(cells);
            if (error.answer && error.answer.refused) {
                say(`${what}: ${error.answer.error}`, refusedHere.concat(error.answer.refused));
            } else {
                fail(error);
            }
        });
}

function copyRange(event) {
    event.clipboardData.setData('text/plain', rangeText());
    event.preventDefault();
}

function pasteBlock(text) {
    const block = parseClipboard(text);
    if (!block.length)
        return;
    const cells = [];
    if (block.length === 1 && block[0].length === 1 && !isSingleCell()) {
        // One value onto a range: into every cell of it.
        for (const row of rangeRows()) {
            for (const column of rangeColumns())
                cells.push({row, column, text: block[0][0]});
        }
    } else {
        const width = Math.max(...block.map((r) => r.length));
        const top = S.range.top, left = S.range.left;
        const pastRows = top + block.length - S.rows.length;
        const pastColumns = left + width - S.playerColumns.length;
        if (pastRows > 0 || pastColumns > 0) {
            const over = [];
            if (pastRows > 0)
                over.push(
                    `${pastRows} ${pastRows === 1 ? 'row' : 'rows'} past the last row in sight`);
            if (pastColumns > 0) {
                over.push(`${pastColumns} ${
                    pastColumns === 1 ? 'column' : 'columns'} past the last column`);
            }
            say(`Nothing pasted: the ${block.length} by ${width} block from here runs ${
                over.join(' and ')}`);
            return;
        }
        block.forEach((values, r) => {
            const row = S.rows[top + r];
            values.forEach((value, k) => {
                cells.push({row, column: S.playerColumns[left + k].name, text: value});
            });
        });
    }
    sendCells(cells, 'Pasted');
}

function clearRange() {
    const cells = [];
    for (const row of rangeRows()) {
        for (const column of rangeColumns())
            cells.push({row, column, text: ''});
    }
    sendCells(cells, 'Cleared');
}

// The range's top row into the rows below it; a range of one row takes the
// row above it in sight, as a spreadsheet does.
function fillDown() {
    const rows = rangeRows();
    let source = rows[0], targets = rows.slice(1);
    if (!targets.length) {
        if (S.range.top === 0)
            return;
        source = S.rows[S.range.top - 1];
        targets = rows;
    }
    const cells = [];
    for (const row of targets) {
        for (const column of rangeColumns())
            cells.push({row, column, text: S.league.players[source][column] ?? ''});
    }
    sendCells(cells, 'Filled');
}

// The rows a bulk edit or a replace works on: the range's when it is more
// than one cell, else every row in sight.
function rowsInSight() { return S.range && !isSingleCell() ? rangeRows() : S.rows.slice(); }

// A cell's number as the files write one (digits, a point, a sign, blanks
// around), else NaN: no hexadecimal, no exponent.
export function numberOf(text) {
    return /^\s*[+-]?(\d+\.?\d*|\.\d+)\s*$/.test(text) ? Number(text) : NaN;
}

// A number written in the column's form: its decimals as the rules give them.
export function numberText(value, column) {
    const decimals = column.decimals ?? 0;
    return decimals > 0 ? value.toFixed(decimals) : String(Math.round(value));
}

function bulkEdit() {
    if (!S.league)
        return;
    const column = S.playerColumn.get(el.bulkColumn.value);
    const operation = el.bulkOperation.value;
    const given = el.bulkValue.value;
    if (!column)
        return;
    const rows = rowsInSight();
    const cells = [], refused = [];
    if (operation === 'set') {
        for (const row of rows)
            cells.push({row, column: column.name, text: given});
    } else {
        const by = numberOf(given);
        if (!isNumeric(column) || !Number.isFinite(by)) {
            say(`Nothing changed: ${operation} takes a number, and ${
                column.name} must hold numbers`);
            return;
        }
        for (const row of rows) {
            const text = S.league.players[row][column.name] ?? '';
            const now = numberOf(text);
            if (!Number.isFinite(now)) {
                refused.push({row, column: column.name, text, why: 'it is not a number'});
                continue;
            }
            const value = operation === 'add' ? now + by :
                operation === 'subtract'      ? now - by :
                                                now * by;
            cells.push({row, column: column.name, text: numberText(value, column)});
        }
    }
    sendCells(
        cells, 'Set', refused,
        (changed) => `${column.name} ${operation === 'set' ? 'set' : 'worked out'} on ${
            rows.length} ${rows.length === 1 ? 'row' : 'rows'}, ${changed} changed`);
}

function replaceAll() {
    if (!S.league)
        return;
    const find = el.findText.value;
    if (find === '')
        return;
    const replacement = el.replaceText.value;
    const whole = el.findWhole.checked, matchCase = el.findCase.checked;
    const spread = S.range && !isSingleCell();
    const columns =
        (spread ? S.playerColumns.slice(S.range.left, S.range.right + 1) : S.playerColumns)
            .filter((c) => c.kind === 'text');
    const escaped = find.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    const pattern = new RegExp(whole ? `^${escaped}$` : escaped, matchCase ? 'gu' : 'giu');
    const cells = [];
    let found = 0;
    for (const row of rowsInSight()) {
        for (const column of columns) {
            const text = S.league.players[row][column.name] ?? '';
            let count = 0;
            const changed = text.replace(pattern, () => {
                count++;
                return replacement;
            });
            if (count) {
                found += count;
                cells.push({row, column: column.name, text: changed});
            }
        }
    }
    if (!cells.length) {
        say(`"${find}" was not found in the text columns in sight`);
        return;
    }
    sendCells(
        cells, 'Replaced', [],
        (changed) => `Replaced ${found} ${found === 1 ? 'time' : 'times'} in ${cells.length} ${
            cells.length === 1 ? 'cell' : 'cells'} (${changed} changed)`);
}

// The controls beside the table.
function buildTools() {
    el.sheetTools.innerHTML = '<label>On a refused value <select id="sheet-refused">' +
        '<option value="keep">keep the rest</option>' +
        '<option value="refuse">refuse the whole edit</option></select></label>' +
        '<span class="sheet-group"><label>Bulk edit <select id="bulk-column"></select></label>' +
        '<select id="bulk-operation" title="What to do to the column in the rows in sight">' +
        '<option value="set">set to</option><option value="add">add</option>' +
        '<option value="subtract">subtract</option><option value="scale">scale by</option></select>' +
        '<input id="bulk-value" size="6" autocomplete="off">' +
        '<button type="button" id="bulk-apply" title="On the selected range\'s rows, or every row in sight">Apply</button></span>' +
        '<span class="sheet-group"><label>Find <input id="find-text" size="8" autocomplete="off"></label>' +
        '<label>Replace with <input id="replace-text" size="8" autocomplete="off"></label>' +
        '<label><input type="checkbox" id="find-whole">whole cell</label>' +
        '<label><input type="checkbox" id="find-case">match case</label>' +
        '<button type="button" id="replace-all" title="In the text columns of the rows in sight">Replace all</button></span>' +
        '<span id="sheet-said" aria-live="polite"></span><ul id="sheet-refusals"></ul>';
    for (const [key, id] of Object.entries({
             sheetRefused: 'sheet-refused',
             sheetSaid: 'sheet-said',
             sheetRefusals: 'sheet-refusals',
             bulkColumn: 'bulk-column',
             bulkOperation: 'bulk-operation',
             bulkValue: 'bulk-value',
             bulkApply: 'bulk-apply',
             findText: 'find-text',
             replaceText: 'replace-text',
             findWhole: 'find-whole',
             findCase: 'find-case',
             replaceAll: 'replace-all'
         })) {
        el[key] = document.getElementById(id);
    }
}

// The bulk edit's columns, once the rules are known.
export function fillBulkColumns() {
    if (el.bulkColumn.options.length)
        return;
    el.bulkColumn.innerHTML =
        S.playerColumns
            .map((c) => `<option value="${escapeHtml(c.name)}">${escapeHtml(c.name)}</option>`)
            .join('');
}

// Whether the grid (not a cell being edited, nor a field) has the focus.
function gridFocused() {
    const active = document.activeElement;
    return !S.editor && active && active.matches('#players td[data-column]');
}

export function wireSheet() {
    el.sheetTools = document.getElementById('sheet-tools');
    buildTools();
    el.bulkApply.addEventListener('click', bulkEdit);
    el.replaceAll.addEventListener('click', replaceAll);
    el.bulkColumn.addEventListener('focus', fillBulkColumns);
    el.tabPlayers.addEventListener('click', fillBulkColumns);

    let dragging = false;
    // Before the table's own: Shift extends the range instead of moving it.
    el.playersBody.addEventListener('mousedown', (event) => {
        const td = event.target.closest('td[data-column]');
        if (!td || td.classList.contains('editing') || event.button !== 0)
            return;
        dragging = true;
        if (event.shiftKey) {
            event.preventDefault();
            event.stopPropagation();
            setCurrent(Number(td.dataset.row), td.dataset.column, true);
            focusCurrent(false);
        }
    }, true);
    el.playersBody.addEventListener('mouseover', (event) => {
        if (!dragging || !(event.buttons & 1))
            return;
        const td = event.target.closest('td[data-column]');
        if (!td ||
            (Number(td.dataset.row) === S.current.row && td.dataset.column === S.current.column))
            return;
        setCurrent(Number(td.dataset.row), td.dataset.column, true);
    });
    document.addEventListener('mouseup', () => {
        if (dragging && !S.editor)
            focusCurrent(false);
        dragging = false;
    });

    el.playersBody.addEventListener('keydown', (event) => {
        const td = event.target.closest('td[data-column]');
        if (!td || S.editor || S.stopped)
            return;
        const arrows =
            {ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1]};
        const control = event.ctrlKey || event.metaKey;
        let done = true;
        if (arrows[event.key] && event.shiftKey && !control) {
            moveCurrentFrom(td, ...arrows[event.key], true);
        } else if (event.key === 'Enter' && !control) {
            moveCurrentFrom(td, event.shiftKey ? -1 : 1, 0, false);
        } else if ((event.key === 'Delete' || event.key === 'Backspace') && !control) {
            clearRange();
        } else if (event.key === 'Escape' && S.range && !isSingleCell()) {
            setCurrent(S.current.row, S.current.column);
        } else if (control && !event.altKey && event.key.toLowerCase() === 'd') {
            fillDown();
        } else {
            done = false;
        }
        if (done) {
            event.preventDefault();
            event.stopPropagation();
        }
    }, true);

    document.addEventListener('copy', (event) => {
        if (gridFocused() && S.range)
            copyRange(event);
    });
    document.addEventListener('paste', (event) => {
        if (!gridFocused() || !S.range || S.stopped)
            return;
        event.preventDefault();
        pasteBlock(event.clipboardData.getData('text/plain'));
    });
}

// A step from the focused cell (made current first when it is not).
function moveCurrentFrom(td, rowStep, columnStep, extend) {
    const row = Number(td.dataset.row), column = td.dataset.column;
    if (S.current.row !== row || S.current.column !== column)
        setCurrent(row, column);
    moveCurrent(rowStep, columnStep, extend);
}
