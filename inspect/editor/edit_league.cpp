// The editor's league: loading through normalize's writer, the strict form,
// check's reports taken from its capture, the edits with their undo, and
// the save through the exporter's safe replace.
//
// The file on disk is compared with the bytes last loaded or saved before a
// save replaces it, so that an edit made meanwhile in a spreadsheet is not
// lost without a word.  The first save of a session keeps the pair it
// replaces (the league as the user had it before the editor) as .bak files,
// moved into place in the same set as the new pair, so that either all four
// are there or the folder holds the old pair.
#include "editor/edit_league.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "base/messages.h"
#include "base/whole_file.h"
#include "checks.h"
#include "csv_line.h"
#include "export_run.h"
#include "findings/check.h"
#include "output_set.h"
#include "platform.h"
#include "player_database.h"
#include "sheet/normalize.h"
#include "sheet/save_journal.h"
#include "sheet/sheet_layout.h"
#include "sheet/table_rows.h"
#include "sheet/workbook_reader.h"

namespace tarnwick::inspect {

namespace {

// The most the two files may hold together.  A league the game can hold is
// at most 750 exported players plus free agents and dropped lines, well
// under a megabyte; the editor holds about fifteen times the files in
// memory, and every check reads the whole league.
constexpr int64_t kLeagueLimit = int64_t{32} << 20;

// Whether the folder's two files together fit the editor; false with
// *error naming their size and the limit.  A file that cannot be opened is
// left to LoadTable to name.
bool FitsEditor(const char* folder, std::string* error) {
    int64_t total = 0;
    for (const char* name : {kPlayerInputName, kTeamInputName}) {
        char path[kPathMax];
        NativeFile file = PathInFolder(folder, name, path) ? OpenForReading(path) : kNoFile;
        FileKind kind = FileKind::kOther;
        int64_t size = 0;
        if (file != kNoFile && DescribeOpenFile(file, &kind, &size) && kind == FileKind::kRegular) {
            total += size;
        }
        if (file != kNoFile) {
            CloseFile(file);
        }
    }
    if (total <= kLeagueLimit) {
        return true;
    }
    AppendMessage(error, InspectMessage::kLeagueTooLarge, static_cast<long long>(total),
                  static_cast<long long>(kLeagueLimit), static_cast<long long>(kLeagueLimit >> 20));
    error->push_back('\n');
    return false;
}

// The whole file name of folder in *bytes, never past the league's limit.
WholeFileStatus ReadFolderFile(const char* folder, const char* name, std::string* bytes) {
    char path[kPathMax];
    if (!PathInFolder(folder, name, path)) {
        errno = ENAMETOOLONG;
        return WholeFileStatus::kNotOpened;
    }
    return ReadWholeFile(path, static_cast<size_t>(kLeagueLimit), bytes);
}

// Where a file's problems are said while it loads.
struct Loading {
    const char* name;    // the file's name, for its problems
    std::string* error;  // where problems are said
};

void TakeProblem(void* context, long long line, const char* what, std::string_view column) {
    auto* loading = static_cast<Loading*>(context);
    if (column.empty()) {
        AppendMessage(loading->error, InspectMessage::kLocatedProblem, loading->name, line, what);
    } else {
        AppendMessage(loading->error, InspectMessage::kLocatedProblemInColumn, loading->name, line,
                      what, static_cast<int>(column.size()), column.data());
    }
}

// The warning on a header row's fields that name none of the file's
// columns, and the save's words on them as its hint: "Save drops the
// column notes of player.csv (the spreadsheet's own)".
LeagueProblem UnkeptColumns(InputFile file, const char* name, const NormalizeLayout& layout,
                            std::string said) {
    std::string names;
    int count = 0;
    for (int k = 0; k < std::min(layout.map.fields, kSheetRecordFields); ++k) {
        if (layout.map.column_of[k] != kNotRead || layout.map.twice_of[k] != kMissing) {
            continue;
        }
        std::string_view name = HeaderName(layout.map, k);
        names += count++ > 0 ? ", " : "";
        names += name.empty() ? "column " + std::to_string(k) : std::string(name);
    }
    std::string drops = std::string("Save drops the column") + (count == 1 ? " " : "s ") + names +
                        " of " + name + " (the spreadsheet's own)";
    return {file, layout.first_line, 0, "warning", {}, std::move(said), {std::move(drops)}};
}

// The lines of the rows of a file that normalize's writer read: a line
// that holds nothing but delimiters is no row, and neither is the header
// row.  A loaded file has no line break inside a field (the strict form
// refuses one), so every row is one line.
std::vector<DiskLineShift> DiskLinesOf(std::string_view data, const NormalizeLayout& layout) {
    std::vector<DiskLineShift> shifts;
    bool header = layout.header;
    int64_t line = 1;
    size_t row = 0;
    while (!data.empty()) {
        size_t end = data.find_first_of("\r\n");
        std::string_view text = data.substr(0, end);
        size_t next = end == std::string_view::npos ? data.size() : end + 1;
        if (end != std::string_view::npos && data[end] == '\r' && next < data.size() &&
            data[next] == '\n') {
            ++next;
        }
        data.remove_prefix(next);
        if (text.find_first_not_of(layout.delimiter) != std::string_view::npos) {
            if (header) {
                header = false;
            } else {
                int64_t offset = line - static_cast<int64_t>(row) - 1;
                if (shifts.empty() || shifts.back().offset != offset) {
                    shifts.push_back({row, offset});
                }
                ++row;
            }
        }
        ++line;
    }
    return shifts;
}

bool LoadTable(const char* folder, InputFile file, size_t fields, std::string* disk,
               std::vector<LeagueRow>& rows, bool* header, std::vector<DiskLineShift>* lines,
               std::vector<LeagueProblem>* unkept, std::string* error) {
    const char* name = file == InputFile::kPlayers ? kPlayerInputName : kTeamInputName;
    if (ReadFolderFile(folder, name, disk) != WholeFileStatus::kRead) {
        AppendMessage(error, InspectMessage::kCannotRead, name, OpenFailureText(errno));
        error->push_back('\n');
        return false;
    }
    Loading loading = {name, error};
    TableRead read;
    // A header row's columns that cannot be told refuse the file; the
    // fields it leaves unread are said on the page, as a save drops them.
    switch (ReadTableRows(*disk, fields, TakeProblem, &loading, rows, &read)) {
        case TableReadStatus::kRead:
            break;
        case TableReadStatus::kNoLayout:
            AppendMessage(error, InspectMessage::kNotASpreadsheetCsv, name, fields);
            error->push_back('\n');
            return false;
        case TableReadStatus::kOtherFields:
            AppendMessage(error, InspectMessage::kAnotherFilesRecords, name, read.layout.fields,
                          fields);
            error->push_back('\n');
            return false;
        case TableReadStatus::kHasProblems:
            return false;
    }
    *header = read.layout.header;
    *lines = DiskLinesOf(read.body, read.layout);
    if (!read.unread.empty()) {
        unkept->push_back(UnkeptColumns(file, name, read.layout, std::move(read.unread)));
    }
    return true;
}

std::vector<LeagueRow>& RowsOf(League& league, LeagueTable table) {
    return table == LeagueTable::kPlayers ? league.players : league.teams;
}

const std::vector<LeagueRow>& RowsOf(const League& league, LeagueTable table) {
    return table == LeagueTable::kPlayers ? league.players : league.teams;
}

// The line of a row (from 0) by the shifts of its file.
int64_t LineOfRow(const std::vector<DiskLineShift>& shifts, size_t row) {
    auto after =
        std::upper_bound(shifts.begin(), shifts.end(), row,
                         [](size_t r, const DiskLineShift& shift) { return r < shift.from; });
    int64_t offset = after == shifts.begin() ? 0 : (after - 1)->offset;
    return static_cast<int64_t>(row) + 1 + offset;
}

// The lines on disk of a file just saved: its rows after its header row.
std::vector<DiskLineShift> SavedLines(bool header) {
    return {{0, header ? 1 : 0}};
}

// Check's text, cut into reports as they begin.
struct Capturing {
    std::vector<LeagueProblem>* problems;  // the reports so far
    std::string text;                      // the text of the last one
};

std::string_view NameOf(InputFile file) {
    return file == InputFile::kPlayers ? kPlayerInputName : kTeamInputName;
}

// The last report's text into its line and hints.
void EndReport(Capturing& c) {
    if (c.problems->empty()) {
        c.text.clear();
        return;
    }
    LeagueProblem& p = c.problems->back();
    std::string_view text = c.text;
    bool first = true;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (first) {
            std::string prefix;
            if (p.file != InputFile::kNone) {
                prefix = NameOf(p.file);
                if (p.line > 0) {
                    prefix += ':';
                    prefix += std::to_string(p.line);
                }
                prefix += ": ";
            }
            if (line.substr(0, prefix.size()) == prefix) {
                line.remove_prefix(prefix.size());
            }
            // A finding's kind is said in its own member.
            std::string kind = p.kind + ": ";
            if (line.substr(0, kind.size()) == kind) {
                line.remove_prefix(kind.size());
            }
            p.text = line;
            first = false;
        } else {
            while (!line.empty() && line.front() == ' ') {
                line.remove_prefix(1);
            }
            p.hints.emplace_back(line);
        }
    }
    c.text.clear();
}

void BeginReport(void* context, const CheckReport& report) {
    auto* c = static_cast<Capturing*>(context);
    EndReport(*c);
    c->problems->push_back(LeagueProblem{
        report.file, report.line, 0, std::string(report.kind), std::string(report.column), {}, {}});
}

void TakeText(void* context, std::string_view text) {
    static_cast<Capturing*>(context)->text.append(text);
}

void DoStep(League& league, const KeptStep& step, bool backwards) {
    std::vector<LeagueRow>& rows = RowsOf(league, step.table);
    auto at = rows.begin() + static_cast<ptrdiff_t>(step.index);
    if (step.inserted != backwards && (step.inserted || step.removed)) {
        rows.insert(at, step.row);
    } else if (step.inserted || step.removed) {
        rows.erase(at);
    } else {
        for (const CellEdit& cell : step.cells) {
            (*at)[cell.column] = backwards ? cell.before : cell.after;
        }
    }
}

void DoChange(League& league, const KeptChange& change, bool backwards) {
    if (backwards) {
        for (auto step = change.rbegin(); step != change.rend(); ++step) {
            DoStep(league, *step, true);
        }
        return;
    }
    for (const KeptStep& step : change) {
        DoStep(league, step, false);
    }
}

KeptStep KeepStep(const LeagueStep& step) {
    KeptStep kept = {step.table, step.index, !step.before, !step.after, {}, {}};
    if (!step.before) {
        kept.row = *step.after;
    } else if (!step.after) {
        kept.row = *step.before;
    } else {
        for (size_t k = 0; k < step.before->size(); ++k) {
            if ((*step.before)[k] != (*step.after)[k]) {
                kept.cells.push_back({k, (*step.before)[k], (*step.after)[k]});
            }
        }
    }
    return kept;
}

bool IsFreeSlot(std::string_view text) {
    return ConvertInteger(text) == 0;
}

// An output file, name in folder, opened and written whole; false when it
// could not be.
bool WriteWhole(OutputFile& file, const char* folder, const char* name, std::string_view bytes) {
    if (!OpenOutputFile(file, folder, name)) {
        return false;
    }
    if (!WriteOutputFile(file, bytes.data(), bytes.size()) || !FinishOutputFile(file)) {
        AbandonOutputFile(file);
        return false;
    }
    return true;
}

}  // namespace

