// The players, team, show and diff commands.
#include "datafiles/commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/messages.h"
#include "checks.h"
#include "columns.h"
#include "datafiles/data_files.h"
#include "datafiles/fields.h"
#include "datafiles/round_trip.h"
#include "export.h"
#include "file_io.h"
#include "platform.h"
#include "player_database.h"

namespace tarnwick::inspect {

namespace {

// The most records an export writes: 30 teams of 25 players.
constexpr int kExportRecordCapacity = kTeamCount * kTeamPlayerCapacity;

// The columns whose stored bytes the commands read directly.
constexpr const Column& kFirstNameColumn = *FindPlayerColumn("first_name");
constexpr const Column& kLastNameColumn = *FindPlayerColumn("last_name");
constexpr const Column& kTeamColumn = *FindPlayerColumn("team");
constexpr const Column& kPositionColumn = *FindPlayerColumn("position");

bool IsTeamIndex(int t) {
    return t >= 0 && t < kTeamCount;
}

const char* TeamName(int t) {
    return IsTeamIndex(t) ? TeamAbbreviations[t].data() : "none";
}

// Flushes standard output; the exit status for a command that went well
// so far (clean) or not.
int Finish(bool clean) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Report(InspectMessage::kStandardOutputError);
        return 1;
    }
    return clean ? 0 : 1;
}

// Room for "player", an ID and the two names with every byte escaped.
constexpr size_t kPlayerLabelCapacity = 2 * kValueCapacity + 32;

// "Ann Miller": the first and last name of a player record.
void NamePlayer(const uint8_t* bytes, char* out, size_t capacity) {
    char first[kValueCapacity];
    char last[kValueCapacity];
    FormatPlainText(bytes + kFirstNameColumn.offset, static_cast<size_t>(kFirstNameColumn.width),
                    first, sizeof first);
    FormatPlainText(bytes + kLastNameColumn.offset, static_cast<size_t>(kLastNameColumn.width),
                    last, sizeof last);
    std::snprintf(out, capacity, "%s %s", first, last);
}

void ReportIssues(const IssueList& issues, const char* where) {
    for (int k = 0; k < issues.count; ++k) {
        Report(InspectMessage::kFileIssue, where, static_cast<const char*>(issues.text[k]));
    }
}

// The header row: the column names, quoted like the lines after it.
template <size_t N>
void WriteHeader(const std::array<Column, N>& columns) {
    char line[kHeaderLineCapacity];
    size_t length = FormatHeaderLine(columns.data(), static_cast<int>(N), line, sizeof line);
    WriteOut(line, length);
}

// A file of an export folder: dir, a separator and name, in out (kPathMax).
void JoinPath(const char* dir, const char* name, char* out) {
    size_t length = std::strlen(dir);
    bool has_slash = length > 0 && IsPathSeparator(dir[length - 1]);
    std::snprintf(out, kPathMax, "%s%s%s", dir, has_slash ? "" : "/", name);
}

// The team data file of team t in an export folder, in path (kPathMax), and
// whether it is there; a missing one is not an error, since a team without a
// team.csv line gets no file.
bool FindTeamFile(const char* dir, int t, char* path) {
    char name[8];
    std::snprintf(name, sizeof name, "%s.DAT", TeamAbbreviations[t].data());
    JoinPath(dir, name, path);
    return PathExists(path);
}

// True when the last part of path is the player data file's name: exactly
// on POSIX, in any case on Windows, as each system's file names are found.
bool IsPlayerFileName(const char* path) {
    const char* name = path;
    for (const char* c = path; *c != '\0'; ++c) {
        if (IsPathSeparator(*c)) {
            name = c + 1;
        }
    }
#if defined(_WIN32)
    size_t length = std::strlen(kPlayerDataFileName);
    if (std::strlen(name) != length) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] + 32) : name[i];
        if (c != kPlayerDataFileName[i]) {
            return false;
        }
    }
    return true;
#else
    return std::strcmp(name, kPlayerDataFileName) == 0;
