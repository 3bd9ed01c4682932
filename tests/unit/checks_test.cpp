// Roster cross-checks and player validation on stores built in the test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "checks.h"
#include "console_capture.h"
#include "files.h"
#include "lines.h"
#include "player_database.h"

namespace tarnwick {
namespace {

using test::ConsoleCapture;

// Builds a record that ValidatePlayer accepts as it stands, both at a fielding position and as a
// pitcher (position 0), so a test can spoil one field and know which message must follow. The
// zeroed record leaves windup, stretch and delivery at 0, which pass for a pitcher. A
// skin_color[3] of 0 would bring a warning, and the ratings of 70 lie inside the accepted 50 to
// 100.
PlayerRecord Player(int32_t id, int8_t position) {
    PlayerRecord r{};
    r.id = id;
    r.position = position;
    r.position_copy = position;
    std::strcpy(r.first_name, "Ivo");
    std::strcpy(r.last_name, "Marsh");
    std::strcpy(r.specific_name, "Marsh");
    r.skin_color[3] = 255;
    r.batting = r.power = r.speed = r.fielding = r.arm = 70;
    // Pitch kinds run from 1 to 4 because 0 counts as unset. They are filled for fielders too, so
    // a test can turn the record into a pitcher by setting the position alone.
    for (int k = 0; k < 4; ++k) {
        r.pitch_kind[k] = static_cast<int8_t>(k + 1);
        r.pitch_rating[k] = 60;
    }
    return r;
}

// Stores team t with its table abbreviation and the given IDs from slot 0 on. Slots past the end
// of the list stay 0, which the checks treat as empty. The list may hold at most kRosterSlots IDs,
// since s is not compared with the array's size. Players are not created here, so a test adds them
// with AppendTeamPlayer.
void LoadTeam(int t, std::initializer_list<int32_t> roster) {
    TeamRecord team{};
    std::memcpy(team.abbreviation, TeamAbbreviations[t].data(), 3);
    int s = 0;
    for (int32_t id : roster) {
        team.roster[s++] = id;
    }
    StoreTeam(t, team);
}

// Team t's players with IDs base+1 .. base+25 filling a roster that obeys
// every slot rule.
void AddValidTeam(int t, int32_t base) {
    TeamRecord team{};
    std::memcpy(team.abbreviation, TeamAbbreviations[t].data(), 3);
    for (int s = 0; s < kRosterSlots; ++s) {
        // Slot 0 gets code 1, slots 1 to 7 get codes 2 to 8, slots 9 to 13 get 5, and slots 14 to
        // 24 get 0, a pitcher. With slot 8 that makes 12 pitchers, the number at which
        // ValidatePlayers reports a team, so this roster suits the roster checks and not that one.
        int8_t position = s == 0 ? 1 : s <= 7 ? static_cast<int8_t>(s + 1) : s <= 13 ? 5 : 0;
        if (s == 8) {
            position = 0;  // slot 8 takes anyone, even a pitcher
        }
        // The player and the roster entry must carry the same ID, or the roster would name a
        // player that does not exist. Two teams in one test need bases at least 25 apart to keep
        // their IDs distinct.
        AppendTeamPlayer(t, Player(base + s + 1, position));
        team.roster[s] = base + s + 1;
    }
    StoreTeam(t, team);
}

class Checks : public ::testing::Test {
   protected:
    // The store is global, so players and teams left by an earlier test would otherwise be found
    // by this one. The capture is a member and therefore already running when the reset takes
    // place.
    void SetUp() override { ResetDatabase(); }
    ConsoleCapture console_;
};

// The cases probe both edges of each slot group. Slot 0 takes code 1, slots 1 to 7 take 2 to 8 in
// any order (slot 4 accepts 8), slots 9 to 13 take 1 to 8, and slots from 14 on take pitchers.
// Slot 8 has no rule, so even the unset -1 and the meaningless 100 pass there.
TEST(SlotRules, EachSlotGroupAcceptsItsPositionCodes) {
    struct Case {
        int slot;
        int8_t position;
        bool allowed;
    };
    const Case cases[] = {
        {0, 1, true},   {0, 2, false},  {0, 0, false},   {0, -1, false},  {1, 2, true},
        {4, 8, true},   {7, 5, true},   {1, 1, false},   {7, 9, false},   {3, 0, false},
        {5, -1, false}, {8, 0, true},   {8, -1, true},   {8, 100, true},  {9, 1, true},
        {13, 8, true},  {11, 0, false}, {12, 9, false},  {10, -1, false}, {14, 0, true},
        {24, 0, true},  {20, 1, false}, {24, -1, false},
    };
    for (const Case& c : cases) {
        // The position is widened to int because a stream would print an int8_t as a character.
        EXPECT_EQ(SlotAllowsPosition(c.slot, c.position), c.allowed)
            << "slot " << c.slot << " position " << int{c.position};
    }
}

// The empty output also shows that the teams never loaded here bring no empty-slot warnings.
TEST_F(Checks, ValidRostersPassSilently) {
    AddValidTeam(0, 0);
    AddValidTeam(29, 100);
    LinkRosters();
    EXPECT_EQ(CheckTeamPlayers(), 0);
    EXPECT_EQ(CheckDuplicateID(), 0);
    EXPECT_EQ(console_.Take(), "");
}

TEST_F(Checks, MissingPlayerIsReportedByBothPassesAndCountedOnce) {
    AddValidTeam(4, 0);
    // ID 999 belongs to no player, while 0 marks an empty slot. The two must be told apart:
    // LinkRosters reports the first and passes over the second, and CheckTeamPlayers counts the
    // first and merely warns about the second, hence its result of 1.
    database.teams[4].roster[6] = 999;
    database.teams[4].roster[9] = 0;
    LinkRosters();
    // Taking the text here separates the output of LinkRosters from that of CheckTeamPlayers,
    // since each reports the missing player in its own wording.
    EXPECT_EQ(console_.Take(), "Error: No Player record for Team ATL  Roster 6  ID 999\n");
    EXPECT_EQ(CheckTeamPlayers(), 1);
    EXPECT_EQ(console_.Take(),
              "CheckTeamPlayers() Error: No matching player  team:  ATL  Roster posn 6  ID 999\n"
              "CheckTeamPlayers() Warning: Empty Roster:  ATL  posn 9 \n");
}

TEST_F(Checks, PositionAndListingErrorsNameTheirTeam) {
    AddValidTeam(2, 0);
    AddValidTeam(9, 100);
    // With base 100, slot 19 holds ID 100 + 19 + 1 = 120. Slot 3 of team 2 wants codes 2 to 8, so
    // the pitcher's 0 is the first error. Teams are walked in index order, so the listing in team
    // 9 is the repeat and the message names ARI, not OAK. Both lines come from CheckTeamPlayers,
    // although the second one carries the other check's name.
    database.teams[2].roster[3] = 120;  // team 9's pitcher in a fielder's slot, listed
                                        // again in its own slot 19 of the later team
    EXPECT_EQ(CheckTeamPlayers(), 2);
    EXPECT_EQ(console_.Take(),
              "CheckTeamPlayers() Error: Player position does not match slot:  OAK  Roster posn 3  "
              "ID 120\n"
              "CheckDuplicateID() Error:  Player id 120 appear in more than slot ( ARI )\n");
}

TEST_F(Checks, ListingsAreTrackedForAnyID) {
    // A negative ID, two ordinary ones and the largest int32_t: the record of IDs already listed
    // must work for values that could not serve as an index into a small table.
    for (int32_t id : {-5, 5000, 2999, 0x7FFFFFFF}) {
        AppendTeamPlayer(0, Player(id, 3));
    }
    // An empty load gives the team its abbreviation, so that it counts as loaded, before the slots
    // are filled directly.
    LoadTeam(0, {});
    for (int s = 0; s < kRosterSlots; ++s) {
        // Of the 25 slots, 13 are even and hold -5, and 12 are odd and hold 5000. The first
        // listing of an ID is no error, which leaves 12 and 11 repeats.
        database.teams[0].roster[s] = s % 2 ? 5000 : -5;
    }
    LoadTeam(1, {2999, 2999, 0x7FFFFFFF});
    for (int s = 3; s < kRosterSlots; ++s) {
        // Together with slots 0 and 1 this lists 2999 in 24 slots, giving 23 repeats. The largest
        // ID stands once, in slot 2, and must not be reported.
        database.teams[1].roster[s] = 2999;
    }
    CheckTeamPlayers();
    std::string text = console_.Take();
    // Messages are counted instead of compared whole, because players of position 3 also break the
    // rules of several slots and add lines of their own.
    auto count = [&](const std::string& needle) {
        size_t n = 0;
        for (size_t at = text.find(needle); at != std::string::npos;
             at = text.find(needle, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count("Player id -5 appear in more than slot ( LAA )\n"), 12u);
    EXPECT_EQ(count("Player id 5000 appear in more than slot ( LAA )\n"), 11u);
    EXPECT_EQ(count("Player id 2999 appear in more than slot ( HOU )\n"), 23u);
    EXPECT_EQ(count("Player id 2147483647 appear"), 0u);
}

TEST_F(Checks, UnloadedTeamsAreSkippedButTheirPlayersFound) {
    AppendTeamPlayer(9, Player(12, 1));
    // Code 1 suits slot 0, so the lookup across team lists is what decides this case. The other 24
    // slots are empty and may bring warnings, which is why the test searches for "Error" and does
    // not expect silence.
    LoadTeam(4, {12});  // team 4's roster names a player of team 9's list
    EXPECT_EQ(CheckTeamPlayers(), 0);
    std::string text = console_.Take();
    EXPECT_EQ(text.find("Error"), std::string::npos) << text;
}

// The search runs through the team lists by index, then the unassigned list. The first 12 is team
// 2's, so team 9's copy and the last unassigned one are duplicates. The first 13 is team 9's, so
// the unassigned one is a duplicate. That makes three, reported in the order 12, 13, 12, and
// FindPlayer returns the first of each in the same order.
TEST_F(Checks, DuplicateIDsAreReportedAfterTheFirstInSearchOrder) {
    AppendTeamPlayer(2, Player(12, 1));
    AppendTeamPlayer(9, Player(12, 1));
    AppendTeamPlayer(9, Player(13, 1));
    AppendUnassignedPlayer(Player(13, 1));
    AppendUnassignedPlayer(Player(14, 1));
    AppendUnassignedPlayer(Player(12, 1));
    EXPECT_EQ(FindPlayer(12), &database.team_players[2][0]);
    EXPECT_EQ(FindPlayer(14), &database.unassigned_players[1]);
    EXPECT_EQ(FindPlayer(15), nullptr);
    EXPECT_EQ(CheckDuplicateID(), 3);
    EXPECT_EQ(console_.Take(),
              "CheckDuplicateID() Error: Duplicate Player ID 12 found \n"
              "Error: Duplicate Player ID 13 found \n"
              "Error: Duplicate Player ID 12 found \n");
}

TEST_F(Checks, FindPlayerOnFreshStoreFindsNothingEvenForZero) {
    // Unused records in a zeroed store have ID 0 as well, so a search that went past the number of
    // players added would wrongly find one.
    EXPECT_EQ(FindPlayer(0), nullptr);
    AppendUnassignedPlayer(Player(0, 1));
    EXPECT_EQ(FindPlayer(0), &database.unassigned_players[0]);
}

struct ValidationCase {
    std::string name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*setup)(PlayerRecord&);
    std::string messages;  // with %L for the player label
    // What ValidatePlayer returns: normally its count of problems, but 1 when a bad windup,
    // stretch or delivery ends it early.
    int result;
    // Tells whether the ratings were reached: a bad batting of 0 becomes 75 when they were and
    // stays 0 when validation ended before them.
    int8_t batting_after;
    uint8_t alpha_after;
};

std::string WithLabel(std::string text) {
    const std::string label = "Ivo Marsh (ID:42)";
    // Each search starts again from the front, which ends because the label itself contains no %L.
    for (size_t at = text.find("%L"); at != std::string::npos; at = text.find("%L")) {
        text.replace(at, 2, label);
    }
    return text;
}

TEST_F(Checks, ValidatePlayerChecksAndRepairs) {
    const ValidationCase cases[] = {
        {"clean position player", [](PlayerRecord&) {}, "", 0, 70, 255},
        {"clean pitcher", [](PlayerRecord& r) { r.position = 0; }, "", 0, 70, 255},
        {"empty specific name warns, uncounted", [](PlayerRecord& r) { r.specific_name[0] = 0; },
         "ValidatePlayer() WARNING: Specific Name uninitialized %L \n", 0, 70, 255},
        {"unset position", [](PlayerRecord& r) { r.position = -1; },
         "ValidatePlayer() ERROR  Position uninitialized %L\n", 1, 70, 255},
        {"all ratings bad and no skin colour",
         [](PlayerRecord& r) {
             // Five ratings and the colour give 6, so the skin colour warning is counted, unlike
             // the one for an empty specific name.
             r.batting = r.power = r.speed = r.fielding = r.arm = 0;
             r.skin_color[3] = 0;
         },
         "ValidatePlayer() WARNING: Skin Color uninitialized %L \n"
         "ValidatePlayer() Error: Batting rating range check %L\n"
         "ValidatePlayer() Error: Power rating range check %L\n"
         "ValidatePlayer() Error: Fielding rating range check %L\n"
         "ValidatePlayer() Error: Speed rating range check %L\n"
         "ValidatePlayer() Error: Arm rating range check %L\n",
         6, 75, 255},
        {"rating bounds are inclusive",
         [](PlayerRecord& r) {
             r.batting = 50;
             r.arm = 100;
         },
         "", 0, 50, 255},
        {"a stored 200 is -56", [](PlayerRecord& r) { r.power = static_cast<int8_t>(200); },
         "ValidatePlayer() Error: Power rating range check %L\n", 1, 70, 255},
        {"bad pitches: a rating and two unset kinds",
         [](PlayerRecord& r) {
             // Four fields are off but three messages are expected, and the next case shows that a
             // single unset kind brings none. Messages therefore do not match bad fields one to
             // one.
             r.position = 0;
             r.pitch_kind[0] = r.pitch_kind[1] = 0;
             r.pitch_rating[2] = 40;
             r.pitch_rating[3] = 101;
         },
         "ValidatePlayer() Error: Pitcher has uninitialized pitches %L\n"
         "ValidatePlayer() Error: Pitcher has uninitialized pitches %L\n"
         "ValidatePlayer() Error: Pitcher has uninitialized pitches %L\n",
         3, 70, 255},
        {"one unset kind is fine",
         [](PlayerRecord& r) {
             r.position = 0;
             r.pitch_kind[2] = 0;
         },
         "", 0, 70, 255},
        {"windup ends validation with 1, before ratings",
         [](PlayerRecord& r) {
             r.position = 0;
             // One above the accepted maximum of 4. The colour and pitch checks come earlier and
             // still print, but their counts are dropped: the result is 1, not 3, and batting
             // keeps its 0.
             r.windup = 5;
             r.batting = 0;
             r.skin_color[3] = 0;
             r.pitch_rating[0] = 0;
         },
         "ValidatePlayer() WARNING: Skin Color uninitialized %L \n"
         "ValidatePlayer() Error: Pitcher has uninitialized pitches %L\n"
         "ValidatePlayer() Error: Pitcher has uninitialized Windup %L\n",
         1, 0, 255},
        {"stretch",
         [](PlayerRecord& r) {
             r.position = 0;
             r.stretch = 4;
             // The delivery is bad as well, yet goes unreported, because the stretch error has
             // already ended validation.
             r.delivery = -1;
         },
         "ValidatePlayer() Error: Pitcher has uninitialized Stretch %L\n", 1, 70, 255},
        {"delivery",
         [](PlayerRecord& r) {
             r.position = 0;
             r.delivery = -1;
             // Batting stays 0 afterwards, which shows that a bad delivery also stops before the
             // ratings.
             r.batting = 0;
         },
         "ValidatePlayer() Error: Pitcher has uninitialized Delivery %L\n", 1, 0, 255},
        {"upper pitcher bounds pass",
         [](PlayerRecord& r) {
             r.position = 0;
             r.windup = 4;
             r.stretch = 3;
             r.delivery = 3;
         },
         "", 0, 70, 255},
        {"a position player's windup is not checked",
         [](PlayerRecord& r) {
             // Neither value would pass for a pitcher. The record keeps position 3, so the
             // pitching checks are skipped.
             r.windup = 9;
             r.pitch_rating[0] = 0;
         },
         "", 0, 70, 255},
    };
    for (const ValidationCase& c : cases) {
        // A fresh record for each case, because ValidatePlayer repairs the one it is given.
        PlayerRecord r = Player(42, 3);
        c.setup(r);
        EXPECT_EQ(ValidatePlayer(r), c.result) << c.name;
        EXPECT_EQ(console_.Take(), WithLabel(c.messages)) << c.name;
        EXPECT_EQ(r.batting, c.batting_after) << c.name;
        EXPECT_EQ(r.skin_color[3], c.alpha_after) << c.name;
        // Where the colour was reported, the repair sets the whole colour to mid grey and not just
        // its last byte.
        if (c.alpha_after == 255 && c.messages.find("Skin") != std::string::npos) {
            EXPECT_EQ(r.skin_color[0], 128);
            EXPECT_EQ(r.skin_color[1], 128);
            EXPECT_EQ(r.skin_color[2], 128);
        }
    }
}

// Team 5 has 12 pitchers and team 6 has 11, all with a bad batting. Team 5 counts as one error and
// its players are not validated, so batting stays 0. Team 6 is under the limit, so each of its 11
// players counts once and is repaired to 75, giving 1 + 11. Its players share an ID, which this
// check does not mind.
TEST_F(Checks, TwelvePitchersCountOnceAndBlockValidation) {
    for (int i = 0; i < 12; ++i) {
        PlayerRecord r = Player(i + 1, 0);
        r.batting = 0;
        AppendTeamPlayer(5, r);
    }
    PlayerRecord eleven = Player(100, 0);
    eleven.batting = 0;
    for (int i = 0; i < 11; ++i) {
        AppendTeamPlayer(6, eleven);
    }
    LoadTeam(5, {});
    EXPECT_EQ(ValidatePlayers(), 1 + 11);
    std::string text = console_.Take();
    // The first 46 characters end inside "Pitchers", enough to show that the team's message comes
    // before those of the players.
    EXPECT_EQ(text.substr(0, 46), "ValidatePlayers() Error: Team MIL has 12 Pitch");
    EXPECT_EQ(database.team_players[5][0].batting, 0);
    EXPECT_EQ(database.team_players[6][0].batting, 75);
}

TEST_F(Checks, UnloadedTeamWithTooManyPitchersHasAnEmptyName) {
    for (int i = 0; i < 13; ++i) {
        AppendTeamPlayer(7, Player(i + 1, 0));
    }
    // Position -1 would add a message and raise the result to 2 if this player were looked at.
    AppendUnassignedPlayer(Player(99, -1));  // unassigned players are never validated
    EXPECT_EQ(ValidatePlayers(), 1);
    // The two spaces after "Team" enclose the empty abbreviation of a team that was never stored.
    EXPECT_EQ(console_.Take(), "ValidatePlayers() Error: Team  has 13 Pitchers\n");
}

}  // namespace
}  // namespace tarnwick
