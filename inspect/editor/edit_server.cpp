// The editor's HTTP server: the checks every request passes, the page's
// files, and the JSON API over the league (edit_league.h).
//
// A refusal is a JSON object {"error": TEXT} with its 4xx status, and it
// leaves the league as it was: every edit is checked whole (its row, its
// columns, its texts) before its change is made.  Each answer is a
// structure, made into JSON in one place (AnswerJson).  The answers' text
// is the league's bytes, given to JSON as UTF-8; a byte that is not UTF-8
// is shown as U+FFFD, and the row keeps its bytes until the cell is edited.
#include "editor/edit_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>

#include "base/messages.h"
#include "build/build.h"
#include "editor/edit_league.h"
#include "editor/edit_page.h"
#include "editor/edit_platform.h"
#include "editor/editor_rules.h"
#include "editor/json_writer.h"
#include "export_run.h"
#include "findings/check.h"
#include "platform.h"
#include "player_database.h"

namespace tarnwick::inspect {

// The JSON library reads the requests' bodies (their members in the order
// sent); the answers are written by json_writer.h alone.
using Json = nlohmann::ordered_json;

constexpr size_t kBodyLimit = size_t{1} << 20;
constexpr const char* kTokenHeader = "X-Tarnwick-Token";
constexpr const char* kLaunchPageName = "tarnwick-edit.html";

// What a connection may take of the editor.  A request's head (its line and
// headers) must come whole within kHeadTime of a worker taking it up; while
// kHeadCap connections already wait for theirs, a new one gets kHastyHeadTime,
// which a client that sends its request at once never notices.  The rest of
// the request must come within kBodyTime.  Each connection carries one
// request, so no idle connection holds a worker.
constexpr int kWorkers = 32;
constexpr int kHeadCap = 16;
constexpr std::chrono::milliseconds kHeadTime{1000};
constexpr std::chrono::milliseconds kHastyHeadTime{100};
constexpr std::chrono::milliseconds kBodyTime{10000};
constexpr int kWriteTimeoutMs = 5000;
constexpr size_t kHeadLimit = size_t{32} << 10;
// After its answer, a connection's unread bytes (a body refused before it
// was read) are taken and dropped for at most kDrainTime and kDrainLimit
// bytes, so that the client, which may still be sending, gets the answer
// instead of a reset.
constexpr std::chrono::milliseconds kDrainTime{500};
constexpr size_t kDrainLimit = size_t{4} << 20;

// The reason said for a status that the HTTP library or the connection's
// own checks give without a handler.
std::string BareReason(int status) {
    switch (status) {
        case 400:
            return "a bad request: its request line or a header cannot be read";
        case 404:
            return "not found: the editor serves its page and its API only";
        case 408:
            return "the request's line and headers did not come in time";
        case 413:
            return "the body is larger than " + std::to_string(kBodyLimit >> 20) + " MiB";
        case 414:
            return "the request's path is too long";
        case 416:
            return "a Range header the editor cannot serve";
        case 431:
            return "the request's line and headers are larger than " +
                   std::to_string(kHeadLimit >> 10) + " KiB";
        default:
            return "the request was refused";
    }
}

// The answers.  Each is a structure filled by its handler and made into
// JSON by AnswerJson alone, through the one writer (json_writer.h); no
// handler writes JSON of its own.

// A problem as an answer gave it: its row is kept as given, so that the
// rows moved by a later edit are moved here as the page moves them.
struct ShownProblem {
    LeagueProblem problem;  // as check reported it
    int64_t row;            // its row in its table, or -1 for none
};

// Players put in or taken out by an edit, in the order done: the rows of
// player.csv from index on (past it for a row taken out) move by one.
struct RowShift {
    size_t index;  // where
    int by;        // +1 a row put in, -1 a row taken out
};

namespace {

// The address and port as cpp-httplib hands them to a request: the dotted
// IPv4 address, or empty with port 0 when there is none.
void ConnectionAddress(Connection connection, bool peer, std::string* ip, int* port) {
    uint32_t address = 0;
    uint16_t number = 0;
    ip->clear();
    *port = 0;
    if (!ConnectionIpv4(connection, peer, &address, &number)) {
        return;
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
        *ip += std::to_string((address >> shift) & 0xFF);
        *ip += shift > 0 ? "." : "";
    }
    *port = number;
}

// A row as the answers give it: each cell under its column's name, then
// its line in the file.
struct RowOut {
    LeagueTable table;     // its table
    size_t index;          // its index there
    const LeagueRow* row;  // its cells
    int64_t line = 0;      // its line in the file on disk; 0 until FinishEditAnswer sets it
};

// How an undo or a redo left a row.
enum class StepKind : uint8_t {
    kReplaced,  // "row": the row there now
    kInserted,  // "insert": the row put in
    kRemoved,   // "remove": true
};

// One row an undo or a redo changed.
struct StepOut {
    LeagueTable table;     // the table
    size_t index;          // where in it
    StepKind kind;         // what became of it
    const LeagueRow* row;  // the row there now, or put in; null for one taken out
    int64_t line = 0;      // its line in the file on disk; 0 until FinishEditAnswer sets it
};

// One change of the problems shown: at a place of the list before, some
// dropped and a run of the list after put in their place.
struct ProblemSplice {
    size_t at;        // its place in the list before
    size_t drop;      // the problems it drops there
    size_t put_from;  // the first problem of the list after that it puts
    size_t put;       // and how many
};

// The history's state, which the answers over the league end with.
struct HistoryOut {
    size_t undo;       // edits that can be undone
    size_t redo;       // and done again
    bool saved;        // nothing left to save
    uint64_t version;  // the problems' version the answer leaves the page with
};

// A cell of a range's edit that its column refused, and why.
struct RefusedCell {
    size_t row;          // the player row
    std::string column;  // the column's name, as sent
    std::string text;    // the text sent
    std::string why;     // the refusal, as a row's edit words it
};

// An edit's answer (a cell, a player put in or taken out, a move, an undo
// or a redo): its own members, then the problems' changes since the last
// answer, and the history.  Its size follows the edit, not the league.
struct EditAnswer {
    std::optional<size_t> index;                // "index": the player put in or taken out
    std::optional<RowOut> row;                  // "row": the row edited, put in or moved
    std::optional<std::vector<RowOut>> teams;   // "teams": the team rows a move changed
    std::optional<std::vector<StepOut>> steps;  // "steps": the rows an undo or a redo changed
    std::optional<std::vector<RowOut>> rows;    // "rows": the player rows a range's edit changed
    const std::vector<RefusedCell>* refused = nullptr;  // "refused": the cells it left out
    std::vector<RowShift> shifts;                       // the player rows moved, in the order done
    uint64_t problems_from = 0;                  // the version the problems' changes start from
    std::vector<ProblemSplice> problem_changes;  // in the order of their places
    const std::vector<ShownProblem>* after = nullptr;  // the problems the splices put
    HistoryOut history = {};                           // the state the edit left
};

// The whole league, and every problem: the page's fresh start.
struct LeagueAnswer {
    std::string_view folder;                    // the league's folder, as shown
    const Charset* encoding;                    // --encoding, or null
    const std::vector<LeagueRow>* players;      // every player row
    const std::vector<LeagueRow>* teams;        // every team row
    const std::vector<ShownProblem>* problems;  // every problem, in check's order
    HistoryOut history;                         // the history's state
    const League* league;                       // the league, for the rows' lines on disk
};

// Every problem of the league now, as a list.
struct ProblemsAnswer {
    const std::vector<ShownProblem>* problems;  // in check's order
};

// A save that put the pair in place.
struct SaveAnswer {
    const SaveResult* result;  // what the save did
    HistoryOut history;        // the history after it
};

// A save stopped by a file changed on disk, or by columns of the user's it drops.
struct ConflictAnswer {
    const SaveResult* result;  // what the save found
};

// The two files as a save would write them, for the page to download.
struct FilesAnswer {
    const League* league;  // the league
};

// What an imported file would change, or what it changed.
struct ImportAnswer {
    const League* league;        // the league before it is applied
    const LeagueImport* import;  // the file, read against it
};

// An export's answer: build's status and text, and what it changes (a
// preview: would change).
struct ExportAnswer {
    int status;                   // build's exit status
    std::string_view output;      // what build printed
    bool preview;                 // a dry run: nothing was written
    const BuildAccount* account;  // the comparison with the data files in the folder
};

// A range's edit refused whole for the cells its columns refused.
struct RefusedCellsAnswer {
    std::string_view error;                   // why, in words
    const std::vector<RefusedCell>* refused;  // each cell refused
};

// A refusal, or a failure, in words.
struct ErrorAnswer {
    std::string_view error;  // why
};

// The answer to Quit.
struct QuitAnswer {};

// Files go to and from the page in base64 (RFC 4648, with padding), so
// that their bytes, whatever they are, come through JSON as they are.
constexpr std::string_view kBase64Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string EncodeBase64(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) {
            group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        }
        if (i + 2 < bytes.size()) {
            group |= static_cast<unsigned char>(bytes[i + 2]);
        }
        for (size_t k = 0; k < 4; ++k) {
            text += i + k <= bytes.size() ? kBase64Digits[(group >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return text;
}

// False when text is not base64.
bool DecodeBase64(std::string_view text, std::string* bytes) {
    bytes->clear();
    if (text.size() % 4 != 0) {
        return false;
    }
    bytes->reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t group = 0;
        size_t pads = 0;
        for (size_t k = 0; k < 4; ++k) {
            char c = text[i + k];
            size_t digit = kBase64Digits.find(c);
            bool pad = c == '=' && i + 4 == text.size() && k >= 2;
            if ((digit == std::string_view::npos && !pad) || (pads > 0 && !pad)) {
                return false;
            }
            pads += pad ? 1 : 0;
            group = group << 6 | (pad ? 0 : static_cast<uint32_t>(digit));
        }
        for (size_t k = 0; k < 3 - pads; ++k) {
            bytes->push_back(static_cast<char>((group >> (16 - 8 * k)) & 0xff));
        }
    }
    return true;
}

void PutNames(JsonWriter& json, std::string_view key, const std::vector<std::string_view>& names) {
    PutJsonKey(json, key);
    OpenJsonArray(json);
    for (std::string_view name : names) {
        PutJsonString(json, name);
    }
    CloseJsonArray(json);
}

void PutRow(JsonWriter& json, const RowOut& row) {
    OpenJsonObject(json);
    std::span<const Column> columns = ColumnsOf(row.table);
    for (size_t k = 0; k < columns.size() && k < row.row->size(); ++k) {
        PutJsonKey(json, columns[k].name);
        PutJsonString(json, (*row.row)[k]);
    }
    PutJsonKey(json, "line");
    PutJsonNumber(json, row.line != 0 ? row.line : static_cast<int64_t>(row.index) + 1);
    CloseJsonObject(json);
}

void PutRows(JsonWriter& json, const League& league, LeagueTable table,
             const std::vector<LeagueRow>& rows) {
    OpenJsonArray(json);
    for (size_t i = 0; i < rows.size(); ++i) {
        PutRow(json, {table, i, &rows[i], DiskLineOf(league, table, i)});
    }
    CloseJsonArray(json);
}

// Rows each as {"index", "row"}.
void PutIndexedRows(JsonWriter& json, const std::vector<RowOut>& rows) {
    OpenJsonArray(json);
    for (const RowOut& row : rows) {
        OpenJsonObject(json);
        PutJsonKey(json, "index");
        PutJsonUnsigned(json, row.index);
        PutJsonKey(json, "row");
        PutRow(json, row);
        CloseJsonObject(json);
    }
    CloseJsonArray(json);
}

// "refused": [{"row", "column", "text", "why"}...]
void PutRefusedCells(JsonWriter& json, const std::vector<RefusedCell>& refused) {
    PutJsonKey(json, "refused");
    OpenJsonArray(json);
    for (const RefusedCell& cell : refused) {
        OpenJsonObject(json);
        PutJsonKey(json, "row");
        PutJsonUnsigned(json, cell.row);
        PutJsonKey(json, "column");
        PutJsonString(json, cell.column);
        PutJsonKey(json, "text");
        PutJsonString(json, cell.text);
        PutJsonKey(json, "why");
        PutJsonString(json, cell.why);
        CloseJsonObject(json);
    }
    CloseJsonArray(json);
}

void PutProblem(JsonWriter& json, const ShownProblem& shown) {
    const LeagueProblem& p = shown.problem;
    OpenJsonObject(json);
    PutJsonKey(json, "kind");
    PutJsonString(json, p.kind);
    PutJsonKey(json, "text");
    PutJsonString(json, p.text);
    PutJsonKey(json, "hints");
    OpenJsonArray(json);
    for (const std::string& hint : p.hints) {
        PutJsonString(json, hint);
    }
    CloseJsonArray(json);
    PutJsonKey(json, "file");
    PutJsonStringOrNull(json, p.file != InputFile::kNone,
                        p.file == InputFile::kPlayers ? kPlayerInputName : kTeamInputName);
    PutJsonKey(json, "line");
    PutJsonNumber(json, p.line);
    PutJsonKey(json, "row");
    PutJsonNumberOrNull(json, shown.row >= 0, shown.row);
    PutJsonKey(json, "column");
    PutJsonStringOrNull(json, !p.column.empty(), p.column);
    CloseJsonObject(json);
}

void PutProblems(JsonWriter& json, const std::vector<ShownProblem>& problems) {
    OpenJsonArray(json);
    for (const ShownProblem& problem : problems) {
        PutProblem(json, problem);
    }
    CloseJsonArray(json);
}

void PutHistory(JsonWriter& json, const HistoryOut& history) {
    PutJsonKey(json, "undo");
    PutJsonUnsigned(json, history.undo);
    PutJsonKey(json, "redo");
    PutJsonUnsigned(json, history.redo);
    PutJsonKey(json, "saved");
    PutJsonBool(json, history.saved);
    PutJsonKey(json, "version");
    PutJsonUnsigned(json, history.version);
}

std::string AnswerJson(const EditAnswer& a) {
    JsonWriter json;
    OpenJsonObject(json);
    if (a.index) {
        PutJsonKey(json, "index");
        PutJsonUnsigned(json, *a.index);
    }
    if (a.row) {
        PutJsonKey(json, "row");
        PutRow(json, *a.row);
    }
    if (a.teams) {
        PutJsonKey(json, "teams");
        PutIndexedRows(json, *a.teams);
    }
    if (a.steps) {
        PutJsonKey(json, "steps");
        OpenJsonArray(json);
        for (const StepOut& step : *a.steps) {
            OpenJsonObject(json);
            PutJsonKey(json, "table");
            PutJsonString(json, step.table == LeagueTable::kPlayers ? "players" : "teams");
            PutJsonKey(json, "index");
            PutJsonUnsigned(json, step.index);
            if (step.kind == StepKind::kRemoved) {
                PutJsonKey(json, "remove");
                PutJsonBool(json, true);
            } else {
                PutJsonKey(json, step.kind == StepKind::kInserted ? "insert" : "row");
                PutRow(json, {step.table, step.index, step.row, step.line});
            }
            CloseJsonObject(json);
        }
        CloseJsonArray(json);
    }
    if (a.rows) {
        PutJsonKey(json, "rows");
        PutIndexedRows(json, *a.rows);
    }
    if (a.refused != nullptr) {
        PutRefusedCells(json, *a.refused);
    }
    PutJsonKey(json, "shifts");
    OpenJsonArray(json);
    for (const RowShift& shift : a.shifts) {
        OpenJsonObject(json);
        PutJsonKey(json, "index");
        PutJsonUnsigned(json, shift.index);
        PutJsonKey(json, "by");
        PutJsonNumber(json, shift.by);
        CloseJsonObject(json);
    }
    CloseJsonArray(json);
    PutJsonKey(json, "problems_from");
    PutJsonUnsigned(json, a.problems_from);
    PutJsonKey(json, "problem_changes");
    OpenJsonArray(json);
    for (const ProblemSplice& splice : a.problem_changes) {
        OpenJsonObject(json);
        PutJsonKey(json, "at");
        PutJsonUnsigned(json, splice.at);
        PutJsonKey(json, "drop");
        PutJsonUnsigned(json, splice.drop);
        PutJsonKey(json, "put");
        OpenJsonArray(json);
        for (size_t k = splice.put_from; k < splice.put_from + splice.put; ++k) {
            PutProblem(json, (*a.after)[k]);
        }
        CloseJsonArray(json);
        CloseJsonObject(json);
    }
    CloseJsonArray(json);
    PutHistory(json, a.history);
    CloseJsonObject(json);
    return std::move(json.text);
}

std::string AnswerJson(const LeagueAnswer& a) {
    JsonWriter json;
    OpenJsonObject(json);
    PutJsonKey(json, "folder");
    PutJsonString(json, a.folder);
    PutJsonKey(json, "encoding");
    PutJsonStringOrNull(json, a.encoding != nullptr,
                        a.encoding != nullptr ? CharsetName(*a.encoding) : "");
    PutColumnRules(json);
    // What the row operations hold to: a team's most players, the free agents' word.
    PutJsonKey(json, "team_players");
    PutJsonUnsigned(json, kTeamPlayerCapacity);
    PutJsonKey(json, "free_agent");
    PutJsonString(json, kFreeAgentWord);
    PutJsonKey(json, "players");
    PutRows(json, *a.league, LeagueTable::kPlayers, *a.players);
    PutJsonKey(json, "teams");
    PutRows(json, *a.league, LeagueTable::kTeams, *a.teams);
    PutJsonKey(json, "problems");
    PutProblems(json, *a.problems);
    PutHistory(json, a.history);
    CloseJsonObject(json);
    return std::move(json.text);
}

std::string AnswerJson(const ProblemsAnswer& a) {
    JsonWriter json;
    PutProblems(json, *a.problems);
    return std::move(json.text);
}

std::string AnswerJson(const SaveAnswer& a) {
    JsonWriter json;
    OpenJsonObject(json);
    PutNames(json, "written", a.result->written);
    PutJsonKey(json, "message");
    PutJsonString(json, a.result->message);
    PutJsonKey(json, "saved");
    PutJsonBool(json, a.history.saved);
    PutNames(json, "kept", a.result->kept);
    PutJsonKey(json, "undo");
    PutJsonUnsigned(json, a.history.undo);
    PutJsonKey(json, "redo");
    PutJsonUnsigned(json, a.history.redo);
    PutJsonKey(json, "lines_moved");
    PutJsonBool(json, a.result->lines_moved);
    CloseJsonObject(json);
    return std::move(json.text);
}

std::string AnswerJson(const ConflictAnswer& a) {
    JsonWriter json;
    OpenJsonObject(json);
    PutJsonKey(json, "error");
    PutJsonString(json, a.result->message);
    if (a.result->status == SaveStatus::kDropsColumns) {
        PutNames(json, "drops", a.result->drops);
    } else {
        PutNames(json, "changed", a.result->changed_on_disk);
    }
    CloseJsonObject(json);
    return std::move(json.text);
}

std::string AnswerJson(const FilesAnswer& a) {
    JsonWriter json;
    OpenJsonObject(json);
    for (LeagueTable table : {LeagueTable::kPlayers, LeagueTable::kTeams}) {
        PutJsonKey(json, table == LeagueTable::kPlayers ? kPlayerInputName : kTeamInputName);
        PutJsonString(json, EncodeBase64(FileText(*a.league, table)));
    }
    CloseJsonObject(json);
    return std::move(json.text);
}

std::string AnswerJson(const ImportAnswer& a) {
    const LeagueImport& import = *a.import;
    JsonWriter json;
    OpenJsonObject(json);
    PutJsonKey(json, "header");
    PutJsonBool(json, import.header);
    PutJsonKey(json, "columns");
    OpenJsonArray(json);
    for (size_t column : import.columns) {
        PutJsonString(json, kPlayerColumns[column].name);
    }
    CloseJsonArray(json);
    PutJsonKey(json, "updated");
    OpenJsonArray(json);
    for (size_t k = 0; k < import.change.size(); ++k) {
        const LeagueStep& step = import.change[k];
        if (!step.before) {
            continue;
        }
        OpenJsonObject(json);
        PutJsonKey(json, "index");
        PutJsonUnsigned(json, step.index);
        PutJsonKey(json, "line");
        PutJsonNumber(json, import.lines[k]);
        PutJsonKey(json, "cells");
        OpenJsonArray(json);
        for (size_t c = 0; c < step.after->size(); ++c) {
            if ((*step.before)[c] == (*step.after)[c]) {
                continue;
            }
            OpenJsonObject(json);
            PutJsonKey(json, "column");
            PutJsonString(json, kPlayerColumns[c].name);
            PutJsonKey(json, "before");
            PutJsonString(json, (*step.before)[c]);
            PutJsonKey(json, "after");
            PutJsonString(json, (*step.after)[c]);
            CloseJsonObject(json);
        }
        CloseJsonArray(json);
        CloseJsonObject(json);
    }
    CloseJsonArray(json);
    PutJsonKey(json, "added");
    OpenJsonArray(json);
    for (size_t k = 0; k < import.change.size(); ++k) {
        const LeagueStep& step = import.change[k];
        if (step.before) {
            continue;
        }
        OpenJsonObject(json);
        PutJsonKey(json, "line");
        PutJsonNumber(json, import.lines[k]);
        PutJsonKey(json, "row");
        PutRow(json, {LeagueTable::kPlayers, step.index, &*step.after});
        CloseJsonObject(json);
    }
    CloseJsonArray(json);
    PutJsonKey(json, "problems");
    OpenJsonArray(json);
    for (const std::string& problem : import.problems) {
        PutJsonString(json, problem);
    }
    CloseJsonArray(json);
    CloseJsonObject(json);
    (void)a.league;
    return std::move(json.text);
}

// The words of the kinds of change, as the page takes them.
std::string_view ChangeKindName(ChangeKind kind) {
    switch (kind) {
        case ChangeKind::kField:
            return "field";
        case ChangeKind::kAdded:
            return "added";
        case ChangeKind::kRemoved:
            return "removed";
        case ChangeKind::kPlayerOrder:
            return "order";
    }
    return "field";
}

// One change as diff says it, and its parts: whose, which column, the
// values as typed.
void PutChange(JsonWriter& json, const Change& change) {
    OpenJsonObject(json);
    PutJsonKey(json, "kind");
    PutJsonString(json, ChangeKindName(change.kind));
    PutJsonKey(json, "team");
    PutJsonBool(json, change.team);
    PutJsonKey(json, "id");
    PutJsonNumber(json, change.id);
    PutJsonKey(json, "label");
    PutJsonString(json, change.label);
    PutJsonKey(json, "name");
    PutJsonString(json, change.name);
    PutJsonKey(json, "column");
    PutJsonString(json, change.column);
    PutJsonKey(json, "old");
    PutJsonString(json, change.old_value);
    PutJsonKey(json, "new");
    PutJsonString(json, change.new_value);
    PutJsonKey(json, "note");
    PutJsonString(json, change.note);
    PutJsonKey(json, "line");
    PutJsonString(json, change.line);
    CloseJsonObject(json);
}

std::string AnswerJson(const ExportAnswer& a) {
    JsonWriter json;
    OpenJsonObject(json);
    PutJsonKey(json, "status");
    PutJsonNumber(json, a.status);
    // Written: the files are in place, even when a later step failed.
    PutJsonKey(json, "written");
    PutJsonBool(json, a.account->would_write && !a.preview);
    PutJsonKey(json, "output");
    PutJsonString(json, a.output);
    PutJsonKey(json, "preview");
    PutJsonBool(json, a.preview);
    PutJsonKey(json, "would_write");
    PutJsonBool(json, a.account->would_write);
    PutJsonKey(json, "compared");
    PutJsonBool(json, a.account->compared);
    PutJsonKey(json, "account");
    PutJsonString(json, a.account->text);
    PutJsonKey(json, "changes");
    OpenJsonArray(json);
    for (const Change& change : a.account->changes.list) {
        PutChange(json, change);
    }
    CloseJsonArray(json);
    CloseJsonObject(json);
    return std::move(json.text);
}

std::string AnswerJson(const ErrorAnswer& a) {
    JsonWriter json;
    OpenJsonObject(json);
    PutJsonKey(json, "error");
    PutJsonString(json, a.error);
    CloseJsonObject(json);
    return std::move(json.text);
}

std::string AnswerJson(const RefusedCellsAnswer& a) {
    JsonWriter json;
    OpenJsonObject(json);
    PutJsonKey(json, "error");
    PutJsonString(json, a.error);
    PutRefusedCells(json, *a.refused);
    CloseJsonObject(json);
    return std::move(json.text);
}

std::string AnswerJson(const QuitAnswer&) {
    JsonWriter json;
    OpenJsonObject(json);
    PutJsonKey(json, "quit");
    PutJsonBool(json, true);
    CloseJsonObject(json);
    return std::move(json.text);
}

}  // namespace

// The connection as the HTTP library reads and writes it: the request's
// head, read first under its deadline, then the rest from the connection
// until the request's own deadline.
class EditStream final : public httplib::Stream {
   public:
    explicit EditStream(Connection connection) : connection_(connection) {}

