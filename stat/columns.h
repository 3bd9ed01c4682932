// The columns of the two input files, player.csv and team.csv: for each one
// its number, its stable name, where its value goes in the record, how its
// text is converted and what it is to the checks (a rating, an ID, a roster
// slot); the values each kind stores as they are, the ratings' range, the
// rule a user is shown; and the header row that their names make.
//
// The loaders convert a field through these tables, the checks and the
// editor read the ratings and the ranges from them and the inspector reads
// records back through them, so a column's place and rule are written here
// and nowhere else.  Offsets are those of the in-memory records; the player
// data file has the same layout, the team data file packs its roster
// differently (TeamFileOffset).  The checks at the end of this file hold
// every entry to the record layout when compiling.
#ifndef TARNWICK_COLUMNS_H
#define TARNWICK_COLUMNS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "player_record.h"
#include "team_record.h"

namespace tarnwick {

enum class ColumnKind : uint8_t {
    kText,          // text of the field's width (NUL included)
    kInt32,         // integer, low 32 bits
    kInt16,         // integer, low 16 bits
    kInt8,          // integer, low 8 bits, read back signed
    kUint8,         // integer, low 8 bits, read back unsigned
    kNibbleLow,     // low 4 bits into the low half of a byte
    kNibbleHigh,    // low 4 bits into the high half of a byte
    kFactor,        // real, 0.5 to 1.5 else 0.6
    kThirds,        // real, times 3 plus 0.5, truncated: thirds of an inning
    kStamina,       // integer times 10, at least 400, else 500
    kPosition,      // integer minus one, low 8 bits, into both bytes of its width
    kDerivingStat,  // as kInt16, and then the derived batting statistic
    kTeamWord,      // word, up to 15 characters, looked up; the team's index is stored
    kExportFlag,    // integer, not stored, 0 drops the line
    kNotStored,     // ignored
};

// What a column is to the checks beyond its kind.
enum class ColumnRole : uint8_t {
    kPlain,       // its kind says all
    kRating,      // a rating: the player checks hold it to kRatingRange, else store kRepairedRating
    kPlayerId,    // the player's ID, unique per player
    kRosterSlot,  // a roster slot: a player's ID, or 0 for an empty slot
};

struct Column {
    int number;             // 0-based column of the input line
    std::string_view name;  // stable snake_case name, seen in messages and header rows
    int offset;             // where the value goes in the record; -1 when not stored
    int width;              // bytes at offset; 0 when not stored
    ColumnKind kind;        // how the field's text becomes the bytes at offset
    ColumnRole role = ColumnRole::kPlain;  // what the checks make of the value
};

namespace column_layout {

// Element k of a record's statistics arrays.
constexpr int BattingStat(int k) {
    return static_cast<int>(offsetof(PlayerRecord, batting_stats) + sizeof(int16_t) * k);
}
constexpr int PitchingStat(int k) {
    return static_cast<int>(offsetof(PlayerRecord, pitching_stats) + sizeof(int16_t) * k);
}
constexpr int PitchKind(int k) {
    return static_cast<int>(offsetof(PlayerRecord, pitch_kind) + k);
}
constexpr int PitchRating(int k) {
    return static_cast<int>(offsetof(PlayerRecord, pitch_rating) + k);
}
constexpr int Nibbles(int k) {
    return static_cast<int>(offsetof(PlayerRecord, nibbles) + k);
}
constexpr int SkinColor(int k) {
    return static_cast<int>(offsetof(PlayerRecord, skin_color) + k);
}
constexpr int TeamAttribute(int k) {
    return static_cast<int>(offsetof(TeamRecord, attributes) + k);
}
constexpr int RosterSlot(int k) {
    return static_cast<int>(offsetof(TeamRecord, roster) + sizeof(int32_t) * k);
}

}  // namespace column_layout

// The derived batting statistic, batting_stats[2]: no column holds it; the
// batting_stat_5 column (kDerivingStat) stores it once batting_stat_2 to _4
// are stored.
inline constexpr int kDerivedStatOffset = column_layout::BattingStat(2);
inline constexpr int kDerivedStatWidth = 2;

inline constexpr std::array<Column, 63> kPlayerColumns = [] {
    using K = ColumnKind;
    using R = ColumnRole;
    using namespace column_layout;
    constexpr int kNone = -1;
    return std::array<Column, 63>{{
        {0, "last_name", offsetof(PlayerRecord, last_name), sizeof(PlayerRecord::last_name),
         K::kText},
        {1, "first_name", offsetof(PlayerRecord, first_name), sizeof(PlayerRecord::first_name),
         K::kText},
        {2, "specific_name", offsetof(PlayerRecord, specific_name),
         sizeof(PlayerRecord::specific_name), K::kText},
        {3, "extra_name", offsetof(PlayerRecord, extra_name), sizeof(PlayerRecord::extra_name),
         K::kText},
        {4, "player_id", offsetof(PlayerRecord, id), 4, K::kInt32, R::kPlayerId},
        {5, "team", offsetof(PlayerRecord, team_index), 1, K::kTeamWord},
        {6, "attribute_a", offsetof(PlayerRecord, attribute_a), 1, K::kInt8},
        {7, "attribute_b", offsetof(PlayerRecord, attribute_b), 1, K::kInt8},
        {8, "attribute_c", offsetof(PlayerRecord, attribute_c), 1, K::kInt8},
        {9, "attribute_d", offsetof(PlayerRecord, attribute_d), 1, K::kInt8},
        {10, "windup", offsetof(PlayerRecord, windup), 1, K::kInt8},
        {11, "delivery", offsetof(PlayerRecord, delivery), 1, K::kInt8},
        {12, "stretch", offsetof(PlayerRecord, stretch), 1, K::kInt8},
        {13, "position", offsetof(PlayerRecord, position), 2, K::kPosition},
        {14, "factor", offsetof(PlayerRecord, factor), 4, K::kFactor},
        // Eight 4-bit values, two to a byte, in an order of their own.
        {15, "nibble_1", Nibbles(0), 1, K::kNibbleLow},
        {16, "nibble_2", Nibbles(0), 1, K::kNibbleHigh},
        {17, "nibble_3", Nibbles(1), 1, K::kNibbleHigh},
        {18, "nibble_4", Nibbles(3), 1, K::kNibbleHigh},
        {19, "nibble_5", Nibbles(1), 1, K::kNibbleLow},
        {20, "nibble_6", Nibbles(2), 1, K::kNibbleLow},
        {21, "nibble_7", Nibbles(3), 1, K::kNibbleLow},
        {22, "nibble_8", Nibbles(2), 1, K::kNibbleHigh},
        {23, "batting", offsetof(PlayerRecord, batting), 1, K::kInt8, R::kRating},
        {24, "power", offsetof(PlayerRecord, power), 1, K::kInt8, R::kRating},
        {25, "speed", offsetof(PlayerRecord, speed), 1, K::kInt8, R::kRating},
        {26, "fielding", offsetof(PlayerRecord, fielding), 1, K::kInt8, R::kRating},
        {27, "arm", offsetof(PlayerRecord, arm), 1, K::kInt8, R::kRating},
        {28, "pitch_kind_1", PitchKind(0), 1, K::kInt8},
        {29, "pitch_kind_2", PitchKind(1), 1, K::kInt8},
        {30, "pitch_kind_3", PitchKind(2), 1, K::kInt8},
        {31, "pitch_kind_4", PitchKind(3), 1, K::kInt8},
        {32, "pitch_rating_1", PitchRating(0), 1, K::kInt8},
        {33, "pitch_rating_2", PitchRating(1), 1, K::kInt8},
        {34, "pitch_rating_3", PitchRating(2), 1, K::kInt8},
        {35, "pitch_rating_4", PitchRating(3), 1, K::kInt8},
        // The statistics go to the elements of their arrays in an order of
        // their own.
        {36, "batting_stat_1", BattingStat(10), 2, K::kInt16},
        {37, "batting_stat_2", BattingStat(1), 2, K::kInt16},
        {38, "batting_stat_3", BattingStat(3), 2, K::kInt16},
        {39, "batting_stat_4", BattingStat(4), 2, K::kInt16},
        {40, "batting_stat_5", BattingStat(5), 2, K::kDerivingStat},
        {41, "batting_stat_6", BattingStat(7), 2, K::kInt16},
        {42, "batting_stat_7", BattingStat(11), 2, K::kInt16},
        {43, "batting_stat_8", BattingStat(8), 2, K::kInt16},
        {44, "batting_stat_9", BattingStat(9), 2, K::kInt16},
        {45, "batting_stat_10", BattingStat(0), 2, K::kInt16},
        {46, "batting_stat_11", BattingStat(6), 2, K::kInt16},
        {47, "pitching_stat_1", PitchingStat(4), 2, K::kInt16},
        {48, "pitching_stat_2", PitchingStat(5), 2, K::kInt16},
        {49, "pitching_stat_3", PitchingStat(6), 2, K::kInt16},
        {50, "pitching_stat_4", PitchingStat(2), 2, K::kInt16},
        {51, "pitching_stat_5", PitchingStat(1), 2, K::kInt16},
        {52, "pitching_stat_6", PitchingStat(0), 2, K::kInt16},
        {53, "innings_pitched", PitchingStat(3), 2, K::kThirds},
        {54, "pitching_stat_7", PitchingStat(7), 2, K::kInt16},
        {55, "unused_55", kNone, 0, K::kNotStored},
        {56, "skin_red", SkinColor(0), 1, K::kUint8},
        {57, "skin_green", SkinColor(1), 1, K::kUint8},
        {58, "skin_blue", SkinColor(2), 1, K::kUint8},
        {59, "skin_alpha", SkinColor(3), 1, K::kUint8},
        {60, "unused_60", kNone, 0, K::kNotStored},
        {61, "export_flag", kNone, 0, K::kExportFlag},
        {62, "stamina", offsetof(PlayerRecord, stamina), 2, K::kStamina},
    }};
}();

inline constexpr std::array<Column, 38> kTeamColumns = [] {
    using K = ColumnKind;
    using namespace column_layout;
    std::array<Column, 38> columns{{
        {0, "team", offsetof(TeamRecord, abbreviation), sizeof(TeamRecord::abbreviation), K::kText},
        {1, "text_a", offsetof(TeamRecord, text_a), sizeof(TeamRecord::text_a), K::kText},
        {2, "text_b", offsetof(TeamRecord, text_b), sizeof(TeamRecord::text_b), K::kText},
        {3, "unused_3", -1, 0, K::kNotStored},
    }};
    constexpr std::string_view kAttributeNames[kTeamAttributes] = {
        "attribute_1", "attribute_2", "attribute_3", "attribute_4", "attribute_5",
        "attribute_6", "attribute_7", "attribute_8", "attribute_9"};
    for (int k = 0; k < kTeamAttributes; ++k) {
        columns[4 + k] = {4 + k, kAttributeNames[k], TeamAttribute(k), 1, K::kInt8};
    }
    constexpr std::string_view kSlotNames[kRosterSlots] = {
        "slot_0",  "slot_1",  "slot_2",  "slot_3",  "slot_4",  "slot_5",  "slot_6",
        "slot_7",  "slot_8",  "slot_9",  "slot_10", "slot_11", "slot_12", "slot_13",
        "slot_14", "slot_15", "slot_16", "slot_17", "slot_18", "slot_19", "slot_20",
        "slot_21", "slot_22", "slot_23", "slot_24"};
    for (int s = 0; s < kRosterSlots; ++s) {
        columns[13 + s] = {13 + s, kSlotNames[s], RosterSlot(s),
                           4,      K::kInt32,     ColumnRole::kRosterSlot};
    }
    return columns;
}();

// True for the columns whose text is a real number (factor, innings_pitched).
constexpr bool IsRealColumn(const Column& column) {
    return column.kind == ColumnKind::kFactor || column.kind == ColumnKind::kThirds;
}

// True when the column's value lands in the record at offset.
constexpr bool IsStoredColumn(const Column& column) {
    return column.offset >= 0;
}

// The values of an integer column that a kind stores as they are; a value
// outside is stored wrapped (or, for stamina below its floor, replaced).
struct StoredRange {
    int64_t lowest;   // least value kept as it is
    int64_t highest;  // greatest value kept as it is
};

// True for the kinds whose column text is an integer that lands in the
// record in a field of their own width.
constexpr bool HasStoredRange(ColumnKind kind) {
    switch (kind) {
        case ColumnKind::kInt32:
        case ColumnKind::kInt16:
        case ColumnKind::kDerivingStat:
        case ColumnKind::kInt8:
        case ColumnKind::kUint8:
        case ColumnKind::kNibbleLow:
        case ColumnKind::kNibbleHigh:
        case ColumnKind::kPosition:
        case ColumnKind::kStamina:
            return true;
        default:
            return false;
    }
}

// The kind's stored range; a kind without one (HasStoredRange) reads its
// integer in 32 bits.
constexpr StoredRange StoredRangeOf(ColumnKind kind) {
    constexpr int64_t kInt32Lowest = std::numeric_limits<int32_t>::min();
    constexpr int64_t kInt32Highest = std::numeric_limits<int32_t>::max();
    switch (kind) {
        case ColumnKind::kInt16:
        case ColumnKind::kDerivingStat:
            return {std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()};
        case ColumnKind::kInt8:
            return {std::numeric_limits<int8_t>::min(), std::numeric_limits<int8_t>::max()};
        case ColumnKind::kUint8:
            return {0, std::numeric_limits<uint8_t>::max()};
        case ColumnKind::kNibbleLow:
        case ColumnKind::kNibbleHigh:
            return {0, 15};
        case ColumnKind::kPosition:  // less one, into 8 bits
            return {std::numeric_limits<int8_t>::min() + 1, std::numeric_limits<int8_t>::max() + 1};
        case ColumnKind::kStamina:  // ten times, into 16 bits
            return {kInt32Lowest / 10, std::numeric_limits<int16_t>::max() / 10};
        default:
            return {kInt32Lowest, kInt32Highest};
    }
}

// The ratings' range: the player checks repair a rating outside it to
// kRepairedRating (and hold a pitcher's pitch ratings to it, unrepaired).
inline constexpr StoredRange kRatingRange = {50, 100};
inline constexpr int8_t kRepairedRating = 75;
static_assert(kRepairedRating >= kRatingRange.lowest && kRepairedRating <= kRatingRange.highest);
static_assert(kRatingRange.lowest >= StoredRangeOf(ColumnKind::kInt8).lowest &&
              kRatingRange.highest <= StoredRangeOf(ColumnKind::kInt8).highest);

constexpr bool HoldsRating(const Column& column) {
    return column.role == ColumnRole::kRating;
}

// True when the rating's value passes the player checks unrepaired.
constexpr bool IsRatingInRange(int64_t value) {
    return value >= kRatingRange.lowest && value <= kRatingRange.highest;
}

// The column of that name, or nullptr.
template <size_t N>
constexpr const Column* FindColumn(const std::array<Column, N>& columns, std::string_view name) {
    for (const Column& column : columns) {
        if (column.name == name) {
            return &column;
        }
    }
    return nullptr;
}
constexpr const Column* FindPlayerColumn(std::string_view name) {
    return FindColumn(kPlayerColumns, name);
}
constexpr const Column* FindTeamColumn(std::string_view name) {
    return FindColumn(kTeamColumns, name);
}

// The header row of a file with these columns: every name quoted, joined by
// commas, ended by LF, the way the inspector writes it before the records
// and normalize knows it again.  The length written (a NUL follows).
size_t FormatHeaderLine(const Column* columns, int count, char* out, size_t capacity);

// Room for the longer table's header row and its NUL.
inline constexpr size_t kHeaderLineCapacity = 1024;

// The length of the header row of a table.
template <size_t N>
constexpr size_t HeaderLineLength(const std::array<Column, N>& columns) {
    size_t length = 0;
    for (const Column& column : columns) {
        length += column.name.size() + 3;  // the quotes, and the comma or the LF
    }
    return length;
}
static_assert(HeaderLineLength(kPlayerColumns) < kHeaderLineCapacity);
static_assert(HeaderLineLength(kTeamColumns) < kHeaderLineCapacity);

// Where a team record's byte lies in the team data file, whose roster
// follows the attributes without the padding of the record.
constexpr int TeamFileOffset(int record_offset) {
    return FileOffsetOf(kTeamMembers, record_offset);
}

// The bytes a kind writes, when it fixes them.
constexpr int KindWidth(ColumnKind kind) {
    switch (kind) {
        case ColumnKind::kInt32:
        case ColumnKind::kFactor:
            return 4;
        case ColumnKind::kInt16:
        case ColumnKind::kThirds:
        case ColumnKind::kStamina:
        case ColumnKind::kDerivingStat:
        case ColumnKind::kPosition:
            return 2;
        case ColumnKind::kInt8:
        case ColumnKind::kUint8:
        case ColumnKind::kNibbleLow:
        case ColumnKind::kNibbleHigh:
        case ColumnKind::kTeamWord:
            return 1;
        case ColumnKind::kExportFlag:
        case ColumnKind::kNotStored:
            return 0;
        case ColumnKind::kText:
            break;
    }
    return -1;
}

// The rule a user is shown for the column: what its text must be and what
// the game gets of it, into out (always ended by a NUL).  The length.
size_t FormatColumnRule(const Column& column, char* out, size_t capacity);

// Room for any column's rule and its NUL.
inline constexpr size_t kColumnRuleCapacity = 160;

// Compile-time checks of a table against its record: the columns in order,
// each one's width that of its kind, a rating a byte and an ID or a roster
// slot 32 bits, inside the record and clear of every other column except
// the other half of its nibble byte.
template <size_t N>
constexpr bool IsWellFormed(const std::array<Column, N>& columns, int record_size) {
    for (size_t i = 0; i < N; ++i) {
        const Column& c = columns[i];
        if (c.number != static_cast<int>(i) || c.name.empty()) {
            return false;
        }
        int width = KindWidth(c.kind);
        if ((width >= 0 && c.width != width) || (c.kind == ColumnKind::kText && c.width < 1)) {
            return false;
        }
        if (IsStoredColumn(c) != (c.width > 0) || c.offset + c.width > record_size) {
            return false;
        }
        if ((c.role == ColumnRole::kRating && c.kind != ColumnKind::kInt8) ||
            ((c.role == ColumnRole::kPlayerId || c.role == ColumnRole::kRosterSlot) &&
             c.kind != ColumnKind::kInt32)) {
            return false;
        }
        for (size_t j = 0; j < i; ++j) {
            const Column& d = columns[j];
            bool overlap =
                IsStoredColumn(d) && c.offset < d.offset + d.width && d.offset < c.offset + c.width;
            bool nibble_pair =
                c.offset == d.offset &&
                ((c.kind == ColumnKind::kNibbleLow && d.kind == ColumnKind::kNibbleHigh) ||
                 (c.kind == ColumnKind::kNibbleHigh && d.kind == ColumnKind::kNibbleLow));
            if (IsStoredColumn(c) && overlap && !nibble_pair) {
                return false;
            }
        }
    }
    return true;
}
// The team table's roster slots are its roster's, one column a slot, in
// the roster's order.
constexpr bool HoldsRosterInOrder() {
    int slot = 0;
    for (const Column& c : kTeamColumns) {
        if (c.role == ColumnRole::kRosterSlot) {
            if (c.offset != column_layout::RosterSlot(slot)) {
                return false;
            }
            ++slot;
        }
    }
    return slot == kRosterSlots;
}
static_assert(HoldsRosterInOrder());
static_assert(IsWellFormed(kPlayerColumns, kPlayerRecordSize));
static_assert(IsWellFormed(kTeamColumns, static_cast<int>(sizeof(TeamRecord))));

// The kind of member a column's kind may fill, and the width of one of its
// elements there.
constexpr bool FitsMember(ColumnKind kind, MemberKind member, int element) {
    switch (kind) {
        case ColumnKind::kText:
            return member == MemberKind::kText;
        case ColumnKind::kFactor:
            return member == MemberKind::kFloat;
        case ColumnKind::kUint8:
        case ColumnKind::kNibbleLow:
        case ColumnKind::kNibbleHigh:
            return member == MemberKind::kUnsigned;
        case ColumnKind::kPosition:
        case ColumnKind::kInt8:
        case ColumnKind::kTeamWord:
            return member == MemberKind::kSigned && element == 1;
        case ColumnKind::kInt16:
        case ColumnKind::kThirds:
        case ColumnKind::kStamina:
        case ColumnKind::kDerivingStat:
            return member == MemberKind::kSigned && element == 2;
        case ColumnKind::kInt32:
            return member == MemberKind::kSigned && element == 4;
        case ColumnKind::kExportFlag:
        case ColumnKind::kNotStored:
            break;
    }
    return false;
}

// Compile-time check of a table against its record's members: each stored
// column fills whole elements of members of the kind it converts to (a text
// its member whole, a position its byte and the copy after it), never a
// reserved block or padding.
template <size_t N, size_t M>
constexpr bool FillsMembers(const std::array<Column, N>& columns,
                            const std::array<RecordMember, M>& members) {
    for (const Column& c : columns) {
        if (!IsStoredColumn(c)) {
            continue;
        }
        for (int at = c.offset; at < c.offset + c.width;) {
            int k = FindMemberAt(members, at);
            if (k < 0) {
                return false;
            }
            const RecordMember& m = members[k];
            if (!FitsMember(c.kind, m.kind, ElementWidth(m)) ||
                (at - m.record_offset) % ElementWidth(m) != 0) {
                return false;
            }
            if (c.kind == ColumnKind::kText && (at != m.record_offset || c.width != m.width)) {
                return false;
            }
            at += ElementWidth(m);
        }
    }
    return true;
}
static_assert(FillsMembers(kPlayerColumns, kPlayerMembers));
static_assert(FillsMembers(kTeamColumns, kTeamMembers));
static_assert(kPlayerMembers[FindMemberAt(kPlayerMembers, kDerivedStatOffset)].name ==
              "batting_stats");

}  // namespace tarnwick

#endif