#endif
}

bool IsFolder(const char* path) {
    FileKind kind;
    return DescribePath(path, &kind) && kind == FileKind::kFolder;
}

// The files a command's arguments stand for: a file as given; an export
// folder for the team data files in it, in team order, after its player data
// file when with_players.  The joined paths are kept in text.
constexpr int kListCapacity = 4096;
constexpr size_t kListTextCapacity = size_t{1} << 20;

struct FileList {
    int count;                         // of paths
    const char* paths[kListCapacity];  // the files, in order
    size_t used;                       // bytes of text taken
    char text[kListTextCapacity];      // the joined paths, one after another
    char path[kPathMax];               // a folder's file being joined
};

// Adds path to the list, copied when it is a folder's file (joined); false
// when the list is full.
bool ListFile(FileList& file_list, const char* path, bool joined) {
    size_t size = std::strlen(path) + 1;
    if (file_list.count == kListCapacity || (joined && kListTextCapacity - file_list.used < size)) {
        Report(InspectMessage::kTooManyDataFiles, kListCapacity);
        return false;
    }
    if (joined) {
        char* kept = file_list.text + file_list.used;
        std::memcpy(kept, path, size);
        file_list.used += size;
        path = kept;
    }
    file_list.paths[file_list.count++] = path;
    return true;
}

// Fills file_list from the arguments; false, with a message, when a folder
// holds none of the files it stands for or the list cannot hold them all.
bool ListDataFiles(FileList& file_list, const char* const* args, int count, bool with_players) {
    file_list.count = 0;
    file_list.used = 0;
    bool good = true;
    char* path = file_list.path;
    for (int i = 0; i < count; ++i) {
        if (!IsFolder(args[i])) {
            if (!ListFile(file_list, args[i], false)) {
                return false;
            }
            continue;
        }
        int found = 0;
        JoinPath(args[i], kPlayerDataFileName, path);
        if (with_players && PathExists(path)) {
            if (!ListFile(file_list, path, true)) {
                return false;
            }
            ++found;
        }
        for (int t = 0; t < kTeamCount; ++t) {
            if (FindTeamFile(args[i], t, path)) {
                if (!ListFile(file_list, path, true)) {
                    return false;
                }
                ++found;
            }
        }
        if (found == 0) {
            if (with_players) {
                Report(InspectMessage::kNoDataFileInFolder, args[i]);
            } else {
                Report(InspectMessage::kNoTeamFileInFolder, args[i]);
            }
            good = false;
        }
    }
    return good;
}

// What players works with, taken once for the run.
struct PlayersWork {
    PlayerFileReader reader;                          // the file
    RepairCheck repairs;                              // the exporter's checks on a copy
    IssueList issues;                                 // the record's
    char line[kLineCapacity];                         // the record's line
    char where[kPathMax + 2 * kPlayerLabelCapacity];  // the record, for its issues
};

}  // namespace

