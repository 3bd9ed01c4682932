// The comparison of two sets of data files, field by field through the
// field tables, each change said as diff says it.
#include "datafiles/changes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "base/messages.h"
#include "columns.h"
#include "datafiles/data_files.h"
#include "export.h"
#include "platform.h"

namespace tarnwick::inspect {

namespace {

// The columns whose stored bytes the comparison reads directly.
constexpr const Column& kFirstNameColumn = *FindPlayerColumn("first_name");
constexpr const Column& kLastNameColumn = *FindPlayerColumn("last_name");
constexpr const Column& kTeamColumn = *FindPlayerColumn("team");

int TeamOf(const uint8_t* bytes) {
    return static_cast<int8_t>(bytes[kTeamColumn.offset]);
}

bool LoadPlayers(const char* path, DataFileSet* set) {
    // The reader is large; one for the load.
    auto reader = std::make_unique_for_overwrite<PlayerFileReader>();
    if (!OpenPlayerFile(*reader, path)) {
        return false;
    }
    if (reader->records > kExportRecordCapacity) {
        Report(InspectMessage::kTooManyRecords, path, static_cast<long long>(reader->records),
               kExportRecordCapacity);
        ClosePlayerFile(*reader);
        return false;
    }
    bool good = true;
    bool failed = false;
    const uint8_t* bytes;
    while (ReadPlayerBytes(*reader, &bytes, &failed)) {
        if (!CheckPlayerTexts(*reader, bytes)) {
            good = false;
        }
        std::memcpy(set->players[set->player_count++], bytes, kPlayerRecordSize);
    }
    ClosePlayerFile(*reader);
    return good && !failed;
}

// What the comparison says its changes with: the sides' folder names, the
// set the texts are in and where the changes go.
struct Comparison {
    const char* old_name;
    const char* new_name;
    const Charset* text_set;
    Changes* changes;
};

// A value as the comparison shows it: in UTF-8 when the texts are in an
// 8-bit set.  Escaping leaves the bytes from 0x80 as they are, so the
// escaped text converts as the stored one would.
std::string Shown(const Comparison& c, const char* text) {
    if (c.text_set == nullptr) {
        return text;
    }
    char utf8[3 * (kValueCapacity + kPlayerLabelCapacity) + 1];
    Conversion converted = ConvertToUtf8(*c.text_set, text, std::strlen(text), utf8, sizeof utf8);
    return converted.status == ConvertStatus::kDone ? std::string(utf8, converted.length)
                                                    : std::string(text);
}

// The subject of the changes of one record: its label and what names it.
struct Subject {
    bool team;
    int team_index;
    int32_t id;
    std::string label;
    std::string name;
    int new_record;  // the player's record in the new set, -1 for none
};

void AddChange(const Comparison& c, const Subject& s, ChangeKind kind, std::string column,
               std::string old_value, std::string new_value, std::string note, bool stored,
               bool roster, std::string line) {
    c.changes->list.push_back({kind, s.team, s.team_index, s.id, s.label, s.name, std::move(column),
                               std::move(old_value), std::move(new_value), std::move(note), stored,
                               roster, std::move(line), s.new_record});
}

// A change of the form "LABEL: COLUMN: OLD -> NEW NOTE".
void AddValueChange(const Comparison& c, const Subject& s, std::string column,
                    std::string old_value, std::string new_value, std::string note, bool stored,
                    bool roster) {
    std::string line =
        s.label + ": " + column + ": " + old_value + " -> " + new_value + note + "\n";
    AddChange(c, s, ChangeKind::kField, std::move(column), std::move(old_value),
              std::move(new_value), std::move(note), stored, roster, std::move(line));
}

// One side of a comparison: a record's file bytes and the same record decoded.
struct Side {
    const uint8_t* bytes;
    const void* record;
};

// The change of a field by its member name and stored values.
void AddStoredChange(const Comparison& c, const Subject& s, const FieldLayout& field,
                     const Side& old_side, const Side& new_side) {
    char old_value[kValueCapacity];
    char new_value[kValueCapacity];
    FormatFieldValue(field, old_side.bytes, old_value, sizeof old_value);
    FormatFieldValue(field, new_side.bytes, new_value, sizeof new_value);
    AddValueChange(c, s, field.name, Shown(c, old_value), Shown(c, new_value), "", true, false);
}

// True when the field's bytes repeat those where its column starts, as the
// column's rule stores them (position_copy beside position).
bool RepeatsColumnStart(const FieldLayout& field, const Column& column, const uint8_t* bytes) {
    int shift = field.record_offset - column.offset;
    return std::memcmp(bytes + field.offset, bytes + field.offset - shift,
                       static_cast<size_t>(field.width)) == 0;
}

// The changes of a changed field that a column fills: by the column's name
// and the values as typed, with the stored ones as well where the typed ones
// read the same (an odd stamina) or a text keeps bytes after its NUL.  A
// field its column fills as a copy of the field before it is left to that
// field while it is a copy on both sides.
void CompareColumns(const Comparison& c, const Subject& s, const FieldLayout& field,
                    const Column* columns, const Side& old_side, const Side& new_side) {
    const Column& first = columns[field.columns[0]];
    if (first.offset != field.record_offset) {
        if (!RepeatsColumnStart(field, first, old_side.bytes) ||
            !RepeatsColumnStart(field, first, new_side.bytes)) {
            AddStoredChange(c, s, field, old_side, new_side);
        }
        return;
    }
    char old_typed[kValueCapacity];
    char new_typed[kValueCapacity];
    char old_value[kValueCapacity];
    char new_value[kValueCapacity];
    FormatFieldValue(field, old_side.bytes, old_value, sizeof old_value);
    FormatFieldValue(field, new_side.bytes, new_value, sizeof new_value);
    for (int index : field.columns) {
        if (index < 0) {
            continue;
        }
        const Column& column = columns[index];
        FormatColumnValue(column, old_side.record, old_typed, sizeof old_typed);
        FormatColumnValue(column, new_side.record, new_typed, sizeof new_typed);
        bool typed_differ = std::strcmp(old_typed, new_typed) != 0;
        // A text reads as its stored value unless it keeps bytes the column
        // does not show.
        bool text_hides =
            column.kind == ColumnKind::kText &&
            (std::strcmp(old_typed, old_value) != 0 || std::strcmp(new_typed, new_value) != 0);
        if (!typed_differ && field.columns[1] >= 0) {
            continue;  // the other half of the nibble byte changed
        }
        std::string note;
        if (!typed_differ || text_hides) {
            note = std::string(" (stored ") + field.name + " " + Shown(c, old_value) + " -> " +
                   Shown(c, new_value) + ")";
        }
        AddValueChange(c, s, std::string(column.name), Shown(c, old_typed), Shown(c, new_typed),
                       std::move(note), false, column.role == ColumnRole::kRosterSlot);
    }
}

// The changes of every changed input column, or changed field that no
// column holds.
void CompareFields(const Comparison& c, const Subject& s, const FieldLayout* table, int count,
                   const Column* columns, const Side& old_side, const Side& new_side) {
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
            char old_byte[4];
            char new_byte[4];
            std::snprintf(old_byte, sizeof old_byte, "%02X", old_bytes[first]);
            std::snprintf(new_byte, sizeof new_byte, "%02X", new_bytes[first]);
            char line[512];
            std::snprintf(line, sizeof line,
                          "%s: %s: %d byte%s differ%s, the first at +%d: %s -> %s\n",
                          s.label.c_str(), field.name, changed, changed == 1 ? "" : "s",
                          changed == 1 ? "s" : "", first - field.offset, old_byte, new_byte);
            AddChange(c, s, ChangeKind::kField, field.name, old_byte, new_byte, "", true, false,
                      line);
            continue;
        }
        if (field.columns[0] < 0) {
            AddStoredChange(c, s, field, old_side, new_side);
            continue;
        }
        CompareColumns(c, s, field, columns, old_side, new_side);
    }
}

