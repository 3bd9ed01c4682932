// The build command: normalize's writer into memory, the exporter's loaders
// and checks behind check's sink, then the exporter's writers.
//
// The strict form leaves out the header row and the empty rows, so its
// lines are not the user's.  A second reading of each input, by the same
// spreadsheet reader, finds the line each strict line came from; the user's
// line is the strict line plus an offset that changes only where lines were
// left out, so only those places are kept, in a table that grows with the
// lines left out and not with the lines kept.
//
// Every finding has a kind (editor_checks.h), and the kind says whether it
// stops the build; normalize's problems are findings of the kind "stop",
// and the editor's checks add theirs after the exporter's messages.  Normalize's writer
// stops writing at its first problem; build counts the problems itself and
// lets the writer go on, so that the loaders still see every record and a
// forced build writes what the exporter writes from that strict form.
#include "build.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "charset.h"
#include "check.h"
#include "columns.h"
#include "csv_import.h"
#include "csv_line.h"
#include "editor_checks.h"
#include "export.h"
#include "export_run.h"
#include "message_origin.h"
#include "messages.h"
#include "normalize.h"
#include "platform.h"
#include "player_database.h"
#include "sheet_layout.h"
#include "sheet_reader.h"

namespace tarnwick::inspect {

namespace {

long long stopping_findings = 0;

// Build's own lines, put out where check's text goes.
[[gnu::format(printf, 1, 2)]] void Say(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    PutCheckText(std::string_view(
        text, std::min(static_cast<size_t>(std::max(length, 0)), sizeof text - 1)));
}

// "FILE:LINE: KIND: WHAT (COLUMN)"; the column may be empty.
void PrintFinding(FindingKind kind, InputFile file, long long line, std::string_view what,
                  std::string_view column) {
    const FindingKindEntry& entry = EntryOf(kind);
    BeginCheckReport({file, line, entry.word, column});
    Say("%s:%lld: %.*s: ", file == InputFile::kPlayers ? kPlayerInputName : kTeamInputName, line,
        static_cast<int>(entry.word.size()), entry.word.data());
    PutCheckText(what);
    if (!column.empty()) {
        Say(" (%.*s)", static_cast<int>(column.size()), column.data());
    }
    PutCheckText("\n");
    stopping_findings += entry.stops ? 1 : 0;
}

// Bytes held in memory, grown as needed.
struct Bytes {
    char* data;       // allocated; null while empty
    size_t size;      // bytes held
    size_t capacity;  // bytes allocated
};

bool Reserve(Bytes& b, size_t wanted) {
    if (wanted <= b.capacity) {
        return true;
    }
    size_t capacity =
        std::max(wanted, b.capacity < (size_t{1} << 16) ? size_t{1} << 16 : b.capacity * 2);
    char* grown = static_cast<char*>(std::realloc(b.data, capacity));
    if (grown == nullptr) {
        return false;
    }
    b.data = grown;
    b.capacity = capacity;
    return true;
}

bool Append(Bytes& b, const char* data, size_t size) {
    if (size > SIZE_MAX - b.size || !Reserve(b, b.size + size)) {
        return false;
    }
    std::memcpy(b.data + b.size, data, size);
    b.size += size;
    return true;
}

void Release(Bytes& b) {
    std::free(b.data);
    b = {nullptr, 0, 0};
}

// Where the offset between the strict lines and the user's changes: from
// strict line `strict` on, the user's line is the strict one plus offset.
struct LineShift {
    int64_t strict;  // first strict line of the stretch
    int64_t offset;  // user's line minus strict line there
};

struct LineTable {
    LineShift* shifts;  // allocated; sorted by strict line
    size_t count;       // entries held
    size_t capacity;    // entries allocated
    int64_t given;      // strict lines given their user's line so far
    bool failed;        // an entry could not be held: lines are shown as loaded
};

void AddLine(LineTable& t, int64_t user) {
    int64_t strict = ++t.given;
    int64_t offset = user - strict;
    if (t.count > 0 && t.shifts[t.count - 1].offset == offset) {
        return;
    }
    if (t.count == t.capacity) {
        size_t capacity = t.capacity == 0 ? 64 : t.capacity * 2;
        auto* grown = static_cast<LineShift*>(std::realloc(t.shifts, capacity * sizeof(LineShift)));
        if (grown == nullptr) {
            t.failed = true;
            return;
        }
        t.shifts = grown;
        t.capacity = capacity;
    }
    t.shifts[t.count++] = {strict, offset};
}

int64_t UserLine(const LineTable& t, int64_t strict) {
    if (t.failed || t.count == 0) {
        return strict;
    }
    const LineShift* begin = t.shifts;
    const LineShift* end = begin + t.count;
    const LineShift* after = std::upper_bound(
        begin, end, strict, [](int64_t s, const LineShift& shift) { return s < shift.strict; });
    return after == begin ? strict : strict + (after - 1)->offset;
}

// Reads an input as normalize's writer does, and gives each line it writes
// the line of the input it comes from: a record that is not empty and not
// the header row makes one line, and a line break inside one of its fields
// one more.
struct LineMapper {
    LineTable& table;  // where the lines go
    bool drop_next;    // the next record that is not empty is the header row
    bool dropping;     // the record being read is the header row

