// Import and Save As: the page's files in and out.  A CSV or a workbook
// (.xlsx, its players sheet) dropped on the page or picked with Import is
// sent to the editor as it is (its bytes in base64), which answers what it
// would change (players updated, cell by cell, players added, the file's
// problems); Apply sends it again to be applied as one edit, and the
// league's answer replaces the page's.  Save As downloads the two files as
// Save would write them, made from the editor's answer: nothing is written
// in the league's folder.
//
// Hooks for tests (stable; change them only with the tests):
//   #import, #import-file     the picker's button and its file input
//   #drop-zone                shown while a file is dragged over the page
//   #import-panel[data-file]  the preview; #import-summary, #import-problems li,
//     #import-updated tr[data-index=I] td.cells .cell[data-column]  (del: before, ins: after)
//     #import-added tr[data-line=N]
//   #import-apply, #import-cancel
//   #save-as                  the downloads of player.csv and team.csv
import {api, fail, hideMessage, kBodyLimit, showMessage} from './api.js';
import {$, el, escapeHtml} from './state.js';

// Bytes to base64 and back, in pieces small enough for one call.
export function bytesToBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
}

export function base64ToBytes(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++)
        bytes[i] = binary.charCodeAt(i);
    return bytes;
}

// The file being previewed: {name, base64}.
let shown = null;

function playerName(row) {
    return [row.first_name, row.last_name].filter((part) => part).join(' ');
}

function drawPreview(name, answer, league) {
    const panel = el.importPanel;
    panel.dataset.file = name;
    $('import-name').textContent = name;
    const by = answer.header ? `by its header row (${answer.columns.length} column(s))` :
                               'by position (no header row)';
    const nothing = answer.updated.length === 0 && answer.added.length === 0;
    $('import-summary').textContent = nothing ?
        `The file changes nothing (read ${by}).` :
        `${answer.updated.length} player(s) updated, ${answer.added.length} added; ` +
            `read ${by}. Apply makes it one edit, which Undo takes back.`;
    $('import-problems').innerHTML =
        answer.problems.map((problem) => `<li>${escapeHtml(name)}: ${escapeHtml(problem)}</li>`)
            .join('');
    const updated = $('import-updated');
    updated.dataset.count = answer.updated.length;
    updated.tBodies[0].innerHTML =
        answer.updated
            .map((u) => {
                const row = league.players[u.index] || {};
                const cells = u.cells.map(
                    (c) => `<span class="cell" data-column="${escapeHtml(c.column)}"><b>${
                        escapeHtml(c.column)}</b> <del>${escapeHtml(c.before)}</del> &rarr; <ins>${
                        escapeHtml(c.after)}</ins></span>`);
                return `<tr data-index="${u.index}"><td class="line">${u.line}</td><td>${
                           escapeHtml(`${row.player_id || ''} ${playerName(row)}`)}</td>` +
                    `<td class="cells">${cells.join('')}</td></tr>`;
            })
            .join('');
    const added = $('import-added');
    added.dataset.count = answer.added.length;
    added.tBodies[0].innerHTML =
        answer.added
            .map(
                (a) => `<tr data-line="${a.line}"><td class="line">${a.line}</td><td>${
                    escapeHtml(`${a.row.player_id} ${playerName(a.row)} (${
                        a.row.team || 'no team'})`)}</td></tr>`)
            .join('');
    $('import-apply').disabled = nothing;
    panel.hidden = false;
}

function closePreview() {
    shown = null;
    el.importPanel.hidden = true;
}

// The largest file whose preview's body, the file in base64, the editor
// takes: 786,411 bytes.
const kLargestImport =
    Math.floor((kBodyLimit - JSON.stringify({file: '', apply: false}).length) / 4) * 3;

// Reads a file the user gave and asks what it would change.
function preview(file, league) {
    if (file.size > kLargestImport) {
        closePreview();
        showMessage(`${file.name} is ${file.size.toLocaleString('en')} bytes: ` +
                    `an import takes at most ${kLargestImport.toLocaleString('en')} bytes`);
        return;
    }
    file.arrayBuffer()
        .then((buffer) => {
            const base64 = bytesToBase64(new Uint8Array(buffer));
            return api('POST', '/api/import', {file: base64, apply: false}).then((answer) => {
                shown = {name: file.name, base64};
                drawPreview(file.name, answer, league());
            });
        })
        .catch((error) => {
            closePreview();
            fail(error);
        });
}

// Downloads bytes under name, as the browser saves a download.
function download(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], {type: 'text/csv'}));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// Save As: both files, one download after the other; told, says so in the
// message line (a save conflict's message stays, with what it offers).
export function saveAs(tell = true) {
    return api('GET', '/api/saved-files')
        .then((files) => {
            for (const name of ['player.csv', 'team.csv'])
                download(name, base64ToBytes(files[name]));
            if (tell)
                showMessage(
                    'Downloaded player.csv and team.csv as Save would write them; the ' +
                        'league folder is unchanged.',
                    'info');
        })
        .catch(fail);
}

// Wires the picker, the drop and the preview; applied(league) takes the
// league's answer after an import is applied; league() is the page's.
export function wireImport(league, applied) {
    el.importPanel = $('import-panel');
    const input = $('import-file');
    $('import').addEventListener('click', () => input.click());
    input.addEventListener('change', () => {
        if (input.files.length > 0)
            preview(input.files[0], league);
        input.value = '';
    });
    const zone = $('drop-zone');
    const carriesFile = (event) =>
        event.dataTransfer && Array.from(event.dataTransfer.types || []).includes('Files');
    document.addEventListener('dragover', (event) => {
        if (!carriesFile(event))
            return;
        event.preventDefault();
        event.dataTransfer.dropEffect = 'copy';
        zone.hidden = false;
    });
    document.addEventListener('dragleave', (event) => {
        if (event.relatedTarget === null)
            zone.hidden = true;
    });
    document.addEventListener('drop', (event) => {
        zone.hidden = true;
        if (!carriesFile(event))
            return;
        event.preventDefault();
        const file = event.dataTransfer.files[0];
        if (file)
            preview(file, league);
    });
    $('import-cancel').addEventListener('click', closePreview);
    $('import-apply').addEventListener('click', () => {
        if (!shown)
            return;
        const {name, base64} = shown;
        api('POST', '/api/import', {file: base64, apply: true})
            .then((answer) => {
                closePreview();
                applied(answer);
                hideMessage();
                showMessage(`Imported ${name}: Undo takes it back.`, 'info');
            })
            .catch(fail);
    });
    document.addEventListener('keydown', (event) => {
        if (event.key === 'Escape' && !el.importPanel.hidden)
            closePreview();
    });
}
