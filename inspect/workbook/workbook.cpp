// The workbook command: the league read into rows of cell texts, then
// written by libxlsxwriter into a scratch file beside the workbook, whose
// bytes go through the output set onto the workbook's name.
#include "workbook/workbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "base/whole_file.h"
#include "column_rules.h"
#include "columns.h"
#include "datafiles/data_files.h"
#include "datafiles/round_trip.h"
#include "export.h"
#include "export_run.h"
#include "output_set.h"
#include "platform.h"
#include "player_database.h"
#include "sheet/normalize.h"
#include "sheet/sheet_layout.h"
#include "sheet/table_rows.h"
#include "utf8.h"

namespace tarnwick::inspect {

namespace {

// The most bytes of one CSV file read, far over what the exporter's store
// holds in any form a spreadsheet saves.
constexpr size_t kInputLimit = size_t{256} << 20;

// The document time of every workbook, 2000-01-01 00:00 UTC, so that the
// same league gives the same bytes.
constexpr std::time_t kDocumentTime = 946684800;

// The widest a column is made, in characters, however long its texts.
constexpr double kWidestColumn = 60.0;

// What a name of a workbook ends in; any other name is refused, so that a
// workbook never lands on a league's CSV or data file.
constexpr std::string_view kWorkbookExtension = ".xlsx";

// The scratch file's name is the workbook's with this after it.
constexpr const char* kScratchSuffix = ".partial";

// A table's rows, each its columns' texts in UTF-8.
using Row = std::vector<std::string>;

// The league as cell texts, and where it was read from.
struct LeagueCells {
    std::vector<Row> players;  // one per player line or record
    std::vector<Row> teams;    // one per team line or team file
    bool from_data_files;      // read from the data files, else from the CSV files
};

// True when the bytes are well-formed UTF-8 throughout; *bad: the offset of
// the first byte that is not.
bool IsUtf8(std::string_view text, size_t* bad) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = 0; at < text.size();) {
        if (bytes[at] < 0x80) {
            ++at;
            continue;
        }
        size_t length = WellFormedUtf8Length(bytes + at, text.size() - at);
        if (length == 0) {
            *bad = at;
            return false;
        }
        at += length;
    }
    return true;
}

// A stored text in UTF-8 into *cell: converted from an 8-bit text_set, or
// as its bytes when they are UTF-8 already; false (reported at the record,
// counted from 1) when they are not and no 8-bit set was given (utf-8
// passes the bytes as they are, which a workbook takes only as UTF-8).
bool TakeStoredText(std::string_view stored, const Charset* text_set, const char* path,
                    long long record, std::string* cell) {
    if (text_set != nullptr && *text_set != Charset::kUtf8) {
        char utf8[3 * kLineCapacity + 1];
        Conversion c = ConvertToUtf8(*text_set, stored.data(), stored.size(), utf8, sizeof utf8);
        cell->assign(utf8, c.length);
        return true;
    }
    size_t bad = 0;
    if (!IsUtf8(stored, &bad)) {
        Report(InspectMessage::kNotUtf8Text, path, record);
        return false;
    }
    cell->assign(stored);
    return true;
}

// One record's row, through the column table as players and team print it.
template <size_t N>
bool TakeRecord(const std::array<Column, N>& columns, const void* record, const Charset* text_set,
                const char* path, long long number, Row* row) {
    row->resize(N);
    char text[kLineCapacity];
    for (const Column& c : columns) {
        size_t length = WriteColumnText(c, record, text, sizeof text);
        std::string& cell = (*row)[static_cast<size_t>(c.number)];
        if (c.kind == ColumnKind::kText) {
            if (!TakeStoredText({text, length}, text_set, path, number, &cell)) {
                return false;
            }
        } else {
            cell.assign(text, length);
        }
    }
    return true;
}

