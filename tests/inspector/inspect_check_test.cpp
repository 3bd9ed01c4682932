// End-to-end runs of `tarnwick-inspect check` on leagues with faults, each in
// a fresh temporary folder: every message at the line it is about, hints
// after the causes they name, the exporter's own messages in its order, and
// the folder left as it was.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "columns.h"
#include "files.h"
#include "league.h"
#include "lines.h"
#include "terminal.h"
#include "tools.h"

namespace tarnwick::inspect {
namespace {

// team.csv's header row, as the inspector writes it and normalize drops it.
std::string TeamHeaderRow() {
    // The string is cut to the length that FormatHeaderLine returns, so the rest of the buffer
    // never reaches the test's team.csv.
    char row[kHeaderLineCapacity];
    size_t length = FormatHeaderLine(kTeamColumns.data(), static_cast<int>(kTeamColumns.size()),
                                     row, sizeof row);
    return std::string(row, length);
}

using namespace ::tarnwick::test;

using Lines = std::vector<std::string>;

// Each line brings its own line end and nothing is put between two lines. A case that overwrites a
// line's last byte therefore runs it into the next one, and a line that holds two line feeds
// becomes two lines of the file.
std::string Join(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
    }
    return text;
}

// Field k of a line of quoted fields that hold no comma, replaced by text
// (quotes included, or not).
std::string WithField(const std::string& line, int k, const std::string& text) {
    std::vector<std::string> fields;
    std::string body = line.substr(0, line.size() - 1);
    for (size_t start = 0;;) {
        size_t comma = body.find(',', start);
        // For the last field comma is npos, and the huge count that npos - start gives makes
        // substr take the rest of the body. An empty field between two commas is kept as an empty
        // string, so column numbers stay right.
        fields.push_back(body.substr(start, comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    fields[static_cast<size_t>(k)] = text;
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        out += (i == 0 ? "" : ",") + fields[i];
    }
    return out + "\n";
}

// A league as lines, to be spoilt a line at a time.
struct LeagueLines {
    // Lines keep their line feed, which is why the cases insert at size() - 1 to add something at
    // the end of a line's text. Index n stands for line n + 1 of the file until a case inserts or
    // erases lines.
    Lines players;
    Lines teams;
};

// The sample league without its free agents and its retired player: it
// checks clean.  Player line n has ID n; team line t + 1 is team index t.
LeagueLines CleanLeague() {
    LeagueLines league = {SplitLines(SamplePlayers()), SplitLines(SampleTeams())};
    league.players.resize(750);
    return league;
}

// ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper. The
// caller goes on, so a failed write shows up here first and then in the comparisons that follow.
void WriteLeagueLines(const std::string& folder, const LeagueLines& league) {
    ASSERT_TRUE(WriteLeague(folder, {Join(league.players), Join(league.teams)}));
}

// check on the league in a fresh folder, which must be left as it was.
RunResult CheckLeague(const LeagueLines& league) {
    ScratchFolder dir;
    WriteLeagueLines(dir.path(), league);
    RunResult result = RunInspector({"check"}, dir.path());
    // The whole listing is compared, so a data file or a temporary file left behind fails the test
    // as surely as a missing input does.
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"player.csv", "team.csv"}));
    // The files are compared byte for byte with what was written, which covers the CR, NUL and
    // Ctrl-Z bytes that some cases put in. The EXPECT macros don't stop the function, so the
    // caller still gets the result to compare.
    EXPECT_EQ(ReadFile(dir / "player.csv"), Join(league.players));
    EXPECT_EQ(ReadFile(dir / "team.csv"), Join(league.teams));
    return result;
}

// What the exporter prints for the league, without its banner and progress.
std::string ExporterMessages(const LeagueLines& league) {
    // The exporter runs in a folder of its own, so whatever it writes there cannot disturb the
    // listing that CheckLeague compares.
    ScratchFolder dir;
    WriteLeagueLines(dir.path(), league);
    const RunResult run = RunExporter(dir.path());
    EXPECT_EQ(run.err, "");
    std::istringstream out(run.out);
    std::string kept;
    for (std::string line; std::getline(out, line);) {
        // These are prefixes, not whole lines, since the text after some of them varies. The
        // spelling has to match the exporter's output exactly, or a progress line would be kept as
        // a message.
        static const char* const kProgress[] = {"Tarnwick Player Database Exporter",
                                                "---------------------------------",
                                                "Loading ",
                                                "Saving ",
                                                "Wrote out ",
                                                "Writing ",
                                                "Sucess!"};
        bool progress = false;
        for (const char* prefix : kProgress) {
            // rfind with position 0 can match only at the start of the line, so a message that
            // merely contains one of these words further on is kept.
            progress = progress || line.rfind(prefix, 0) == 0;
        }
        if (!progress) {
            // getline takes the line feed off and it is added again here. WithoutLocations does
            // the same, so the two texts can be compared directly, even if one of them ends
            // without a line feed.
            kept += line + "\n";
        }
    }
    return kept;
}

