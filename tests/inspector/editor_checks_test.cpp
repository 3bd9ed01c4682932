// End-to-end runs of the editor's checks: mistakes an editor makes in the
// sample league, in the spreadsheet's form (a header row, fields without
// quotes), each found at its line by `build`, which then writes nothing
// (every file in the folder as it was), and `--force` writes what the
// exporter writes; and the same finding from `check` on the strict form,
// one line up for the missing header row.  Values the exporter replaces
// are warnings, which build writes through.
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "columns.h"
#include "files.h"
#include "league.h"
#include "lines.h"
#include "tools.h"

namespace tarnwick::inspect {
namespace {

using namespace ::tarnwick::test;

// Splits strict text into one field list per line, so that a test can change a field by its index
// and StrictForm can write the league back. Each piece handed to SplitQuotedLine still has its
// newline.
std::vector<std::vector<std::string>> Records(const std::string& strict) {
    std::vector<std::vector<std::string>> records;
    for (size_t start = 0; start < strict.size();) {
        // The text must end in a newline. Without one find gives npos, the 1 added wraps stop to
        // 0, and the loop would begin again at the first record instead of ending.
        size_t stop = strict.find('\n', start) + 1;
        records.push_back(SplitQuotedLine(strict.substr(start, stop - start)));
        start = stop;
    }
    return records;
}

// Writes one line of either form. Nothing is escaped: a comma inside a field would split it in the
// unquoted form, and a quote inside it would end it early in the quoted one, so the values put
// into the league must hold neither.
std::string Joined(const std::vector<std::string>& fields, bool quoted) {
    std::string line;
    for (size_t k = 0; k < fields.size(); ++k) {
        line += (k == 0 ? "" : ",") + (quoted ? "\"" + fields[k] + "\"" : fields[k]);
    }
    return line + "\n";
}

std::string StrictForm(const std::vector<std::vector<std::string>>& records) {
    std::string out;
    for (const auto& record : records) {
        out += Joined(record, true);
    }
    return out;
}

// As a spreadsheet saves it: a header row of the column names, no quotes.
std::string SheetForm(const std::vector<std::vector<std::string>>& records,
                      std::span<const Column> columns) {
    std::vector<std::string> names;
    for (const Column& column : columns) {
        names.emplace_back(column.name);
    }
    std::string out = Joined(names, false);
    for (const auto& record : records) {
        out += Joined(record, false);
    }
    return out;
}

// The sample league, record by record, to be spoilt.
struct League {
    std::vector<std::vector<std::string>> players;  // player.csv's records
    std::vector<std::vector<std::string>> teams;    // team.csv's records
};

// Field of a column by name.
std::string& Field(std::vector<std::string>& record, std::span<const Column> columns,
                   std::string_view name) {
    for (const Column& column : columns) {
        if (column.name == name) {
            // The index is the column's own number, so the record must have a field for each
            // column up to it.
            return record[static_cast<size_t>(column.number)];
        }
    }
    // ADD_FAILURE marks the test failed but does not leave the function, which still owes its
    // caller a reference. Field 0 is handed out, so a misspelt name fails the test and the write
    // lands in the record's first field.
    ADD_FAILURE() << "no column " << name;
    return record[0];
}
// The record counts from 0 in player.csv's order, free agents included; it is neither a line
// number nor an ID.
std::string& PlayerField(League& league, size_t record, std::string_view name) {
    return Field(league.players[record], kPlayerColumns, name);
}
std::string& TeamField(League& league, size_t record, std::string_view name) {
    return Field(league.teams[record], kTeamColumns, name);
}

// A finding at the user's lines, header rows counted, as check gives it on
// the strict form: every line one less.
std::string AtStrictLines(const std::string& finding) {
    // The marker is looked for throughout the text, since a finding may name a second place:
    // "team.csv:2: ... (player.csv:3)" becomes "team.csv:1: ... (player.csv:2)". Numbers
    // elsewhere, such as IDs and ranges, stay as they are.
    static constexpr std::string_view kMarker = ".csv:";
    std::string out;
    size_t last = 0;
    for (size_t at = finding.find(kMarker); at != std::string::npos;
         at = finding.find(kMarker, last)) {
        size_t digits = at + kMarker.size();
        size_t end = digits;
        while (end < finding.size() && finding[end] >= '0' && finding[end] <= '9') {
            ++end;
        }
        // Copies everything since the last number, marker included; the lowered number follows. A
        // marker with no digits after it is copied unchanged, and a text without a marker comes
        // back whole.
        out += finding.substr(last, digits - last);
        if (end > digits) {
            out += std::to_string(std::stoll(finding.substr(digits, end - digits)) - 1);
        }
        last = end;
    }
    return out + finding.substr(last);
}

// Every listed file with its bytes, the CSV files too, so that comparing two of these sets shows a
// file added, removed or changed.
FileSet AllFilesIn(const std::string& dir) {
    FileSet files;
    for (const std::string& name : ListFolder(dir)) {
        files[name] = ReadFile(dir + "/" + name);
    }
    return files;
}

// What the exporter itself makes of a league, the measure for build's files. It takes the strict
// form, and runs in a scratch folder of its own so that no earlier data file mixes with its
// result.
FileSet ExportedFiles(const std::string& players, const std::string& teams) {
    ScratchFolder dir;
    WriteFile(dir / "player.csv", players);
    WriteFile(dir / "team.csv", teams);
    RunExporter(dir.path());
    return DataFilesIn(dir.path());
}

// One case of the table below. Each finding is looked for on its own in the output, so their order
// is not checked and further findings do not fail the case.
struct Mistake {
    const char* name;                    // for the failure messages
    std::function<void(League&)> spoil;  // the editor's mistake
    std::vector<std::string> findings;   // lines build prints, at the user's lines
};

// Parsed anew at each call, so that one mistake's changes do not reach the next case.
League SampleLeague() {
    return {Records(SamplePlayers()), Records(SampleTeams())};
}

TEST(InspectEditorChecks, EachStopsTheBuildAtItsLineAndForceWritesWhatTheExporterWrites) {
    const std::vector<Mistake> mistakes = {
        {"a player moved by his team cell alone",
         [](League& l) { PlayerField(l, 1, "team") = "HOU"; },
         {"player.csv:51: stop: Sevan Kestsley (ID 50) is left out: team HOU is full with 25 "
          "players (team)\n",
          "team.csv:2: stop: team LAA, slot_1 \"2\": not a player exported on LAA: Yoran Tarning "
          "(ID 2), who is exported on HOU (player.csv:3)\n"}},
        {"a mistyped team cell",
         [](League& l) { PlayerField(l, 1, "team") = "LAX"; },
         {"team.csv:2: stop: team LAA, slot_1 \"2\": not a player exported on LAA: Yoran Tarning "
          "(ID 2), a free agent whose team matches none (player.csv:3)\n"}},
        {"a mistyped team abbreviation in team.csv",
         [](League& l) { TeamField(l, 1, "team") = "HUO"; },
         {"player.csv:27: stop: team HOU has 25 players and no line in team.csv, so no HOU.DAT "
          "is written (team)\n"}},
        {"a letter after a number",
         [](League& l) { PlayerField(l, 0, "batting") = "88a"; },
         {"player.csv:2: stop: Ulel Brindgate (ID 1), batting \"88a\": not wholly a number; the "
          "exporter reads 88\n"}},
        {"a thousands point",
         [](League& l) { PlayerField(l, 0, "batting_stat_1") = "1.234"; },
         {"player.csv:2: stop: Ulel Brindgate (ID 1), batting_stat_1 \"1.234\": not wholly a "
          "number; the exporter reads 1\n"}},
        {"a rating past 8 bits",
         [](League& l) { PlayerField(l, 0, "batting") = "306"; },
         {"player.csv:2: stop: Ulel Brindgate (ID 1), batting \"306\": does not fit its field "
          "(-128 to 127) and is stored wrapped; the game gets 50\n"}},
        {"an ID past 32 bits",
         [](League& l) { PlayerField(l, 0, "player_id") = "4294967297"; },
         {"player.csv:2: stop: Ulel Brindgate (ID 4294967297), player_id \"4294967297\": does "
          "not fit its field (-2147483648 to 2147483647) and is stored wrapped; the game gets "
          "1\n"}},
        {"innings past the 16-bit thirds",
         [](League& l) { PlayerField(l, 0, "innings_pitched") = "20000"; },
         {"player.csv:2: stop: Ulel Brindgate (ID 1), innings_pitched \"20000\": does not fit "
          "its 16 bits of thirds of an inning and is stored wrapped; the game gets -1845.7\n"}},
        {"a nibble over 15, a skin colour over 255",
         [](League& l) {
             // Both values are one past the top of their field, 15 for four bits and 255 for
             // eight, so both wrap to 0. Two mistakes in one record must give two findings.
             PlayerField(l, 0, "nibble_1") = "16";
             PlayerField(l, 0, "skin_red") = "256";
         },
         {"player.csv:2: stop: Ulel Brindgate (ID 1), nibble_1 \"16\": does not fit its field (0 "
          "to 15) and is stored wrapped; the game gets 0\n",
          "player.csv:2: stop: Ulel Brindgate (ID 1), skin_red \"256\": does not fit its field (0 "
          "to 255) and is stored wrapped; the game gets 0\n"}},
        {"a rating left unchecked by a twelfth pitcher",
         [](League& l) {
             // The added pitcher is what switches LAA's player checks off. With them on, the same
             // 30 in the same record is repaired to 75 and is only a warning, as the next test
             // expects.
             PlayerField(l, 1, "position") = "1";
             PlayerField(l, 1, "batting") = "30";
         },
         {"player.csv:3: stop: Yoran Tarning (ID 2), batting \"30\": outside 50 to 100 and "
          "stored as it is, since LAA has 12 pitchers and its player checks did not run; the "
          "game gets 30\n"}},
        {"a name cut inside a UTF-8 character",
         [](League& l) { PlayerField(l, 0, "first_name") = "Ulelbrindg\xC3\xA9"; },
         {"player.csv:2: stop: Ulelbrindg\xC3\xA9 Brindgate (ID 1), first_name "
          "\"Ulelbrindg\xC3\xA9\": cut to its 11 bytes inside a UTF-8 character; the game gets "
          "\"Ulelbrindg\xC3\", ending in a stray byte\n"}},
    };
    // Exported once from the unspoilt league; each case starts from these files and later tells
    // stale ones by them.
    const FileSet clean = ExportedFiles(SamplePlayers(), SampleTeams());
    for (const Mistake& m : mistakes) {
        SCOPED_TRACE(m.name);
        League league = SampleLeague();
        m.spoil(league);
        // Both forms come from the same spoilt records, so the exporter, build and check all see
        // one league.
        const std::string strict_players = StrictForm(league.players);
        const std::string strict_teams = StrictForm(league.teams);
        ScratchFolder dir;
        WriteFiles(dir.path(), clean);  // an earlier export's files
        WriteFile(dir / "player.csv", SheetForm(league.players, kPlayerColumns));
        WriteFile(dir / "team.csv", SheetForm(league.teams, kTeamColumns));
        // Taken after the last write and before the first build, so that it holds the CSV files
        // and the earlier export alike.
        const FileSet before = AllFilesIn(dir.path());

        RunResult stopped = RunInspector({"build"}, dir.path());
        EXPECT_EQ(stopped.exit_code, 1) << stopped.out << stopped.err;
        for (const std::string& finding : m.findings) {
            EXPECT_NE(stopped.out.find(finding), std::string::npos) << finding << stopped.out;
        }
        EXPECT_NE(stopped.out.find("nothing written (--force writes anyway)\n"), std::string::npos);
        // Names and bytes must both match: a refused build may neither touch the earlier export
        // nor leave a new file behind.
        EXPECT_EQ(AllFilesIn(dir.path()), before);

        // Runs in the same folder, which the refused build has just been shown to leave alone.
        RunResult forced = RunInspector({"build", "--force"}, dir.path());
        EXPECT_EQ(forced.exit_code, 0) << forced.out << forced.err;
        // The exporter's files, and an earlier export's team file that it
        // does not write, stale.
        const FileSet exported = ExportedFiles(strict_players, strict_teams);
        const FileSet written = DataFilesIn(dir.path());
        for (const auto& [name, bytes] : exported) {
            EXPECT_TRUE(written.count(name) == 1 && written.at(name) == bytes) << name;
        }
        // The other direction: a file the exporter does not write may remain only with its earlier
        // bytes. With HOU mistyped as HUO in team.csv no HOU.DAT is written, so the one from the
        // clean export stays. A name in neither set makes at() throw, which also fails the test.
        for (const auto& [name, bytes] : written) {
            EXPECT_TRUE(exported.count(name) == 1 || bytes == clean.at(name)) << name;
        }

        ScratchFolder strict;
        WriteFile(strict / "player.csv", strict_players);
        WriteFile(strict / "team.csv", strict_teams);
        RunResult checked = RunInspector({"check"}, strict.path());
        EXPECT_EQ(checked.exit_code, 1);
        // The strict form has no header row, so the same findings are expected with each line
        // number lowered by one.
        for (const std::string& finding : m.findings) {
            EXPECT_NE(checked.out.find(AtStrictLines(finding)), std::string::npos)
                << AtStrictLines(finding) << checked.out;
        }
    }
}

TEST(InspectEditorChecks, ReplacedValuesAndTextAreWarningsThatBuildWritesThrough) {
    League league = SampleLeague();
    PlayerField(league, 0, "factor") = "2.5";
    PlayerField(league, 0, "stamina") = "0";
    PlayerField(league, 1, "batting") = "30";
    PlayerField(league, 2, "last_name") = "Vanderbrindgatesworth";
    PlayerField(league, 3, "last_name") = "M\xC3\xBCller";
    // An n with a tilde is C3 B1 in UTF-8; those two bytes, taken for two characters and encoded
    // once more, give C3 83 C2 B1.
    PlayerField(league, 4, "last_name") = "Tarni\xC3\x83\xC2\xB1g";
    // A surrogate's bytes are no UTF-8: 8-bit text the game reads as it is.
    PlayerField(league, 5, "last_name") = "Surr\xED\xA0\x80";
    // Some entries are only parts of a line, leaving out the player's name and ID. Parts are
    // searched for separately, and those without a file and line pass through AtStrictLines
    // unchanged.
    const std::vector<std::string> warnings = {
        "player.csv:2: warning: Ulel Brindgate (ID 1), factor \"2.5\": outside 0.5 to 1.5, "
        "which the exporter replaces; the game gets 0.6\n",
        "player.csv:2: warning: Ulel Brindgate (ID 1), stamina \"0\": below 40, which the "
        "exporter replaces; the game gets 50 (stored 500)\n",
        "player.csv:3: warning: Yoran Tarning (ID 2), batting \"30\": outside 50 to 100, which "
        "the exporter repairs; the game gets 75\n",
        "player.csv:4: warning: ",
        ", last_name \"Vanderbrindgatesworth\": longer than its 19 bytes; the game gets "
        "\"Vanderbrindgateswor\"\n",
        ", last_name \"M\xC3\xBCller\": holds UTF-8 sequences, and the game stores 8-bit text; "
        "it gets 7 bytes, each read as a character of its own; --encoding windows-1252 carries "
        "the characters as the game's 8-bit set holds them\n",
        ", last_name \"Tarni\xC3\x83\xC2\xB1g\": looks converted to UTF-8 twice",
    };
    const std::string strict_players = StrictForm(league.players);
    const std::string strict_teams = StrictForm(league.teams);
    ScratchFolder dir;
    WriteFile(dir / "player.csv", SheetForm(league.players, kPlayerColumns));
    WriteFile(dir / "team.csv", SheetForm(league.teams, kTeamColumns));
    RunResult built = RunInspector({"build"}, dir.path());
    EXPECT_EQ(built.exit_code, 0) << built.out << built.err;
    // Exit code 0 alone would not show that the mistakes were rated as warnings, so the output
    // must hold no stop either.
    EXPECT_EQ(built.out.find("stop: "), std::string::npos) << built.out;
    for (const std::string& warning : warnings) {
        EXPECT_NE(built.out.find(warning), std::string::npos) << warning << built.out;
    }
    // The surrogate's name must not be quoted anywhere in the output, neither as UTF-8 nor as a
    // name converted twice.
    EXPECT_EQ(built.out.find("Surr\xED"), std::string::npos) << built.out;
    // The folder held no data files before the build, so the two sets must be equal, with no
    // allowance for stale files. EXPECT_TRUE on the comparison keeps the files' bytes out of a
    // failure message.
    EXPECT_TRUE(DataFilesIn(dir.path()) == ExportedFiles(strict_players, strict_teams));

    ScratchFolder strict;
    WriteFile(strict / "player.csv", strict_players);
    WriteFile(strict / "team.csv", strict_teams);
    RunResult checked = RunInspector({"check"}, strict.path());
    for (const std::string& warning : warnings) {
        EXPECT_NE(checked.out.find(AtStrictLines(warning)), std::string::npos)
            << warning << checked.out;
    }
}

// The sample league holds free agents and a line with export flag 0, which
// go into no data file: no finding.
TEST(InspectEditorChecks, TheSampleLeagueHasNoFinding) {
    ScratchFolder dir;
    WriteFile(dir / "player.csv", SamplePlayers());
    WriteFile(dir / "team.csv", SampleTeams());
    RunResult checked = RunInspector({"check"}, dir.path());
    // The colons on both sides match the form of a finding, "FILE:LINE: KIND: ", so the bare word
    // elsewhere in the output does not count as one.
    EXPECT_EQ(checked.out.find(": stop: "), std::string::npos) << checked.out;
    EXPECT_EQ(checked.out.find(": warning: "), std::string::npos) << checked.out;
}

}  // namespace
}  // namespace tarnwick::inspect
