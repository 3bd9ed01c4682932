// The writers: file bytes at known offsets, order and messages.  A writer
// leaves its files beside their names; they reach their names only when all
// are placed together, and abandoned ones leave nothing behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bytes.h"
#include "console_capture.h"
#include "export.h"
#include "files.h"
#include "lines.h"
#include "player_database.h"

namespace tarnwick {
namespace {

using test::ConsoleCapture;
using test::Exists;
using test::IsRegularFile;
using test::ListFolder;
using test::ReadFile;
using test::ScratchDir;
using test::U16At;
using test::U32At;

// Checks the bytes, names, order and console text that the player and team writers produce from
// the store. A file test fills the global store, runs a Save call and compares the console text,
// which is printed at save time. PlaceDataFiles comes next, and the bytes are read back only after
// it, since the named files do not exist earlier. The error tests call AbandonDataFiles instead
// and list what is left in the folder. The record test calls the encoder directly and touches no
// file.
class Export : public ::testing::Test {
   protected:
    void SetUp() override { ResetDatabase(); }
    // Files a test wrote and did not place are not carried into the next.
    void TearDown() override { AbandonDataFiles(); }
    // Built before SetUp and destroyed after TearDown, so leftovers are abandoned while their
    // folder still exists.
    ScratchDir dir_;
    // Take returns the text caught since the last Take, so a second one with nothing printed
    // between gives an empty string.
    ConsoleCapture console_;
};

TEST_F(Export, PlayerRecordBytesAreLittleEndianAtTheirOffsets) {
    PlayerRecord r{};
    // Four different bytes make their order visible: offset 0 must hold 04, then 03, 02 and 01.
    r.id = 0x01020304;
    std::strcpy(r.last_name, "Quill");
    r.factor = 1.25f;
    r.position = -1;
    r.stamina = -2;
    r.team_index = 29;
    // Two elements far apart pin both the start of the array and its stride: 144 + 11 * 2 = 166.
    r.batting_stats[0] = 0x1122;
    r.batting_stats[11] = 0x3344;
    r.pitching_stats[3] = 0x5566;
    r.pitching_stats[7] = -1;
    r.skin_color[3] = 0xFE;
    r.nibbles[2] = 0x86;
    uint8_t out[kPlayerRecordSize];
    EncodePlayerRecord(r, out);
    std::string bytes(reinterpret_cast<char*>(out), sizeof out);
    EXPECT_EQ(U32At(bytes, 0), 0x01020304u);
    // The explicit length of 6 keeps the NUL in the expected string, so the terminator is checked
    // along with the five letters.
    EXPECT_EQ(bytes.substr(4, 6), std::string("Quill\0", 6));
    EXPECT_EQ(U32At(bytes, 64), 0x3FA00000u);  // 1.25f
    EXPECT_EQ(static_cast<uint8_t>(bytes[71]), 0xFF);
    EXPECT_EQ(U16At(bytes, 78), 0xFFFE);
    EXPECT_EQ(static_cast<uint8_t>(bytes[104]), 0x86);
    EXPECT_EQ(static_cast<uint8_t>(bytes[109]), 0xFE);
    EXPECT_EQ(static_cast<uint8_t>(bytes[110]), 29);
    EXPECT_EQ(U16At(bytes, 144), 0x1122);
    EXPECT_EQ(U16At(bytes, 166), 0x3344);
    EXPECT_EQ(U16At(bytes, 190), 0x5566);
    // Element 3 at 190 puts the array's start at 184, so element 7 is at 184 + 7 * 2 = 198, the
    // last two bytes of the 200-byte record.
    EXPECT_EQ(U16At(bytes, 198), 0xFFFF);
}

TEST_F(Export, PlayerFileHoldsTeamsInIndexOrder) {
    auto player = [](int32_t id, int t) {
        PlayerRecord r{};
        r.id = id;
        r.team_index = static_cast<int8_t>(t);
        return r;
    };
    // The teams are interleaved on purpose: the file must group players by team index and keep the
    // order of appending within a team.
    AppendTeamPlayer(1, player(11, 1));
    AppendTeamPlayer(1, player(12, 1));
    AppendTeamPlayer(0, player(1, 0));
    AppendTeamPlayer(1, player(13, 1));
    AppendTeamPlayer(0, player(2, 0));
    // Its team_index is 0, yet it must not reach the file: the count stays 5 and id 99 is not
    // among the ids read back.
    AppendUnassignedPlayer(player(99, 0));
    EXPECT_TRUE(SavePlayerFile("tarnwickplyr.dat"));
    EXPECT_EQ(console_.Take(),
              "Saving  tarnwickplyr.dat ....\nWrote out 5 players  (200 bytes each) \n");
    EXPECT_FALSE(Exists("tarnwickplyr.dat"));
    EXPECT_TRUE(PlaceDataFiles());
    EXPECT_EQ(console_.Take(), "");
    EXPECT_EQ(ListFolder("."), std::vector<std::string>{"tarnwickplyr.dat"});
    std::string bytes = ReadFile("tarnwickplyr.dat");
    ASSERT_EQ(bytes.size(), 1000u);
    const uint32_t ids[] = {1, 2, 11, 12, 13};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(U32At(bytes, i * 200), ids[i]);
    }
}

TEST_F(Export, EmptyStoreWritesAnEmptyPlayerFile) {
    EXPECT_TRUE(SavePlayerFile("tarnwickplyr.dat"));
    EXPECT_EQ(console_.Take(),
              "Saving  tarnwickplyr.dat ....\nWrote out 0 players  (200 bytes each) \n");
    EXPECT_TRUE(PlaceDataFiles());
    // With nothing to write the file is still created, with no bytes.
    EXPECT_TRUE(IsRegularFile("tarnwickplyr.dat"));
    EXPECT_EQ(ReadFile("tarnwickplyr.dat"), "");
}

TEST_F(Export, TeamFileBytesAtTheirOffsets) {
    TeamRecord team{};
    std::strcpy(team.abbreviation, "NYY");
    std::strcpy(team.text_a, "Harbor City");
    std::strcpy(team.text_b, "Gulls");
    for (int k = 0; k < kTeamAttributes; ++k) {
        team.attributes[k] = static_cast<int8_t>(k - 4);
    }
    for (int s = 0; s < kRosterSlots; ++s) {
        // The slot number goes in the top byte, so a misplaced slot shows: slot 5 holds
        // 0x050A0B0C.
        team.roster[s] = 0x01000000 * s + 0x0A0B0C;
    }
    team.roster[24] = -2;
    StoreTeam(29, team);
    // Filled after team 29 but written before it, as the order is by index. The teams between keep
    // their reset state and get no file.
    std::strcpy(database.teams[0].abbreviation, "LAA");
    EXPECT_TRUE(SaveTeamFiles());
    EXPECT_EQ(console_.Take(), "Writing  LAA.DAT \nWriting  NYY.DAT \n");
    EXPECT_FALSE(Exists("NYY.DAT"));
    EXPECT_TRUE(PlaceDataFiles());
    EXPECT_EQ(ListFolder("."), (std::vector<std::string>{"LAA.DAT", "NYY.DAT"}));
    std::string bytes = ReadFile("NYY.DAT");
    // The attributes take 9 bytes from 4272 and the roster 25 * 4 from 4281, which ends at 4381.
    ASSERT_EQ(bytes.size(), 4381u);
    EXPECT_EQ(bytes.substr(0, 32), std::string("NYY") + std::string(29, '\0'));
    EXPECT_EQ(bytes.substr(32, 12), std::string("Harbor City\0", 12));
    EXPECT_EQ(bytes.substr(64, 6), std::string("Gulls\0", 6));
    EXPECT_EQ(bytes.substr(96, 4272 - 96), std::string(4272 - 96, '\0'));
    for (int k = 0; k < kTeamAttributes; ++k) {
        EXPECT_EQ(static_cast<int8_t>(bytes[4272 + static_cast<size_t>(k)]), k - 4);
    }
    EXPECT_EQ(U32At(bytes, 4281), 0x0A0B0Cu);
    EXPECT_EQ(U32At(bytes, 4281 + 4 * 5), 0x050A0B0Cu);
    EXPECT_EQ(U32At(bytes, 4377), 0xFFFFFFFEu);
    EXPECT_EQ(ReadFile("LAA.DAT").size(), 4381u);
}

TEST_F(Export, UnopenableTeamFileStopsTheRest) {
    for (int t : {0, 1, 2}) {
        // Three letters are copied without a terminator, so the byte after them must already be
        // zero from the reset.
        std::memcpy(database.teams[t].abbreviation, TeamAbbreviations[t].data(), 3);
    }
    // A folder under the second team's file name makes that open fail. The third team must then
    // print no line.
    ASSERT_TRUE(std::filesystem::create_directory("HOU.DAT"));
    EXPECT_FALSE(SaveTeamFiles());
    EXPECT_EQ(console_.Take(), "Writing  LAA.DAT \n** Error opening HOU.DAT\n");
    // The team file written before the failure is dropped with the run.
    AbandonDataFiles();
    EXPECT_EQ(ListFolder("."), std::vector<std::string>{"HOU.DAT"});
    EXPECT_EQ(ListFolder("HOU.DAT"), std::vector<std::string>{});
}

// A run writes the player file and one file per team; a caller that writes
// more without placing them is refused at the first one past the set.
TEST_F(Export, WritesPastARunsSetAreRefused) {
    // Each save counts against the set, even though the name is the same every time.
    for (int k = 0; k < 1 + kTeamCount; ++k) {
        ASSERT_TRUE(SavePlayerFile("tarnwickplyr.dat")) << k;
    }
    console_.Take();
    EXPECT_FALSE(SavePlayerFile("tarnwickplyr.dat"));
    EXPECT_EQ(console_.Take(), "** Error opening tarnwickplyr.dat\n");
    AbandonDataFiles();
    EXPECT_EQ(ListFolder("."), std::vector<std::string>{});
}

#ifndef _WIN32
// /dev/full and symbolic links are POSIX's.
TEST_F(Export, FullDeviceIsAWriteError) {
    if (access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no /dev/full here";
    }
    ASSERT_EQ(symlink("/dev/full", "tarnwickplyr.dat"), 0);
    // One player gives the writer 200 bytes to put on the device, which refuses them as if the
    // disk were full.
    AppendTeamPlayer(0, PlayerRecord{});
    EXPECT_FALSE(SavePlayerFile("tarnwickplyr.dat"));
    EXPECT_EQ(console_.Take(),
              "Saving  tarnwickplyr.dat ....\n** Error writing tarnwickplyr.dat\n");
    AbandonDataFiles();
    // The link was there before the run, so abandoning must leave it alone.
    EXPECT_EQ(ListFolder("."), std::vector<std::string>{"tarnwickplyr.dat"});
}
#endif

}  // namespace
}  // namespace tarnwick
