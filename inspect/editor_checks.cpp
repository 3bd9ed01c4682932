// The editor's checks: each line of the strict files is split again as the
// exporter splits it, and each field's text is held beside what the
// exporter stores from it; the rosters are held beside the players that
// the data files get.
//
// A player's line is followed as the loader places it: a line with export
// flag 0 or a team that matches none goes into no data file and has no
// findings; a line for a team that holds 25 players already is left out.
// Findings of one line come in column order, player.csv's before team.csv's.
#include "editor_checks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "checks.h"
#include "column_rules.h"
#include "columns.h"
#include "csv_import.h"
#include "csv_line.h"
#include "export_run.h"
#include "file_io.h"
#include "player_database.h"

namespace tarnwick::inspect {

namespace {

long long stop_count = 0;
LineMapFn line_map = nullptr;

int Width(std::string_view text) {
    return static_cast<int>(text.size());
}

// "FILE:LINE: KIND: " and the rest as the format says, ended by a line
// end, put out as check's messages are.
void Say(FindingKind kind, InputFile file, int64_t line, std::string_view column,
         const char* format, ...) {
    const FindingKindEntry& entry = EntryOf(kind);
    static char text[2 * kLineMax + 512];  // room for a line's text, twice
    int length = std::snprintf(text, sizeof text, "%s",
                               file == InputFile::kPlayers ? kPlayerInputName : kTeamInputName);
    long long shown = line > 0 && line_map != nullptr ? line_map(file, line) : line;
    if (line > 0) {
        length +=
            std::snprintf(text + length, sizeof text - static_cast<size_t>(length), ":%lld", shown);
    }
    BeginCheckReport({file, shown, entry.word, column});
    length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length),
                            ": %.*s: ", Width(entry.word), entry.word.data());
    va_list args;
    va_start(args, format);
    int rest =
        std::vsnprintf(text + length, sizeof text - static_cast<size_t>(length), format, args);
    va_end(args);
    size_t size = std::min(static_cast<size_t>(length) + static_cast<size_t>(std::max(rest, 0)),
                           sizeof text - 1);
    PutCheckText(std::string_view(text, size));
    PutCheckText("\n");
    stop_count += entry.stops ? 1 : 0;
}

// Where a finding is, whom it is about and the field it names.
struct Place {
    InputFile file;  // the file of the line
    int64_t line;    // the line, as the loader counts it
    char who[96];    // "First Last (ID n)" or "team ABC"
};

// The ratings that the player checks hold to 50 to 100, and repair to 75.
constexpr std::string_view kRatingColumns[] = {"batting", "power", "speed", "fielding", "arm"};
constexpr int kRatingLowest = 50;
constexpr int kRatingHighest = 100;

bool IsRatingColumn(const Column& column) {
    for (std::string_view name : kRatingColumns) {
        if (column.name == name) {
            return true;
        }
    }
    return false;
}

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

// The values a kind stores without wrapping them.
struct Range {
    int64_t lowest;   // least value kept as it is
    int64_t highest;  // greatest value kept as it is
};

Range RangeOf(ColumnKind kind) {
    constexpr int64_t kInt32Lowest = std::numeric_limits<int32_t>::min();
    constexpr int64_t kInt32Highest = std::numeric_limits<int32_t>::max();
    switch (kind) {
        case ColumnKind::kInt16:
        case ColumnKind::kDerivingStat:
            return {-32768, 32767};
        case ColumnKind::kInt8:
            return {-128, 127};
        case ColumnKind::kUint8:
            return {0, 255};
        case ColumnKind::kNibbleLow:
        case ColumnKind::kNibbleHigh:
            return {0, 15};
        case ColumnKind::kPosition:
            return {-127, 128};  // less one, into 8 bits
        case ColumnKind::kStamina:
            return {kInt32Lowest / 10, 32767 / 10};  // ten times, into 16 bits
        default:
            return {kInt32Lowest, kInt32Highest};
    }
}

