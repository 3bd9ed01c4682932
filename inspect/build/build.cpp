// The build command: normalize's writer into a temporary file (player.csv)
// or memory (team.csv), the exporter's loaders and checks behind check's
// sink, then the exporter's writers.
//
// player.csv is read in windows and never held whole: converted (with
// --encoding) into one temporary file, then normalized into another, which
// the loader, the hints of stored records and the editor's checks read in
// pieces; the unexported lines are counted as that file is written.  Where
// the folder takes no temporary file that can be read while it is written
// (a folder without write permission; Windows, which shares no file being
// written), player.csv is held in memory as team.csv is, and where it takes
// no more of one (a full disk), that stage goes on in memory from there;
// the output is the same.  Whatever is said comes in the same order either
// way: both files read (player.csv's first window before team.csv), both
// converted, both normalized.
//
// The strict form leaves out the header row and the empty rows, so its
// lines are not the user's.  A second reading of each input, by the same
// spreadsheet reader, finds the line each strict line came from (for
// player.csv in the same windows as the normalizer's); the user's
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
#include "build/build.h"
#include "build/folder_platform.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "base/whole_file.h"
#include "columns.h"
#include "csv_import.h"
#include "csv_line.h"
#include "datafiles/changes.h"
#include "export.h"
#include "export_run.h"
#include "findings/check.h"
#include "findings/editor_checks.h"
#include "message_origin.h"
#include "output_set.h"
#include "platform.h"
#include "player_database.h"
#include "sheet/charset.h"
#include "sheet/input_stages.h"
#include "sheet/normalize.h"
#include "sheet/save_journal.h"
#include "sheet/sheet_layout.h"
#include "sheet/sheet_reader.h"
#include "sheet/workbook_reader.h"

