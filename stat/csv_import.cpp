// The two loaders: player.csv into the team and unassigned lists, team.csv
// into the team slots.
#include "csv_import.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <iterator>

#include "column_rules.h"
#include "columns.h"
#include "console.h"
#include "file_io.h"
#include "message_origin.h"
#include "player_database.h"

namespace tarnwick {

namespace {

// One buffer and one split line for both loaders; only one file is open at
// a time.
TextInput input;
LineFields line_fields;
// The physical line the next line read starts on: every line handed out
// that ends in a line feed ends one, a part cut off a longer line does not.
int64_t next_line_number = 1;

// What one player.csv line builds besides its record.
struct PlayerLine {
    PlayerRecord record;
    char team_word[kTeamWordMax + 1];  // the team column's word, looked up when placing
    int32_t export_flag;               // 0 drops the line
};

// The columns that the loader reads by name: those the messages of a line
// read or depend on, and the export flag, which decides first.
constexpr std::array<const Column*, 4> kNameColumns = {
    FindPlayerColumn("last_name"), FindPlayerColumn("first_name"),
    FindPlayerColumn("specific_name"), FindPlayerColumn("extra_name")};
constexpr const Column& kTeamColumn = *FindPlayerColumn("team");
constexpr const Column& kPositionColumn = *FindPlayerColumn("position");
constexpr const Column& kExportFlagColumn = *FindPlayerColumn("export_flag");
constexpr const Column& kStaminaColumn = *FindPlayerColumn("stamina");

constexpr bool NamesLeadTheLine() {
    for (size_t k = 0; k < kNameColumns.size(); ++k) {
        if (kNameColumns[k]->number != static_cast<int>(k) ||
            kNameColumns[k]->kind != ColumnKind::kText) {
            return false;
        }
    }
    return true;
}
// The names and the team word are found in one walk from the line's start;
// the export flag and stamina, the last two columns, from its end.  The
// stamina warning reads the position, converted before it.
static_assert(NamesLeadTheLine());
static_assert(kTeamColumn.number >= static_cast<int>(kNameColumns.size()));
static_assert(kExportFlagColumn.number + 1 == kStaminaColumn.number);
static_assert(kStaminaColumn.number + 1 == kPlayerFields);
static_assert(kPositionColumn.number < kStaminaColumn.number);

// The column count a line must reach for a column to be converted.
constexpr int Reaching(const Column& column) {
    return column.number + 1;
}

// The word of the team column, as it is looked up.
std::string_view TeamWord(std::string_view text) {
    return ConvertWord(text).substr(0, kTeamWordMax);
}

// The value at record + offset, in the record's own byte order.
template <typename T>
void StoreAt(char* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

// Converts the text of one field by its column's kind into the line.
void ConvertPlayerField(const Column& column, std::string_view text, PlayerLine& line) {
    PlayerRecord& r = line.record;
    char* at = reinterpret_cast<char*>(&r) + column.offset;
    switch (column.kind) {
        case ColumnKind::kText:
            ConvertText(text, at, static_cast<size_t>(column.width), column.number);
            return;
        case ColumnKind::kInt32:
            StoreAt(at, ConvertInteger(text));
            return;
        case ColumnKind::kInt16:
            StoreAt(at, Low16(ConvertInteger(text)));
            return;
        case ColumnKind::kInt8:
        case ColumnKind::kUint8:
            StoreAt(at, Low8(ConvertInteger(text)));
            return;
        case ColumnKind::kNibbleLow:
            SetLowNibble(reinterpret_cast<uint8_t*>(at), ConvertInteger(text));
            return;
        case ColumnKind::kNibbleHigh:
            SetHighNibble(reinterpret_cast<uint8_t*>(at), ConvertInteger(text));
            return;
        case ColumnKind::kFactor:
            StoreAt(at, StoreFactor(ConvertReal(text)));
            return;
        case ColumnKind::kThirds:
            StoreAt(at, StoreThirds(ConvertReal(text)));
            return;
        case ColumnKind::kStamina: {
            int32_t value = ConvertInteger(text);
            StoreAt(at, StoreStamina(value));
            if (StaminaDefaults(value) && r.position == 0) {
                Print(MessageId::kStaminaDefaulted, r.first_name, r.last_name);
            }
            return;
        }
        case ColumnKind::kPosition: {
            int8_t code = StorePosition(ConvertInteger(text));
            for (int k = 0; k < column.width; ++k) {
                StoreAt(at + k, code);
            }
            return;
        }
        case ColumnKind::kDerivingStat:
            StoreAt(at, Low16(ConvertInteger(text)));
            StoreAt(reinterpret_cast<char*>(&r) + kDerivedStatOffset, DerivedBattingStat(r));
            return;
        case ColumnKind::kTeamWord: {
            std::string_view word = TeamWord(text);
            word.copy(line.team_word, word.size());
            line.team_word[word.size()] = '\0';
            return;
        }
        case ColumnKind::kExportFlag:
            line.export_flag = ConvertInteger(text);
            return;
        case ColumnKind::kNotStored:
            return;
    }
}

void PlacePlayer(PlayerLine& line) {
    PlayerRecord& r = line.record;
    int t = FindTeamIndex(line.team_word);
    if (t < 0) {
        Print(MessageId::kNoTeamForPlayer, r.first_name, r.last_name, line.team_word);
        if (!AppendUnassignedPlayer(r, message_origin.line)) {
            Print(MessageId::kUnassignedListFull, r.first_name, r.last_name, line.team_word);
        }
        return;
    }
    if (database.team_player_count[t] >= kTeamPlayerCapacity) {
        Print(MessageId::kTeamFull, MessageTeam{t, line.team_word}, database.team_player_count[t]);
        return;
    }
    r.team_index = static_cast<int8_t>(t);
    AppendTeamPlayer(t, r, message_origin.line);
}

// The texts of the columns that a record which is not stored still needs:
// those its messages show or depend on.
struct MessageTexts {
    std::string_view names[kNameColumns.size()];  // the four names
    std::string_view team_word;                   // the team column
    std::string_view position;                    // the position column
    std::string_view stamina;                     // empty when the line stops before it
};

// Whether the line's record will be stored, from its team word and export
// flag.  A record that is not stored shows only through its messages, so
// its other columns need no converting.
bool WillStore(std::string_view team_text, int32_t export_flag) {
    if (export_flag == 0) {
        return false;
    }
    int t = FindTeamIndex(TeamWord(team_text));
    if (t < 0) {
        return database.unassigned_count < kUnassignedCapacity;
    }
    return database.team_player_count[t] < kTeamPlayerCapacity;
}

// Finds the message columns of a line that reaches the export flag, as
// every line does whose messages show its record.
void FindMessageTexts(const LineFields& fields, int converted, MessageTexts* texts) {
    assert(converted >= Reaching(kExportFlagColumn));
    // The names and the team word in one walk.
    constexpr int kLeading = Reaching(kTeamColumn);
    static std::string_view leading[kLeading];  // static: not cleared per line
    GetLeadingFields(fields, kLeading, leading);
    for (size_t k = 0; k < kNameColumns.size(); ++k) {
        texts->names[k] = FieldText(leading[kNameColumns[k]->number]);
    }
    texts->team_word = FieldText(leading[kTeamColumn.number]);
    texts->position = FieldText(GetField(fields, kPositionColumn.number));
    // The last column is reached faster from the line's end.
    texts->stamina = converted >= Reaching(kStaminaColumn)
                         ? FieldText(SeekFieldFromEnd(fields, kStaminaColumn.number))
                         : std::string_view();
}

// Whether a line with export flag 0 still prints its names: the stamina
// warning of a pitcher.
bool WarnsStamina(const LineFields& fields, int converted) {
    if (converted < Reaching(kStaminaColumn)) {
        return false;
    }
    int8_t position =
        StorePosition(ConvertInteger(FieldText(GetField(fields, kPositionColumn.number))));
    if (position != 0) {
        return false;
    }
    return StaminaDefaults(
        ConvertInteger(FieldText(SeekFieldFromEnd(fields, kStaminaColumn.number))));
}

// The names of a line that is not stored matter only through the warning
// for a text too long, so only a name too long is converted.
void WarnLongNames(const LineFields& fields, int converted, PlayerLine& line) {
    std::string_view names[kNameColumns.size()];
    int count = std::min(converted, static_cast<int>(kNameColumns.size()));
    GetLeadingFields(fields, count, names);
    for (int k = 0; k < count; ++k) {
        std::string_view name = FieldText(names[k]);
        if (name.size() >= static_cast<size_t>(kNameColumns[k]->width)) {
            ConvertPlayerField(*kNameColumns[k], name, line);
        }
    }
}

// Converts what the messages of a line need, for a line whose record is
// not stored but whose messages show it: the two names they print (last
// and first), the two others only when too long, the team word, and what
// the stamina warning reads.  Such a line reaches the export flag, so the
// rest of the record, never read, need not be cleared.
void ConvertMessageColumns(const MessageTexts& texts, int converted, PlayerLine& line) {
    assert(converted >= Reaching(kExportFlagColumn));
    for (size_t k = 0; k < kNameColumns.size(); ++k) {
        if (k < 2 || texts.names[k].size() >= static_cast<size_t>(kNameColumns[k]->width)) {
            ConvertPlayerField(*kNameColumns[k], texts.names[k], line);
        }
    }
    ConvertPlayerField(kTeamColumn, texts.team_word, line);
    ConvertPlayerField(kPositionColumn, texts.position, line);
    if (converted >= Reaching(kStaminaColumn)) {
        ConvertPlayerField(kStaminaColumn, texts.stamina, line);
    }
}

// Most lines of a large file are not exported, so the export flag decides
// first how much of a line is converted.
void LoadPlayerLine(const LineFields& fields) {
    static PlayerLine line;
    static MessageTexts texts;  // static: not cleared per line; set when used
    int converted = std::min(fields.count, kPlayerFields);
    int32_t export_flag =
        converted >= Reaching(kExportFlagColumn)
            ? ConvertInteger(FieldText(SeekFieldFromEnd(fields, kExportFlagColumn.number)))
            : 0;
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
                ConvertPlayerField(kPlayerColumns[static_cast<size_t>(column)],
                                   FieldText(SeekField(&walk, column)), line);
            }
        } else {
            ConvertMessageColumns(texts, converted, line);
        }
    }
    for (int column = kPlayerFields; column < fields.count; ++column) {
        Print(MessageId::kUnhandledField);
    }
    if (fields.count != kPlayerFields) {
        Print(MessageId::kFieldCountMismatch, fields.count, kPlayerFields);
    }
    if (placed) {
        PlacePlayer(line);
    }
}