int RunPlayers(const char* path, bool header, const Charset* text_set) {
    auto work = std::make_unique_for_overwrite<PlayersWork>();
    work->repairs = RepairCheck{};
    PlayerFileReader& reader = work->reader;
    if (!OpenPlayerFile(reader, path)) {
        return 1;
    }
    // First pass: the faults that make the file bad, and how many pitchers
    // each team has among the players the exporter would keep, which decides
    // whether it validates that team's players at all.
    int kept[kTeamCount] = {};
    int pitchers[kTeamCount] = {};
    bool good = true;
    bool failed = false;
    const uint8_t* bytes;
    while (ReadPlayerBytes(reader, &bytes, &failed)) {
        if (!CheckPlayerTexts(reader, bytes)) {
            good = false;
        }
        int t = static_cast<int8_t>(bytes[kTeamColumn.offset]);
        if (IsTeamIndex(t) && kept[t] < kTeamPlayerCapacity) {
            ++kept[t];
            pitchers[t] += static_cast<int8_t>(bytes[kPositionColumn.offset]) == 0;
        }
    }
    if (!good || failed || !RewindPlayerFile(reader)) {
        ClosePlayerFile(reader);
        return 1;
    }

    if (header) {
        WriteHeader(kPlayerColumns);
    }
    int seen[kTeamCount] = {};
    int last_team = -1;
    bool clean = true;
    bool checks_ran = true;
    char* line = work->line;
    IssueList& issues = work->issues;
    while (ReadPlayerBytes(reader, &bytes, &failed)) {
        PlayerRecord record;
        DecodePlayerRecord(bytes, &record);
        issues.count = 0;
        FindPlayerIssues(record, &issues);
        int t = record.team_index;
        if (IsTeamIndex(t)) {
            if (t < last_team) {
                AddIssue(&issues, InspectMessage::kIssueTeamOrder, TeamName(t),
                         TeamName(last_team));
            } else {
                last_team = t;
            }
            if (++seen[t] > kTeamPlayerCapacity) {
                AddIssue(&issues, InspectMessage::kIssueTeamFull, TeamName(t), kTeamPlayerCapacity);
            } else if (pitchers[t] <= kMaxPitchers &&
                       !FindRepairs(work->repairs, record, &issues)) {
                checks_ran = false;
            }
        }
        size_t length = FormatPlayerLine(record, line, sizeof work->line, text_set);
        WriteOut(line, length);
        if (issues.count > 0) {
            char* where = work->where;
            char name[kPlayerLabelCapacity];
            NamePlayer(bytes, name, sizeof name);
            std::snprintf(where, sizeof work->where, "%s: record %lld (ID %d, %s)", path,
                          static_cast<long long>(reader.next), GetInt32(bytes), name);
            ReportIssues(issues, where);
            clean = false;
        }
    }
    ClosePlayerFile(reader);
    if (!checks_ran) {
        Report(InspectMessage::kPlayerChecksFailed, path);
        clean = false;
    }
    return Finish(clean && !failed);
}

namespace {

// What team works with, taken once for the run.
struct TeamsWork {
    FileList files;                // the files the arguments stand for
    uint8_t bytes[kTeamFileSize];  // a file's bytes
    TeamRecord record;             // and its record
    IssueList issues;              // the record's
    char line[kLineCapacity];      // the record's line
};

}  // namespace

int RunTeams(const char* const* args, int arg_count, bool header, const Charset* text_set) {
    auto work = std::make_unique_for_overwrite<TeamsWork>();
    if (!ListDataFiles(work->files, args, arg_count, false)) {
        return 1;
    }
    const char* const* paths = work->files.paths;
    int count = work->files.count;
    bool good = true;
    for (int i = 0; i < count; ++i) {
        good = CheckTeamFile(paths[i], work->bytes) && good;
    }
    if (!good) {
        return 1;
    }
    if (header) {
        WriteHeader(kTeamColumns);
    }
    int printed_from[kTeamCount];
    for (int& from : printed_from) {
        from = -1;
    }
    bool clean = true;
    uint8_t* bytes = work->bytes;
    TeamRecord& record = work->record;
    IssueList& issues = work->issues;
    for (int i = 0; i < count; ++i) {
        if (!ReadTeamFile(paths[i], bytes)) {
            return Finish(false);
        }
        DecodeTeamFile(bytes, &record);
        issues.count = 0;
        FindTeamIssues(record, &issues);
        int t = FindTeamIndex(record.abbreviation);
        if (t >= 0) {
            if (printed_from[t] >= 0) {
                AddIssue(&issues, InspectMessage::kIssueTeamPrintedTwice, TeamName(t),
                         paths[printed_from[t]]);
            }
            printed_from[t] = i;
        }
        size_t length = FormatTeamLine(record, work->line, sizeof work->line, text_set);
        WriteOut(work->line, length);
        ReportIssues(issues, paths[i]);
        clean = clean && issues.count == 0;
    }
    return Finish(clean);
}

