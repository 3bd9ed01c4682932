// The problems: the list, the marks of the cells, rows and fields they are
// about, and the counts and problems that an edit's answer carries.
import {api} from './api.js';
import {drawState, switchView, takeLeague} from './main.js';
import {showPlayerCell} from './players.js';
import {el, escapeHtml, kPinned, kRank, S} from './state.js';
import {drawTeams} from './teams.js';

// Takes the counts and problems that an edit's answer carries: the
// problems as changes since the answer before (the rows of player.csv moved
// by the edit's shifts first), or all of them.  Changes made from another
// version than the page's (another page's edits came between) give way to
// the whole league fetched again.
export function takeCounts(answer) {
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
export function changedProblems(problems, shifts, changes) {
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

export function buildMarks() {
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

export function markAttributes(key) {
    const mark = S.marks.get(key);
    if (!mark)
        return '';
    const texts = S.markTexts.get(key) || [];
    return ` data-mark="${mark}" title="${escapeHtml(texts.join('\n'))}"`;
}

// Marks a node, or unmarks it with plainTitle as its title; a node that
// stays as it was is not touched.
export function setMark(node, key, plainTitle) {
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
export function markRelatedProblems() {
    for (const li of el.problems.querySelectorAll('li.related'))
        li.classList.remove('related');
    if (S.current.row === null)
        return;
    const selector = `li[data-file="player.csv"][data-row="${S.current.row}"]`;
    for (const li of el.problems.querySelectorAll(selector))
        li.classList.add('related');
}

export function drawProblems() {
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
    // A list of nothing but the summary takes its head line only, the summary in it.
    const empty = counts.stop + counts.error + counts.warning === 0;
    const summary = empty ? problems.map((problem) => ` \u00b7 ${problem.text}`).join('') : '';
    el.problemCount.textContent =
        `${counts.stop} stop(s), ${counts.error} error(s), ${counts.warning} warning(s)${summary}`;
    el.problemCount.dataset.stops = counts.stop;
    el.problemsPanel.dataset.empty = empty ? 'true' : 'false';
    markRelatedProblems();
    refreshMarks();
}

// The marks of what is drawn: the players' rows in sight and the team view.
export function refreshMarks() {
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

export function goToProblem(problem) {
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

export function flash(node) {
    node.classList.remove('flash');
    void node.offsetWidth;
    node.classList.add('flash');
}
