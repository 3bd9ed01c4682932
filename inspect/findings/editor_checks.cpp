// The editor's checks: each line of the strict files is split again as the
// exporter splits it, and each field's text is held beside what the
// exporter stored from it, read from the record after the loader and the
// exporter's checks (and beside the record as the loader stored it, before
// the checks repaired it); the rosters are held beside the players that the
// data files get.
//
// A player's line is followed as the store holds it: a line is a stored
// player's when the next record of its team (or of the free agents) came
// from it, as the store's line tables say; a line with export flag 0 or a
// free agent has no findings of its cells; a line for a team whose records
// came from other lines is left out.  Findings of one line come in column
// order, player.csv's before team.csv's; a character the conversion
// refused is said at the cell that holds it.
#include "findings/editor_checks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "checks.h"
#include "column_rules.h"
#include "columns.h"
#include "csv_import.h"
#include "csv_line.h"
#include "export_run.h"
#include "file_io.h"
#include "findings/check.h"
#include "player_database.h"
#include "utf8.h"

namespace tarnwick::inspect {

namespace {

int Width(std::string_view text) {
    return static_cast<int>(text.size());
}

// The user's line of a loaded line.
int64_t UserLine(const CheckRun& run, InputFile file, int64_t line) {
    return line > 0 && run.line_map != nullptr ? run.line_map(run.line_map_context, file, line)
                                               : line;
}

// A finding's text, made of the converted input's 8-bit text, in UTF-8
// again: each byte past ASCII as the set's character, but the characters
// the set refused on the user's line, whose UTF-8 bytes the conversion kept
// as they are.
std::string_view ShownInUtf8(Findings& f, InputFile file, int64_t user_line,
                             std::string_view text) {
    f.shown.clear();
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            f.shown += text[i++];
            continue;
        }
        size_t kept = 0;
        for (const HeldRefusal& held : f.refusals) {
            std::string_view bytes(held.bytes, held.refused.length);
            if (held.file == file && held.refused.line == user_line &&
                text.substr(i, bytes.size()) == bytes) {
                kept = bytes.size();
                break;
            }
        }
        if (kept > 0) {
            f.shown.append(text.substr(i, kept));
            i += kept;
            continue;
        }
        char utf8[8];
        Conversion one = ConvertToUtf8(*f.shown_set, &text[i], 1, utf8, sizeof utf8);
        f.shown.append(one.status == ConvertStatus::kDone ? std::string_view(utf8, one.length)
                                                          : text.substr(i, 1));
        ++i;
    }
    return f.shown;
}

// "FILE:LINE: KIND: " and the rest as the format says, ended by a line
// end, put out as check's messages are.
void Say(CheckRun& run, FindingKind kind, InputFile file, int64_t line, std::string_view column,
         const char* format, ...) {
    const FindingKindEntry& entry = EntryOf(kind);
    char* text = run.findings.text;
    size_t room = sizeof run.findings.text;
    long long shown = UserLine(run, file, line);
    size_t placed =
        run.place != nullptr ? run.place(run.place_context, file, shown, column, text, room) : 0;
    int length =
        placed > 0 ? static_cast<int>(placed)
                   : std::snprintf(text, room, "%s",
                                   file == InputFile::kPlayers ? kPlayerInputName : kTeamInputName);
    if (line > 0 && placed == 0) {
        length += std::snprintf(text + length, room - static_cast<size_t>(length), ":%lld", shown);
    }
    BeginCheckReport(run, {file, shown, entry.word, column});
    length += std::snprintf(text + length, room - static_cast<size_t>(length),
                            ": %.*s: ", Width(entry.word), entry.word.data());
    va_list args;
    va_start(args, format);
    int rest = std::vsnprintf(text + length, room - static_cast<size_t>(length), format, args);
    va_end(args);
    size_t size =
        std::min(static_cast<size_t>(length) + static_cast<size_t>(std::max(rest, 0)), room - 1);
    std::string_view said(text, size);
    if (run.findings.shown_set != nullptr) {
        said = ShownInUtf8(run.findings, file, shown, said);
    }
    PutCheckText(run, said);
    PutCheckText(run, "\n");
    run.findings.stops += entry.stops ? 1 : 0;
}

// Where a finding is, whom it is about and the records it reads.
struct Place {
    InputFile file;      // the file of the line
    int64_t line;        // the line, as the loader counts it
    char who[96];        // "First Last (ID n)" or "team ABC"
    const void* record;  // the stored record, after the exporter's checks
    const void* loaded;  // the same record as the loader stored it; null when not kept
};

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

size_t SkipDigits(std::string_view text, size_t i) {
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
    }
    return i;
}