namespace {

// The value column is padded so that the typed column after it lines up
// while values are short; a longer value pushes it along.
void ShowTableHead() {
    PrintOut("%6s  %-17s  %-6s  %-12s  %s\n", "offset", "field", "column", "value", "typed");
}

// The rows of one record: its file bytes and the same record decoded, which
// the typed values are read back from through the column table.
void ShowFields(const FieldLayout* table, int count, const Column* columns, const uint8_t* bytes,
                const void* record) {
    ShowTableHead();
    char value[kValueCapacity];
    char typed[kValueCapacity];
    for (int f = 0; f < count; ++f) {
        FormatFieldValue(table[f], bytes, value, sizeof value);
        FormatTypedValue(table[f], columns, record, typed, sizeof typed);
        if (typed[0] == '\0') {
            PrintOut("%6d  %-17s  %-6s  %s\n", table[f].offset, table[f].name, table[f].column,
                     value);
        } else {
            PrintOut("%6d  %-17s  %-6s  %-12s  %s\n", table[f].offset, table[f].name,
                     table[f].column, value, typed);
        }
    }
}

// What show works with, taken once for the run.
struct ShowWork {
    FileList files;                // the files the arguments stand for
    PlayerFileReader reader;       // a player data file
    uint8_t bytes[kTeamFileSize];  // a team data file's bytes
    TeamRecord record;             // and its record
};

bool ShowPlayerFile(PlayerFileReader& reader, const char* path, bool* first_block) {
    if (!OpenPlayerFile(reader, path)) {
        return false;
    }
    if (reader.records == 0) {
        PrintOut("%s%s: player data file, no records\n", *first_block ? "" : "\n", path);
        *first_block = false;
    }
    const uint8_t* bytes;
    bool failed = false;
    while (ReadPlayerBytes(reader, &bytes, &failed)) {
        long long n = reader.next;
        PrintOut("%s%s: player record %lld of %lld, file offset %lld\n", *first_block ? "" : "\n",
                 path, n, static_cast<long long>(reader.records), (n - 1) * kPlayerRecordSize);
        *first_block = false;
        PlayerRecord record;
        DecodePlayerRecord(bytes, &record);
        ShowFields(kPlayerFieldTable, kPlayerFieldCount, kPlayerColumns.data(), bytes, &record);
    }
    ClosePlayerFile(reader);
    return !failed;
}

bool ShowTeamFile(ShowWork& work, const char* path, bool* first_block) {
    if (!ReadTeamFile(path, work.bytes)) {
        return false;
    }
    PrintOut("%s%s: team data file\n", *first_block ? "" : "\n", path);
    *first_block = false;
    DecodeTeamFile(work.bytes, &work.record);
    ShowFields(kTeamFieldTable, kTeamFieldCount, kTeamColumns.data(), work.bytes, &work.record);
    return true;
}

}  // namespace

int RunShow(const char* const* args, int arg_count) {
    auto work = std::make_unique_for_overwrite<ShowWork>();
    if (!ListDataFiles(work->files, args, arg_count, true)) {
        return 1;
    }
    const char* const* paths = work->files.paths;
    int count = work->files.count;
    bool good = true;
    for (int i = 0; i < count; ++i) {
        bool checked = IsPlayerFileName(paths[i]) ? CheckPlayerFile(work->reader, paths[i])
                                                  : CheckTeamFile(paths[i], work->bytes);
        good = checked && good;
    }
    if (!good) {
        return 1;
    }
    bool first_block = true;
    for (int i = 0; i < count; ++i) {
        bool shown = IsPlayerFileName(paths[i])
                         ? ShowPlayerFile(work->reader, paths[i], &first_block)
                         : ShowTeamFile(*work, paths[i], &first_block);
        if (!shown) {
            return Finish(false);
        }
    }
    return Finish(true);
}

