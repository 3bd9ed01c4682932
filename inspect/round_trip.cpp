// Records back to input lines, and the checks that the lines store them again.
#include "round_trip.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "checks.h"
#include "console.h"
#include "csv_import.h"
#include "export.h"
#include "fields.h"
#include "platform.h"
#include "player_database.h"

namespace tarnwick::inspect {

namespace {

// One CSV line being built in the caller's buffer. used leaves out the closing NUL and stays below
// capacity, so capacity must be at least 1. fields counts the fields begun so far and decides
// whether a comma is due.
struct LineBuilder {
    char* out;
    size_t capacity;
    size_t used;
    int fields;
};

// Text that does not fit is cut, not refused, and one byte is kept for the NUL. With capacity 8,
// used 5 and length 4, 5 + 4 + 1 is over 8, so 2 bytes are copied, used becomes 7 and the NUL goes
// to out[7]. Once the buffer is full, later calls add nothing.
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
    // The text goes in as it is: a quote inside it is not doubled.
    AppendRaw(line, text, length);
    AppendRaw(line, "\"", 1);
    ++line.fields;
}

// For record fields of fixed width, which may fill their whole width with no NUL. The search stops
// at width, where strlen would run on into the next field.
void AddText(LineBuilder& line, const char* text, size_t width) {
    const void* nul = std::memchr(text, 0, width);
    size_t length =
        nul == nullptr ? width : static_cast<size_t>(static_cast<const char*>(nul) - text);
    AddField(line, text, length);
}

void AddString(LineBuilder& line, const char* text) {
    AddField(line, text, std::strlen(text));
}

void AddNumber(LineBuilder& line, long long value) {
    // The longest long long takes 20 characters with its sign, so 24 bytes hold it and the NUL.
    char digits[24];
    int n = std::snprintf(digits, sizeof digits, "%lld", value);
    AddField(line, digits, static_cast<size_t>(n));
}

// Comparing bits instead of values tells 0.0 from -0.0 and lets a NaN equal itself, which == would
// not do.
uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The exporter's column 14 rule on a converted value.
float StoreFactor(float value) {
    // Both bounds are kept as they are. A NaN fails both comparisons and so comes back unchanged.
    return value < 0.5f || value > 1.5f ? 0.6f : value;
}

// Reports what a text field would lose on its way through a line. Each of the two loops stops at
// its first find, so one field adds at most two issues.
void CheckText(const char* name, const char* text, size_t width, const char* file_kind,
               IssueList* issues) {
    const void* nul = std::memchr(text, 0, width);
    if (nul == nullptr) {
        AddIssue(issues, "%s has no NUL within its %zu bytes", name, width);
        // Without a NUL the text has no known end, so the checks below have no length to work
        // with.
        return;
    }
    size_t length = static_cast<size_t>(static_cast<const char*>(nul) - text);
    // AddText stops at the first NUL, so bytes behind it do not reach the line and could not come
    // back from it.
    for (size_t i = length + 1; i < width; ++i) {
        if (text[i] != 0) {
            AddIssue(issues, "%s has non-zero bytes after its NUL; the exporter writes zeros there",
                     name);
            break;
        }
    }
    // A comma splits a field, a line end ends the line and Ctrl-Z ends the
    // file, so none of them survives in a field.
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == ',' || text[i] == '\n' || text[i] == '\x1A') {
            AddIssue(issues, "%s holds a %s, which a %s field cannot carry", name,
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
            AddIssue(issues, "%s holds non-zero bytes; the exporter writes zeros there", name);
            return;
        }
    }
}

// Unsigned arithmetic makes the subtraction wrap instead of overflowing, and the cast keeps the
// low 16 bits. 100 - 20 - 3 - 5 gives 72; 10 - 20 - 0 - 0 wraps to 0xFFFFFFF6 and comes back as
// -10.
int16_t DerivedBattingStat(const PlayerRecord& r) {
    uint32_t value =
        static_cast<uint32_t>(r.batting_stats[1]) - static_cast<uint32_t>(r.batting_stats[3]) -
        static_cast<uint32_t>(r.batting_stats[4]) - static_cast<uint32_t>(r.batting_stats[5]);
    return static_cast<int16_t>(value);
}

