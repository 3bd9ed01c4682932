// The row operations that keep every roster whole: releasing a player to
// the free agents, signing one back, the choice of whom a full team
// releases, the free agents' list, and why a player would be a problem in
// a roster slot.  The editor makes each change as one undoable step and
// holds to the limits (a team's most players, the free agents' team word);
// the page names them as the league's answer gives them.
//
// Hooks for tests and tools (stable; change them only with the tests):
//   #row-dialog[open]            a question about a row operation
//     .why                       what the editor said, or what the dialog is for
//     input[name="release"][value=J]  a player of the full team to release
//     button[value="release"], button[value="delete"], button[value="cancel"]
//   #free-agents (details) li[data-player=J]  a free agent, listed while open; button.sign
//                                     signs him to the team shown
//   #roster button.release[data-release=J], #team-others button.release[data-release=J]
//   #roster option[data-problem]      a player a slot would have a problem with, and why;
//                                     option[data-note] one that another slot holds
import {api, fail, showMessage} from './api.js';
import {takeSteps} from './main.js';
import {drawPlayers, drawSelection} from './players.js';
import {el, escapeHtml, playerName, positionLabel, S} from './state.js';
import {drawTeams, takeTeamRow} from './teams.js';

// The names a question or a message about many players shows before "and
// N more".
const kNamesShown = 3;

// The dialog of the row operations, made once.
function rowDialog() {
    let dialog = document.getElementById('row-dialog');
    if (!dialog) {
        dialog = document.createElement('dialog');
        dialog.id = 'row-dialog';
        document.body.appendChild(dialog);
    }
    return dialog;
}

// Asks whom of the team to release so that player i can join it; the row
// chosen, or null when the user cancels.
export function askRelease(team, why, mover) {
    const players = S.league.players;
    const members = [];
    players.forEach((p, i) => {
        if (p.team === team && i !== mover)
            members.push(i);
    });
    members.sort((a, b) => playerName(players[a]).localeCompare(playerName(players[b])));
    const dialog = rowDialog();
    dialog.innerHTML = '<form method="dialog">' +
        `<p class="why">${escapeHtml(why)}</p>` +
        `<fieldset><legend>Release whom of ${escapeHtml(team)} to the free agents, for ${
                           escapeHtml(playerName(players[mover]))}?</legend>` +
        members
            .map(
                (i) => `<label><input type="radio" name="release" value="${i}"> ${
                    escapeHtml(playerName(players[i]))} · ${
                    escapeHtml(positionLabel(players[i].position))} · ID ${
                    escapeHtml(players[i].player_id)}</label><br>`)
            .join('') +
        '</fieldset>' +
        '<button value="release" disabled>Release and move</button> ' +
        '<button value="cancel">Cancel</button></form>';
    const confirm = dialog.querySelector('button[value="release"]');
    dialog.querySelector('fieldset').addEventListener('change', () => {
        confirm.disabled = false;
    });
    return new Promise((resolve) => {
        dialog.addEventListener('close', () => {
            const chosen = dialog.querySelector('input[name="release"]:checked');
            resolve(dialog.returnValue === 'release' && chosen ? Number(chosen.value) : null);
        }, {once: true});
        dialog.returnValue = '';
        dialog.showModal();
    });
}

// The players of rows named, the first few of them.
function someNames(rows) {
    const names = rows.slice(0, kNamesShown).map((i) => playerName(S.league.players[i]));
    const more = rows.length - names.length;
    return names.join(', ') + (more > 0 ? ` and ${more} more` : '');
}

// Asks whether to delete the players of rows, naming how many and who; true
// when the user confirms.
export function askDelete(rows) {
    const dialog = rowDialog();
    dialog.innerHTML = '<form method="dialog">' +
        `<p class="why">Delete ${rows.length} players: ${escapeHtml(someNames(rows))}?</p>` +
        '<p>Each one\'s roster slots are cleared with him; one Undo puts them all back.</p>' +
        `<button value="delete">Delete ${rows.length} players</button> ` +
        '<button value="cancel" autofocus>Cancel</button></form>';
    return new Promise((resolve) => {
        dialog.addEventListener('close', () => resolve(dialog.returnValue === 'delete'),
                                {once: true});
        dialog.returnValue = '';
        dialog.showModal();
    });
}

// Deletes the players of rows, asked for first, as one undoable step that
// clears each one's roster slots.
export function deletePlayers(rows) {
    const names = someNames(rows);
    return askDelete(rows).then((confirmed) => {
        if (!confirmed)
            return;
        api('POST', '/api/delete', {players: rows})
            .then((answer) => {
                const slots = (answer.steps || []).some((step) => step.table === 'teams');
                takeSteps(answer);
                S.selected = null;
                S.anchor = null;
                drawSelection();
                drawPlayers(true);
                const cleared = slots ? ' and cleared their roster slots' : '';
                showMessage(
                    `Deleted ${rows.length} players (${names})${cleared}. Undo puts them back.`,
                    'info');
            })
            .catch(fail);
    });
}