Subject PlayerSubject(const Comparison& c, const uint8_t* bytes, int new_record) {
    char name[kPlayerLabelCapacity];
    NamePlayer(bytes, name, sizeof name);
    std::string shown = Shown(c, name);
    int32_t id = GetInt32(bytes);
    return {false, TeamOf(bytes), id, "player " + std::to_string(id) + " (" + shown + ")",
            shown, new_record};
}

void AddPlayerPresence(const Comparison& c, const uint8_t* bytes, ChangeKind kind, int new_record) {
    Subject s = PlayerSubject(c, bytes, new_record);
    std::string line = s.label + (kind == ChangeKind::kAdded ? ": added" : ": removed") +
                       " (team " + TeamName(TeamOf(bytes)) + ")\n";
    AddChange(c, s, kind, "", "", "", "", false, false, std::move(line));
}

// Pairs the records by ID; the changes of the pairs, the removed ones in
// old order, the added ones in new order, and whether the pairs keep their
// order.
void ComparePlayers(const Comparison& c, const DataFileSet& old_set, const DataFileSet& new_set) {
    auto partner = std::make_unique<int[]>(kExportRecordCapacity);
    auto taken = std::make_unique<bool[]>(kExportRecordCapacity);
    for (int i = 0; i < old_set.player_count; ++i) {
        int32_t id = GetInt32(old_set.players[i]);
        partner[i] = -1;
        for (int j = 0; j < new_set.player_count; ++j) {
            if (!taken[j] && GetInt32(new_set.players[j]) == id) {
                partner[i] = j;
                taken[j] = true;
                break;
            }
        }
    }
    auto old_record = std::make_unique<PlayerRecord>();
    auto new_record = std::make_unique<PlayerRecord>();
    for (int i = 0; i < old_set.player_count; ++i) {
        const uint8_t* old_bytes = old_set.players[i];
        if (partner[i] < 0) {
            AddPlayerPresence(c, old_bytes, ChangeKind::kRemoved, -1);
            continue;
        }
        const uint8_t* new_bytes = new_set.players[partner[i]];
        if (std::memcmp(old_bytes, new_bytes, kPlayerRecordSize) == 0) {
            continue;
        }
        DecodePlayerRecord(old_bytes, old_record.get());
        DecodePlayerRecord(new_bytes, new_record.get());
        CompareFields(c, PlayerSubject(c, old_bytes, partner[i]), kPlayerFieldTable,
                      kPlayerFieldCount, kPlayerColumns.data(), {old_bytes, old_record.get()},
                      {new_bytes, new_record.get()});
    }
    for (int j = 0; j < new_set.player_count; ++j) {
        if (!taken[j]) {
            AddPlayerPresence(c, new_set.players[j], ChangeKind::kAdded, j);
        }
    }
    int previous = -1;
    for (int i = 0; i < old_set.player_count; ++i) {
        if (partner[i] < 0) {
            continue;
        }
        if (partner[i] < previous) {
            Subject s = {false, -1, 0, kPlayerDataFileName, kPlayerDataFileName, -1};
            AddChange(
                c, s, ChangeKind::kPlayerOrder, "", "", "", "", false, false,
                std::string(kPlayerDataFileName) + ": the players are in a different order\n");
            break;
        }
        previous = partner[i];
    }
}