// The player data file's records, a well-formed file's, into rows.
bool ReadPlayerRecords(const char* path, const Charset* text_set, std::vector<Row>& rows) {
    auto reader = std::make_unique<PlayerFileReader>();
    if (!OpenPlayerFile(*reader, path)) {
        return false;
    }
    bool good = true;
    bool failed = false;
    const uint8_t* bytes = nullptr;
    long long number = 0;
    while (good && ReadPlayerBytes(*reader, &bytes, &failed)) {
        ++number;
        good = CheckPlayerTexts(*reader, bytes);
        PlayerRecord record;
        DecodePlayerRecord(bytes, &record);
        rows.emplace_back();
        good = good && TakeRecord(kPlayerColumns, &record, text_set, path, number, &rows.back());
    }
    ClosePlayerFile(*reader);
    return good && !failed;
}

// The team data files of folder that are there, in team order, into rows.
bool ReadTeamRecords(const char* folder, const Charset* text_set, std::vector<Row>& rows) {
    auto bytes = std::make_unique<uint8_t[]>(kTeamFileSize);
    for (int t = 0; t < kTeamCount; ++t) {
        char path[kPathMax];
        if (!PathInFolder(folder, DataFileNames()[1 + t], path) || !PathExists(path)) {
            continue;
        }
        if (!CheckTeamFile(path, bytes.get())) {
            return false;
        }
        TeamRecord record;
        DecodeTeamFile(bytes.get(), &record);
        rows.emplace_back();
        if (!TakeRecord(kTeamColumns, &record, text_set, path, 1, &rows.back())) {
            return false;
        }
    }
    return true;
}

void TakeProblem(void* context, long long line, const char* what, std::string_view column) {
    const char* path = static_cast<const char*>(context);
    if (column.empty()) {
        Report(InspectMessage::kLocatedProblem, path, line, what);
    } else {
        Report(InspectMessage::kLocatedProblemInColumn, path, line, what,
               static_cast<int>(column.size()), column.data());
    }
}

// A spreadsheet's CSV file, read by the one header rule, into rows; false
// when it cannot be read or has a problem, each said.
bool ReadCsvRows(const char* folder, const char* name, size_t fields, std::vector<Row>& rows) {
    char path[kPathMax];
    std::string bytes;
    if (!PathInFolder(folder, name, path) ||
        ReadWholeFile(path, kInputLimit, &bytes) != WholeFileStatus::kRead) {
        Report(InspectMessage::kCannotRead, path, OpenFailureText(errno));
        return false;
    }
    size_t bad = 0;
    if (!IsUtf8(bytes, &bad)) {
        long long line =
            1 + std::count(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(bad), '\n');
        Report(InspectMessage::kNotUtf8Text, path, line);
        return false;
    }
    TableRead read;
    switch (ReadTableRows(bytes, fields, TakeProblem, path, rows, &read)) {
        case TableReadStatus::kRead:
            return true;
        case TableReadStatus::kNoLayout:
            Report(InspectMessage::kNotASpreadsheetCsv, path, fields);
            return false;
        case TableReadStatus::kOtherFields:
            Report(InspectMessage::kAnotherFilesRecords, path, read.layout.fields, fields);
            return false;
        case TableReadStatus::kHasProblems:
            return false;
    }
    return false;
}

// The league of folder, from its data files when the player data file is
// there, else from its CSV files.
bool ReadLeague(const char* folder, const Charset* text_set, LeagueCells* league) {
    char path[kPathMax];
    bool has_players = PathInFolder(folder, kPlayerDataFileName, path) && PathExists(path);
    league->from_data_files = has_players;
    if (has_players) {
        return ReadPlayerRecords(path, text_set, league->players) &&
               ReadTeamRecords(folder, text_set, league->teams);
    }
    char team_path[kPathMax];
    if (!PathInFolder(folder, kPlayerInputName, path) || !PathExists(path) ||
        !PathInFolder(folder, kTeamInputName, team_path) || !PathExists(team_path)) {
        Report(InspectMessage::kNoLeagueInFolder, folder == nullptr ? "." : folder);
        return false;
    }
    bool players = ReadCsvRows(folder, kPlayerInputName, kPlayerColumns.size(), league->players);
    bool teams = ReadCsvRows(folder, kTeamInputName, kTeamColumns.size(), league->teams);
    return players && teams;
}

// How a column's cells are written.
enum class CellKind : uint8_t {
    kText,     // a string, formatted as text
    kInteger,  // a whole number
    kReal,     // a real number with two decimals
};

