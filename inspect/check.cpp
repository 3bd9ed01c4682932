// The check command: the exporter's loaders and checks behind a message
// sink, and the editor's checks after them.
//
// Every message reaches the sink while the code that prints it has set its
// origin (message_origin.h): the input file and the physical line it is
// about.  The sink prints it behind "FILE:LINE: ", or behind "FILE: " when it
// is about a file as a whole, and follows it with hints; progress lines are
// left out.  Messages are told apart by their identifiers in the exporter's
// catalogue, and what a hint names (a team abbreviation that matches none,
// an ID taken before) is read from their arguments, never from their text.
// Hints come from the message and from the shape of the line it is about
// (fields without quotes, a comma inside quotes, a space before a quote, a
// header row, an empty line, a line longer than one read, semicolons or
// tabs between the fields), read by normalize's own spreadsheet reader and
// header rule, so that a hint never says normalize mends what it keeps.
// The line being
// loaded is looked at where it lies in the input buffer; the lines of the
// stored records that the checks' messages are about are looked up, the
// first time one is needed, in the bytes of the file.  Shape hints come once
// for each run of messages about one line.
//
// Each input is read once, whole, into a temporary file of the folder (in
// memory where the folder takes none; input_stages.h, as build reads
// player.csv), converted with --encoding into another, and loaded from
// there, so that a FIFO or a file that changes meanwhile is looked at as the
// loaders saw it, and memory does not grow with the input.  A file that cannot be read gets the
// exporter's message for it alone, without the messages of lines the exporter would have loaded
// before the failure.  The folder's lock is held shared from the first read
// to the last message, so that an export in the folder runs before or after
// the check, not in the middle of it.
//
// On a terminal, control bytes other than tab and line end are shown
// escaped, in the messages and the hints alike; to a file or a pipe every
// byte goes out as it is.
#include "check.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "charset.h"
#include "checks.h"
#include "columns.h"
#include "console.h"
#include "csv_import.h"
#include "csv_line.h"
#include "editor_checks.h"
#include "export_run.h"
#include "file_io.h"
#include "input_stages.h"
#include "message_origin.h"
#include "messages.h"
#include "platform.h"
#include "player_database.h"
#include "save_journal.h"
#include "sheet_layout.h"
#include "sheet_reader.h"