// [+|-] digits, and nothing else.
bool IsWholeInteger(std::string_view text) {
    size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    size_t end = SkipDigits(text, i);
    return end > i && end == text.size();
}

// [+|-] (digits ["." [digits]] | "." digits) [(e|E) [+|-] digits], and
// nothing else.
bool IsWholeReal(std::string_view text) {
    size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    size_t end = SkipDigits(text, i);
    bool digits = end > i;
    if (end < text.size() && text[end] == '.') {
        size_t after = SkipDigits(text, end + 1);
        digits = digits || after > end + 1;
        end = after;
    }
    if (!digits) {
        return false;
    }
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t sign = end + 1 < text.size() && (text[end + 1] == '+' || text[end + 1] == '-');
        size_t after = SkipDigits(text, end + 1 + sign);
        if (after == end + 1 + sign) {
            return false;
        }
        end = after;
    }
    return end == text.size();
}

// The number a column's bytes hold in a record, as the findings say it: a
// position as its column value, stamina as stored (ten times the value).
int32_t StoredNumber(const Column& c, const void* record) {
    const char* at = static_cast<const char*>(record) + c.offset;
    auto load = [at]<typename T>(T) {
        T value;
        std::memcpy(&value, at, sizeof value);
        return static_cast<int32_t>(value);
    };
    switch (c.kind) {
        case ColumnKind::kInt32:
            return load(int32_t{});
        case ColumnKind::kInt16:
        case ColumnKind::kDerivingStat:
        case ColumnKind::kStamina:
        case ColumnKind::kThirds:
            return load(int16_t{});
        case ColumnKind::kInt8:
            return load(int8_t{});
        case ColumnKind::kUint8:
            return load(uint8_t{});
        case ColumnKind::kNibbleLow:
            return LowNibble(static_cast<uint8_t>(load(uint8_t{})));
        case ColumnKind::kNibbleHigh:
            return HighNibble(static_cast<uint8_t>(load(uint8_t{})));
        case ColumnKind::kPosition:
            return PositionValue(static_cast<int8_t>(load(int8_t{})));
        default:
            return 0;
    }
}

float StoredReal(const Column& c, const void* record) {
    float value = 0;
    std::memcpy(&value, static_cast<const char*>(record) + c.offset, sizeof value);
    return value;
}

// Whether the exporter's checks changed the column's bytes after the loader
// stored them.
bool Repaired(const Place& at, const Column& c) {
    return at.loaded != nullptr && std::memcmp(static_cast<const char*>(at.record) + c.offset,
                                               static_cast<const char*>(at.loaded) + c.offset,
                                               static_cast<size_t>(c.width)) != 0;
}