// Takes the team rows that an edit of team cells changed (its answer's
// teams: the slots of the players who left or joined) and draws the teams.
export function takeTeamRows(answer) {
    if (!answer.teams || !answer.teams.length)
        return;
    for (const team of answer.teams)
        takeTeamRow(team.index, team.row);
    drawTeams(true);
}

// Moves (or signs, with sign) player i to team; a full team asks whom it
// releases in the same step.
export function joinTeam(i, team, sign, release) {
    const body = {player: i, team};
    if (release !== undefined)
        body.release = release;
    const name = playerName(S.league.players[i]);
    const released = release === undefined ? null : playerName(S.league.players[release]);
    return api('POST', sign ? '/api/sign' : '/api/move', body)
        .then((answer) => {
            takeSteps(answer);
            showMessage(
                `${sign ? 'Signed' : 'Moved'} ${name} to ${team}` +
                    (released ? `; ${released} released to the free agents` : '') + '.',
                'info');
        })
        .catch((error) => {
            if (error.status !== 409 || release !== undefined || sign && !isFreeAgent(i)) {
                fail(error);
                return;
            }
            askRelease(team, error.message, i).then((chosen) => {
                if (chosen !== null)
                    joinTeam(i, team, sign, chosen);
            });
        });
}

export function releasePlayer(i) {
    const player = S.league.players[i];
    const name = playerName(player), team = player.team;
    api('POST', '/api/release', {player: i})
        .then((answer) => {
            takeSteps(answer);
            showMessage(`Released ${name} from ${team} to the free agents. Undo takes him back.`,
                        'info');
        })
        .catch(fail);
}

// Whether player i is a free agent: his team word names none of the league's teams.
export function isFreeAgent(i) {
    const team = S.league.players[i].team;
    return !S.league.teams.some((t) => t.team === team);
}

// A release button for player i, as the roster and its others show it.
export function releaseButton(i) {
    return `<button type="button" class="release" data-release="${i}" title="Release ${
        escapeHtml(playerName(S.league.players[i]))} to the free agents">Release</button>`;
}

// The free agents under the team shown, each with Sign to it: counted
// always, listed while the user keeps the list open (a league may hold a
// thousand of them).
export function drawFreeAgents(team) {
    let list = document.getElementById('free-agents');
    if (!list) {
        list = document.createElement('details');
        list.id = 'free-agents';
        list.innerHTML = '<summary></summary><ul></ul>';
        list.addEventListener('toggle', () => drawFreeAgents(S.league.teams[S.team]));
        el.teamOthers.after(list);
    }
    const players = S.league.players;
    const agents = [];
    players.forEach((p, i) => {
        if (isFreeAgent(i))
            agents.push(i);
    });
    list.querySelector('summary').textContent = `Free agents (${agents.length})`;
    list.querySelector('ul').innerHTML = !list.open ? '' :
        agents
            .map(
                (i) => `<li data-player="${i}">${escapeHtml(playerName(players[i]))} · ${
                           escapeHtml(positionLabel(players[i].position))} · ID ${
                           escapeHtml(players[i].player_id)} ` +
                    (team ? `<button type="button" class="sign" data-player="${i}">Sign to ${
                                escapeHtml(team.team)}</button>` :
                            '') +
                    '</li>')
            .join('');
}

// Why player i would be a problem in a slot of role (slotRule's), or ''
// when he fits it: his position, or his export flag.
export function slotProblem(i, role) {
    const player = S.league.players[i];
    const position = Number(player.position);
    if (player.position === '' || !(position >= role.lowest && position <= role.highest))
        return `plays ${positionLabel(player.position)}; the slot takes a ${role.label}`;
    if (Number(player.export_flag) === 0)
        return 'export flag 0: in no data file';
    return '';
}

// The other slot of team that holds player i's ID, as a note; '' for none.
export function otherSlot(i, team, s) {
    const id = S.league.players[i].player_id;
    const k = S.slots.findIndex((slot, k) => k !== s && team[slot.column] === id);
    return k < 0 ? '' : `in slot ${k} now`;
}

export function wireRows() {
    const release = (event) => {
        const button = event.target.closest('button[data-release]');
        if (button)
            releasePlayer(Number(button.dataset.release));
    };
    el.rosterBody.addEventListener('click', release);
    el.teamOthers.addEventListener('click', release);
    el.teamDetail.addEventListener('click', (event) => {
        const button = event.target.closest('#free-agents button.sign');
        const team = S.league.teams[S.team];
        if (button && team)
            joinTeam(Number(button.dataset.player), team.team, true);
    });
}
