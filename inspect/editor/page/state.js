// The page's state and what every part of it reads: the league as the
// editor last answered, the page's nodes, the drawing's constants, and the
// column rules as the league's answer carries them (the page restates
// none: which columns are ratings, their range, what a roster slot takes,
// each column's stored range and rule all come from /api/league).

export const kRowHeight = 24;  // px, as --row-h in editor.css
export const kMargin = 15;     // rows drawn beyond the visible ones, above and below
export const kPinned = ['last_name', 'first_name'];  // players' columns that stay in sight
export const kRank = {
    summary: 0,
    warning: 1,
    error: 2,
    stop: 3
};

// The rating columns, in column order: those the league's answer gives a
// rating range.
export function ratingColumns() { return S.playerColumns.filter((c) => c.rating); }

// What roster slot s takes, by typed position: {column, label, lowest,
// highest}, either end open for a slot that takes any position.
export function slotRule(s) {
    const slot = S.slots[s];
    return {
        column: slot.column,
        label: slot.role,
        lowest: slot.lowest ?? -Infinity,
        highest: slot.highest ?? Infinity
    };
}

export const S = {
    league: null,
    playerColumns: [],
    teamColumns: [],
    playerColumn: new Map(),  // name -> column
    slots: [],                // what each roster slot takes, from the league's answer
    positions: new Map(),     // typed position -> {value, name, short}, from the same
    pitcher: null,            // the typed position of a pitcher
    view: 'teams',
    team: 0,  // the team shown in the Teams view
    sort: {column: null, direction: 1},
    rows: [],  // player indices shown, in order
    drawn: {start: 0, end: 0, valid: false},
    current: {row: null, column: null},  // the players table's current cell
    anchor: null,          // the range's other corner {row, column}; null: the current cell
    range: null,           // the range as drawn: {top, bottom, left, right, rows} (sheet.js)
    selected: null,        // the selected player's index
    marks: new Map(),      // 'p12', 'p12:batting', 't3', 't3:slot_4' -> kind
    markTexts: new Map(),  // same keys -> the problems' texts
    editor: null,          // the cell being edited
    sent: new Map(),       // 'row:column' -> a value sent and not yet answered
    problemsHtml: '',      // the problems list as drawn
    messageTimer: null,    // the notice's going, while one is shown (api.js)
    quitArmed: false,
    stopped: false,
};

export const $ = (id) => document.getElementById(id);
export const el = {};

export function escapeHtml(text) {
    return String(text).replace(
        /[&<>"']/g,
        (c) => ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', '\'': '&#39;'})[c]);
}

// How a roster shows a typed position: by its short name, else as typed.
export function positionLabel(text) {
    if (text === '')
        return '—';
    const position = S.positions.get(text);
    return position && position.short ? position.short : text;
}

export function playerName(row) {
    const name = [row.first_name, row.last_name].filter((t) => t).join(' ');
    return name || '(no name)';
}

export function isNumeric(column) {
    return column.kind === 'integer' || column.kind === 'real' || column.kind === 'export_flag';
}

export function ruleText(column) {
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