CellKind CellKindOf(const Column& c) {
    if (IsRealColumn(c)) {
        return CellKind::kReal;
    }
    if (HasStoredRange(c.kind) || c.kind == ColumnKind::kExportFlag) {
        return CellKind::kInteger;
    }
    return CellKind::kText;
}

// The formats of a workbook's cells.
struct Formats {
    lxw_format* header;   // the header row: bold, as text
    lxw_format* text;     // a text column
    lxw_format* integer;  // a whole number
    lxw_format* real;     // a real number
};

Formats AddFormats(lxw_workbook* book) {
    Formats f = {workbook_add_format(book), workbook_add_format(book), workbook_add_format(book),
                 workbook_add_format(book)};
    format_set_bold(f.header);
    format_set_num_format(f.header, "@");
    format_set_num_format(f.text, "@");
    format_set_num_format(f.integer, "0");
    format_set_num_format(f.real, "0.00");
    return f;
}

lxw_format* FormatOf(const Formats& formats, CellKind kind) {
    switch (kind) {
        case CellKind::kInteger:
            return formats.integer;
        case CellKind::kReal:
            return formats.real;
        case CellKind::kText:
            break;
    }
    return formats.text;
}

// The cell's number, when its whole text is one (finite, in decimal).
bool ParseNumber(std::string_view text, CellKind kind, double* value) {
    const char* end = text.data() + text.size();
    if (kind == CellKind::kInteger) {
        long long whole = 0;
        auto [at, error] = std::from_chars(text.data(), end, whole);
        *value = static_cast<double>(whole);
        return error == std::errc() && at == end && !text.empty();
    }
    auto [at, error] = std::from_chars(text.data(), end, *value, std::chars_format::fixed);
    return error == std::errc() && at == end && !text.empty() && std::isfinite(*value);
}