// Team columns are texts and integers only.
constexpr bool TeamKindsAreHandled() {
    for (const Column& column : kTeamColumns) {
        if (column.kind != ColumnKind::kText && column.kind != ColumnKind::kInt8 &&
            column.kind != ColumnKind::kInt32 && column.kind != ColumnKind::kNotStored) {
            return false;
        }
    }
    return true;
}
static_assert(TeamKindsAreHandled());

void ConvertTeamField(const Column& column, std::string_view text, TeamRecord& r) {
    char* at = reinterpret_cast<char*>(&r) + column.offset;
    if (column.kind == ColumnKind::kText) {
        ConvertText(text, at, static_cast<size_t>(column.width), column.number);
    } else if (column.kind == ColumnKind::kInt8) {
        StoreAt(at, Low8(ConvertInteger(text)));
    } else if (column.kind == ColumnKind::kInt32) {
        StoreAt(at, ConvertInteger(text));
    }
}

void LoadTeamLine(const LineFields& fields, int32_t* line_counts) {
    static TeamRecord record;
    std::memset(&record, 0, sizeof record);
    int converted = std::min(fields.count, kTeamFields);
    FieldWalk walk = {&fields, 0};
    for (int column = 0; column < converted; ++column) {
        ConvertTeamField(kTeamColumns[static_cast<size_t>(column)],
                         FieldText(SeekField(&walk, column)), record);
    }
    for (int column = kTeamFields; column < fields.count; ++column) {
        Print(MessageId::kUnhandledField);
    }
    int count = fields.count;
    if (count != kTeamFields) {
        Print(MessageId::kFieldCountMismatch, count, kTeamFields);
    }
    int t = FindTeamIndex(record.abbreviation);
    if (t < 0) {
        Print(MessageId::kNoTeamForTeamLine, record.abbreviation);
        return;
    }
    ++line_counts[t];
    StoreTeam(t, record, message_origin.line);
}