void CheckInteger(CheckRun& run, const Place& at, const Column& c, std::string_view typed,
                  int team) {
    std::string_view text = TrimSpaces(typed);
    if (text.empty()) {
        return;  // an empty cell, read as 0
    }
    int32_t value = ConvertInteger(text);
    if (!IsWholeInteger(text)) {
        Say(run, FindingKind::kStop, at.file, at.line, c.name,
            "%s, %.*s \"%.*s\": not wholly a number; the exporter reads %d", at.who, Width(c.name),
            c.name.data(), Width(typed), typed.data(), value);
        return;
    }
    if (c.kind == ColumnKind::kExportFlag) {
        return;  // decides the export and is stored nowhere: no value for the game
    }
    std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    int64_t wide = 0;
    std::from_chars_result read =
        std::from_chars(digits.data(), digits.data() + digits.size(), wide);
    StoredRange range = StoredRangeOf(c.kind);
    bool fits = read.ec == std::errc() && wide >= range.lowest && wide <= range.highest;
    // Most cells fit and are no rating: the record is read only where a
    // finding may say what it holds.
    const bool rating = team >= 0 && HoldsRating(c);
    if (fits && c.kind != ColumnKind::kStamina && !rating) {
        return;
    }
    int32_t stored = StoredNumber(c, at.record);
    bool repaired = Repaired(at, c);
    if (!fits && repaired) {
        Say(run, FindingKind::kStop, at.file, at.line, c.name,
            "%s, %.*s \"%.*s\": does not fit its field (%lld to %lld) and is stored wrapped to "
            "%d, which the exporter's checks repair; the game gets %d",
            at.who, Width(c.name), c.name.data(), Width(typed), typed.data(),
            static_cast<long long>(range.lowest), static_cast<long long>(range.highest),
            StoredNumber(c, at.loaded), stored);
        return;
    }
    if (!fits) {
        Say(run, FindingKind::kStop, at.file, at.line, c.name,
            "%s, %.*s \"%.*s\": does not fit its field (%lld to %lld) and is stored wrapped; the "
            "game gets %d",
            at.who, Width(c.name), c.name.data(), Width(typed), typed.data(),
            static_cast<long long>(range.lowest), static_cast<long long>(range.highest), stored);
        return;
    }
    if (c.kind == ColumnKind::kStamina && StaminaDefaults(value)) {
        Say(run, FindingKind::kWarning, at.file, at.line, c.name,
            "%s, %.*s \"%.*s\": below %d, which the exporter replaces; the game gets %d (stored "
            "%d)",
            at.who, Width(c.name), c.name.data(), Width(typed), typed.data(), kStaminaFloor,
            stored / 10, stored);
        return;
    }
    if (!rating) {
        return;
    }
    if (repaired) {
        Say(run, FindingKind::kWarning, at.file, at.line, c.name,
            "%s, %.*s \"%.*s\": outside %d to %d, which the exporter repairs; the game gets %d",
            at.who, Width(c.name), c.name.data(), Width(typed), typed.data(), kRatingRange.lowest,
            kRatingRange.highest, stored);
        return;
    }
    if (IsRatingInRange(stored)) {
        return;
    }
    const int pitchers = run.findings.team_pitchers[team];
    const std::string_view name = TeamAbbreviations[static_cast<size_t>(team)];
    if (pitchers > kMaxPitchers) {
        Say(run, FindingKind::kStop, at.file, at.line, c.name,
            "%s, %.*s \"%.*s\": outside %d to %d and stored as it is, since %.*s has %d pitchers "
            "and its player checks did not run; the game gets %d",
            at.who, Width(c.name), c.name.data(), Width(typed), typed.data(), kRatingRange.lowest,
            kRatingRange.highest, Width(name), name.data(), pitchers, stored);
        return;
    }
    Say(run, FindingKind::kStop, at.file, at.line, c.name,
        "%s, %.*s \"%.*s\": outside %d to %d and stored as it is, since the exporter's checks "
        "of the player stopped before his ratings; the game gets %d",
        at.who, Width(c.name), c.name.data(), Width(typed), typed.data(), kRatingRange.lowest,
        kRatingRange.highest, stored);
}

void CheckReal(CheckRun& run, const Place& at, const Column& c, std::string_view typed) {
    std::string_view text = TrimSpaces(typed);
    if (text.empty()) {
        return;
    }
    float value = ConvertReal(text);
    if (!IsWholeReal(text)) {
        Say(run, FindingKind::kStop, at.file, at.line, c.name,
            "%s, %.*s \"%.*s\": not wholly a number; the exporter reads %g", at.who, Width(c.name),
            c.name.data(), Width(typed), typed.data(), static_cast<double>(value));
        return;
    }
    char stored[32];
    if (c.kind == ColumnKind::kFactor && StoreFactor(value) != value) {
        WriteFactorText(StoredReal(c, at.record), stored, sizeof stored);
        Say(run, FindingKind::kWarning, at.file, at.line, c.name,
            "%s, %.*s \"%.*s\": outside %g to %g, which the exporter replaces; the game gets %s",
            at.who, Width(c.name), c.name.data(), Width(typed), typed.data(),
            static_cast<double>(kFactorLowest), static_cast<double>(kFactorHighest), stored);
        return;
    }
    if (c.kind != ColumnKind::kThirds) {
        return;
    }
    double thirds = std::trunc(static_cast<double>(value) * 3.0 + 0.5);
    if (std::isfinite(thirds) && thirds >= -32768.0 && thirds <= 32767.0) {
        return;
    }
    auto kept = static_cast<int16_t>(StoredNumber(c, at.record));
    if (!WriteThirdsText(kept, stored, sizeof stored)) {
        std::snprintf(stored, sizeof stored, "%d thirds", kept);
    }
    Say(run, FindingKind::kStop, at.file, at.line, c.name,
        "%s, %.*s \"%.*s\": does not fit its 16 bits of thirds of an inning and is stored "
        "wrapped; the game gets %s",
        at.who, Width(c.name), c.name.data(), Width(typed), typed.data(), stored);
}

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// A character of U+0080 to U+00FF written as UTF-8 and the two bytes of
// that read as Latin-1 written as UTF-8 once more: "Ã" or "Â", then a
// character of U+0080 to U+00BF.
bool LooksConvertedTwice(std::string_view text) {
    for (size_t i = 0; i + 3 < text.size(); ++i) {
        auto a = static_cast<unsigned char>(text[i]);
        auto b = static_cast<unsigned char>(text[i + 1]);
        auto c = static_cast<unsigned char>(text[i + 2]);
        auto d = static_cast<unsigned char>(text[i + 3]);
        if (a == 0xC3 && (b == 0x82 || b == 0x83) && c == 0xC2 && d >= 0x80 && d <= 0xBF) {
            return true;
        }
    }
    return false;
}

