// The History panel: the sets of data files that an Export, a build or a
// restore replaced, kept in the league folder's history, newest first, each
// with a button that puts it back (POST /api/restore; the set it replaces
// is kept in turn, so a restore is undone from the same list).  The panel
// is made here, after the Export panel; the toolbar's History button,
// beside Export, opens and closes it.  Restoring changes the data files
// only: player.csv and team.csv, and the league being edited, stay.
//
// Elements (for the browser tests):
//   #history                                   the toolbar's button
//   #history-panel, #history-sets tr[data-set] the panel and a set's row
//   button.history-restore[data-set]           a set's Restore button
//   #history-output                            what the last restore said
import {api, fail} from './api.js';
import {$} from './state.js';

// The panel's parts, once made.
const H = {panel: null, rows: null, output: null, empty: null};

// A cell of text, never read as markup: the account comes from a file.
function cell(text) {
    const td = document.createElement('td');
    td.textContent = text;
    return td;
}

function makePanel() {
    const panel = document.createElement('section');
    panel.id = 'history-panel';
    panel.hidden = true;
    const head = document.createElement('div');
    head.className = 'panel-head';
    const title = document.createElement('h2');
    title.textContent = 'History of the data files';
    const close = document.createElement('button');
    close.type = 'button';
    close.id = 'history-close';
    close.title = 'Close';
    close.textContent = '\u00d7';
    close.addEventListener('click', () => {
        panel.hidden = true;
    });
    head.append(title, close);
    const empty = document.createElement('p');
    empty.id = 'history-empty';
    empty.textContent = 'No set of data files has been replaced yet.';
    const table = document.createElement('table');
    table.id = 'history-sets';
    const thead = document.createElement('thead');
    const titles = document.createElement('tr');
    for (const name of ['Set', 'Kept', 'Files', 'Replaced by', ''])
        titles.append(Object.assign(document.createElement('th'), {textContent: name}));
    thead.append(titles);
    const rows = document.createElement('tbody');
    table.append(thead, rows);
    const output = document.createElement('pre');
    output.id = 'history-output';
    panel.append(head, empty, table, output);
    const exportPanel = $('export-panel');
    exportPanel.after(panel);
    rows.addEventListener('click', (event) => {
        const button = event.target.closest('button.history-restore');
        if (button)
            restoreSet(Number(button.dataset.set));
    });
    Object.assign(H, {panel, rows, output, empty});
}

function drawSets(answer) {
    H.rows.replaceChildren();
    const sets = answer.sets.slice().reverse();
    H.empty.hidden = sets.length > 0;
    for (const set of sets) {
        const tr = document.createElement('tr');
        tr.dataset.set = set.number;
        const button = document.createElement('button');
        button.type = 'button';
        button.className = 'history-restore';
        button.dataset.set = set.number;
        button.textContent = 'Restore';
        button.title = `Put set ${set.number} back as the data files`;
        const action = document.createElement('td');
        action.append(button);
        tr.append(cell(set.number), cell(set.time), cell(set.files), cell(set.account), action);
        H.rows.append(tr);
    }
}

function loadSets() {
    return api('GET', '/api/history').then(drawSets, fail);
}

function restoreSet(number) {
    if (!window.confirm(`Put set ${number} back as the game's data files? ` +
                        'The data files there now are kept as a new set.'))
        return;
    api('POST', '/api/restore', {set: number})
        .then((answer) => {
            // Put back, but a later step may have failed: both are said.
            H.output.textContent =
                answer.output + (answer.error ? `${answer.error}\n` : '');
            return loadSets();
        })
        .catch((error) => {
            H.output.textContent = error.message;
            fail(error);
            return loadSets();
        });
}

// Makes the panel and wires the toolbar's button to it.
export function wireHistory() {
    makePanel();
    $('history').addEventListener('click', () => {
        H.panel.hidden = !H.panel.hidden;
        if (!H.panel.hidden) {
            H.output.textContent = '';
            loadSets();
        }
    });
}