// The number that an integer column's text gives the game.
int32_t StoredInteger(ColumnKind kind, int32_t value) {
    switch (kind) {
        case ColumnKind::kInt16:
        case ColumnKind::kDerivingStat:
            return Low16(value);
        case ColumnKind::kInt8:
            return Low8(value);
        case ColumnKind::kUint8:
            return static_cast<uint8_t>(Low8(value));
        case ColumnKind::kNibbleLow:
        case ColumnKind::kNibbleHigh:
            return value & 0x0F;
        case ColumnKind::kPosition:
            return PositionValue(StorePosition(value));
        case ColumnKind::kStamina:
            return StoreStamina(value);
        default:
            return value;
    }
}

// The pitchers of each team, more than kMaxPitchers of which keep the
// team's players from the player checks.
int team_pitchers[kTeamCount];

// The stored record of the player line being checked; null when it is not
// known.  The player checks have repaired its ratings.
const PlayerRecord* current_record = nullptr;

void CheckInteger(const Place& at, const Column& c, std::string_view typed, int team) {
    std::string_view text = TrimSpaces(typed);
    if (text.empty()) {
        return;  // an empty cell, read as 0
    }
    int32_t value = ConvertInteger(text);
    if (!IsWholeInteger(text)) {
        Say(FindingKind::kStop, at.file, at.line, c.name,
            "%s, %.*s \"%.*s\": not wholly a number; the exporter reads %d", at.who, Width(c.name),
            c.name.data(), Width(typed), typed.data(), value);
        return;
    }
    std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    int64_t wide = 0;
    std::from_chars_result read =
        std::from_chars(digits.data(), digits.data() + digits.size(), wide);
    Range range = RangeOf(c.kind);
    bool fits = read.ec == std::errc() && wide >= range.lowest && wide <= range.highest;
    if (!fits) {
        Say(FindingKind::kStop, at.file, at.line, c.name,
            "%s, %.*s \"%.*s\": does not fit its field (%lld to %lld) and is stored wrapped; the "
            "game gets %d",
            at.who, Width(c.name), c.name.data(), Width(typed), typed.data(),
            static_cast<long long>(range.lowest), static_cast<long long>(range.highest),
            StoredInteger(c.kind, value));
        return;
    }
    if (c.kind == ColumnKind::kStamina && StaminaDefaults(value)) {
        Say(FindingKind::kWarning, at.file, at.line, c.name,
            "%s, %.*s \"%.*s\": below 40, which the exporter replaces; the game gets 50 (stored "
            "500)",
            at.who, Width(c.name), c.name.data(), Width(typed), typed.data());
        return;
    }
    if (team < 0 || !IsRatingColumn(c) || (value >= kRatingLowest && value <= kRatingHighest)) {
        return;
    }
    if (team_pitchers[team] > kMaxPitchers) {
        Say(FindingKind::kStop, at.file, at.line, c.name,
            "%s, %.*s \"%.*s\": outside %d to %d and stored as it is, since %.*s has %d pitchers "
            "and its player checks did not run; the game gets %d",
            at.who, Width(c.name), c.name.data(), Width(typed), typed.data(), kRatingLowest,
            kRatingHighest, Width(TeamAbbreviations[static_cast<size_t>(team)]),
            TeamAbbreviations[static_cast<size_t>(team)].data(), team_pitchers[team],
            StoredInteger(c.kind, value));
        return;
    }
    if (current_record != nullptr) {
        int8_t stored = 0;
        std::memcpy(&stored, reinterpret_cast<const char*>(current_record) + c.offset, 1);
        if (stored != Low8(value)) {
            Say(FindingKind::kWarning, at.file, at.line, c.name,
                "%s, %.*s \"%.*s\": outside %d to %d, which the exporter repairs; the game gets "
                "%d",
                at.who, Width(c.name), c.name.data(), Width(typed), typed.data(), kRatingLowest,
                kRatingHighest, stored);
        }
    }
}