// The next line of the input, split into fields.  Lines are usually found
// and split in one pass over their bytes; the text-mode reader takes the
// rest: lines at the end of the bytes held, very long lines, buffers that
// hold a NUL.
ReadStatus ReadSplitLine() {
    message_origin.line = next_line_number;
    if (!input.holds_nul) {
        size_t avail;
        char* text = UnreadInput(input, &avail);
        size_t took = SplitNextLine(text, avail, &line_fields);
        if (took > 0) {
            TakeInput(input, took);
            ++next_line_number;  // the line took its line feed
            return ReadStatus::kLine;
        }
    }
    std::string_view line;
    ReadStatus status = ReadTextLine(input, &line);
    if (status == ReadStatus::kLine) {
        next_line_number += line.back() == '\n';
        // The line lies in the input buffer, which may be read past it.
        SplitLine(line, &line_fields, kReadSlack, input.holds_nul);
    }
    return status;
}

// The bytes a load reads in place of its file, when a tool holds them.
struct HeldBytes {
    const char* bytes;  // the file's raw bytes
    size_t size;        // how many
};

// Feeds every line of the file (or of held, when not null) to load_line;
// false after a read error.  The messages of a line are about that line of
// file.
template <typename LoadLine>
bool ReadLines(const char* path, const HeldBytes* held, InputFile file, LoadLine load_line) {
    ClearMessageOrigin();
    if (held != nullptr) {
        OpenTextInputBytes(input, held->bytes, held->size);
    } else if (!OpenTextInput(input, path)) {
        Print(MessageId::kOpenError, path);
        return false;
    }
    Print(MessageId::kLoading, path);
    message_origin = {file, 0, true};
    next_line_number = 1;
    ReadStatus status;
    while ((status = ReadSplitLine()) == ReadStatus::kLine) {
        load_line(line_fields);
    }
    CloseTextInput(input);
    ClearMessageOrigin();
    if (status == ReadStatus::kError) {
        Print(MessageId::kReadError, path);
        return false;
    }
    return true;
}

