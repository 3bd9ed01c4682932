// End-to-end runs on small inputs that exercise the loaders' messages and the
// text-mode line rules, checking the console and the data files exactly.
#include <gtest/gtest.h>

#include "files.h"
#include "formats.h"
#include "league.h"
#include "lines.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

// The exporter reports the number found first. The expected number is 63 for a player line and 38
// for a team line.
std::string Mismatch(int found, int expected) {
    return "Error: Mismatch in number of fields " + std::to_string(found) + " vs. " +
           std::to_string(expected) + "\n";
}

// The team is shown as the word read from the column, after two blanks, so an empty team leaves
// the line ending in a blank.
std::string NoTeamMatch(const std::string& first, const std::string& last,
                        const std::string& team) {
    return "Error: No Team match for " + first + " " + last + "  team: " + team + "\n";
}

// The kept length is one less than the size of the field, which leaves room for the terminating
// NUL: a 20-byte last name keeps 19 characters.
std::string TooLong(int column, int kept, const std::string& text) {
    return "Warning: Text too long in column " + std::to_string(column) + ", cut to " +
           std::to_string(kept) + " characters: " + text + "\n";
}

// The abbreviation appears as compared, so a trailing blank or a leftover quote in it shows up in
// the message.
std::string NoTeamRecordMatch(const std::string& abbreviation) {
    return "Error: No Team match for team record: " + abbreviation + "\n";
}

// The player's first and last name follow, then a blank before the newline.
const std::string kDefaultStaminaPrefix = "Warning: Defaulting Stamina : ";

// Covers lines with too few, too many and no fields. A message about a field comes out while the
// line is being converted, so it precedes the count mismatch of the same line, which is reported
// once the line is done.
TEST(e2eLoader, PlayerFieldCountsAndStaminaMessagesInOrder) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());

    Columns header(63);
    for (size_t k = 0; k < header.size(); ++k) {
        header[k] = "Col" + std::to_string(k);
    }
    // The full header has the right number of fields and so passes without a message. Its "Export"
    // reads as 0, which drops the line like any player not exported, and its "Position" does not
    // read as a pitcher, so "Stamina" draws no warning.
    header[0] = "Last";
    header[1] = "First";
    header[2] = "Specific";
    header[13] = "Position";
    header[61] = "Export";
    header[62] = "Stamina";

    Columns short62 = PlayerColumns(1, "LAA", 2);
    // Column 61, the export flag, is still there, so the player is stored. Column 62 is never
    // converted, and the stamina stays 0 instead of falling back to 500.
    short62.resize(62);
    Columns pitcher_low = PlayerColumns(3, "LAA", 0);
    pitcher_low[62] = "39";
    Columns dropped_pitcher = PlayerColumns(4, "LAA", 0);
    dropped_pitcher[62] = "39";
    // The stamina warning does not wait for the export flag to be applied: this player is warned
    // about and yet missing from the data file.
    dropped_pitcher[61] = "0";
    Columns batter_low = PlayerColumns(5, "LAA", 1);
    batter_low[62] = "39";
    Columns pitcher_400 = PlayerColumns(6, "LAA", 0);
    pitcher_400[62] = "40";
    Columns long65 = PlayerColumns(7, "LAA", 4);
    // Each field past the 63rd gives its own "Unhandled field", so 65 fields give two of them
    // before the mismatch. The player is stored all the same.
    long65.push_back("x");
    long65.push_back("y");
    Columns short61 = PlayerColumns(8, "LAA", 1);
    // With 61 fields the line ends just before the export flag, and a player without the flag is
    // treated as not exported.
    short61.resize(61);

    const std::string input =
        QuotedLine({"Last", "First", "Specific", "Extra", "ID"}) +  // a short header
        QuotedLine(header) +                                        // a full header
        QuotedLine(short62) +                                       // stored, stamina 0
        QuotedLine(PlayerColumns(2, "LAA", 3), ",\n") +             // 64 fields
        QuotedLine(pitcher_low, ",\n") +                            // 64 fields, warning first
        QuotedLine(dropped_pitcher) +                               // warning, then dropped
        QuotedLine(batter_low) +                                    // 500, no warning
        QuotedLine(pitcher_400) +                                   // 400, no warning
        QuotedLine(long65) +                                        // 65 fields
        QuotedLine(short61) +                                       // no export flag: dropped
        "\n" +                                                      // one empty field
        ",,,";                                                      // no field at all
    ASSERT_TRUE(WriteFile(dir / "player.csv", input));
    ASSERT_TRUE(WriteFile(dir / "team.csv", ""));

    const RunResult run = RunExporter(dir.path());

    // The 64-field lines end in a comma, so the newline counts as one more field. The warning for
    // Vale3 stands before that line's "Unhandled field", since column 62 is converted before the
    // extra field is reached.
    const std::string expected =
        kBanner + "Loading player.csv ....\n" + Mismatch(5, 63) + Mismatch(62, 63) +
        "Unhandled field\n" + Mismatch(64, 63) + kDefaultStaminaPrefix + "Ren Vale3 \n" +
        "Unhandled field\n" + Mismatch(64, 63) + kDefaultStaminaPrefix + "Ren Vale4 \n" +
        "Unhandled field\nUnhandled field\n" + Mismatch(65, 63) + Mismatch(61, 63) +
        Mismatch(1, 63) + Mismatch(0, 63) + "Loading team.csv ....\n" + TeamCountReport({}) +
        Summary(0) + SaveReport(6, {});
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.exit_code, 0);

    // IDs 4 and 8 are absent. The pitcher and the batter with stamina 39 both get 500, though only
    // the pitcher was warned about.
    const std::string expected_players =
        DefaultRecord(1, 0, 2).Put16(78, 0).str() + DefaultRecord(2, 0, 3).str() +
        DefaultRecord(3, 0, 0).Put16(78, 500).str() + DefaultRecord(5, 0, 1).Put16(78, 500).str() +
        DefaultRecord(6, 0, 0).Put16(78, 400).str() + DefaultRecord(7, 0, 4).str();
    EXPECT_EQ(Hex(ReadFile(dir / "tarnwickplyr.dat")), Hex(expected_players));
    EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "team.csv", "tarnwickplyr.dat"}));
}