std::span<const Column> ColumnsOf(LeagueTable table) {
    if (table == LeagueTable::kPlayers) {
        return kPlayerColumns;
    }
    return kTeamColumns;
}

bool LoadLeague(League& league, const Charset* text_set, std::string* error) {
    error->clear();
    league.text_set = text_set;
    if (!league.run) {
        league.run = std::make_shared<CheckRun>();
    }
    league.undone.clear();
    league.redone.clear();
    league.saved_at = 0;
    league.backed_up = false;
    league.unkept.clear();
    const char* folder = league.folder.c_str();
    if (!RecoverInterruptedSaveLocked(folder, error)) {
        return false;
    }
    // A save in another editor puts the whole pair in place before this
    // reads either file, or after it has read both.
    FolderLock lock;
    LockFolder(lock, folder, true);
    bool loaded = FitsEditor(folder, error);
    if (loaded) {
        bool players = LoadTable(folder, InputFile::kPlayers, kPlayerColumns.size(),
                                 &league.disk_players, league.players, &league.player_header,
                                 &league.player_lines, &league.unkept, error);
        bool teams =
            LoadTable(folder, InputFile::kTeams, kTeamColumns.size(), &league.disk_teams,
                      league.teams, &league.team_header, &league.team_lines, &league.unkept, error);
        loaded = players && teams;
    }
    UnlockFolder(lock);
    return loaded;
}

