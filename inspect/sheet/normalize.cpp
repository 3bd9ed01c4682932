// The normalize command: the strict-form writer on the spreadsheet reader,
// and the command that runs it from one file to another.
#include "sheet/normalize.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/messages.h"
#include "csv_import.h"
#include "file_io.h"
#include "platform.h"
#include "sheet/charset.h"

namespace tarnwick::inspect {

namespace {

// The problems a field can have, one bit each, so that each is told once.
enum FieldFault : uint8_t {
    kFaultComma = 1,
    kFaultBreak = 2,
    kFaultNul = 4,
    kFaultCtrlZ = 8,
};

const char* FaultText(uint8_t fault) {
    switch (fault) {
        case kFaultComma:
            return "a comma in the field, which the strict form cannot carry";
        case kFaultBreak:
            return "a line break in the field, which the strict form cannot carry";
        case kFaultNul:
            return "a NUL byte in the field, which the strict form cannot carry";
        default:
            return "a Ctrl-Z byte in the field, which ends the file for tarnwick-export";
    }
}

// The file's column that field k of a record is read into; nullptr for a
// field past the last, or one that a header row's name leaves unread.
const Column* FieldColumn(const Normalizer& n, int k) {
    if (n.columns == nullptr) {
        return nullptr;
    }
    if (n.gathering) {
        return k < n.map.fields && k < kSheetRecordFields && n.map.column_of[k] != kNotRead
                   ? &n.columns[n.map.column_of[k]]
                   : nullptr;
    }
    return k < n.expected ? &n.columns[k] : nullptr;
}

// The name of field k for messages: its column's; a field not read by
// the header row's name, or past the last, is named by its place.
std::string_view ColumnLabel(const Normalizer& n, int k, char* scratch, size_t capacity) {
    if (const Column* column = FieldColumn(n, k)) {
        return column->name;
    }
    if (n.columns == nullptr || n.expected == 0) {
        int length = std::snprintf(scratch, capacity, "column %d", k);
        return std::string_view(scratch, static_cast<size_t>(length));
    }
    bool named = n.gathering && k < n.map.fields;
    int last = named ? k : n.expected - 1;
    std::string_view name = n.gathering ? HeaderName(n.map, last) : n.columns[last].name;
    int length =
        std::snprintf(scratch, capacity, named ? "column %d, %.*s" : "column %d, after %.*s", k,
                      static_cast<int>(std::min<size_t>(name.size(), 48)), name.data());
    return std::string_view(
        scratch, static_cast<size_t>(std::min<int>(length, static_cast<int>(capacity) - 1)));
}

void AddProblem(Normalizer& n, const char* what, int column) {
    ++n.problems;
    if (n.report != nullptr) {
        char scratch[96];
        n.report(n.report_context, n.reader.record_line, what,
                 ColumnLabel(n, column, scratch, sizeof scratch));
    }
}

// "field" or "fields", as a count of them needs.
const char* FieldsWord(int count) {
    return count == 1 ? "field" : "fields";
}

void ReportCount(Normalizer& n, int fields) {
    char what[96];
    if (fields < n.expected) {
        std::snprintf(what, sizeof what, "%d %s, not %d: the record ends before this column",
                      fields, FieldsWord(fields), n.expected);
        AddProblem(n, what, fields);
    } else {
        std::snprintf(what, sizeof what, "%d fields, not %d: the record goes on past this column",
                      fields, n.expected);
        AddProblem(n, what, n.expected - 1);
    }
}

// Problems of a field are told when it ends, so that a quote never closed
// is told alone, not with the commas and line breaks of everything after it.
void Fault(Normalizer& n, uint8_t fault) {
    n.field_faults |= fault;
}

[[gnu::noinline]] void ReportFieldFaults(Normalizer& n, int column) {
    for (uint8_t fault : {kFaultComma, kFaultBreak, kFaultNul, kFaultCtrlZ}) {
        if ((n.field_faults & fault) != 0) {
            AddProblem(n, FaultText(fault), column);
        }
    }
    n.field_faults = 0;
}

// Per field: a field without a fault, nearly every one, costs one test.
[[gnu::always_inline]] inline void ReportFaults(Normalizer& n, int column) {
    if (n.field_faults != 0) {
        ReportFieldFaults(n, column);
    }
}

void Flush(Normalizer& n) {
    if (n.out_used > 0 && !n.write_failed && !n.write(n.write_context, n.out, n.out_used)) {
        n.write_failed = true;
    }
    n.out_used = 0;
}

// Output is wanted while no problem has been found: a file with problems is
// not written at all.
bool Writing(const Normalizer& n) {
    return n.problems == 0 && !n.record_dropped && !n.write_failed;
}

// Writes the input bytes held back to go out as they are: copied behind the
// output when they are few, else written straight from the input.
void FlushRun(Normalizer& n) {
    if (n.run_size == 0) {
        return;
    }
    const char* run = n.run;
    size_t size = n.run_size;
    n.run_size = 0;
    if (size <= sizeof n.out / 4 && size <= sizeof n.out - n.out_used) {
        std::memcpy(n.out + n.out_used, run, size);
        n.out_used += size;
        return;
    }
    Flush(n);
    if (!n.write_failed && !n.write(n.write_context, run, size)) {
        n.write_failed = true;
    }
}

void Put(Normalizer& n, char c) {
    if (!Writing(n)) {
        return;
    }
    FlushRun(n);
    if (n.out_used == sizeof n.out) {
        Flush(n);
    }
    n.out[n.out_used++] = c;
}

void PutBytes(Normalizer& n, const char* data, size_t size) {
    if (!Writing(n)) {
        return;
    }
    FlushRun(n);
    while (size > 0) {
        if (n.out_used == sizeof n.out) {
            Flush(n);
        }
        size_t room = sizeof n.out - n.out_used;
        size_t take = size < room ? size : room;
        std::memcpy(n.out + n.out_used, data, take);
        n.out_used += take;
        data += take;
        size -= take;
    }
}

// The record's first byte that is not a delimiter: the empty fields before
// it were held back in case the row is empty.
void UseRecord(Normalizer& n) {
    if (n.drop_next) {
        n.drop_next = false;
        n.record_dropped = true;
    }
    for (int k = 0; k < n.reader.field; ++k) {
        PutBytes(n, "\"\",", 3);
    }
    Put(n, '"');
}

// A byte of field k's text as the strict form takes it, its faults noted:
// a decimal comma in a real column, with another delimiter, is a point.
char CheckedContent(Normalizer& n, int k, char c) {
    switch (c) {
        case '\0':
            Fault(n, kFaultNul);
            break;
        case kCtrlZ:
            Fault(n, kFaultCtrlZ);
            break;
        case '\n':
        case '\r':
            Fault(n, kFaultBreak);
            break;
        case ',':
            if (const Column* column = FieldColumn(n, k); n.reader.delimiter != ',' &&
                                                          column != nullptr &&
                                                          IsRealColumn(*column) && !n.field_comma) {
                n.field_comma = true;
                c = '.';
            } else {
                Fault(n, kFaultComma);
            }
            break;
        default:
            break;
    }
    return c;
}

void PutContent(Normalizer& n, char c) {
    Put(n, CheckedContent(n, n.reader.field, c));
}

void EndField(Normalizer& n) {
    if (!n.reader.record_blank) {
        Put(n, '"');
    }
    ReportFaults(n, n.reader.field);
    n.field_comma = false;
}

void BeginField(Normalizer& n) {
    if (!n.reader.record_blank) {
        PutBytes(n, ",\"", 2);
    }
}

void StartRecord(Normalizer& n) {
    n.field_faults = 0;
    n.field_comma = false;
    n.record_dropped = false;
}

// A finished record of fields fields, which was not empty.
void CountRecord(Normalizer& n, int fields) {
    if (n.expected > 0 && fields != n.expected) {
        ReportCount(n, fields);
    }
}

void EndRecord(Normalizer& n, int fields) {
    Put(n, '\n');
    n.record_dropped = false;
    CountRecord(n, fields);
}

// A strict line holding a NUL or Ctrl-Z byte: the fields that hold one.
void ReportStrictFaults(Normalizer& n, const char* line, size_t length) {
    int column = 0;
    n.field_faults = 0;
    for (size_t i = 0; i < length; ++i) {
        if (line[i] == ',') {
            ReportFaults(n, column);
            ++column;
        } else if (line[i] == '\0') {
            Fault(n, kFaultNul);
        } else if (line[i] == kCtrlZ) {
            Fault(n, kFaultCtrlZ);
        }
    }
    ReportFaults(n, column);
}

// A line in the strict form, taken whole; lf_ended when an LF ends it, so
// that it goes out byte for byte as it came in.
void TakeStrictLine(Normalizer& n, const char* line, const StrictLineShape& shape, bool lf_ended) {
    if (n.drop_next) {
        n.drop_next = false;
    } else if (lf_ended && !shape.bad && Writing(n)) {
        if (n.run_size > 0 && n.run + n.run_size == line) {
            n.run_size += shape.length + 1;
        } else {
            FlushRun(n);
            n.run = line;
            n.run_size = shape.length + 1;
        }
    } else {
        if (shape.bad) {
            ReportStrictFaults(n, line, shape.length);
        }
        PutBytes(n, line, shape.length);
        Put(n, '\n');
    }
    CountRecord(n, shape.fields);
}

// The writer as the reader's sink (sheet_reader.h).
struct StrictFormWriter {
    Normalizer& n;  // the writer's state, which holds the reader