    // Reads the head, up to its empty line, within time; 0 when it came, else
    // the status to answer (408, 431), or -1 when the client went away.
    int ReadHead(std::chrono::milliseconds time) {
        auto deadline = std::chrono::steady_clock::now() + time;
        char buffer[4096];
        while (head_.find("\r\n\r\n") == std::string::npos) {
            if (head_.size() > kHeadLimit) {
                return 431;
            }
            int left = MillisecondsTo(deadline);
            if (left <= 0 || !WaitToRead(connection_, left)) {
                return 408;
            }
            std::ptrdiff_t n = ReceiveSome(connection_, buffer, sizeof buffer);
            if (n <= 0) {
                return -1;
            }
            head_.append(buffer, static_cast<size_t>(n));
        }
        deadline_ = std::chrono::steady_clock::now() + kBodyTime;
        return 0;
    }

    bool is_readable() const override {
        return taken_ < head_.size() || WaitToRead(connection_, MillisecondsTo(deadline_));
    }
    bool is_writable() const override { return WaitToWrite(connection_, kWriteTimeoutMs); }

    ssize_t read(char* data, size_t size) override {
        if (taken_ < head_.size()) {
            size_t n = std::min(size, head_.size() - taken_);
            std::memcpy(data, head_.data() + taken_, n);
            taken_ += n;
            return static_cast<ssize_t>(n);
        }
        int left = MillisecondsTo(deadline_);
        if (left <= 0 || !WaitToRead(connection_, left)) {
            return -1;
        }
        return static_cast<ssize_t>(ReceiveSome(connection_, data, size));
    }