// Follows players into a full team, into teams found by the first word of the column, and into the
// list of unassigned players.
TEST(e2eLoader, PlayersArePlacedByTeamWord) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());

    std::string input;
    for (int id = 1; id <= 25; ++id) {
        input += QuotedLine(PlayerColumns(id, "LAA", 1));
        // A player not exported must not take one of the 25 places. If this one did, the overflow
        // would be reported for ID 25 already and that record would be missing.
        if (id == 10) {
            Columns not_exported = PlayerColumns(90, "LAA", 1);
            not_exported[61] = "0";
            input += QuotedLine(not_exported);
        }
    }
    // The 26th player reuses ID 5: were it kept anywhere, the duplicate check
    // would report it.
    input += QuotedLine(PlayerColumns(5, "LAA", 1));
    input += QuotedLine(PlayerColumns(30, "XYZ", 1));
    // Team words are compared with regard to case, and "LA" further down shows that a mere prefix
    // does not match either.
    input += QuotedLine(PlayerColumns(31, "laa", 1));
    input += QuotedLine(PlayerColumns(32, " HOU", 1));   // leading blanks are skipped
    input += QuotedLine(PlayerColumns(33, "HOU B", 1));  // the word ends at a blank
    input += QuotedLine(PlayerColumns(34, "LA", 1));
    // Only the first 15 characters of the word are read, so the message ends at the O.
    input += QuotedLine(PlayerColumns(35, "ABCDEFGHIJKLMNOPQR", 1));
    input += QuotedLine(PlayerColumns(36, "", 1));
    // A pitcher of no team still goes through the stamina check, and that warning comes before the
    // one about the team.
    Columns free_pitcher = PlayerColumns(37, "XYZ", 0);
    free_pitcher[62] = "39";
    input += QuotedLine(free_pitcher);
    input += QuotedLine(PlayerColumns(38, "NYY", 1));
    ASSERT_TRUE(WriteFile(dir / "player.csv", input));
    ASSERT_TRUE(WriteFile(dir / "team.csv", ""));

    const RunResult run = RunExporter(dir.path());

    // 28 players are saved: the 25 of LAA, two of HOU and one of NYY. team.csv is empty, so no
    // team file is written.
    const std::string expected =
        kBanner + "Loading player.csv ....\n" +
        "Error: Team size overflow : LAA     Players : 25 \n" +
        NoTeamMatch("Ren", "Vale30", "XYZ") + NoTeamMatch("Ren", "Vale31", "laa") +
        NoTeamMatch("Ren", "Vale34", "LA") + NoTeamMatch("Ren", "Vale35", "ABCDEFGHIJKLMNO") +
        NoTeamMatch("Ren", "Vale36", "") + kDefaultStaminaPrefix + "Ren Vale37 \n" +
        NoTeamMatch("Ren", "Vale37", "XYZ") + "Loading team.csv ....\n" + TeamCountReport({}) +
        Summary(0) + SaveReport(28, {});
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.exit_code, 0);

    // Unassigned players are never written.
    std::string expected_players;
    for (int id = 1; id <= 25; ++id) {
        expected_players += DefaultRecord(id, 0, 1).str();
    }
    // The second argument is the team's index: HOU is 1 and NYY is 29.
    expected_players += DefaultRecord(32, 1, 1).str() + DefaultRecord(33, 1, 1).str() +
                        DefaultRecord(38, 29, 1).str();
    EXPECT_EQ(Hex(ReadFile(dir / "tarnwickplyr.dat")), Hex(expected_players));
}