    void UseRecord(SheetReader&) { inspect::UseRecord(n); }
    void OpenQuote(SheetReader&) {}
    void Content(SheetReader&, char c) { PutContent(n, c); }
    void EndField(SheetReader&) { inspect::EndField(n); }
    void BeginField(SheetReader&) { inspect::BeginField(n); }
    void StartRecord(SheetReader&) { inspect::StartRecord(n); }
    void EndRecord(SheetReader&, int fields) { inspect::EndRecord(n, fields); }
    void StrictLine(SheetReader&, const char* line, const StrictLineShape& shape, bool lf_ended) {
        TakeStrictLine(n, line, shape, lf_ended);
    }
    void UnclosedQuote(SheetReader& r) {
        AddProblem(n, "a quote opened in this field is never closed", r.field);
    }
    // The held-back bytes are in data, which the caller may reuse.
    void ReleaseInput() { FlushRun(n); }
};

// Reading by the names of a header row: each record's fields gathered by
// column, then written in the order of the file's columns.

void StartGathered(Normalizer& n) {
    StartRecord(n);
    n.record_too_long = false;
    n.gathered_used = 0;
    std::fill(n.column_size, n.column_size + n.column_count, 0u);
}

void GatherContent(Normalizer& n, int k, char c) {
    if (FieldColumn(n, k) == nullptr) {
        return;  // a field that is not read carries nothing
    }
    c = CheckedContent(n, k, c);
    int column = n.map.column_of[k];
    if (n.gathered_used == sizeof n.gathered) {
        n.record_too_long = true;
        return;
    }
    if (n.column_size[column] == 0) {
        n.column_start[column] = static_cast<uint32_t>(n.gathered_used);
    }
    n.gathered[n.gathered_used++] = c;
    ++n.column_size[column];
}

void EndGatheredRecord(Normalizer& n, int fields) {
    if (n.record_too_long) {
        char what[128];
        std::snprintf(what, sizeof what,
                      "the record's fields are longer than the %zu bytes that are read by the "
                      "header row's names",
                      kGatheredRecordSize);
        AddProblem(n, what, 0);
    }
    for (int c = 0; c < n.column_count; ++c) {
        PutBytes(n, c == 0 ? "\"" : ",\"", c == 0 ? 1 : 2);
        PutBytes(n, n.gathered + n.column_start[c], n.column_size[c]);
        Put(n, '"');
    }
    Put(n, '\n');
    n.record_dropped = false;
    CountRecord(n, fields);
}

// A line in the strict form: its fields split at its commas, their outer
// quotes dropped, as the exporter reads them.
void GatherStrictLine(Normalizer& n, const char* line, const StrictLineShape& shape) {
    if (n.drop_next) {
        n.drop_next = false;
        CountRecord(n, shape.fields);
        return;
    }
    StartGathered(n);
    size_t start = 0;
    for (int k = 0; k < shape.fields; ++k) {
        const void* comma = std::memchr(line + start, ',', shape.length - start);
        size_t end = comma == nullptr ? shape.length
                                      : static_cast<size_t>(static_cast<const char*>(comma) - line);
        for (size_t i = start + 1; i + 1 < end; ++i) {
            GatherContent(n, k, line[i]);
        }
        ReportFaults(n, k);
        start = end + 1;
    }
    EndGatheredRecord(n, shape.fields);
}

// The gathering writer as the reader's sink.
struct GatheringWriter {
    Normalizer& n;  // the writer's state, which holds the reader