// check's output without its hints, its findings and the locations in front.
std::string WithoutLocations(const std::string& text) {
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        // Hints are known by their indent of two spaces. They are dropped before anything else,
        // because the exporter has no counterpart for them.
        if (line.rfind("  ", 0) == 0) {
            continue;
        }
        for (const char* file : {"player.csv:", "team.csv:"}) {
            if (line.rfind(file, 0) == 0) {
                // The first colon followed by a space ends the location, with or without a line
                // number: in "team.csv:31: Error" the colon after the file name is followed by a
                // digit and is passed over, while in "team.csv: Error" it is the one found.
                line.erase(0, line.find(": ") + 2);
            }
        }
        // The editor's findings are the inspector's own.
        if (line.rfind("stop: ", 0) == 0 || line.rfind("warning: ", 0) == 0) {
            // This test has to come after the location is cut off, because findings carry one too.
            // Only the lower-case words mark a finding; "Warning: Text too long" is the exporter's
            // own message and stays.
            continue;
        }
        kept += line + "\n";
    }
    return kept;
}

// One row of the table below. A case holds a change to a clean league and the whole standard
// output that check must give for it, from which the loop also derives the exit code.
struct FaultCase {
    // Shown by SCOPED_TRACE when a check fails, as the only mark of which row it was.
    const char* name;
    // Gets a fresh clean league each time, so cases cannot affect each other and line numbers can
    // be counted from the sample.
    std::function<void(LeagueLines&)> spoil;
    std::string expected;
};