// Sends the exporter's console to /dev/null, once, so that running its
// checks on a copy prints nothing; false when that is not possible.
bool SilenceExporterConsole() {
    // The outcome is kept for the life of the process: the null device is opened at most once, a
    // failure is not tried again, and nothing here turns the console back on.
    static int state = 0;  // 0 not tried, 1 silenced, -1 impossible
    if (state == 0) {
        NativeFile null_device = OpenNullDevice();
        state = null_device == kNoFile ? -1 : 1;
        if (null_device != kNoFile) {
            SetConsoleDescriptor(null_device);
        }
    }
    return state == 1;
}

}  // namespace

// Issues past kIssueCapacity are dropped without a sign, and a text longer than kIssueLength is
// cut. The checks that run first therefore have first claim on the room.
void AddIssue(IssueList* list, const char* format, ...) {
    if (list->count >= kIssueCapacity) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vsnprintf(list->text[list->count], kIssueLength, format, args);
    va_end(args);
    ++list->count;
}

// Adds a half and truncates toward zero: 6.3 gives 18.9 + 0.5 = 19.4 and stores 19. Below zero
// this is not symmetric: -1.0 gives -3.0 + 0.5 = -2.5 and stores -2.
int16_t StoreThirds(float value) {
    double thirds = std::trunc(static_cast<double>(value) * 3.0 + 0.5);
    // Converting a NaN or a number outside the int32_t range to an integer is undefined in C++, so
    // these become 0 before the casts. A number that passes but is too big for 16 bits keeps its
    // low 16 bits: 65537 becomes 1.
    if (!std::isfinite(thirds) || thirds < -2147483648.0 || thirds > 2147483647.0) {
        return 0;
    }
    return static_cast<int16_t>(static_cast<int32_t>(thirds));
}

// The multiplication wraps as unsigned, and the test against 400 sees the 32-bit product, before
// it is narrowed. So 39 gives 390 and stores 500, 40 stores 400, and 6554 gives 65540, passes the
// test and stores 4.
int16_t StoreStamina(int32_t value) {
    int32_t tenfold = static_cast<int32_t>(static_cast<uint32_t>(value) * 10u);
    return tenfold >= 400 ? static_cast<int16_t>(tenfold) : int16_t{500};
}

// Finds the text with the fewest decimals that StoreThirds turns back into stored. For 19 the
// middle is 6.333...: "6" stores 18, "6.3" stores 19 and is taken. For -2 the middle is (-2 - 1) /
// 3 = -1, and "-1" stores -2. On false, out still holds the last text tried, with nine decimals.
bool WriteThirdsText(int16_t stored, char* out, size_t capacity) {
    // The middle of the interval of values that truncate to the stored
    // number: truncation goes toward zero, so negative numbers sit lower.
    double middle = stored > 0 ? stored / 3.0 : stored < 0 ? (stored - 1) / 3.0 : 0.0;
    for (int digits = 0; digits <= 9; ++digits) {
        std::snprintf(out, capacity, "%.*f", digits, middle);
        if (StoreThirds(ConvertReal(out)) == stored) {
            return true;
        }
    }
    return false;
}

// The inverse of StoreStamina. An odd number cannot be reached, so the even number below it is
// used: *value is set in either case, and false says that it stores something else. For 501 it is
// 50, which stores 500.
bool FindStaminaValue(int16_t stored, int32_t* value) {
    // The product value * 10 keeps its low 16 bits, so any even number can
    // be reached by a product that is 65536 * k above it; the smallest k
    // giving a multiple of 10 of at least 400 gives the plainest value
    // (stored itself / 10 where that works).
    uint32_t low = static_cast<uint16_t>(stored);
    bool even = (low & 1u) == 0;
    if (!even) {
        low -= 1;
    }
    // 65536 leaves 6 when divided by 10, so for an even low one k from 0 to 4 gives a multiple of
    // 10, and so does that k plus 5. The second one is needed where the first is under 400: for a
    // stored 100, k = 0 gives 100, which StoreStamina would turn into 500, and k = 5 gives 327780,
    // so the value is 32778. For a stored 4, k = 1 gives 65540 and the value 6554.
    for (uint32_t k = 0; k < 10; ++k) {
        uint32_t product = low + 65536u * k;
        if (product % 10u == 0 && product >= 400) {
            *value = static_cast<int32_t>(product / 10u);
            break;
        }
    }
    return even;
}