bool HoldsUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size(); ++i) {
        if (bytes[i] >= 0x80 && WellFormedUtf8Length(bytes + i, text.size() - i) > 0) {
            return true;
        }
    }
    return false;
}

// The text a text column holds in the record, up to its NUL.
std::string_view StoredText(const Column& c, const void* record) {
    const char* at = static_cast<const char*>(record) + c.offset;
    const void* nul = std::memchr(at, 0, static_cast<size_t>(c.width));
    return {at, nul == nullptr ? static_cast<size_t>(c.width)
                               : static_cast<size_t>(static_cast<const char*>(nul) - at)};
}

void CheckText(CheckRun& run, const Place& at, const Column& c, std::string_view typed) {
    size_t room = static_cast<size_t>(c.width) - 1;
    const TextSet text_set = run.findings.text_set;
    const bool may_hold_utf8 = text_set != TextSet::kEightBit;
    if (typed.size() > room) {
        std::string_view kept = StoredText(c, at.record);
        if (may_hold_utf8 && IsContinuation(typed[room])) {
            Say(run, FindingKind::kStop, at.file, at.line, c.name,
                "%s, %.*s \"%.*s\": cut to its %zu bytes inside a UTF-8 character; the game gets "
                "\"%.*s\", ending in a stray byte",
                at.who, Width(c.name), c.name.data(), Width(typed), typed.data(), room, Width(kept),
                kept.data());
        } else {
            Say(run, FindingKind::kWarning, at.file, at.line, c.name,
                "%s, %.*s \"%.*s\": longer than its %zu bytes; the game gets \"%.*s\"", at.who,
                Width(c.name), c.name.data(), Width(typed), typed.data(), room, Width(kept),
                kept.data());
        }
    }
    if (!may_hold_utf8) {
        return;
    }
    if (LooksConvertedTwice(typed)) {
        Say(run, FindingKind::kWarning, at.file, at.line, c.name,
            "%s, %.*s \"%.*s\": looks converted to UTF-8 twice (\"\xC3\x83\xC2\xB1\" for "
            "\"\xC3\xB1\"); the game gets these bytes as they are",
            at.who, Width(c.name), c.name.data(), Width(typed), typed.data());
    } else if (text_set == TextSet::kNotGiven && HoldsUtf8(typed)) {
        Say(run, FindingKind::kWarning, at.file, at.line, c.name,
            "%s, %.*s \"%.*s\": holds UTF-8 sequences, and the game stores 8-bit text; it gets "
            "%zu bytes, each read as a character of its own; --encoding windows-1252 carries "
            "the characters as the game's 8-bit set holds them",
            at.who, Width(c.name), c.name.data(), Width(typed), typed.data(),
            StoredText(c, at.record).size());
    }
}

void CheckField(CheckRun& run, const Place& at, const Column& c, std::string_view typed, int team) {
    switch (c.kind) {
        case ColumnKind::kText:
            CheckText(run, at, c, typed);
            return;
        case ColumnKind::kFactor:
        case ColumnKind::kThirds:
            CheckReal(run, at, c, typed);
            return;
        case ColumnKind::kTeamWord:
        case ColumnKind::kNotStored:
            return;
        default:
            CheckInteger(run, at, c, typed, team);
            return;
    }
}

// Keeps the texts of the first fields of the line just split, up to
// wanted; the count kept.  piece is the line with its line end when it has
// one: the last field of a line that ends keeps the line end and the quote
// before it, which no conversion reads, so its text is shown without them.
int TakeFields(Findings& f, std::string_view piece, int wanted) {
    int count = std::min(f.line_fields.count, wanted);
    FieldWalk walk = {&f.line_fields, 0};
    for (int k = 0; k < count; ++k) {
        f.field_texts[k] = FieldText(SeekField(&walk, k));
    }
    std::string_view text = LineText(piece);
    if (count > 0 && count == f.line_fields.count && !text.empty() && text.back() == '\n' &&
        !f.field_texts[count - 1].empty() && f.field_texts[count - 1].back() == '"') {
        f.field_texts[count - 1].remove_suffix(1);
    }
    return count;
}

constexpr const Column& kExportFlagColumn = *FindPlayerColumn("export_flag");
constexpr const Column& kTeamColumn = *FindPlayerColumn("team");
constexpr const Column& kIdColumn = *FindPlayerColumn("player_id");
constexpr const Column& kFirstNameColumn = *FindPlayerColumn("first_name");
constexpr const Column& kLastNameColumn = *FindPlayerColumn("last_name");
constexpr const Column& kFirstSlotColumn = *FindTeamColumn("slot_0");