// The list of unassigned players holds 1000. Those after that draw the usual message about the
// team and a second one saying that they were dropped.
TEST(e2eLoader, UnmatchedPlayersBeyondTheListCapacityAreDropped) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());

    std::string input;
    std::string messages;
    // IDs 1001 to 2000 fill the list exactly, without a message about its capacity.
    for (int id = 1001; id <= 2000; ++id) {
        input += QuotedLine(PlayerColumns(id, "FA", 1));
        messages += NoTeamMatch("Ren", LastName(id), "FA");
    }
    // The first dropped one reuses ID 1001: were it kept, the duplicate check
    // would report it.
    Columns reused = PlayerColumns(2001, "FA", 1);
    // Only the ID column is changed. The name stays Vale2001, which is what the messages show.
    reused[4] = "1001";
    input += QuotedLine(reused);
    messages += NoTeamMatch("Ren", "Vale2001", "FA") +
                "Error: Unassigned list full, player dropped: Ren Vale2001  team: FA\n";
    // Enough further lines that the console output outgrows any one buffer.
    for (int id = 2002; id <= 2400; ++id) {
        input += QuotedLine(PlayerColumns(id, "XYZ", 1));
        messages += NoTeamMatch("Ren", LastName(id), "XYZ") +
                    "Error: Unassigned list full, player dropped: Ren " + LastName(id) +
                    "  team: XYZ\n";
    }
    // Guards the test itself: with shorter messages the output might fit one buffer and the run
    // would no longer cover that case.
    ASSERT_GT(messages.size(), 65536u);
    ASSERT_TRUE(WriteFile(dir / "player.csv", input));
    ASSERT_TRUE(WriteFile(dir / "team.csv", ""));

    const RunResult run = RunExporter(dir.path());

    // No player has a team, so zero records are saved, however many lines were read.
    EXPECT_EQ(run.out, kBanner + "Loading player.csv ....\n" + messages +
                           "Loading team.csv ....\n" + TeamCountReport({}) + Summary(0) +
                           SaveReport(0, {}));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(ReadFile(dir / "tarnwickplyr.dat"), "");
}