void WriteFactorText(float factor, char* out, size_t capacity) {
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(out, capacity, "%.*g", digits, static_cast<double>(factor));
        if (FloatBits(ConvertReal(out)) == FloatBits(factor)) {
            return;
        }
    }
    std::snprintf(out, capacity, "%.9g", static_cast<double>(factor));
}

// Fields are placed by position alone, so the order of the calls is the column order, and a column
// with no value still needs its empty field or the later ones would shift. position_copy,
// batting_stats[2] and the reserved bytes have no column here; FindPlayerIssues checks them
// instead. capacity must be at least 1.
size_t FormatPlayerLine(const PlayerRecord& r, char* out, size_t capacity) {
    LineBuilder line = {out, capacity, 0, 0};
    out[0] = '\0';
    char text[64];
    AddText(line, r.last_name, sizeof r.last_name);                           // 0
    AddText(line, r.first_name, sizeof r.first_name);                         // 1
    AddText(line, r.specific_name, sizeof r.specific_name);                   // 2
    AddText(line, r.extra_name, sizeof r.extra_name);                         // 3
    AddNumber(line, r.id);                                                    // 4
    // The range is tested before the index is used on TeamAbbreviations. A player with no valid
    // team gets an empty column, and FindPlayerIssues reports the index.
    bool has_team = r.team_index >= 0 && r.team_index < kTeamCount;           //
    AddString(line, has_team ? TeamAbbreviations[r.team_index].data() : "");  // 5
    AddNumber(line, r.attribute_a);                                           // 6
    AddNumber(line, r.attribute_b);                                           // 7
    AddNumber(line, r.attribute_c);                                           // 8
    AddNumber(line, r.attribute_d);                                           // 9
    AddNumber(line, r.windup);                                                // 10
    AddNumber(line, r.delivery);                                              // 11
    AddNumber(line, r.stretch);                                               // 12
    // The column holds the code plus one; an empty column gives -1.
    if (r.position == -1) {
        AddString(line, "");
    } else {
        AddNumber(line, r.position + 1);  // 13
    }
    WriteFactorText(r.factor, text, sizeof text);
    AddString(line, text);                 // 14
    // Each byte carries two columns, one in its low and one in its high four bits, and the columns
    // do not follow the byte order. With nibbles[0] at 0x53, column 15 is 3 and column 16 is 5.
    AddNumber(line, r.nibbles[0] & 0x0F);  // 15
    AddNumber(line, r.nibbles[0] >> 4);    // 16
    AddNumber(line, r.nibbles[1] >> 4);    // 17
    AddNumber(line, r.nibbles[3] >> 4);    // 18
    AddNumber(line, r.nibbles[1] & 0x0F);  // 19
    AddNumber(line, r.nibbles[2] & 0x0F);  // 20
    AddNumber(line, r.nibbles[3] & 0x0F);  // 21
    AddNumber(line, r.nibbles[2] >> 4);    // 22
    AddNumber(line, r.batting);            // 23
    AddNumber(line, r.power);              // 24
    AddNumber(line, r.speed);              // 25
    AddNumber(line, r.fielding);           // 26
    AddNumber(line, r.arm);                // 27
    for (int k = 0; k < 4; ++k) {
        AddNumber(line, r.pitch_kind[k]);  // 28 to 31
    }
    for (int k = 0; k < 4; ++k) {
        AddNumber(line, r.pitch_rating[k]);  // 32 to 35
    }
    // Columns 36 to 46; element 2 is derived from 1, 3, 4 and 5.
    constexpr int kBattingColumns[] = {10, 1, 3, 4, 5, 7, 11, 8, 9, 0, 6};
    // The list is in column order and holds element numbers: element 10 goes to column 36, element
    // 1 to column 37 and element 6 to column 46.
    for (int element : kBattingColumns) {
        AddNumber(line, r.batting_stats[element]);
    }
    // Columns 47 to 54; element 3 is thirds of an inning.
    constexpr int kPitchingColumns[] = {4, 5, 6, 2, 1, 0, 3, 7};
    for (int element : kPitchingColumns) {
        if (element == 3) {
            // The result is left aside here: the text is written even if it does not store the
            // same number, and FindPlayerIssues makes the same call to report that.
            WriteThirdsText(r.pitching_stats[3], text, sizeof text);
            AddString(line, text);
        } else {
            AddNumber(line, r.pitching_stats[element]);
        }
    }
    AddString(line, "");  // 55
    for (int k = 0; k < 4; ++k) {
        AddNumber(line, r.skin_color[k]);  // 56 to 59
    }
    AddString(line, "");   // 60
    AddString(line, "1");  // 61, the export flag
    int32_t stamina = 0;
    // Sets stamina for odd numbers too, so the column is filled either way.
    FindStaminaValue(r.stamina, &stamina);
    AddNumber(line, stamina);  // 62
    AppendRaw(line, "\n", 1);
    return line.used;
}

