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
#include "findings/check.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/messages.h"
#include "checks.h"
#include "columns.h"
#include "console.h"
#include "csv_import.h"
#include "csv_line.h"
#include "export_run.h"
#include "file_io.h"
#include "findings/editor_checks.h"
#include "message_origin.h"
#include "platform.h"
#include "player_database.h"
#include "sheet/charset.h"
#include "sheet/input_stages.h"
#include "sheet/save_journal.h"
#include "sheet/sheet_layout.h"
#include "sheet/sheet_reader.h"

namespace tarnwick::inspect {

namespace {

constexpr std::string_view kHintIndent = "  ";

void Put(CheckRun& run, std::string_view text) {
    if (run.capture != nullptr) {
        run.capture->text(run.capture->context, text);
        return;
    }
    WriteShown(stdout, run.escape_output, text.data(), text.size());
}

void PutNumber(CheckRun& run, int64_t value) {
    char digits[24];
    std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    Put(run, std::string_view(digits, static_cast<size_t>(end.ptr - digits)));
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
void PutColumn(CheckRun& run, InputFile file, int column) {
    Put(run, "column ");
    PutNumber(run, column);
    std::span<const Column> columns = ColumnsOf(file);
    if (column < static_cast<int>(columns.size())) {
        Put(run, " (");
        Put(run, columns[static_cast<size_t>(column)].name);
        Put(run, ")");
    }
}

int64_t UserLineOf(CheckRun& run, InputFile file, int64_t line) {
    return line > 0 && run.line_map != nullptr ? run.line_map(run.line_map_context, file, line)
                                               : line;
}

void PutLocation(CheckRun& run, InputFile file, int64_t line) {
    char place[128];
    size_t placed = run.place != nullptr
                        ? run.place(run.place_context, file, UserLineOf(run, file, line), {}, place,
                                    sizeof place)
                        : 0;
    if (placed > 0) {
        Put(run, std::string_view(place, placed));
        return;
    }
    Put(run, FileName(file));
    if (line > 0) {
        Put(run, ":");
        PutNumber(run, UserLineOf(run, file, line));
    }
}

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
LineShape FindLineShape(CheckRun& run, std::string_view text, InputFile file, bool first) {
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
    SheetRecord& record = run.shape_record;
    bool any = ReadSheetLine(text, &record);
    std::span<const Column> columns = ColumnsOf(file);
    // A comma at the end is blamed only where the empty field after it is
    // the one field too many; that field has its own hint.
    shape.trailing_comma = !shape.cut && text.back() == ',' &&
                           static_cast<size_t>(record.fields) == columns.size() + 1;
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

void PrintShapeHints(CheckRun& run, const LineShape& shape, InputFile file) {
    const char* record = file == InputFile::kPlayers ? "a player" : "a team";
    if (shape.empty) {
        Put(run, kHintIndent);
        Put(run, "an empty line is read as ");
        Put(run, record);
        Put(run, "; remove it\n");
        return;
    }
    if (shape.header) {
        Put(run, kHintIndent);
        Put(run, "a header row is read as ");
        Put(run, record);
        Put(run, "; remove it (`tarnwick-inspect normalize` drops it)\n");
        return;
    }
    if (shape.lone_cr) {
        Put(run, kHintIndent);
        Put(run,
            "the line holds a CR without a line feed, which ends no line; "
            "`tarnwick-inspect normalize` rewrites CR line ends\n");
    } else if (shape.cut) {
        Put(run, kHintIndent);
        Put(run, "the line is longer than ");
        PutNumber(run, static_cast<int64_t>(kLineMax));
        Put(run, " characters; the rest of it is read as a line of its own\n");
    }
    if (shape.delimiter != '\0') {
        Put(run, kHintIndent);
        Put(run, "fields must be separated by commas, and this line's are separated by ");
        Put(run, shape.delimiter == ';' ? "semicolons" : "tabs");
        Put(run, "; `tarnwick-inspect normalize` rewrites a spreadsheet's CSV\n");
    } else if (shape.unquoted >= 0) {
        Put(run, kHintIndent);
        Put(run, "fields must be in double quotes, and ");
        PutColumn(run, file, shape.unquoted);
        Put(run, " is not; `tarnwick-inspect normalize` rewrites a spreadsheet's CSV\n");
    }
    if (shape.comma_inside >= 0) {
        Put(run, kHintIndent);
        Put(run, "a comma splits a field even inside double quotes, and ");
        PutColumn(run, file, shape.comma_inside);
        Put(run, " holds one; take it out\n");
    }
    if (shape.space_before >= 0) {
        Put(run, kHintIndent);
        Put(run, "a space before the opening quote of ");
        PutColumn(run, file, shape.space_before);
        Put(run, " stays in the field; no space may follow a comma\n");
    }
    if (shape.trailing_comma) {
        Put(run, kHintIndent);
        Put(run, "the comma at the end of the line makes one more field; take it out\n");
    }
}

// A character the set of --encoding cannot hold: held for the editor's
// checks, which say it at its cell as a finding that stops.
struct RefusalTarget {
    Findings* findings;  // where it is held
    InputFile file;      // the input converted
};

void TakeRefusedCharacter(void* context, const RefusedCharacter& refused) {
    const auto* target = static_cast<const RefusalTarget*>(context);
    HoldRefusal(*target->findings, target->file, refused);
}

// The copy's UTF-8 in the 8-bit set, before it is loaded; the conversion
// keeps every line where it was.
void ConvertCopy(CheckRun& run, Bytes& copy, InputFile file, const Charset* text_set) {
    if (text_set != nullptr && *text_set != Charset::kUtf8) {
        RefusalTarget target = {&run.findings, file};
        copy.size = ConvertInputText(*text_set, copy.data, copy.size, copy.capacity,
                                     TakeRefusedCharacter, &target);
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
void ReadStoredShapes(CheckRun& run, InputFile file, StoredShapes& shapes) {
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
    if (!OpenCheckedInput(run.reread,
                          file == InputFile::kPlayers ? run.held_players : run.held_teams)) {
        return;
    }
    int64_t line = 1;
    bool line_start = true;
    std::string_view piece;
    while (shapes.count < wanted && ReadTextLine(run.reread, &piece) == ReadStatus::kLine) {
        if (line_start && first[shapes.count].line == line) {
            first[shapes.count++].shape = FindLineShape(run, LineText(piece), file, line == 1);
        }
        line_start = piece.back() == '\n';
        line += line_start;
    }
    CloseTextInput(run.reread);
}

const LineShape* FindStoredShape(CheckRun& run, InputFile file, int64_t line) {
    StoredShapes& shapes = file == InputFile::kPlayers ? run.player_shapes : run.team_shapes;
    if (!shapes.read) {
        ReadStoredShapes(run, file, shapes);
    }
    const KnownShape* begin = shapes.entries;
    const KnownShape* end = begin + shapes.count;
    const KnownShape* found = std::lower_bound(
        begin, end, line, [](const KnownShape& k, int64_t l) { return k.line < l; });
    return found != end && found->line == line ? &found->shape : nullptr;
}

void HintTeamWord(CheckRun& run, std::string_view word, InputFile file) {
    char capitals[3];
    if (word.size() == 3) {
        for (size_t i = 0; i < 3; ++i) {
            char c = word[i];
            capitals[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        }
    }
    Put(run, kHintIndent);
    if (word.size() == 3 && FindTeamIndex(std::string_view(capitals, 3)) >= 0) {
        Put(run, "team abbreviations are written in capitals: ");
        Put(run, std::string_view(capitals, 3));
        Put(run, "\n");
        return;
    }
    if (word.empty()) {
        Put(run, "the team abbreviation is empty");
    } else {
        Put(run, word);
        Put(run, " is none of the ");
        PutNumber(run, kTeamCount);
        Put(run, " team abbreviations");
    }
    if (file == InputFile::kPlayers) {
        Put(run, ", so the player goes into no data file\n");
        return;
    }
    Put(run, ", so the line is left out; they are");
    for (std::string_view abbreviation : TeamAbbreviations) {
        Put(run, " ");
        Put(run, abbreviation);
    }
    Put(run, "\n");
}

// A roster message that names the ID of a stored player: where that player
// is, since the fault may be on either side.
void HintRosterPlayer(CheckRun& run, int32_t id) {
    const PlayerRecord* player = FindPlayer(id);
    int64_t line = LineOfPlayer(player);
    if (line > 0) {
        Put(run, kHintIndent);
        Put(run, "player ");
        PutNumber(run, player->id);
        Put(run, ", ");
        Put(run, player->first_name);
        Put(run, " ");
        Put(run, player->last_name);
        Put(run, ", is at ");
        PutLocation(run, InputFile::kPlayers, line);
        Put(run, "\n");
    }
}

// A player whose ID an earlier one has: where the earlier one is.
void HintFirstPlayer(CheckRun& run, int32_t id) {
    int64_t line = LineOfPlayer(FindPlayer(id));
    if (line > 0) {
        Put(run, kHintIndent);
        Put(run, "the first player with ID ");
        PutNumber(run, id);
        Put(run, " is at ");
        PutLocation(run, InputFile::kPlayers, line);
        Put(run, "\n");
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
void PrintMessageHints(CheckRun& run, const MessageOrigin& origin, const Message& message,
                       bool line_explained) {
    switch (HintOf(message.id)) {
        case MessageHint::kNone:
            return;
        case MessageHint::kTeamWord:
            if (!line_explained) {
                HintTeamWord(run, FindArgument(message, ArgumentRole::kTeamWord)->text,
                             origin.file);
            }
            return;
        case MessageHint::kKeptTeamLine:
            // A team without a line has the file as a whole for its origin.
            if (origin.line > 0) {
                Put(run, kHintIndent);
                Put(run, "only the last line for a team is exported, and this is it\n");
            }
            return;
        case MessageHint::kRosterPlayer:
            HintRosterPlayer(run, FindArgument(message, ArgumentRole::kPlayerId)->number);
            return;
        case MessageHint::kFirstPlayer:
            HintFirstPlayer(run, FindArgument(message, ArgumentRole::kPlayerId)->number);
            return;
    }
}

void TakeMessage(void* context, const Message& message) {
    CheckRun& run = *static_cast<CheckRun*>(context);
    if (EntryOf(message.id).about == MessageAbout::kProgress) {
        return;
    }
    const MessageOrigin origin = message_origin;
    ++run.sink.diagnostics;
    bool summary =
        message.id == MessageId::kConsistencyOk || message.id == MessageId::kConsistencyErrors;
    BeginCheckReport(run, {origin.file,
                           UserLineOf(run, origin.file, origin.line),
                           summary ? "summary" : "error",
                           {}});
    if (origin.file != InputFile::kNone) {
        PutLocation(run, origin.file, origin.line);
        Put(run, ": ");
    }
    Put(run, message.text);
    if (origin.file == InputFile::kNone) {
        run.sink.file = InputFile::kNone;
        return;
    }
    bool new_run = origin.file != run.sink.file || origin.line != run.sink.line ||
                   origin.loading != run.sink.loading;
    run.sink.file = origin.file;
    run.sink.line = origin.line;
    run.sink.loading = origin.loading;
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
            shape = FindLineShape(run, LoadingLineText(), origin.file, origin.line == 1);
        } else {
            known = FindStoredShape(run, origin.file, origin.line);
        }
        if (known != nullptr) {
            line_explained = HasFault(*known);
            if (new_run) {
                PrintShapeHints(run, *known, origin.file);
            }
        }
    }
    PrintMessageHints(run, origin, message, line_explained);
}

}  // namespace

void StartCheckMessages(CheckRun& run, LineMapFn map, const void* map_context) {
    run.escape_output = IsTerminal(StandardOutput());
    run.line_map = map;
    run.line_map_context = map_context;
    run.sink = {0, InputFile::kNone, 0, false};
    run.player_shapes.read = false;
    run.team_shapes.read = false;
    run.held_players = {{}, nullptr};
    run.held_teams = {{}, nullptr};
    SetMessageSink(TakeMessage, &run);
}

bool OpenCheckedInput(TextInput& reader, const CheckedInput& input) {
    if (input.path != nullptr) {
        return OpenTextInput(reader, input.path);
    }
    OpenTextInputBytes(reader, input.bytes.data(), input.bytes.size());
    return true;
}

void HoldCheckedInput(CheckRun& run, InputFile file, const CheckedInput& input) {
    (file == InputFile::kPlayers ? run.held_players : run.held_teams) = input;
}

int CheckLoadedLeague(CheckRun& run) {
    std::memcpy(run.loaded_players, database.team_players, sizeof run.loaded_players);
    LinkRosters();
    int total = CheckDatabase();
    PrintConsistencySummary(total);
    return total;
}

void PutCheckText(CheckRun& run, std::string_view text) {
    Put(run, text);
}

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

int EndCheckMessages(CheckRun& run) {
    SetMessageSink(nullptr);
    run.line_map = nullptr;
    return run.sink.diagnostics;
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
bool LoadChecked(CheckRun& run, InputFile file, const CheckedInput& input) {
    HoldCheckedInput(run, file, input);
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
bool LoadCopy(CheckRun& run, InputFile file, Bytes& copy, const Charset* text_set) {
    ConvertCopy(run, copy, file, text_set);
    return LoadChecked(run, file, HeldInput(copy));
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
        Report(InspectMessage::kTooLargeToHold, name);
    }
    return result == StageResult::kDone;
}

// Reads the input whole into its copy, then converts the copy with
// --encoding; false when it cannot be opened, read or kept.  What the
// loader reads is then the last stage's.
bool StageInput(CheckRun& run, CheckStages& stages, Source& source, const Charset* text_set) {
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
    RefusalTarget target = {&run.findings, stages.file};
    InputConversion c = {*text_set, TakeRefusedCharacter, &target, 1, 0};
    StageResult converted = FillSource(source, kNormalizeWindow)
                                ? ConvertSource(source, c, stages.converted, stages.converted_bytes)
                                : StageResult::kReadFailed;
    CloseSource(source);
    CloseSpill(stages.copy);
    Release(stages.copy_bytes);
    return SayStageResult(converted, stages.name);
}

// A spreadsheet's CSV, which check does not read: its first line that is
// not empty has another delimiter, or fields without quotes and the file's
// field count or its header row: the hints that send a line to normalize.
// *line: where that line is.
bool IsSpreadsheetCsv(CheckRun& run, InputFile file, const CheckedInput& input, int64_t* line) {
    if (!OpenCheckedInput(run.reread, input)) {
        return false;
    }
    bool spreadsheet = false;
    bool line_start = true;
    std::string_view piece;
    *line = 1;
    while (ReadTextLine(run.reread, &piece) == ReadStatus::kLine) {
        std::string_view text = LineText(piece);
        if (line_start && text != "\n" && text != "\r\n") {
            LineShape shape = FindLineShape(run, text, file, *line == 1);
            bool fits = static_cast<size_t>(run.shape_record.fields) == ColumnsOf(file).size();
            spreadsheet = !shape.cut && (shape.delimiter != '\0' ||
                                         (shape.unquoted >= 0 && (fits || shape.header)));
            break;
        }
        line_start = piece.back() == '\n';
        *line += line_start;
    }
    CloseTextInput(run.reread);
    return spreadsheet;
}

// The input staged and loaded; false when either failed, or when it is a
// spreadsheet's CSV, which is said once instead of at each of its lines.
bool StageAndLoad(CheckRun& run, CheckStages& stages, Source& source, const Charset* text_set) {
    if (!StageInput(run, stages, source, text_set)) {
        return false;
    }
    bool converted = text_set != nullptr && *text_set != Charset::kUtf8;
    CheckedInput input = converted ? StagedInput(stages.converted, stages.converted_bytes)
                                   : StagedInput(stages.copy, stages.copy_bytes);
    int64_t line = 1;
    if (IsSpreadsheetCsv(run, stages.file, input, &line)) {
        char what[320];
        FormatPart(what, sizeof what, InspectMessage::kSpreadsheetCsvNotChecked);
        PutLocation(run, stages.file, line);
        Put(run, ": ");
        Put(run, what);
        Put(run, "\n");
        return false;
    }
    return LoadChecked(run, stages.file, input);
}

void ReleaseStages(CheckStages& stages) {
    CloseSpill(stages.copy);
    CloseSpill(stages.converted);
    Release(stages.copy_bytes);
    Release(stages.converted_bytes);
}

// The checks of the loaded league, and the editor's after them: true when
// check ends 0 on them.
bool CheckLoaded(CheckRun& run, const Charset* text_set) {
    int total = CheckLoadedLeague(run);
    long long stops = RunEditorChecks(run, run.held_players, run.held_teams, TextSetOf(text_set),
                                      false, text_set);
    return total == 0 && run.sink.diagnostics == 1 && stops == 0;
}

// Copies bytes held elsewhere into copy, with room for the conversion.
bool CopyBytes(std::string_view bytes, Bytes& copy) {
    copy.size = 0;
    return Reserve(copy, bytes.size() + 1) && Append(copy, bytes.data(), bytes.size());
}

}  // namespace

void BeginCheckReport(CheckRun& run, const CheckReport& report) {
    if (run.capture != nullptr) {
        run.capture->begin(run.capture->context, report);
    }
}

bool CheckLeagueBytes(CheckRun& run, std::string_view players, std::string_view teams,
                      const Charset* text_set) {
    StartCheckMessages(run, nullptr);
    ClearFindings(run.findings);
    ResetDatabase();
    bool ok = CopyBytes(players, run.player_copy) && CopyBytes(teams, run.team_copy);
    bool loaded = ok && LoadCopy(run, InputFile::kPlayers, run.player_copy, text_set) &&
                  LoadCopy(run, InputFile::kTeams, run.team_copy, text_set);
    bool clean = loaded && CheckLoaded(run, text_set);
    if (!loaded) {
        SayHeldRefusals(run);
    }
    EndCheckMessages(run);
    Release(run.player_copy);
    Release(run.team_copy);
    return clean;
}

int RunCheck(const char* folder, const Charset* text_set) {
    if (folder != nullptr && !CanEnterFolder(folder)) {
        Report(InspectMessage::kCannotEnter, folder, std::strerror(errno));
        return 1;
    }
    // The C library's own buffer, which lives as long as standard output.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    auto owned = std::make_unique<CheckRun>();
    CheckRun& run = *owned;
    StartCheckMessages(run, nullptr);
    ResetDatabase();
    // A save of the editor cut off is completed first; one that cannot be
    // leaves the pair as it is, and that is checked.
    std::string unrecovered;
    if (!RecoverJournalledSave(folder, &unrecovered)) {
        ReportComposed(unrecovered);
    }
    // Shared with other checks; an export waits, or is waited for.  A
    // folder that cannot be locked is checked all the same.
    FolderLock lock;
    LockFolder(lock, folder, true);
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
    bool loaded = source.window != nullptr && StageAndLoad(run, players, source, text_set) &&
                  StageAndLoad(run, teams, source, text_set);
    if (source.window == nullptr) {
        Report(InspectMessage::kTooLargeToHold, kPlayerInputName);
    }
    bool clean = loaded && CheckLoaded(run, text_set);
    if (!loaded) {
        SayHeldRefusals(run);  // a file that did not load: the other's refusals all the same
    }
    EndCheckMessages(run);
    ReleaseStages(players);
    ReleaseStages(teams);
    std::free(source.window);
    UnlockFolder(lock);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Report(InspectMessage::kStandardOutputError);
        return 1;
    }
    return clean ? 0 : 1;
}

}  // namespace tarnwick::inspect
