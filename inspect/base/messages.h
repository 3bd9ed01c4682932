// What the inspector prints: the requested output on standard output, and
// everything else on standard error, each message line starting with the
// tool's name.
//
// Both streams go through WriteShown: on a terminal, the control characters
// of the text other than tab and line end are shown escaped, by the
// exporter's rule (EscapeControlBytes), so that a name or a path taken from
// a file cannot retitle or clear it; to a file or a pipe every byte goes out
// as it is.  Whether a stream is a terminal is asked at each write.
//
// The inspector's own messages are a catalogue, as the exporter's are
// (message_catalogue.h): each is written once below, with an identifier,
// and printed by it through Report; a call whose arguments do not fit the
// format's directives does not compile.  A message that is said further
// up than where it arises (an error handed back as text, then printed, or
// answered by the editor) is composed from the catalogue too, by
// AppendMessage, and printed whole by ReportComposed.
#ifndef TARNWICK_INSPECT_MESSAGES_H
#define TARNWICK_INSPECT_MESSAGES_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform.h"

namespace tarnwick::inspect {

inline constexpr const char* kToolName = "tarnwick-inspect";

// Writes length bytes of text to stream, escaped when terminal.
void WriteShown(std::FILE* stream, bool terminal, const char* text, size_t length);

// Whether the stream is a terminal, asked at every write rather than kept:
// one system call a line, on the short outputs that come this way (check's
// and build's messages, the bulk of any output, decide once for the run).
bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();

// Writes to standard output as it is shown there.
void WriteOut(const char* text, size_t length);

// Formats like printf and writes it to standard output as it is shown there.
void PrintOut(const char* format, ...) TARNWICK_PRINTF(1, 2);

// Writes text to standard error as it is shown there, after what standard
// output holds so far.
void WriteError(std::string_view text);

// Writes "tarnwick-inspect: <text>\n" to standard error as WriteError does,
// for a text that AppendMessage composed from the catalogue.
void ReportComposed(std::string_view text);

// One per message of the catalogue, in the order of its table.
enum class InspectMessage : uint8_t {
    // The command line.
    kMissingCommand,
    kUnknownCommand,
    kUnknownOption,
    kTooManyArguments,
    kOptionNeedsValue,
    kOptionMisplaced,
    kOperandCount,
    kNotAPort,
    kNotADelimiter,
    kNotACharset,
    kTryHelp,
    // Files and folders.
    kCannotOpen,
    kCannotRead,
    kCannotReadAgain,
    kCannotCreate,
    kCannotWrite,
    kReadError,
    kFileChanged,
    kNotAFolder,
    kNotADataFile,
    kDeviceName,
    kStandardOutputError,
    kTooLargeToHold,
    kWorkbookIsXls,
    kWorkbookIsOds,
    kWorkbookHasPassword,
    kWorkbookBroken,
    kWorkbookWithoutSheet,
    kWorkbookOverLimit,
    kWorkbookDeclaresEntities,
    kCannotRemove,
    kCannotEnter,
    // The history of the data files, and restore.
    kNotASetNumber,
    kNotASetCount,
    kHistoryCannotList,
    kHistoryCannotKeep,
    kHistoryNoSet,
    kHistorySetDamaged,
    kRestoreCannotWrite,
    kCannotPlace,
    kHistoryKeptMixed,
    kRestoreCannotPlace,
    kRestoreNotFlushed,
    kHistoryEmpty,
    kHistoryEntry,
    kHistoryAccountLine,
    kRestored,
    kRestoreKept,
    kRestoreRemoved,
    kRestoreAccount,
    // The editor.
    kPortInUse,
    kCannotListen,
    kLeagueTooLarge,
    kNotASpreadsheetCsv,
    kAnotherFilesRecords,
    kLeagueNotLoaded,
    kNoBrowser,
    // An interrupted save of the editor, at the next open.
    kSaveRolledBack,
    kSaveNotCompleted,
    kSaveCompleted,
    kJournalUnreadable,
    kSaveCannotWrite,
    kSaveCannotPlace,
    kSaveNotFlushed,
    // The data files.
    kNotWholeRecords,
    kTeamFileSize,
    kPlayerTextWithoutNul,
    kTeamTextWithoutNul,
    kTooManyRecords,
    kTooManyDataFiles,
    kNoDataFileInFolder,
    kNoTeamFileInFolder,
    kFileIssue,
    kPlayerChecksFailed,
    // build's account of what it changes.
    kBuildCannotCompare,
    kSpoiledDate,
    kSpoiledZeros,
    kSpoiledDecimals,
    // normalize.
    kLocatedProblem,
    kLocatedProblemInColumn,
    kLocatedWarning,
    kOnlyEmptyRows,
    kFirstRecordFields,
    kFirstRecordFieldsFound,
    kFirstRecordCut,
    kHeaderFieldsNotRead,
    kHeaderColumnMissing,
    kHeaderColumnsMissing,
    kHeaderNameClose,
    kHeaderNamedTwice,
    kTrailingDelimiterHint,
    kFieldCountHint,
    kSpreadsheetCsvNotChecked,
    kProblemsNothingWritten,
    // workbook.
    kNotAWorkbookName,
    kWorkbookExists,
    kNoLeagueInFolder,
    kNotUtf8Text,
    kWorkbookNotWritten,
    kWorkbookWritten,
    // What a record of a data file holds that its printed line cannot give
    // again: parts, each one issue of a kFileIssue.
    kIssueTextWithoutNul,
    kIssueBytesAfterNul,
    kIssueTextHolds,
    kIssueReservedBytes,
    kIssueFactor,
    kIssuePositionCopy,
    kIssueOddStamina,
    kIssueInnings,
    kIssueDerivedStat,
    kIssueTeamIndex,
    kIssueAbbreviation,
    kIssueRepairs,
    kIssueTeamOrder,
    kIssueTeamFull,
    kIssueTeamPrintedTwice,
};

// How a message is printed.
enum class MessageForm : uint8_t {
    kReported,  // "tarnwick-inspect: TEXT" and a line end
    kLine,      // TEXT as it is, its line end included
    kPart,      // a piece of another message's text, never printed alone
};

struct InspectMessageEntry {
    InspectMessage id;   // equal to its index
    MessageForm form;    // how it is printed
    const char* format;  // the printf format
};

// The catalogue.  One line per message, so that each text can be found
// whole.
// clang-format off
inline constexpr auto kInspectMessages = [] {
    using enum InspectMessage;
    using enum MessageForm;
    return std::array<InspectMessageEntry, static_cast<size_t>(kIssueTeamPrintedTwice) + 1>{{
        {kMissingCommand, kReported, "missing command"},
        {kUnknownCommand, kReported, "unknown command '%s'"},
        {kUnknownOption, kReported, "unknown option '%s'"},
        {kTooManyArguments, kReported, "too many arguments"},
        {kOptionNeedsValue, kReported, "%s needs %s"},
        {kOptionMisplaced, kReported, "%s goes with %s only"},
        {kOperandCount, kReported, "%s takes %s"},
        {kNotAPort, kReported, "'%s' is not a port: give a number from 0 to 65535"},
        {kNotADelimiter, kReported, "'%s' is not a delimiter: give one character or comma, semicolon, tab"},
        {kNotACharset, kReported, "'%s' is not a character set: give one of %s"},
        {kTryHelp, kLine, "Try '%s --help' for more information.\n"},
        {kCannotOpen, kReported, "%s: cannot open: %s"},
        {kCannotRead, kReported, "%s: cannot read: %s"},
        {kCannotReadAgain, kReported, "%s: cannot read it again: %s"},
        {kCannotCreate, kReported, "%s: cannot create: %s"},
        {kCannotWrite, kReported, "%s: cannot write: %s"},
        {kReadError, kReported, "%s: read error: %s"},
        {kFileChanged, kReported, "%s: the file changed while it was read"},
        {kNotAFolder, kReported, "%s: not a folder"},
        {kNotADataFile, kReported, "%s: not a data file: %s"},
        {kDeviceName, kReported, "%s: names a device on Windows, not a file; give normalize a file to write"},
        {kStandardOutputError, kReported, "error writing standard output"},
        {kTooLargeToHold, kReported, "%s: too large to hold in memory"},
        {kWorkbookIsXls, kReported, "%s: an .xls workbook (the older Excel file): save it as .xlsx (Excel Workbook)"},
        {kWorkbookIsOds, kReported, "%s: an OpenDocument spreadsheet (.ods): save it as .xlsx (Excel 2007-365)"},
        {kWorkbookHasPassword, kReported, "%s: the workbook is protected by a password: save it without one"},
        {kWorkbookBroken, kReported, "%s: not a workbook that can be read: %s"},
        {kWorkbookWithoutSheet, kReported, "%s: the workbook has no sheet named '%s' (tarnwick-inspect workbook writes players and teams)"},
        {kWorkbookOverLimit, kReported, "%s: %s: more than %lld %s; not read"},
        {kWorkbookDeclaresEntities, kReported, "%s: %s declares a DTD or entities, which a workbook never does; not read"},
        {kCannotRemove, kReported, "%s: cannot remove: %s"},
        {kCannotEnter, kReported, "%s: cannot enter: %s"},
        {kNotASetNumber, kReported, "'%s' is not a set number: give a number that tarnwick-inspect history lists"},
        {kNotASetCount, kReported, "'%s' is not a number of sets: give a number from 0 to %d"},
        {kHistoryCannotList, kReported, "%s: cannot list: %s"},
        {kHistoryCannotKeep, kReported, "cannot keep the data files this run replaces in %s: %s: %s; nothing is replaced (build, restore and edit given --keep-history 0 replace them without keeping them)"},
        {kHistoryNoSet, kReported, "%s holds no set %d (tarnwick-inspect history lists its sets)"},
        {kHistorySetDamaged, kReported, "set %d of %s cannot be put back: %s: %s; nothing is replaced"},
        {kRestoreCannotWrite, kReported, "%s: cannot write: %s; nothing is replaced"},
        {kCannotPlace, kReported, "%s: cannot put in place: %s"},
        {kHistoryKeptMixed, kReported, "the folder's data files are a mix of the set they replaced and the new one: the set they replaced is kept whole as set %d (restore %d puts it back)"},
        {kRestoreCannotPlace, kReported, "%s: cannot put in place: %s; the folder holds the data files it had"},
        {kRestoreNotFlushed, kReported, "%s: cannot be flushed to disk: %s; the files put back may not survive a power cut"},
        {kHistoryEmpty, kLine, "%s holds no replaced set of data files\n"},
        {kHistoryEntry, kLine, "%4d  %s  %s\n"},
        {kHistoryAccountLine, kLine, "      %.*s\n"},
        {kRestored, kLine, "restore: put back set %d (%s): %s\n"},
        {kRestoreKept, kLine, "restore: the set it replaced is kept as set %d (restore %d puts it back)\n"},
        {kRestoreRemoved, kLine, "restore: removed %s, which set %d does not hold\n"},
        {kRestoreAccount, kPart, "replaced by the restore of set %d (%s)"},
        {kPortInUse, kReported, "port %d is in use"},
        {kCannotListen, kReported, "cannot listen on 127.0.0.1:%d"},
        {kLeagueTooLarge, kReported, "the league is too large to edit: player.csv and team.csv hold %lld bytes, and the editor takes at most %lld (%lld MiB); a league the game can hold is far smaller"},
        {kNotASpreadsheetCsv, kReported, "%s: not a spreadsheet's CSV of this file's %zu columns (tarnwick-inspect build says more)"},
        {kAnotherFilesRecords, kReported, "%s: %d fields, not %zu: the records of another file"},
        {kLeagueNotLoaded, kReported, "the league cannot be loaded until these are mended:"},
        {kNoBrowser, kReported, "cannot open a browser; open the address above in one"},
        {kSaveRolledBack, kReported, "an interrupted save was rolled back: the folder holds the pair it had"},
        {kSaveNotCompleted, kReported, "an interrupted save was not completed: %s was changed after it; the folder is left as it is"},
        {kSaveCompleted, kReported, "an interrupted save was completed: the folder holds the pair it saved"},
        {kJournalUnreadable, kReported, "%s cannot be read as the journal of a save, so an interrupted save is neither completed nor rolled back and the folder is left as it is: see that player.csv and team.csv (or the .bak pair) are the pair you want, then remove %s"},
        {kSaveCannotWrite, kReported, "an interrupted save cannot be completed: cannot write %s: %s; it is tried again at the next open"},
        {kSaveCannotPlace, kReported, "an interrupted save cannot be completed: cannot put %s in place: %s; it is tried again at the next open"},
        {kSaveNotFlushed, kReported, "an interrupted save cannot be completed: the folder could not be flushed to disk; it is tried again at the next open"},
        {kNotWholeRecords, kReported, "%s: %lld bytes is not a whole number of %d-byte player records%s"},
        {kTeamFileSize, kReported, "%s: %lld bytes; a team data file has %d"},
        {kPlayerTextWithoutNul, kReported, "%s: record %lld (ID %d): %.*s has no NUL within its %d bytes"},
        {kTeamTextWithoutNul, kReported, "%s: %.*s has no NUL within its %d bytes"},
        {kTooManyRecords, kReported, "%s: %lld records, more than the %d an export can hold"},
        {kTooManyDataFiles, kReported, "more data files than the %d that one command takes"},
        {kNoDataFileInFolder, kReported, "%s: no data file in this folder"},
        {kNoTeamFileInFolder, kReported, "%s: no team data file in this folder"},
        {kFileIssue, kReported, "%s: %s"},
        {kPlayerChecksFailed, kReported, "%s: could not run the exporter's player checks; their repairs are not shown"},
        {kBuildCannotCompare, kReported, "the data files in the folder cannot be read, so build does not say what it changes"},
        {kSpoiledDate, kPart, "%s: was %s, now %s: a date's day number, as a spreadsheet stores a text it reads as a date"},
        {kSpoiledZeros, kPart, "%s: was %s, now %s: the leading zeros are lost, as a spreadsheet drops them from a number"},
        {kSpoiledDecimals, kPart, "%s: was %s, now %s: the decimals are lost, as a spreadsheet saves a number as it shows it"},
        {kLocatedProblem, kLine, "%s:%lld: %s\n"},
        {kLocatedProblemInColumn, kLine, "%s:%lld: %s (%.*s)\n"},
        {kLocatedWarning, kLine, "%s:%lld: warning: %s\n"},
        {kOnlyEmptyRows, kLine, "%s:%lld: nothing but empty rows in the %lld bytes read to find the first record; a player.csv record has %d and a team.csv record %d (column 0)\n"},
        {kFirstRecordFields, kLine, "%s:%lld: %s%d %s with %s as the delimiter; a player.csv record has %d and a team.csv record %d (column 0)\n"},
        {kFirstRecordFieldsFound, kLine, "%s:%lld: %s%d %s with a comma as the delimiter, %d with a semicolon, %d with a tab; a player.csv record has %d and a team.csv record %d (column 0)\n"},
        {kFirstRecordCut, kPart, "the first record goes on past the %lld bytes read to %s, where it has "},
        {kHeaderFieldsNotRead, kPart, "%s %s none of the columns of %s, and not read"},
        {kHeaderColumnMissing, kPart, "the header row names no column %.*s%s"},
        {kHeaderColumnsMissing, kPart, "the header row names none of these %d columns of %s: %s"},
        {kHeaderNameClose, kPart, "; its column %d, \"%.*s\", may be it renamed"},
        {kHeaderNamedTwice, kPart, "the header row names column %.*s twice, in columns %d and %d"},
        {kTrailingDelimiterHint, kPart, "the delimiter at the end of the line makes one more field, an empty one; take it out"},
        {kFieldCountHint, kPart, "without a header row the fields are read by their place; a header row naming the columns (the first line of `tarnwick-inspect %s --header`) lets build read them by name, in any order, and leave out the others"},
        {kSpreadsheetCsvNotChecked, kPart, "a spreadsheet's CSV; check reads the strict form only, every field in double quotes between commas, as tarnwick-export does (`tarnwick-inspect normalize` writes it), and `tarnwick-inspect build` reads a spreadsheet's CSV as it is"},
        {kProblemsNothingWritten, kReported, "%s: %lld problem%s; %s is not written"},
        {kNotAWorkbookName, kReported, "%s: a workbook's name ends in .xlsx"},
        {kWorkbookExists, kReported, "%s: exists; give --force to write over it"},
        {kNoLeagueInFolder, kReported, "%s: holds neither data files nor player.csv and team.csv"},
        {kNotUtf8Text, kReported, "%s:%lld: bytes that are not UTF-8: give --encoding with the 8-bit set the text is stored in"},
        {kWorkbookNotWritten, kReported, "%s: cannot write the workbook: %s"},
        {kWorkbookWritten, kReported, "%s: written from the %s of %s"},
        {kIssueTextWithoutNul, kPart, "%s has no NUL within its %zu bytes"},
        {kIssueBytesAfterNul, kPart, "%s has non-zero bytes after its NUL; the exporter writes zeros there"},
        {kIssueTextHolds, kPart, "%s holds a %s, which a %s field cannot carry"},
        {kIssueReservedBytes, kPart, "%s holds non-zero bytes; the exporter writes zeros there"},
        {kIssueFactor, kPart, "factor %.9g is outside 0.5 to 1.5; the exporter stores 0.6 for it"},
        {kIssuePositionCopy, kPart, "position_copy %d differs from position %d; the exporter stores one value in both"},
        {kIssueOddStamina, kPart, "stamina %d is odd; column %d stores ten times a whole number, which is even (printed %d, which stores %d)"},
        {kIssueInnings, kPart, "%s %d has no column %d value that stores it"},
        {kIssueDerivedStat, kPart, "%s %d is not batting_stats[%d] - [%d] - [%d] - [%d] = %d, which the exporter stores"},
        {kIssueTeamIndex, kPart, "team_index %d names no team; the exporter never writes such a player to the player data file"},
        {kIssueAbbreviation, kPart, "abbreviation \"%s\" is none of the %d team abbreviations; the exporter stores no such team"},
        {kIssueRepairs, kPart, "the exporter's player checks would change %s"},
        {kIssueTeamOrder, kPart, "team %s comes after team %s; the exporter writes the players in team order"},
        {kIssueTeamFull, kPart, "team %s already has %d players; the exporter drops this one"},
        {kIssueTeamPrintedTwice, kPart, "team %s was also printed from %s; the exporter keeps only the later line"},
    }};
}();
// clang-format on

constexpr const InspectMessageEntry& EntryOf(InspectMessage id) {
    return kInspectMessages[static_cast<size_t>(id)];
}

// The C type that a printf directive of the catalogue takes.
enum class DirectiveType : uint8_t {
    kNone,      // no argument, or one the catalogue does not use
    kInt,       // %d, %c, %02X and a * width or precision: an int or a narrower integer
    kLongLong,  // %lld
    kSize,      // %zu
    kText,      // %s
    kDouble,    // %g, with a precision: a double
};

template <typename T>
constexpr DirectiveType DirectiveTypeOf() {
    if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        return DirectiveType::kText;
    } else if constexpr (std::is_same_v<T, long long>) {
        return DirectiveType::kLongLong;
    } else if constexpr (std::is_same_v<T, double>) {
        return DirectiveType::kDouble;
    } else if constexpr (std::is_same_v<T, size_t>) {
        return DirectiveType::kSize;
    } else if constexpr (std::is_integral_v<T> && sizeof(T) <= sizeof(int) &&
                         !std::is_same_v<T, bool>) {
        return DirectiveType::kInt;
    } else {
        return DirectiveType::kNone;
    }
}