    void UseRecord(SheetReader&) {
        if (n.drop_next) {
            n.drop_next = false;
            n.record_dropped = true;
        }
    }
    void OpenQuote(SheetReader&) {}
    void Content(SheetReader& r, char c) { GatherContent(n, r.field, c); }
    void EndField(SheetReader& r) {
        ReportFaults(n, r.field);
        n.field_comma = false;
    }
    void BeginField(SheetReader&) {}
    void StartRecord(SheetReader&) { StartGathered(n); }
    void EndRecord(SheetReader&, int fields) { EndGatheredRecord(n, fields); }
    void StrictLine(SheetReader&, const char* line, const StrictLineShape& shape, bool) {
        GatherStrictLine(n, line, shape);
    }
    void UnclosedQuote(SheetReader& r) {
        AddProblem(n, "a quote opened in this field is never closed", r.field);
    }
    void ReleaseInput() {}
};

}  // namespace

void StartNormalizer(Normalizer& n, const NormalizeLayout& layout, NormalizeWriteFn write,
                     void* write_context, NormalizeReportFn report, void* report_context) {
    std::span<const Column> columns = ColumnsWithFieldCount(layout.fields);
    n.expected = layout.fields;
    n.columns = columns.empty() ? nullptr : columns.data();
    n.column_count = static_cast<int>(columns.size());
    n.gathering = layout.header && layout.map.rearranged && !columns.empty();
    if (n.gathering) {
        n.map = layout.map;
        n.expected = layout.map.fields;
    }
    n.write = write;
    n.write_context = write_context;
    n.report = report;
    n.report_context = report_context;
    n.drop_next = layout.header;
    n.problems = 0;
    n.write_failed = false;
    n.run = nullptr;
    n.run_size = 0;
    n.out_used = 0;
    if (n.gathering) {
        GatheringWriter gatherer = {n};
        StartSheetReader(n.reader, gatherer, layout.delimiter);
        return;
    }
    StrictFormWriter writer = {n};
    StartSheetReader(n.reader, writer, layout.delimiter);
}

size_t FeedNormalizer(Normalizer& n, const char* data, size_t size, bool at_end) {
    if (n.gathering) {
        GatheringWriter gatherer = {n};
        return FeedSheetReader(n.reader, gatherer, data, size, at_end);
    }
    StrictFormWriter writer = {n};
    return FeedSheetReader(n.reader, writer, data, size, at_end);
}

bool FinishNormalizer(Normalizer& n) {
    if (n.gathering) {
        GatheringWriter gatherer = {n};
        FinishSheetReader(n.reader, gatherer);
    } else {
        StrictFormWriter writer = {n};
        FinishSheetReader(n.reader, writer);
    }
    if (n.problems == 0) {
        FlushRun(n);
        Flush(n);
    }
    return n.problems == 0 && !n.write_failed;
}

bool NormalizeBytes(Normalizer& n, const char* data, size_t size) {
    size_t pos = 0;
    while (pos < size) {
        size_t took = FeedNormalizer(n, data + pos, size - pos, true);
        if (took == 0) {
            break;
        }
        pos += took;
    }
    return FinishNormalizer(n);
}

namespace {

struct FileOutput {
    OutputFile file;  // OUT, written beside its name until complete
    int error;        // errno of the first failed write
};

bool WriteToFile(void* context, const char* data, size_t size) {
    auto* out = static_cast<FileOutput*>(context);
    if (!WriteOutputFile(out->file, data, size)) {
        out->error = errno;
        return false;
    }
    return true;
}

void ReportLocated(void* context, long long line, const char* what, std::string_view column) {
    Report(InspectMessage::kLocatedProblemInColumn, static_cast<const char*>(context), line, what,
           static_cast<int>(column.size()), column.data());
}

// Reads until the buffer holds size bytes or the file ends; false on a
// read error.
bool FillBuffer(NativeFile file, char* buffer, size_t* used, size_t size, bool* at_end) {
    while (*used < size) {
        ptrdiff_t got = ReadSome(file, buffer + *used, size - *used);
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            *at_end = true;
            return true;
        }
        *used += static_cast<size_t>(got);
    }
    return true;
}

// A character cut by a window's end, with --encoding, waits after the
// window for the rest of its bytes; one byte more takes the converter's NUL.
constexpr size_t kCutCharacterMax = 3;

// The input's UTF-8 in the game's 8-bit set, window by window.
struct WindowConversion {
    bool on;                // --encoding names an 8-bit set
    InputConversion state;  // the line and character the next bytes begin at
    size_t converted;       // bytes of the window converted; after them, a cut character's
    long long refused;      // characters the set cannot hold, and bytes that are not UTF-8
};

// What normalize works with, taken once for the run.
struct NormalizeRun {
    const char* in_path;                                  // IN, for the messages
    char input[kNormalizeWindow + kCutCharacterMax + 1];  // the window of IN
    Normalizer normalizer;                                // what makes the strict form
    FileOutput output;                                    // OUT
    WindowConversion conversion;                          // with --encoding
};

// A refused character: a problem, at its line and its character in the line.
void TakeRefusedCharacter(void* context, const RefusedCharacter& refused) {
    auto* run = static_cast<NormalizeRun*>(context);
    char what[160];
    DescribeRefusal(refused, true, what, sizeof what);
    Report(InspectMessage::kLocatedProblem, run->in_path, refused.line, what);
    ++run->conversion.refused;
}

// Fills the window as FillBuffer does, unless the file has ended.  With a
// conversion, the bytes read are converted and the window filled again
// until it holds a whole window of converted bytes or the file ends, so
// that a character is never split between two windows.  *ready: the bytes
// the reader may take.
bool FillWindow(NormalizeRun& run, NativeFile file, size_t* used, bool* at_end, size_t* ready) {
    char* input = run.input;
    WindowConversion& conversion = run.conversion;
    if (!conversion.on) {
        bool read = *at_end || FillBuffer(file, input, used, kNormalizeWindow, at_end);
        *ready = *used;
        return read;
    }
    for (;;) {
        if (!*at_end &&
            !FillBuffer(file, input, used, kNormalizeWindow + kCutCharacterMax, at_end)) {
            return false;
        }
        size_t start = conversion.converted;
        size_t taken = 0;
        size_t written = ConvertInputPiece(conversion.state, input + start, *used - start,
                                           sizeof run.input - start, !*at_end, &taken);
        size_t cut = *used - start - taken;
        std::memmove(input + start + written, input + start + taken, cut);
        conversion.converted = start + written;
        *used = conversion.converted + cut;
        if (*at_end || conversion.converted >= kNormalizeWindow) {
            *ready = conversion.converted;
            return true;
        }
    }
}

// A header row's warning or problem, at its line.
void SayHeaderFinding(void* context, long long line, bool stops, const char* what) {
    const char* in_path = static_cast<const char*>(context);
    if (stops) {
        Report(InspectMessage::kLocatedProblem, in_path, line, what);
    } else {
        Report(InspectMessage::kLocatedWarning, in_path, line, what);
    }
}

const char* DelimiterName(char c) {
    return c == ',' ? "a comma" : c == ';' ? "a semicolon" : c == '\t' ? "a tab" : "the delimiter";
}

}  // namespace