// The characters of UTF-8 text: its bytes that begin one.
size_t CharacterCount(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The validation of a column: the values the game stores as they are.
struct Validation {
    lxw_data_validation rule;                       // what libxlsxwriter is given
    std::vector<const char*> list;                  // a list's entries, null-ended
    std::array<char, kColumnRuleCapacity> message;  // the column's rule, shown on a refusal
};

// The column's validation into *v, its list taking team_words after the
// teams; false for a column that has none (one that is not stored).
bool ValidationOf(const Column& c, std::span<const std::string> team_words, Validation* v) {
    v->rule = {};
    lxw_data_validation& r = v->rule;
    r.ignore_blank = LXW_VALIDATION_ON;
    r.show_error = LXW_VALIDATION_ON;
    r.error_type = LXW_VALIDATION_ERROR_TYPE_STOP;
    r.criteria = LXW_VALIDATION_CRITERIA_BETWEEN;
    FormatColumnRule(c, v->message.data(), v->message.size());
    r.error_message = v->message.data();
    StoredRange stored = StoredRangeOf(c.kind);
    if (HoldsRating(c)) {
        r.validate = LXW_VALIDATION_TYPE_INTEGER;
        stored = kRatingRange;
    } else if (c.kind == ColumnKind::kStamina) {
        r.validate = LXW_VALIDATION_TYPE_INTEGER;
        stored.lowest = kStaminaFloor;
    } else if (c.kind == ColumnKind::kExportFlag) {
        r.validate = LXW_VALIDATION_TYPE_INTEGER;
        stored = {0, 1};
    } else if (HasStoredRange(c.kind)) {
        r.validate = LXW_VALIDATION_TYPE_INTEGER;
    } else if (c.kind == ColumnKind::kFactor) {
        r.validate = LXW_VALIDATION_TYPE_DECIMAL;
        r.minimum_number = static_cast<double>(kFactorLowest);
        r.maximum_number = static_cast<double>(kFactorHighest);
        return true;
    } else if (c.kind == ColumnKind::kThirds) {
        // Whole thirds of an inning in 16 bits.
        r.validate = LXW_VALIDATION_TYPE_DECIMAL;
        StoredRange thirds = StoredRangeOf(ColumnKind::kInt16);
        r.minimum_number = static_cast<double>(thirds.lowest) / 3.0;
        r.maximum_number = static_cast<double>(thirds.highest) / 3.0;
        return true;
    } else if (c.kind == ColumnKind::kTeamWord) {
        r.validate = LXW_VALIDATION_TYPE_LIST;
        v->list.clear();
        for (std::string_view team : TeamAbbreviations) {
            v->list.push_back(team.data());
        }
        for (const std::string& word : team_words) {
            v->list.push_back(word.c_str());
        }
        v->list.push_back(nullptr);
        r.value_list = const_cast<char**>(v->list.data());
        return true;
    } else if (c.kind == ColumnKind::kText) {
        r.validate = LXW_VALIDATION_TYPE_LENGTH;
        r.criteria = LXW_VALIDATION_CRITERIA_LESS_THAN_OR_EQUAL_TO;
        r.value_number = c.width - 1;
        return true;
    } else {
        return false;
    }
    r.minimum_number = static_cast<double>(stored.lowest);
    r.maximum_number = static_cast<double>(stored.highest);
    return true;
}

// The words of the league's team column that name no team, in the order
// first met: how this league writes free agency, offered beside the teams
// in the column's list, as many as the list's 255 characters hold.
std::vector<std::string> FreeAgencyWords(const std::vector<Row>& players) {
    constexpr size_t kListCharacters = 255;
    size_t used = 0;
    for (std::string_view team : TeamAbbreviations) {
        used += team.size() + 1;
    }
    const size_t at = static_cast<size_t>(FindPlayerColumn("team")->number);
    std::vector<std::string> words;
    for (const Row& row : players) {
        const std::string& word = row[at];
        if (word.empty() || FindTeamIndex(word.c_str()) >= 0 ||
            std::find(words.begin(), words.end(), word) != words.end() ||
            word.find_first_of(",\"") != std::string::npos) {
            continue;
        }
        if (used + word.size() + 1 > kListCharacters) {
            break;
        }
        used += word.size() + 1;
        words.push_back(word);
    }
    return words;
}

// One sheet: the header row frozen, its cells, each column's format,
// width, validation and rule; false when libxlsxwriter refuses a part.
template <size_t N>
bool WriteSheet(lxw_workbook* book, const char* name, const std::array<Column, N>& columns,
                const std::vector<Row>& rows, const Formats& formats,
                std::span<const std::string> team_words) {
    lxw_worksheet* sheet = workbook_add_worksheet(book, name);
    if (sheet == nullptr) {
        return false;
    }
    worksheet_freeze_panes(sheet, 1, 0);
    bool good = true;
    for (const Column& c : columns) {
        const auto col = static_cast<lxw_col_t>(c.number);
        CellKind kind = CellKindOf(c);
        lxw_format* format = FormatOf(formats, kind);
        std::string name_text(c.name);
        good = worksheet_write_string(sheet, 0, col, name_text.c_str(), formats.header) ==
                   LXW_NO_ERROR &&
               good;
        std::array<char, kColumnRuleCapacity> rule{};
        FormatColumnRule(c, rule.data(), rule.size());
        good = worksheet_write_comment(sheet, 0, col, rule.data()) == LXW_NO_ERROR && good;
        size_t widest = c.name.size();
        lxw_row_t r = 1;
        for (const Row& row : rows) {
            const std::string& text = row[static_cast<size_t>(c.number)];
            widest = std::max(widest, CharacterCount(text));
            double value = 0;
            lxw_error written = LXW_NO_ERROR;
            if (kind == CellKind::kText) {
                written = worksheet_write_string(sheet, r, col, text.c_str(), format);
            } else if (ParseNumber(text, kind, &value)) {
                written = worksheet_write_number(sheet, r, col, value, format);
            } else if (!text.empty()) {
                // Not a number: kept as it was typed, for the spreadsheet to show.
                written = worksheet_write_string(sheet, r, col, text.c_str(), formats.text);
            }
            good = written == LXW_NO_ERROR && good;
            ++r;
        }
        double width = std::min(kWidestColumn, static_cast<double>(widest) + 2.0);
        good = worksheet_set_column(sheet, col, col, width, format) == LXW_NO_ERROR && good;
        Validation v;
        if (ValidationOf(c, team_words, &v)) {
            good = worksheet_data_validation_range(sheet, 1, col, LXW_ROW_MAX - 1, col, &v.rule) ==
                       LXW_NO_ERROR &&
                   good;
        }
    }
    return good;
}

// The workbook of the league into path; false (said) when it could not be
// written.
bool WriteWorkbook(const char* path, const LeagueCells& league) {
    lxw_workbook_options options = {};
    lxw_workbook* book = workbook_new_opt(path, &options);
    if (book == nullptr) {
        Report(InspectMessage::kCannotCreate, path, OpenFailureText(errno));
        return false;
    }
    lxw_doc_properties properties = {};
    properties.created = kDocumentTime;
    workbook_set_properties(book, &properties);
    Formats formats = AddFormats(book);
    std::vector<std::string> words = FreeAgencyWords(league.players);
    bool good = WriteSheet(book, "players", kPlayerColumns, league.players, formats, words) &&
                WriteSheet(book, "teams", kTeamColumns, league.teams, formats, {});
    lxw_error closed = workbook_close(book);
    if (!good || closed != LXW_NO_ERROR) {
        Report(InspectMessage::kWorkbookNotWritten, path,
               closed != LXW_NO_ERROR ? lxw_strerror(closed) : "a part was refused");
        RemoveFile(path);
        return false;
    }
    return true;
}

// The scratch file's bytes onto the workbook's name, through the output
// set; the scratch file is removed either way.
bool PlaceWorkbook(const char* scratch, const char* path) {
    std::string bytes;
    bool read = ReadWholeFile(scratch, kInputLimit, &bytes) == WholeFileStatus::kRead;
    int error = errno;
    RemoveFile(scratch);
    if (!read) {
        Report(InspectMessage::kCannotReadAgain, scratch, OpenFailureText(error));
        return false;
    }
    OutputFile file;
    if (!OpenOutputFile(file, path)) {
        Report(InspectMessage::kCannotCreate, path, OpenFailureText(errno));
        return false;
    }
    if (!WriteOutputFile(file, bytes.data(), bytes.size())) {
        Report(InspectMessage::kCannotWrite, path, OpenFailureText(errno));
        AbandonOutputFile(file);
        return false;
    }
    const char* unsynced = nullptr;
    if (!CommitOutputFile(file) || !SyncOutputFolders(&unsynced)) {
        Report(InspectMessage::kCannotWrite, path, OpenFailureText(errno));
        return false;
    }
    return true;
}

bool EndsWithExtension(std::string_view path) {
    if (path.size() < kWorkbookExtension.size()) {
        return false;
    }
    std::string_view end = path.substr(path.size() - kWorkbookExtension.size());
    return std::equal(end.begin(), end.end(), kWorkbookExtension.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
    });
}

}  // namespace