// Walks the format's directives and matches each argument they take with
// types, in order; true when every one fits and none is left over.
constexpr bool FormatTakes(std::string_view format, const DirectiveType* types, size_t count) {
    size_t next = 0;
    auto take = [&](DirectiveType wanted) { return next < count && types[next++] == wanted; };
    for (size_t at = 0; at < format.size(); ++at) {
        if (format[at] != '%') {
            continue;
        }
        ++at;
        if (at < format.size() && format[at] == '%') {
            continue;
        }
        while (at < format.size() && (format[at] == '-' || format[at] == '0')) {
            ++at;
        }
        while (at < format.size() && format[at] >= '1' && format[at] <= '9') {
            ++at;
        }
        if (at + 1 < format.size() && format[at] == '.' && format[at + 1] == '*') {
            if (!take(DirectiveType::kInt)) {
                return false;
            }
            at += 2;
        } else if (at < format.size() && format[at] == '.') {
            ++at;
            while (at < format.size() && format[at] >= '0' && format[at] <= '9') {
                ++at;
            }
        }
        DirectiveType wanted = DirectiveType::kNone;
        std::string_view rest = format.substr(at);
        if (rest.starts_with("lld")) {
            wanted = DirectiveType::kLongLong;
        } else if (rest.starts_with("zu")) {
            wanted = DirectiveType::kSize;
        } else if (rest.starts_with("d") || rest.starts_with("c") || rest.starts_with("X")) {
            wanted = DirectiveType::kInt;
        } else if (rest.starts_with("s")) {
            wanted = DirectiveType::kText;
        } else if (rest.starts_with("g")) {
            wanted = DirectiveType::kDouble;
        }
        if (wanted == DirectiveType::kNone || !take(wanted)) {
            return false;
        }
    }
    return next == count;
}