void CheckReal(const Place& at, const Column& c, std::string_view typed) {
    std::string_view text = TrimSpaces(typed);
    if (text.empty()) {
        return;
    }
    float value = ConvertReal(text);
    if (!IsWholeReal(text)) {
        Say(FindingKind::kStop, at.file, at.line, c.name,
            "%s, %.*s \"%.*s\": not wholly a number; the exporter reads %g", at.who, Width(c.name),
            c.name.data(), Width(typed), typed.data(), static_cast<double>(value));
        return;
    }
    if (c.kind == ColumnKind::kFactor && StoreFactor(value) != value) {
        Say(FindingKind::kWarning, at.file, at.line, c.name,
            "%s, %.*s \"%.*s\": outside 0.5 to 1.5, which the exporter replaces; the game gets 0.6",
            at.who, Width(c.name), c.name.data(), Width(typed), typed.data());
        return;
    }
    if (c.kind != ColumnKind::kThirds) {
        return;
    }
    double thirds = std::trunc(static_cast<double>(value) * 3.0 + 0.5);
    if (std::isfinite(thirds) && thirds >= -32768.0 && thirds <= 32767.0) {
        return;
    }
    char stored[32];
    if (!WriteThirdsText(StoreThirds(value), stored, sizeof stored)) {
        std::snprintf(stored, sizeof stored, "%d thirds", StoreThirds(value));
    }
    Say(FindingKind::kStop, at.file, at.line, c.name,
        "%s, %.*s \"%.*s\": does not fit its 16 bits of thirds of an inning and is stored "
        "wrapped; the game gets %s",
        at.who, Width(c.name), c.name.data(), Width(typed), typed.data(), stored);
}

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The length of a well-formed UTF-8 sequence of two to four bytes at text[i];
// 0 for none.
size_t Utf8SequenceAt(std::string_view text, size_t i) {
    auto lead = static_cast<unsigned char>(text[i]);
    size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || i + length > text.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if (!IsContinuation(text[i + k])) {
            return 0;
        }
    }
    return length;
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
    for (size_t i = 0; i < text.size(); ++i) {
        if (Utf8SequenceAt(text, i) > 0) {
            return true;
        }
    }
    return false;
}

// What the user said of the text of the run's input.
TextSet text_set = TextSet::kNotGiven;

void CheckText(const Place& at, const Column& c, std::string_view typed) {
    size_t room = static_cast<size_t>(c.width) - 1;
    const bool may_hold_utf8 = text_set != TextSet::kEightBit;
    if (typed.size() > room) {
        std::string_view kept = typed.substr(0, room);
        if (may_hold_utf8 && IsContinuation(typed[room])) {
            Say(FindingKind::kStop, at.file, at.line, c.name,
                "%s, %.*s \"%.*s\": cut to its %zu bytes inside a UTF-8 character; the game gets "
                "\"%.*s\", ending in a stray byte",
                at.who, Width(c.name), c.name.data(), Width(typed), typed.data(), room, Width(kept),
                kept.data());
        } else {
            Say(FindingKind::kWarning, at.file, at.line, c.name,
                "%s, %.*s \"%.*s\": longer than its %zu bytes; the game gets \"%.*s\"", at.who,
                Width(c.name), c.name.data(), Width(typed), typed.data(), room, Width(kept),
                kept.data());
        }
    }
    if (!may_hold_utf8) {
        return;
    }
    if (LooksConvertedTwice(typed)) {
        Say(FindingKind::kWarning, at.file, at.line, c.name,
            "%s, %.*s \"%.*s\": looks converted to UTF-8 twice (\"\xC3\x83\xC2\xB1\" for "
            "\"\xC3\xB1\"); the game gets these bytes as they are",
            at.who, Width(c.name), c.name.data(), Width(typed), typed.data());
    } else if (text_set == TextSet::kNotGiven && HoldsUtf8(typed)) {
        Say(FindingKind::kWarning, at.file, at.line, c.name,
            "%s, %.*s \"%.*s\": holds UTF-8 sequences, and the game stores 8-bit text; it gets "
            "%zu bytes, each read as a character of its own",
            at.who, Width(c.name), c.name.data(), Width(typed), typed.data(),
            std::min(typed.size(), room));
    }
}

void CheckField(const Place& at, const Column& c, std::string_view typed, int team) {
    switch (c.kind) {
        case ColumnKind::kText:
            CheckText(at, c, typed);
            return;
        case ColumnKind::kFactor:
        case ColumnKind::kThirds:
            CheckReal(at, c, typed);
            return;
        case ColumnKind::kTeamWord:
        case ColumnKind::kNotStored:
            return;
        default:
            CheckInteger(at, c, typed, team);
            return;
    }
}