void CompareTeams(const Comparison& c, const DataFileSet& old_set, const DataFileSet& new_set) {
    auto old_record = std::make_unique<TeamRecord>();
    auto new_record = std::make_unique<TeamRecord>();
    for (int t = 0; t < kTeamCount; ++t) {
        std::string abbreviation(TeamAbbreviations[t]);
        Subject s = {true, t, 0, "team " + abbreviation, abbreviation, -1};
        if (old_set.has_team[t] != new_set.has_team[t]) {
            bool removed = old_set.has_team[t];
            std::string line = s.label + (removed ? ": removed" : ": added") + " (no " +
                               abbreviation + ".DAT in " + (removed ? c.new_name : c.old_name) +
                               ")\n";
            AddChange(c, s, removed ? ChangeKind::kRemoved : ChangeKind::kAdded, "", "", "", "",
                      false, false, std::move(line));
            continue;
        }
        if (!old_set.has_team[t] ||
            std::memcmp(old_set.teams[t], new_set.teams[t], kTeamFileSize) == 0) {
            continue;
        }
        DecodeTeamFile(old_set.teams[t], old_record.get());
        DecodeTeamFile(new_set.teams[t], new_record.get());
        CompareFields(c, s, kTeamFieldTable, kTeamFieldCount, kTeamColumns.data(),
                      {old_set.teams[t], old_record.get()}, {new_set.teams[t], new_record.get()});
    }
}

}  // namespace