// Each fault at a line of its own, the exact output, and the exporter's
// messages behind the locations.
TEST(InspectCheck, MessagesAtTheirLinesWithHints) {
    // Expected texts are written out in full, so the order counts as well: messages met while
    // loading, then those of the checks, then the summary line, and last the inspector's findings.
    // A hint stands right below the message it explains.
    const FaultCase cases[] = {
        {"clean", [](LeagueLines&) {}, "Consistency check ok\n"},
        {"line saved by a spreadsheet, dropped, then missing from its roster",
         [](LeagueLines& league) {
             std::string& line = league.players[2];
             line.erase(std::remove(line.begin(), line.end(), '"'), line.end());
         },
         "player.csv:3: Error: Mismatch in number of fields 61 vs. 63\n"
         "  fields must be in double quotes, and column 0 (last_name) is not; "
         "`tarnwick-inspect normalize` rewrites a spreadsheet's CSV\n"
         "team.csv:1: Error: No Player record for Team LAA  Roster 2  ID 3\n"
         "team.csv:1: CheckTeamPlayers() Error: No matching player  team:  LAA  Roster posn 2  "
         "ID 3\n"
         "***Warning*** 1 Database consistency errors\n"
         "team.csv:1: stop: team LAA, slot_2 \"3\": not a player exported on LAA: an ID that no "
         "player has\n"},
        {"lines saved by a spreadsheet with semicolons, and with tabs and no quotes",
         [](LeagueLines& league) {
             // The quotes stay, so with no comma left the whole line is one field. Its text after
             // the opening quote is cut to 19 characters: 10 letters, then the three characters
             // \";\" as quote, semicolon, quote, then 5 letters and a quote.
             std::string& player = league.players[2];
             std::replace(player.begin(), player.end(), ',', ';');
             std::string& team = league.teams[1];
             team.erase(std::remove(team.begin(), team.end(), '"'), team.end());
             std::replace(team.begin(), team.end(), ',', '\t');
         },
         "player.csv:3: Warning: Text too long in column 0, cut to 19 characters: "
         "Harlthorpe\";\"Alley\"\n"
         "  fields must be separated by commas, and this line's are separated by semicolons; "
         "`tarnwick-inspect normalize` rewrites a spreadsheet's CSV\n"
         "player.csv:3: Error: Mismatch in number of fields 1 vs. 63\n"
         "team.csv:2: Warning: Text too long in column 0, cut to 31 characters: "
         "OU\tBrackwater\tGullwings\tBrackwa\n"
         "  fields must be separated by commas, and this line's are separated by tabs; "
         "`tarnwick-inspect normalize` rewrites a spreadsheet's CSV\n"
         "team.csv:2: Error: Mismatch in number of fields 1 vs. 38\n"
         "team.csv:2: Error: No Team match for team record: OU\tBrackwater\tGullwings\tBrackwa\n"
         "team.csv: Error:  0 team records for HOU\n"
         "team.csv:1: Error: No Player record for Team LAA  Roster 2  ID 3\n"
         "team.csv:1: CheckTeamPlayers() Error: No matching player  team:  LAA  Roster posn 2  "
         "ID 3\n"
         "***Warning*** 1 Database consistency errors\n"
         "team.csv:1: stop: team LAA, slot_2 \"3\": not a player exported on LAA: an ID that no "
         "player has\n"
         "player.csv:26: stop: team HOU has 25 players and no line in team.csv, so no HOU.DAT is "
         "written (team)\n"},
        {"a comma at the end of a line one field short is not the field too many",
         [](LeagueLines& league) {
             std::string& line = league.players[3];
             // The inner rfind finds the last comma and the outer one the comma before it; all
             // that follows that comma goes. Of 63 fields, columns 0 to 60 keep their values and
             // the comma left at the end opens an empty column 61, which makes 62. The hint must
             // then speak of a missing field, not of a comma too many.
             line.erase(line.rfind(',', line.rfind(',') - 1) + 1);
             line += "\n";
         },
         "player.csv:4: Error: Mismatch in number of fields 62 vs. 63\n"
         "  fields must be in double quotes, and column 61 (export_flag) is not; "
         "`tarnwick-inspect normalize` rewrites a spreadsheet's CSV\n"
         "team.csv:1: Error: No Player record for Team LAA  Roster 3  ID 4\n"
         "team.csv:1: CheckTeamPlayers() Error: No matching player  team:  LAA  Roster posn 3  "
         "ID 4\n"
         "***Warning*** 1 Database consistency errors\n"
         "team.csv:1: stop: team LAA, slot_3 \"4\": not a player exported on LAA: an ID that no "
         "player has\n"},
        {"a bare number, found by the checks",
         [](LeagueLines& league) { league.players[4] = WithField(league.players[4], 23, "75"); },
         "player.csv:5: ValidatePlayer() Error: Batting rating range check Vicas Lindfield "
         "(ID:5)\n"
         "  fields must be in double quotes, and column 23 (batting) is not; "
         "`tarnwick-inspect normalize` rewrites a spreadsheet's CSV\n"
         "***Warning*** 1 Database consistency errors\n"},
        {"comma inside quotes, space after a comma, comma at the end, small letters",
         [](LeagueLines& league) {
             Lines& p = league.players;
             // The comma shifts every later value one column on, so the ID is no longer read from
             // its own column and slot_0 of the first team finds no player with ID 1.
             p[0] = WithField(p[0], 0, "\"Brind,gate\"");
             // The space takes the place of the opening quote, so the quote itself becomes part of
             // the value. A number that starts with a quote is read as 0, which fails the range
             // check.
             p[1] = WithField(p[1], 24, " \"84\"");
             // Inserted in front of the line feed, the comma makes an empty 64th field. The values
             // before it keep their columns, so ID 4 is still found and no roster message follows
             // for it.
             p[3].insert(p[3].size() - 1, ",");
             // The player is loaded but matches no team, which makes him a free agent. The
             // exporter says nothing about the roster slot that names him; only the inspector's
             // finding for slot_5 does.
             p[5] = WithField(p[5], 5, "\"laa\"");
         },
         "player.csv:1: Unhandled field\n"
         "  a comma splits a field even inside double quotes, and column 0 (last_name) holds "
         "one; take it out\n"
         "player.csv:1: Error: Mismatch in number of fields 64 vs. 63\n"
         "player.csv:4: Unhandled field\n"
         "  the comma at the end of the line makes one more field; take it out\n"
         "player.csv:4: Error: Mismatch in number of fields 64 vs. 63\n"
         "player.csv:6: Error: No Team match for Zanel Wickthorpe  team: laa\n"
         "  team abbreviations are written in capitals: LAA\n"
         "team.csv:1: Error: No Player record for Team LAA  Roster 0  ID 1\n"
         "team.csv:1: CheckTeamPlayers() Error: No matching player  team:  LAA  Roster posn 0  "
         "ID 1\n"
         "player.csv:2: ValidatePlayer() Error: Power rating range check Yoran Tarning (ID:2)\n"
         "  a space before the opening quote of column 24 (power) stays in the field; no space "
         "may follow a comma\n"
         "***Warning*** 2 Database consistency errors\n"
         "player.csv:2: stop: Yoran Tarning (ID 2), power \"\"84\": not wholly a number; the "
         "exporter reads 0\n"
         "player.csv:4: stop: Kelett Brackthorpe (ID 4): the exporter splits the line into 64 "
         "fields, not 63, and loads it all the same, so its values from there on land in other "
         "columns or are read as 0\n"
         "team.csv:1: stop: team LAA, slot_0 \"1\": not a player exported on LAA: an ID that no "
         "player has\n"
         "team.csv:1: stop: team LAA, slot_5 \"6\": not a player exported on LAA: Zanel Wickthorpe "
         "(ID 6), a free agent whose team matches none (player.csv:6)\n"},
        {"CR LF ends, a line longer than one read, then a fault found by the checks",
         [](LeagueLines& league) {
             Lines& p = league.players;
             p[4] = WithField(p[4], 25, "\"200\"");
             p.insert(p.begin() + 1, "\"" + std::string(5000, 'x') + "\",\"y\"\n");
             for (std::string& line : p) {
                 // Runs after the insertion so that the long line gets a CR as well. The expected
                 // text has no message about the CRs, as a CR in front of a line feed is no fault.
                 line.insert(line.size() - 1, "\r");
             }
         },
         "player.csv:2: Warning: Text too long in column 0, cut to 19 characters: " +
             std::string(19, 'x') +
             "\n"
             "  the line is longer than 4094 characters; the rest of it is read as a line of its "
             "own\n"
             "player.csv:2: Error: Mismatch in number of fields 1 vs. 63\n"
             "player.csv:2: Warning: Text too long in column 0, cut to 19 characters: " +
             std::string(19, 'x') +
             "\n"
             "player.csv:2: Error: Mismatch in number of fields 2 vs. 63\n"
             "player.csv:6: ValidatePlayer() Error: Speed rating range check Vicas Lindfield "
             "(ID:5)\n"
             "***Warning*** 1 Database consistency errors\n"
             "player.csv:6: stop: Vicas Lindfield (ID 5), speed \"200\": does not fit its field "
             "(-128 to 127) and is stored wrapped to -56, which the exporter's checks repair; the "
             "game gets 75\n"},
        {"a CR alone ends no line",
         [](LeagueLines& league) {
             Lines& p = league.players;
             p[748].back() = '\r';  // its last field and the next line's first are one
         },
         [] {
             // Two lines of 63 fields that share one field give 63 + 63 - 1 = 125, which is 62 too
             // many. Each of those draws this message, but the hint follows only the first, so the
             // loop adds the 61 that are left, from 64 to 124.
             std::string unhandled = "player.csv:749: Unhandled field\n";
             std::string expected = unhandled +
                                    "  the line holds a CR without a line feed, which ends no "
                                    "line; `tarnwick-inspect normalize` rewrites CR line ends\n";
             for (int field = 64; field < 125; ++field) {
                 expected += unhandled;
             }
             return expected +
                    "player.csv:749: Error: Mismatch in number of fields 125 vs. 63\n"
                    "team.csv:30: Error: No Player record for Team NYY  Roster 24  ID 750\n"
                    "team.csv:30: CheckTeamPlayers() Error: No matching player  team:  NYY  "
                    "Roster posn 24  ID 750\n"
                    "***Warning*** 1 Database consistency errors\n"
                    "player.csv:749: stop: Yorden Wickcombe (ID 749): the exporter splits the "
                    "line into 125 fields, not 63, and loads it all the same, so its values from "
                    "there on land in other columns or are read as 0\n"
                    "player.csv:749: stop: Yorden Wickcombe (ID 749), stamina "
                    "\"58\"\r\"Hollowcombe\": not wholly a number; the exporter reads 58\n"
                    "team.csv:30: stop: team NYY, slot_24 \"750\": not a player exported on NYY: "
                    "an ID that no player has\n";
         }()},
        {"a NUL ends a line's text, a Ctrl-Z ends the file",
         [](LeagueLines& league) {
             Lines& p = league.players;
             // The string is built with a count because a literal holding only a NUL would be
             // taken as empty. The text ends inside the last name, before any comma, so one field
             // is counted and the player with ID 2 is lost.
             p[1].insert(4, std::string(1, '\0'));
             p[748].insert(16, "\x1A");
         },
         "player.csv:2: Error: Mismatch in number of fields 1 vs. 63\n"
         "player.csv:749: Error: Mismatch in number of fields 2 vs. 63\n"
         "team.csv:1: Error: No Player record for Team LAA  Roster 1  ID 2\n"
         "team.csv:30: Error: No Player record for Team NYY  Roster 23  ID 749\n"
         "team.csv:30: Error: No Player record for Team NYY  Roster 24  ID 750\n"
         "team.csv:1: CheckTeamPlayers() Error: No matching player  team:  LAA  Roster posn 1  "
         "ID 2\n"
         "team.csv:30: CheckTeamPlayers() Error: No matching player  team:  NYY  Roster posn 23  "
         "ID 749\n"
         "team.csv:30: CheckTeamPlayers() Error: No matching player  team:  NYY  Roster posn 24  "
         "ID 750\n"
         "***Warning*** 3 Database consistency errors\n"
         "team.csv:1: stop: team LAA, slot_1 \"2\": not a player exported on LAA: an ID that no "
         "player has\n"
         "team.csv:30: stop: team NYY, slot_23 \"749\": not a player exported on NYY: an ID that "
         "no player has\n"
         "team.csv:30: stop: team NYY, slot_24 \"750\": not a player exported on NYY: an ID that "
         "no player has\n"},
        {"an ID taken twice, and roster slots swapped",
         [](LeagueLines& league) {
             Lines& p = league.players;
             // ID 8 becomes a second 7. That gives two faults: slot_7, which names ID 8, finds
             // nobody, and ID 7 is held by two lines.
             p[7] = WithField(p[7], 4, "\"7\"");
             std::string& laa = league.teams[0];
             // Roster slot k is in column 13 + k of team.csv, so the 25 slots fill columns 13 to
             // 37 and these two calls swap slot_0 and slot_1. Both IDs still exist on the team, so
             // the fault found is the player's position.
             laa = WithField(WithField(laa, 13, "\"2\""), 14, "\"1\"");
         },
         "team.csv:1: Error: No Player record for Team LAA  Roster 7  ID 8\n"
         "team.csv:1: CheckTeamPlayers() Error: Player position does not match slot:  LAA  "
         "Roster posn 0  ID 2\n"
         "  player 2, Yoran Tarning, is at player.csv:2\n"
         "team.csv:1: CheckTeamPlayers() Error: Player position does not match slot:  LAA  "
         "Roster posn 1  ID 1\n"
         "  player 1, Ulel Brindgate, is at player.csv:1\n"
         "team.csv:1: CheckTeamPlayers() Error: No matching player  team:  LAA  Roster posn 7  "
         "ID 8\n"
         "player.csv:8: CheckDuplicateID() Error: Duplicate Player ID 7 found \n"
         "  the first player with ID 7 is at player.csv:7\n"
         "***Warning*** 4 Database consistency errors\n"
         "player.csv:8: stop: Alden Harlley (ID 7), player_id \"7\": also the ID of Yorley "
         "Brindholt (player.csv:7), whom a roster slot with this ID names\n"
         "team.csv:1: stop: team LAA, slot_7 \"8\": not a player exported on LAA: an ID that no "
         "player has\n"},
        {"a player listed twice, a free agent's ID taken, no team for a player and a line",
         [](LeagueLines& league) {
             Lines& p = league.players;
             // Column 28 is slot 28 - 13 = 15, which named ID 16. ID 15 now stands in two slots,
             // and no message is expected for the player with ID 16, who stands in none.
             league.teams[0] = WithField(league.teams[0], 28, "\"15\"");
             p.push_back(WithField(WithField(p[6], 5, "\"FA\""), 4, "\"7\""));
             p.push_back(WithField(WithField(p[8], 5, "\"\""), 4, "\"9001\""));
             league.teams.push_back(WithField(league.teams[1], 0, "\"XYZ\""));
         },
         "player.csv:751: Error: No Team match for Yorley Brindholt  team: FA\n"
         "  FA is none of the 30 team abbreviations, so the player goes into no data file\n"
         "player.csv:752: Error: No Team match for Sevley Thornhurst  team: \n"
         "  the team abbreviation is empty, so the player goes into no data file\n"
         "team.csv:31: Error: No Team match for team record: XYZ\n"
         "  XYZ is none of the 30 team abbreviations, so the line is left out; they are LAA HOU "
         "OAK TOR ATL MIL STL CHC TBD ARI LAD SFG CLE SEA FLA NYM WSH BAL SDP PHI PIT TEX CIN BOS "
         "COL KCR DET MIN CHW NYY\n"
         "team.csv:1: CheckDuplicateID() Error:  Player id 15 appear in more than slot ( LAA )\n"
         "  player 15, Marby Brindhurst, is at player.csv:15\n"
         "player.csv:751: Error: Duplicate Player ID 7 found \n"
         "  the first player with ID 7 is at player.csv:7\n"
         "***Warning*** 2 Database consistency errors\n"
         "player.csv:751: stop: Yorley Brindholt (ID 7), player_id \"7\": also the ID of Yorley "
         "Brindholt (player.csv:7), whom a roster slot with this ID names\n"},
        {"team.csv with a header row, a team twice, an empty line, a team missing",
         [](LeagueLines& league) {
             Lines& t = league.teams;
             t.erase(t.begin() + 1);  // HOU
             // With HOU erased, index 1 is OAK and index 2 is TOR. In small letters the line
             // matches no team, so TOR counts 0 records just as the erased HOU does.
             t[2] = WithField(t[2], 0, "\"tor\"");
             t.push_back(WithField(t[1], 1, "\"Elsewhere\""));  // OAK again
             t.push_back("\n");
             t.insert(t.begin(), TeamHeaderRow());
         },
         "team.csv:1: Error: No Team match for team record: team\n"
         "  a header row is read as a team; remove it (`tarnwick-inspect normalize` drops it)\n"
         "team.csv:4: Error: No Team match for team record: tor\n"
         "  team abbreviations are written in capitals: TOR\n"
         "team.csv:32: Error: Mismatch in number of fields 1 vs. 38\n"
         "  an empty line is read as a team; remove it\n"
         "team.csv:32: Error: No Team match for team record: \n"
         "team.csv: Error:  0 team records for HOU\n"
         "team.csv:31: Error:  2 team records for OAK\n"
         "  only the last line for a team is exported, and this is it\n"
         "team.csv: Error:  0 team records for TOR\n"
         "Consistency check ok\n"
         "player.csv:26: stop: team HOU has 25 players and no line in team.csv, so no HOU.DAT is "
         "written (team)\n"
         "player.csv:76: stop: team TOR has 25 players and no line in team.csv, so no TOR.DAT is "
         "written (team)\n"},
        {"a first row of a few column names, which normalize takes for the header",
         [](LeagueLines& league) {
             // Three names are enough for the header hint, though the row has 3 fields of 38. The
             // row is added and replaces no team, so the checks themselves still end well.
             league.teams.insert(league.teams.begin(), "\"team\",\"text_a\",\"text_b\"\n");
         },
         "team.csv:1: Error: Mismatch in number of fields 3 vs. 38\n"
         "  a header row is read as a team; remove it (`tarnwick-inspect normalize` drops it)\n"
         "team.csv:1: Error: No Team match for team record: team\n"
         "Consistency check ok\n"},
        {"a first player line that starts with the first two column names and goes on with "
         "values",
         [](LeagueLines& league) {
             Lines& p = league.players;
             // Only the first two columns hold column names, so the line must still be treated as
             // a player. The team in small letters draws a message whose hint shows this: it
             // speaks of capitals, not of a header row.
             p[0] = WithField(WithField(WithField(p[0], 0, "\"last_name\""), 1, "\"first_name\""),
                              5, "\"laa\"");
         },
         "player.csv:1: Error: No Team match for first_name last_name  team: laa\n"
         "  team abbreviations are written in capitals: LAA\n"
         "Consistency check ok\n"
         "team.csv:1: stop: team LAA, slot_0 \"1\": not a player exported on LAA: first_name "
         "last_name (ID 1), a free agent whose team matches none (player.csv:1)\n"},
        {"too many pitchers in a team without a line",
         [](LeagueLines& league) {
             league.players[1] = WithField(league.players[1], 13, "\"1\"");
             league.teams.erase(league.teams.begin());
         },
         "team.csv: Error:  0 team records for LAA\n"
         "player.csv:25: ValidatePlayers() Error: Team  has 12 Pitchers\n"
         "***Warning*** 1 Database consistency errors\n"
         "player.csv:1: stop: team LAA has 25 players and no line in team.csv, so no LAA.DAT is "
         "written (team)\n"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        LeagueLines league = CleanLeague();
        c.spoil(league);
        RunResult result = CheckLeague(league);
        EXPECT_EQ(result.out, c.expected);
        EXPECT_EQ(result.err, "");
        // The exit code is 0 only when the ok line is the whole output. Some cases end their
        // checks with that line and still expect 1, because messages or findings stand around it.
        EXPECT_EQ(result.exit_code, c.expected == "Consistency check ok\n" ? 0 : 1);
        // The expected texts above are typed by hand, so this second check ties them to what the
        // exporter really prints for the same league.
        EXPECT_EQ(WithoutLocations(result.out), ExporterMessages(league));
    }
}

// The sample league as it is: its free agents are told apart from typing
// errors, and the folder may be given from anywhere.
TEST(InspectCheck, SampleLeagueFromAnotherFolder) {
    ScratchFolder league;
    ScratchFolder elsewhere;
    ASSERT_TRUE(WriteLeague(league.path(), {SamplePlayers(), SampleTeams()}));
    // The folder is given as an argument while the process starts somewhere else. The messages
    // still name the files without the folder in front.
    RunResult result = RunInspector({"check", league.path()}, elsewhere.path());
    // The free agents' messages alone make the exit code 1, although the output ends with the ok
    // line.
    EXPECT_EQ(result.exit_code, 1);
    std::string expected;
    const char* const kFreeAgents[] = {"Fenvin Hollowshaw", "Tobric Elmford", "Vicwyn Ormehurst",
                                       "Zanas Cobblegate", "Sevden Zellby"};
    int line = 751;
    for (const char* name : kFreeAgents) {
        expected += "player.csv:" + std::to_string(line++) + ": Error: No Team match for " + name +
                    "  team: FA\n"
                    "  FA is none of the 30 team abbreviations, so the player goes into no data "
                    "file\n";
    }
    EXPECT_EQ(result.out, expected + "Consistency check ok\n");
    EXPECT_EQ(ListFolder(league.path()), (std::vector<std::string>{"player.csv", "team.csv"}));
    EXPECT_EQ(ListFolder(elsewhere.path()), std::vector<std::string>{});
}

// Random faults at random lines: whatever the damage, check prints the
// exporter's messages in its order, and every hint follows a message.
TEST(InspectCheck, SameMessagesAsTheExporter) {
    // The seed is fixed, so each run makes the same faults and a failure can be repeated by its
    // round number.
    uint64_t state = 20261224;
    auto next = [&state](uint64_t n) {
        // A SplitMix64 step. Unsigned arithmetic wraps by definition, so the sequence is the same
        // on every platform, which the standard library's distributions do not promise. n must not
        // be 0.
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return (z ^ (z >> 31)) % n;
    };
    // The faults work on lines of either file, so one change can have several meanings: LAA in
    // field 0 is a second line for that team in team.csv, but just a last name in player.csv. The
    // last fault doubles the text with its line feed, so one entry becomes two lines of the file.
    const std::function<void(std::string&)> kFaults[] = {
        [](std::string& l) { l.erase(std::remove(l.begin(), l.end(), '"'), l.end()); },
        [](std::string& l) { l.insert(l.size() - 1, ","); },
        [](std::string& l) { l.insert(l.size() - 1, "\r"); },
        [](std::string& l) { l.insert(l.find(",") + 1, " "); },
        [](std::string& l) { l.insert(1, ","); },
        [](std::string& l) { l.erase(l.rfind(","), std::string::npos).append("\n"); },
        [](std::string& l) { l = "\n"; },
        [](std::string& l) { l.insert(l.size() / 2, std::string(1, '\0')); },
        [](std::string& l) { l.insert(2, std::string(4100, 'z')); },
        [](std::string& l) { l = WithField(l, 4, "\"13\""); },
        [](std::string& l) { l = WithField(l, 0, "\"LAA\""); },
        [](std::string& l) { l.insert(0, l); },
    };
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        LeagueLines league = CleanLeague();
        for (int k = 0; k < 6; ++k) {
            // One fault in three goes to a team line on average. Several faults may hit the same
            // line, so they can pile up.
            Lines& lines = next(3) == 0 ? league.teams : league.players;
            // C++17 evaluates the chosen function before its argument, so the fault is drawn first
            // and the line second. Without that order the same seed could give different leagues
            // under different compilers.
            kFaults[next(std::size(kFaults))](lines[next(lines.size())]);
        }
        RunResult result = CheckLeague(league);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.err, "");
        // No expected text is written down here; the exporter's output for the same files is the
        // measure. CheckLeague has also checked that the folder was left alone.
        EXPECT_EQ(WithoutLocations(result.out), ExporterMessages(league));
        // WithoutLocations drops hints wherever they stand, so a hint on the very first line would
        // go unnoticed without this check.
        EXPECT_NE(result.out.rfind("  ", 0), 0u) << "a hint before any message";
    }
}