    ssize_t write(const char* data, size_t size) override {
        if (!is_writable()) {
            return -1;
        }
        return static_cast<ssize_t>(SendSome(connection_, data, size));
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ConnectionAddress(connection_, true, &ip, &port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ConnectionAddress(connection_, false, &ip, &port);
    }
    socket_t socket() const override { return static_cast<socket_t>(connection_); }

    // Ends what is sent and, after an answered request, drops what still
    // comes until the client closes or the drain's limits are reached; then
    // closes the connection.
    void Close(bool answered) {
        EndSending(connection_);
        auto deadline = std::chrono::steady_clock::now() + kDrainTime;
        char buffer[16384];
        size_t dropped = 0;
        while (answered && dropped < kDrainLimit) {
            int left = MillisecondsTo(deadline);
            if (left <= 0 || !WaitToRead(connection_, left)) {
                break;
            }
            std::ptrdiff_t n = ReceiveSome(connection_, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            dropped += static_cast<size_t>(n);
        }
        CloseConnection(connection_);
    }

   private:
    static int MillisecondsTo(std::chrono::steady_clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return left.count() <= 0 ? 0 : static_cast<int>(left.count());
    }

    Connection connection_;                           // the accepted connection
    std::string head_;                                // bytes read with the head
    size_t taken_ = 0;                                // of head_, handed to the library
    std::chrono::steady_clock::time_point deadline_;  // when the request must be in
};

// The HTTP library's server, taking each connection through EditStream:
// one request per connection, its head under a deadline.
class EditHttp final : public httplib::Server {
   private:
    bool process_and_close_socket(socket_t socket) override {
        auto connection = static_cast<Connection>(socket);
        EditStream stream(connection);
        bool hasty = waiting_.fetch_add(1) >= kHeadCap;
        int refused = stream.ReadHead(hasty ? kHastyHeadTime : kHeadTime);
        waiting_.fetch_sub(1);
        if (refused == 0) {
            bool closed = false;
            // An answer goes whole: a range of one would cut its JSON, and
            // an edit's changes with it.
            process_request(stream, true, closed,
                            [](httplib::Request& request) { request.ranges.clear(); });
        } else if (refused > 0) {
            std::string body = AnswerJson(ErrorAnswer{BareReason(refused)});
            std::string answer =
                "HTTP/1.1 " + std::to_string(refused) + " " +
                (refused == 408 ? "Request Timeout" : "Request Header Fields Too Large") +
                "\r\nContent-Type: application/json; charset=utf-8\r\n"
                "Cache-Control: no-store\r\nConnection: close\r\n"
                "Content-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body;
            stream.write(answer.data(), answer.size());
        }
        stream.Close(refused == 0);
        return refused == 0;
    }

    std::atomic<int> waiting_{0};  // connections whose head is not in yet
};

struct EditServer {
    EditHttp http;                     // the listening server
    int port;                          // where it listens
    std::string token;                 // 32 hexadecimal digits, new at every start
    std::string folder;                // the league's folder, as shown
    League league;                     // the league being edited
    std::mutex lock;                   // one request at a time on the league
    std::vector<ShownProblem> shown;   // the problems as the last answer left them
    uint64_t version = 0;              // that answer's state, one more at every change
    std::atomic<bool> stopped{false};  // told to stop: the HTTP library takes one stop only
    int sets_kept = kNoSetsKeptGiven;  // --keep-history's number, for Export and restore
};

namespace {

std::string MakeToken() {
    std::random_device random;
    std::string token;
    char digits[9];
    for (int k = 0; k < 4; ++k) {
        std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(random()));
        token += digits;
    }
    return token;
}

// Equal texts, in a time that does not tell where they differ.
bool SameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char differ = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return differ == 0;
}

// Sets the answer: JSON that AnswerJson wrote.
void AnswerText(httplib::Response& response, int status, std::string json) {
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(std::move(json), "application/json; charset=utf-8");
}

template <typename AnswerType>
void Answer(httplib::Response& response, int status, const AnswerType& answer) {
    AnswerText(response, status, AnswerJson(answer));
}

void Refuse(httplib::Response& response, int status, const std::string& why) {
    Answer(response, status, ErrorAnswer{why});
}

// The page's file that path names ("/" its index), or null.
const PageFile* FindServedFile(const std::string& path) {
    return FindPageFile(path == "/" ? "/index.html" : path);
}

// Whether the request may be served; when not, the answer is set.
bool Admit(const EditServer& server, const httplib::Request& request, httplib::Response& response) {
    std::string port = std::to_string(server.port);
    std::string host = request.get_header_value("Host");
    if (host != "127.0.0.1:" + port && host != "localhost:" + port) {
        Refuse(response, 403, "forbidden: the Host header must be 127.0.0.1:" + port);
        return false;
    }
    if (request.has_header("Origin") && request.get_header_value("Origin") != "http://" + host) {
        Refuse(response, 403, "forbidden: a request from another page");
        return false;
    }
    // The page's own files are built in and hold no league: the token they
    // are opened with is the page's to read from the address.
    if ((request.method == "GET" || request.method == "HEAD") && FindServedFile(request.path)) {
        return true;
    }
    if (SameSecret(request.get_header_value(kTokenHeader), server.token)) {
        return true;
    }
    Refuse(response, 403, "forbidden: the token is missing or wrong");
    return false;
}

// A header's value in small letters, as its tokens are compared.
std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return text;
}

// Whether the request's body may be read: its framing, its length and its
// type; when not, the answer is set and nothing of the body is read.
bool AdmitBody(const httplib::Request& request, httplib::Response& response) {
    const std::string& method = request.method;
    if (method == "GET" || method == "HEAD") {
        return true;
    }
    if (method != "PUT" && method != "POST" && method != "DELETE") {
        Refuse(response, 405, "the editor takes GET, PUT, POST and DELETE only");
        return false;
    }
    bool chunked = request.has_header("Transfer-Encoding");
    if (chunked && Lowered(request.get_header_value("Transfer-Encoding")) != "chunked") {
        Refuse(response, 400, "a bad request: the one Transfer-Encoding taken is chunked");
        return false;
    }
    if (chunked && request.has_header("Content-Length")) {
        Refuse(response, 400, "a bad request: both Content-Length and Transfer-Encoding");
        return false;
    }
    if (!chunked && !request.has_header("Content-Length")) {
        if (method == "DELETE") {
            return true;
        }
        Refuse(response, 400, "a bad request: one with no body must say Content-Length: 0");
        return false;
    }
    if (!chunked) {
        std::string text = request.get_header_value("Content-Length");
        uint64_t length = 0;
        auto read = std::from_chars(text.data(), text.data() + text.size(), length);
        if (text.empty() || read.ec != std::errc() || read.ptr != text.data() + text.size()) {
            Refuse(response, 400, "a bad request: Content-Length is not a number");
            return false;
        }
        if (length > kBodyLimit) {
            Refuse(response, 413, BareReason(413));
            return false;
        }
        if (length == 0) {
            return true;
        }
    }
    if (method == "DELETE") {
        Refuse(response, 400, "a bad request: a DELETE takes no body");
        return false;
    }
    std::string encoding = request.get_header_value("Content-Encoding");
    std::string type = request.get_header_value("Content-Type");
    type = type.substr(0, type.find(';'));
    while (!type.empty() && type.back() == ' ') {
        type.pop_back();
    }
    if (Lowered(type) != "application/json" ||
        (!encoding.empty() && Lowered(encoding) != "identity")) {
        Refuse(response, 415,
               "the body must be JSON, sent uncompressed as Content-Type: application/json");
        return false;
    }
    return true;
}

// The body, read as it comes and never past the limit; false with the
// answer set when it is too large or cannot be read.
bool ReadLimitedBody(const httplib::ContentReader& reader, std::string* body,
                     httplib::Response& response) {
    bool over = false;
    bool whole = reader([&](const char* data, size_t size) {
        if (size > kBodyLimit - body->size()) {
            over = true;
            return false;
        }
        body->append(data, size);
        return true;
    });
    if (over) {
        Refuse(response, 413, BareReason(413));
        return false;
    }
    if (!whole) {
        Refuse(response, 400, "a bad request: the body ended early, or its chunks cannot be read");
        return false;
    }
    return true;
}

// The league's problems now, with their rows.
std::vector<ShownProblem> ProblemsNow(const League& league) {
    std::vector<ShownProblem> shown;
    for (LeagueProblem& p : CheckLeague(league)) {
        size_t rows = p.file == InputFile::kPlayers ? league.players.size() : league.teams.size();
        bool has_row =
            p.file != InputFile::kNone && p.row_line > 0 && static_cast<size_t>(p.row_line) <= rows;
        int64_t row = has_row ? p.row_line - 1 : -1;
        shown.push_back({std::move(p), row});
    }
    return shown;
}

// Whether two problems are shown the same: every member an answer gives.
bool SameShownProblem(const ShownProblem& a, const ShownProblem& b) {
    const LeagueProblem& p = a.problem;
    const LeagueProblem& q = b.problem;
    return a.row == b.row && p.line == q.line && p.file == q.file && p.kind == q.kind &&
           p.column == q.column && p.text == q.text && p.hints == q.hints;
}

// The shifts of a change done forwards or backwards.
std::vector<RowShift> ShiftsOf(const KeptChange& change, bool backwards) {
    std::vector<RowShift> shifts;
    auto take = [&](const KeptStep& step) {
        if (step.table == LeagueTable::kPlayers && (step.inserted || step.removed)) {
            shifts.push_back({step.index, step.inserted != backwards ? 1 : -1});
        }
    };
    if (backwards) {
        std::for_each(change.rbegin(), change.rend(), take);
    } else {
        std::for_each(change.begin(), change.end(), take);
    }
    return shifts;
}

// Moves the rows and lines of the shown problems of player.csv as the
// page moves its own.
void ShiftProblems(std::vector<ShownProblem>& shown, const std::vector<RowShift>& shifts) {
    for (const RowShift& shift : shifts) {
        for (ShownProblem& p : shown) {
            if (p.problem.file != InputFile::kPlayers || p.row < 0) {
                continue;
            }
            auto index = static_cast<int64_t>(shift.index);
            if (shift.by > 0 ? p.row >= index : p.row > index) {
                p.row += shift.by;
                p.problem.line += shift.by;
            }
        }
    }
}

// How far a run that differs is looked through for the two lists to agree
// again; past it, a problem is replaced by the other.
constexpr size_t kDiffReach = 64;

// The splices that make the list before into the list after, in order,
// each at its place in the list before.  Check's order follows the files'
// lines, so an edit's changes stay near its rows.
std::vector<ProblemSplice> ProblemChanges(const std::vector<ShownProblem>& before,
                                          const std::vector<ShownProblem>& after) {
    auto same = [&](size_t i, size_t j) { return SameShownProblem(before[i], after[j]); };
    std::vector<ProblemSplice> splices;
    auto splice = [&](size_t i, size_t dropped, size_t j, size_t taken) {
        // A splice that starts where the last one ends goes on with it;
        // its puts then follow the last one's in the list after.
        if (splices.empty() || splices.back().at + splices.back().drop != i) {
            splices.push_back({i, 0, j, 0});
        }
        splices.back().drop += dropped;
        splices.back().put += taken;
    };
    size_t i = 0;
    size_t j = 0;
    while (i < before.size() || j < after.size()) {
        if (i < before.size() && j < after.size() && same(i, j)) {
            ++i;
            ++j;
            continue;
        }
        if (i == before.size() || j == after.size()) {
            splice(i, before.size() - i, j, after.size() - j);
            break;
        }
        // The nearest place where either list takes up the other again.
        size_t found_a = 0;  // before[i + found_a] is after[j]: drop before it
        size_t found_b = 0;  // after[j + found_b] is before[i]: put before it
        for (size_t k = 1; k < kDiffReach && (found_a == 0 || found_b == 0); ++k) {
            if (found_a == 0 && i + k < before.size() && same(i + k, j)) {
                found_a = k;
            }
            if (found_b == 0 && j + k < after.size() && same(i, j + k)) {
                found_b = k;
            }
        }
        if (found_a != 0 && (found_b == 0 || found_a <= found_b)) {
            splice(i, found_a, j, 0);
            i += found_a;
        } else if (found_b != 0) {
            splice(i, 0, j, found_b);
            j += found_b;
        } else {
            splice(i, 1, j, 1);
            ++i;
            ++j;
        }
    }
    return splices;
}

HistoryOut HistoryOf(const EditServer& s) {
    return {s.league.undone.size(), s.league.redone.size(), IsSaved(s.league), s.version};
}

// Completes an edit's answer once the edit is made: the changes of the
// problems since the last answer (the shown problems' rows moved by shifts
// first), and the history's state.
void FinishEditAnswer(EditServer& s, EditAnswer& answer, std::vector<RowShift> shifts) {
    std::vector<ShownProblem> now = ProblemsNow(s.league);
    ShiftProblems(s.shown, shifts);
    answer.shifts = std::move(shifts);
    answer.problems_from = s.version;
    answer.problem_changes = ProblemChanges(s.shown, now);
    s.shown = std::move(now);
    answer.after = &s.shown;
    ++s.version;
    answer.history = HistoryOf(s);
    // The rows' lines in the files on disk, as the problems give them.
    if (answer.row) {
        answer.row->line = DiskLineOf(s.league, answer.row->table, answer.row->index);
    }
    if (answer.teams) {
        for (RowOut& team : *answer.teams) {
            team.line = DiskLineOf(s.league, team.table, team.index);
        }
    }
    if (answer.steps) {
        for (StepOut& step : *answer.steps) {
            step.line = DiskLineOf(s.league, step.table, step.index);
        }
    }
}

// The whole league, and every problem: the page's fresh start.
std::string LeagueText(EditServer& server) {
    const League& league = server.league;
    server.shown = ProblemsNow(league);
    LeagueAnswer answer = {server.folder, league.text_set,   &league.players, &league.teams,
                           &server.shown, HistoryOf(server), &league};
    return AnswerJson(answer);
}

// The rows an undo or a redo changed, in the order done.
std::vector<StepOut> StepsOf(const League& league, const KeptChange& change, bool backwards) {
    std::vector<StepOut> steps;
    auto take = [&](const KeptStep& step) {
        const std::vector<LeagueRow>& rows =
            step.table == LeagueTable::kPlayers ? league.players : league.teams;
        if (!step.inserted && !step.removed) {
            steps.push_back({step.table, step.index, StepKind::kReplaced, &rows[step.index]});
        } else if (step.inserted != backwards) {
            steps.push_back({step.table, step.index, StepKind::kInserted, &step.row});
        } else {
            steps.push_back({step.table, step.index, StepKind::kRemoved, nullptr});
        }
    };
    if (backwards) {
        std::for_each(change.rbegin(), change.rend(), take);
    } else {
        std::for_each(change.begin(), change.end(), take);
    }
    return steps;
}

// The shifts of the edit just applied (none when it changed nothing).
std::vector<RowShift> ShiftsOfLast(const League& league, size_t undone_before) {
    return league.undone.size() > undone_before ? ShiftsOf(league.undone.back(), false)
                                                : std::vector<RowShift>{};
}

// An undo or a redo: the rows it changed, and the problems' changes.
void ServeHistory(EditServer& s, bool undo, httplib::Response& response) {
    EditAnswer answer;
    answer.steps.emplace();
    std::vector<RowShift> shifts;
    if (undo ? UndoChange(s.league) : RedoChange(s.league)) {
        const KeptChange& change = undo ? s.league.redone.back() : s.league.undone.back();
        answer.steps = StepsOf(s.league, change, undo);
        shifts = ShiftsOf(change, undo);
    }
    FinishEditAnswer(s, answer, std::move(shifts));
    Answer(response, 200, answer);
}

// The body as a JSON object; false with the answer set when it is not one.
bool ReadBody(const std::string& text, httplib::Response& response, Json* body) {
    if (text.empty()) {
        *body = Json::object();
        return true;
    }
    *body = Json::parse(text, nullptr, false);
    if (body->is_discarded() || !body->is_object()) {
        Refuse(response, 400, "the body is not a JSON object");
        return false;
    }
    return true;
}

// The member name of body, true or false, into *value when body has it;
// false with the answer set when it is something else.
bool ReadFlag(const Json& body, const char* name, httplib::Response& response, bool* value) {
    if (!body.contains(name)) {
        return true;
    }
    if (!body[name].is_boolean()) {
        Refuse(response, 400, std::string(name) + " must be true or false");
        return false;
    }
    *value = body[name].get<bool>();
    return true;
}

// The row index of text in a table of size rows; false with the answer set.
bool ReadIndex(std::string_view text, size_t rows, const char* table, httplib::Response& response,
               size_t* index) {
    size_t value = 0;
    std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
    bool digits = !text.empty() && text.size() <= 12 &&
                  text.find_first_not_of("0123456789") == std::string_view::npos;
    if (!digits || read.ec != std::errc() || read.ptr != text.data() + text.size()) {
        // Appended, not added up: g++ 12 at -O3 takes "'" + string for an overlapping copy.
        std::string why = "'";
        why.append(text).append("' is not a row number of ").append(table);
        Refuse(response, 400, why);
        return false;
    }
    if (value >= rows) {
        Refuse(response, 400,
               "row " + std::string(text) + " is out of range: " + table + " has " +
                   std::to_string(rows) + " rows");
        return false;
    }
    *index = value;
    return true;
}

// Why a cell of table cannot take text under the column named name: an
// unknown column, or a text the strict form cannot hold; empty when it can,
// with *column set.  The one wording of both, for a row's edit and a
// range's cells.
std::string CellRefusal(LeagueTable table, const std::string& name, std::string_view text,
                        const Column** column) {
    *column = table == LeagueTable::kPlayers ? FindPlayerColumn(name) : FindTeamColumn(name);
    if (*column == nullptr) {
        return "unknown column '" + name + "' of " +
               (table == LeagueTable::kPlayers ? kPlayerInputName : kTeamInputName);
    }
    if (const char* why = RefusalOf(text)) {
        return "the value of " + name + " holds " + why + "; the strict form cannot hold it";
    }
    return {};
}

// The row with body's column texts put in; false with the answer set,
// and row as it may then be, when a name or a text is refused.
bool PutTexts(const Json& body, LeagueTable table, LeagueRow& row, httplib::Response& response,
              const char* skip = nullptr) {
    std::span<const Column> columns = ColumnsOf(table);
    for (auto item = body.begin(); item != body.end(); ++item) {
        if (skip != nullptr && item.key() == skip) {
            continue;
        }
        const Column* column = nullptr;
        std::string why = CellRefusal(table, item.key(), "", &column);
        if (column != nullptr && !item.value().is_string()) {
            why = "the value of " + item.key() + " is not a string";
        } else if (column != nullptr) {
            why =
                CellRefusal(table, item.key(), item.value().get_ref<const std::string&>(), &column);
        }
        if (!why.empty()) {
            Refuse(response, 400, why);
            return false;
        }
        row[static_cast<size_t>(column - columns.data())] =
            item.value().get_ref<const std::string&>();
    }
    return true;
}

// Why team index t takes no more players, with what the user can do: the
// one wording of a move's refusal and a team cell's.
std::string FullTeamWhy(int t, std::string_view advice) {
    std::string why(TeamAbbreviations[static_cast<size_t>(t)]);
    why.append(" is full: it has ")
        .append(std::to_string(kTeamPlayerCapacity))
        .append(" players, the most the game takes for a team; ")
        .append(advice);
    return why;
}

// Why a team cell edit of player row p to row after is refused, the teams'
// counts (CountTeamPlayers) kept as the edits before it left them: the team
// it names is full, and only Move asks whom to release.  Empty, with the
// player counted on his new team, when it takes him or his team stays.
std::string TeamCellRefusal(const League& league, size_t p, const LeagueRow& after,
                            std::array<int, kTeamCount>& counts) {
    const auto team_column = static_cast<size_t>(FindPlayerColumn("team")->number);
    int from = TeamOfPlayer(league, p);
    int to = FindTeamIndex(after[team_column]);
    if (from == to) {
        return {};
    }
    if (to >= 0 && counts[static_cast<size_t>(to)] >= kTeamPlayerCapacity) {
        return "team " + FullTeamWhy(to, "use Move to choose whom to release");
    }
    if (from >= 0 && TakesListPlace(league.players[p])) {
        --counts[static_cast<size_t>(from)];
    }
    if (to >= 0 && TakesListPlace(after)) {
        ++counts[static_cast<size_t>(to)];
    }
    return {};
}

// The team rows that the edit kept last changes, when it was made after
// undone edits were kept.
std::vector<RowOut> TeamRowsOfLast(const EditServer& s, size_t undone) {
    std::vector<RowOut> teams;
    if (s.league.undone.size() > undone) {
        for (const KeptStep& step : s.league.undone.back()) {
            if (step.table == LeagueTable::kTeams) {
                teams.push_back({LeagueTable::kTeams, step.index, &s.league.teams[step.index]});
            }
        }
    }
    return teams;
}

void ServeEdit(EditServer& s, const httplib::Request& request, const std::string& text,
               httplib::Response& response, LeagueTable table) {
    std::vector<LeagueRow>& rows =
        table == LeagueTable::kPlayers ? s.league.players : s.league.teams;
    size_t index = 0;
    Json body;
    if (!ReadIndex(request.matches[1].str(), rows.size(),
                   table == LeagueTable::kPlayers ? "players" : "teams", response, &index) ||
        !ReadBody(text, response, &body)) {
        return;
    }
    LeagueRow row = rows[index];
    if (!PutTexts(body, table, row, response)) {
        return;
    }
    // A player whose team cell names another team joins it as a move does.
    bool joins = table == LeagueTable::kPlayers &&
                 FindTeamIndex(row[static_cast<size_t>(FindPlayerColumn("team")->number)]) !=
                     TeamOfPlayer(s.league, index);
    if (joins) {
        std::array<int, kTeamCount> counts = CountTeamPlayers(s.league);
        std::string why = TeamCellRefusal(s.league, index, row, counts);
        if (!why.empty()) {
            Refuse(response, 409, why);
            return;
        }
    }
    size_t undone = s.league.undone.size();
    if (row != rows[index]) {
        ApplyChange(s.league, {LeagueStep{table, index, rows[index], row}});
        if (joins) {
            ApplyChange(s.league, TeamCellChange(s.league, index), true);
        }
    }
    EditAnswer answer;
    answer.row = RowOut{table, index, &rows[index]};
    if (joins) {
        answer.teams = TeamRowsOfLast(s, undone);
    }
    FinishEditAnswer(s, answer, {});
    Answer(response, 200, answer);
}

void ServeAdd(EditServer& s, const std::string& text, httplib::Response& response) {
    Json body;
    if (!ReadBody(text, response, &body)) {
        return;
    }
    LeagueRow row(kPlayerColumns.size());
    if (body.contains("copy")) {
        const Json& copy = body["copy"];
        if (!copy.is_number_unsigned() || copy.get<uint64_t>() >= s.league.players.size()) {
            Refuse(response, 400, "copy must be the row number of a player");
            return;
        }
        row = s.league.players[copy.get<size_t>()];
    } else {
        // A new player: a free agent, exported, whose numbers are zero.
        for (const Column& c : kPlayerColumns) {
            bool blank = c.kind == ColumnKind::kText || c.kind == ColumnKind::kNotStored ||
                         c.kind == ColumnKind::kTeamWord;
            if (!blank) {
                row[static_cast<size_t>(c.number)].assign(1, '0');
            }
        }
        row[static_cast<size_t>(FindPlayerColumn("export_flag")->number)].assign(1, '1');
    }
    // A new row takes the smallest free ID unless the body names one, and a
    // copy of a player of a full team is a free agent, left out of no list.
    row[static_cast<size_t>(FindPlayerColumn("player_id")->number)] =
        std::to_string(SmallestFreeId(s.league));
    if (body.contains("copy") &&
        TeamIsFull(s.league,
                   FindTeamIndex(row[static_cast<size_t>(FindPlayerColumn("team")->number)]))) {
        row[static_cast<size_t>(FindPlayerColumn("team")->number)] = kFreeAgentWord;
    }
    if (!PutTexts(body, LeagueTable::kPlayers, row, response, "copy")) {
        return;
    }
    size_t index = s.league.players.size();
    size_t undone = s.league.undone.size();
    ApplyChange(s.league, {LeagueStep{LeagueTable::kPlayers, index, std::nullopt, row}});
    EditAnswer answer;
    answer.index = index;
    answer.row = RowOut{LeagueTable::kPlayers, index, &row};
    FinishEditAnswer(s, answer, ShiftsOfLast(s.league, undone));
    Answer(response, 201, answer);
}

// The answer of a row operation: the rows its change did, in the order done.
void AnswerRowChange(EditServer& s, size_t undone, httplib::Response& response,
                     EditAnswer& answer) {
    std::vector<RowShift> shifts = ShiftsOfLast(s.league, undone);
    answer.steps.emplace();
    if (s.league.undone.size() > undone) {
        answer.steps = StepsOf(s.league, s.league.undone.back(), false);
    }
    FinishEditAnswer(s, answer, std::move(shifts));
    Answer(response, 200, answer);
}

void ServeDelete(EditServer& s, const httplib::Request& request, httplib::Response& response) {
    size_t index = 0;
    if (!ReadIndex(request.matches[1].str(), s.league.players.size(), "players", response,
                   &index)) {
        return;
    }
    size_t undone = s.league.undone.size();
    ApplyChange(s.league, DeleteChange(s.league, index));
    EditAnswer answer;
    answer.index = index;
    AnswerRowChange(s, undone, response, answer);
}

// Deletes the player rows that body's "players" lists, each named once, as
// one edit, each one's roster slots cleared as a single delete clears them.
void ServeDeleteRows(EditServer& s, const std::string& text, httplib::Response& response) {
    Json body;
    if (!ReadBody(text, response, &body)) {
        return;
    }
    const Json& list = body.contains("players") ? body["players"] : Json();
    std::vector<size_t> rows;
    bool formed = list.is_array() && !list.empty();
    for (size_t k = 0; formed && k < list.size(); ++k) {
        formed = list[k].is_number_unsigned() && list[k].get<uint64_t>() < s.league.players.size();
        if (formed) {
            rows.push_back(list[k].get<size_t>());
        }
    }
    std::sort(rows.begin(), rows.end());
    if (!formed || std::adjacent_find(rows.begin(), rows.end()) != rows.end()) {
        Refuse(response, 400,
               "players must be a list of the row numbers of players, each named once");
        return;
    }
    size_t undone = s.league.undone.size();
    // From the last row up, so that each row number still names its row.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        ApplyChange(s.league, DeleteChange(s.league, *row), s.league.undone.size() > undone);
    }
    EditAnswer answer;
    AnswerRowChange(s, undone, response, answer);
}

// The player row that body's member names; false with the answer set.
bool ReadPlayer(const EditServer& s, const Json& body, const char* member,
                httplib::Response& response, size_t* p) {
    const Json& player = body.contains(member) ? body[member] : Json();
    if (!player.is_number_unsigned() || player.get<uint64_t>() >= s.league.players.size()) {
        Refuse(response, 400, std::string(member) + " must be the row number of a player");
        return false;
    }
    *p = player.get<size_t>();
    return true;
}

// What a move and a signing take.
enum class TeamMove : uint8_t {
    kMove,     // any player to a team
    kSign,     // a free agent to a team
    kRelease,  // a player of a team to the free agents
};

// Moves a player to a team, signs a free agent or releases a player, as one
// edit.  A team that is full takes a player only with "release", the row of
// one of its players, who goes to the free agents in the same edit.
void ServeMove(EditServer& s, const std::string& text, httplib::Response& response, TeamMove kind) {
    Json body;
    size_t p = 0;
    if (!ReadBody(text, response, &body) || !ReadPlayer(s, body, "player", response, &p)) {
        return;
    }
    int from = TeamOfPlayer(s.league, p);
    size_t undone = s.league.undone.size();
    EditAnswer answer;
    if (kind == TeamMove::kRelease) {
        if (from < 0) {
            Refuse(response, 409, "the player is a free agent already");
            return;
        }
        ApplyChange(s.league, ReleaseChange(s.league, p));
        answer.row = RowOut{LeagueTable::kPlayers, p, &s.league.players[p]};
        AnswerRowChange(s, undone, response, answer);
        return;
    }
    const Json& team = body.contains("team") ? body["team"] : Json();
    int t = team.is_string() ? FindTeamIndex(team.get<std::string>()) : -1;
    if (t < 0 || team.get<std::string>().size() != 3) {
        Refuse(response, 400, "team must be one of the 30 team abbreviations");
        return;
    }
    if (kind == TeamMove::kSign && from >= 0) {
        Refuse(response, 409,
               "only a free agent is signed: the player is on " +
                   std::string(TeamAbbreviations[static_cast<size_t>(from)]));
        return;
    }
    const std::string& abbreviation = team.get_ref<const std::string&>();
    bool full = from != t && TeamIsFull(s.league, t);
    size_t release = 0;
    if (body.contains("release")) {
        if (!ReadPlayer(s, body, "release", response, &release)) {
            return;
        }
        if (release == p || TeamOfPlayer(s.league, release) != t) {
            Refuse(response, 400,
                   "release must be the row number of another player of " + abbreviation);
            return;
        }
    } else if (full) {
        Refuse(response, 409, FullTeamWhy(t, "release one of them first"));
        return;
    }
    if (body.contains("release")) {
        ApplyChange(s.league, ReleaseChange(s.league, release));
    }
    ApplyChange(s.league, MoveChange(s.league, p, t), s.league.undone.size() > undone);
    answer.row = RowOut{LeagueTable::kPlayers, p, &s.league.players[p]};
    answer.teams = TeamRowsOfLast(s, undone);
    AnswerRowChange(s, undone, response, answer);
}

// A range's edit: many player cells in one change, so one undo step.  Each
// cell is checked as a row's edit checks its texts (and its row must be
// one of player.csv's); a cell refused is named with why, and the rest
// kept ("refused": "keep") or the whole edit refused ("refuse", the one
// taken when none is said).  A cell named twice takes the later text.
void ServeCells(EditServer& s, const std::string& text, httplib::Response& response) {
    Json body;
    if (!ReadBody(text, response, &body)) {
        return;
    }
    bool keep = false;
    if (body.contains("refused")) {
        const Json& refused = body["refused"];
        if (!refused.is_string() || (refused != "keep" && refused != "refuse")) {
            Refuse(response, 400, "refused must be \"keep\" or \"refuse\"");
            return;
        }
        keep = refused == "keep";
    }
    if (!body.contains("cells") || !body["cells"].is_array()) {
        Refuse(response, 400, "cells must be a list of {\"row\", \"column\", \"text\"}");
        return;
    }
    std::vector<LeagueRow>& players = s.league.players;
    // The rows touched, in the order first named, each as it becomes.
    std::vector<size_t> order;
    std::vector<std::optional<LeagueRow>> after(players.size());
    std::vector<RefusedCell> refused;
    for (const Json& cell : body["cells"]) {
        bool formed = cell.is_object() && cell.contains("row") &&
                      cell["row"].is_number_unsigned() && cell.contains("column") &&
                      cell["column"].is_string() && cell.contains("text") &&
                      cell["text"].is_string();
        if (!formed) {
            Refuse(response, 400,
                   "each cell must be {\"row\": a number, \"column\": a name, \"text\": a "
                   "string}");
            return;
        }
        auto row = cell["row"].get<uint64_t>();
        const std::string& name = cell["column"].get_ref<const std::string&>();
        const std::string& value = cell["text"].get_ref<const std::string&>();
        const Column* column = nullptr;
        std::string why = row < players.size()
                              ? CellRefusal(LeagueTable::kPlayers, name, value, &column)
                              : "row " + std::to_string(row) + " is out of range: players has " +
                                    std::to_string(players.size()) + " rows";
        if (!why.empty()) {
            refused.push_back({static_cast<size_t>(row), name, value, std::move(why)});
            continue;
        }
        auto index = static_cast<size_t>(row);
        if (!after[index]) {
            after[index] = players[index];
            order.push_back(index);
        }
        (*after[index])[static_cast<size_t>(column->number)] = value;
    }
    // A team cell that names another team joins it as a move does, in the
    // order the rows were first named: into a full team it is refused.
    const auto team_column = static_cast<size_t>(FindPlayerColumn("team")->number);
    std::vector<size_t> joining;
    std::array<int, kTeamCount> counts = CountTeamPlayers(s.league);
    for (size_t index : order) {
        LeagueRow& row = *after[index];
        std::string why = TeamCellRefusal(s.league, index, row, counts);
        if (!why.empty()) {
            refused.push_back({index, "team", row[team_column], std::move(why)});
            row[team_column] = players[index][team_column];
        } else if (FindTeamIndex(row[team_column]) != TeamOfPlayer(s.league, index)) {
            joining.push_back(index);
        }
    }
    if (!refused.empty() && !keep) {
        std::string why = std::to_string(refused.size()) +
                          (refused.size() == 1 ? " cell was" : " cells were") +
                          " refused, so none was changed";
        Answer(response, 422, RefusedCellsAnswer{why, &refused});
        return;
    }
    LeagueChange change;
    for (size_t index : order) {
        if (*after[index] != players[index]) {
            change.push_back({LeagueTable::kPlayers, index, players[index], *after[index]});
        }
    }
    size_t undone = s.league.undone.size();
    ApplyChange(s.league, change);
    for (size_t index : joining) {
        ApplyChange(s.league, TeamCellChange(s.league, index), true);
    }
    EditAnswer answer;
    answer.rows.emplace();
    for (const LeagueStep& step : change) {
        answer.rows->push_back({LeagueTable::kPlayers, step.index, &players[step.index]});
    }
    answer.teams = TeamRowsOfLast(s, undone);
    answer.refused = &refused;
    FinishEditAnswer(s, answer, {});
    Answer(response, 200, answer);
}

// A save; {"over": [names]} saves over the files named that were changed
// on disk, as the user was told, and {"drop": true} drops the columns of
// the user's that the files had, as the user was asked.
void ServeSave(EditServer& s, const std::string& text, httplib::Response& response) {
    Json body;
    if (!ReadBody(text, response, &body)) {
        return;
    }
    std::vector<std::string_view> over;
    if (body.contains("over")) {
        const Json& names = body["over"];
        bool good = names.is_array();
        for (size_t k = 0; good && k < names.size(); ++k) {
            good = names[k] == kPlayerInputName || names[k] == kTeamInputName;
            if (good) {
                over.push_back(names[k] == kPlayerInputName ? kPlayerInputName : kTeamInputName);
            }
        }
        if (!good) {
            Refuse(response, 400, "over must list player.csv, team.csv or both");
            return;
        }
    }
    bool drop = false;
    if (!ReadFlag(body, "drop", response, &drop)) {
        return;
    }
    SaveResult result = SaveLeague(s.league, over, drop);
    switch (result.status) {
        case SaveStatus::kSaved:
            Answer(response, 200, SaveAnswer{&result, HistoryOf(s)});
            return;
        case SaveStatus::kChangedOnDisk:
        case SaveStatus::kDropsColumns:
            Answer(response, 409, ConflictAnswer{&result});
            return;
        case SaveStatus::kFailed:
            Refuse(response, 500, result.message);
            return;
    }
}

// An imported file, {"file": its bytes in base64, "apply": true or false}:
// what it would change, or, applied, the league after it as one edit.
void ServeImport(EditServer& s, const std::string& text, httplib::Response& response) {
    Json body;
    if (!ReadBody(text, response, &body)) {
        return;
    }
    std::string bytes;
    if (!body.contains("file") || !body["file"].is_string() ||
        !DecodeBase64(body["file"].get_ref<const std::string&>(), &bytes)) {
        Refuse(response, 400, "file must be the file's bytes in base64");
        return;
    }
    bool apply = false;
    if (!ReadFlag(body, "apply", response, &apply)) {
        return;
    }
    LeagueImport import;
    std::string error;
    if (!ReadImport(s.league, bytes, &import, &error)) {
        Refuse(response, 422, error);
        return;
    }
    if (!apply) {
        Answer(response, 200, ImportAnswer{&s.league, &import});
        return;
    }
    if (!import.problems.empty() && import.change.empty()) {
        Refuse(response, 422, "the file changes nothing: " + import.problems.front());
        return;
    }
    ApplyChange(s.league, import.change);
    ++s.version;
    AnswerText(response, 200, LeagueText(s));
}

// Build's text, gathered for the answer.
void TakeNothing(void*, const CheckReport&) {}
void TakeBuildText(void* context, std::string_view text) {
    static_cast<std::string*>(context)->append(text);
}

void ServeExport(EditServer& s, const std::string& text, httplib::Response& response) {
    Json body;
    if (!ReadBody(text, response, &body)) {
        return;
    }
    // force: write even when findings stop the build; preview: a dry run,
    // which says what the export would change and writes nothing.
    bool force = false;
    bool preview = false;
    if (!ReadFlag(body, "force", response, &force) ||
        !ReadFlag(body, "preview", response, &preview)) {
        return;
    }
    if (!IsSaved(s.league)) {
        Refuse(response, 409, "the league has edits that are not saved: save first");
        return;
    }
    std::string output;
    CheckCapture capture = {TakeNothing, TakeBuildText, &output};
    BuildAccount account;
    account.dry_run = preview;
    account.sets_kept = SetsToKeep(s.league.folder.c_str(), s.sets_kept);
    int status = BuildFolder(s.league.folder.c_str(), '\0', force, false, s.league.text_set,
                             &capture, &account);
    Answer(response, 200, ExportAnswer{status, output, preview, &account});
}

// The history of the folder's data files, oldest first.
struct SetHistoryAnswer {
    const std::vector<HistoryEntry>* entries;  // the whole entries
};

// A restore's answer: whether it was done, what it said, what failed.
struct RestoreAnswer {
    const RestoreOutcome* outcome;  // what RestoreSet did
};

std::string AnswerJson(const SetHistoryAnswer& a) {
    JsonWriter json;
    OpenJsonObject(json);
    PutJsonKey(json, "folder");
    PutJsonString(json, kHistoryFolderName);
    PutJsonKey(json, "sets");
    OpenJsonArray(json);
    for (const HistoryEntry& entry : *a.entries) {
        OpenJsonObject(json);
        PutJsonKey(json, "number");
        PutJsonNumber(json, entry.number);
        PutJsonKey(json, "time");
        PutJsonString(json, entry.time);
        PutJsonKey(json, "files");
        PutJsonString(json, DescribeSetFiles(entry.files));
        PutJsonKey(json, "account");
        PutJsonString(json, entry.account);
        CloseJsonObject(json);
    }
    CloseJsonArray(json);
    CloseJsonObject(json);
    return std::move(json.text);
}

std::string AnswerJson(const RestoreAnswer& a) {
    JsonWriter json;
    OpenJsonObject(json);
    PutJsonKey(json, "status");
    PutJsonNumber(json, a.outcome->status);
    // Placed: the set is the folder's, whatever failed after it.
    PutJsonKey(json, "restored");
    PutJsonBool(json, a.outcome->placed);
    PutJsonKey(json, "output");
    PutJsonString(json, a.outcome->text);
    PutJsonKey(json, "errors");
    OpenJsonArray(json);
    std::string joined;
    for (const std::string& error : a.outcome->errors) {
        PutJsonString(json, error);
        joined += (joined.empty() ? "" : "\n") + error;
    }
    CloseJsonArray(json);
    // What failed, in one text, as every refusal's "error" is.
    if (!joined.empty()) {
        PutJsonKey(json, "error");
        PutJsonString(json, joined);
    }
    CloseJsonObject(json);
    return std::move(json.text);
}

void ServeSetHistory(const EditServer& s, httplib::Response& response) {
    std::vector<HistoryEntry> entries;
    std::string error;
    if (!ReadHistory(s.league.folder.c_str(), &entries, &error)) {
        Refuse(response, 500, error);
        return;
    }
    Answer(response, 200, SetHistoryAnswer{&entries});
}

// {"set": N}: set N of the history back as the folder's data files; the
// league's CSV stays as it is.
void ServeRestore(const EditServer& s, const std::string& text, httplib::Response& response) {
    Json body;
    if (!ReadBody(text, response, &body)) {
        return;
    }
    if (!body.contains("set") || !body["set"].is_number_unsigned() ||
        body["set"].get<uint64_t>() == 0 ||
        body["set"].get<uint64_t>() > static_cast<uint64_t>(kHighestSetNumber)) {
        Refuse(response, 400, "set must be the number of a set that the history lists");
        return;
    }
    int number = static_cast<int>(body["set"].get<uint64_t>());
    std::vector<HistoryEntry> entries;
    std::string error;
    if (!ReadHistory(s.league.folder.c_str(), &entries, &error)) {
        Refuse(response, 500, error);
        return;
    }
    bool listed = std::any_of(entries.begin(), entries.end(),
                              [number](const HistoryEntry& e) { return e.number == number; });
    if (!listed) {
        std::string why;
        AppendMessage(&why, InspectMessage::kHistoryNoSet, kHistoryFolderName, number);
        Refuse(response, 404, why);
        return;
    }
    RestoreOutcome outcome = RestoreSet(s.league.folder.c_str(), number,
                                        SetsToKeep(s.league.folder.c_str(), s.sets_kept));
    Answer(response, outcome.placed ? 200 : 500, RestoreAnswer{&outcome});
}

void ServePage(const httplib::Request& request, httplib::Response& response, const EditServer&) {
    const PageFile* file = FindServedFile(request.path);
    if (file == nullptr) {
        Refuse(response, 404, "not found: the editor serves its page and its API only");
        return;
    }
    response.set_header("Cache-Control", "no-store");
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("Content-Security-Policy",
                        "default-src 'self'; connect-src 'self'; img-src 'self' data:; "
                        "frame-ancestors 'none'");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_content(std::string(file->bytes), std::string(file->type));
}

void Route(EditServer& s) {
    httplib::Server& http = s.http;
    http.set_payload_max_length(kBodyLimit);
    // Answers go out at once, not after the client's delayed acknowledgement.
    http.set_tcp_nodelay(true);
    http.set_socket_options([](socket_t listener) { HoldPortAlone(listener); });
    http.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // A client that asks before it sends its body hears the same answer as
    // one that sends it: a refusal at once, never an invitation to send.
    http.set_expect_100_continue_handler([&s](const httplib::Request& request,
                                              httplib::Response& response) {
        return Admit(s, request, response) && AdmitBody(request, response) ? 100 : response.status;
    });
    http.set_pre_routing_handler(
        [&s](const httplib::Request& request, httplib::Response& response) {
            return Admit(s, request, response) && AdmitBody(request, response)
                       ? httplib::Server::HandlerResponse::Unhandled
                       : httplib::Server::HandlerResponse::Handled;
        });
    using Request = httplib::Request;
    using Response = httplib::Response;
    using Reader = httplib::ContentReader;
    // Every handler holds the league for the whole request; a body is read
    // before, so that a slow one holds no one back.
    auto locked = [&s](auto serve) {
        return [&s, serve](const Request& request, Response& response) {
            std::lock_guard<std::mutex> hold(s.lock);
            serve(request, response);
        };
    };
    auto with_body = [&s](auto serve) {
        return [&s, serve](const Request& request, Response& response, const Reader& reader) {
            std::string text;
            if (!ReadLimitedBody(reader, &text, response)) {
                return;
            }
            std::lock_guard<std::mutex> hold(s.lock);
            serve(request, text, response);
        };
    };
    using Text = const std::string&;
    http.Get("/api/league", locked([&s](const Request&, Response& response) {
                 AnswerText(response, 200, LeagueText(s));
             }));
    http.Get("/api/problems", locked([&s](const Request&, Response& response) {
                 std::vector<ShownProblem> problems = ProblemsNow(s.league);
                 Answer(response, 200, ProblemsAnswer{&problems});
             }));
    http.Put("/api/players/(.*)",
             with_body([&s](const Request& request, Text text, Response& response) {
                 ServeEdit(s, request, text, response, LeagueTable::kPlayers);
             }));
    http.Put("/api/teams/(.*)",
             with_body([&s](const Request& request, Text text, Response& response) {
                 ServeEdit(s, request, text, response, LeagueTable::kTeams);
             }));
    http.Post("/api/players", with_body([&s](const Request&, Text text, Response& response) {
                  ServeAdd(s, text, response);
              }));
    http.Delete("/api/players/(.*)", locked([&s](const Request& request, Response& response) {
                    ServeDelete(s, request, response);
                }));
    http.Post("/api/delete", with_body([&s](const Request&, Text text, Response& response) {
                  ServeDeleteRows(s, text, response);
              }));
    http.Post("/api/move", with_body([&s](const Request&, Text text, Response& response) {
                  ServeMove(s, text, response, TeamMove::kMove);
              }));
    http.Post("/api/sign", with_body([&s](const Request&, Text text, Response& response) {
                  ServeMove(s, text, response, TeamMove::kSign);
              }));
    http.Post("/api/release", with_body([&s](const Request&, Text text, Response& response) {
                  ServeMove(s, text, response, TeamMove::kRelease);
              }));
    http.Post("/api/cells", with_body([&s](const Request&, Text text, Response& response) {
                  ServeCells(s, text, response);
              }));
    http.Post("/api/undo", with_body([&s](const Request&, Text, Response& response) {
                  ServeHistory(s, true, response);
              }));
    http.Post("/api/redo", with_body([&s](const Request&, Text, Response& response) {
                  ServeHistory(s, false, response);
              }));
    http.Post("/api/save", with_body([&s](const Request&, Text text, Response& response) {
                  ServeSave(s, text, response);
              }));
    http.Get("/api/saved-files", locked([&s](const Request&, Response& response) {
                 Answer(response, 200, FilesAnswer{&s.league});
             }));
    http.Post("/api/import", with_body([&s](const Request&, Text text, Response& response) {
                  ServeImport(s, text, response);
              }));
    http.Post("/api/reload", with_body([&s](const Request&, Text, Response& response) {
                  std::string error;
                  League fresh;
                  fresh.folder = s.league.folder;
                  if (!LoadLeague(fresh, s.league.text_set, &error)) {
                      Refuse(response, 500, error);
                      return;
                  }
                  fresh.backed_up = s.league.backed_up;
                  s.league = std::move(fresh);
                  ++s.version;
                  AnswerText(response, 200, LeagueText(s));
              }));
    http.Post("/api/export", with_body([&s](const Request&, Text text, Response& response) {
                  ServeExport(s, text, response);
              }));
    http.Get("/api/history",
             locked([&s](const Request&, Response& response) { ServeSetHistory(s, response); }));
    http.Post("/api/restore", with_body([&s](const Request&, Text text, Response& response) {
                  ServeRestore(s, text, response);
              }));
    http.Post("/api/quit", [&s](const Request&, Response& response, const Reader&) {
        Answer(response, 200, QuitAnswer{});
        StopEditServer(s);
    });
    // Any other path with a body is refused before its body is read.
    auto elsewhere = [](const Request&, Response& response, const Reader&) {
        Refuse(response, 404, BareReason(404));
    };
    http.Put("/(.*)", elsewhere);
    http.Post("/(.*)", elsewhere);
    http.Get("/(.*)",
             [&s](const Request& request, Response& response) { ServePage(request, response, s); });
    http.set_error_handler([](const Request&, Response& response) {
        if (response.body.empty()) {
            Refuse(response, response.status, BareReason(response.status));
        }
    });
}

void DeleteServer(EditServer* server) {
    delete server;
}

}  // namespace