// Not constexpr: a call to it is what makes a CheckedMessage fail to compile.
void ArgumentsDoNotFitTheFormat();

// A message identifier whose format takes arguments of the types Args, and
// whose form is a part (part) or a message printed alone (not part).
template <bool part, typename... Args>
struct CheckedMessage {
    InspectMessage id;  // the message printed

    consteval CheckedMessage(InspectMessage message) : id(message) {
        constexpr DirectiveType types[] = {DirectiveTypeOf<Args>()..., DirectiveType::kNone};
        if ((EntryOf(message).form == MessageForm::kPart) != part ||
            !FormatTakes(EntryOf(message).format, types, sizeof...(Args))) {
            ArgumentsDoNotFitTheFormat();
        }
    }
};

// Prints the entry's format with the arguments that follow, as its form
// says.  Report checks the arguments and calls it.
void ReportEntry(const InspectMessageEntry* entry, ...);

// Appends the entry's format with the arguments that follow to out.
// AppendMessage checks the arguments and calls it.
void AppendEntry(std::string* out, const InspectMessageEntry* entry, ...);

// Formats the entry's format with the arguments that follow into out, as
// snprintf does.  FormatPart checks the arguments and calls it.
void FormatEntry(char* out, size_t capacity, const InspectMessageEntry* entry, ...);

// Prints message id of the catalogue with these arguments, e.g.
// Report(InspectMessage::kCannotOpen, path, std::strerror(errno)).
template <typename... Args>
void Report(CheckedMessage<false, std::type_identity_t<Args>...> message, Args... args) {
    ReportEntry(&EntryOf(message.id), args...);
}

// Appends the text of message id of the catalogue with these arguments to
// out, for a message said further up: a reported message without the tool's
// name and line end (ReportComposed adds them), a line as it is.
template <typename... Args>
void AppendMessage(std::string* out, CheckedMessage<false, std::type_identity_t<Args>...> message,
                   Args... args) {
    AppendEntry(out, &EntryOf(message.id), args...);
}

// Formats the part id of the catalogue with these arguments into out.
template <typename... Args>
void FormatPart(char* out, size_t capacity,
                CheckedMessage<true, std::type_identity_t<Args>...> message, Args... args) {
    FormatEntry(out, capacity, &EntryOf(message.id), args...);
}

// Why a file could not be opened, for a message: strerror's text, but for
// what OpenRegularFile refuses (a FIFO, a device, a socket), which it says.
const char* OpenFailureText(int error);

}  // namespace tarnwick::inspect

#endif
