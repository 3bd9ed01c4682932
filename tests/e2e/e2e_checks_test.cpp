// End-to-end runs of leagues with roster faults, duplicate IDs and invalid
// players: every check message in order, the total, and the repaired bytes.
#include <gtest/gtest.h>

#include "files.h"
#include "formats.h"
#include "league.h"
#include "lines.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

std::string SlotMismatch(const std::string& team, int slot, int64_t id) {
    return "CheckTeamPlayers() Error: Player position does not match slot:  " + team +
           "  Roster posn " + std::to_string(slot) + "  ID " + std::to_string(id) + "\n";
}

std::string ListedTwice(int64_t id, const std::string& team) {
    return "CheckDuplicateID() Error:  Player id " + std::to_string(id) +
           " appear in more than slot ( " + team + " )\n";
}

std::string NoPlayerRecord(const std::string& team, int slot, int64_t id) {
    return "Error: No Player record for Team " + team + "  Roster " + std::to_string(slot) +
           "  ID " + std::to_string(id) + "\n";
}

std::string NoMatchingPlayer(const std::string& team, int slot, int64_t id) {
    return "CheckTeamPlayers() Error: No matching player  team:  " + team + "  Roster posn " +
           std::to_string(slot) + "  ID " + std::to_string(id) + "\n";
}

std::string Validation(const std::string& what, int id) {
    return "ValidatePlayer() " + what + " " + Label(id) + "\n";
}

TEST(e2eChecks, RosterFaultsAreReportedSlotBySlot) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());

    std::vector<Columns> players = RosterPlayers(1, "LAA");
    players[8][13] = "";  // ID 9 has no position: slot 8 takes it, validation does not
    std::vector<Columns> hou = RosterPlayers(26, "HOU");
    hou[8][4] = "70000";
    players.insert(players.end(), hou.begin(), hou.end());
    ASSERT_TRUE(WriteFile(dir / "player.csv", Lines(players)));

    Roster laa = RosterIds(1);
    laa[0] = 2;    // position code 2 in slot 0
    laa[3] = 40;   // a HOU pitcher in slot 3
    laa[5] = 999;  // no such player
    laa[9] = 16;   // a pitcher in slot 9, listed again in slot 15
    Roster hou_roster = RosterIds(26);
    hou_roster[8] = 70000;
    hou_roster[10] = 1;      // an LAA player, listed nowhere else: fine
    hou_roster[12] = -4;     // no such player
    hou_roster[13] = 70000;  // listed twice, ID above the usual range
    hou_roster[20] = 0;      // empty slot
    hou_roster[24] = 28;     // a position player among the pitchers, listed twice
    ASSERT_TRUE(WriteFile(dir / "team.csv", QuotedLine(TeamColumns("LAA", laa)) +
                                                QuotedLine(TeamColumns("HOU", hou_roster))));

    const RunResult run = RunExporter(dir.path());

    const std::string expected =
        LoadedHead() + TeamCountReport({{0, 1}, {1, 1}}) +
        // roster references, not counted
        NoPlayerRecord("LAA", 5, 999) + NoPlayerRecord("HOU", 12, -4) +
        // slot rules and listings, team by team, slot by slot
        SlotMismatch("LAA", 0, 2) + ListedTwice(2, "LAA") + SlotMismatch("LAA", 3, 40) +
        NoMatchingPlayer("LAA", 5, 999) + SlotMismatch("LAA", 9, 16) + ListedTwice(16, "LAA") +
        NoMatchingPlayer("HOU", 12, -4) + ListedTwice(70000, "HOU") + ListedTwice(40, "HOU") +
        "CheckTeamPlayers() Warning: Empty Roster:  HOU  posn 20 \n" + SlotMismatch("HOU", 24, 28) +
        ListedTwice(28, "HOU") +
        // validation
        Validation("ERROR  Position uninitialized", 9) + Summary(12) +
        SaveReport(50, {"LAA", "HOU"});
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.exit_code, 0);

    // The checks change nothing in the files.
    std::string expected_players;
    for (int s = 0; s < 25; ++s) {
        expected_players += DefaultRecord(1 + s, 0, s == 8 ? -1 : SlotCode(s)).str();
    }
    for (int s = 0; s < 25; ++s) {
        Bytes record = DefaultRecord(26 + s, 1, SlotCode(s));
        if (s == 8) {
            record.Put32(0, 70000);
        }
        expected_players += record.str();
    }
    EXPECT_EQ(Hex(ReadFile(dir / "tarnwickplyr.dat")), Hex(expected_players));
    EXPECT_EQ(Hex(ReadFile(dir / "LAA.DAT")), Hex(DefaultTeamFile("LAA", laa)));
    EXPECT_EQ(Hex(ReadFile(dir / "HOU.DAT")), Hex(DefaultTeamFile("HOU", hou_roster)));
}