// A line split as the loader splits it, and its fields' texts.
LineFields line_fields;
std::string_view field_texts[kPlayerFields];
static_assert(kPlayerFields >= kTeamFields);

// Keeps the texts of the first fields of the line just split, up to
// wanted; the count kept.  piece is the line with its line end when it has
// one: the last field of a line that ends keeps the line end and the quote
// before it, which no conversion reads, so its text is shown without them.
int TakeFields(std::string_view piece, int wanted) {
    int count = std::min(line_fields.count, wanted);
    FieldWalk walk = {&line_fields, 0};
    for (int k = 0; k < count; ++k) {
        field_texts[k] = FieldText(SeekField(&walk, k));
    }
    std::string_view text = LineText(piece);
    if (count > 0 && count == line_fields.count && !text.empty() && text.back() == '\n' &&
        !field_texts[count - 1].empty() && field_texts[count - 1].back() == '"') {
        field_texts[count - 1].remove_suffix(1);
    }
    return count;
}

constexpr const Column& kExportFlagColumn = *FindPlayerColumn("export_flag");
constexpr const Column& kTeamColumn = *FindPlayerColumn("team");
constexpr const Column& kIdColumn = *FindPlayerColumn("player_id");
constexpr const Column& kFirstNameColumn = *FindPlayerColumn("first_name");
constexpr const Column& kLastNameColumn = *FindPlayerColumn("last_name");
constexpr const Column& kFirstSlotColumn = *FindTeamColumn("slot_0");

// The players placed on each team so far, as the loader places them.
int placed[kTeamCount];

// Whether a line of the wrong field count was said to stop before.
bool field_counts_said = false;

// A line that the exporter loads although it splits it into another number
// of fields than its file's: its values after the first place where a field
// is missing or one too many land in other columns, or are read as 0.
void CheckFieldCount(const Place& at, int wanted) {
    if (field_counts_said || line_fields.count == wanted) {
        return;
    }
    Say(FindingKind::kStop, at.file, at.line, {},
        "%s: the exporter splits the line into %d fields, not %d, and loads it all the same, "
        "so its values from there on land in other columns or are read as 0",
        at.who, line_fields.count, wanted);
}

void CheckPlayerLine(std::string_view piece, int64_t line) {
    // Most lines of a large file are not exported: the export flag and the
    // team word decide first, from the split alone.
    SplitLine(LineText(piece), &line_fields);
    if (line_fields.count <= kExportFlagColumn.number ||
        ConvertInteger(FieldText(SeekFieldFromEnd(line_fields, kExportFlagColumn.number))) == 0) {
        return;
    }
    int t = FindTeamIndex(
        ConvertWord(FieldText(GetField(line_fields, kTeamColumn.number))).substr(0, kTeamWordMax));
    if (t < 0) {
        return;
    }
    int count = TakeFields(piece, kPlayerFields);
    Place at = {InputFile::kPlayers, line, {}};
    std::string_view first = field_texts[kFirstNameColumn.number];
    std::string_view last = field_texts[kLastNameColumn.number];
    std::string_view id = field_texts[kIdColumn.number];
    std::snprintf(at.who, sizeof at.who, "%.*s %.*s (ID %.*s)", Width(first), first.data(),
                  Width(last), last.data(), Width(id), id.data());
    if (placed[t] >= kTeamPlayerCapacity) {
        Say(FindingKind::kStop, at.file, at.line, "team",
            "%s is left out: team %.*s is full with %d players (team)", at.who,
            Width(TeamAbbreviations[static_cast<size_t>(t)]),
            TeamAbbreviations[static_cast<size_t>(t)].data(), kTeamPlayerCapacity);
        return;
    }
    CheckFieldCount(at, kPlayerFields);
    int index = placed[t]++;
    current_record =
        database.team_player_lines[t][index] == line ? &database.team_players[t][index] : nullptr;
    for (int k = 0; k < count; ++k) {
        CheckField(at, kPlayerColumns[static_cast<size_t>(k)], field_texts[k], t);
    }
}

