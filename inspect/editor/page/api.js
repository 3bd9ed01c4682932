// The editor's JSON API, one request at a time with the session's token,
// and the page's message line for what the editor refuses or says.
import {el, S} from './state.js';

// The most bytes a request's body may hold: the editor refuses more (413).
export const kBodyLimit = 1 << 20;

let queue = Promise.resolve();
let pending = 0;

// The token, read once as the script starts.  sessionStorage is this tab's
// and this origin's (the port included), so a reload keeps it and an editor
// on another port keeps its own.
const kTokenKey = 'tarnwick-token';
export const token = (() => {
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
export function api(method, path, body) {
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
                    error.answer = data;  // what a refusal says beyond its words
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

export function showBusy() {
    if (pending > 0) {
        document.body.dataset.busy = '';
    } else {
        delete document.body.dataset.busy;
    }
}

export function fail(error) {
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

// How long a notice (kind info) stays above the table, unless the pointer
// is on it; a refusal stays until it is closed or another takes its place.
const kNoticeMs = 10000;

function goLater() {
    clearTimeout(S.messageTimer);
    S.messageTimer = null;
    if (el.message.dataset.kind === 'info' && !el.message.hidden && !el.message.matches(':hover'))
        S.messageTimer = setTimeout(hideMessage, kNoticeMs);
}

// A notice being read stays: the pointer on it holds its going.
export function wireMessage() {
    el.message.addEventListener('mouseenter', () => clearTimeout(S.messageTimer));
    el.message.addEventListener('mouseleave', goLater);
}

export function showMessage(text, kind = 'error', offerReload = false) {
    el.messageText.textContent = text;
    el.message.dataset.kind = kind;
    el.reload.hidden = !offerReload;
    el.conflictKeep.hidden = true;
    el.conflictDownload.hidden = true;
    el.message.hidden = false;
    goLater();
}

export function hideMessage() {
    clearTimeout(S.messageTimer);
    el.message.hidden = true;
    el.reload.hidden = true;
    el.conflictKeep.hidden = true;
    el.conflictDownload.hidden = true;
}