TEST(e2eChecks, DuplicateIdsFollowTheSearchOrder) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());

    std::string input = Lines(RosterPlayers(1, "LAA"));
    input += QuotedLine(PlayerColumns(60, "TOR", 1));  // earlier in the file, later in the search
    input += QuotedLine(PlayerColumns(12, "OAK", 2));  // also an LAA ID
    input += QuotedLine(PlayerColumns(60, "OAK", 2));
    input += QuotedLine(PlayerColumns(61, "OAK", 2));
    input += QuotedLine(PlayerColumns(3, "FA", 1));  // also an LAA ID
    Columns invalid_free_agent = PlayerColumns(777, "FA", 1);
    for (int k = 23; k <= 27; ++k) {
        invalid_free_agent[static_cast<size_t>(k)] = "0";  // unassigned players are not validated
    }
    invalid_free_agent[59] = "0";
    input += QuotedLine(invalid_free_agent);
    input += QuotedLine(PlayerColumns(777, "FA", 1));
    input += QuotedLine(PlayerColumns(61, "FA", 1));  // also an OAK ID
    ASSERT_TRUE(WriteFile(dir / "player.csv", input));
    ASSERT_TRUE(WriteFile(dir / "team.csv", QuotedLine(TeamColumns("LAA", RosterIds(1)))));

    const RunResult run = RunExporter(dir.path());

    const std::string expected =
        kBanner + "Loading player.csv ....\n" + "Error: No Team match for Ren Vale3  team: FA\n" +
        "Error: No Team match for Ren Vale777  team: FA\n" +
        "Error: No Team match for Ren Vale777  team: FA\n" +
        "Error: No Team match for Ren Vale61  team: FA\n" + "Loading team.csv ....\n" +
        TeamCountReport({{0, 1}}) + "CheckDuplicateID() Error: Duplicate Player ID 12 found \n" +
        "CheckDuplicateID() Error: Duplicate Player ID 60 found \n" +
        "Error: Duplicate Player ID 3 found \n" + "Error: Duplicate Player ID 777 found \n" +
        "Error: Duplicate Player ID 61 found \n" + Summary(5) + SaveReport(29, {"LAA"});
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.exit_code, 0);

    std::string expected_players;
    for (int s = 0; s < 25; ++s) {
        expected_players += DefaultRecord(1 + s, 0, SlotCode(s)).str();
    }
    expected_players += DefaultRecord(12, 2, 2).str() + DefaultRecord(60, 2, 2).str() +
                        DefaultRecord(61, 2, 2).str() + DefaultRecord(60, 3, 1).str();
    EXPECT_EQ(Hex(ReadFile(dir / "tarnwickplyr.dat")), Hex(expected_players));
    EXPECT_EQ(ListFolder(dir.path()),
              Sorted({"player.csv", "team.csv", "tarnwickplyr.dat", "LAA.DAT"}));
}