// Each text is tried one character over its limit or more, and the player texts also at exactly
// their limit, which must pass without a warning.
TEST(e2eLoader, OverlongTextIsCutWithAWarning) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());

    Columns too_long = PlayerColumns(1, "LAA", 1);
    too_long[0] = "Abcdefghijklmnopqrst";  // 20
    too_long[1] = "Bcdefghijklm";          // 12
    too_long[2] = "Cdefghijk";             // 9
    too_long[3] = "Defghijklmnopqrstu";    // 18
    // This value is stored at byte 36, right after the 12 bytes of the first name that start at
    // 24, so a copy running too far would overwrite it or be overwritten.
    too_long[6] = "7";                     // attribute_a sits between first and specific name
    too_long[14] = "1.25";                 // factor follows extra_name
    // These texts have 19, 11, 8 and 17 characters, the most that fit next to the terminating NUL,
    // so they are stored whole.
    Columns exact = PlayerColumns(2, "LAA", 1);
    exact[0] = "Efghijklmnopqrstuvw";  // 19
    exact[1] = "Fghijklmnop";          // 11
    exact[2] = "Ghijklmn";             // 8
    exact[3] = "Hijklmnopqrstuvwx";    // 17
    // Shows that later messages use the stored name: both the stamina warning and the one about
    // the team print the cut "Ijklmnopqrs".
    Columns free_pitcher = PlayerColumns(3, "XYZ", 0);
    free_pitcher[1] = "Ijklmnopqrstu";  // 13
    free_pitcher[62] = "39";
    ASSERT_TRUE(WriteFile(dir / "player.csv",
                          QuotedLine(too_long) + QuotedLine(exact) + QuotedLine(free_pitcher)));

    const std::string text_a = "Abcdefghijklmnopqrstuvwxyz012345";          // 32
    const std::string text_b = "Zyxwvutsrqponmlkjihgfedcba0123456789ABCD";  // 40
    Columns team = TeamColumns("LAA", Roster{});
    team[1] = text_a;
    team[2] = text_b;
    // 33 characters are cut to 31, and the cut text is what is looked up. It begins with LAA but
    // matches no team, so the line adds nothing to the count for LAA.
    const std::string long_abbreviation = "LAA" + std::string(30, 'x');  // 33
    ASSERT_TRUE(WriteFile(dir / "team.csv",
                          QuotedLine(team) + QuotedLine(TeamColumns(long_abbreviation, Roster{}))));

    const RunResult run = RunExporter(dir.path());

    const std::string cut_abbreviation = long_abbreviation.substr(0, 31);
    const std::string expected =
        kBanner + "Loading player.csv ....\n" + TooLong(0, 19, "Abcdefghijklmnopqrs") +
        TooLong(1, 11, "Bcdefghijkl") + TooLong(2, 8, "Cdefghij") +
        TooLong(3, 17, "Defghijklmnopqrst") + TooLong(1, 11, "Ijklmnopqrs") +
        kDefaultStaminaPrefix + "Ijklmnopqrs Vale3 \n" +
        NoTeamMatch("Ijklmnopqrs", "Vale3", "XYZ") + "Loading team.csv ....\n" +
        TooLong(1, 31, text_a.substr(0, 31)) + TooLong(2, 31, text_b.substr(0, 31)) +
        TooLong(0, 31, cut_abbreviation) + NoTeamRecordMatch(cut_abbreviation) +
        TeamCountReport({{0, 1}}) + EmptyRosterWarnings("LAA") + Summary(0) +
        SaveReport(2, {"LAA"});
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.exit_code, 0);

    // The cut texts fill their fields up to the terminating NUL and leave the
    // neighbouring fields alone.
    const std::string expected_players = DefaultRecord(1, 0, 1)
                                             .PutText(4, 20, "Abcdefghijklmnopqrs")
                                             .PutText(24, 12, "Bcdefghijkl")
                                             .Put8(36, 7)
                                             .PutText(37, 9, "Cdefghij")
                                             .PutText(46, 18, "Defghijklmnopqrst")
                                             .PutFloat(64, 1.25f)
                                             .str() +
                                         DefaultRecord(2, 0, 1)
                                             .PutText(4, 20, "Efghijklmnopqrstuvw")
                                             .PutText(24, 12, "Fghijklmnop")
                                             .PutText(37, 9, "Ghijklmn")
                                             .PutText(46, 18, "Hijklmnopqrstuvwx")
                                             .str();
    EXPECT_EQ(Hex(ReadFile(dir / "tarnwickplyr.dat")), Hex(expected_players));
    // The two team texts are stored cut to 31 characters, and the attributes after them keep their
    // values 1 to 9.
    EXPECT_EQ(Hex(ReadFile(dir / "LAA.DAT")),
              Hex(TeamFile("LAA", text_a.substr(0, 31), text_b.substr(0, 31),
                           {1, 2, 3, 4, 5, 6, 7, 8, 9}, Roster{})));
}