void CheckTeamLine(std::string_view piece, int64_t line) {
    int t = 0;
    while (t < kTeamCount && !(IsTeamLoaded(t) && database.team_lines[t] == line)) {
        ++t;
    }
    if (t == kTeamCount) {
        return;
    }
    SplitLine(LineText(piece), &line_fields);
    int count = TakeFields(piece, kTeamFields);
    Place at = {InputFile::kTeams, line, {}};
    std::snprintf(at.who, sizeof at.who, "team %s", database.teams[t].abbreviation);
    CheckFieldCount(at, kTeamFields);
    for (int k = 0; k < count; ++k) {
        CheckField(at, kTeamColumns[static_cast<size_t>(k)], field_texts[k], -1);
    }
}

TextInput reread;

// Every line of the input, numbered as the loader numbers them.
template <typename CheckLine>
void ForEachLine(const CheckedInput& input, CheckLine check) {
    if (!OpenCheckedInput(reread, input)) {
        return;
    }
    int64_t line = 1;
    std::string_view piece;
    while (ReadTextLine(reread, &piece) == ReadStatus::kLine) {
        check(piece, line);
        line += !piece.empty() && piece.back() == '\n';
    }
    CloseTextInput(reread);
}

// Where a player with this ID is, for a roster slot that names him.
void DescribeHolder(int32_t id, char* out, size_t capacity) {
    for (int t = 0; t < kTeamCount; ++t) {
        for (int i = 0; i < database.team_player_count[t]; ++i) {
            const PlayerRecord& r = database.team_players[t][i];
            if (r.id == id) {
                std::snprintf(out, capacity, "%s %s (ID %d), who is exported on %s (%s:%lld)",
                              r.first_name, r.last_name, r.id,
                              TeamAbbreviations[static_cast<size_t>(t)].data(), kPlayerInputName,
                              static_cast<long long>(
                                  line_map != nullptr ? line_map(InputFile::kPlayers,
                                                                 database.team_player_lines[t][i])
                                                      : database.team_player_lines[t][i]));
                return;
            }
        }
    }
    for (int i = 0; i < database.unassigned_count; ++i) {
        const PlayerRecord& r = database.unassigned_players[i];
        if (r.id == id) {
            int64_t line = database.unassigned_lines[i];
            std::snprintf(
                out, capacity, "%s %s (ID %d), a free agent whose team matches none (%s:%lld)",
                r.first_name, r.last_name, r.id, kPlayerInputName,
                static_cast<long long>(line_map != nullptr ? line_map(InputFile::kPlayers, line)
                                                           : line));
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

void CheckRosters() {
    for (int t = 0; t < kTeamCount; ++t) {
        const char* name = TeamAbbreviations[static_cast<size_t>(t)].data();
        if (!IsTeamLoaded(t)) {
            if (database.team_player_count[t] > 0) {
                Say(FindingKind::kStop, InputFile::kPlayers, database.team_player_lines[t][0],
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
            Say(FindingKind::kStop, InputFile::kTeams, database.team_lines[t], "team",
                "team %s has a line and no player in player.csv (team)", team.abbreviation);
        }
        for (int s = 0; s < kRosterSlots; ++s) {
            int32_t id = team.roster[s];
            if (id == 0 || IsOnTeam(t, id)) {
                continue;
            }
            char holder[160];
            DescribeHolder(id, holder, sizeof holder);
            std::string_view column =
                kTeamColumns[static_cast<size_t>(kFirstSlotColumn.number + s)].name;
            Say(FindingKind::kStop, InputFile::kTeams, database.team_lines[t], column,
                "team %s, %.*s \"%d\": not a player exported on %s: %s", team.abbreviation,
                Width(column), column.data(), id, team.abbreviation, holder);
        }
    }
}

}  // namespace

long long RunEditorChecks(const CheckedInput& players, const CheckedInput& teams, LineMapFn map,
                          TextSet set, bool counts_said) {
    stop_count = 0;
    field_counts_said = counts_said;
    text_set = set;
    line_map = map;
    for (int t = 0; t < kTeamCount; ++t) {
        placed[t] = 0;
        team_pitchers[t] = 0;
        for (int i = 0; i < database.team_player_count[t]; ++i) {
            team_pitchers[t] += database.team_players[t][i].position == 0;
        }
    }
    ForEachLine(players, CheckPlayerLine);
    CheckRosters();
    ForEachLine(teams, CheckTeamLine);
    line_map = nullptr;
    return stop_count;
}

}  // namespace tarnwick::inspect