bool LoadPlayersFrom(const char* path, const HeldBytes* held) {
    return ReadLines(path, held, InputFile::kPlayers, LoadPlayerLine);
}

bool LoadTeamsFrom(const char* path, const HeldBytes* held) {
    int32_t line_counts[kTeamCount] = {};
    if (!ReadLines(path, held, InputFile::kTeams,
                   [&](const LineFields& line) { LoadTeamLine(line, line_counts); })) {
        return false;
    }
    for (int t = 0; t < kTeamCount; ++t) {
        if (line_counts[t] != 1) {
            // About the line kept of several, or about the file that lacks one.
            message_origin = {InputFile::kTeams, line_counts[t] > 1 ? database.team_lines[t] : 0,
                              false};
            Print(MessageId::kTeamLineCount, line_counts[t],
                  MessageTeam{t, TeamAbbreviations[t].data()});
        }
    }
    ClearMessageOrigin();
    return true;
}

}  // namespace

bool LoadPlayers(const char* path) {
    return LoadPlayersFrom(path, nullptr);
}

bool LoadTeams(const char* path) {
    return LoadTeamsFrom(path, nullptr);
}

bool LoadPlayersFromBytes(const char* path, const char* bytes, size_t size) {
    HeldBytes held = {bytes, size};
    return LoadPlayersFrom(path, &held);
}

bool LoadTeamsFromBytes(const char* path, const char* bytes, size_t size) {
    HeldBytes held = {bytes, size};
    return LoadTeamsFrom(path, &held);
}

std::string_view LoadingLineText() {
    return std::string_view(line_fields.text, line_fields.size);
}

}  // namespace tarnwick
