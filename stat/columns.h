// The columns of the two input files, player.csv and team.csv: for each one
// its number, its stable name and how its text is converted.  The names are
// the ones seen in header rows and messages.
#ifndef TARNWICK_COLUMNS_H
#define TARNWICK_COLUMNS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnwick {

enum class ColumnKind : uint8_t {
    kText,        // text of the field's width (NUL included)
    kInt32,       // integer, low 32 bits
    kInt16,       // integer, low 16 bits
    kInt8,        // integer, low 8 bits
    kNibbleLow,   // low 4 bits into the low half of a byte
    kNibbleHigh,  // low 4 bits into the high half of a byte
    kFactor,      // real, 0.5 to 1.5 else 0.6
    kThirds,      // real, times 3 plus 0.5, truncated: thirds of an inning
    kStamina,     // integer times 10, at least 400, else 500
    kTeamWord,    // word, up to 15 characters, looked up, not stored
    kExportFlag,  // integer, not stored, 0 drops the line
    kNotStored,   // ignored
};

struct Column {
    int number;             // 0-based column of the input line
    std::string_view name;  // stable snake_case name
    int offset;             // where the value goes in the record; -1 when not stored
    int width;              // bytes at offset; 0 when not stored
    ColumnKind kind;        // how the field's text is converted
};

inline constexpr std::array<Column, 63> kPlayerColumns = [] {
    using K = ColumnKind;
    constexpr std::string_view kNames[63] = {"last_name",       "first_name",
                                             "specific_name",   "extra_name",
                                             "player_id",       "team",
                                             "attribute_a",     "attribute_b",
                                             "attribute_c",     "attribute_d",
                                             "windup",          "delivery",
                                             "stretch",         "position",
                                             "factor",          "nibble_1",
                                             "nibble_2",        "nibble_3",
                                             "nibble_4",        "nibble_5",
                                             "nibble_6",        "nibble_7",
                                             "nibble_8",        "batting",
                                             "power",           "speed",
                                             "fielding",        "arm",
                                             "pitch_kind_1",    "pitch_kind_2",
                                             "pitch_kind_3",    "pitch_kind_4",
                                             "pitch_rating_1",  "pitch_rating_2",
                                             "pitch_rating_3",  "pitch_rating_4",
                                             "batting_stat_1",  "batting_stat_2",
                                             "batting_stat_3",  "batting_stat_4",
                                             "batting_stat_5",  "batting_stat_6",
                                             "batting_stat_7",  "batting_stat_8",
                                             "batting_stat_9",  "batting_stat_10",
                                             "batting_stat_11", "pitching_stat_1",
                                             "pitching_stat_2", "pitching_stat_3",
                                             "pitching_stat_4", "pitching_stat_5",
                                             "pitching_stat_6", "innings_pitched",
                                             "pitching_stat_7", "unused_55",
                                             "skin_red",        "skin_green",
                                             "skin_blue",       "skin_alpha",
                                             "unused_60",       "export_flag",
                                             "stamina"};
    std::array<Column, 63> columns{};
    for (int c = 0; c < 63; ++c) {
        K kind = c <= 3    ? K::kText
                 : c == 4  ? K::kInt32
                 : c == 5  ? K::kTeamWord
                 : c == 14 ? K::kFactor
                 : c >= 15 && c <= 22
                     ? (c == 15 || (c >= 19 && c <= 21) ? K::kNibbleLow : K::kNibbleHigh)
                 : c >= 36 && c <= 52 ? K::kInt16
                 : c == 53            ? K::kThirds
                 : c == 54            ? K::kInt16
                 : c == 55 || c == 60 ? K::kNotStored
                 : c == 61            ? K::kExportFlag
                 : c == 62            ? K::kStamina
                                      : K::kInt8;
        bool stored = kind != K::kNotStored && kind != K::kExportFlag && kind != K::kTeamWord;
        columns[static_cast<size_t>(c)] = {c, kNames[c], stored ? 0 : -1, 0, kind};
    }
    return columns;
}();

inline constexpr std::array<Column, 38> kTeamColumns = [] {
    using K = ColumnKind;
    constexpr std::string_view kNames[38] = {
        "team",        "text_a",      "text_b",      "unused_3",    "attribute_1", "attribute_2",
        "attribute_3", "attribute_4", "attribute_5", "attribute_6", "attribute_7", "attribute_8",
        "attribute_9", "slot_0",      "slot_1",      "slot_2",      "slot_3",      "slot_4",
        "slot_5",      "slot_6",      "slot_7",      "slot_8",      "slot_9",      "slot_10",
        "slot_11",     "slot_12",     "slot_13",     "slot_14",     "slot_15",     "slot_16",
        "slot_17",     "slot_18",     "slot_19",     "slot_20",     "slot_21",     "slot_22",
        "slot_23",     "slot_24"};
    std::array<Column, 38> columns{};
    for (int c = 0; c < 38; ++c) {
        K kind = c <= 2 ? K::kText : c == 3 ? K::kNotStored : c <= 12 ? K::kInt8 : K::kInt32;
        columns[static_cast<size_t>(c)] = {c, kNames[c], kind == K::kNotStored ? -1 : 0, 0, kind};
    }
    return columns;
}();

// True for the columns whose text is a real number (factor, innings_pitched).
constexpr bool IsRealColumn(const Column& column) {
    return column.kind == ColumnKind::kFactor || column.kind == ColumnKind::kThirds;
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

}  // namespace tarnwick

#endif