    void UseRecord(SheetReader& r) {
        dropping = drop_next;
        drop_next = false;
        if (!dropping) {
            AddLine(table, r.record_line);
        }
    }
    void OpenQuote(SheetReader&) {}
    // The reader has counted the line break already.
    void Content(SheetReader& r, char c) {
        if (c == '\n' && !dropping) {
            AddLine(table, r.line);
        }
    }
    void EndField(SheetReader&) {}
    void BeginField(SheetReader&) {}
    void StartRecord(SheetReader&) { dropping = false; }
    void EndRecord(SheetReader&, int) { dropping = false; }
    void StrictLine(SheetReader& r, const char*, const StrictLineShape&, bool) {
        if (drop_next) {
            drop_next = false;
        } else {
            AddLine(table, r.record_line);
        }
    }
    void UnclosedQuote(SheetReader&) {}
    void ReleaseInput() {}
};

// One input file on its way to the loader.
struct Input {
    InputFile file;    // which one
    const char* name;  // its name in the folder
    int fields;        // the fields of its records
    Bytes raw;         // the file as read
    Bytes strict;      // its strict form, which the loader reads
    bool normalized;   // strict holds the strict form; else the loader reads raw
    LineTable lines;   // the user's lines of the strict lines
};

Input player_input = {InputFile::kPlayers, kPlayerInputName, kPlayerFields, {}, {}, false, {}};
Input team_input = {InputFile::kTeams, kTeamInputName, kTeamFields, {}, {}, false, {}};
Normalizer normalizer;
SheetReader mapping_reader;

int64_t MapLine(InputFile file, int64_t line) {
    const Input& input = file == InputFile::kPlayers ? player_input : team_input;
    return input.normalized ? UserLine(input.lines, line) : line;
}

bool ReadInput(Input& input) {
    NativeFile file = OpenForReading(input.name);
    if (file == kNoFile) {
        Report("%s: cannot open: %s", input.name, std::strerror(errno));
        return false;
    }
    FileKind kind;
    int64_t size = 0;
    if (DescribeOpenFile(file, &kind, &size) && kind == FileKind::kRegular && size > 0 &&
        static_cast<uint64_t>(size) < SIZE_MAX / 2) {
        Reserve(input.raw, static_cast<size_t>(size) + 1);
    }
    for (;;) {
        if (input.raw.size == input.raw.capacity && !Reserve(input.raw, input.raw.capacity + 1)) {
            Report("%s: too large to hold in memory", input.name);
            CloseFile(file);
            return false;
        }
        ptrdiff_t n =
            ReadSome(file, input.raw.data + input.raw.size, input.raw.capacity - input.raw.size);
        if (n < 0) {
            Report("%s: cannot read: %s", input.name, std::strerror(errno));
            CloseFile(file);
            return false;
        }
        if (n == 0) {
            break;
        }
        input.raw.size += static_cast<size_t>(n);
    }
    CloseFile(file);
    return true;
}

// The normalizer's output, into the input's strict bytes.
bool TakeStrictBytes(void* context, const char* data, size_t size) {
    return Append(static_cast<Input*>(context)->strict, data, size);
}

// A problem normalize found: a finding that stops the build.  The writer
// is let go on, as it would not with a problem counted.
void TakeProblem(void* context, long long line, const char* what, std::string_view column) {
    PrintFinding(FindingKind::kStop, static_cast<const Input*>(context)->file, line, what, column);
    --normalizer.problems;
}

// The layout of a file that normalize cannot read: said as normalize says
// it, as a finding that stops the build.
void ReportLayout(const Input& input, const NormalizeLayout& layout, char forced) {
    char what[256];
    if (layout.fields == 0) {
        std::snprintf(what, sizeof what,
                      "nothing but empty rows in the %zu bytes read to find the first record",
                      kNormalizeWindow);
    } else if (forced != 0) {
        std::snprintf(what, sizeof what, "%d fields with the delimiter given, not %d",
                      layout.fields, input.fields);
    } else {
        std::snprintf(what, sizeof what,
                      "%d fields with a comma as the delimiter, %d with a semicolon, %d with a "
                      "tab; a record of %s has %d",
                      layout.counts[0], layout.counts[1], layout.counts[2], input.name,
                      input.fields);
    }
    PrintFinding(FindingKind::kStop, input.file, layout.first_line, what, "");
}

// A character the set cannot hold: a finding that stops the build; a
// forced build keeps its bytes as they are.
void TakeRefusedCharacter(void* context, long long line, const char* what) {
    PrintFinding(FindingKind::kStop, static_cast<const Input*>(context)->file, line, what, "");
}

// The UTF-8 input in the game's 8-bit set (charset.h), before anything else.
void ConvertInput(Input& input, Charset set) {
    input.raw.size = ConvertInputText(set, input.raw.data, input.raw.size, input.raw.capacity,
                                      TakeRefusedCharacter, &input);
}

// Puts the input in the strict form, or, when its layout cannot be found,
// leaves it for the loader as it is.  False when memory ran out.
bool Normalize(Input& input, char forced) {
    const char* data = input.raw.data;
    size_t size = input.raw.size;
    size_t mark = ByteOrderMarkLength(data, size);
    data += mark;
    size -= mark;
    size_t probe = std::min(size, kNormalizeWindow);
    NormalizeLayout layout;
    if (!FindLayout(data, probe, probe == size, forced, &layout)) {
        ReportLayout(input, layout, forced);
        input.normalized = false;
        return true;
    }
    if (layout.fields != 0 && layout.fields != input.fields) {
        char what[96];
        std::snprintf(what, sizeof what, "%d fields, not %d: the records of another file",
                      layout.fields, input.fields);
        PrintFinding(FindingKind::kStop, input.file, layout.first_line, what, "");
    }
    input.normalized = true;
    StartNormalizer(normalizer, layout, TakeStrictBytes, &input, TakeProblem, &input);
    size_t pos = 0;
    while (pos < size) {
        size_t took = FeedNormalizer(normalizer, data + pos, size - pos, true);
        if (took == 0) {
            break;
        }
        pos += took;
    }
    FinishNormalizer(normalizer);
    if (normalizer.write_failed) {
        Report("%s: too large to hold in memory", input.name);
        return false;
    }
    LineMapper mapper = {input.lines, layout.header, false};
    StartSheetReader(mapping_reader, mapper, layout.delimiter);
    for (pos = 0; pos < size;) {
        size_t took = FeedSheetReader(mapping_reader, mapper, data + pos, size - pos, true);
        if (took == 0) {
            break;
        }
        pos += took;
    }
    FinishSheetReader(mapping_reader, mapper);
    // The loaders read the strict form alone.
    Release(input.raw);
    return true;
}

const Bytes& LoadedBytes(const Input& input) {
    return input.normalized ? input.strict : input.raw;
}

// Strict player lines that the exporter leaves out for their export flag,
// which it reads, as here, as the last field but one.
long long CountUnexported(const Input& input) {
    if (!input.normalized) {
        return 0;
    }
    long long count = 0;
    std::string_view rest(input.strict.data, input.strict.size);
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        size_t last = line.rfind(',');
        if (last == std::string_view::npos || last == 0) {
            continue;
        }
        size_t before = line.rfind(',', last - 1);
        if (before == std::string_view::npos) {
            continue;
        }
        std::string_view text = line.substr(before + 1, last - before - 1);
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
            text = text.substr(1, text.size() - 2);
        }
        count += ConvertInteger(text) == 0 ? 1 : 0;
    }
    return count;
}