std::unique_ptr<EditServer, void (*)(EditServer*)> StartEditServer(const char* folder, int port,
                                                                   const Charset* text_set,
                                                                   std::string* error,
                                                                   int sets_kept) {
    std::unique_ptr<EditServer, void (*)(EditServer*)> none(nullptr, DeleteServer);
    error->clear();
    if (folder != nullptr && !CanEnterFolder(folder)) {
        AppendMessage(error, InspectMessage::kCannotEnter, folder, std::strerror(errno));
        return none;
    }
    std::unique_ptr<EditServer, void (*)(EditServer*)> server(new EditServer, DeleteServer);
    server->folder = FullFolderName(folder);
    server->league.folder = folder != nullptr ? folder : "";
    server->sets_kept = sets_kept;
    if (!LoadLeague(server->league, text_set, error)) {
        return none;
    }
    server->shown = ProblemsNow(server->league);
    server->token = MakeToken();
    ShareTheHeap();
    Route(*server);
    server->port = port == 0 ? server->http.bind_to_any_port("127.0.0.1")
                             : (server->http.bind_to_port("127.0.0.1", port) ? port : -1);
    if (server->port <= 0) {
        // A port held by another editor (or anything else) is never shared.
        if (port != 0 && PortWasTaken()) {
            AppendMessage(error, InspectMessage::kPortInUse, port);
        } else {
            AppendMessage(error, InspectMessage::kCannotListen, port);
        }
        return none;
    }
    return server;
}