// A line that the exporter loads although it splits it into another number
// of fields than its file's: its values after the first place where a field
// is missing or one too many land in other columns, or are read as 0.
void CheckFieldCount(CheckRun& run, const Place& at, int wanted) {
    const Findings& f = run.findings;
    if (f.counts_said || f.line_fields.count == wanted) {
        return;
    }
    Say(run, FindingKind::kStop, at.file, at.line, {},
        "%s: the exporter splits the line into %d fields, not %d, and loads it all the same, "
        "so its values from there on land in other columns or are read as 0",
        at.who, f.line_fields.count, wanted);
}

// The refusals held for the user's line of file: [*first, *last) of the
// held list, passed over in the walk of the file's lines, which come in
// order.
void FindRefusals(Findings& f, InputFile file, int64_t user_line, size_t* first, size_t* last) {
    size_t i = f.next_refusal;
    while (i < f.refusals.size() && f.refusals[i].file == file &&
           f.refusals[i].refused.line < user_line) {
        ++i;
    }
    *first = i;
    while (i < f.refusals.size() && f.refusals[i].file == file &&
           f.refusals[i].refused.line == user_line) {
        ++i;
    }
    *last = i;
}

// Finds the field of each refusal of the line: the character's bytes are
// kept as they are in the loaded text, so the k-th refusal of a character
// is its k-th place in the fields, in column order.  refusal_columns[k]
// gets the refusals in field k; the refusals found are marked said.
void LocateRefusals(Findings& f, size_t first, size_t last, int count) {
    std::fill(f.refusal_columns, f.refusal_columns + count, 0);
    int field = 0;
    size_t from = 0;
    for (size_t i = first; i < last; ++i) {
        HeldRefusal& held = f.refusals[i];
        std::string_view bytes(held.bytes, held.refused.length);
        int k = field;
        size_t at = from;
        for (; k < count; ++k, at = 0) {
            size_t found = f.field_texts[k].find(bytes, at);
            if (found != std::string_view::npos) {
                at = found + bytes.size();
                break;
            }
        }
        if (k == count) {
            continue;  // said at its line
        }
        field = k;
        from = at;
        held.located = true;
        ++f.refusal_columns[k];
    }
}

// Says the refusals located in field k of the line at its cell.
void SayCellRefusals(CheckRun& run, const Place& at, const Column& c, int k, size_t first,
                     size_t last) {
    Findings& f = run.findings;
    for (size_t i = first; i < last && f.refusal_columns[k] > 0; ++i) {
        HeldRefusal& held = f.refusals[i];
        if (!held.located || held.said) {
            continue;
        }
        held.said = true;
        --f.refusal_columns[k];
        RefusedCharacter refused = held.refused;
        refused.bytes = held.bytes;
        char why[160];
        DescribeRefusal(refused, false, why, sizeof why);
        std::string_view typed = f.field_texts[k];
        Say(run, FindingKind::kStop, at.file, at.line, c.name, "%s, %.*s \"%.*s\": %s", at.who,
            Width(c.name), c.name.data(), Width(typed), typed.data(), why);
    }
}

// The refusals of a file that no cell of a stored record holds, said at
// their lines as the conversion tells them.
void SayLineRefusals(CheckRun& run, InputFile file) {
    for (HeldRefusal& held : run.findings.refusals) {
        if (held.file != file || held.said) {
            continue;
        }
        held.said = true;
        RefusedCharacter refused = held.refused;
        refused.bytes = held.bytes;
        char why[192];
        DescribeRefusal(refused, true, why, sizeof why);
        const FindingKindEntry& entry = EntryOf(FindingKind::kStop);
        // The line is the user's already.
        char location[128];
        size_t placed = run.place != nullptr ? run.place(run.place_context, file, refused.line, {},
                                                         location, sizeof location - 2)
                                             : 0;
        if (placed > 0) {
            location[placed] = ':';
            location[placed + 1] = ' ';
            location[placed + 2] = '\0';
        } else {
            std::snprintf(location, sizeof location, "%s:%lld: ",
                          file == InputFile::kPlayers ? kPlayerInputName : kTeamInputName,
                          refused.line);
        }
        BeginCheckReport(run, {file, refused.line, entry.word, {}});
        PutCheckText(run, location);
        PutCheckText(run, entry.word);
        PutCheckText(run, ": ");
        PutCheckText(run, why);
        PutCheckText(run, "\n");
        run.findings.stops += 1;
    }
}