// Four text columns come first, then the attributes and the roster slots in array order. As in
// FormatPlayerLine, a line that does not fit is cut, and the length returned is that of the cut
// line.
size_t FormatTeamLine(const TeamRecord& r, char* out, size_t capacity) {
    LineBuilder line = {out, capacity, 0, 0};
    out[0] = '\0';
    AddText(line, r.abbreviation, sizeof r.abbreviation);
    AddText(line, r.text_a, sizeof r.text_a);
    AddText(line, r.text_b, sizeof r.text_b);
    AddString(line, "");  // column 3 is not kept in the data file
    for (int k = 0; k < kTeamAttributes; ++k) {
        AddNumber(line, r.attributes[k]);
    }
    for (int s = 0; s < kRosterSlots; ++s) {
        AddNumber(line, r.roster[s]);
    }
    AppendRaw(line, "\n", 1);
    return line.used;
}

// Each check stands for something that FormatPlayerLine cannot put in a line or that the
// exporter's rules would store differently. A change to a column or to a Store function needs its
// counterpart here.
void FindPlayerIssues(const PlayerRecord& r, IssueList* issues) {
    CheckText("last_name", r.last_name, sizeof r.last_name, "player.csv", issues);
    CheckText("first_name", r.first_name, sizeof r.first_name, "player.csv", issues);
    CheckText("specific_name", r.specific_name, sizeof r.specific_name, "player.csv", issues);
    CheckText("extra_name", r.extra_name, sizeof r.extra_name, "player.csv", issues);
    char text[64];
    WriteFactorText(r.factor, text, sizeof text);
    // Follows the factor the whole way, from text through ConvertReal and the exporter's rule, and
    // compares bits. A factor of 2.0 prints as 2, reads back as 2.0 and is stored as 0.6, so it is
    // reported.
    if (FloatBits(StoreFactor(ConvertReal(text))) != FloatBits(r.factor)) {
        AddIssue(issues, "factor %.9g is outside 0.5 to 1.5; the exporter stores 0.6 for it",
                 static_cast<double>(r.factor));
    }
    if (r.position_copy != r.position) {
        AddIssue(issues,
                 "position_copy %d differs from position %d; the exporter stores one value in both",
                 r.position_copy, r.position);
    }
    int32_t stamina = 0;
    if (!FindStaminaValue(r.stamina, &stamina)) {
        AddIssue(issues,
                 "stamina %d is odd; column 62 stores ten times a whole number, which is even "
                 "(printed %d, which stores %d)",
                 r.stamina, stamina, StoreStamina(stamina));
    }
    if (!WriteThirdsText(r.pitching_stats[3], text, sizeof text)) {
        AddIssue(issues, "pitching_stats[3] %d has no column 53 value that stores it",
                 r.pitching_stats[3]);
    }
    int16_t derived = DerivedBattingStat(r);
    if (r.batting_stats[2] != derived) {
        AddIssue(issues,
                 "batting_stats[2] %d is not batting_stats[1] - [3] - [4] - [5] = %d, which the "
                 "exporter stores",
                 r.batting_stats[2], derived);
    }
    if (r.team_index < 0 || r.team_index >= kTeamCount) {
        AddIssue(issues,
                 "team_index %d names no team; the exporter never writes such a player to the "
                 "player data file",
                 r.team_index);
    }
    CheckReserved("reserved_68", r.reserved_68, sizeof r.reserved_68, issues);
    CheckReserved("reserved_73", r.reserved_73, sizeof r.reserved_73, issues);
    CheckReserved("reserved_97", r.reserved_97, sizeof r.reserved_97, issues);
    CheckReserved("reserved_111", r.reserved_111, sizeof r.reserved_111, issues);
    CheckReserved("reserved_168", r.reserved_168, sizeof r.reserved_168, issues);
}