TEST(InspectCheck, FilesThatCannotBeRead) {
    ScratchFolder dir;
    // With both files missing only player.csv is named: it is opened first, and the run ends
    // there.
    RunResult none = RunInspector({"check"}, dir.path());
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_EQ(none.out, "** Error opening player.csv\n");

    LeagueLines league = CleanLeague();
    // A fault in the first player line shows that its message and hint are still printed when the
    // run ends at the missing team.csv. No summary and no findings follow, since the checks need
    // both files.
    league.players[0] = WithField(league.players[0], 0, "\"B,rindgate\"");
    ASSERT_TRUE(WriteFile(dir / "player.csv", Join(league.players)));
    RunResult no_teams = RunInspector({"check"}, dir.path());
    EXPECT_EQ(no_teams.exit_code, 1);
    EXPECT_EQ(no_teams.out,
              "player.csv:1: Unhandled field\n"
              "  a comma splits a field even inside double quotes, and column 0 (last_name) holds "
              "one; take it out\n"
              "player.csv:1: Error: Mismatch in number of fields 64 vs. 63\n"
              "** Error opening team.csv\n");
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"player.csv"});

    RunResult missing = RunInspector({"check", dir / "nowhere"}, dir.path());
    EXPECT_EQ(missing.exit_code, 1);
    // A folder that cannot be entered is reported on standard error, unlike a file that cannot be
    // opened, whose message is on standard output like the exporter's.
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("nowhere: cannot enter"), std::string::npos) << missing.err;
}

