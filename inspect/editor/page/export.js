// The editor's Export.  A click first asks for a preview: build's dry run on
// the saved league, which says what the export would change in the data
// files of the folder, in columns as diff says them (the player or team, the
// column, the old and the new value as typed; players added and removed;
// team fields and roster slots), with build's stops and warnings beside and
// its whole text below.  The data files are written only when the user says
// so (Write the data files); a stopped preview offers Export anyway, which
// previews the forced export first in the same way.
//
// Hooks for tests and tools (stable; change them only with the tests):
//   #export-panel[data-preview="true"|"false"][data-force="true"|"false"]
//   #export-confirm                  writes what the preview showed
//   #export-account                  the account's lines, as build prints them
//   #export-changes tr.change[data-kind][data-column]  a change:
//     td.subject, td.column, td.old, td.new
//   #export-findings li[data-kind="stop"|"warning"]   build's findings
import {api, fail, showMessage} from './api.js';
import {closeEditor} from './players.js';
import {el} from './state.js';

// A finding of build's text: FILE:LINE: KIND: WHAT.
const kFinding = /^[^:\n]+:\d+: (stop|warning): /;

function make(tag, attributes, text) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes || {}))
        node.setAttribute(key, value);
    if (text !== undefined)
        node.textContent = text;
    return node;
}

// The preview's parts inside the panel, made once: the Write button by the
// panel's others, the account, the findings and the table of changes before
// build's text.
function panelParts() {
    if (el.exportConfirm)
        return;
    el.exportConfirm = make('button', {type: 'button', id: 'export-confirm', hidden: ''},
        'Write the data files');
    el.exportForce.before(el.exportConfirm);
    el.exportConfirm.addEventListener('click', writeLeague);
    el.exportAccount = make('pre', {id: 'export-account'});
    el.exportFindings = make('ul', {id: 'export-findings'});
    el.exportChanges = make('table', {id: 'export-changes'});
    const head = el.exportChanges.createTHead().insertRow();
    for (const title of ['Player or team', 'Column', 'Old', 'New'])
        head.append(make('th', {}, title));
    el.exportChanges.createTBody();
    el.exportOutput.before(el.exportAccount, el.exportFindings, el.exportChanges);
}

// A change's row: a changed column with its values, or a player or team
// file added or removed (what diff says after the label).
function changeRow(change) {
    const tr = make('tr', {class: 'change', 'data-kind': change.kind, 'data-column': change.column});
    const said = change.line.slice(change.label.length + 2).replace(/\n$/, '');
    const field = change.kind === 'field';
    tr.append(make('td', {class: 'subject'}, change.label),
              make('td', {class: 'column'}, change.column),
              make('td', {class: 'old'}, field ? change.old : ''),
              make('td', {class: 'new'}, field ? change.new + change.note : said));
    return tr;
}

function drawChanges(answer) {
    const compared = answer.compared;
    const first = answer.would_write || answer.written ?
        'No data files in the folder yet: the first set.' : '';
    el.exportAccount.textContent = compared || answer.account ? answer.account : first;
    el.exportFindings.replaceChildren(...(answer.output || '')
        .split('\n')
        .filter((line) => kFinding.test(line))
        .map((line) => make('li', {'data-kind': kFinding.exec(line)[1]}, line)));
    const body = el.exportChanges.tBodies[0];
    body.replaceChildren(...(answer.changes || []).map(changeRow));
    el.exportChanges.hidden = body.rows.length === 0;
}

function drawAnswer(answer, force) {
    panelParts();
    el.exportOutput.textContent = answer.output || '';
    el.exportStatus.dataset.status = answer.status;
    if (answer.preview) {
        el.exportStatus.textContent = answer.would_write ?
            'preview: nothing written until you say so' :
            `preview: stopped (exit status ${answer.status}), nothing would be written`;
    } else {
        // Written with a status of 1: the files are in place, and a step
        // after (their flush, a stale file) failed, as the output says.
        el.exportStatus.textContent = `exit status ${answer.status}, ` +
            (!answer.written        ? 'nothing written' :
             answer.status === 0    ? 'data files written' :
                                      'data files written, but a step after failed (see below)');
    }
    el.exportConfirm.hidden = !(answer.preview && answer.would_write);
    el.exportForce.hidden = answer.preview ? answer.would_write : answer.written || answer.status === 0;
    el.exportPanel.hidden = false;
    el.exportPanel.dataset.written = answer.written ? 'true' : 'false';
    el.exportPanel.dataset.preview = answer.preview ? 'true' : 'false';
    el.exportPanel.dataset.force = force ? 'true' : 'false';
    drawChanges(answer);
}

function refused(error) {
    if (error.status === 409) {
        showMessage(`${error.message} Save the league first: the export reads the saved files.`);
    } else {
        fail(error);
    }
}

// Export (force: Export anyway): the preview of what it would write.
export function exportLeague(force) {
    closeEditor(true);
    api('POST', '/api/export', {force, preview: true})
        .then((answer) => drawAnswer(answer, force))
        .catch(refused);
}

// Writes what the preview showed, forced as it was.
export function writeLeague() {
    const force = el.exportPanel.dataset.force === 'true';
    api('POST', '/api/export', {force}).then((answer) => drawAnswer(answer, force)).catch(refused);
}