namespace tarnwick::inspect {

namespace {

constexpr std::string_view kHintIndent = "  ";

// Whether standard output is a terminal, which is shown control bytes
// escaped.
bool escape_output = false;

// Where the text goes instead of standard output; null for none.
const CheckCapture* capture = nullptr;

void Put(std::string_view text) {
    if (capture != nullptr) {
        capture->text(capture->context, text);
        return;
    }
    WriteShown(stdout, escape_output, text.data(), text.size());
}

void PutNumber(int64_t value) {
    char digits[24];
    std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    Put(std::string_view(digits, static_cast<size_t>(end.ptr - digits)));
}

std::string_view FileName(InputFile file) {
    return file == InputFile::kPlayers ? kPlayerInputName : kTeamInputName;
}

std::span<const Column> ColumnsOf(InputFile file) {
    if (file == InputFile::kPlayers) {
        return kPlayerColumns;
    }
    return kTeamColumns;
}

// "column 4 (player_id)"; a column past the file's last has no name.
void PutColumn(InputFile file, int column) {
    Put("column ");
    PutNumber(column);
    std::span<const Column> columns = ColumnsOf(file);
    if (column < static_cast<int>(columns.size())) {
        Put(" (");
        Put(columns[static_cast<size_t>(column)].name);
        Put(")");
    }
}

// Where the lines that the loaders count are in the user's files; null
// when they are the same lines.
LineMapFn line_map = nullptr;

int64_t UserLineOf(InputFile file, int64_t line) {
    return line > 0 && line_map != nullptr ? line_map(file, line) : line;
}

void PutLocation(InputFile file, int64_t line) {
    Put(FileName(file));
    if (line > 0) {
        Put(":");
        PutNumber(UserLineOf(file, line));
    }
}

// What a line shows of the common ways to spoil the strict form.  Columns
// are counted as normalize counts them, with a comma inside quotes
// belonging to its field.
struct LineShape {
    bool empty;           // nothing but the line end
    bool header;          // the file's first line, and its header row by normalize's rule
    bool cut;             // longer than one read, so its rest is read as a line of its own
    bool lone_cr;         // a CR before a quote: lines ended by CR alone, which ends none
    bool trailing_comma;  // a comma right before the line end makes one more field
    char delimiter;       // ';' or '\t' where those, not commas, separate the fields; else 0
    int unquoted;         // first column without double quotes; -1 for none
    int comma_inside;     // first column with a comma inside its quotes; -1 for none
    int space_before;     // first column with a space before its opening quote; -1 for none
};

bool HasFault(const LineShape& shape) {
    return shape.empty || shape.header || shape.cut || shape.lone_cr || shape.trailing_comma ||
           shape.delimiter != '\0' || shape.unquoted >= 0 || shape.comma_inside >= 0 ||
           shape.space_before >= 0;
}

void Note(int* first, int column) {
    if (*first < 0) {
        *first = column;
    }
}

// text: a line as read, with its line end when it has one; first: it is the
// file's first line.  The fields are read as normalize reads them, and a
// header row is one by normalize's rule, which leaves out only a first one.
LineShape FindLineShape(std::string_view text, InputFile file, bool first) {
    LineShape shape = {false, false, false, false, false, '\0', -1, -1, -1};
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    } else {
        shape.cut = text.size() >= kLineMax;
    }
    if (text.empty()) {
        shape.empty = !shape.cut;
        return shape;
    }
    shape.lone_cr = text.find("\r\"") != std::string_view::npos;
    static SheetRecord record;  // a line's worth of fields, too large for the stack
    bool any = ReadSheetLine(text, &record);
    shape.trailing_comma = !shape.cut && text.back() == ',';
    // The empty field after a comma at the end has its own hint.
    int fields = std::min(record.fields - (shape.trailing_comma ? 1 : 0), kSheetRecordFields);
    for (int k = 0; k < fields; ++k) {
        std::string_view value = SheetFieldText(record, k);
        if (!record.field[k].quoted) {
            size_t quote = value.find_first_not_of(' ');
            if (quote > 0 && quote != std::string_view::npos && value[quote] == '"') {
                Note(&shape.space_before, k);
            } else {
                Note(&shape.unquoted, k);
            }
        } else if (value.find(',') != std::string_view::npos) {
            Note(&shape.comma_inside, k);
        }
    }
    std::span<const Column> columns = ColumnsOf(file);
    // Too few fields, and room for all of them between semicolons or tabs:
    // a spreadsheet's CSV saved with another delimiter.
    size_t separators = columns.size() - 1;
    if (static_cast<size_t>(record.fields) < columns.size()) {
        for (char c : {';', '\t'}) {
            if (static_cast<size_t>(std::count(text.begin(), text.end(), c)) >= separators) {
                shape.delimiter = c;
                break;
            }
        }
    }
    shape.header = first && any && IsHeaderRow(record, columns);
    return shape;
}

void PrintShapeHints(const LineShape& shape, InputFile file) {
    const char* record = file == InputFile::kPlayers ? "a player" : "a team";
    if (shape.empty) {
        Put(kHintIndent);
        Put("an empty line is read as ");
        Put(record);
        Put("; remove it\n");
        return;
    }
    if (shape.header) {
        Put(kHintIndent);
        Put("a header row is read as ");
        Put(record);
        Put("; remove it (`tarnwick-inspect normalize` drops it)\n");
        return;
    }
    if (shape.lone_cr) {
        Put(kHintIndent);
        Put("the line holds a CR without a line feed, which ends no line; "
            "`tarnwick-inspect normalize` rewrites CR line ends\n");
    } else if (shape.cut) {
        Put(kHintIndent);
        Put("the line is longer than ");
        PutNumber(static_cast<int64_t>(kLineMax));
        Put(" characters; the rest of it is read as a line of its own\n");
    }
    if (shape.delimiter != '\0') {
        Put(kHintIndent);
        Put("fields must be separated by commas, and this line's are separated by ");
        Put(shape.delimiter == ';' ? "semicolons" : "tabs");
        Put("; `tarnwick-inspect normalize` rewrites a spreadsheet's CSV\n");
    } else if (shape.unquoted >= 0) {
        Put(kHintIndent);
        Put("fields must be in double quotes, and ");
        PutColumn(file, shape.unquoted);
        Put(" is not; `tarnwick-inspect normalize` rewrites a spreadsheet's CSV\n");
    }
    if (shape.comma_inside >= 0) {
        Put(kHintIndent);
        Put("a comma splits a field even inside double quotes, and ");
        PutColumn(file, shape.comma_inside);
        Put(" holds one; take it out\n");
    }
    if (shape.space_before >= 0) {
        Put(kHintIndent);
        Put("a space before the opening quote of ");
        PutColumn(file, shape.space_before);
        Put(" stays in the field; no space may follow a comma\n");
    }
    if (shape.trailing_comma) {
        Put(kHintIndent);
        Put("the comma at the end of the line makes one more field; take it out\n");
    }
}

// The shapes of the lines that stored records came from, sorted by line.
struct KnownShape {
    int64_t line;     // physical line
    LineShape shape;  // what it shows
};
constexpr int kStoredRecords = kTeamCount * kTeamPlayerCapacity + kUnassignedCapacity;
struct StoredShapes {
    bool read;                           // filled, or found unreadable
    int count;                           // entries known
    KnownShape entries[kStoredRecords];  // the first count hold shapes
};
StoredShapes stored_player_shapes;
StoredShapes stored_team_shapes;

// The league's bytes as CheckLeagueBytes is handed them, copied to be
// converted in place; kept for the next check, which is likely of the same
// size.
Bytes player_copy = {nullptr, 0, 0};
Bytes team_copy = {nullptr, 0, 0};
// The bytes the loaders read, where the lines of stored records are looked
// up: check's copies, or what another command hands in.
CheckedInput held_players = {{}, nullptr};
CheckedInput held_teams = {{}, nullptr};
TextInput reread;  // the copy read again, by the loaders' rules, for those lines

// A character the set of --encoding cannot hold, said as build says it: a
// finding that stops, at its line.
long long refused_characters = 0;

void TakeRefusedCharacter(void* context, long long line, const char* what) {
    InputFile file = *static_cast<const InputFile*>(context);
    BeginCheckReport({file, line, EntryOf(FindingKind::kStop).word, {}});
    PutLocation(file, line);
    Put(": ");
    Put(EntryOf(FindingKind::kStop).word);
    Put(": ");
    Put(what);
    Put("\n");
    ++refused_characters;
}

// The copy's UTF-8 in the 8-bit set, before it is loaded; the conversion
// keeps every line where it was.
void ConvertCopy(Bytes& copy, InputFile file, const Charset* text_set) {
    if (text_set != nullptr && *text_set != Charset::kUtf8) {
        copy.size = ConvertInputText(*text_set, copy.data, copy.size, copy.capacity,
                                     TakeRefusedCharacter, &file);
    }
}

void Want(StoredShapes& shapes, int64_t line) {
    if (line > 0) {
        shapes.entries[shapes.count++].line = line;
    }
}

// Keeps the shape of every line a stored record came from, read from the
// file's copy: lines are counted as the loaders count them, and a line
// longer than one read is looked at in its first piece.
void ReadStoredShapes(InputFile file, StoredShapes& shapes) {
    shapes.read = true;
    shapes.count = 0;
    if (file == InputFile::kPlayers) {
        for (int t = 0; t < kTeamCount; ++t) {
            for (int i = 0; i < database.team_player_count[t]; ++i) {
                Want(shapes, database.team_player_lines[t][i]);
            }
        }
        for (int i = 0; i < database.unassigned_count; ++i) {
            Want(shapes, database.unassigned_lines[i]);
        }
    } else {
        for (int t = 0; t < kTeamCount; ++t) {
            if (IsTeamLoaded(t)) {
                Want(shapes, database.team_lines[t]);
            }
        }
    }
    KnownShape* first = shapes.entries;
    auto by_line = [](const KnownShape& a, const KnownShape& b) { return a.line < b.line; };
    auto same_line = [](const KnownShape& a, const KnownShape& b) { return a.line == b.line; };
    std::sort(first, first + shapes.count, by_line);
    int wanted = static_cast<int>(std::unique(first, first + shapes.count, same_line) - first);
    shapes.count = 0;
    if (wanted == 0) {
        return;
    }
    if (!OpenCheckedInput(reread, file == InputFile::kPlayers ? held_players : held_teams)) {
        return;
    }
    int64_t line = 1;
    bool line_start = true;
    std::string_view piece;
    while (shapes.count < wanted && ReadTextLine(reread, &piece) == ReadStatus::kLine) {
        if (line_start && first[shapes.count].line == line) {
            first[shapes.count++].shape = FindLineShape(LineText(piece), file, line == 1);
        }
        line_start = piece.back() == '\n';
        line += line_start;
    }
    CloseTextInput(reread);
}

const LineShape* FindStoredShape(InputFile file, int64_t line) {
    StoredShapes& shapes = file == InputFile::kPlayers ? stored_player_shapes : stored_team_shapes;
    if (!shapes.read) {
        ReadStoredShapes(file, shapes);
    }
    const KnownShape* begin = shapes.entries;
    const KnownShape* end = begin + shapes.count;
    const KnownShape* found = std::lower_bound(
        begin, end, line, [](const KnownShape& k, int64_t l) { return k.line < l; });
    return found != end && found->line == line ? &found->shape : nullptr;
}

// The player.csv line of a stored player record; 0 when it is not known.
int64_t LineOfPlayer(const PlayerRecord* record) {
    if (record == nullptr) {
        return 0;
    }
    for (int t = 0; t < kTeamCount; ++t) {
        const PlayerRecord* list = database.team_players[t];
        if (record >= list && record < list + database.team_player_count[t]) {
            return database.team_player_lines[t][record - list];
        }
    }
    const PlayerRecord* list = database.unassigned_players;
    if (record >= list && record < list + database.unassigned_count) {
        return database.unassigned_lines[record - list];
    }
    return 0;
}

void HintTeamWord(std::string_view word, InputFile file) {
    char capitals[3];
    if (word.size() == 3) {
        for (size_t i = 0; i < 3; ++i) {
            char c = word[i];
            capitals[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        }
    }
    Put(kHintIndent);
    if (word.size() == 3 && FindTeamIndex(std::string_view(capitals, 3)) >= 0) {
        Put("team abbreviations are written in capitals: ");
        Put(std::string_view(capitals, 3));
        Put("\n");
        return;
    }
    if (word.empty()) {
        Put("the team abbreviation is empty");
    } else {
        Put(word);
        Put(" is none of the ");
        PutNumber(kTeamCount);
        Put(" team abbreviations");
    }
    if (file == InputFile::kPlayers) {
        Put(", so the player goes into no data file\n");
        return;
    }
    Put(", so the line is left out; they are");
    for (std::string_view abbreviation : TeamAbbreviations) {
        Put(" ");
        Put(abbreviation);
    }
    Put("\n");
}

// A roster message that names the ID of a stored player: where that player
// is, since the fault may be on either side.
void HintRosterPlayer(int32_t id) {
    const PlayerRecord* player = FindPlayer(id);
    int64_t line = LineOfPlayer(player);
    if (line > 0) {
        Put(kHintIndent);
        Put("player ");
        PutNumber(player->id);
        Put(", ");
        Put(player->first_name);
        Put(" ");
        Put(player->last_name);
        Put(", is at ");
        PutLocation(InputFile::kPlayers, line);
        Put("\n");
    }
}

// A player whose ID an earlier one has: where the earlier one is.
void HintFirstPlayer(int32_t id) {
    int64_t line = LineOfPlayer(FindPlayer(id));
    if (line > 0) {
        Put(kHintIndent);
        Put("the first player with ID ");
        PutNumber(id);
        Put(" is at ");
        PutLocation(InputFile::kPlayers, line);
        Put("\n");
    }
}

// The hints that follow from what a message says.
enum class MessageHint {
    kNone,          // none
    kTeamWord,      // a team word that matches no team: how to write one
    kKeptTeamLine,  // a team with several lines: the one exported
    kRosterPlayer,  // a roster ID: where its player is
    kFirstPlayer,   // an ID taken before: where the first player with it is
};

constexpr MessageHint HintOf(MessageId id) {
    switch (id) {
        case MessageId::kNoTeamForPlayer:
        case MessageId::kNoTeamForTeamLine:
            return MessageHint::kTeamWord;
        case MessageId::kTeamLineCount:
            return MessageHint::kKeptTeamLine;
        case MessageId::kRosterIdUnknown:
        case MessageId::kRosterPlayerMissing:
        case MessageId::kRosterPositionMismatch:
        case MessageId::kRosterIdRepeated:
            return MessageHint::kRosterPlayer;
        case MessageId::kDuplicateTeamPlayerId:
        case MessageId::kDuplicateUnassignedId:
            return MessageHint::kFirstPlayer;
        default:
            return MessageHint::kNone;
    }
}

// Whether a hint's message is about what the hint takes it to be about, and
// has the argument that the hint reads.
constexpr bool HintFitsMessage(const MessageEntry& entry) {
    auto is = [&](MessageAbout about, ArgumentRole role) {
        return entry.about == about && ArgumentIndexOf(entry.id, role) >= 0;
    };
    switch (HintOf(entry.id)) {
        case MessageHint::kNone:
            return true;
        case MessageHint::kTeamWord:
            return is(MessageAbout::kInputLine, ArgumentRole::kTeamWord);
        case MessageHint::kKeptTeamLine:
            return is(MessageAbout::kTeam, ArgumentRole::kTeamAbbreviation);
        case MessageHint::kRosterPlayer:
            return is(MessageAbout::kTeam, ArgumentRole::kPlayerId);
        case MessageHint::kFirstPlayer:
            return is(MessageAbout::kPlayer, ArgumentRole::kPlayerId);
    }
    return false;
}
static_assert(std::all_of(kMessages.begin(), kMessages.end(), HintFitsMessage));

// Hints that follow from the message itself.
void PrintMessageHints(const MessageOrigin& origin, const Message& message, bool line_explained) {
    switch (HintOf(message.id)) {
        case MessageHint::kNone:
            return;
        case MessageHint::kTeamWord:
            if (!line_explained) {
                HintTeamWord(FindArgument(message, ArgumentRole::kTeamWord)->text, origin.file);
            }
            return;
        case MessageHint::kKeptTeamLine:
            // A team without a line has the file as a whole for its origin.
            if (origin.line > 0) {
                Put(kHintIndent);
                Put("only the last line for a team is exported, and this is it\n");
            }
            return;
        case MessageHint::kRosterPlayer:
            HintRosterPlayer(FindArgument(message, ArgumentRole::kPlayerId)->number);
            return;
        case MessageHint::kFirstPlayer:
            HintFirstPlayer(FindArgument(message, ArgumentRole::kPlayerId)->number);
            return;
    }
}

// What the sink has seen so far.
// The origin of the message before is kept so that shape hints come once
// for each run of messages about a line.
struct SinkState {
    int diagnostics;  // messages printed, hints not counted
    InputFile file;   // the file of the message before
    int64_t line;     // its line
    bool loading;     // whether it came while that line was loaded
};
SinkState sink_state = {0, InputFile::kNone, 0, false};

void TakeMessage(const Message& message) {
    if (EntryOf(message.id).about == MessageAbout::kProgress) {
        return;
    }
    const MessageOrigin origin = message_origin;
    ++sink_state.diagnostics;
    bool summary =
        message.id == MessageId::kConsistencyOk || message.id == MessageId::kConsistencyErrors;
    BeginCheckReport(
        {origin.file, UserLineOf(origin.file, origin.line), summary ? "summary" : "error", {}});
    if (origin.file != InputFile::kNone) {
        PutLocation(origin.file, origin.line);
        Put(": ");
    }
    Put(message.text);
    if (origin.file == InputFile::kNone) {
        sink_state.file = InputFile::kNone;
        return;
    }
    bool new_run = origin.file != sink_state.file || origin.line != sink_state.line ||
                   origin.loading != sink_state.loading;
    sink_state.file = origin.file;
    sink_state.line = origin.line;
    sink_state.loading = origin.loading;
    bool line_explained = false;
    // The shape is found only where it is used: for the hints of a new run,
    // and for a team word's hint, which a fault of the line explains.  A
    // line with many messages is then looked at once per run, not once per
    // message, so that check's time grows with its input alone.
    bool shape_used = new_run || HintOf(message.id) == MessageHint::kTeamWord;
    if (origin.line > 0 && shape_used) {
        LineShape shape;
        const LineShape* known = &shape;
        if (origin.loading) {
            shape = FindLineShape(LoadingLineText(), origin.file, origin.line == 1);
        } else {
            known = FindStoredShape(origin.file, origin.line);
        }
        if (known != nullptr) {
            line_explained = HasFault(*known);
            if (new_run) {
                PrintShapeHints(*known, origin.file);
            }
        }
    }
    PrintMessageHints(origin, message, line_explained);
}

}  // namespace

void StartCheckMessages(LineMapFn map) {
    escape_output = IsTerminal(StandardOutput());
    line_map = map;
    sink_state = {0, InputFile::kNone, 0, false};
    stored_player_shapes.read = false;
    stored_team_shapes.read = false;
    held_players = {{}, nullptr};
    held_teams = {{}, nullptr};
    SetMessageSink(TakeMessage);
}

bool OpenCheckedInput(TextInput& reader, const CheckedInput& input) {
    if (input.path != nullptr) {
        return OpenTextInput(reader, input.path);
    }
    OpenTextInputBytes(reader, input.bytes.data(), input.bytes.size());
    return true;
}

void HoldCheckedInput(InputFile file, const CheckedInput& input) {
    (file == InputFile::kPlayers ? held_players : held_teams) = input;
}

int CheckLoadedLeague() {
    LinkRosters();
    int total = CheckDatabase();
    PrintConsistencySummary(total);
    return total;
}

void PutCheckText(std::string_view text) {
    Put(text);
}

int EndCheckMessages() {
    SetMessageSink(nullptr);
    line_map = nullptr;
    return sink_state.diagnostics;
}

namespace {

TextSet TextSetOf(const Charset* text_set) {
    return text_set == nullptr           ? TextSet::kNotGiven
           : *text_set == Charset::kUtf8 ? TextSet::kUtf8
                                         : TextSet::kEightBit;
}

// The bytes a loader reads: a stage's spill, or its bytes in memory.  No
// bytes at all are handed on as an empty input, not as the null that the
// loaders take for a file.
CheckedInput HeldInput(const Bytes& memory) {
    return {memory.data != nullptr ? std::string_view(memory.data, memory.size) : "", nullptr};
}

CheckedInput StagedInput(const Spill& spill, const Bytes& memory) {
    return spill.open ? CheckedInput{{}, spill.file.temp} : HeldInput(memory);
}

// Loads input as file's loader reads it, held until the messages end;
// false when the loader could not read it.
bool LoadChecked(InputFile file, const CheckedInput& input) {
    HoldCheckedInput(file, input);
    bool players = file == InputFile::kPlayers;
    if (input.path != nullptr) {
        return players ? LoadPlayers(input.path) : LoadTeams(input.path);
    }
    const char* name = players ? kPlayerInputName : kTeamInputName;
    const char* data = input.bytes.data();
    size_t size = input.bytes.size();
    return players ? LoadPlayersFromBytes(name, data, size) : LoadTeamsFromBytes(name, data, size);
}

// The file's copy, in the set of --encoding, loaded; false when the loader
// could not read it.
bool LoadCopy(InputFile file, Bytes& copy, const Charset* text_set) {
    ConvertCopy(copy, file, text_set);
    return LoadChecked(file, HeldInput(copy));
}

// One input on its way to the loader (input_stages.h): read once, whole,
// into its copy, then, with --encoding, converted into the next stage.
struct CheckStages {
    InputFile file;              // which input
    const char* folder;          // the league's folder; null for the current one
    const char* name;            // its name in the folder
    const char* copy_name;       // the name its copy's spill is kept beside
    const char* converted_name;  // and its converted stage's
    Spill copy;                  // the input as read
    Bytes copy_bytes;            // the same, where the folder takes no spill
    Spill converted;             // the copy in the game's set
    Bytes converted_bytes;       // the same, in memory
};

// A stage that did not go through, said as the exporter says it (or, for
// memory, on standard error); true when it went through.
bool SayStageResult(StageResult result, const char* name) {
    if (result == StageResult::kReadFailed) {
        Print(MessageId::kReadError, name);
    } else if (result == StageResult::kKeepFailed) {
        Report("%s: too large to hold in memory", name);
    }
    return result == StageResult::kDone;
}

// Reads the input whole into its copy, then converts the copy with
// --encoding; false when it cannot be opened, read or kept.  What the
// loader reads is then the last stage's.
bool StageInput(CheckStages& stages, Source& source, const Charset* text_set) {
    ClearMessageOrigin();
    char path[kPathMax];
    if (!PathInFolder(stages.folder, stages.name, path) || !OpenSourceFile(source, path)) {
        Print(MessageId::kOpenError, stages.name);
        return false;
    }
    OpenSpill(stages.copy, stages.folder, stages.copy_name);
    StageResult copied = FillSource(source, kNormalizeWindow)
                             ? CopySource(source, stages.copy, stages.copy_bytes)
                             : StageResult::kReadFailed;
    CloseSource(source);
    if (!SayStageResult(copied, stages.name)) {
        return false;
    }
    if (text_set == nullptr || *text_set == Charset::kUtf8) {
        return true;
    }
    if (stages.copy.open) {
        if (!OpenSourceFile(source, stages.copy.file.temp)) {
            Print(MessageId::kOpenError, stages.name);
            return false;
        }
    } else {
        HoldSourceBytes(source, stages.copy_bytes.data, stages.copy_bytes.size);
    }
    OpenSpill(stages.converted, stages.folder, stages.converted_name);
    InputConversion c = {*text_set, TakeRefusedCharacter, &stages.file, 1, 0};
    StageResult converted = FillSource(source, kNormalizeWindow)
                                ? ConvertSource(source, c, stages.converted, stages.converted_bytes)
                                : StageResult::kReadFailed;
    CloseSource(source);
    CloseSpill(stages.copy);
    Release(stages.copy_bytes);
    return SayStageResult(converted, stages.name);
}

// The input staged and loaded; false when either failed.
bool StageAndLoad(CheckStages& stages, Source& source, const Charset* text_set) {
    if (!StageInput(stages, source, text_set)) {
        return false;
    }
    bool converted = text_set != nullptr && *text_set != Charset::kUtf8;
    return LoadChecked(stages.file, converted
                                        ? StagedInput(stages.converted, stages.converted_bytes)
                                        : StagedInput(stages.copy, stages.copy_bytes));
}

void ReleaseStages(CheckStages& stages) {
    CloseSpill(stages.copy);
    CloseSpill(stages.converted);
    Release(stages.copy_bytes);
    Release(stages.converted_bytes);
}

// The checks of the loaded league, and the editor's after them: true when
// check ends 0 on them.
bool CheckLoaded(const Charset* text_set) {
    int total = CheckLoadedLeague();
    long long stops = RunEditorChecks(held_players, held_teams, line_map, TextSetOf(text_set)) +
                      refused_characters;
    return total == 0 && sink_state.diagnostics == 1 && stops == 0;
}

// Copies bytes held elsewhere into copy, with room for the conversion.
bool CopyBytes(std::string_view bytes, Bytes& copy) {
    copy.size = 0;
    return Reserve(copy, bytes.size() + 1) && Append(copy, bytes.data(), bytes.size());
}

}  // namespace

void SetCheckCapture(const CheckCapture* to) {
    capture = to;
}

void BeginCheckReport(const CheckReport& report) {
    if (capture != nullptr) {
        capture->begin(capture->context, report);
    }
}

bool CheckLeagueBytes(std::string_view players, std::string_view teams, const Charset* text_set) {
    StartCheckMessages(nullptr);
    ResetDatabase();
    refused_characters = 0;
    bool ok = CopyBytes(players, player_copy) && CopyBytes(teams, team_copy);
    bool loaded = ok && LoadCopy(InputFile::kPlayers, player_copy, text_set) &&
                  LoadCopy(InputFile::kTeams, team_copy, text_set);
    bool clean = loaded && CheckLoaded(text_set);
    EndCheckMessages();
    // The copies are kept for the next check, which is likely of the same size.
    return clean;
}

int RunCheck(const char* folder, const Charset* text_set) {
    if (folder != nullptr && !CanEnterFolder(folder)) {
        Report("%s: cannot enter: %s", folder, std::strerror(errno));
        return 1;
    }
    static char output_buffer[1 << 16];
    std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
    StartCheckMessages(nullptr);
    ResetDatabase();
    // A save of the editor cut off is completed first; one that cannot be
    // leaves the pair as it is, and that is checked.
    std::string unrecovered;
    if (!RecoverJournalledSave(folder, &unrecovered)) {
        Report("%s", unrecovered.c_str());
    }
    // Shared with other checks; an export waits, or is waited for.  A
    // folder that cannot be locked is checked all the same.
    FolderLock lock;
    LockFolder(lock, folder, true);
    refused_characters = 0;
    CheckStages players = {InputFile::kPlayers,
                           folder,
                           kPlayerInputName,
                           kPlayerCopySpillName,
                           kPlayerConvertedSpillName,
                           {},
                           {},
                           {},
                           {}};
    CheckStages teams = {InputFile::kTeams,
                         folder,
                         kTeamInputName,
                         kTeamCopySpillName,
                         kTeamConvertedSpillName,
                         {},
                         {},
                         {},
                         {}};
    Source source = {
        static_cast<char*>(std::malloc(kStageWindowSize)), kNoFile, 0, false, nullptr, 0};
    bool loaded = source.window != nullptr && StageAndLoad(players, source, text_set) &&
                  StageAndLoad(teams, source, text_set);
    if (source.window == nullptr) {
        Report("%s: too large to hold in memory", kPlayerInputName);
    }
    bool clean = loaded && CheckLoaded(text_set);
    EndCheckMessages();
    ReleaseStages(players);
    ReleaseStages(teams);
    std::free(source.window);
    UnlockFolder(lock);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Report("error writing standard output");
        return 1;
    }
    return clean ? 0 : 1;
}

}  // namespace tarnwick::inspect