// Checks the cells of a stored record's line in column order, each after
// the refusals located in it.
void CheckCells(CheckRun& run, const Place& at, std::span<const Column> columns, int count,
                int team, size_t first, size_t last) {
    const Findings& f = run.findings;
    for (int k = 0; k < count; ++k) {
        const Column& c = columns[static_cast<size_t>(k)];
        if (first < last) {
            SayCellRefusals(run, at, c, k, first, last);
        }
        CheckField(run, at, c, f.field_texts[k], team);
    }
}

// A stored record by its place in the store's order: the team lists in
// index order, then the free agents, the order in which a roster's ID finds
// its player.
constexpr int kFirstFreeAgent = kTeamCount * kTeamPlayerCapacity;

const PlayerRecord& RecordInOrder(int order) {
    return order < kFirstFreeAgent
               ? database.team_players[order / kTeamPlayerCapacity][order % kTeamPlayerCapacity]
               : database.unassigned_players[order - kFirstFreeAgent];
}

// For each stored record, the first one in the store's order with its ID
// when that is another, from the store's IDs sorted once.
void FindDuplicates(Findings& f) {
    f.id_orders.clear();
    for (int t = 0; t < kTeamCount; ++t) {
        for (int i = 0; i < database.team_player_count[t]; ++i) {
            f.id_orders.push_back({database.team_players[t][i].id, t * kTeamPlayerCapacity + i});
        }
    }
    for (int i = 0; i < database.unassigned_count; ++i) {
        f.id_orders.push_back({database.unassigned_players[i].id, kFirstFreeAgent + i});
    }
    std::sort(f.id_orders.begin(), f.id_orders.end());
    std::fill(std::begin(f.first_holder), std::end(f.first_holder), -1);
    for (size_t k = 1; k < f.id_orders.size(); ++k) {
        if (f.id_orders[k].first == f.id_orders[k - 1].first) {
            int first = f.id_orders[k - 1].second;
            f.first_holder[f.id_orders[k].second] =
                f.first_holder[first] >= 0 ? f.first_holder[first] : first;
        }
    }
}

// The stored record whose ID another stored record before it in the store
// holds as well: said at its player_id cell, with the other's line.
void CheckDuplicate(CheckRun& run, const Place& at, int order) {
    if (run.findings.first_holder[order] < 0) {
        return;
    }
    const PlayerRecord* first = &RecordInOrder(run.findings.first_holder[order]);
    int64_t line = LineOfPlayer(first);
    std::string_view typed = run.findings.field_texts[kIdColumn.number];
    Say(run, FindingKind::kStop, at.file, at.line, kIdColumn.name,
        "%s, %.*s \"%.*s\": also the ID of %s %s (%s:%lld), whom a roster slot with this ID "
        "names",
        at.who, Width(kIdColumn.name), kIdColumn.name.data(), Width(typed), typed.data(),
        first->first_name, first->last_name, kPlayerInputName,
        static_cast<long long>(UserLine(run, InputFile::kPlayers, line)));
}

void CheckPlayerLine(CheckRun& run, std::string_view piece, int64_t line) {
    Findings& f = run.findings;
    // Most lines of a large file are not exported: the export flag and the
    // team word decide first, from the split alone.
    SplitLine(LineText(piece), &f.line_fields);
    if (f.line_fields.count <= kExportFlagColumn.number ||
        ConvertInteger(FieldText(SeekFieldFromEnd(f.line_fields, kExportFlagColumn.number))) == 0) {
        return;
    }
    int t = FindTeamIndex(ConvertWord(FieldText(GetField(f.line_fields, kTeamColumn.number)))
                              .substr(0, kTeamWordMax));
    size_t first = 0;
    size_t last = 0;
    if (!f.refusals.empty()) {
        FindRefusals(f, InputFile::kPlayers, UserLine(run, InputFile::kPlayers, line), &first,
                     &last);
        f.next_refusal = first;
    }
    if (t < 0) {
        // A free agent: only his ID is looked at, for a duplicate.
        int i = f.unassigned_placed;
        if (i < database.unassigned_count && database.unassigned_lines[i] == line) {
            ++f.unassigned_placed;
            const PlayerRecord& record = database.unassigned_players[i];
            if (f.first_holder[kFirstFreeAgent + i] >= 0) {
                TakeFields(f, piece, kPlayerFields);
                Place at = {InputFile::kPlayers, line, {}, &record, nullptr};
                std::snprintf(at.who, sizeof at.who, "%s %s (ID %d)", record.first_name,
                              record.last_name, record.id);
                CheckDuplicate(run, at, kFirstFreeAgent + i);
            }
        }
        return;
    }
    int count = TakeFields(f, piece, kPlayerFields);
    Place at = {InputFile::kPlayers, line, {}, nullptr, nullptr};
    std::string_view first_name = f.field_texts[kFirstNameColumn.number];
    std::string_view last_name = f.field_texts[kLastNameColumn.number];
    std::string_view id = f.field_texts[kIdColumn.number];
    std::snprintf(at.who, sizeof at.who, "%.*s %.*s (ID %.*s)", Width(first_name),
                  first_name.data(), Width(last_name), last_name.data(), Width(id), id.data());
    if (first < last) {
        LocateRefusals(f, first, last, count);
    }
    int index = f.placed[t];
    if (index >= database.team_player_count[t] || database.team_player_lines[t][index] != line) {
        // The store holds no record from this line: the team was full.
        LeftOutPlayer left = {ConvertInteger(id), t, line, {}};
        std::snprintf(left.who, sizeof left.who, "%s", at.who);
        f.left_out.push_back(left);
        Say(run, FindingKind::kStop, at.file, at.line, "team",
            "%s is left out: team %.*s is full with %d players (team)", at.who,
            Width(TeamAbbreviations[static_cast<size_t>(t)]),
            TeamAbbreviations[static_cast<size_t>(t)].data(), database.team_player_count[t]);
        if (first < last) {
            for (int k = 0; k < count; ++k) {
                SayCellRefusals(run, at, kPlayerColumns[static_cast<size_t>(k)], k, first, last);
            }
        }
        return;
    }
    CheckFieldCount(run, at, kPlayerFields);
    ++f.placed[t];
    const PlayerRecord& record = database.team_players[t][index];
    at.record = &record;
    at.loaded = &run.loaded_players[t][index];
    CheckCells(run, at, kPlayerColumns, count, t, first, last);
    CheckDuplicate(run, at, t * kTeamPlayerCapacity + index);
}