TEST(e2eChecks, ValidationReportsAndRepairs) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());

    std::vector<Columns> laa = RosterPlayers(1, "LAA");
    auto set = [&laa](int id, int column, const char* text) {
        laa[static_cast<size_t>(id - 1)][static_cast<size_t>(column)] = text;
    };
    for (int k = 23; k <= 27; ++k) {  // ID 10: every rating 0 and no alpha
        set(10, k, "0");
    }
    set(10, 59, "0");
    set(11, 23, "200");  // a stored 200 reads as -56
    set(11, 24, "101");
    set(11, 25, "100");
    set(11, 26, "50");
    set(11, 27, "49");
    set(12, 2, "");    // no specific name: a warning only
    set(15, 10, "5");  // windup out of range ends validation
    set(15, 23, "0");
    set(15, 59, "0");
    set(16, 28, "0");  // two zero pitch kinds and one bad pitch rating
    set(16, 29, "0");
    set(16, 32, "60");
    set(16, 33, "70");
    set(16, 34, "40");
    set(16, 35, "80");
    for (int k = 28; k <= 35; ++k) {  // ID 17: every pitch bad, then stretch out of range
        set(17, k, "0");
    }
    set(17, 12, "4");
    set(17, 24, "0");
    set(17, 59, "0");
    set(18, 11, "-1");  // delivery out of range
    set(18, 27, "0");
    set(19, 10, "4");  // every pitcher value at its limit
    set(19, 11, "3");
    set(19, 12, "3");
    set(19, 28, "0");
    set(19, 32, "50");
    set(19, 33, "100");
    set(19, 34, "50");
    set(19, 35, "100");
    set(20, 10, "260");  // low 8 bits: 4
    std::string input = Lines(laa);
    // An unloaded team with 12 pitchers: one problem, nothing validated.
    for (int id = 101; id <= 112; ++id) {
        Columns pitcher = PlayerColumns(id, "TOR", 0);
        for (int k = 23; k <= 27; ++k) {
            pitcher[static_cast<size_t>(k)] = "0";
        }
        pitcher[59] = "0";
        input += QuotedLine(pitcher);
    }
    ASSERT_TRUE(WriteFile(dir / "player.csv", input));
    ASSERT_TRUE(WriteFile(dir / "team.csv", QuotedLine(TeamColumns("LAA", RosterIds(1)))));

    const RunResult run = RunExporter(dir.path());

    const std::string pitches = "Error: Pitcher has uninitialized pitches";
    const std::string skin = "WARNING: Skin Color uninitialized";
    auto warning = [](const std::string& what, int id) {
        return "ValidatePlayer() " + what + " " + Label(id) + " \n";
    };
    const std::string expected =
        LoadedHead() + TeamCountReport({{0, 1}}) + warning(skin, 10) +
        Validation("Error: Batting rating range check", 10) +
        Validation("Error: Power rating range check", 10) +
        Validation("Error: Fielding rating range check", 10) +
        Validation("Error: Speed rating range check", 10) +
        Validation("Error: Arm rating range check", 10) +
        Validation("Error: Batting rating range check", 11) +
        Validation("Error: Power rating range check", 11) +
        Validation("Error: Arm rating range check", 11) +
        warning("WARNING: Specific Name uninitialized", 12) + warning(skin, 15) +
        Validation("Error: Pitcher has uninitialized Windup", 15) + Validation(pitches, 16) +
        Validation(pitches, 16) + warning(skin, 17) + Validation(pitches, 17) +
        Validation(pitches, 17) + Validation(pitches, 17) + Validation(pitches, 17) +
        Validation(pitches, 17) + Validation("Error: Pitcher has uninitialized Stretch", 17) +
        Validation("Error: Pitcher has uninitialized Delivery", 18) +
        "ValidatePlayers() Error: Team  has 12 Pitchers\n" +
        // 6 + 3 + 0 + 1 + 2 + 1 + 1 for LAA, 1 for the pitchers' team
        Summary(15) + SaveReport(37, {"LAA"});
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.exit_code, 0);

    const std::string players = ReadFile(dir / "tarnwickplyr.dat");
    ASSERT_EQ(players.size(), 37u * kPlayerRecordBytes);
    auto record = [](int id) { return DefaultRecord(id, 0, SlotCode(id - 1)); };
    auto repaired_skin = [](Bytes r) {
        return r.Put8(106, 128).Put8(107, 128).Put8(108, 128).Put8(109, 255);
    };
    struct Expected {
        int id;
        Bytes bytes;
    };
    const Expected expected_records[] = {
        {10, repaired_skin(
                 record(10).Put8(88, 75).Put8(89, 75).Put8(90, 75).Put8(91, 75).Put8(92, 75))},
        {11, record(11).Put8(88, 75).Put8(89, 75).Put8(90, 100).Put8(91, 50).Put8(92, 75)},
        {12, record(12).PutText(37, 9, "")},
        // the early return keeps batting 0, after the skin colour was repaired
        {15, repaired_skin(record(15).Put8(95, 5).Put8(88, 0))},
        {16,
         record(16).Put8(80, 0).Put8(81, 0).Put8(84, 60).Put8(85, 70).Put8(86, 40).Put8(87, 80)},
        {17, repaired_skin(record(17).Put32(80, 0).Put32(84, 0).Put8(93, 4).Put8(89, 0))},
        {18, record(18).Put8(94, -1).Put8(92, 0)},
        {19, record(19)
                 .Put8(95, 4)
                 .Put8(94, 3)
                 .Put8(93, 3)
                 .Put8(80, 0)
                 .Put8(84, 50)
                 .Put8(85, 100)
                 .Put8(86, 50)
                 .Put8(87, 100)},
        {20, record(20).Put8(95, 4)},
    };
    for (const Expected& e : expected_records) {
        EXPECT_EQ(Hex(RecordAt(players, static_cast<size_t>(e.id - 1))), Hex(e.bytes.str()))
            << "ID " << e.id;
    }
    // The team with 12 pitchers keeps its ratings 0 and its alpha 0.
    for (int id = 101; id <= 112; ++id) {
        Bytes r = DefaultRecord(id, 3, 0);
        for (size_t k = 88; k <= 92; ++k) {
            r.Put8(k, 0);
        }
        r.Put8(109, 0);
        EXPECT_EQ(Hex(RecordAt(players, static_cast<size_t>(25 + id - 101))), Hex(r.str()))
            << "ID " << id;
    }
}

}  // namespace
}  // namespace tarnwick::test