// A team line replaces what an earlier line gave for the same team, while the report still counts
// both. Lines that match no team are reported and left out of the count.
TEST(e2eLoader, TeamLinesAreCountedAndTheLastOneWins) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());

    std::vector<Columns> players = RosterPlayers(1, "LAA");
    std::vector<Columns> hou = RosterPlayers(26, "HOU");
    // The player and the roster entry at index 8 of HOU must carry the same ID. Cut to 16 bits,
    // 70000 would be 4464 and the two would no longer agree.
    hou[8][4] = "70000";  // an ID that needs more than 16 bits
    players.insert(players.end(), hou.begin(), hou.end());
    ASSERT_TRUE(WriteFile(dir / "player.csv", Lines(players)));

    // 4 texts, 9 attributes and 25 roster entries make the 38 fields of a team line, so the header
    // is reported only for its unknown abbreviation.
    Columns header = {"Abbr", "City", "Nick", "Park"};
    for (int k = 1; k <= 9; ++k) {
        header.push_back("A" + std::to_string(k));
    }
    for (int k = 1; k <= 25; ++k) {
        header.push_back("R" + std::to_string(k));
    }
    // Its roster is empty, yet no warnings about empty places are expected for LAA, because the
    // second line fills the roster before validation looks at it.
    Columns first_laa = TeamColumns("LAA", Roster{});
    first_laa[1] = "Firstline";
    Columns second_laa = TeamColumns("LAA", RosterIds(1));
    second_laa[1] = "Secondline";
    const Columns attributes = {"300", "-1", "abc", " 4", "5x", "6", "7", "8", "9"};
    // The nine attributes start at column 4. Each keeps the low 8 bits of the number read: 300
    // becomes 44, and "abc" reads as 0.
    std::copy(attributes.begin(), attributes.end(), second_laa.begin() + 4);
    Roster hou_roster = RosterIds(26);
    hou_roster[8] = 70000;
    Columns short_hou = TeamColumns("HOU", hou_roster);
    short_hou.resize(37);
    // Changed only after the line was built, to give the roster expected in the file: the 38th
    // field is missing from the line, so the last place stays 0.
    hou_roster[24] = 0;

    ASSERT_TRUE(WriteFile(dir / "team.csv", QuotedLine(header) + QuotedLine(first_laa) +
                                                QuotedLine(TeamColumns("laa", RosterIds(1))) +
                                                QuotedLine(TeamColumns("LAA ", RosterIds(1))) +
                                                QuotedLine(short_hou) + QuotedLine(second_laa) +
                                                "\n"));

    const RunResult run = RunExporter(dir.path());

    // "LAA " does not match, since a team record is compared with its trailing blank, unlike the
    // team word of a player. The short HOU line is reported and still used, and the final bare
    // newline counts as one field with an empty abbreviation.
    const std::string expected =
        LoadedHead() + NoTeamRecordMatch("Abbr") + NoTeamRecordMatch("laa") +
        NoTeamRecordMatch("LAA ") + Mismatch(37, 38) + Mismatch(1, 38) + NoTeamRecordMatch("") +
        TeamCountReport({{0, 2}, {1, 1}}) + EmptyRosterWarnings("HOU", 24) + Summary(0) +
        SaveReport(50, {"LAA", "HOU"});
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.exit_code, 0);

    EXPECT_EQ(
        Hex(ReadFile(dir / "LAA.DAT")),
        Hex(TeamFile("LAA", "Secondline", "Larks", {44, -1, 0, 4, 5, 6, 7, 8, 9}, RosterIds(1))));
    EXPECT_EQ(Hex(ReadFile(dir / "HOU.DAT")), Hex(DefaultTeamFile("HOU", hou_roster)));
    EXPECT_EQ(ListFolder(dir.path()),
              Sorted({"player.csv", "team.csv", "tarnwickplyr.dat", "LAA.DAT", "HOU.DAT"}));
}