void CheckTeamLine(CheckRun& run, std::string_view piece, int64_t line) {
    Findings& f = run.findings;
    int t = 0;
    while (t < kTeamCount && !(IsTeamLoaded(t) && database.team_lines[t] == line)) {
        ++t;
    }
    if (t == kTeamCount) {
        return;
    }
    SplitLine(LineText(piece), &f.line_fields);
    int count = TakeFields(f, piece, kTeamFields);
    Place at = {InputFile::kTeams, line, {}, &database.teams[t], nullptr};  // never repaired
    std::snprintf(at.who, sizeof at.who, "team %s", database.teams[t].abbreviation);
    size_t first = 0;
    size_t last = 0;
    if (!f.refusals.empty()) {
        FindRefusals(f, InputFile::kTeams, UserLine(run, InputFile::kTeams, line), &first, &last);
        f.next_refusal = first;
        LocateRefusals(f, first, last, count);
    }
    CheckFieldCount(run, at, kTeamFields);
    CheckCells(run, at, kTeamColumns, count, -1, first, last);
}

// Every line of the input, numbered as the loader numbers them.
template <typename CheckLine>
void ForEachLine(CheckRun& run, const CheckedInput& input, CheckLine check) {
    if (!OpenCheckedInput(run.reread, input)) {
        return;
    }
    int64_t line = 1;
    std::string_view piece;
    while (ReadTextLine(run.reread, &piece) == ReadStatus::kLine) {
        check(run, piece, line);
        line += !piece.empty() && piece.back() == '\n';
    }
    CloseTextInput(run.reread);
}

// Where a player with this ID is, for a roster slot that names him.
void DescribeHolder(const CheckRun& run, int32_t id, char* out, size_t capacity) {
    for (int t = 0; t < kTeamCount; ++t) {
        for (int i = 0; i < database.team_player_count[t]; ++i) {
            const PlayerRecord& r = database.team_players[t][i];
            if (r.id == id) {
                std::snprintf(out, capacity, "%s %s (ID %d), who is exported on %s (%s:%lld)",
                              r.first_name, r.last_name, r.id,
                              TeamAbbreviations[static_cast<size_t>(t)].data(), kPlayerInputName,
                              static_cast<long long>(UserLine(run, InputFile::kPlayers,
                                                              database.team_player_lines[t][i])));
                return;
            }
        }
    }
    for (int i = 0; i < database.unassigned_count; ++i) {
        const PlayerRecord& r = database.unassigned_players[i];
        if (r.id == id) {
            std::snprintf(out, capacity,
                          "%s %s (ID %d), a free agent whose team matches none (%s:%lld)",
                          r.first_name, r.last_name, r.id, kPlayerInputName,
                          static_cast<long long>(
                              UserLine(run, InputFile::kPlayers, database.unassigned_lines[i])));
            return;
        }
    }
    for (const LeftOutPlayer& left : run.findings.left_out) {
        if (left.id == id) {
            std::snprintf(out, capacity, "%s, who is left out: team %s is full (%s:%lld)", left.who,
                          TeamAbbreviations[static_cast<size_t>(left.team)].data(),
                          kPlayerInputName,
                          static_cast<long long>(UserLine(run, InputFile::kPlayers, left.line)));
            return;
        }
    }
    std::snprintf(out, capacity, "an ID that no player has");
}