void FindTeamIssues(const TeamRecord& r, IssueList* issues) {
    CheckText("abbreviation", r.abbreviation, sizeof r.abbreviation, "team.csv", issues);
    CheckText("text_a", r.text_a, sizeof r.text_a, "team.csv", issues);
    CheckText("text_b", r.text_b, sizeof r.text_b, "team.csv", issues);
    // FindTeamIndex gets no width, so it is called only when the field has a NUL. CheckText has
    // already reported a field without one.
    if (std::memchr(r.abbreviation, 0, sizeof r.abbreviation) != nullptr &&
        FindTeamIndex(r.abbreviation) < 0) {
        char shown[kValueCapacity];
        FormatPlainText(reinterpret_cast<const uint8_t*>(r.abbreviation), sizeof r.abbreviation,
                        shown, sizeof shown);
        AddIssue(issues,
                 "abbreviation \"%s\" is none of the 30 team abbreviations; the exporter stores no "
                 "such team",
                 shown);
    }
    CheckReserved("reserved_a", r.reserved_a, sizeof r.reserved_a, issues);
    CheckReserved("reserved_b", r.reserved_b, sizeof r.reserved_b, issues);
    CheckReserved("reserved_c", r.reserved_c, sizeof r.reserved_c, issues);
}

// Runs the exporter's player checks on a copy and reports the fields they change. False means that
// the checks could not be run quietly and were not run; true says nothing about whether an issue
// was added.
bool FindRepairs(const PlayerRecord& record, IssueList* issues) {
    if (!SilenceExporterConsole()) {
        return false;
    }
    PlayerRecord repaired = record;
    ValidatePlayer(repaired);
    uint8_t before[kPlayerRecordSize];
    uint8_t after[kPlayerRecordSize];
    // Comparing the encoded records looks at the bytes of the data file and leaves out any padding
    // in the struct, which memcmp on the structs would include.
    EncodePlayerRecord(record, before);
    EncodePlayerRecord(repaired, after);
    if (std::memcmp(before, after, sizeof before) == 0) {
        return true;
    }
    char changes[kIssueLength];
    size_t used = 0;
    // Keeps changes a valid string even if no field in the table covers the byte that differs.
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
        // snprintf returns the length the whole piece would have had, so a result that reaches the
        // room left means it was cut. The cut piece stays in changes, ended by a NUL, and the loop
        // stops because used can no longer move on within the buffer.
        if (n < 0 || used + static_cast<size_t>(n) >= sizeof changes) {
            break;
        }
        used += static_cast<size_t>(n);
    }
    AddIssue(issues, "the exporter's player checks would change %s", changes);
    return true;
}

}  // namespace tarnwick::inspect