namespace {

// The page's address with the token after mark: "?" as printed, "#" in the
// fragment, which the browser never sends.
std::string PageAddress(const EditServer& server, char mark) {
    return "http://127.0.0.1:" + std::to_string(server.port) + "/" + mark + "token=" + server.token;
}

}  // namespace

std::string EditServerAddress(const EditServer& server) {
    return PageAddress(server, '?');
}

std::string EditLaunchPage(const EditServer& server) {
    std::string address = PageAddress(server, '#');
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"referrer\" content=\"no-referrer\">\n"
           "<meta http-equiv=\"refresh\" content=\"0;url=" +
           address +
           "\">\n<title>tarnwick-inspect edit</title>\n</head>\n<body>\n"
           "<p>Opening the league editor: <a href=\"" +
           address + "\">" + address + "</a></p>\n</body>\n</html>\n";
}

void ServeEditRequests(EditServer& server) {
    server.http.listen_after_bind();
}

void StopEditServer(EditServer& server) {
    // A Quit and an interruption, or two Quits, may come together.
    if (!server.stopped.exchange(true)) {
        server.http.stop();
    }
}

namespace {

// What an interruption stops, on the watch's thread alone.
struct InterruptStop {
    EditServer* server;  // the server to stop
    bool stopped;        // it was
};

void StopOnInterrupt(void* context) {
    auto* stop = static_cast<InterruptStop*>(context);
    if (!stop->stopped && stop->server->http.is_running()) {
        stop->stopped = true;
        StopEditServer(*stop->server);
    }
}

}  // namespace