#if !defined(_WIN32)
// A league whose messages draw hints from stored lines of both files, so
// that the hints need the lines of both: a player line saved by a
// spreadsheet, which its roster then misses, and an ID taken twice.
LeagueLines LeagueWithStoredHints() {
    LeagueLines league = CleanLeague();
    std::string& line = league.players[2];
    line.erase(std::remove(line.begin(), line.end(), '"'), line.end());
    league.players[20] = WithField(league.players[20], 4, "\"13\"");
    league.players[20].insert(league.players[20].find(',') + 1, " ");
    return league;
}

// True when the kernel's lock table shows a process waiting for a shared
// flock of the folder (check, while the test holds it exclusively).
bool SharedLockAwaited(const std::string& folder) {
    struct stat info;
    if (stat(folder.c_str(), &info) != 0) {
        return false;
    }
    // The inode is the last part of the device field in the lock table and is followed by a space.
    // With the colon and the space included, inode 123 does not match 1234 or 5123.
    const std::string inode = ":" + std::to_string(info.st_ino) + " ";
    std::istringstream locks(ReadFile("/proc/locks"));
    for (std::string line; std::getline(locks, line);) {
        // An arrow marks a process that waits, and READ a shared lock. The exclusive lock that the
        // test holds has neither, so it is not taken for the waiting check.
        if (line.find("-> FLOCK") != std::string::npos &&
            line.find(" READ ") != std::string::npos && line.find(inode) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// check reads under the folder's shared lock: beside another reader it
// runs at once, and it waits for a writer (an export, held here by the
// test) until the writer lets go, then gives its usual output.
TEST(InspectCheck, InputsAreReadUnderTheFoldersSharedLock) {
    const LeagueLines league = LeagueWithStoredHints();
    const RunResult regular = CheckLeague(league);
    // Guards the comparisons below: without a hint in the usual output they would say nothing
    // about the stored lines.
    EXPECT_NE(regular.out.find("\n  "), std::string::npos) << "no hint: " << regular.out;
    ScratchFolder dir;
    WriteLeagueLines(dir.path(), league);
    // A flock belongs to the open file description, so this one counts against the separate
    // process that the test starts, and a folder opened for reading is enough to take it.
    const int lock = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(lock, 0);

    // If check asked for an exclusive lock, this run would not come back while the test holds the
    // shared one.
    ASSERT_EQ(flock(lock, LOCK_SH), 0);
    const RunResult beside = RunInspector({"check"}, dir.path());
    EXPECT_EQ(beside.out, regular.out);

    // Turns the shared lock into an exclusive one on the same descriptor. The run above is over,
    // so no other reader is in the way.
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    RunResult waited;
    // The run needs a thread of its own, because it cannot end before this one lets go of the
    // lock. The thread writes waited, which must not be read until join has returned.
    std::thread run([&] { waited = RunInspector({"check"}, dir.path()); });
    bool awaited = false;
    // Up to 10000 looks with a pause of 1 ms, so at least ten seconds pass before the test gives
    // up. A run that never waits does not hang the test, it just leaves awaited false.
    for (int k = 0; k < 10000 && !awaited; ++k) {
        awaited = SharedLockAwaited(dir.path());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The lock must go before join, or check would wait for the test and the test for check. The
    // result of the wait is only tested after join, since leaving the function with the thread
    // still running would end the whole program.
    flock(lock, LOCK_UN);
    run.join();
    close(lock);
    EXPECT_TRUE(awaited) << "check never waited for the shared lock";
    EXPECT_EQ(waited.out, regular.out);
    EXPECT_EQ(waited.err, regular.err);
    EXPECT_EQ(waited.exit_code, regular.exit_code);
}

// The bytes as a terminal is shown them: control bytes other than tab and
// line feed as \xHH.
std::string Escaped(const std::string& raw) {
    std::string shown;
    for (char c : raw) {
        // char may be signed, and then bytes from 0x80 up would be negative and pass for control
        // bytes below 0x20. As unsigned values they are copied unchanged.
        unsigned char byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\n') || byte == 0x7F) {
            // The form takes a backslash, an x, two digits and the final NUL, 5 bytes in all: ESC
            // becomes the four characters \x1B.
            char form[8];
            std::snprintf(form, sizeof form, "\\x%02X", byte);
            shown += form;
        } else {
            shown += c;
        }
    }
    return shown;
}

// A name that retitles a terminal and a team word that clears it reach a
// terminal escaped, in the message and in its hint; a pipe and a file get
// every byte as it is.
TEST(InspectCheck, ATerminalIsShownControlBytesEscapedAPipeAndAFileTheRawBytes) {
    LeagueLines league = CleanLeague();
    // Neither control sequence holds a comma, so the line keeps its 63 fields and the next call
    // still finds the team in column 5.
    league.players[0] = WithField(league.players[0], 0, "\"\x1b]0;owned\x07\"");
    league.players[0] = WithField(league.players[0], 5, "\"\x1b[2J\"");
    // The pipe's output is the reference for the two other targets: the file must equal it, and
    // the terminal must show it escaped.
    const RunResult piped = CheckLeague(league);
    EXPECT_EQ(piped.exit_code, 1);
    EXPECT_NE(piped.out.find("player.csv:1: Error: No Team match for Ulel \x1b]0;owned\x07  team: "
                             "\x1b[2J\n  \x1b[2J is none of the 30 team abbreviations"),
              std::string::npos)
        << piped.out;

    ScratchFolder dir;
    WriteLeagueLines(dir.path(), league);
    ScratchFolder elsewhere;
    // The file is kept in a second folder, so the output is not written among the league's own
    // files.
    const std::string file = elsewhere / "check.txt";
    ASSERT_TRUE(WriteFile(file, ""));
    RunOptions to_file;
    to_file.dir = dir.path();
    to_file.args = {"check"};
    to_file.stdout_path = file;
    EXPECT_EQ(RunTool(InspectorPath(), to_file).exit_code, 1);
    EXPECT_EQ(ReadFile(file), piped.out);

    TerminalCapture tty;
    if (!tty.available()) {
        // Where no pseudo-terminal can be had, the pipe and the file have already been checked by
        // now; only the terminal part is skipped.
        GTEST_SKIP() << "no pseudo-terminal: " << std::strerror(errno);
    }
    ASSERT_TRUE(tty.ok());
    // Copies the folder and the arguments, so the two runs differ only in where standard output
    // goes.
    RunOptions to_terminal = to_file;
    to_terminal.stdout_path = tty.name();
    const RunResult run = RunTool(InspectorPath(), to_terminal);
    const std::string shown = tty.Finish();
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(shown, Escaped(piped.out));
    // The escaped hint is also written out by hand here, so the check does not rest on the Escaped
    // helper alone.
    EXPECT_NE(shown.find("  \\x1B[2J is none of the 30 team abbreviations"), std::string::npos);
}
#endif

TEST(InspectCheck, UsageErrors) {
    ScratchFolder dir;
    // Wrong usage gives exit code 2, apart from the 1 for faults and unreadable files. Neither
    // folder exists, and the message is about their number, so the arguments are counted before a
    // folder is entered.
    RunResult two = RunInspector({"check", "a", "b"}, dir.path());
    EXPECT_EQ(two.exit_code, 2);
    EXPECT_EQ(two.out, "");
    EXPECT_NE(two.err.find("check takes at most one league folder"), std::string::npos);
    RunResult option = RunInspector({"check", "--quiet"}, dir.path());
    EXPECT_EQ(option.exit_code, 2);
    RunResult help = RunInspector({"check", "--help"}, dir.path());
    EXPECT_EQ(help.exit_code, 0);
    // Help that was asked for is no error: it goes to standard output with exit code 0, and the
    // usage line must be the very first text.
    EXPECT_EQ(help.out.rfind("Usage: tarnwick-inspect check [OPTION]... [DIR]\n", 0), 0u);
}

}  // namespace
}  // namespace tarnwick::inspect
