// tarnwick-inspect: the command line of the exporter's companion.  Reads the
// game data files that tarnwick-export writes and prints them back as its
// input lines or as tables, compares exports, checks a league folder with the
// exporter's own code, and rewrites a spreadsheet's CSV in the exporter's
// strict form; this file parses the arguments and hands each command on.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "build.h"
#include "charset.h"
#include "check.h"
#include "commands.h"
#include "edit_server.h"
#include "file_io.h"
#include "message_catalogue.h"
#include "messages.h"
#include "normalize.h"
#include "platform.h"

#ifndef TARNWICK_VERSION
#define TARNWICK_VERSION "unknown"
#endif

namespace {

using tarnwick::inspect::kToolName;
using tarnwick::inspect::PrintError;
using tarnwick::inspect::Report;

constexpr int kUsageError = 2;

void PrintHelp() {
    // The summary of a clean check, without its line end.
    const char* ok = tarnwick::EntryOf(tarnwick::MessageId::kConsistencyOk).format;
    std::printf(
        "Usage: %s COMMAND ARGUMENT...\n"
        "Reads the game data files written by tarnwick-export, and checks a league's\n"
        "input files with the exporter's own code.\n"
        "\n"
        "Commands:\n"
        "  players FILE      print a player data file (tarnwickplyr.dat) as player.csv lines\n"
        "  team FILE...      print team data files (XXX.DAT) as team.csv lines; an\n"
        "                    export folder stands for the team files in it, in team order\n"
        "  show FILE...      print data files as tables of named fields: a file named\n"
        "                    tarnwickplyr.dat as player records, any other as a team\n"
        "                    file; an export folder stands for its tarnwickplyr.dat, if\n"
        "                    there, and team files\n"
        "  diff OLD NEW      compare the data files of two export folders\n"
        "  check [DIR]       the exporter's messages for a league folder (default: the\n"
        "                    current one), each at its input line; writes nothing\n"
        "  normalize IN OUT  rewrite a spreadsheet's CSV (IN) in the exporter's strict form\n"
        "  build [DIR]       write the data files of a league folder (default: the current\n"
        "                    one) from its player.csv and team.csv in any form normalize\n"
        "                    reads, which stay as they are; prints what check prints\n"
        "  edit [DIR]        edit a league folder (default: the current one) in the\n"
        "                    browser: serves the editor on 127.0.0.1, prints its\n"
        "                    address first and opens the browser on it\n"
        "\n"
        "Options:\n"
        "  --header          players, team: print the column names as the first line\n"
        "  --encoding NAME   players, team: print the text of the data files, stored in\n"
        "                    the 8-bit set NAME (windows-1252, iso-8859-1), as UTF-8;\n"
        "                    normalize, check, build: convert the UTF-8 input to that set\n"
        "                    first, and stop at a character it cannot hold; utf-8: the\n"
        "                    game's text is UTF-8, bytes pass as they are.  Without it:\n"
        "                    bytes as they are\n"
        "  --delimiter C     normalize, build: the field delimiter of the input (a\n"
        "                    character, or comma, semicolon, tab); found from its first\n"
        "                    line by default\n"
        "  --force           build: write the data files even when findings stop it\n"
        "  --prune           build: remove the stale team files, of teams that team.csv\n"
        "                    has no line for\n"
        "  --port N          edit: listen on port N (default: a free port)\n"
        "  --no-browser      edit: only print the address, open no browser\n"
        "  -h, --help        print this help and exit\n"
        "  --version         print the version and exit\n"
        "  --                end of options; later arguments are file names\n"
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
        "  stop     a team with a line and no player, or players and no line\n"
        "  stop     a player left out because his team is full\n"
        "  stop     a number field that is not wholly a number\n"
        "  stop     a value too large for its field, which is stored wrapped\n"
        "  stop     a rating stored unchecked: its team has more than 11 pitchers\n"
        "  stop     text cut to its field inside a UTF-8 character\n"
        "  warning  a factor, stamina or rating that the exporter replaces\n"
        "  warning  text cut to its field's bytes\n"
        "  warning  text that holds UTF-8 sequences, or looks converted twice\n"
        "\n"
        "Exit status: 0 on success; 1 when a file is bad, a value cannot be\n"
        "reproduced, or the two exports differ; 2 on a usage error.  check: 0 when\n"
        "the only message is \"%.*s\" and no finding is a stop, 1\n"
        "otherwise.  build: 0 when the files are written, 1 when stopped or a file\n"
        "failed.\n",
        kToolName, tarnwick::kLineMax, static_cast<int>(std::strlen(ok) - 1), ok);
}

// The character of a --delimiter value, or 0 when it names none: one byte
// that is not a quote or a line end, or a name.
char ParseDelimiter(const char* text) {
    if (std::strcmp(text, "comma") == 0) {
        return ',';
    }
    if (std::strcmp(text, "semicolon") == 0) {
        return ';';
    }
    if (std::strcmp(text, "tab") == 0 || std::strcmp(text, "\\t") == 0) {
        return '\t';
    }
    bool one_byte = text[0] != '\0' && text[1] == '\0';
    return one_byte && text[0] != '"' && text[0] != '\n' && text[0] != '\r' ? text[0] : '\0';
}

int UsageError(const char* format, const char* argument = "") {
    char text[512];
    std::snprintf(text, sizeof text, format, argument);
    Report("%s", text);
    PrintError("Try '%s --help' for more information.\n", kToolName);
    return kUsageError;
}

// True when argv[*i] is the option name, given as "NAME=VALUE" or as NAME
// followed by its value, which *value then points to (nullptr when none
// follows); *i is moved past a value taken from the next argument.
bool ReadValueOption(const char* name, int argc, char** argv, int* i, const char** value) {
    const char* arg = argv[*i];
    size_t length = std::strlen(name);
    if (std::strncmp(arg, name, length) != 0) {
        return false;
    }
    if (arg[length] == '=') {
        *value = arg + length + 1;
        return true;
    }
    if (arg[length] != '\0') {
        return false;
    }
    *value = *i + 1 < argc ? argv[++*i] : nullptr;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    argv = tarnwick::Utf8Arguments(&argc, argv);
    // Options may stand anywhere before "--"; everything else is the command
    // and its operands, in order.
    const char* operands[4096];
    int count = 0;
    bool options_ended = false;
    bool header = false;
    bool force = false;
    bool prune = false;
    char delimiter = '\0';
    int port = 0;
    bool port_given = false;
    bool no_browser = false;
    tarnwick::inspect::Charset charset = tarnwick::inspect::Charset::kUtf8;
    const tarnwick::inspect::Charset* text_set = nullptr;  // no --encoding: bytes as they are
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!options_ended && std::strcmp(arg, "--") == 0) {
            options_ended = true;
            continue;
        }
        if (!options_ended && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
            PrintHelp();
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (!options_ended && std::strcmp(arg, "--version") == 0) {
            std::printf("%s %s\n", kToolName, TARNWICK_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (!options_ended && std::strcmp(arg, "--header") == 0) {
            header = true;
            continue;
        }
        if (!options_ended && std::strcmp(arg, "--force") == 0) {
            force = true;
            continue;
        }
        if (!options_ended && std::strcmp(arg, "--prune") == 0) {
            prune = true;
            continue;
        }
        if (!options_ended && std::strcmp(arg, "--no-browser") == 0) {
            no_browser = true;
            continue;
        }
        if (const char* value = nullptr;
            !options_ended && ReadValueOption("--port", argc, argv, &i, &value)) {
            if (value == nullptr) {
                return UsageError("--port needs a number");
            }
            char* end = nullptr;
            long number = std::strtol(value, &end, 10);
            if (value[0] < '0' || value[0] > '9' || *end != '\0' || number > 65535) {
                return UsageError("'%s' is not a port: give a number from 0 to 65535", value);
            }
            port = static_cast<int>(number);
            port_given = true;
            continue;
        }
        if (const char* value = nullptr;
            !options_ended && ReadValueOption("--delimiter", argc, argv, &i, &value)) {
            if (value == nullptr) {
                return UsageError("--delimiter needs a character");
            }
            delimiter = ParseDelimiter(value);
            if (delimiter == '\0') {
                return UsageError(
                    "'%s' is not a delimiter: give one character or comma, "
                    "semicolon, tab",
                    value);
            }
            continue;
        }
        if (const char* value = nullptr;
            !options_ended && ReadValueOption("--encoding", argc, argv, &i, &value)) {
            if (value == nullptr) {
                return UsageError("--encoding needs a character set");
            }
            if (!tarnwick::inspect::FindCharset(value, &charset)) {
                char text[256];
                std::snprintf(text, sizeof text, "'%s' is not a character set: give one of %s",
                              value, tarnwick::inspect::kCharsetList);
                return UsageError("%s", text);
            }
            text_set = &charset;
            continue;
        }
        if (!options_ended && arg[0] == '-' && arg[1] != '\0') {
            return UsageError("unknown option '%s'", arg);
        }
        if (count == static_cast<int>(sizeof operands / sizeof operands[0])) {
            return UsageError("too many arguments");
        }
        operands[count++] = arg;
    }
    if (count == 0) {
        return UsageError("missing command");
    }
    const char* command = operands[0];
    const char* const* files = operands + 1;
    int file_count = count - 1;
    bool lists = std::strcmp(command, "players") == 0 || std::strcmp(command, "team") == 0;
    if (header && !lists) {
        return UsageError("--header goes with players and team only");
    }
    bool build = std::strcmp(command, "build") == 0;
    bool check = std::strcmp(command, "check") == 0;
    bool normalize = std::strcmp(command, "normalize") == 0;
    bool edit = std::strcmp(command, "edit") == 0;
    if (text_set != nullptr && !lists && !build && !check && !normalize && !edit) {
        return UsageError(
            "--encoding goes with players, team, normalize, check, build and edit only");
    }
    if ((port_given || no_browser) && !edit) {
        return UsageError(port_given ? "--port goes with edit only"
                                     : "--no-browser goes with edit only");
    }
    if (delimiter != '\0' && std::strcmp(command, "normalize") != 0 && !build) {
        return UsageError("--delimiter goes with normalize and build only");
    }
    if ((force || prune) && !build) {
        return UsageError(force ? "--force goes with build only" : "--prune goes with build only");
    }
    if (std::strcmp(command, "players") == 0) {
        if (file_count != 1) {
            return UsageError("players takes one player data file");
        }
        return tarnwick::inspect::RunPlayers(files[0], header, text_set);
    }
    if (std::strcmp(command, "team") == 0) {
        if (file_count < 1) {
            return UsageError("team takes one or more team data files");
        }
        return tarnwick::inspect::RunTeams(files, file_count, header, text_set);
    }
    if (std::strcmp(command, "normalize") == 0) {
        if (file_count != 2) {
            return UsageError("normalize takes an input and an output file");
        }
        return tarnwick::inspect::RunNormalize(files[0], files[1], delimiter, text_set);
    }
    if (std::strcmp(command, "show") == 0) {
        if (file_count < 1) {
            return UsageError("show takes one or more data files");
        }
        return tarnwick::inspect::RunShow(files, file_count);
    }
    if (std::strcmp(command, "diff") == 0) {
        if (file_count != 2) {
            return UsageError("diff takes two export folders");
        }
        return tarnwick::inspect::RunDiff(files[0], files[1]);
    }
    if (check) {
        if (file_count > 1) {
            return UsageError("check takes at most one league folder");
        }
        return tarnwick::inspect::RunCheck(file_count == 1 ? files[0] : nullptr, text_set);
    }
    if (build) {
        if (file_count > 1) {
            return UsageError("build takes at most one league folder");
        }
        return tarnwick::inspect::RunBuild(file_count == 1 ? files[0] : nullptr, delimiter, force,
                                           prune, text_set);
    }
    if (edit) {
        if (file_count > 1) {
            return UsageError("edit takes at most one league folder");
        }
        return tarnwick::inspect::RunEdit(file_count == 1 ? files[0] : nullptr, port, !no_browser,
                                          text_set);
    }
    return UsageError("unknown command '%s'", command);
}