int RunEdit(const char* folder, int port, bool open_browser, const Charset* text_set,
            int sets_kept) {
    std::string error;
    auto server = StartEditServer(folder, port, text_set, &error, sets_kept);
    if (!server) {
        // One reason, or the file's problems, one a line, as normalize names them.
        while (!error.empty() && error.back() == '\n') {
            error.pop_back();
        }
        if (error.find('\n') == std::string::npos) {
            ReportComposed(error);
        } else {
            Report(InspectMessage::kLeagueNotLoaded);
            WriteError(error.append("\n"));
        }
        return 1;
    }
    std::string address = EditServerAddress(*server);
    PrintOut("%s\n", address.c_str());
    PrintOut("Editing the league in %s; stop with the page's Quit or Ctrl-C.\n",
             server->folder.c_str());
    std::fflush(stdout);
    // Before the serving's threads, which hold the interruptions back too.
    // The server is stopped once, when it serves: a stop before that is
    // lost, and the HTTP library allows no second one.
    InterruptStop stop = {server.get(), false};
    InterruptWatchPtr watch = WatchInterrupts(StopOnInterrupt, &stop);
    // The browser is given a file only the user can read, never the token:
    // an opener's command line is there for every user to see.
    PrivateFile launch;
    if (open_browser && (!WritePrivateFile(kLaunchPageName, EditLaunchPage(*server), &launch) ||
                         !OpenInBrowser(launch.path.c_str()))) {
        Report(InspectMessage::kNoBrowser);
    }
    ServeEditRequests(*server);
    RemovePrivateFile(&launch);
    EndAsInterrupted(*watch);
    return 0;
}

}  // namespace tarnwick::inspect
