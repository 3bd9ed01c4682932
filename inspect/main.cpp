// tarnwick-inspect: the command line of the exporter's companion.  Reads the
// game data files that tarnwick-export writes and prints them back as its
// input lines or as tables, compares exports, checks a league folder with the
// exporter's own code, and rewrites a spreadsheet's CSV in the exporter's
// strict form; this file reads the arguments and hands each command on.
//
// The command line is two tables: the commands (each with its operands, a
// summary and the function that runs it) and the options (each with its
// argument, a summary and the commands it goes with, with what it does for
// each).  The general help, each command's help, the usage checks and the
// dispatch are all made from them, so that none can say what another does
// not; the manual page's test holds the page to the helps.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/messages.h"
#include "build/build.h"
#include "build/history.h"
#include "datafiles/commands.h"
#include "editor/edit_server.h"
#include "file_io.h"
#include "findings/check.h"
#include "message_catalogue.h"
#include "platform.h"
#include "sheet/charset.h"
#include "sheet/normalize.h"
#include "workbook/workbook.h"

#ifndef TARNWICK_VERSION
// Used when the build does not define the macro itself; --version then prints "tarnwick-inspect
// unknown".
#define TARNWICK_VERSION "unknown"
#endif

namespace {

using tarnwick::inspect::InspectMessage;
using tarnwick::inspect::kToolName;
using tarnwick::inspect::Report;

// Kept apart from 1, which the help gives to bad files and differing exports, so that a script can
// tell a wrong command line from a wrong file.
constexpr int kUsageError = 2;

// The most arguments that are not options, the command's word included.
constexpr int kOperandCapacity = 4096;

// The column of the help texts, after "  " and an entry's name and
// arguments.
constexpr int kHelpTextColumn = 20;

// The commands, and kNone.
enum class CommandId : uint8_t {
    kNone,  // the end of a list of commands
    kPlayers,
    kTeam,
    kShow,
    kDiff,
    kCheck,
    kNormalize,
    kBuild,
    kEdit,
    kHistory,
    kRestore,
    kWorkbook,
    kHelp,
};

// The options, in the order of kOptions and of the helps.
enum class OptionId : uint8_t {
    kHeader,
    kEncoding,
    kDelimiter,
    kForce,
    kPrune,
    kChanges,
    kDryRun,
    kPort,
    kNoBrowser,
    kKeepHistory,
    kOutput,
    kHelp,
    kVersion,
    kEndOfOptions,
};

constexpr size_t kOptionCount = static_cast<size_t>(OptionId::kEndOfOptions) + 1;

// What the command line asks for: the command's word and operands, and the
// options' values.
struct CommandLine {
    const char* operands[kOperandCapacity];  // the command's word, then its operands
    int count;                               // of operands, the word included
    std::array<bool, kOptionCount> given;    // by OptionId: whether the option was given
    bool header;                             // --header
    bool force;                              // --force
    bool prune;                              // --prune
    bool changes;                            // --changes
    bool dry_run;                            // --dry-run
    bool no_browser;                         // --no-browser
    char delimiter;                          // --delimiter's character; 0: found from the input
    int port;                                // --port's number; 0: a free port
    int sets_kept;                           // --keep-history's number, when given
    const char* output;                      // --output's path, or null
    tarnwick::inspect::Charset charset;      // --encoding's set, when given
};

// The operands after the command's word, and how many.
const char* const* Arguments(const CommandLine& line) {
    return line.operands + 1;
}
int ArgumentCount(const CommandLine& line) {
    return line.count - 1;
}
// The one operand of a command that takes at most one, or null.
const char* OptionalArgument(const CommandLine& line) {
    return ArgumentCount(line) == 1 ? Arguments(line)[0] : nullptr;
}
// --keep-history's number, or kNoSetsKeptGiven.
int SetsKeptGiven(const CommandLine& line) {
    return line.given[static_cast<size_t>(OptionId::kKeepHistory)]
               ? line.sets_kept
               : tarnwick::inspect::kNoSetsKeptGiven;
}
// The replaced sets the history of folder keeps after the run.
int SetsKept(const CommandLine& line, const char* folder) {
    return tarnwick::inspect::SetsToKeep(folder, SetsKeptGiven(line));
}
// --encoding's set, or null when not given: bytes as they are.
const tarnwick::inspect::Charset* TextSet(const CommandLine& line) {
    return line.given[static_cast<size_t>(OptionId::kEncoding)] ? &line.charset : nullptr;
}

// A command: what it takes and says, and what runs it.
struct CommandEntry {
    CommandId id;          // the command
    const char* name;      // its word
    const char* operands;  // as the helps show them
    int least;             // operands after the word, at least
    int most;              // and at most; -1: no limit
    const char* takes;     // what the operands are, for the message when they are not
    const char* summary;   // lines of the helps, without their line ends' indent
    int (*run)(const CommandLine& line);  // runs it; the exit status
};

// What an option does for some of the commands it goes with.
struct OptionUse {
    std::array<CommandId, 3> commands;  // in the order of the options' messages; kNone-ended
    const char* summary;                // lines of the command's help
};

// An option: how it is written, what it says, the commands it goes with and
// what takes its argument.
struct OptionEntry {
    OptionId id;                    // the option
    const char* name;               // its long name
    const char* short_name;         // a one-letter name, or null
    const char* argument;           // its argument, as the helps show it; null: none
    const char* wanted;             // what the argument must be, for the message when it is missing
    const char* summary;            // lines of the general help
    std::array<OptionUse, 4> uses;  // the commands it goes with; none: any, or none at all
    // Takes the argument (null for an option without one) into line; false
    // when it is not valid, said as a usage error.
    bool (*take)(const char* value, CommandLine* line);
};

// help [COMMAND]; defined after the tables that it prints.
int PrintHelpFor(const CommandLine& line);

// restore [DIR] N; defined after the usage error that it may end in.
int RunRestoreCommand(const CommandLine& line);

// clang-format off
constexpr std::array<CommandEntry, 12> kCommands = {{
    {CommandId::kPlayers, "players", "FILE", 1, 1, "one player data file",
     "print a player data file (tarnwickplyr.dat) as player.csv lines",
     [](const CommandLine& line) {
         return tarnwick::inspect::RunPlayers(Arguments(line)[0], line.header, TextSet(line));
     }},
    {CommandId::kTeam, "team", "FILE...", 1, -1, "one or more team data files",
     "print team data files (XXX.DAT) as team.csv lines; an\n"
     "export folder stands for the team files in it, in team order",
     [](const CommandLine& line) {
         return tarnwick::inspect::RunTeams(Arguments(line), ArgumentCount(line), line.header,
                                            TextSet(line));
     }},
    {CommandId::kShow, "show", "FILE...", 1, -1, "one or more data files",
     "print data files as tables of named fields: a file named\n"
     "tarnwickplyr.dat as player records, any other as a team\n"
     "file; an export folder stands for its tarnwickplyr.dat, if\n"
     "there, and team files",
     [](const CommandLine& line) {
         return tarnwick::inspect::RunShow(Arguments(line), ArgumentCount(line));
     }},
    {CommandId::kDiff, "diff", "OLD NEW", 2, 2, "two export folders",
     "compare the data files of two export folders",
     [](const CommandLine& line) {
         return tarnwick::inspect::RunDiff(Arguments(line)[0], Arguments(line)[1],
                                           TextSet(line));
     }},
    {CommandId::kCheck, "check", "[DIR]", 0, 1, "at most one league folder",
     "the exporter's messages for a league folder (default: the\n"
     "current one), each at its input line, or for a workbook\n"
     "(DIR a FILE.xlsx) read as build reads it, each at its cell;\n"
     "writes nothing",
     [](const CommandLine& line) {
         const char* folder = OptionalArgument(line);
         return tarnwick::inspect::NamesWorkbookFile(folder)
                    ? tarnwick::inspect::RunWorkbookCheck(folder, TextSet(line))
                    : tarnwick::inspect::RunCheck(folder, TextSet(line));
     }},
    {CommandId::kNormalize, "normalize", "IN OUT", 2, 2, "an input and an output file",
     "rewrite a spreadsheet's CSV (IN) in the exporter's strict form;\n"
     "IN a FILE.xlsx: its sheets, read as build reads them, as\n"
     "player.csv and team.csv in the folder OUT",
     [](const CommandLine& line) {
         const char* in = Arguments(line)[0];
         return tarnwick::inspect::NamesWorkbookFile(in)
                    ? tarnwick::inspect::RunWorkbookNormalize(in, Arguments(line)[1],
                                                              TextSet(line))
                    : tarnwick::inspect::RunNormalize(in, Arguments(line)[1], line.delimiter,
                                                      TextSet(line));
     }},
    {CommandId::kBuild, "build", "[DIR]", 0, 1, "at most one league folder",
     "write the data files of a league folder (default: the current\n"
     "one) from its player.csv and team.csv in any form normalize\n"
     "reads, which stay as they are, or from a workbook's sheets\n"
     "players and teams (DIR a FILE.xlsx, or a folder with one\n"
     "workbook and no CSV), into its folder; prints what check prints",
     [](const CommandLine& line) {
         return tarnwick::inspect::RunBuild(OptionalArgument(line), line.delimiter, line.force,
                                            line.prune, TextSet(line), line.changes,
                                            line.dry_run, SetsKept(line, OptionalArgument(line)));
     }},
    {CommandId::kEdit, "edit", "[DIR]", 0, 1, "at most one league folder",
     "edit a league folder (default: the current one) in the\n"
     "browser: serves the editor on 127.0.0.1, prints its\n"
     "address first and opens the browser on it",
     [](const CommandLine& line) {
         return tarnwick::inspect::RunEdit(OptionalArgument(line), line.port, !line.no_browser,
                                           TextSet(line), SetsKeptGiven(line));
     }},
    {CommandId::kHistory, "history", "[DIR]", 0, 1, "at most one league folder",
     "list the sets of data files that builds, the editor's\n"
     "Export and restores replaced in a league folder (default:\n"
     "the current one), kept in its tarnwick-history: number,\n"
     "time, and what the run changed",
     [](const CommandLine& line) { return tarnwick::inspect::RunHistory(OptionalArgument(line)); }},
    {CommandId::kRestore, "restore", "[DIR] N", 1, 2, "a set number, after at most one league folder",
     "put set N of the history back as the data files of a league\n"
     "folder (default: the current one), all of them or none; the\n"
     "set it replaces is kept as a new set, and a data file that\n"
     "set N does not hold is removed",
     RunRestoreCommand},
    {CommandId::kWorkbook, "workbook", "[DIR]", 0, 1, "at most one league folder",
     "write a league folder (default: the current one) as one\n"
     "workbook (.xlsx) for Calc and Excel, from its data files, or\n"
     "from its player.csv and team.csv when it has none: text\n"
     "kept as text, each column's values checked as they are typed",
     [](const CommandLine& line) {
         return tarnwick::inspect::RunWorkbook({OptionalArgument(line), line.output, line.force,
                                                TextSet(line)});
     }},
    {CommandId::kHelp, "help", "[COMMAND]", 0, 1, "at most one command",
     "print this help, or the help of COMMAND",
     PrintHelpFor},
}};
// clang-format on

// The character of a --delimiter value, or 0 when it names none: one byte
// that is not a quote or a line end, or a name.
char ParseDelimiter(const char* text) {
    // The names are compared first and in lower case only; "Comma" falls through to the one-byte
    // test and is refused as too long.
    if (std::strcmp(text, "comma") == 0) {
        return ',';
    }
    if (std::strcmp(text, "semicolon") == 0) {
        return ';';
    }
    // The second spelling is a backslash and the letter t, two characters, as a shell passes \t on
    // when it does not expand it. A real tab byte is taken by the one-byte test below.
    if (std::strcmp(text, "tab") == 0 || std::strcmp(text, "\\t") == 0) {
        return '\t';
    }
    // The second byte is looked at only when the first is not the NUL, so an empty value is not
    // read past its end. A character that takes two or more bytes in UTF-8 is refused here.
    bool one_byte = text[0] != '\0' && text[1] == '\0';
    // The conjunction as a whole is the condition of the ?: operator. A quote or a line end
    // already has a meaning in CSV and could not also part fields.
    return one_byte && text[0] != '"' && text[0] != '\n' && text[0] != '\r' ? text[0] : '\0';
}

void SuggestHelp() {
    Report(InspectMessage::kTryHelp, kToolName);
}

bool TakePort(const char* value, CommandLine* line) {
    char* end = nullptr;
    long number = std::strtol(value, &end, 10);
    if (value[0] < '0' || value[0] > '9' || *end != '\0' || number > 65535) {
        Report(InspectMessage::kNotAPort, value);
        return false;
    }
    line->port = static_cast<int>(number);
    return true;
}

// --keep-history's two helps in kOptions are literal text, which a constant
// cannot be spliced into: they, the manual page and the documents name the
// default in words, held to kDefaultSetsKept here.
static_assert(tarnwick::inspect::kDefaultSetsKept == 20, "--keep-history's helps say 20");

bool TakeSetsKept(const char* value, CommandLine* line) {
    if (!tarnwick::inspect::ReadSetNumber(value, tarnwick::inspect::kMostSetsKept,
                                          &line->sets_kept)) {
        Report(InspectMessage::kNotASetCount, value, tarnwick::inspect::kMostSetsKept);
        return false;
    }
    return true;
}

bool TakeDelimiter(const char* value, CommandLine* line) {
    line->delimiter = ParseDelimiter(value);
    if (line->delimiter == '\0') {
        Report(InspectMessage::kNotADelimiter, value);
        return false;
    }
    return true;
}

bool TakeEncoding(const char* value, CommandLine* line) {
    if (!tarnwick::inspect::FindCharset(value, &line->charset)) {
        Report(InspectMessage::kNotACharset, value, tarnwick::inspect::kCharsetList);
        return false;
    }
    return true;
}

using enum CommandId;

// clang-format off
constexpr std::array<OptionEntry, kOptionCount> kOptions = {{
    {OptionId::kHeader, "--header", nullptr, nullptr, nullptr,
     "players, team: print the column names as the first line",
     {{{{kPlayers, kTeam}, "print the column names as the first line"}}},
     [](const char*, CommandLine* line) { return line->header = true; }},
    {OptionId::kEncoding, "--encoding", nullptr, "NAME", "a character set",
     "players, team, diff: print the text of the data files, stored\n"
     "in the 8-bit set NAME (windows-1252, iso-8859-1), as UTF-8;\n"
     "normalize, check, build: convert the UTF-8 input to that set\n"
     "first, and stop at a character it cannot hold; edit: keep the\n"
     "files in UTF-8 and check them as that set; workbook: write\n"
     "the data files' text as the characters of that set; utf-8:\n"
     "the game's text is UTF-8, bytes pass as they are.  Without\n"
     "it: bytes as they are",
     {{{{kPlayers, kTeam, kDiff},
        "print the text of the data files, stored in the 8-bit set\n"
        "NAME (windows-1252, iso-8859-1), as UTF-8; utf-8: the\n"
        "game's text is UTF-8, bytes pass as they are.  Without it:\n"
        "bytes as they are"},
       {{kNormalize, kCheck, kBuild},
        "convert the UTF-8 input to the 8-bit set NAME\n"
        "(windows-1252, iso-8859-1) first, and stop at a character\n"
        "it cannot hold; utf-8: the game's text is UTF-8, bytes pass\n"
        "as they are.  Without it: bytes as they are"},
       {{kEdit},
        "read and save the files as UTF-8 and check them as the\n"
        "8-bit set NAME (windows-1252, iso-8859-1), a character it\n"
        "cannot hold a problem at its cell; utf-8 or without it:\n"
        "bytes as they are"},
       {{kWorkbook},
        "write the text of the data files, stored in the 8-bit set\n"
        "NAME (windows-1252, iso-8859-1), as its characters; the\n"
        "CSV files are read as UTF-8.  utf-8 or without it: text\n"
        "that is not UTF-8 is refused"}}},
     TakeEncoding},
    {OptionId::kDelimiter, "--delimiter", nullptr, "C", "a character",
     "normalize, build: the field delimiter of the input (a\n"
     "character, or comma, semicolon, tab); found from its first\n"
     "line by default",
     {{{{kNormalize, kBuild},
        "the field delimiter of the input (a character, or comma,\n"
        "semicolon, tab); found from its first line by default"}}},
     TakeDelimiter},
    {OptionId::kForce, "--force", nullptr, nullptr, nullptr,
     "build: write the data files even when findings stop it;\n"
     "workbook: write over an existing workbook",
     {{{{kBuild}, "write the data files even when findings stop it"},
       {{kWorkbook}, "write over an existing workbook"}}},
     [](const char*, CommandLine* line) { return line->force = true; }},
    {OptionId::kPrune, "--prune", nullptr, nullptr, nullptr,
     "build: remove the stale team files, of teams that team.csv\n"
     "has no line for",
     {{{{kBuild}, "remove the stale team files, of teams that team.csv has\n"
                  "no line for"}}},
     [](const char*, CommandLine* line) { return line->prune = true; }},
    {OptionId::kChanges, "--changes", nullptr, nullptr, nullptr,
     "build: after the account of what changes, each change as\n"
     "diff lists it",
     {{{{kBuild}, "after the account of what changes, each change as diff\n"
                  "lists it"}}},
     [](const char*, CommandLine* line) { return line->changes = true; }},
    {OptionId::kDryRun, "--dry-run", nullptr, nullptr, nullptr,
     "build: do everything but write; exit 0 when it would write,\n"
     "1 when it would not",
     {{{{kBuild}, "do everything but write; exit 0 when it would write, 1\n"
                  "when it would not"}}},
     [](const char*, CommandLine* line) { return line->dry_run = true; }},
    {OptionId::kPort, "--port", nullptr, "N", "a number",
     "edit: listen on port N (default: a free port)",
     {{{{kEdit}, "listen on port N (default: a free port)"}}},
     TakePort},
    {OptionId::kNoBrowser, "--no-browser", nullptr, nullptr, nullptr,
     "edit: only print the address, open no browser",
     {{{{kEdit}, "only print the address, open no browser"}}},
     [](const char*, CommandLine* line) { return line->no_browser = true; }},
    {OptionId::kKeepHistory, "--keep-history", nullptr, "N", "a number",
     "build, restore, edit: keep the newest N sets of replaced\n"
     "data files in the folder's history (default: 20, or as many\n"
     "as it holds when more; 0: keep none)",
     {{{{kBuild, kRestore, kEdit},
        "keep the newest N sets of replaced data files in the\n"
        "folder's history (default: 20, or as many as it holds when\n"
        "more; 0: keep none)"}}},
     TakeSetsKept},
    {OptionId::kOutput, "--output", "-o", "FILE", "a file name",
     "workbook: write the workbook to FILE (default: league.xlsx in\n"
     "the league folder)",
     {{{{kWorkbook}, "write the workbook to FILE (default: league.xlsx in the\n"
                     "league folder)"}}},
     [](const char* value, CommandLine* line) { return (line->output = value) != nullptr; }},
    {OptionId::kHelp, "--help", "-h", nullptr, nullptr,
     "print this help and exit", {}, nullptr},
    {OptionId::kVersion, "--version", nullptr, nullptr, nullptr,
     "print the version and exit", {}, nullptr},
    {OptionId::kEndOfOptions, "--", nullptr, nullptr, nullptr,
     "end of options; later arguments are file names", {}, nullptr},
}};
// clang-format on

constexpr bool OptionsAreInPlace() {
    for (size_t i = 0; i < kOptions.size(); ++i) {
        if (static_cast<size_t>(kOptions[i].id) != i) {
            return false;
        }
    }
    return true;
}
static_assert(OptionsAreInPlace(), "each option sits at the index of its identifier");

// Whether the option goes with the command: one of its uses names it.
const OptionUse* FindUse(const OptionEntry& option, CommandId command) {
    for (const OptionUse& use : option.uses) {
        for (CommandId c : use.commands) {
            if (c == command && c != kNone) {
                return &use;
            }
        }
    }
    return nullptr;
}

const CommandEntry* FindCommand(const char* name) {
    for (const CommandEntry& command : kCommands) {
        if (std::strcmp(command.name, name) == 0) {
            return &command;
        }
    }
    return nullptr;
}

const CommandEntry& CommandOf(CommandId id) {
    for (const CommandEntry& command : kCommands) {
        if (command.id == id) {
            return command;
        }
    }
    return kCommands[0];
}

// "  NAME ARGUMENT   text": an entry's line of a help, the text's further
// lines indented to its column.
void PrintHelpEntry(const char* name, const char* argument, const char* text) {
    int width = std::printf("  %s%s%s", name, argument != nullptr ? " " : "",
                            argument != nullptr ? argument : "");
    // At least the two spaces that end the entry's name and arguments.
    std::printf("%*s", std::max(kHelpTextColumn - width, 2), "");
    for (const char* line = text; *line != '\0';) {
        size_t length = std::strcspn(line, "\n");
        std::printf("%.*s\n", static_cast<int>(length), line);
        line += length;
        if (*line == '\n') {
            ++line;
            std::printf("%*s", kHelpTextColumn, "");
        }
    }
}

void PrintOptionEntry(const OptionEntry& option, const char* text) {
    char name[32];
    if (option.short_name != nullptr) {
        std::snprintf(name, sizeof name, "%s, %s", option.short_name, option.name);
    } else {
        std::snprintf(name, sizeof name, "%s", option.name);
    }
    PrintHelpEntry(name, option.argument, text);
}

void PrintHelp() {
    // The summary of a clean check, without its line end.
    const char* ok = tarnwick::EntryOf(tarnwick::MessageId::kConsistencyOk).format;
    std::printf(
        "Usage: %s COMMAND ARGUMENT...\n"
        "Reads the game data files written by tarnwick-export, and checks a league's\n"
        "input files with the exporter's own code.\n"
        "\n"
        "Commands:\n",
        kToolName);
    for (const CommandEntry& command : kCommands) {
        PrintHelpEntry(command.name, command.operands, command.summary);
    }
    std::printf("\nOptions:\n");
    for (const OptionEntry& option : kOptions) {
        PrintOptionEntry(option, option.summary);
    }
    std::printf(
        "\n"
        "The lines printed by players and team read back through tarnwick-export to\n"
        "the same bytes; anything in a file that they cannot reproduce is named on\n"
        "standard error.  Messages go to standard error.\n"
        "\n"
        "check prints on standard output every message tarnwick-export would print for\n"
        "the folder, in the same order, without the banner and the progress lines.  A\n"
        "message about one input line starts with FILE:LINE: (LINE is the physical\n"
        "line, from 1; every part of a line longer than %zu characters has its\n"
        "number), one about a file as a whole (a team without a line) with FILE: .  A\n"
        "message of the checks is at the line of the team or player it names, the one\n"
        "whose values are kept (a team with too many pitchers and no line in team.csv:\n"
        "at its twelfth pitcher).  Errors opening or reading a file, and the summary,\n"
        "which comes last, stand alone.  Lines that begin with two spaces are hints.\n"
        "\n"
        "build prints, before those messages, its findings as FILE:LINE: KIND: WHAT,\n"
        "LINE counted in the file as it is, a header row included; a finding of the\n"
        "kind stop (a record normalize refuses, a wrong field count) leaves every\n"
        "file as it was unless --force is given.  Then it names the players written\n"
        "per team, the free agents, the lines left out by export flag 0 and the\n"
        "stale team files.\n"
        "\n"
        "check and build follow the messages with the editor's checks, findings as\n"
        "FILE:LINE: KIND: WHO, COLUMN \"VALUE\": WHAT, naming the player (first and\n"
        "last name, ID) or team, the column, the value as typed and what the game\n"
        "gets.  A stop finding stops build; a warning does not.  The kinds:\n"
        "  stop     a line the exporter splits into another number of fields and\n"
        "           loads all the same (build: a record normalize refuses)\n"
        "  stop     a roster slot that names no player exported on its team\n"
        "  stop     a player ID that another player has too, on any team\n"
        "  stop     a team with a line and no player, or players and no line\n"
        "  stop     a player left out because his team is full\n"
        "  stop     a number field that is not wholly a number\n"
        "  stop     a value too large for its field, which is stored wrapped\n"
        "  stop     a rating stored unchecked: its team has more than 11 pitchers,\n"
        "           or the player's checks stopped before his ratings\n"
        "  stop     a character the set of --encoding cannot hold, at its cell\n"
        "  stop     text cut to its field inside a UTF-8 character\n"
        "  warning  a factor, stamina or rating that the exporter replaces\n"
        "  warning  text cut to its field's bytes\n"
        "  warning  text that holds UTF-8 sequences, or looks converted twice\n"
        "\n"
        "Exit status: 0 on success; 1 when a file is bad, a value cannot be\n"
        "reproduced, or the two exports differ; 2 on a usage error.  check: 0 when\n"
        "the only message is \"%.*s\" and no finding is a stop, 1\n"
        "otherwise.  build: 0 when the files are written (--dry-run: would be), 1\n"
        "when stopped or a file failed.\n",
        tarnwick::kLineMax, static_cast<int>(std::strlen(ok) - 1), ok);
}

// The help of one command: its usage, its summary and the options that go
// with it, each with what it does for this command.
void PrintCommandHelp(const CommandEntry& command) {
    std::printf("Usage: %s %s [OPTION]... %s\n%s\n\nOptions:\n", kToolName, command.name,
                command.operands, command.summary);
    for (const OptionEntry& option : kOptions) {
        if (const OptionUse* use = FindUse(option, command.id)) {
            PrintOptionEntry(option, use->summary);
        }
    }
    PrintOptionEntry(kOptions[static_cast<size_t>(OptionId::kHelp)], "print this help and exit");
}

int FinishHelp() {
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int UsageError() {
    SuggestHelp();
    return kUsageError;
}

// help [COMMAND].
int PrintHelpFor(const CommandLine& line) {
    const char* name = OptionalArgument(line);
    if (name == nullptr) {
        PrintHelp();
        return FinishHelp();
    }
    const CommandEntry* command = FindCommand(name);
    if (command == nullptr) {
        Report(InspectMessage::kUnknownCommand, name);
        return UsageError();
    }
    PrintCommandHelp(*command);
    return FinishHelp();
}

int RunRestoreCommand(const CommandLine& line) {
    int number = 0;
    const char* text = Arguments(line)[ArgumentCount(line) - 1];
    if (!tarnwick::inspect::ReadSetNumber(text, tarnwick::inspect::kHighestSetNumber, &number) ||
        number == 0) {
        Report(InspectMessage::kNotASetNumber, text);
        return UsageError();
    }
    const char* folder = ArgumentCount(line) == 2 ? Arguments(line)[0] : nullptr;
    return tarnwick::inspect::RunRestore(folder, number, SetsKept(line, folder));
}

// The option that argv[*i] names, given as NAME, as NAME=VALUE or as NAME
// followed by its value (an option with an argument), or null; *value is
// its argument (null when none follows) and *i is moved past a value taken
// from the next argument.
const OptionEntry* ReadOption(int argc, char** argv, int* i, const char** value) {
    const char* arg = argv[*i];
    *value = nullptr;
    for (const OptionEntry& option : kOptions) {
        if (option.short_name != nullptr && std::strcmp(arg, option.short_name) == 0) {
            if (option.argument != nullptr && *i + 1 < argc) {
                *value = argv[++*i];
            }
            return &option;
        }
        size_t length = std::strlen(option.name);
        if (std::strncmp(arg, option.name, length) != 0) {
            continue;
        }
        if (arg[length] == '\0') {
            if (option.argument != nullptr && *i + 1 < argc) {
                *value = argv[++*i];
            }
            return &option;
        }
        if (arg[length] == '=' && option.argument != nullptr) {
            *value = arg + length + 1;
            return &option;
        }
    }
    return nullptr;
}

// "players, team and edit": the commands an option goes with, in its uses'
// order, in out.
void NameCommands(const OptionEntry& option, char* out, size_t capacity) {
    const char* names[9];
    int count = 0;
    for (const OptionUse& use : option.uses) {
        for (CommandId c : use.commands) {
            if (c != kNone && count < static_cast<int>(std::size(names))) {
                names[count++] = CommandOf(c).name;
            }
        }
    }
    size_t used = 0;
    out[0] = '\0';
    for (int k = 0; k < count && used < capacity; ++k) {
        const char* joint = k == 0 ? "" : k + 1 == count ? " and " : ", ";
        int n = std::snprintf(out + used, capacity - used, "%s%s", joint, names[k]);
        used += n > 0 ? static_cast<size_t>(n) : 0;
    }
}

// Reads the arguments into line: options may stand anywhere before "--";
// everything else is the command's word and its operands, in order.  An
// exit status when the run ends here (a usage error, the help, the
// version), or -1.
int ReadCommandLine(int argc, char** argv, CommandLine* line) {
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = nullptr;
        const OptionEntry* option = options_ended ? nullptr : ReadOption(argc, argv, &i, &value);
        if (option != nullptr) {
            switch (option->id) {
                case OptionId::kEndOfOptions:
                    options_ended = true;
                    continue;
                case OptionId::kHelp: {
                    // After a command's word, that command's help.
                    const CommandEntry* command =
                        line->count > 0 ? FindCommand(line->operands[0]) : nullptr;
                    if (command != nullptr) {
                        PrintCommandHelp(*command);
                    } else {
                        PrintHelp();
                    }
                    return FinishHelp();
                }
                case OptionId::kVersion:
                    std::printf("%s %s\n", kToolName, TARNWICK_VERSION);
                    return FinishHelp();
                default:
                    break;
            }
            if (option->argument != nullptr && value == nullptr) {
                Report(InspectMessage::kOptionNeedsValue, option->name, option->wanted);
                return UsageError();
            }
            if (!option->take(value, line)) {
                return UsageError();
            }
            line->given[static_cast<size_t>(option->id)] = true;
            continue;
        }
        if (!options_ended && arg[0] == '-' && arg[1] != '\0') {
            Report(InspectMessage::kUnknownOption, arg);
            return UsageError();
        }
        if (line->count == kOperandCapacity) {
            Report(InspectMessage::kTooManyArguments);
            return UsageError();
        }
        line->operands[line->count++] = arg;
    }
    return -1;
}

// Runs the command that line names, after checking that its options go
// with it and that it has the operands it takes.
int RunCommandLine(const CommandLine& line) {
    if (line.count == 0) {
        Report(InspectMessage::kMissingCommand);
        return UsageError();
    }
    const CommandEntry* command = FindCommand(line.operands[0]);
    for (const OptionEntry& option : kOptions) {
        bool any_command = option.uses[0].commands[0] == kNone;
        if (!line.given[static_cast<size_t>(option.id)] || any_command ||
            (command != nullptr && FindUse(option, command->id) != nullptr)) {
            continue;
        }
        char names[128];
        NameCommands(option, names, sizeof names);
        Report(InspectMessage::kOptionMisplaced, option.name, static_cast<const char*>(names));
        return UsageError();
    }
    if (command == nullptr) {
        Report(InspectMessage::kUnknownCommand, line.operands[0]);
        return UsageError();
    }
    int count = ArgumentCount(line);
    if (count < command->least || (command->most >= 0 && count > command->most)) {
        Report(InspectMessage::kOperandCount, command->name, command->takes);
        return UsageError();
    }
    return command->run(line);
}

}  // namespace

int main(int argc, char** argv) {
    argv = tarnwick::Utf8Arguments(&argc, argv);
    CommandLine line{};
    line.charset = tarnwick::inspect::Charset::kUtf8;
    int status = ReadCommandLine(argc, argv, &line);
    return status >= 0 ? status : RunCommandLine(line);
}