// Checks how lines end: at CR LF, at the end of the file without a newline, at a NUL, at Ctrl-Z
// and at the limit of one read.
TEST(e2eLoader, TextModeLineRules) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());

    Columns crlf = PlayerColumns(1, "LAA", 1);
    crlf[62] = "70";
    Columns lone_cr = PlayerColumns(2, "LAA", 2);
    // A CR that is not followed by a LF is ordinary text and stays in the stored name.
    lone_cr[0] = "Ab\rcd";
    Columns long_line = PlayerColumns(3, "LAA", 3);
    // The rest of the line is read as a line of its own. The first piece has one field, hence the
    // cut warning and the mismatch. The second piece starts with the remaining letters and has all
    // 63 fields, so player 3 is stored from it.
    long_line[0] = std::string(5000, 'A');  // the first read ends inside this field
    Columns no_lf = PlayerColumns(4, "LAA", 4);
    no_lf[62] = "65";
    ASSERT_TRUE(WriteFile(dir / "player.csv", QuotedLine(crlf, "\r\n") + QuotedLine(lone_cr) +
                                                  QuotedLine(long_line) + QuotedLine(no_lf, "")));

    Roster roster{};
    roster[0] = 1;
    roster[1] = 2;
    roster[2] = 3;
    roster[3] = 4;
    std::string team_input = QuotedLine(TeamColumns("LAA", roster), "\r\n");
    team_input += "\"Zed\"\r\n";  // the closing quote stays, the CR goes with the LF
    // The length is passed because the constructor without it would stop at the NUL. The 14 bytes
    // are the two quoted texts with the NUL, the comma and the newline.
    team_input += std::string("\"Abc\0def\",\"x\"\n", 14);  // a NUL ends the text
    team_input += "\"Qrs\"\x1A";                            // Ctrl-Z ends the file
    // Comes after the Ctrl-Z, so HOU must show up neither in the counts nor as a data file.
    team_input += QuotedLine(TeamColumns("HOU", RosterIds(26)));
    ASSERT_TRUE(WriteFile(dir / "team.csv", team_input));

    const RunResult run = RunExporter(dir.path());

    const std::string a19(19, 'A');
    // The last character of each team line's text is dropped. For Zed that is the newline, which
    // leaves the quote; for Qrs it is the quote itself; the text cut off at the NUL has neither,
    // so "Abc" becomes "Ab".
    const std::string expected =
        kBanner + "Loading player.csv ....\n" + TooLong(0, 19, a19) + Mismatch(1, 63) +
        TooLong(0, 19, a19) + "Loading team.csv ....\n" + Mismatch(1, 38) +
        NoTeamRecordMatch("Zed\"") + Mismatch(1, 38) + NoTeamRecordMatch("Ab") + Mismatch(1, 38) +
        NoTeamRecordMatch("Qrs") + TeamCountReport({{0, 1}}) + EmptyRosterWarnings("LAA", 4) +
        Summary(0) + SaveReport(4, {"LAA"});
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.exit_code, 0);

    // The stamina of 70 and 65 arrives as 700 and 650, so neither the CR LF nor the missing final
    // newline disturbs the last column.
    const std::string expected_players = DefaultRecord(1, 0, 1).Put16(78, 700).str() +
                                         DefaultRecord(2, 0, 2).PutText(4, 20, "Ab\rcd").str() +
                                         DefaultRecord(3, 0, 3).PutText(4, 20, a19).str() +
                                         DefaultRecord(4, 0, 4).Put16(78, 650).str();
    EXPECT_EQ(Hex(ReadFile(dir / "tarnwickplyr.dat")), Hex(expected_players));
    EXPECT_EQ(Hex(ReadFile(dir / "LAA.DAT")), Hex(DefaultTeamFile("LAA", roster)));
    EXPECT_EQ(ListFolder(dir.path()),
              Sorted({"player.csv", "team.csv", "tarnwickplyr.dat", "LAA.DAT"}));
}

}  // namespace
}  // namespace tarnwick::test