std::string StrictText(std::span<const LeagueRow> rows) {
    std::string text;
    size_t size = 0;
    for (const LeagueRow& row : rows) {
        for (const std::string& cell : row) {
            size += cell.size() + 3;
        }
    }
    text.reserve(size);
    for (const LeagueRow& row : rows) {
        for (size_t k = 0; k < row.size(); ++k) {
            text += k == 0 ? "\"" : ",\"";
            text += row[k];
            text += '"';
        }
        text += '\n';
    }
    return text;
}

std::vector<LeagueProblem> CheckLeague(const League& league) {
    std::vector<LeagueProblem> problems;
    Capturing capturing = {&problems, {}};
    CheckCapture capture = {BeginReport, TakeText, &capturing};
    // A league loaded keeps its run; one made otherwise has one of its own.
    std::shared_ptr<CheckRun> run = league.run ? league.run : std::make_shared<CheckRun>();
    run->capture = &capture;
    CheckLeagueBytes(*run, StrictText(league.players), StrictText(league.teams), league.text_set);
    run->capture = nullptr;
    EndReport(capturing);
    // Check read the strict form; the user reads the file on disk.
    for (LeagueProblem& p : problems) {
        if (p.file != InputFile::kNone && p.line > 0) {
            p.row_line = p.line;
            p.line = DiskLineOf(
                league, p.file == InputFile::kPlayers ? LeagueTable::kPlayers : LeagueTable::kTeams,
                static_cast<size_t>(p.line - 1));
        }
    }
    // What the load found that a save drops comes first, at its header row.
    problems.insert(problems.begin(), league.unkept.begin(), league.unkept.end());
    return problems;
}