// The players written, team by team, and the players left out.
void PrintSummary(long long unexported) {
    int team_files = 0;
    int players = 0;
    for (int t = 0; t < kTeamCount; ++t) {
        team_files += IsTeamLoaded(t) ? 1 : 0;
        players += database.team_player_count[t];
    }
    Say("build: wrote %s (%d player%s) and %d team file%s\n", kPlayerDataFileName, players,
        players == 1 ? "" : "s", team_files, team_files == 1 ? "" : "s");
    for (int t = 0; t < kTeamCount; ++t) {
        if (IsTeamLoaded(t) || database.team_player_count[t] > 0) {
            Say("  %.*s: %d player%s%s\n", static_cast<int>(TeamAbbreviations[t].size()),
                TeamAbbreviations[t].data(), database.team_player_count[t],
                database.team_player_count[t] == 1 ? "" : "s",
                IsTeamLoaded(t) ? "" : ", no team file (no line in team.csv)");
        }
    }
    int free_agents = database.unassigned_count;
    Say("build: %d free agent%s (team matches none; in no data file)\n", free_agents,
        free_agents == 1 ? "" : "s");
    Say("build: %lld line%s left out by export flag 0\n", unexported, unexported == 1 ? "" : "s");
}

// Names the team files in the folder of teams that team.csv has no line
// for, and removes them when pruning.  False when one could not be removed.
bool PrintStaleTeamFiles(bool prune) {
    bool removed_all = true;
    for (int t = 0; t < kTeamCount; ++t) {
        if (IsTeamLoaded(t)) {
            continue;
        }
        char name[16];
        std::snprintf(name, sizeof name, "%.3s.DAT", TeamAbbreviations[t].data());
        if (!PathExists(name)) {
            continue;
        }
        if (!prune) {
            Say("build: stale team file %s: team.csv has no line for %.3s (--prune removes it)\n",
                name, TeamAbbreviations[t].data());
            continue;
        }
        if (std::remove(name) == 0) {
            Say("build: removed stale team file %s\n", name);
        } else {
            std::fflush(stdout);
            Report("%s: cannot remove: %s", name, std::strerror(errno));
            removed_all = false;
        }
    }
    return removed_all;
}