namespace {

struct PlayerTable {
    int count;
    uint8_t bytes[kExportRecordCapacity][kPlayerRecordSize];
};

// What diff works with, taken once for the run.
struct DiffWork {
    PlayerFileReader reader;             // a player data file
    PlayerTable old_players;             // the old export's records
    PlayerTable new_players;             // the new export's
    int partner[kExportRecordCapacity];  // by old record: its new record, or -1
    bool taken[kExportRecordCapacity];   // by new record: paired with an old one
    char old_path[kPathMax];             // a file of the old export
    char new_path[kPathMax];             // the same file of the new one
    uint8_t old_team[kTeamFileSize];     // a team file's bytes, old
    uint8_t new_team[kTeamFileSize];     // and new
    TeamRecord old_record;               // decoded, old
    TeamRecord new_record;               // and new
};

bool CheckFolder(const char* dir) {
    FileKind kind;
    if (!DescribePath(dir, &kind)) {
        Report(InspectMessage::kCannotOpen, dir, std::strerror(errno));
        return false;
    }
    if (kind != FileKind::kFolder) {
        Report(InspectMessage::kNotAFolder, dir);
        return false;
    }
    return true;
}

bool LoadPlayerTable(PlayerFileReader& reader, const char* path, PlayerTable* table) {
    table->count = 0;
    if (!OpenPlayerFile(reader, path)) {
        return false;
    }
    if (reader.records > kExportRecordCapacity) {
        Report(InspectMessage::kTooManyRecords, path, static_cast<long long>(reader.records),
               kExportRecordCapacity);
        ClosePlayerFile(reader);
        return false;
    }
    bool good = true;
    bool failed = false;
    const uint8_t* bytes;
    while (ReadPlayerBytes(reader, &bytes, &failed)) {
        if (!CheckPlayerTexts(reader, bytes)) {
            good = false;
        }
        std::memcpy(table->bytes[table->count++], bytes, kPlayerRecordSize);
    }
    ClosePlayerFile(reader);
    return good && !failed;
}

// One side of a diff: a record's file bytes and the same record decoded.
struct DiffSide {
    const uint8_t* bytes;
    const void* record;
};

// The line of a field by its member name and stored values.
void PrintStoredChange(const FieldLayout& field, const DiffSide& old_side, const DiffSide& new_side,
                       const char* label) {
    char old_value[kValueCapacity];
    char new_value[kValueCapacity];
    FormatFieldValue(field, old_side.bytes, old_value, sizeof old_value);
    FormatFieldValue(field, new_side.bytes, new_value, sizeof new_value);
    PrintOut("%s: %s: %s -> %s\n", label, field.name, old_value, new_value);
}

// True when the field's bytes repeat those where its column starts, as the
// column's rule stores them (position_copy beside position).
bool RepeatsColumnStart(const FieldLayout& field, const Column& column, const uint8_t* bytes) {
    int shift = field.record_offset - column.offset;
    return std::memcmp(bytes + field.offset, bytes + field.offset - shift,
                       static_cast<size_t>(field.width)) == 0;
}

// The lines of a changed field that a column fills: by the column's name and
// the values as typed, with the stored ones as well where the typed ones
// read the same (an odd stamina) or a text keeps bytes after its NUL.  A field its
// column fills as a copy of the field before it is left to that field while
// it is a copy on both sides.  The number of lines.
int DiffColumns(const FieldLayout& field, const Column* columns, const DiffSide& old_side,
                const DiffSide& new_side, const char* label) {
    const Column& first = columns[field.columns[0]];
    if (first.offset != field.record_offset) {
        if (RepeatsColumnStart(field, first, old_side.bytes) &&
            RepeatsColumnStart(field, first, new_side.bytes)) {
            return 0;
        }
        PrintStoredChange(field, old_side, new_side, label);
        return 1;
    }
    int lines = 0;
    char old_typed[kValueCapacity];
    char new_typed[kValueCapacity];
    for (int index : field.columns) {
        if (index < 0) {
            continue;
        }
        const Column& column = columns[index];
        FormatColumnValue(column, old_side.record, old_typed, sizeof old_typed);
        FormatColumnValue(column, new_side.record, new_typed, sizeof new_typed);
        char old_value[kValueCapacity];
        char new_value[kValueCapacity];
        FormatFieldValue(field, old_side.bytes, old_value, sizeof old_value);
        FormatFieldValue(field, new_side.bytes, new_value, sizeof new_value);
        bool typed_differ = std::strcmp(old_typed, new_typed) != 0;
        // A text reads as its stored value unless it keeps bytes the column
        // does not show.
        bool text_hides =
            column.kind == ColumnKind::kText &&
            (std::strcmp(old_typed, old_value) != 0 || std::strcmp(new_typed, new_value) != 0);
        if (!typed_differ && field.columns[1] >= 0) {
            continue;  // the other half of the nibble byte changed
        }
        PrintOut("%s: %.*s: %s -> %s", label, static_cast<int>(column.name.size()),
                 column.name.data(), old_typed, new_typed);
        if (!typed_differ || text_hides) {
            PrintOut(" (stored %s %s -> %s)", field.name, old_value, new_value);
        }
        PrintOut("\n");
        ++lines;
    }
    return lines;
}

// Prints one line per changed input column, or per changed field that no
// column holds; the number of lines.
int DiffFields(const FieldLayout* table, int count, const Column* columns, const DiffSide& old_side,
               const DiffSide& new_side, const char* label) {
    int differences = 0;
    const uint8_t* old_bytes = old_side.bytes;
    const uint8_t* new_bytes = new_side.bytes;
    for (int f = 0; f < count; ++f) {
        const FieldLayout& field = table[f];
        if (SameField(field, old_bytes, new_bytes)) {
            continue;
        }
        if (field.kind == FieldKind::kReserved) {
            // A summary of a large block can read the same for two different
            // contents, so name the bytes that differ.
            int changed = 0;
            int first = -1;
            for (int i = field.offset; i < field.offset + field.width; ++i) {
                if (old_bytes[i] != new_bytes[i]) {
                    ++changed;
                    first = first < 0 ? i : first;
                }
            }
            PrintOut("%s: %s: %d byte%s differ%s, the first at +%d: %02X -> %02X\n", label,
                     field.name, changed, changed == 1 ? "" : "s", changed == 1 ? "s" : "",
                     first - field.offset, old_bytes[first], new_bytes[first]);
            ++differences;
            continue;
        }
        if (field.columns[0] < 0) {
            PrintStoredChange(field, old_side, new_side, label);
            ++differences;
            continue;
        }
        differences += DiffColumns(field, columns, old_side, new_side, label);
    }
    return differences;
}

// "player 17 (Ann Miller)" for the lines of a diff.
void LabelPlayer(const uint8_t* bytes, char* out, size_t capacity) {
    char name[kPlayerLabelCapacity];
    NamePlayer(bytes, name, sizeof name);
    std::snprintf(out, capacity, "player %d (%s)", GetInt32(bytes), name);
}

int TeamOf(const uint8_t* bytes) {
    return static_cast<int8_t>(bytes[kTeamColumn.offset]);
}

// Pairs the records by ID, the k-th record of an ID in the old file with the
// k-th of that ID in the new one; the rest were removed or added.
int DiffPlayers(DiffWork& work) {
    const PlayerTable& old_players = work.old_players;
    const PlayerTable& new_players = work.new_players;
    int* partner = work.partner;
    bool* taken = work.taken;
    for (int j = 0; j < new_players.count; ++j) {
        taken[j] = false;
    }
    for (int i = 0; i < old_players.count; ++i) {
        int32_t id = GetInt32(old_players.bytes[i]);
        partner[i] = -1;
        for (int j = 0; j < new_players.count; ++j) {
            if (!taken[j] && GetInt32(new_players.bytes[j]) == id) {
                partner[i] = j;
                taken[j] = true;
                break;
            }
        }
    }
    int differences = 0;
    char label[2 * kPlayerLabelCapacity];
    for (int i = 0; i < old_players.count; ++i) {
        const uint8_t* old_bytes = old_players.bytes[i];
        LabelPlayer(old_bytes, label, sizeof label);
        if (partner[i] < 0) {
            PrintOut("%s: removed (team %s)\n", label, TeamName(TeamOf(old_bytes)));
            ++differences;
            continue;
        }
        const uint8_t* new_bytes = new_players.bytes[partner[i]];
        PlayerRecord old_record;
        PlayerRecord new_record;
        DecodePlayerRecord(old_bytes, &old_record);
        DecodePlayerRecord(new_bytes, &new_record);
        differences += DiffFields(kPlayerFieldTable, kPlayerFieldCount, kPlayerColumns.data(),
                                  {old_bytes, &old_record}, {new_bytes, &new_record}, label);
    }
    for (int j = 0; j < new_players.count; ++j) {
        if (!taken[j]) {
            LabelPlayer(new_players.bytes[j], label, sizeof label);
            PrintOut("%s: added (team %s)\n", label, TeamName(TeamOf(new_players.bytes[j])));
            ++differences;
        }
    }
    int previous = -1;
    for (int i = 0; i < old_players.count; ++i) {
        if (partner[i] < 0) {
            continue;
        }
        if (partner[i] < previous) {
            PrintOut("%s: the players are in a different order\n", kPlayerDataFileName);
            ++differences;
            break;
        }
        previous = partner[i];
    }
    return differences;
}

}  // namespace