bool IsWindowsDeviceName(const char* path) {
    // The name itself, after any folder or drive.
    const char* name = path;
    for (const char* c = path; *c != '\0'; ++c) {
        if (*c == '/' || *c == '\\' || *c == ':') {
            name = c + 1;
        }
    }
    // Up to an extension or a stream name, without the spaces before it.
    size_t length = std::strcspn(name, ".:");
    while (length > 0 && name[length - 1] == ' ') {
        --length;
    }
    std::string_view base(name, length);
    for (std::string_view device : {"NUL", "CON", "PRN", "AUX", "CONIN$", "CONOUT$"}) {
        if (SameIgnoringCase(base, device)) {
            return true;
        }
    }
    if (base.size() < 4 || !(SameIgnoringCase(base.substr(0, 3), "COM") ||
                             SameIgnoringCase(base.substr(0, 3), "LPT"))) {
        return false;
    }
    std::string_view number = base.substr(3);
    return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

int RunNormalize(const char* in_path, const char* out_path, char forced, const Charset* text_set) {
#if defined(_WIN32)
    // Windows would open the device, and the output would go nowhere.
    if (IsWindowsDeviceName(out_path)) {
        Report(InspectMessage::kDeviceName, out_path);
        return 1;
    }
#endif
    auto run = std::make_unique_for_overwrite<NormalizeRun>();
    run->in_path = in_path;
    char* input = run->input;
    Normalizer& normalizer = run->normalizer;
    FileOutput& output = run->output;
    WindowConversion& conversion = run->conversion;
    // The input is read as bytes: no line end is translated on the way in.
    NativeFile in_file = OpenRegularFile(in_path);
    if (in_file == kNoFile) {
        Report(InspectMessage::kCannotOpen, in_path, OpenFailureText(errno));
        return 1;
    }
    size_t used = 0;
    bool at_end = false;
    size_t ready = 0;  // bytes of the window the reader may take
    conversion.on = text_set != nullptr && *text_set != Charset::kUtf8;
    conversion.state = {conversion.on ? *text_set : Charset::kUtf8, TakeRefusedCharacter, run.get(),
                        1, 0};
    conversion.converted = 0;
    conversion.refused = 0;
    bool read = FillBuffer(in_file, input, &used, kNormalizeWindow, &at_end);
    // The byte order mark is dropped and the window filled again, so that
    // the first record is looked at in a whole window, as every other is.
    if (read) {
        size_t mark = ByteOrderMarkLength(input, used);
        std::memmove(input, input + mark, used - mark);
        used -= mark;
        read = FillWindow(*run, in_file, &used, &at_end, &ready);
    }
    if (!read) {
        Report(InspectMessage::kCannotRead, in_path, std::strerror(errno));
        CloseFile(in_file);
        return 1;
    }
    // The first record is looked for in one window, converted or not.
    size_t probe = std::min(ready, kNormalizeWindow);
    NormalizeLayout layout;
    if (!FindLayout(input, probe, at_end && probe == used, forced, &layout)) {
        if (layout.cut && layout.fields == 0) {
            Report(InspectMessage::kOnlyEmptyRows, in_path, layout.first_line,
                   static_cast<long long>(kNormalizeWindow), kPlayerFields, kTeamFields);
            CloseFile(in_file);
            return 1;
        }
        // A record longer than the window is counted in it alone, which the
        // message says, so that its count is not taken for the record's.
        char cut[96] = "";
        if (layout.cut) {
            FormatPart(cut, sizeof cut, InspectMessage::kFirstRecordCut,
                       static_cast<long long>(kNormalizeWindow),
                       forced != 0 ? "count its fields" : "find its delimiter");
        }
        if (forced != 0) {
            Report(InspectMessage::kFirstRecordFields, in_path, layout.first_line,
                   static_cast<const char*>(cut), layout.fields, FieldsWord(layout.fields),
                   DelimiterName(forced), kPlayerFields, kTeamFields);
        } else {
            Report(InspectMessage::kFirstRecordFieldsFound, in_path, layout.first_line,
                   static_cast<const char*>(cut), layout.counts[0], FieldsWord(layout.counts[0]),
                   layout.counts[1], layout.counts[2], kPlayerFields, kTeamFields);
        }
        CloseFile(in_file);
        return 1;
    }
    if (int stops = SayHeaderRow(layout, SayHeaderFinding, const_cast<char*>(in_path)); stops > 0) {
        Report(InspectMessage::kProblemsNothingWritten, in_path, static_cast<long long>(stops),
               stops == 1 ? "" : "s", out_path);
        CloseFile(in_file);
        return 1;
    }
    if (!OpenOutputFile(output.file, out_path)) {
        Report(InspectMessage::kCannotCreate, out_path, std::strerror(errno));
        CloseFile(in_file);
        return 1;
    }
    output.error = 0;
    StartNormalizer(normalizer, layout, WriteToFile, &output, ReportLocated,
                    const_cast<char*>(in_path));
    size_t pos = 0;
    for (;;) {
        pos += FeedNormalizer(normalizer, input + pos, ready - pos, at_end);
        if (at_end) {
            break;
        }
        std::memmove(input, input + pos, used - pos);
        used -= pos;
        conversion.converted = ready - pos;
        pos = 0;
        if (!FillWindow(*run, in_file, &used, &at_end, &ready)) {
            Report(InspectMessage::kCannotRead, in_path, std::strerror(errno));
            CloseFile(in_file);
            AbandonOutputFile(output.file);
            return 1;
        }
    }
    CloseFile(in_file);
    bool clean = FinishNormalizer(normalizer);
    if (normalizer.write_failed) {
        Report(InspectMessage::kCannotWrite, out_path, std::strerror(output.error));
        AbandonOutputFile(output.file);
        return 1;
    }
    long long problems = normalizer.problems + conversion.refused;
    if (!clean || problems > 0) {
        AbandonOutputFile(output.file);
        Report(InspectMessage::kProblemsNothingWritten, in_path, problems, problems == 1 ? "" : "s",
               out_path);
        return 1;
    }
    const char* unsynced = nullptr;
    if (!CommitOutputFile(output.file) || !SyncOutputFolders(&unsynced)) {
        Report(InspectMessage::kCannotWrite, out_path, std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace tarnwick::inspect