// Writes the data files as the exporter's run does; false when one failed,
// which the exporter's messages have said.
bool WriteDataFiles() {
    if (!SavePlayerFile(kPlayerDataFileName) || !SaveTeamFiles()) {
        AbandonDataFiles();
        return false;
    }
    bool placed = PlaceDataFiles();
    return SyncDataFiles(placed) && placed;
}

// The run with the folder locked; the exit status.
int BuildLocked(char delimiter, bool force, bool prune, const Charset* text_set) {
    if (!ReadInput(player_input) || !ReadInput(team_input)) {
        return 1;
    }
    if (text_set != nullptr && *text_set != Charset::kUtf8) {
        ConvertInput(player_input, *text_set);
        ConvertInput(team_input, *text_set);
    }
    if (!Normalize(player_input, delimiter) || !Normalize(team_input, delimiter)) {
        return 1;
    }
    std::fflush(stdout);
    const Bytes& players = LoadedBytes(player_input);
    const Bytes& teams = LoadedBytes(team_input);
    StartCheckMessages(MapLine);
    HoldCheckedInput(InputFile::kPlayers, players.data, players.size);
    HoldCheckedInput(InputFile::kTeams, teams.data, teams.size);
    // Only a file that cannot be read fails a load, and these are held.
    LoadPlayersFromBytes(kPlayerInputName, players.data, players.size);
    LoadTeamsFromBytes(kTeamInputName, teams.data, teams.size);
    CheckLoadedLeague();
    TextSet said = text_set == nullptr           ? TextSet::kNotGiven
                   : *text_set == Charset::kUtf8 ? TextSet::kUtf8
                                                 : TextSet::kEightBit;
    stopping_findings += RunEditorChecks(std::string_view(players.data, players.size),
                                         std::string_view(teams.data, teams.size), MapLine, said);
    bool stopped = stopping_findings > 0 && !force;
    bool written = !stopped && WriteDataFiles();
    EndCheckMessages();
    if (stopping_findings > 0) {
        Say("build: %lld finding%s stop%s the build; %s\n", stopping_findings,
            stopping_findings == 1 ? "" : "s", stopping_findings == 1 ? "s" : "",
            force ? "written anyway (--force)" : "nothing written (--force writes anyway)");
    }
    if (!written) {
        return 1;
    }
    PrintSummary(CountUnexported(player_input));
    return PrintStaleTeamFiles(prune) ? 0 : 1;
}

}  // namespace

int BuildCurrentFolder(char delimiter, bool force, bool prune, const Charset* text_set) {
    ResetDatabase();
    stopping_findings = 0;
    // One writer at a time in the folder, as the exporter takes it; a folder
    // that cannot be locked is built all the same.
    FolderLock lock;
    if (LockFolder(lock, ".", false)) {
        RemoveLeftoverTempFiles(DataFileNames(), kDataFileNameCount);
    }
    int status = BuildLocked(delimiter, force, prune, text_set);
    UnlockFolder(lock);
    for (Input* input : {&player_input, &team_input}) {
        Release(input->raw);
        Release(input->strict);
        std::free(input->lines.shifts);
        input->lines = {};
        input->normalized = false;
    }
    return status;
}

int RunBuild(const char* folder, char delimiter, bool force, bool prune, const Charset* text_set) {
    if (folder != nullptr && !ChangeFolder(folder)) {
        Report("%s: cannot enter: %s", folder, std::strerror(errno));
        return 1;
    }
    static char output_buffer[1 << 16];
    std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
    int status = BuildCurrentFolder(delimiter, force, prune, text_set);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Report("error writing standard output");
        return 1;
    }
    return status;
}

}  // namespace tarnwick::inspect
