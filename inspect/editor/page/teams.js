// The Teams view: the team list with its counts, the team's fields and its
// roster, each slot offered the players that fit it first and the others
// with why they would be a problem, and the free agents.
import {api, fail} from './api.js';
import {markAttributes, setMark, takeCounts} from './problems.js';
import {drawFreeAgents, otherSlot, releaseButton, slotProblem} from './rows.js';
import {el, escapeHtml, playerName, positionLabel, ratingColumns, S, slotRule} from './state.js';

export function takeTeamRow(index, row) { S.league.teams[index] = row; }

// Per team abbreviation: its players' indices, its pitchers, its problems.
export function teamSummaries() {
    const summaries = new Map();
    for (const team of S.league.teams) {
        summaries.set(team.team, {players: [], pitchers: 0, problems: 0});
    }
    S.league.players.forEach((player, i) => {
        const summary = summaries.get(player.team);
        if (summary) {
            summary.players.push(i);
            if (player.position === S.pitcher)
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
export function drawTeams(rebuild) {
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
        drawFreeAgents(null);
        return;
    }
    el.teamDetail.dataset.row = S.team;
    el.teamTitle.textContent = `${team.team}: ${team.text_a} ${team.text_b}`;
    const slotColumns = new Set(S.slots.map((slot) => slot.column));
    const fieldColumns = S.teamColumns.filter((c) => !slotColumns.has(c.name));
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
    drawFreeAgents(team);
}

// The roster's headings after the position: one per rating, in column order.
export function buildRosterHead() {
    const head = el.roster.tHead.rows[0];
    const names = ratingColumns().map((c) => c.name);
    if (head.dataset.ratings === names.join(','))
        return;
    head.dataset.ratings = names.join(',');
    for (const th of head.querySelectorAll('th.rating-head'))
        th.remove();
    head.insertAdjacentHTML(
        'beforeend',
        names
            .map(
                (name) => `<th class="rating-head">${
                    escapeHtml(name[0].toUpperCase() + name.slice(1))}</th>`)
            .join(''));
}

export function drawRoster(team, summary) {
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
    const ratings = ratingColumns();
    for (let s = 0; s < S.slots.length; s++) {
        const role = slotRule(s);
        const column = role.column;
        const id = team[column] ?? '';
        const index = byId.get(id);
        const player = index === undefined ? null : players[index];
        if (player)
            slotted.add(index);
        const problems = new Map(own.map((i) => [i, slotProblem(i, role)]));
        const fits = (i) => problems.get(i) === '';
        const option = (i) => {
            const p = players[i];
            const chosen = p.player_id === id ? ' selected' : '';
            const problem = problems.get(i), note = p.player_id === id ? '' : otherSlot(i, team, s);
            const why = [problem, note].filter((t) => t).join('; ');
            return `<option value="${escapeHtml(p.player_id)}"${chosen}${
                       problem ? ` data-problem="${escapeHtml(problem)}"` : ''}${
                       note ? ` data-note="${escapeHtml(note)}"` : ''}>` +
                `${escapeHtml(playerName(p))} · ${escapeHtml(positionLabel(p.position))} · ID ${
                       escapeHtml(p.player_id)}${why ? ` — ${escapeHtml(why)}` : ''}</option>`;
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
            options += `<optgroup label="Would be a problem in this slot">${
                others.map(option).join('')}</optgroup>`;
        }
        const ratingCells =
            ratings
                .map((rating) => {
                    const name = rating.name;
                    if (!player)
                        return '<td class="rating"></td>';
                    const value = Number(player[name]);
                    const out = S.marks.has(`p${index}:${name}`);
                    const width = Number.isFinite(value) ?
                        Math.max(0, Math.min(100, value * 100 / rating.rating.highest)) :
                        0;
                    return `<td class="rating${out ? ' out' : ''}" data-rating="${name}" title="${
                               name} ${escapeHtml(player[name])}"${
                               markAttributes(`p${index}:${name}`)}>` +
                        `<span class="bar"><span class="fill" data-width="${
                               width}"></span></span>` +
                        `<span class="val">${escapeHtml(player[name])}</span></td>`;
                })
                .join('');
        // A slot that takes other positions than the one before starts a group.
        const groupStart =
            s > 0 && role.label !== S.slots[s - 1].role ? ' class="group-start"' : '';
        rows.push(
            `<tr data-slot="${s}" data-row="${S.team}" data-column="${column}"` +
            ` data-player-row="${index ?? ''}"${groupStart}>` +
            `<td class="slot">${s}</td><td class="role">${role.label}</td>` +
            `<td><select class="slot-select" data-row="${S.team}" data-column="${column}"${
                markAttributes(`t${S.team}:${column}`)}>${options}</select>` +
            (player ? `<button type="button" class="show" data-player="${index}" title="Show ${
                          escapeHtml(playerName(player))} in the players table">&#8599;</button>` +
                     (player.team === team.team ? releaseButton(index) : '') :
                      '') +
            '</td>' +

            `<td class="pos">${player ? escapeHtml(positionLabel(player.position)) : ''}</td>${
                ratingCells}</tr>`);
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
                        escapeHtml(playerName(players[i]))}</button> ${releaseButton(i)}`)
                .join(', ') :
                                                 '';
    if (focusedColumn) {
        const again = el.rosterBody.querySelector(`select[data-column="${focusedColumn}"]`);
        if (again)
            again.focus();
    }
}

export function editTeam(index, column, value) {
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

export function blurTeamField() {
    const active = document.activeElement;
    if (active && active.closest && active.closest('#team-fields'))
        active.blur();
}