void NamePlayer(const uint8_t* bytes, char* out, size_t capacity) {
    char first[kValueCapacity];
    char last[kValueCapacity];
    FormatPlainText(bytes + kFirstNameColumn.offset, static_cast<size_t>(kFirstNameColumn.width),
                    first, sizeof first);
    FormatPlainText(bytes + kLastNameColumn.offset, static_cast<size_t>(kLastNameColumn.width),
                    last, sizeof last);
    std::snprintf(out, capacity, "%s %s", first, last);
}

const char* TeamName(int t) {
    return IsTeamIndex(t) ? TeamAbbreviations[t].data() : "none";
}

bool LoadSetPlayers(const char* dir, bool players_required, DataFileSet* set) {
    set->player_count = 0;
    char path[kPathMax];
    JoinPath(dir, kPlayerDataFileName, path);
    set->has_players = players_required || PathExists(path);
    return !set->has_players || LoadPlayers(path, set);
}

bool LoadSetTeam(const char* dir, int t, DataFileSet* set) {
    char path[kPathMax];
    set->has_team[t] = FindTeamFile(dir, t, path);
    return !set->has_team[t] || CheckTeamFile(path, set->teams[t]);
}

bool LoadDataFileSet(const char* dir, bool players_required, DataFileSet* set) {
    bool good = LoadSetPlayers(dir, players_required, set);
    for (int t = 0; t < kTeamCount; ++t) {
        good = LoadSetTeam(dir, t, set) && good;
    }
    return good;
}

void EncodeLoadedLeague(DataFileSet* set) {
    set->has_players = true;
    set->player_count = 0;
    for (int t = 0; t < kTeamCount; ++t) {
        for (int i = 0; i < database.team_player_count[t]; ++i) {
            EncodePlayerRecord(database.team_players[t][i], set->players[set->player_count++]);
        }
        set->has_team[t] = IsTeamLoaded(t);
        if (set->has_team[t]) {
            EncodeTeamFile(database.teams[t], set->teams[t]);
        }
    }
}

bool IsEmptySet(const DataFileSet& set) {
    for (bool has : set.has_team) {
        if (has) {
            return false;
        }
    }
    return !set.has_players;
}

void CompareDataFileSets(const DataFileSet& old_set, const DataFileSet& new_set,
                         const char* old_name, const char* new_name, const Charset* text_set,
                         Changes* changes) {
    Comparison c = {old_name, new_name, text_set, changes};
    ComparePlayers(c, old_set, new_set);
    CompareTeams(c, old_set, new_set);
}

namespace {

// The most columns the account names before it counts the rest.
constexpr size_t kAccountColumnCapacity = 8;

void AddName(std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names) {
        if (n == name) {
            return;
        }
    }
    names.push_back(name);
}

// "a, b, c and 2 more": names joined, the ones after the first few counted.
std::string JoinNames(const std::vector<std::string>& names) {
    std::string text;
    size_t shown = std::min(names.size(), kAccountColumnCapacity);
    for (size_t k = 0; k < shown; ++k) {
        text += (k == 0 ? "" : ", ") + names[k];
    }
    if (names.size() > shown) {
        text += " and " + std::to_string(names.size() - shown) + " more";
    }
    return text;
}

