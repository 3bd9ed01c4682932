// Records back to input lines, and the checks that the lines store them again.
#include "datafiles/round_trip.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "checks.h"
#include "column_rules.h"
#include "columns.h"
#include "console.h"
#include "csv_import.h"
#include "datafiles/fields.h"
#include "export.h"
#include "platform.h"
#include "player_database.h"

namespace tarnwick::inspect {

namespace {

// Turns a stored player or team record into one quoted CSV line, and lists what in the record such
// a line would not bring back. The line functions walk a column table, and each column passes
// through WriteColumnText, AddColumn and AddField into a LineBuilder over the caller's buffer. The
// issue functions walk the field tables and also convert single values to text and back to compare
// the bits. FindRepairs runs the exporter's validation on a copy, and has to silence its console
// first. Findings go into the caller's IssueList, which takes no more once it is full.
struct LineBuilder {
    char* out;
    size_t capacity;
    size_t used;
    int fields;
};

// Needs used below capacity on entry, so that the NUL has a place. With capacity 10 and used 7, a
// text of 5 bytes is cut to 10 - 1 - 7 = 2. After that used is capacity - 1, and later calls
// append nothing instead of running over.
void AppendRaw(LineBuilder& line, const char* text, size_t length) {
    if (line.used + length + 1 > line.capacity) {
        length = line.capacity - 1 - line.used;
    }
    std::memcpy(line.out + line.used, text, length);
    line.used += length;
    line.out[line.used] = '\0';
}

// One quoted field, preceded by its comma unless it is the first.
void AddField(LineBuilder& line, const char* text, size_t length) {
    if (line.fields > 0) {
        AppendRaw(line, ",", 1);
    }
    AppendRaw(line, "\"", 1);
    AppendRaw(line, text, length);
    AppendRaw(line, "\"", 1);
    ++line.fields;
}

// A number in decimal in out; the length written.
size_t WriteNumber(long long value, char* out, size_t capacity) {
    int n = std::snprintf(out, capacity, "%lld", value);
    // snprintf returns the length the whole number needs even when it was cut, so the result is
    // held to what out contains: 12345 with capacity 4 writes "123" and returns 3.
    return n < 0 ? 0 : static_cast<size_t>(n) < capacity ? static_cast<size_t>(n) : capacity - 1;
}

// A word in out, cut to fit; the length written.
size_t WriteWord(const char* word, char* out, size_t capacity) {
    size_t length = std::strlen(word);
    length = length < capacity ? length : capacity - 1;
    std::memcpy(out, word, length);
    out[length] = '\0';
    return length;
}

// Comparing bits instead of using == tells 0.0 from -0.0 and lets a NaN equal a NaN with the same
// bits.
uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The value of type T at offset in a record.
template <typename T>
T LoadAt(const void* record, int offset) {
    T value;
    // Copying the bytes puts no alignment demand on offset. T alone decides how many bytes are
    // read, so it must be the type stored there.
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

// The column's text, quoted, as the next field of the line; a text column
// in UTF-8 when text_set names the set it is stored in.
void AddColumn(LineBuilder& line, const Column& column, const void* record,
               const Charset* text_set) {
    char text[kValueCapacity];
    size_t length = WriteColumnText(column, record, text, sizeof text);
    if (text_set != nullptr && column.kind == ColumnKind::kText) {
        char utf8[3 * kValueCapacity];
        Conversion c = ConvertToUtf8(*text_set, text, length, utf8, sizeof utf8);
        // When the conversion does not finish, the stored bytes are added instead: skipping the
        // field would move every later column one place to the left.
        if (c.status == ConvertStatus::kDone) {
            AddField(line, utf8, c.length);
            return;
        }
    }
    AddField(line, text, length);
}

void CheckText(const char* name, const char* text, size_t width, const char* file_kind,
               IssueList* issues) {
    // Without a NUL inside the width the text has no known end, so neither of the later checks can
    // run.
    const void* nul = std::memchr(text, 0, width);
    if (nul == nullptr) {
        AddIssue(issues, InspectMessage::kIssueTextWithoutNul, name, width);
        return;
    }
    size_t length = static_cast<size_t>(static_cast<const char*>(nul) - text);
    // WriteColumnText stops at the first NUL, so bytes behind it never reach the line. One issue
    // is enough for the field, however many there are.
    for (size_t i = length + 1; i < width; ++i) {
        if (text[i] != 0) {
            AddIssue(issues, InspectMessage::kIssueBytesAfterNul, name);
            break;
        }
    }
    // A comma splits a field, a line end ends the line and Ctrl-Z ends the
    // file, so none of them survives in a field.
    for (size_t i = 0; i < length; ++i) {
        // Only the first such byte is named: a text with a comma and then a line end is reported
        // for its comma.
        if (text[i] == ',' || text[i] == '\n' || text[i] == '\x1A') {
            AddIssue(issues, InspectMessage::kIssueTextHolds, name,
                     text[i] == ','    ? "comma"
                     : text[i] == '\n' ? "line end"
                                       : "Ctrl-Z byte",
                     file_kind);
            break;
        }
    }
}

void CheckReserved(const char* name, const uint8_t* bytes, size_t width, IssueList* issues) {
    for (size_t i = 0; i < width; ++i) {
        if (bytes[i] != 0) {
            AddIssue(issues, InspectMessage::kIssueReservedBytes, name);
            return;
        }
    }
}

// Sends the exporter's console to /dev/null, once for the check, so that
// running its checks on a copy prints nothing; false when that is not
// possible.
bool SilenceExporterConsole(RepairCheck& check) {
    // The outcome is kept in check, a failure too, so the device is opened at most once. The
    // caller has to start console at kNotTried. Nothing here sets the old descriptor back, so the
    // console stays silent after the check.
    if (check.console == RepairCheck::Console::kNotTried) {
        NativeFile null_device = OpenNullDevice();
        check.console = null_device == kNoFile ? RepairCheck::Console::kImpossible
                                               : RepairCheck::Console::kSilenced;
        if (null_device != kNoFile) {
            SetConsoleDescriptor(null_device);
        }
    }
    return check.console == RepairCheck::Console::kSilenced;
}

}  // namespace

void AddIssueEntry(IssueList* list, const InspectMessageEntry* entry, ...) {
    // An entry beyond the capacity is dropped without a word, which keeps count a valid index for
    // the write below.
    if (list->count >= kIssueCapacity) {
        return;
    }
    va_list args;
    va_start(args, entry);
    // A longer text is cut to kIssueLength - 1 characters and still ends in a NUL. Nothing at this
    // point compares the arguments with the format, which is why calls go through AddIssue.
    std::vsnprintf(list->text[list->count], kIssueLength, entry->format, args);
    va_end(args);
    ++list->count;
}

size_t WriteColumnText(const Column& column, const void* record, char* out, size_t capacity) {
    const char* at = static_cast<const char*>(record) + column.offset;
    // Emptied first, so that the cases that return 0 without writing leave an empty text and not
    // the caller's old bytes.
    out[0] = '\0';
    switch (column.kind) {
        case ColumnKind::kText: {
            const void* nul = std::memchr(at, 0, static_cast<size_t>(column.width));
            // The search stays within the column's width. A text that fills it without a NUL is
            // taken whole, and the bytes of the next field are not read.
            size_t length = nul == nullptr
                                ? static_cast<size_t>(column.width)
                                : static_cast<size_t>(static_cast<const char*>(nul) - at);
            length = length < capacity ? length : capacity - 1;
            std::memcpy(out, at, length);
            out[length] = '\0';
            return length;
        }
        case ColumnKind::kInt32:
            return WriteNumber(LoadAt<int32_t>(record, column.offset), out, capacity);
        case ColumnKind::kInt16:
        case ColumnKind::kDerivingStat:
            return WriteNumber(LoadAt<int16_t>(record, column.offset), out, capacity);
        // The kind must match the sign of the stored byte: 0xFF prints as -1 here and as 255 under
        // kUint8.
        case ColumnKind::kInt8:
            return WriteNumber(LoadAt<int8_t>(record, column.offset), out, capacity);
        case ColumnKind::kUint8:
            return WriteNumber(LoadAt<uint8_t>(record, column.offset), out, capacity);
        case ColumnKind::kNibbleLow:
            return WriteNumber(LowNibble(LoadAt<uint8_t>(record, column.offset)), out, capacity);
        case ColumnKind::kNibbleHigh:
            return WriteNumber(HighNibble(LoadAt<uint8_t>(record, column.offset)), out, capacity);
        case ColumnKind::kFactor:
            WriteFactorText(LoadAt<float>(record, column.offset), out, capacity);
            return std::strlen(out);
        case ColumnKind::kThirds:
            WriteThirdsText(LoadAt<int16_t>(record, column.offset), out, capacity);
            return std::strlen(out);
        case ColumnKind::kStamina: {
            int32_t value = 0;
            // The result is not tested because the line needs a number in any case.
            // FindPlayerIssues makes the same call and reports a stamina for which it returns
            // false.
            FindStaminaValue(LoadAt<int16_t>(record, column.offset), &value);
            return WriteNumber(value, out, capacity);
        }
        case ColumnKind::kPosition: {
            // Both bytes hold the code; the first one is printed.
            int8_t code = LoadAt<int8_t>(record, column.offset);
            return code == kUnsetPosition ? 0 : WriteNumber(PositionValue(code), out, capacity);
        }
        case ColumnKind::kTeamWord: {
            int t = LoadAt<int8_t>(record, column.offset);
            // The range is tested before the table is indexed. WriteWord measures with strlen, so
            // each abbreviation needs a NUL behind it.
            return t >= 0 && t < kTeamCount ? WriteWord(TeamAbbreviations[t].data(), out, capacity)
                                            : 0;
        }
        case ColumnKind::kExportFlag:
            return WriteWord("1", out, capacity);  // the record is stored, so its line is exported
        case ColumnKind::kNotStored:
            return 0;
    }
    // Reached only by a value that is none of the listed kinds. As the switch has no default, a
    // compiler can warn when a new kind is left out.
    return 0;
}

// Fields come in the order of kPlayerColumns. capacity must be at least 1. A short buffer cuts the
// line at its end, the LF first, and the length is then capacity - 1.
size_t FormatPlayerLine(const PlayerRecord& r, char* out, size_t capacity,
                        const Charset* text_set) {
    LineBuilder line = {out, capacity, 0, 0};
    out[0] = '\0';
    for (const Column& column : kPlayerColumns) {
        AddColumn(line, column, &r, text_set);
    }
    AppendRaw(line, "\n", 1);
    return line.used;
}

size_t FormatTeamLine(const TeamRecord& r, char* out, size_t capacity, const Charset* text_set) {
    LineBuilder line = {out, capacity, 0, 0};
    out[0] = '\0';
    // The columns' offsets are applied to the raw bytes of the record, so the table and the record
    // type must belong together.
    for (const Column& column : kTeamColumns) {
        AddColumn(line, column, &r, text_set);
    }
    AppendRaw(line, "\n", 1);
    return line.used;
}

// The texts and the reserved blocks of a record, field by field.
void CheckTexts(const FieldLayout* fields, int count, const void* record, const char* file_kind,
                IssueList* issues) {
    for (int f = 0; f < count; ++f) {
        if (fields[f].kind == FieldKind::kText) {
            CheckText(fields[f].name, static_cast<const char*>(record) + fields[f].record_offset,
                      static_cast<size_t>(fields[f].width), file_kind, issues);
        }
    }
}
// Separate from CheckTexts so that these issues can come last, after those on single values. In a
// full list they are the ones left out.
void CheckReservedFields(const FieldLayout* fields, int count, const void* record,
                         IssueList* issues) {
    for (int f = 0; f < count; ++f) {
        if (fields[f].kind == FieldKind::kReserved) {
            CheckReserved(fields[f].name,
                          static_cast<const uint8_t*>(record) + fields[f].record_offset,
                          static_cast<size_t>(fields[f].width), issues);
        }
    }
}

// Both columns are looked up during compilation. A null result cannot be dereferenced in a
// constant expression, so a renamed column stops the build.
constexpr const Column& kInningsColumn = *FindPlayerColumn("innings_pitched");
constexpr const Column& kStaminaColumn = *FindPlayerColumn("stamina");

void FindPlayerIssues(const PlayerRecord& r, IssueList* issues) {
    CheckTexts(kPlayerFieldTable, kPlayerFieldCount, &r, "player.csv", issues);
    char text[64];
    WriteFactorText(r.factor, text, sizeof text);
    // Follows the value's way out and back: printed as text, converted to a number, then rounded
    // to its stored form. Anything but the same bits means that the printed text does not bring
    // this factor back.
    if (FloatBits(StoreFactor(ConvertReal(text))) != FloatBits(r.factor)) {
        AddIssue(issues, InspectMessage::kIssueFactor, static_cast<double>(r.factor));
    }
    // One printed column fills both bytes, so two different codes cannot both come back.
    if (r.position_copy != r.position) {
        AddIssue(issues, InspectMessage::kIssuePositionCopy, r.position_copy, r.position);
    }
    int32_t stamina = 0;
    // On false the message gives the stored value, the number the line prints for it and what that
    // number would be stored as.
    if (!FindStaminaValue(r.stamina, &stamina)) {
        AddIssue(issues, InspectMessage::kIssueOddStamina, r.stamina, kStaminaColumn.number,
                 stamina, StoreStamina(stamina));
    }
    int16_t thirds = LoadAt<int16_t>(&r, kInningsColumn.offset);
    // Only the result matters here; the text written is not used.
    if (!WriteThirdsText(thirds, text, sizeof text)) {
        AddIssue(issues, InspectMessage::kIssueInnings,
                 FindPlayerFieldAt(kInningsColumn.offset)->name, thirds, kInningsColumn.number);
    }
    // This stat is worked out from other fields of the same record, so a stored value that differs
    // from the formula would not survive a reload.
    int16_t derived = DerivedBattingStat(r);
    int16_t stored = LoadAt<int16_t>(&r, kDerivedStatOffset);
    if (stored != derived) {
        constexpr auto& kFrom = kDerivedStatSources;
        // The field lookup is dereferenced directly, so kDerivedStatOffset must be the start of a
        // field in the player table. The same holds for the innings column above.
        AddIssue(issues, InspectMessage::kIssueDerivedStat,
                 FindPlayerFieldAt(kDerivedStatOffset)->name, stored, kFrom[0], kFrom[1], kFrom[2],
                 kFrom[3], derived);
    }
    // The same range as in WriteColumnText, which prints an index outside it as an empty text and
    // so loses the number.
    if (r.team_index < 0 || r.team_index >= kTeamCount) {
        AddIssue(issues, InspectMessage::kIssueTeamIndex, r.team_index);
    }
    CheckReservedFields(kPlayerFieldTable, kPlayerFieldCount, &r, issues);
}

void FindTeamIssues(const TeamRecord& r, IssueList* issues) {
    CheckTexts(kTeamFieldTable, kTeamFieldCount, &r, "team.csv", issues);
    // Reading the array as a string needs its NUL, so this test has to stand before FindTeamIndex.
    if (std::memchr(r.abbreviation, 0, sizeof r.abbreviation) != nullptr &&
        FindTeamIndex(r.abbreviation) < 0) {
        char shown[kValueCapacity];
        FormatPlainText(reinterpret_cast<const uint8_t*>(r.abbreviation), sizeof r.abbreviation,
                        shown, sizeof shown);
        // Without the cast the array would be passed as char*, and the message's argument check
        // works on the exact types.
        AddIssue(issues, InspectMessage::kIssueAbbreviation, static_cast<const char*>(shown),
                 kTeamCount);
    }
    CheckReservedFields(kTeamFieldTable, kTeamFieldCount, &r, issues);
}

// A record that validation leaves alone returns true and adds nothing. False means that no
// validation ran, so it must not be read as "no repairs". All changed fields share one issue.
bool FindRepairs(RepairCheck& check, const PlayerRecord& record, IssueList* issues) {
    if (!SilenceExporterConsole(check)) {
        return false;
    }
    PlayerRecord repaired = record;
    ValidatePlayer(repaired);
    uint8_t before[kPlayerRecordSize];
    uint8_t after[kPlayerRecordSize];
    EncodePlayerRecord(record, before);
    EncodePlayerRecord(repaired, after);
    // The encoded forms are compared, not the structs, whose padding could differ. SameField and
    // FormatFieldValue read the same encoded bytes.
    if (std::memcmp(before, after, sizeof before) == 0) {
        return true;
    }
    char changes[kIssueLength];
    size_t used = 0;
    changes[0] = '\0';
    for (int f = 0; f < kPlayerFieldCount; ++f) {
        const FieldLayout& field = kPlayerFieldTable[f];
        if (SameField(field, before, after)) {
            continue;
        }
        char old_value[kValueCapacity];
        char new_value[kValueCapacity];
        FormatFieldValue(field, before, old_value, sizeof old_value);
        FormatFieldValue(field, after, new_value, sizeof new_value);
        int n = std::snprintf(changes + used, sizeof changes - used, "%s%s %s -> %s",
                              used == 0 ? "" : ", ", field.name, old_value, new_value);
        // n is the length the piece needed, not what fitted. With 250 of 256 bytes used and a
        // piece of 20, five characters and the NUL are written, and the loop ends before used
        // could pass the array.
        if (n < 0 || used + static_cast<size_t>(n) >= sizeof changes) {
            break;
        }
        used += static_cast<size_t>(n);
    }
    AddIssue(issues, InspectMessage::kIssueRepairs, static_cast<const char*>(changes));
    return true;
}

}  // namespace tarnwick::inspect