int RunDiff(const char* old_dir, const char* new_dir) {
    bool folders = CheckFolder(old_dir);
    folders = CheckFolder(new_dir) && folders;
    if (!folders) {
        return 1;
    }
    auto work = std::make_unique_for_overwrite<DiffWork>();
    char* old_path = work->old_path;
    char* new_path = work->new_path;
    JoinPath(old_dir, kPlayerDataFileName, old_path);
    JoinPath(new_dir, kPlayerDataFileName, new_path);
    bool good = LoadPlayerTable(work->reader, old_path, &work->old_players);
    good = LoadPlayerTable(work->reader, new_path, &work->new_players) && good;
    bool old_has[kTeamCount];
    bool new_has[kTeamCount];
    for (int t = 0; t < kTeamCount; ++t) {
        old_has[t] = FindTeamFile(old_dir, t, old_path);
        new_has[t] = FindTeamFile(new_dir, t, new_path);
        if (old_has[t]) {
            good = CheckTeamFile(old_path, work->old_team) && good;
        }
        if (new_has[t]) {
            good = CheckTeamFile(new_path, work->new_team) && good;
        }
    }
    if (!good) {
        return 1;
    }

    int differences = DiffPlayers(*work);
    uint8_t* old_team = work->old_team;
    uint8_t* new_team = work->new_team;
    char label[16];
    for (int t = 0; t < kTeamCount; ++t) {
        std::snprintf(label, sizeof label, "team %s", TeamAbbreviations[t].data());
        if (old_has[t] != new_has[t]) {
            PrintOut("%s: %s (no %s.DAT in %s)\n", label, old_has[t] ? "removed" : "added",
                     TeamAbbreviations[t].data(), old_has[t] ? new_dir : old_dir);
            ++differences;
            continue;
        }
        if (!old_has[t]) {
            continue;
        }
        FindTeamFile(old_dir, t, old_path);
        FindTeamFile(new_dir, t, new_path);
        if (!ReadTeamFile(old_path, old_team) || !ReadTeamFile(new_path, new_team)) {
            return Finish(false);
        }
        TeamRecord& old_record = work->old_record;
        TeamRecord& new_record = work->new_record;
        DecodeTeamFile(old_team, &old_record);
        DecodeTeamFile(new_team, &new_record);
        differences += DiffFields(kTeamFieldTable, kTeamFieldCount, kTeamColumns.data(),
                                  {old_team, &old_record}, {new_team, &new_record}, label);
    }
    return Finish(differences == 0);
}

}  // namespace tarnwick::inspect