std::string Count(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string FormatAccount(const Changes& changes) {
    // Players by ID in the order their changes come; a player's changes
    // come together.
    size_t changed_players = 0;
    size_t changed_fields = 0;
    size_t added = 0;
    size_t removed = 0;
    bool reordered = false;
    std::vector<std::string> columns;
    // Per team: whether its fields, its roster changed, or its file came or went.
    struct TeamChange {
        bool fields;
        bool roster;
        bool added;
        bool removed;
    };
    std::array<TeamChange, kTeamCount> teams{};
    const Change* last = nullptr;
    for (const Change& change : changes.list) {
        if (change.kind == ChangeKind::kPlayerOrder) {
            reordered = true;
            continue;
        }
        TeamChange* team = change.team ? &teams[static_cast<size_t>(change.team_index)] : nullptr;
        if (change.kind != ChangeKind::kField) {
            bool is_added = change.kind == ChangeKind::kAdded;
            if (team != nullptr) {
                (is_added ? team->added : team->removed) = true;
            } else {
                ++(is_added ? added : removed);
            }
            continue;
        }
        if (team != nullptr) {
            (change.roster ? team->roster : team->fields) = true;
            continue;
        }
        if (last == nullptr || last->team || last->label != change.label) {
            ++changed_players;
        }
        last = &change;
        ++changed_fields;
        AddName(columns, change.column);
    }
    if (changes.list.empty()) {
        return "build: no change to the data files in the folder\n";
    }
    std::string text;
    if (changed_players + added + removed > 0 || reordered) {
        text = "build: changes to the data files in the folder: " +
               Count(changed_players, "player changed", "players changed");
        if (changed_players > 0) {
            text +=
                " (" + Count(changed_fields, "field", "fields") + ": " + JoinNames(columns) + ")";
        }
        text += ", " + std::to_string(added) + " added, " + std::to_string(removed) + " removed";
        if (reordered) {
            text += ", in a different order";
        }
        text += "\n";
    }
    std::vector<std::string> team_names;
    for (int t = 0; t < kTeamCount; ++t) {
        const TeamChange& team = teams[static_cast<size_t>(t)];
        std::string what = team.added                   ? "new file"
                           : team.removed               ? "file removed"
                           : team.fields && team.roster ? "fields, roster"
                           : team.fields                ? "fields"
                           : team.roster                ? "roster"
                                                        : "";
        if (!what.empty()) {
            team_names.push_back(std::string(TeamAbbreviations[static_cast<size_t>(t)]) + " (" +
                                 what + ")");
        }
    }
    if (!team_names.empty()) {
        std::string joined;
        for (size_t k = 0; k < team_names.size(); ++k) {
            joined += (k == 0 ? "" : ", ") + team_names[k];
        }
        text += "build: teams changed: " + joined + "\n";
    }
    return text;
}

namespace {

// A typed value's text: a text column's without its quotes.
std::string_view Unquoted(std::string_view typed) {
    if (typed.size() >= 2 && typed.front() == '"' && typed.back() == '"') {
        return typed.substr(1, typed.size() - 2);
    }
    return typed;
}

bool IsDigits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// A decimal number: a sign, digits, and a point with digits after it.
bool IsNumberText(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    size_t point = text.find('.');
    if (point == std::string_view::npos) {
        return IsDigits(text);
    }
    return (point == 0 || IsDigits(text.substr(0, point))) && IsDigits(text.substr(point + 1));
}

bool IsSerialDay(std::string_view text) {
    if (!IsDigits(text) || text.front() == '0' || text.size() > 6) {
        return false;
    }
    long day = std::strtol(std::string(text).c_str(), nullptr, 10);
    return day >= kFirstSerialDay && day <= kLastSerialDay;
}

// The digits with their leading zeros taken away, "0" for zeros alone.
std::string_view WithoutLeadingZeros(std::string_view digits) {
    size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? digits.substr(digits.size() - 1)
                                           : digits.substr(first);
}

bool LostDecimals(std::string_view old_text, std::string_view new_text) {
    if (!IsNumberText(old_text) || old_text.find('.') == std::string_view::npos ||
        !IsNumberText(new_text) || new_text.find('.') != std::string_view::npos) {
        return false;
    }
    double old_value = std::strtod(std::string(old_text).c_str(), nullptr);
    double new_value = std::strtod(std::string(new_text).c_str(), nullptr);
    return new_value == std::round(old_value);
}

}  // namespace

std::vector<SpoiledValue> FindSpoiledValues(const Changes& changes) {
    std::vector<SpoiledValue> spoiled;
    for (const Change& change : changes.list) {
        if (change.kind != ChangeKind::kField || change.stored) {
            continue;
        }
        const Column* column =
            change.team ? FindTeamColumn(change.column) : FindPlayerColumn(change.column);
        if (column == nullptr) {
            continue;
        }
        std::string_view old_text = Unquoted(change.old_value);
        std::string_view new_text = Unquoted(change.new_value);
        if (column->kind == ColumnKind::kText) {
            if (!old_text.empty() && !IsNumberText(old_text) && IsSerialDay(new_text)) {
                spoiled.push_back({SpoilKind::kDate, &change});
            } else if (old_text.size() > 1 && old_text.front() == '0' && IsDigits(old_text) &&
                       new_text == WithoutLeadingZeros(old_text)) {
                spoiled.push_back({SpoilKind::kLeadingZeros, &change});
            }
        } else if (IsRealColumn(*column) && LostDecimals(old_text, new_text)) {
            spoiled.push_back({SpoilKind::kDecimals, &change});
        }
    }
    return spoiled;
}

}  // namespace tarnwick::inspect