bool IsOnTeam(int t, int32_t id) {
    for (int i = 0; i < database.team_player_count[t]; ++i) {
        if (database.team_players[t][i].id == id) {
            return true;
        }
    }
    return false;
}

void CheckRosters(CheckRun& run) {
    for (int t = 0; t < kTeamCount; ++t) {
        const char* name = TeamAbbreviations[static_cast<size_t>(t)].data();
        if (!IsTeamLoaded(t)) {
            if (database.team_player_count[t] > 0) {
                Say(run, FindingKind::kStop, InputFile::kPlayers, database.team_player_lines[t][0],
                    "team",
                    "team %.3s has %d player%s and no line in team.csv, so no %.3s.DAT is "
                    "written (team)",
                    name, database.team_player_count[t],
                    database.team_player_count[t] == 1 ? "" : "s", name);
            }
            continue;
        }
        const TeamRecord& team = database.teams[t];
        if (database.team_player_count[t] == 0) {
            Say(run, FindingKind::kStop, InputFile::kTeams, database.team_lines[t], "team",
                "team %s has a line and no player in player.csv (team)", team.abbreviation);
        }
        for (int s = 0; s < kRosterSlots; ++s) {
            int32_t id = team.roster[s];
            if (id == 0 || IsOnTeam(t, id)) {
                continue;
            }
            char holder[192];
            DescribeHolder(run, id, holder, sizeof holder);
            std::string_view column =
                kTeamColumns[static_cast<size_t>(kFirstSlotColumn.number + s)].name;
            Say(run, FindingKind::kStop, InputFile::kTeams, database.team_lines[t], column,
                "team %s, %.*s \"%d\": not a player exported on %s: %s", team.abbreviation,
                Width(column), column.data(), id, team.abbreviation, holder);
        }
    }
}

}  // namespace

void HoldRefusal(Findings& findings, InputFile file, const RefusedCharacter& refused) {
    HeldRefusal held = {file, refused, {}, false, false};
    held.refused.length = std::min(refused.length, sizeof held.bytes);
    std::memcpy(held.bytes, refused.bytes, held.refused.length);
    held.refused.bytes = nullptr;  // read from held.bytes where it is kept
    findings.refusals.push_back(held);
}

long long SayHeldRefusals(CheckRun& run) {
    long long before = run.findings.stops;
    SayLineRefusals(run, InputFile::kPlayers);
    SayLineRefusals(run, InputFile::kTeams);
    run.findings.refusals.clear();
    return run.findings.stops - before;
}

void ClearFindings(Findings& findings) {
    findings.refusals.clear();
    findings.left_out.clear();
    findings.next_refusal = 0;
}

long long RunEditorChecks(CheckRun& run, const CheckedInput& players, const CheckedInput& teams,
                          TextSet set, bool counts_said, const Charset* shown_set) {
    Findings& f = run.findings;
    f.stops = 0;
    f.shown_set = shown_set != nullptr && *shown_set != Charset::kUtf8 ? shown_set : nullptr;
    f.counts_said = counts_said;
    f.text_set = set;
    f.unassigned_placed = 0;
    f.left_out.clear();
    f.next_refusal = 0;
    // Players' refusals first, each file's by line, as the walk meets them.
    std::stable_sort(f.refusals.begin(), f.refusals.end(),
                     [](const HeldRefusal& a, const HeldRefusal& b) {
                         return a.file != b.file ? a.file == InputFile::kPlayers
                                                 : a.refused.line < b.refused.line;
                     });
    FindDuplicates(f);
    for (int t = 0; t < kTeamCount; ++t) {
        f.placed[t] = 0;
        f.team_pitchers[t] = 0;
        for (int i = 0; i < database.team_player_count[t]; ++i) {
            f.team_pitchers[t] += database.team_players[t][i].position == kPitcherCode;
        }
    }
    ForEachLine(run, players, CheckPlayerLine);
    SayLineRefusals(run, InputFile::kPlayers);
    CheckRosters(run);
    f.next_refusal = 0;
    while (f.next_refusal < f.refusals.size() &&
           f.refusals[f.next_refusal].file != InputFile::kTeams) {
        ++f.next_refusal;
    }
    ForEachLine(run, teams, CheckTeamLine);
    SayLineRefusals(run, InputFile::kTeams);
    f.refusals.clear();
    return f.stops;
}

}  // namespace tarnwick::inspect