int RunWorkbook(const WorkbookRequest& request) {
    char path[kPathMax];
    if (request.output != nullptr) {
        if (std::strlen(request.output) >= kPathMax) {
            Report(InspectMessage::kCannotCreate, request.output, OpenFailureText(ENAMETOOLONG));
            return 1;
        }
        std::strcpy(path, request.output);
    } else if (!PathInFolder(request.folder, kWorkbookName, path)) {
        Report(InspectMessage::kCannotCreate, kWorkbookName, OpenFailureText(errno));
        return 1;
    }
    if (!EndsWithExtension(path)) {
        Report(InspectMessage::kNotAWorkbookName, path);
        return 1;
    }
    if (PathExists(path) && !request.force) {
        Report(InspectMessage::kWorkbookExists, path);
        return 1;
    }
    LeagueCells league;
    if (!ReadLeague(request.folder, request.text_set, &league)) {
        return 1;
    }
    std::string scratch = std::string(path) + kScratchSuffix;
    if (!WriteWorkbook(scratch.c_str(), league) || !PlaceWorkbook(scratch.c_str(), path)) {
        return 1;
    }
    const char* folder = request.folder == nullptr ? "." : request.folder;
    Report(InspectMessage::kWorkbookWritten, path,
           league.from_data_files ? "data files" : "player.csv and team.csv", folder);
    return 0;
}

}  // namespace tarnwick::inspect