std::string FileText(const League& league, LeagueTable table) {
    bool header = table == LeagueTable::kPlayers ? league.player_header : league.team_header;
    std::string text;
    if (header) {
        std::span<const Column> columns = ColumnsOf(table);
        char line[kHeaderLineCapacity];
        text.assign(line, FormatHeaderLine(columns.data(), static_cast<int>(columns.size()), line,
                                           sizeof line));
    }
    text += StrictText(RowsOf(league, table));
    return text;
}

int64_t DiskLineOf(const League& league, LeagueTable table, size_t row) {
    return LineOfRow(table == LeagueTable::kPlayers ? league.player_lines : league.team_lines, row);
}

bool IsSaved(const League& league) {
    return league.undone.size() == league.saved_at;
}

const char* RefusalOf(std::string_view text) {
    for (char c : text) {
        switch (c) {
            case ',':
                return "a comma, which the strict form reads as the end of the field";
            case '\n':
            case '\r':
                return "a line break, which the strict form reads as the end of the row";
            case '\0':
                return "a NUL byte, which the exporter reads as the end of the line";
            case '\x1a':
                return "a Ctrl-Z byte, which the exporter reads as the end of the file";
            default:
                break;
        }
    }
    return nullptr;
}

int FindTeamRow(const League& league, int t) {
    for (size_t i = league.teams.size(); i-- > 0;) {
        if (FindTeamIndex(league.teams[i][0]) == t) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int TeamOfPlayer(const League& league, size_t p) {
    return FindTeamIndex(league.players[p][static_cast<size_t>(FindPlayerColumn("team")->number)]);
}

bool TakesListPlace(const LeagueRow& row) {
    // An export flag of 0 keeps a row out of every team's list.
    return ConvertInteger(row[static_cast<size_t>(FindPlayerColumn("export_flag")->number)]) != 0;
}

std::array<int, kTeamCount> CountTeamPlayers(const League& league) {
    std::array<int, kTeamCount> counts{};
    for (size_t p = 0; p < league.players.size(); ++p) {
        int t = TeamOfPlayer(league, p);
        if (t >= 0 && TakesListPlace(league.players[p])) {
            ++counts[static_cast<size_t>(t)];
        }
    }
    return counts;
}

bool TeamIsFull(const League& league, int t) {
    // The free agents are no team.
    return t >= 0 && CountTeamPlayers(league)[static_cast<size_t>(t)] >= kTeamPlayerCapacity;
}

int32_t SmallestFreeId(const League& league) {
    const auto id_column = static_cast<size_t>(FindPlayerColumn("player_id")->number);
    std::vector<int32_t> ids;
    ids.reserve(league.players.size());
    for (const LeagueRow& row : league.players) {
        ids.push_back(ConvertInteger(row[id_column]));
    }
    std::sort(ids.begin(), ids.end());
    int32_t free = 1;
    for (int32_t id : ids) {
        if (id == free) {
            ++free;
        } else if (id > free) {
            break;
        }
    }
    return free;
}

namespace {

// The change of player row p's team cell to word, his slots cleared but on
// target (-1 for none), where his ID goes into a free slot; with remove,
// his row is taken out instead.
LeagueChange TeamChange(const League& league, size_t p, int target_team, std::string_view word,
                        bool remove) {
    const auto id_column = static_cast<size_t>(FindPlayerColumn("player_id")->number);
    const auto team_column = static_cast<size_t>(FindPlayerColumn("team")->number);
    const auto position_column = static_cast<size_t>(FindPlayerColumn("position")->number);
    const Column& first_slot = *FindTeamColumn("slot_0");
    const LeagueRow& player = league.players[p];
    int32_t id = ConvertInteger(player[id_column]);
    // The teams on which another row keeps his ID, whose slots with it stay.
    std::array<bool, kTeamCount> kept_by_other{};
    for (size_t q = 0; q < league.players.size(); ++q) {
        int t = TeamOfPlayer(league, q);
        if (q != p && t >= 0 && ConvertInteger(league.players[q][id_column]) == id) {
            kept_by_other[static_cast<size_t>(t)] = true;
        }
    }
    LeagueChange change;
    if (!remove) {
        LeagueRow moved = player;
        moved[team_column] = word;
        change.push_back({LeagueTable::kPlayers, p, player, moved});
    }
    int target = target_team >= 0 ? FindTeamRow(league, target_team) : -1;
    for (size_t i = 0; i < league.teams.size(); ++i) {
        const LeagueRow& team = league.teams[i];
        int t = FindTeamIndex(team[0]);
        bool keeps = t >= 0 && kept_by_other[static_cast<size_t>(t)];
        LeagueRow after = team;
        bool listed = false;
        for (int s = 0; s < kRosterSlots; ++s) {
            std::string& slot = after[static_cast<size_t>(first_slot.number + s)];
            if (id != 0 && ConvertInteger(slot) == id) {
                if (static_cast<int>(i) == target && !listed) {
                    listed = true;
                } else if (static_cast<int>(i) == target || !keeps) {
                    slot = "0";
                }
            }
        }
        if (static_cast<int>(i) == target && !listed && id != 0) {
            // Stored positions are one less than typed ones.
            auto position = static_cast<int8_t>(ConvertInteger(player[position_column]) - 1);
            int free = -1;
            for (int s = 0; s < kRosterSlots; ++s) {
                std::string& slot = after[static_cast<size_t>(first_slot.number + s)];
                if (!IsFreeSlot(slot)) {
                    continue;
                }
                if (free < 0) {
                    free = s;
                }
                if (SlotAllowsPosition(s, position)) {
                    free = s;
                    break;
                }
            }
            if (free >= 0) {
                after[static_cast<size_t>(first_slot.number + free)] = std::to_string(id);
            }
        }
        if (after != team) {
            change.push_back({LeagueTable::kTeams, i, team, after});
        }
    }
    if (remove) {
        change.push_back({LeagueTable::kPlayers, p, player, std::nullopt});
    }
    return change;
}

}  // namespace

LeagueChange MoveChange(const League& league, size_t p, int t) {
    return TeamChange(league, p, t, TeamAbbreviations[static_cast<size_t>(t)], false);
}

LeagueChange ReleaseChange(const League& league, size_t p) {
    return TeamChange(league, p, -1, kFreeAgentWord, false);
}

LeagueChange DeleteChange(const League& league, size_t p) {
    return TeamChange(league, p, -1, {}, true);
}

LeagueChange TeamCellChange(const League& league, size_t p) {
    const auto team_column = static_cast<size_t>(FindPlayerColumn("team")->number);
    return TeamChange(league, p, TeamOfPlayer(league, p), league.players[p][team_column], false);
}

void ApplyChange(League& league, const LeagueChange& change, bool join) {
    KeptChange kept;
    for (const LeagueStep& step : change) {
        KeptStep one = KeepStep(step);
        if (one.inserted || one.removed || !one.cells.empty()) {
            kept.push_back(std::move(one));
        }
    }
    if (kept.empty()) {
        return;
    }
    DoChange(league, kept, false);
    kept.shrink_to_fit();
    // The state on disk, undone, cannot be reached again once redo is gone.
    if (league.saved_at != kSavedStateGone && league.saved_at > league.undone.size()) {
        league.saved_at = kSavedStateGone;
    }
    if (join && !league.undone.empty()) {
        // Joined to the last edit, the state after that edit is no longer
        // one that was ever on disk.
        if (league.saved_at == league.undone.size()) {
            league.saved_at = kSavedStateGone;
        }
        KeptChange& last = league.undone.back();
        std::move(kept.begin(), kept.end(), std::back_inserter(last));
        last.shrink_to_fit();
    } else {
        league.undone.push_back(std::move(kept));
    }
    league.redone.clear();
}

namespace {

// Takes the newest change off one history, undoing it or doing it again, and
// puts it on the other.
bool StepHistory(League& league, std::vector<KeptChange>& from, std::vector<KeptChange>& to,
                 bool undo) {
    if (from.empty()) {
        return false;
    }
    DoChange(league, from.back(), undo);
    to.push_back(std::move(from.back()));
    from.pop_back();
    return true;
}

}  // namespace

bool UndoChange(League& league) {
    return StepHistory(league, league.undone, league.redone, true);
}

bool RedoChange(League& league) {
    return StepHistory(league, league.redone, league.undone, false);
}

namespace {

// The import's problems at the header row (its line): the names twice that
// stop the file, and the fields that are not read.
void TakeImportHeader(void* context, long long line, bool stops, const char* what) {
    auto* import = static_cast<LeagueImport*>(context);
    import->problems.push_back("line " + std::to_string(line) + ": " + what);
    import->header_stops += stops ? 1 : 0;
}

// A workbook's players sheet read as an imported CSV is, each place said
// at the sheet's row; a cell no column holds (a date, a boolean, an error)
// under one of the file's columns stops the file, as it stops a build.
bool ReadWorkbookImport(const League& league, std::string_view bytes, LeagueImport* import,
                        std::string* error) {
    Workbook book;
    if (!ReadWorkbookBytes(std::string(bytes), "the file", &book, error)) {
        return false;
    }
    const WorkbookSheet& sheet = book.players;
    if (!ReadImport(league, sheet.csv, import, error)) {
        return false;
    }
    for (int64_t& line : import->lines) {
        line = RowOfLine(sheet, line);
    }
    for (std::string& problem : import->problems) {
        // "line N: what", N a line of the sheet's CSV text.
        size_t end = problem.find(':');
        long long line = std::atoll(problem.c_str() + 5);
        problem.replace(0, end, "row " + std::to_string(RowOfLine(sheet, line)));
    }
    std::vector<std::string> stops;
    for (const NotedCell& noted : sheet.notes) {
        auto column = std::find_if(kPlayerColumns.begin(), kPlayerColumns.end(), [&](auto& c) {
            return HeaderColumnOf(sheet, c.name) == noted.column;
        });
        if (noted.note != CellNote::kFormula && column != kPlayerColumns.end()) {
            stops.push_back("row " + std::to_string(noted.row) + ": " +
                            std::string(CellNoteText(noted.note)) + " in " +
                            CellPlace("players", noted.row, noted.column) + " (" +
                            std::string(column->name) +
                            "): no column of the league holds one; enter a number or a text");
        }
    }
    if (!stops.empty()) {
        import->change.clear();
        import->lines.clear();
        import->problems.insert(import->problems.begin(), stops.begin(), stops.end());
    }
    return true;
}

}  // namespace

bool ReadImport(const League& league, std::string_view bytes, LeagueImport* import,
                std::string* error) {
    if (IsWorkbookBytes(bytes)) {
        return ReadWorkbookImport(league, bytes, import, error);
    }
    *import = LeagueImport{};
    error->clear();
    const char* data = bytes.data();
    size_t size = bytes.size();
    size_t mark = ByteOrderMarkLength(data, size);
    data += mark;
    size -= mark;
    size_t probe = std::min(size, kNormalizeWindow);
    // The header row by build's one rule; beyond build, it may name only
    // some of the columns, player_id among them: the others are not changed.
    NormalizeLayout layout;
    const size_t id_column = static_cast<size_t>(FindPlayerColumn("player_id")->number);
    bool found = FindLayout(data, probe, probe == size, 0, &layout) &&
                 static_cast<size_t>(layout.fields) == kPlayerColumns.size() &&
                 (!layout.header || layout.map.field_of[id_column] != kMissing);
    if (!found) {
        *error = "the file is no player.csv: its first row has not player.csv's " +
                 std::to_string(kPlayerColumns.size()) +
                 " fields, nor does it name player_id among player.csv's columns";
        return false;
    }
    import->header = layout.header;
    for (size_t k = 0; k < kPlayerColumns.size(); ++k) {
        if (!layout.header || layout.map.field_of[k] != kMissing) {
            import->columns.push_back(k);
        }
    }
    if (layout.header) {
        SayHeaderRow(layout, TakeImportHeader, import, false);
        if (import->header_stops > 0) {
            return true;
        }
    }
    Loading loading = {"", error};
    // The rows in player.csv's columns, those the header row leaves out blank.
    std::vector<LeagueRow> rows;
    if (NormalizeIntoRows(layout, {data, size}, kPlayerColumns.size(), TakeProblem, &loading,
                          rows) > 0) {
        // Each problem said as ":LINE: what" (the file has no name here): the
        // page names the file.
        std::string_view said = *error;
        while (!said.empty()) {
            size_t end = said.find('\n');
            std::string_view line = said.substr(0, end);
            said.remove_prefix(end == std::string_view::npos ? said.size() : end + 1);
            import->problems.push_back("line " + std::string(line.substr(line.find(':') + 1)));
        }
        error->clear();
        return true;
    }
    std::vector<DiskLineShift> lines = DiskLinesOf({data, size}, layout);
    std::vector<LeagueStep> added;
    std::vector<int64_t> added_lines;
    std::vector<int32_t> seen;
    for (size_t r = 0; r < rows.size(); ++r) {
        int64_t line = LineOfRow(lines, r);
        const std::string& id_text = rows[r][id_column];
        int32_t id = ConvertInteger(id_text);
        std::string where = "line " + std::to_string(line) + ": ";
        if (id == 0) {
            import->problems.push_back(where + "player_id \"" + id_text +
                                       "\" is no player's ID: the row is left out");
            continue;
        }
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) {
            import->problems.push_back(where + "player_id " + id_text +
                                       " comes again: only its first row is taken");
            continue;
        }
        seen.push_back(id);
        size_t found = league.players.size();
        for (size_t p = 0; p < league.players.size(); ++p) {
            if (ConvertInteger(league.players[p][id_column]) == id) {
                found = p;
                break;
            }
        }
        LeagueRow after = found < league.players.size() ? league.players[found]
                                                        : LeagueRow(kPlayerColumns.size());
        for (size_t column : import->columns) {
            after[column] = std::move(rows[r][column]);
        }
        if (found == league.players.size()) {
            added.push_back({LeagueTable::kPlayers, 0, std::nullopt, std::move(after)});
            added_lines.push_back(line);
        } else if (after != league.players[found]) {
            import->change.push_back(
                {LeagueTable::kPlayers, found, league.players[found], std::move(after)});
            import->lines.push_back(line);
        }
    }
    for (size_t k = 0; k < added.size(); ++k) {
        added[k].index = league.players.size() + k;
        import->change.push_back(std::move(added[k]));
        import->lines.push_back(added_lines[k]);
    }
    return true;
}

SaveResult SaveLeague(League& league, std::span<const std::string_view> over, bool drop) {
    SaveResult result;
    const char* folder = league.folder.c_str();
    // An export in the folder reads the old pair or the new one.
    FolderLock lock;
    LockFolder(lock, folder, false);
    // What each file of the pair holds now, and what its save replaces: the
    // bytes last loaded or saved, or, saved over, the ones there now.
    struct OnDisk {
        const char* name;             // the file
        std::string bytes;            // what it holds now; empty when it cannot be read
        const std::string* replaced;  // what the save replaces; null when any may be there
    };
    OnDisk now[] = {{kPlayerInputName, {}, &league.disk_players},
                    {kTeamInputName, {}, &league.disk_teams}};
    for (OnDisk& file : now) {
        bool read = ReadFolderFile(folder, file.name, &file.bytes) == WholeFileStatus::kRead;
        if (read && file.bytes == *file.replaced) {
            continue;
        }
        if (std::find(over.begin(), over.end(), file.name) == over.end()) {
            result.changed_on_disk.push_back(file.name);
        } else {
            file.replaced = read ? &file.bytes : nullptr;
        }
    }
    if (!result.changed_on_disk.empty()) {
        UnlockFolder(lock);
        for (std::string_view name : result.changed_on_disk) {
            result.message += result.message.empty() ? "" : " ";
            result.message += name;
            result.message += " was changed on disk since it was loaded;";
        }
        result.message += " nothing was saved: load the files again, or save them elsewhere first";
        result.status = SaveStatus::kChangedOnDisk;
        return result;
    }
    if (!drop && !league.unkept.empty()) {
        UnlockFolder(lock);
        for (const LeagueProblem& p : league.unkept) {
            result.message += p.hints.front() + "; ";
            result.drops.push_back(NameOf(p.file));
        }
        // Only the first save of a loaded league can drop them, and it
        // keeps the pair it replaces.
        result.message += std::string("this save keeps the files as they are as ") +
                          kPlayerBackupName + " and " + kTeamBackupName +
                          ", and Save As downloads the league and leaves the folder as it is";
        result.status = SaveStatus::kDropsColumns;
        return result;
    }
    std::string players = FileText(league, LeagueTable::kPlayers);
    std::string teams = FileText(league, LeagueTable::kTeams);
    // The set in the order it is placed: the kept pair first, so that a
    // new pair is never in place without it.
    struct Saved {
        const char* name;             // the file
        std::string_view bytes;       // what it gets
        const std::string* replaced;  // what it replaces; null when any may be there
        bool backup;                  // a file of the kept pair
    };
    auto kept = [](const OnDisk& file, const std::string& loaded) -> std::string_view {
        return file.replaced != nullptr ? *file.replaced : loaded;
    };
    const Saved set[] = {{kPlayerBackupName, kept(now[0], league.disk_players), nullptr, true},
                         {kTeamBackupName, kept(now[1], league.disk_teams), nullptr, true},
                         {kPlayerInputName, players, now[0].replaced, false},
                         {kTeamInputName, teams, now[1].replaced, false}};
    OutputFile files[std::size(set)];
    const Saved* placed[std::size(set)];
    JournalEntry entries[std::size(set)];
    int count = 0;
    bool written = true;
    const bool backup = !league.backed_up;
    for (size_t k = backup ? 0 : 2; k < std::size(set) && written; ++k) {
        written = WriteWhole(files[count], folder, set[k].name, set[k].bytes);
        if (written) {
            entries[count] = {&files[count], set[k].bytes, set[k].replaced};
            placed[count] = &set[k];
            ++count;
        } else {
            result.failed = set[k].name;
        }
    }
    // Past the journal a save cut off is completed at the next open.
    bool journaled = false;
    if (written) {
        written = journaled = WriteSaveJournal(folder, {entries, static_cast<size_t>(count)});
        result.failed = written ? nullptr : kSaveJournalName;
    }
    int failed = -1;
    const char* path = nullptr;
    if (!written) {
        result.error = errno;
        for (int i = 0; i < count; ++i) {
            AbandonOutputFile(files[i]);
        }
        result.message = "cannot write the files: ";
        result.message += std::strerror(result.error);
        result.message += "; the folder holds the pair it had";
    } else if (!PlaceOutputFiles(files, count, &failed)) {
        result.error = errno;
        result.failed = placed[failed]->name;
        result.message = "cannot put ";
        result.message += result.failed;
        result.message += " in place: ";
        result.message += std::strerror(result.error);
        result.message += "; the folder holds the pair it had";
        written = false;
    } else {
        for (int i = 0; i < count; ++i) {
            (placed[i]->backup ? result.kept : result.written).push_back(placed[i]->name);
        }
        result.flushed = SyncOutputFolders(&path);
        if (!result.flushed) {
            result.message = "the folder could not be flushed to disk after the save";
        }
    }
    if (journaled) {
        RemoveSaveJournal(folder);
    }
    UnlockFolder(lock);
    if (!written) {
        result.status = SaveStatus::kFailed;
        return result;
    }
    league.disk_players = std::move(players);
    league.disk_teams = std::move(teams);
    league.backed_up = true;
    league.unkept.clear();
    league.saved_at = league.undone.size();
    auto shifts_equal = [](const std::vector<DiskLineShift>& a,
                           const std::vector<DiskLineShift>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const DiskLineShift& x, const DiskLineShift& y) {
                              return x.from == y.from && x.offset == y.offset;
                          });
    };
    std::vector<DiskLineShift> player_lines = SavedLines(league.player_header);
    std::vector<DiskLineShift> team_lines = SavedLines(league.team_header);
    result.lines_moved = !shifts_equal(player_lines, league.player_lines) ||
                         !shifts_equal(team_lines, league.team_lines);
    league.player_lines = std::move(player_lines);
    league.team_lines = std::move(team_lines);
    if (result.message.empty()) {
        result.message = !result.kept.empty()
                             ? "saved player.csv and team.csv; the pair they replaced is kept as "
                               "player.csv.bak and team.csv.bak"
                             : "saved player.csv and team.csv";
    }
    result.status = SaveStatus::kSaved;
    return result;
}

}  // namespace tarnwick::inspect
