// The two loaders: player.csv into the team and unassigned lists, team.csv
// into the team slots.
#include "csv_import.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <iterator>

#include "columns.h"
#include "console.h"
#include "file_io.h"
#include "player_database.h"

namespace tarnwick {

namespace {

// One buffer and one split line for both loaders; only one file is open at
// a time.
TextInput input;
LineFields line_fields;

// What one player.csv line builds besides its record.
struct PlayerLine {
    PlayerRecord record;
    char team_word[kTeamWordMax + 1];  // column 5, not stored in the record
    int32_t export_flag;               // column 61; 0 drops the line
};

void SetLowNibble(uint8_t* byte, int32_t value) {
    *byte = static_cast<uint8_t>((*byte & 0xF0) | (value & 0x0F));
}

void SetHighNibble(uint8_t* byte, int32_t value) {
    *byte = static_cast<uint8_t>((*byte & 0x0F) | ((value & 0x0F) << 4));
}

int8_t Low8(int32_t value) {
    return static_cast<int8_t>(value);
}
int16_t Low16(int32_t value) {
    return static_cast<int16_t>(value);
}

// Innings pitched are stored as thirds of an inning, rounded.
int16_t ConvertThirds(float value) {
    double thirds = std::trunc(static_cast<double>(value) * 3.0 + 0.5);
    if (!std::isfinite(thirds) || thirds < -2147483648.0 || thirds > 2147483647.0) {
        return 0;
    }
    return Low16(static_cast<int32_t>(thirds));
}

void ConvertStamina(std::string_view text, PlayerRecord& r) {
    int32_t tenfold = static_cast<int32_t>(static_cast<uint32_t>(ConvertInteger(text)) * 10u);
    if (tenfold >= 400) {
        r.stamina = Low16(tenfold);
        return;
    }
    r.stamina = 500;
    if (r.position == 0) {
        Print("Warning: Defaulting Stamina : %s %s \n", r.first_name, r.last_name);
    }
}

void ConvertPlayerField(int column, std::string_view text, PlayerLine& line) {
    PlayerRecord& r = line.record;
    switch (column) {
        case 0:
            ConvertText(text, r.last_name, sizeof r.last_name, column);
            return;
        case 1:
            ConvertText(text, r.first_name, sizeof r.first_name, column);
            return;
        case 2:
            ConvertText(text, r.specific_name, sizeof r.specific_name, column);
            return;
        case 3:
            ConvertText(text, r.extra_name, sizeof r.extra_name, column);
            return;
        case 4:
            r.id = ConvertInteger(text);
            return;
        case 5: {
            std::string_view word = ConvertWord(text).substr(0, kTeamWordMax);
            word.copy(line.team_word, word.size());
            line.team_word[word.size()] = '\0';
            return;
        }
        case 6:
            r.attribute_a = Low8(ConvertInteger(text));
            return;
        case 7:
            r.attribute_b = Low8(ConvertInteger(text));
            return;
        case 8:
            r.attribute_c = Low8(ConvertInteger(text));
            return;
        case 9:
            r.attribute_d = Low8(ConvertInteger(text));
            return;
        case 10:
            r.windup = Low8(ConvertInteger(text));
            return;
        case 11:
            r.delivery = Low8(ConvertInteger(text));
            return;
        case 12:
            r.stretch = Low8(ConvertInteger(text));
            return;
        case 13:
            r.position =
                Low8(static_cast<int32_t>(static_cast<uint32_t>(ConvertInteger(text)) - 1u));
            r.position_copy = r.position;
            return;
        case 14: {
            float factor = ConvertReal(text);
            r.factor = factor < 0.5f || factor > 1.5f ? 0.6f : factor;
            return;
        }
        case 15:
            SetLowNibble(&r.nibbles[0], ConvertInteger(text));
            return;
        case 16:
            SetHighNibble(&r.nibbles[0], ConvertInteger(text));
            return;
        case 17:
            SetHighNibble(&r.nibbles[1], ConvertInteger(text));
            return;
        case 18:
            SetHighNibble(&r.nibbles[3], ConvertInteger(text));
            return;
        case 19:
            SetLowNibble(&r.nibbles[1], ConvertInteger(text));
            return;
        case 20:
            SetLowNibble(&r.nibbles[2], ConvertInteger(text));
            return;
        case 21:
            SetLowNibble(&r.nibbles[3], ConvertInteger(text));
            return;
        case 22:
            SetHighNibble(&r.nibbles[2], ConvertInteger(text));
            return;
        case 23:
            r.batting = Low8(ConvertInteger(text));
            return;
        case 24:
            r.power = Low8(ConvertInteger(text));
            return;
        case 25:
            r.speed = Low8(ConvertInteger(text));
            return;
        case 26:
            r.fielding = Low8(ConvertInteger(text));
            return;
        case 27:
            r.arm = Low8(ConvertInteger(text));
            return;
        case 28:
        case 29:
        case 30:
        case 31:
            r.pitch_kind[column - 28] = Low8(ConvertInteger(text));
            return;
        case 32:
        case 33:
        case 34:
        case 35:
            r.pitch_rating[column - 32] = Low8(ConvertInteger(text));
            return;
        case 36:
            r.batting_stats[10] = Low16(ConvertInteger(text));
            return;
        case 37:
            r.batting_stats[1] = Low16(ConvertInteger(text));
            return;
        case 38:
            r.batting_stats[3] = Low16(ConvertInteger(text));
            return;
        case 39:
            r.batting_stats[4] = Low16(ConvertInteger(text));
            return;
        case 40: {
            int32_t value = ConvertInteger(text);
            r.batting_stats[5] = Low16(value);
            r.batting_stats[2] = Low16(static_cast<int32_t>(
                static_cast<uint32_t>(r.batting_stats[1]) -
                static_cast<uint32_t>(r.batting_stats[3]) -
                static_cast<uint32_t>(r.batting_stats[4]) - static_cast<uint32_t>(value)));
            return;
        }
        case 41:
            r.batting_stats[7] = Low16(ConvertInteger(text));
            return;
        case 42:
            r.batting_stats[11] = Low16(ConvertInteger(text));
            return;
        case 43:
            r.batting_stats[8] = Low16(ConvertInteger(text));
            return;
        case 44:
            r.batting_stats[9] = Low16(ConvertInteger(text));
            return;
        case 45:
            r.batting_stats[0] = Low16(ConvertInteger(text));
            return;
        case 46:
            r.batting_stats[6] = Low16(ConvertInteger(text));
            return;
        case 47:
            r.pitching_stats[4] = Low16(ConvertInteger(text));
            return;
        case 48:
            r.pitching_stats[5] = Low16(ConvertInteger(text));
            return;
        case 49:
            r.pitching_stats[6] = Low16(ConvertInteger(text));
            return;
        case 50:
            r.pitching_stats[2] = Low16(ConvertInteger(text));
            return;
        case 51:
            r.pitching_stats[1] = Low16(ConvertInteger(text));
            return;
        case 52:
            r.pitching_stats[0] = Low16(ConvertInteger(text));
            return;
        case 53:
            r.pitching_stats[3] = ConvertThirds(ConvertReal(text));
            return;
        case 54:
            r.pitching_stats[7] = Low16(ConvertInteger(text));
            return;
        case 56:
        case 57:
        case 58:
        case 59:
            r.skin_color[column - 56] = static_cast<uint8_t>(ConvertInteger(text));
            return;
        case 61:
            line.export_flag = ConvertInteger(text);
            return;
        case 62:
            ConvertStamina(text, r);
            return;
        default:
            return;  // 55 and 60 are ignored
    }
}

void PlacePlayer(PlayerLine& line) {
    PlayerRecord& r = line.record;
    int t = FindTeamIndex(line.team_word);
    if (t < 0) {
        Print("Error: No Team match for %s %s  team: %s\n", r.first_name, r.last_name,
              line.team_word);
        if (!AppendUnassignedPlayer(r)) {
            Print("Error: Unassigned list full, player dropped: %s %s  team: %s\n", r.first_name,
                  r.last_name, line.team_word);
        }
        return;
    }
    if (database.team_player_count[t] >= kTeamPlayerCapacity) {
        Print("Error: Team size overflow : %s     Players : %d \n", line.team_word,
              database.team_player_count[t]);
        return;
    }
    r.team_index = static_cast<int8_t>(t);
    AppendTeamPlayer(t, r);
}

// The texts of the columns that a record which is not stored still needs:
// those its messages show or depend on.
struct MessageTexts {
    std::string_view names[4];   // columns 0 to 3
    std::string_view team_word;  // column 5
    std::string_view position;   // column 13
    std::string_view stamina;    // column 62; empty when the line stops at 61
};

// Whether the line's record will be stored, from its team word and export
// flag.  A record that is not stored shows only through its messages, so
// its other columns need no converting.
bool WillStore(std::string_view team_text, int32_t export_flag) {
    if (export_flag == 0) {
        return false;
    }
    int t = FindTeamIndex(ConvertWord(team_text).substr(0, kTeamWordMax));
    if (t < 0) {
        return database.unassigned_count < kUnassignedCapacity;
    }
    return database.team_player_count[t] < kTeamPlayerCapacity;
}

// Finds the message columns of a line that reaches column 61, as every line
// does whose messages show its record.
void FindMessageTexts(const LineFields& fields, int converted, MessageTexts* texts) {
    assert(converted > 61);
    // Columns 0 to 5, the names and the team word, in one walk.
    static std::string_view leading[6];  // static: not cleared per line
    GetLeadingFields(fields, 6, leading);
    for (int column = 0; column < 4; ++column) {
        texts->names[column] = FieldText(leading[column]);
    }
    texts->team_word = FieldText(leading[5]);
    texts->position = FieldText(GetField(fields, 13));
    // The last column is reached faster from the line's end.
    texts->stamina = converted > 62 ? FieldText(SeekFieldFromEnd(fields, 62)) : std::string_view();
}

// Whether a line with export flag 0 still prints its names: the stamina
// warning of a pitcher.
bool WarnsStamina(const LineFields& fields, int converted) {
    if (converted <= 62) {
        return false;
    }
    int8_t position = Low8(static_cast<int32_t>(
        static_cast<uint32_t>(ConvertInteger(FieldText(GetField(fields, 13)))) - 1u));
    if (position != 0) {
        return false;
    }
    int32_t tenfold = static_cast<int32_t>(
        static_cast<uint32_t>(ConvertInteger(FieldText(SeekFieldFromEnd(fields, 62)))) * 10u);
    return tenfold < 400;
}

// The names of a line that is not stored matter only through the warning
// for a text too long, so only a name too long is converted.
void WarnLongNames(const LineFields& fields, int converted, PlayerLine& line) {
    const PlayerRecord& r = line.record;
    constexpr size_t kWidths[] = {sizeof r.last_name, sizeof r.first_name, sizeof r.specific_name,
                                  sizeof r.extra_name};
    std::string_view names[std::size(kWidths)];
    int count = std::min(converted, static_cast<int>(std::size(kWidths)));
    GetLeadingFields(fields, count, names);
    for (int column = 0; column < count; ++column) {
        std::string_view name = FieldText(names[column]);
        if (name.size() >= kWidths[column]) {
            ConvertPlayerField(column, name, line);
        }
    }
}

// Converts what the messages of a line need, for a line whose record is
// not stored but whose messages show it: the two names they print, the two
// others only when too long, the team word, and what the stamina warning
// reads.  Such a line reaches column 61, so the rest of the record, never
// read, need not be cleared.
void ConvertMessageColumns(const MessageTexts& texts, int converted, PlayerLine& line) {
    assert(converted > 61);
    const PlayerRecord& r = line.record;
    ConvertPlayerField(0, texts.names[0], line);
    ConvertPlayerField(1, texts.names[1], line);
    if (texts.names[2].size() >= sizeof r.specific_name) {
        ConvertPlayerField(2, texts.names[2], line);
    }
    if (texts.names[3].size() >= sizeof r.extra_name) {
        ConvertPlayerField(3, texts.names[3], line);
    }
    ConvertPlayerField(5, texts.team_word, line);
    ConvertPlayerField(13, texts.position, line);
    if (converted > 62) {
        ConvertPlayerField(62, texts.stamina, line);
    }
}

// Most lines of a large file are not exported, so the export flag decides
// first how much of a line is converted.
void LoadPlayerLine(const LineFields& fields) {
    static PlayerLine line;
    static MessageTexts texts;  // static: not cleared per line; set when used
    int converted = std::min(fields.count, kPlayerFields);
    int32_t export_flag =
        converted > 61 ? ConvertInteger(FieldText(SeekFieldFromEnd(fields, 61))) : 0;
    bool placed = export_flag != 0;
    if (export_flag == 0) {
        if (WarnsStamina(fields, converted)) {
            FindMessageTexts(fields, converted, &texts);
            ConvertMessageColumns(texts, converted, line);
        } else {
            WarnLongNames(fields, converted, line);
        }
    } else {
        FindMessageTexts(fields, converted, &texts);
        if (WillStore(texts.team_word, export_flag)) {
            std::memset(&line, 0, sizeof line);
            FieldWalk walk = {&fields, 0};
            for (int column = 0; column < converted; ++column) {
                ConvertPlayerField(column, FieldText(SeekField(&walk, column)), line);
            }
        } else {
            ConvertMessageColumns(texts, converted, line);
        }
    }
    for (int column = kPlayerFields; column < fields.count; ++column) {
        Print("Unhandled field\n");
    }
    if (fields.count != kPlayerFields) {
        Print("Error: Mismatch in number of fields %d vs. %d\n", fields.count, kPlayerFields);
    }
    if (placed) {
        PlacePlayer(line);
    }
}

void ConvertTeamField(int column, std::string_view text, TeamRecord& r) {
    if (column == 0) {
        ConvertText(text, r.abbreviation, sizeof r.abbreviation, column);
    } else if (column == 1) {
        ConvertText(text, r.text_a, sizeof r.text_a, column);
    } else if (column == 2) {
        ConvertText(text, r.text_b, sizeof r.text_b, column);
    } else if (column >= 4 && column < 4 + kTeamAttributes) {
        r.attributes[column - 4] = Low8(ConvertInteger(text));
    } else if (column >= 13 && column < 13 + kRosterSlots) {
        r.roster[column - 13] = ConvertInteger(text);
    }
}

void LoadTeamLine(const LineFields& fields, int32_t* line_counts) {
    static TeamRecord record;
    std::memset(&record, 0, sizeof record);
    int converted = std::min(fields.count, kTeamFields);
    FieldWalk walk = {&fields, 0};
    for (int column = 0; column < converted; ++column) {
        ConvertTeamField(column, FieldText(SeekField(&walk, column)), record);
    }
    for (int column = kTeamFields; column < fields.count; ++column) {
        Print("Unhandled field\n");
    }
    int count = fields.count;
    if (count != kTeamFields) {
        Print("Error: Mismatch in number of fields %d vs. %d\n", count, kTeamFields);
    }
    int t = FindTeamIndex(record.abbreviation);
    if (t < 0) {
        Print("Error: No Team match for team record: %s\n", record.abbreviation);
        return;
    }
    ++line_counts[t];
    StoreTeam(t, record);
}

// The next line of the input, split into fields.  Lines are usually found
// and split in one pass over their bytes; the text-mode reader takes the
// rest: lines at the end of the bytes held, very long lines, buffers that
// hold a NUL.
ReadStatus ReadSplitLine() {
    if (!input.holds_nul) {
        size_t avail;
        char* text = UnreadInput(input, &avail);
        size_t took = SplitNextLine(text, avail, &line_fields);
        if (took > 0) {
            TakeInput(input, took);
            return ReadStatus::kLine;
        }
    }
    std::string_view line;
    ReadStatus status = ReadTextLine(input, &line);
    if (status == ReadStatus::kLine) {
        // The line lies in the input buffer, which may be read past it.
        SplitLine(line, &line_fields, kReadSlack, input.holds_nul);
    }
    return status;
}

// Feeds every line of the file to load_line; false after a read error.
template <typename LoadLine>
int ReadLines(const char* path, LoadLine load_line) {
    if (!OpenTextInput(input, path)) {
        Print("** Error opening %s\n", path);
        return 0;
    }
    Print("Loading %s ....\n", path);
    ReadStatus status;
    while ((status = ReadSplitLine()) == ReadStatus::kLine) {
        load_line(line_fields);
    }
    CloseTextInput(input);
    if (status == ReadStatus::kError) {
        Print("** Error reading %s\n", path);
        return 0;
    }
    return 1;
}

}  // namespace

int LoadPlayers(const char* path) {
    return ReadLines(path, LoadPlayerLine);
}

int LoadTeams(const char* path) {
    int32_t line_counts[kTeamCount] = {};
    if (!ReadLines(path, [&](const LineFields& line) { LoadTeamLine(line, line_counts); })) {
        return 0;
    }
    for (int t = 0; t < kTeamCount; ++t) {
        if (line_counts[t] != 1) {
            Print("Error:  %d team records for %s\n", line_counts[t], TeamAbbreviations[t].data());
        }
    }
    return 1;
}

}  // namespace tarnwick
