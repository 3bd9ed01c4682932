// The players, team, show and diff commands.
#include "datafiles/commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/messages.h"
#include "checks.h"
#include "columns.h"
#include "datafiles/changes.h"
#include "datafiles/data_files.h"
#include "datafiles/fields.h"
#include "datafiles/round_trip.h"
#include "export.h"
#include "file_io.h"
#include "platform.h"
#include "player_database.h"

namespace tarnwick::inspect {

namespace {

// The columns whose stored bytes the commands read directly.
constexpr const Column& kTeamColumn = *FindPlayerColumn("team");
constexpr const Column& kPositionColumn = *FindPlayerColumn("position");

// Flushes standard output; the exit status for a command that went well
// so far (clean) or not.
int Finish(bool clean) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Report(InspectMessage::kStandardOutputError);
        return 1;
    }
    return clean ? 0 : 1;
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

// The two sets diff compares.
struct DiffWork {
    DataFileSet old_set;
    DataFileSet new_set;
};

}  // namespace

int RunDiff(const char* old_dir, const char* new_dir, const Charset* text_set) {
    bool folders = CheckFolder(old_dir);
    folders = CheckFolder(new_dir) && folders;
    if (!folders) {
        return 1;
    }
    auto work = std::make_unique_for_overwrite<DiffWork>();
    // Both player data files first, then each team's pair: bad files are
    // said in that order.
    bool good = LoadSetPlayers(old_dir, true, &work->old_set);
    good = LoadSetPlayers(new_dir, true, &work->new_set) && good;
    for (int t = 0; t < kTeamCount; ++t) {
        good = LoadSetTeam(old_dir, t, &work->old_set) && good;
        good = LoadSetTeam(new_dir, t, &work->new_set) && good;
    }
    if (!good) {
        return 1;
    }
    Changes changes;
    CompareDataFileSets(work->old_set, work->new_set, old_dir, new_dir, text_set, &changes);
    for (const Change& change : changes.list) {
        WriteOut(change.line.data(), change.line.size());
    }
    return Finish(changes.list.empty());
}

}  // namespace tarnwick::inspect