namespace tarnwick::inspect {

namespace {

struct BuildRun;

// Build's own lines, put out where check's text goes.
[[gnu::format(printf, 2, 3)]] void Say(CheckRun& run, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    PutCheckText(run, std::string_view(text, std::min(static_cast<size_t>(std::max(length, 0)),
                                                      sizeof text - 1)));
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

// The text of a field as the count of unexported lines reads it, taken a
// byte at a time: whether it is quoted, and the integer it holds, as
// ConvertInteger reads the field or, when quoted, what follows the quote
// (the closing quote ends the digits as any other byte does).
struct FieldInteger {
    uint8_t length;  // bytes taken, up to 2
    bool quoted;     // the first byte is a double quote
    char last;       // the last byte taken
    uint8_t stage;   // 0: spaces; 1: after a sign; 2: in the digits; 3: past them
    uint32_t value;  // the digits so far, modulo 2^32
};

// Counts, as the strict form is written, its lines that the exporter
// leaves out for their export flag, which it reads, as here, as the last
// field but one.  Whole lines in one piece of the output are looked at as
// they lie; a line that goes on into the next piece is taken a byte at a
// time, so that no line is held.
struct UnexportedCount {
    long long count;      // lines counted
    bool in_line;         // some bytes of the line being written were taken
    int commas;           // commas in it so far, up to 2
    FieldInteger before;  // the field before its last comma
    FieldInteger after;   // the field after its last comma
};

// One input file on its way to the loader.
struct Input {
    InputFile file;              // which one
    const char* name;            // its name in the folder
    int fields;                  // the fields of its records
    Bytes raw;                   // the file as read
    Bytes strict;                // its strict form, which the loader reads
    bool normalized;             // strict holds the strict form; else the loader reads raw
    LineTable lines;             // the user's lines of the strict lines
    Spill* spill;                // where the loader's bytes go before strict; null for none
    UnexportedCount unexported;  // the strict lines left out by export flag 0
    BuildRun* run;               // the run it belongs to
};

// Everything one build holds, from the lock to the summary: the caller's,
// and passed to whatever uses it.
struct BuildRun {
    const char* folder;               // the league's folder; null for the current one
    long long stopping_findings = 0;  // findings said so far that stop the build
    bool unreadable = false;          // an input's columns cannot be told: nothing is loaded
    CheckRun check = {};              // check's sink and the editor's checks, for the run's text
    // The stages of player.csv on their way to the loader (input_stages.h):
    // the file converted to the game's set, and the bytes the loader reads.
    Spill converted_spill = {{}, false, 0};
    Spill strict_spill = {{}, false, 0};
    Input player_input = {InputFile::kPlayers,
                          kPlayerInputName,
                          kPlayerFields,
                          {},
                          {},
                          false,
                          {},
                          nullptr,
                          {},
                          nullptr};
    Input team_input = {
        InputFile::kTeams, kTeamInputName, kTeamFields, {}, {}, false, {}, nullptr, {}, nullptr};
    Normalizer normalizer;       // normalize's writer, for one input at a time
    SheetReader mapping_reader;  // the second reading, which finds the user's lines
    // The window player.csv is read in, and the file or bytes read into it.
    char window[kStageWindowSize];
    Source source = {window, kNoFile, 0, false, nullptr, 0};
    BuildAccount* account = nullptr;  // what is said of the changes, and whether to write
    // A workbook read in place of the CSV pair: its path, its name as said
    // in places, and its sheets as CSV text; workbook null for the pair.
    const char* workbook = nullptr;
    std::string workbook_name;
    std::string workbook_path;    // what workbook points at
    std::string workbook_folder;  // what folder points at, for a workbook named
    Workbook book;
};

// A finding's place in the workbook: "league.xlsx:players!E12", the row
// alone when the column is none of the header's; line is a line of the
// sheet's CSV text, which a cell's line break puts past its row.
size_t WorkbookPlace(const void* context, InputFile file, int64_t line, std::string_view column,
                     char* out, size_t size) {
    const auto& run = *static_cast<const BuildRun*>(context);
    if (run.workbook == nullptr || size == 0) {
        return 0;
    }
    bool players = file == InputFile::kPlayers;
    const WorkbookSheet& sheet = players ? run.book.players : run.book.teams;
    std::string place = run.workbook_name + ':';
    if (line > 0) {
        place += CellPlace(players ? "players" : "teams", RowOfLine(sheet, line),
                           column.empty() ? -1 : HeaderColumnOf(sheet, column));
    } else {
        place += players ? "players" : "teams";
    }
    size_t length = std::min(place.size(), size - 1);
    std::memcpy(out, place.data(), length);
    out[length] = '\0';
    return length;
}

// "FILE:LINE: KIND: WHAT (COLUMN)"; the column may be empty, and the line 0
// for none.  Counted in
// the run's stopping findings when it stops the build.
void PrintFinding(BuildRun& run, FindingKind kind, InputFile file, long long line,
                  std::string_view what, std::string_view column) {
    const FindingKindEntry& entry = EntryOf(kind);
    BeginCheckReport(run.check, {file, line, entry.word, column});
    const char* name = file == InputFile::kPlayers ? kPlayerInputName : kTeamInputName;
    int word = static_cast<int>(entry.word.size());
    char place[128];
    if (WorkbookPlace(&run, file, line, column, place, sizeof place) > 0) {
        Say(run.check, "%s: %.*s: ", place, word, entry.word.data());
    } else if (line > 0) {
        Say(run.check, "%s:%lld: %.*s: ", name, line, word, entry.word.data());
    } else {
        // A record that came from no line.
        Say(run.check, "%s: %.*s: ", name, word, entry.word.data());
    }
    PutCheckText(run.check, what);
    if (!column.empty()) {
        Say(run.check, " (%.*s)", static_cast<int>(column.size()), column.data());
    }
    PutCheckText(run.check, "\n");
    run.stopping_findings += entry.stops ? 1 : 0;
}

int64_t MapLine(const void* context, InputFile file, int64_t line) {
    const auto& run = *static_cast<const BuildRun*>(context);
    const Input& input = file == InputFile::kPlayers ? run.player_input : run.team_input;
    return input.normalized ? UserLine(input.lines, line) : line;
}

// The path of the input's file in the run's folder; false, said, when it
// does not fit.
bool InputPath(const Input& input, char* path) {
    if (PathInFolder(input.run->folder, input.name, path)) {
        return true;
    }
    Report(InspectMessage::kCannotOpen, input.name, OpenFailureText(errno));
    return false;
}

char* BytesRoom(void* context, size_t size) {
    auto* bytes = static_cast<Bytes*>(context);
    return Reserve(*bytes, size) ? bytes->data : nullptr;
}

bool ReadInput(Input& input) {
    char path[kPathMax];
    if (!InputPath(input, path)) {
        return false;
    }
    size_t used = 0;
    WholeFileStatus status = ReadWholeFileInto(path, SIZE_MAX / 2, {BytesRoom, &input.raw}, &used);
    input.raw.size = used;
    switch (status) {
        case WholeFileStatus::kRead:
            return true;
        case WholeFileStatus::kNotOpened:
            Report(InspectMessage::kCannotOpen, input.name, OpenFailureText(errno));
            return false;
        case WholeFileStatus::kNotRead:
            Report(InspectMessage::kCannotRead, input.name, std::strerror(errno));
            return false;
        case WholeFileStatus::kTooLarge:
        case WholeFileStatus::kNoMemory:
            break;
    }
    Report(InspectMessage::kTooLargeToHold, input.name);
    return false;
}

void TakeFieldByte(FieldInteger& f, char c) {
    if (f.length == 0) {
        f = {1, c == '"', c, 0, 0};
        if (f.quoted) {
            return;
        }
    } else {
        f.length = 2;
        f.last = c;
    }
    bool digit = IsDigit(c);
    if (f.stage == 0 && IsSpace(c)) {
        return;
    }
    if (f.stage == 0 && (c == '+' || c == '-')) {
        f.stage = 1;
    } else if (f.stage < 3 && digit) {
        f.value = f.value * 10u + static_cast<uint32_t>(c - '0');
        f.stage = 2;
    } else {
        f.stage = 3;
    }
}

// Whether the field's text reads as 0: an unquoted one by ConvertInteger,
// a quoted one by what lies between its quotes, one quote alone as 0.
bool ReadsZero(const FieldInteger& f) {
    if (f.quoted && !(f.length >= 2 && f.last == '"')) {
        return true;
    }
    return f.value == 0;
}

void TakeLineBytes(UnexportedCount& u, const char* data, size_t size) {
    u.in_line = u.in_line || size > 0;
    for (size_t k = 0; k < size; ++k) {
        if (data[k] == ',') {
            u.before = u.after;
            u.after = {};
            u.commas = std::min(u.commas + 1, 2);
        } else {
            TakeFieldByte(u.after, data[k]);
        }
    }
}

void EndCountedLine(UnexportedCount& u) {
    u.count += u.commas >= 2 && ReadsZero(u.before) ? 1 : 0;
    u.in_line = false;
    u.commas = 0;
    u.before = {};
    u.after = {};
}

// A whole line, without its line feed.
bool IsUnexportedLine(std::string_view line) {
    size_t last = line.rfind(',');
    if (last == std::string_view::npos || last == 0) {
        return false;
    }
    size_t before = line.rfind(',', last - 1);
    if (before == std::string_view::npos) {
        return false;
    }
    std::string_view text = line.substr(before + 1, last - before - 1);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    return ConvertInteger(text) == 0;
}

void CountUnexported(UnexportedCount& u, const char* data, size_t size) {
    while (size > 0) {
        const char* end = static_cast<const char*>(std::memchr(data, '\n', size));
        size_t length = end == nullptr ? size : static_cast<size_t>(end - data);
        if (end == nullptr || u.in_line) {
            TakeLineBytes(u, data, length);
            if (end != nullptr) {
                EndCountedLine(u);
            }
        } else {
            u.count += IsUnexportedLine(std::string_view(data, length)) ? 1 : 0;
        }
        length += end == nullptr ? 0 : 1;
        data += length;
        size -= length;
    }
}

// The unexported lines of the strict form written: a last line without a
// line feed is one too.
long long FinishUnexportedCount(UnexportedCount& u) {
    if (u.in_line) {
        EndCountedLine(u);
    }
    return u.count;
}

// Bytes for the loader: into the input's spill while it has one, else into
// its strict bytes.
bool TakeLoadedBytes(Input& input, const char* data, size_t size) {
    if (input.spill == nullptr) {
        return Append(input.strict, data, size);
    }
    return KeepStageBytes(*input.spill, input.strict, data, size);
}

// The normalizer's output, counted and kept for the loader.
bool TakeStrictBytes(void* context, const char* data, size_t size) {
    auto* input = static_cast<Input*>(context);
    if (input->file == InputFile::kPlayers) {
        CountUnexported(input->unexported, data, size);
    }
    return TakeLoadedBytes(*input, data, size);
}

// A problem normalize found: a finding that stops the build.  The writer
// is let go on, as it would not with a problem counted.
void TakeProblem(void* context, long long line, const char* what, std::string_view column) {
    const Input& input = *static_cast<const Input*>(context);
    PrintFinding(*input.run, FindingKind::kStop, input.file, line, what, column);
    --input.run->normalizer.problems;
}

// The layout of a file that normalize cannot read: said as normalize says
// it, as a finding that stops the build, with the hints that fit its first
// record.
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
    PrintFinding(*input.run, FindingKind::kStop, input.file, layout.first_line, what, "");
    if (layout.fields == 0 || layout.cut) {
        return;
    }
    int fields = forced != 0 ? layout.fields : layout.counts[0];
    if (layout.last_empty && fields == input.fields + 1) {
        FormatPart(what, sizeof what, InspectMessage::kTrailingDelimiterHint);
    } else {
        FormatPart(what, sizeof what, InspectMessage::kFieldCountHint,
                   input.file == InputFile::kPlayers ? "players" : "team");
    }
    Say(input.run->check, "  %s\n", what);
}

// A header row's warning or stop, at its line.
void SayHeaderFinding(void* context, long long line, bool stops, const char* what) {
    const auto& input = *static_cast<const Input*>(context);
    PrintFinding(*input.run, stops ? FindingKind::kStop : FindingKind::kWarning, input.file, line,
                 what, "");
}

// A character the set cannot hold: held for the editor's checks, which say
// it at its cell as a finding that stops the build; a forced build keeps its
// bytes as they are.
void TakeRefusedCharacter(void* context, const RefusedCharacter& refused) {
    const Input& input = *static_cast<const Input*>(context);
    HoldRefusal(input.run->check.findings, input.file, refused);
}

// The UTF-8 input in the game's 8-bit set (charset.h), before anything else.
void ConvertInput(Input& input, Charset set) {
    // Lines counted as normalize's reader counts the user's.
    input.raw.size = ConvertInputText(set, input.raw.data, input.raw.size, input.raw.capacity,
                                      TakeRefusedCharacter, &input, true);
}

// The layout of the input from its first bytes, said as a finding when it
// cannot be found (the input then goes to the loader as it is) or is
// another file's, and what its header row has to say; true when the input
// is to be normalized.  A file whose header row leaves its columns untold
// (one missing, one named twice), or whose layout cannot be found in a
// first record of bare fields, is not loaded at all, even when forced.
bool ProbeLayout(Input& input, const char* data, size_t probe, bool at_end, char forced,
                 NormalizeLayout* layout) {
    if (!FindLayout(data, probe, at_end, forced, layout)) {
        ReportLayout(input, *layout, forced);
        input.normalized = false;
        // The loader reads a file of quoted fields, as its own are, whatever
        // the delimiter given; a spreadsheet's CSV of bare fields it would
        // refuse line by line, each said again.
        input.run->unreadable = input.run->unreadable || !layout->quoted;
        return false;
    }
    if (SayHeaderRow(*layout, SayHeaderFinding, &input) > 0) {
        input.normalized = false;
        input.run->unreadable = true;
        return false;
    }
    if (layout->fields != 0 && layout->fields != input.fields) {
        char what[96];
        std::snprintf(what, sizeof what, "%d fields, not %d: the records of another file",
                      layout->fields, input.fields);
        PrintFinding(*input.run, FindingKind::kStop, input.file, layout->first_line, what, "");
    }
    input.normalized = true;
    return true;
}

// Puts the input in the strict form, or, when its layout cannot be found,
// leaves it for the loader as it is.  False when memory ran out.
bool Normalize(Input& input, char forced) {
    Normalizer& normalizer = input.run->normalizer;
    SheetReader& mapping_reader = input.run->mapping_reader;
    const char* data = input.raw.data;
    size_t size = input.raw.size;
    size_t mark = ByteOrderMarkLength(data, size);
    data += mark;
    size -= mark;
    size_t probe = std::min(size, kNormalizeWindow);
    NormalizeLayout layout;
    if (!ProbeLayout(input, data, probe, probe == size, forced, &layout)) {
        return true;
    }
    StartNormalizer(normalizer, layout, TakeStrictBytes, &input, TakeProblem, &input);
    NormalizeBytes(normalizer, data, size);
    if (normalizer.write_failed) {
        Report(InspectMessage::kTooLargeToHold, input.name);
        return false;
    }
    LineMapper mapper = {input.lines, layout.header, false};
    StartSheetReader(mapping_reader, mapper, layout.delimiter);
    for (size_t pos = 0; pos < size;) {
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

// Reads until the window holds size bytes or the file ends; false on a
// read error, which is said.
bool FillWindow(Source& source, size_t size, const char* name) {
    if (FillSource(source, size)) {
        return true;
    }
    Report(InspectMessage::kCannotRead, name, std::strerror(errno));
    return false;
}

bool OpenSource(Source& source, const char* path, const char* name) {
    if (!OpenSourceFile(source, path)) {
        Report(InspectMessage::kCannotOpen, name, OpenFailureText(errno));
        return false;
    }
    return FillWindow(source, kNormalizeWindow, name);
}

// A stage of player.csv that did not go through, said; true when it did.
bool SayStageResult(StageResult result) {
    if (result == StageResult::kReadFailed) {
        Report(InspectMessage::kCannotRead, kPlayerInputName, std::strerror(errno));
    } else if (result == StageResult::kKeepFailed) {
        Report(InspectMessage::kTooLargeToHold, kPlayerInputName);
    }
    return result == StageResult::kDone;
}

// player.csv, whose first window is read, in the game's 8-bit set into the
// converted spill, as ConvertInput converts it held whole; then the spill
// is the source, its first window read.
bool ConvertPlayerFile(BuildRun& run, Charset set) {
    Source& source = run.source;
    Input& input = run.player_input;
    InputConversion c = {set, TakeRefusedCharacter, &input, 1, 0, true};
    if (!SayStageResult(ConvertSource(source, c, run.converted_spill, input.raw))) {
        return false;
    }
    CloseSource(source);
    if (run.converted_spill.open) {
        return OpenSource(source, run.converted_spill.file.temp, kPlayerInputName);
    }
    HoldSourceBytes(source, input.raw.data, input.raw.size);
    return FillWindow(source, kNormalizeWindow, kPlayerInputName);
}

// The rest of the source into the strict spill as it is, for the loader.
bool CopySource(BuildRun& run) {
    return SayStageResult(CopySource(run.source, run.strict_spill, run.player_input.strict));
}

// Normalize for player.csv read from the source window by window, into the
// strict spill: the normalizer and the line mapper take the same windows,
// each from where it stopped.
bool NormalizePlayerFile(BuildRun& run, char forced) {
    Input& input = run.player_input;
    Source& source = run.source;
    char* window = run.window;
    Normalizer& normalizer = run.normalizer;
    SheetReader& mapping_reader = run.mapping_reader;
    input.spill = &run.strict_spill;
    size_t mark = ByteOrderMarkLength(window, source.used);
    // A whole window after the mark, and a byte more to tell whether it is all.
    if (!FillWindow(source, mark + kNormalizeWindow + 1, input.name)) {
        return false;
    }
    size_t size = source.used - mark;
    size_t probe = std::min(size, kNormalizeWindow);
    NormalizeLayout layout;
    if (!ProbeLayout(input, window + mark, probe, source.at_end && probe == size, forced,
                     &layout)) {
        return CopySource(run);
    }
    StartNormalizer(normalizer, layout, TakeStrictBytes, &input, TakeProblem, &input);
    LineMapper mapper = {input.lines, layout.header, false};
    StartSheetReader(mapping_reader, mapper, layout.delimiter);
    size_t normalized = mark;
    size_t mapped = mark;
    for (;;) {
        normalized += FeedNormalizer(normalizer, window + normalized, source.used - normalized,
                                     source.at_end);
        mapped += FeedSheetReader(mapping_reader, mapper, window + mapped, source.used - mapped,
                                  source.at_end);
        if (source.at_end) {
            break;
        }
        size_t taken = std::min(normalized, mapped);
        std::memmove(window, window + taken, source.used - taken);
        source.used -= taken;
        normalized -= taken;
        mapped -= taken;
        if (!FillWindow(source, kNormalizeWindow, input.name)) {
            return false;
        }
    }
    FinishNormalizer(normalizer);
    FinishSheetReader(mapping_reader, mapper);
    if (normalizer.write_failed) {
        Report(InspectMessage::kTooLargeToHold, input.name);
        return false;
    }
    return true;
}

// The cells of the workbook that no column can hold, said at their cells:
// a date, a boolean or an error stops the build, a formula is a warning
// (its cached value was taken).  A cell under a header that names none of
// the file's columns is not read, and so not said.
void SayNotedCells(BuildRun& run, InputFile file, const WorkbookSheet& sheet) {
    std::span<const Column> columns = file == InputFile::kPlayers
                                          ? std::span<const Column>(kPlayerColumns)
                                          : std::span<const Column>(kTeamColumns);
    for (const NotedCell& noted : sheet.notes) {
        std::string_view name = static_cast<size_t>(noted.column) < sheet.header.size()
                                    ? TrimSpaces(sheet.header[static_cast<size_t>(noted.column)])
                                    : std::string_view();
        auto column = std::find_if(columns.begin(), columns.end(),
                                   [&](const Column& c) { return SameIgnoringCase(c.name, name); });
        if (column == columns.end() || HeaderColumnOf(sheet, name) != noted.column) {
            continue;
        }
        char what[160];
        bool formula = noted.note == CellNote::kFormula;
        std::snprintf(what, sizeof what, "%.*s: %s",
                      static_cast<int>(CellNoteText(noted.note).size()),
                      CellNoteText(noted.note).data(),
                      formula ? "its value as last calculated is taken"
                              : "no column of the league holds one; enter a number or a text");
        PrintFinding(run, formula ? FindingKind::kWarning : FindingKind::kStop, file,
                     LineOfRow(sheet, noted.row), what, column->name);
    }
}

// The workbook's sheets as the two inputs' bytes, their noted cells said.
bool ReadWorkbookInputs(BuildRun& run) {
    std::string error;
    if (!ReadWorkbook(run.workbook, &run.book, &error)) {
        ReportComposed(error);
        return false;
    }
    for (auto [input, sheet] :
         {std::pair{&run.player_input, &run.book.players}, {&run.team_input, &run.book.teams}}) {
        if (!Append(input->raw, sheet->csv.data(), sheet->csv.size())) {
            Report(InspectMessage::kTooLargeToHold, run.workbook);
            return false;
        }
        SayNotedCells(run, input->file, *sheet);
        // The loader reads the strict form alone.
        std::string().swap(sheet->csv);
    }
    return true;
}

// Reads both inputs and puts them in the strict form for the loaders, as
// far as each can be, saying each finding: player.csv through the spills
// when spilled, else, as team.csv always, held in memory.  The order of
// all that is said is the same either way: both files read, both
// converted, both normalized.
bool PrepareInputs(BuildRun& run, char delimiter, const Charset* text_set, bool spilled) {
    Input& player_input = run.player_input;
    Input& team_input = run.team_input;
    bool convert = text_set != nullptr && *text_set != Charset::kUtf8;
    if (run.workbook != nullptr || !spilled) {
        if (run.workbook != nullptr ? !ReadWorkbookInputs(run)
                                    : !ReadInput(player_input) || !ReadInput(team_input)) {
            return false;
        }
        if (convert) {
            ConvertInput(player_input, *text_set);
            ConvertInput(team_input, *text_set);
        }
        return Normalize(player_input, delimiter) && Normalize(team_input, delimiter);
    }
    // The first window of player.csv is read before team.csv, so that a
    // player.csv that cannot be read is said first.
    char path[kPathMax];
    if (!InputPath(player_input, path) || !OpenSource(run.source, path, kPlayerInputName) ||
        !ReadInput(team_input)) {
        return false;
    }
    if (convert) {
        if (!ConvertPlayerFile(run, *text_set)) {
            return false;
        }
        ConvertInput(team_input, *text_set);
    }
    bool normalized = NormalizePlayerFile(run, delimiter);
    CloseSource(run.source);
    CloseSpill(run.converted_spill);
    return normalized && Normalize(team_input, delimiter);
}

// The bytes the loader reads.  A strict form with nothing in it (a header
// row alone) has no buffer, and is handed on as no bytes at all, not as the
// null that the loaders take for a file.
std::string_view HeldBytes(const Bytes& bytes) {
    return bytes.data != nullptr ? std::string_view(bytes.data, bytes.size) : std::string_view("");
}

std::string_view LoadedBytes(const Input& input) {
    return HeldBytes(input.normalized ? input.strict : input.raw);
}

// The players written (would_write: that a dry run would write), team by
// team, and the players left out.
void PrintSummary(CheckRun& run, long long unexported, bool dry_run) {
    int team_files = 0;
    int players = 0;
    for (int t = 0; t < kTeamCount; ++t) {
        team_files += IsTeamLoaded(t) ? 1 : 0;
        players += database.team_player_count[t];
    }
    Say(run, "build: %s %s (%d player%s) and %d team file%s\n",
        dry_run ? "would write (--dry-run)" : "wrote", kPlayerDataFileName, players,
        players == 1 ? "" : "s", team_files, team_files == 1 ? "" : "s");
    for (int t = 0; t < kTeamCount; ++t) {
        if (IsTeamLoaded(t) || database.team_player_count[t] > 0) {
            Say(run, "  %.*s: %d player%s%s\n", static_cast<int>(TeamAbbreviations[t].size()),
                TeamAbbreviations[t].data(), database.team_player_count[t],
                database.team_player_count[t] == 1 ? "" : "s",
                IsTeamLoaded(t) ? "" : ", no team file (no line in team.csv)");
        }
    }
    int free_agents = database.unassigned_count;
    Say(run, "build: %d free agent%s (team matches none; in no data file)\n", free_agents,
        free_agents == 1 ? "" : "s");
    Say(run, "build: %lld line%s left out by export flag 0\n", unexported,
        unexported == 1 ? "" : "s");
}

// Names the team files in the folder of teams that team.csv has no line
// for, and removes them when pruning.  False when one could not be removed.
bool PrintStaleTeamFiles(BuildRun& run, bool prune) {
    bool removed_all = true;
    for (int t = 0; t < kTeamCount; ++t) {
        if (IsTeamLoaded(t)) {
            continue;
        }
        char name[16];
        std::snprintf(name, sizeof name, "%.3s.DAT", TeamAbbreviations[t].data());
        char path[kPathMax];
        if (!PathInFolder(run.folder, name, path) || !PathExists(path)) {
            continue;
        }
        if (!prune) {
            Say(run.check,
                "build: stale team file %s: team.csv has no line for %.3s (--prune removes it)\n",
                name, TeamAbbreviations[t].data());
            continue;
        }
        if (std::remove(path) == 0) {
            Say(run.check, "build: removed stale team file %s\n", name);
        } else {
            std::fflush(stdout);
            Report(InspectMessage::kCannotRemove, name, std::strerror(errno));
            removed_all = false;
        }
    }
    return removed_all;
}

// What begins each line build says.
constexpr std::string_view kBuildLinePrefix = "build: ";

// The account as the history lists it with the set it replaced: each line
// without build's prefix, since the history names what replaced the set.
std::string AccountForHistory(std::string_view text) {
    std::string kept;
    while (!text.empty()) {
        size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
        std::string_view line = text.substr(0, end);
        if (line.substr(0, kBuildLinePrefix.size()) == kBuildLinePrefix) {
            line.remove_prefix(kBuildLinePrefix.size());
        }
        kept.append(line);
        text.remove_prefix(end);
    }
    return kept;
}

// Writes the data files as the exporter's run does, the set they replace
// kept in the folder's history first; false when one failed, which the
// exporter's messages have said, or the set could not be kept, said too.
// *placed: the files are on their names, even when their flush failed.
bool WriteDataFiles(BuildRun& run, bool* placed) {
    const char* folder = run.folder;
    int kept = 0;
    std::string not_kept;
    // Files replaced by the same bytes are no set of their own: keeping them
    // would push the sets that differ out of the history.
    int keep = run.account->same_bytes ? 0 : run.account->sets_kept;
    if (!KeepReplacedSet(folder, AccountForHistory(run.account->text), keep, &kept, &not_kept)) {
        // The editor's Export shows it with the run's text.
        if (run.check.capture != nullptr) {
            PutCheckText(run.check, not_kept + "\n");
        } else {
            std::fflush(stdout);
            ReportComposed(not_kept);
        }
        return false;
    }
    if (!SavePlayerFile(kPlayerDataFileName, folder) || !SaveTeamFiles(folder)) {
        AbandonDataFiles();
        DropHistoryEntry(folder, kept);
        return false;
    }
    bool put_back = true;
    *placed = PlaceDataFiles(&put_back);
    if (!*placed && put_back) {
        DropHistoryEntry(folder, kept);
    } else if (!*placed && kept > 0) {
        // The entry is the only whole copy of the set the folder had.
        std::string mixed;
        AppendMessage(&mixed, InspectMessage::kHistoryKeptMixed, kept, kept);
        if (run.check.capture != nullptr) {
            PutCheckText(run.check, mixed + "\n");
        } else {
            std::fflush(stdout);
            ReportComposed(mixed);
        }
    } else if (*placed) {
        PruneHistory(folder, run.account->sets_kept);
    }
    return SyncDataFiles(*placed) && *placed;
}

// The user's line of the player record at index of the set the build
// writes (the team players in team order), or 0 when it came from none.
int64_t PlayerRecordLine(const BuildRun& run, int index) {
    for (int t = 0; t < kTeamCount && index >= 0; ++t) {
        if (index < database.team_player_count[t]) {
            int64_t line = database.team_player_lines[t][index];
            return line > 0 ? MapLine(&run, InputFile::kPlayers, line) : 0;
        }
        index -= database.team_player_count[t];
    }
    return 0;
}

// The values of the changes that a spreadsheet spoiled, as warnings at the
// line of the player or team that holds them.
void SaySpoiledValues(BuildRun& run, const Changes& changes) {
    for (const SpoiledValue& spoiled : FindSpoiledValues(changes)) {
        const Change& change = *spoiled.change;
        char what[3 * kValueCapacity + kPlayerLabelCapacity];
        const char* label = change.label.c_str();
        const char* old_value = change.old_value.c_str();
        const char* new_value = change.new_value.c_str();
        switch (spoiled.kind) {
            case SpoilKind::kDate:
                FormatPart(what, sizeof what, InspectMessage::kSpoiledDate, label, old_value,
                           new_value);
                break;
            case SpoilKind::kLeadingZeros:
                FormatPart(what, sizeof what, InspectMessage::kSpoiledZeros, label, old_value,
                           new_value);
                break;
            case SpoilKind::kDecimals:
                FormatPart(what, sizeof what, InspectMessage::kSpoiledDecimals, label, old_value,
                           new_value);
                break;
        }
        InputFile file = change.team ? InputFile::kTeams : InputFile::kPlayers;
        int64_t line = change.team ? database.team_lines[change.team_index]
                                   : PlayerRecordLine(run, change.new_record);
        if (change.team && line > 0) {
            line = MapLine(&run, file, line);
        }
        PrintFinding(run, FindingKind::kWarning, file, line, what, change.column);
    }
}

// Whether two sets hold the same data files with the same bytes; the
// comparison's fields need not cover every byte, so it is not asked.
bool HaveSameBytes(const DataFileSet& a, const DataFileSet& b) {
    if (a.has_players != b.has_players || a.player_count != b.player_count ||
        std::memcmp(a.players, b.players,
                    static_cast<size_t>(a.player_count) * kPlayerRecordSize) != 0) {
        return false;
    }
    for (int t = 0; t < kTeamCount; ++t) {
        if (a.has_team[t] != b.has_team[t] ||
            (a.has_team[t] && std::memcmp(a.teams[t], b.teams[t], kTeamFileSize) != 0)) {
            return false;
        }
    }
    return true;
}

// What a team file only in one of the sets is said to be missing from.
constexpr const char* kFolderSideName = "the folder";
constexpr const char* kNewSetSideName = "the new set";

// The data files in the folder against the set about to be written: the
// account said, each change listed when asked, and the account kept.
// Nothing is said when the folder holds no data file.
// A team file that the build neither writes nor prunes stays as it is, so
// it is left out of the comparison.
void SayChanges(BuildRun& run, BuildAccount& account, bool prune) {
    auto old_set = std::make_unique_for_overwrite<DataFileSet>();
    // The writers take null and "" for the current folder.
    const char* folder = run.folder != nullptr && run.folder[0] != '\0' ? run.folder : ".";
    if (!LoadDataFileSet(folder, false, old_set.get())) {
        std::fflush(stdout);
        Report(InspectMessage::kBuildCannotCompare);
        AppendMessage(&account.text, InspectMessage::kBuildCannotCompare);
        return;
    }
    if (IsEmptySet(*old_set)) {
        return;
    }
    auto new_set = std::make_unique_for_overwrite<DataFileSet>();
    EncodeLoadedLeague(new_set.get());
    for (int t = 0; t < kTeamCount; ++t) {
        old_set->has_team[t] = old_set->has_team[t] && (new_set->has_team[t] || prune);
    }
    CompareDataFileSets(*old_set, *new_set, kFolderSideName, kNewSetSideName, nullptr,
                        &account.changes);
    account.compared = true;
    account.same_bytes = HaveSameBytes(*old_set, *new_set);
    account.text = FormatAccount(account.changes);
    PutCheckText(run.check, account.text);
    if (account.list_changes) {
        for (const Change& change : account.changes.list) {
            PutCheckText(run.check, change.line);
        }
    }
    SaySpoiledValues(run, account.changes);
}

// The workbook's sheets in the strict form, as player.csv and team.csv in
// folder out; each file whole or not at all.
bool WriteNormalized(BuildRun& run, const char* out) {
    for (const Input* input : {&run.player_input, &run.team_input}) {
        char path[kPathMax];
        OutputFile file;
        if (!PathInFolder(out, input->name, path) || !OpenOutputFile(file, path)) {
            Report(InspectMessage::kCannotCreate, input->name, std::strerror(errno));
            return false;
        }
        std::string_view bytes = LoadedBytes(*input);
        if (!WriteOutputFile(file, bytes.data(), bytes.size()) || !CommitOutputFile(file)) {
            Report(InspectMessage::kCannotWrite, path, std::strerror(errno));
            AbandonOutputFile(file);
            return false;
        }
    }
    return true;
}

// The run with the folder locked; the exit status.
int BuildLocked(BuildRun& run, char delimiter, bool force, bool prune, const Charset* text_set) {
    Spill& strict_spill = run.strict_spill;
    Input& player_input = run.player_input;
    const Input& team_input = run.team_input;
    long long& stopping_findings = run.stopping_findings;
    bool convert = text_set != nullptr && *text_set != Charset::kUtf8;
    // A workbook's sheets are held in memory, as their parts were read.
    bool spilled =
        run.workbook == nullptr && OpenSpill(strict_spill, run.folder, kPlayerStrictSpillName) &&
        (!convert || OpenSpill(run.converted_spill, run.folder, kPlayerConvertedSpillName));
    if (!spilled) {
        CloseSpill(strict_spill);
    }
    if (!PrepareInputs(run, delimiter, text_set, spilled)) {
        SayHeldRefusals(run.check);
        return 1;
    }
    if (run.unreadable && (run.account->check_only || run.account->normalize_to != nullptr)) {
        return 1;
    }
    if (run.account->normalize_to != nullptr) {
        // A cell that stops a build (a date, say) would go out empty.
        if (stopping_findings > 0) {
            std::fflush(stdout);
            Report(InspectMessage::kProblemsNothingWritten, run.workbook, stopping_findings,
                   stopping_findings == 1 ? "" : "s", run.account->normalize_to);
            return 1;
        }
        return WriteNormalized(run, run.account->normalize_to) ? 0 : 1;
    }
    if (run.unreadable) {
        Say(run.check,
            "build: %lld finding%s stop%s the build; nothing written (a file whose columns cannot "
            "be told is not read)\n",
            stopping_findings, stopping_findings == 1 ? "" : "s",
            stopping_findings == 1 ? "s" : "");
        return 1;
    }
    std::fflush(stdout);
    // A spill that the folder took no more of went on in memory.
    CheckedInput players = {{}, strict_spill.file.temp};
    if (!strict_spill.open) {
        players = {spilled ? HeldBytes(player_input.strict) : LoadedBytes(player_input), nullptr};
    }
    CheckedInput teams = {LoadedBytes(team_input), nullptr};
    StartCheckMessages(run.check, MapLine, &run);
    HoldCheckedInput(run.check, InputFile::kPlayers, players);
    HoldCheckedInput(run.check, InputFile::kTeams, teams);
    // Bytes held cannot fail to load; only a spill that cannot be read
    // again, which the loader's message says.
    bool loaded =
        players.path != nullptr
            ? LoadPlayers(players.path)
            : LoadPlayersFromBytes(kPlayerInputName, players.bytes.data(), players.bytes.size());
    if (!loaded) {
        SayHeldRefusals(run.check);
        EndCheckMessages(run.check);
        return 1;
    }
    LoadTeamsFromBytes(kTeamInputName, teams.bytes.data(), teams.bytes.size());
    int consistency = CheckLoadedLeague(run.check);
    TextSet said = text_set == nullptr           ? TextSet::kNotGiven
                   : *text_set == Charset::kUtf8 ? TextSet::kUtf8
                                                 : TextSet::kEightBit;
    // normalize has said every record of the wrong field count.
    stopping_findings += RunEditorChecks(run.check, players, teams, said, true, text_set);
    BuildAccount& account = *run.account;
    if (account.check_only) {
        EndCheckMessages(run.check);
        return consistency == 0 && run.check.sink.diagnostics == 1 && stopping_findings == 0 ? 0
                                                                                             : 1;
    }
    bool stopped = stopping_findings > 0 && !force;
    if (!stopped) {
        SayChanges(run, account, prune);
    }
    bool placed = false;
    bool written = !stopped && (account.dry_run || WriteDataFiles(run, &placed));
    account.would_write = written || placed;
    EndCheckMessages(run.check);
    if (stopping_findings > 0) {
        Say(run.check, "build: %lld finding%s stop%s the build; %s\n", stopping_findings,
            stopping_findings == 1 ? "" : "s", stopping_findings == 1 ? "s" : "",
            force ? "written anyway (--force)" : "nothing written (--force writes anyway)");
    }
    if (!written) {
        return 1;
    }
    PrintSummary(run.check, FinishUnexportedCount(player_input.unexported), account.dry_run);
    return PrintStaleTeamFiles(run, prune && !account.dry_run) ? 0 : 1;
}

// Where the last part of a path starts, less one; npos for a name alone.
size_t LastSeparator(const std::string& path) {
    for (size_t k = path.size(); k > 0; --k) {
        if (IsPathSeparator(path[k - 1])) {
            return k - 1;
        }
    }
    return std::string::npos;
}

// Whether the folder operand names a workbook file, or a folder that holds
// a workbook and neither player.csv nor team.csv: then run reads it, its
// data files going to its folder.
void FindWorkbook(BuildRun& run, const char* folder) {
    if (folder != nullptr && IsWorkbookPath(folder) && PathExists(folder) &&
        !CanEnterFolder(folder)) {
        run.workbook_path = folder;
        size_t slash = LastSeparator(run.workbook_path);
        if (slash != std::string::npos) {
            run.workbook_folder = run.workbook_path.substr(0, slash == 0 ? 1 : slash);
            run.folder = run.workbook_folder.c_str();
        } else {
            run.folder = nullptr;
        }
    } else {
        char path[kPathMax];
        for (const char* name : {kPlayerInputName, kTeamInputName}) {
            if (!PathInFolder(folder, name, path) || PathExists(path)) {
                return;
            }
        }
        std::vector<std::string> names;
        if (!ListFolderNames(folder != nullptr ? folder : ".", &names)) {
            return;
        }
        std::string found;
        for (const std::string& name : names) {
            // Calc's and Excel's lock files are not workbooks.
            if (IsWorkbookPath(name) && !name.starts_with("~$") && !name.starts_with(".~lock")) {
                if (!found.empty()) {
                    return;
                }
                found = name;
            }
        }
        if (found.empty() || !PathInFolder(folder, found.c_str(), path)) {
            return;
        }
        run.workbook_path = path;
    }
    run.workbook = run.workbook_path.c_str();
    size_t slash = LastSeparator(run.workbook_path);
    run.workbook_name = run.workbook_path.substr(slash == std::string::npos ? 0 : slash + 1);
    run.check.place = WorkbookPlace;
    run.check.place_context = &run;
}

}  // namespace

int BuildFolder(const char* folder, char delimiter, bool force, bool prune, const Charset* text_set,
                const CheckCapture* capture, BuildAccount* account) {
    auto run = std::make_unique<BuildRun>();
    BuildAccount plain;
    run->account = account != nullptr ? account : &plain;
    run->folder = folder;
    FindWorkbook(*run, folder);
    folder = run->folder;
    run->check.capture = capture;
    run->player_input.run = run.get();
    run->team_input.run = run.get();
    ResetDatabase();
    // One writer at a time in the folder, as the exporter takes it; a folder
    // that cannot be locked is built all the same.
    FolderLock lock;
    // A dry run or a check leaves even the leftovers of an earlier run where they are.
    bool reading =
        run->account->dry_run || run->account->check_only || run->account->normalize_to != nullptr;
    if (LockFolder(lock, folder, run->account->check_only) && !reading) {
        RemoveLeftoverTempFiles(DataFileNames(), kDataFileNameCount, folder);
        RemoveLeftoverTempFiles(kSpillNames, static_cast<int>(std::size(kSpillNames)), folder);
    }
    // A save of the editor cut off is completed first, so that the pair
    // built is one the editor saved or had.
    std::string unrecovered;
    int status = 1;
    if (RecoverInterruptedSave(folder, &unrecovered)) {
        status = BuildLocked(*run, delimiter, force, prune, text_set);
    } else {
        ReportComposed(unrecovered);
    }
    CloseSource(run->source);
    CloseSpill(run->converted_spill);
    CloseSpill(run->strict_spill);
    UnlockFolder(lock);
    for (Input* input : {&run->player_input, &run->team_input}) {
        Release(input->raw);
        Release(input->strict);
        std::free(input->lines.shifts);
    }
    return status;
}

int RunBuild(const char* folder, char delimiter, bool force, bool prune, const Charset* text_set,
             bool list_changes, bool dry_run, int sets_kept) {
    if (folder != nullptr && !CanEnterFolder(folder) &&
        !(IsWorkbookPath(folder) && PathExists(folder))) {
        Report(InspectMessage::kCannotEnter, folder, std::strerror(errno));
        return 1;
    }
    // Standard output goes out in pieces of kOutputBufferSize bytes, through
    // a buffer of the run's; once the run's text is out, standard output is
    // let go of it, unbuffered, before it goes.
    constexpr size_t kOutputBufferSize = 1 << 16;
    auto output_buffer = std::make_unique<char[]>(kOutputBufferSize);
    std::setvbuf(stdout, output_buffer.get(), _IOFBF, kOutputBufferSize);
    BuildAccount account;
    account.list_changes = list_changes;
    account.dry_run = dry_run;
    account.sets_kept = sets_kept;
    int status = BuildFolder(folder, delimiter, force, prune, text_set, nullptr, &account);
    bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!written) {
        Report(InspectMessage::kStandardOutputError);
        return 1;
    }
    return status;
}

bool NamesWorkbookFile(const char* path) {
    return path != nullptr && IsWorkbookPath(path) && PathExists(path) && !CanEnterFolder(path);
}

int RunWorkbookCheck(const char* path, const Charset* text_set) {
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    BuildAccount account;
    account.check_only = true;
    int status = BuildFolder(path, 0, false, false, text_set, nullptr, &account);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Report(InspectMessage::kStandardOutputError);
        return 1;
    }
    return status;
}

int RunWorkbookNormalize(const char* path, const char* out, const Charset* text_set) {
    if (!CanEnterFolder(out)) {
        Report(InspectMessage::kCannotEnter, out, std::strerror(errno));
        return 1;
    }
    BuildAccount account;
    account.check_only = true;
    account.normalize_to = out;
    return BuildFolder(path, 0, false, false, text_set, nullptr, &account);
}

}  // namespace tarnwick::inspect
