// End-to-end runs of tarnwick-inspect beside the real exporter, each in
// fresh temporary folders: the exact round trip of the sample league and of
// generated leagues, bad files, usage errors, and the diff of two exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "datafiles/data_files.h"
#include "files.h"
#include "formats.h"
#include "generated_league.h"
#include "lines.h"
#include "player_database.h"
#include "tools.h"

namespace tarnwick::inspect {
namespace {

using namespace ::tarnwick::test;

// The tests put player.csv and team.csv in the same folder as the exporter's output, so both are
// left out here and what remains are the files that the exporter wrote. The names keep the order
// in which ListFolder gives them. ExpectExactRoundTrip compares two such lists element by element,
// so both folders have to list in the same order.
std::vector<std::string> DataFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : ListFolder(folder)) {
        if (name != "player.csv" && name != "team.csv") {
            names.push_back(name);
        }
    }
    return names;
}

// Prints the export in from back to input files in to, exports them there
// and expects the very same data files.
void ExpectExactRoundTrip(const ScratchFolder& from, const ScratchFolder& to) {
    // An ASSERT that fails here ends only this function, not the test that called it. A caller
    // therefore goes on to its own next lines, and these must not take for granted that the files
    // in the second folder exist.
    RunResult players = RunInspector({"players", "tarnwickplyr.dat"}, from.path());
    ASSERT_EQ(players.exit_code, 0) << players.err;
    // Exit code 0 alone is not taken as enough: a note on stderr about a field that the exporter
    // could not reproduce would also fail the round trip.
    EXPECT_EQ(players.err, "");
    std::vector<std::string> team_args = {"team"};
    // The team command gets its files by name, so the player file has to be filtered out of the
    // list. The lines of the printed team.csv follow this listing order, not the team order of the
    // export. The comparison below does not depend on that, since it pairs files by name.
    for (const std::string& name : DataFiles(from.path())) {
        if (name != "tarnwickplyr.dat") {
            team_args.push_back(name);
        }
    }
    RunResult teams = RunInspector(team_args, from.path());
    ASSERT_EQ(teams.exit_code, 0) << teams.err;
    EXPECT_EQ(teams.err, "");
    WriteFile(to / "player.csv", players.out);
    WriteFile(to / "team.csv", teams.out);
    RunResult again = RunExporter(to.path());
    ASSERT_EQ(again.exit_code, 0) << again.out;

    std::vector<std::string> names = DataFiles(from.path());
    // The lists have to match before the contents are compared. Otherwise a file missing from the
    // second export would be read in the loop, and an extra one would go unnoticed because the
    // loop walks the first folder's names only.
    ASSERT_EQ(DataFiles(to.path()), names);
    for (const std::string& name : names) {
        // The comparison is wrapped in EXPECT_TRUE, so a mismatch reports the file's name instead
        // of dumping two binary strings into the log.
        EXPECT_TRUE(ReadFile(from / name) == ReadFile(to / name)) << name << " differs";
    }
}

TEST(InspectRoundTrip, SampleLeague) {
    ScratchFolder first;
    ScratchFolder second;
    WriteFile(first / "player.csv", SamplePlayers());
    WriteFile(first / "team.csv", SampleTeams());
    ASSERT_EQ(RunExporter(first.path()).exit_code, 0);
    ExpectExactRoundTrip(first, second);
    // The sample league is written the way the inspector prints, so its
    // player lines come back as they were.
    EXPECT_EQ(ReadFile(second / "player.csv").substr(0, 600),
              ReadFile(first / "player.csv").substr(0, 600));
}

TEST(InspectRoundTrip, GeneratedLeagues) {
    // What the leagues reached, so that a generator that drifts into plain
    // values shows here instead of silently testing less.
    bool odd_stamina_multiple = false;  // a stamina that is not ten times a column
    // The flags below are declared outside the loop over the seeds and are only ever switched on.
    // One record in one of the six leagues is enough for each, and no single league has to contain
    // all the odd values.
    bool zero_stamina = false;
    bool unset_position = false;
    bool negative_thirds = false;
    bool unrepaired_rating = false;
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        League league = GenerateLeague(seed);
        ScratchFolder first;
        ScratchFolder second;
        WriteFile(first / "player.csv", league.players);
        WriteFile(first / "team.csv", league.teams);
        ASSERT_EQ(RunExporter(first.path()).exit_code, 0);
        ExpectExactRoundTrip(first, second);

        std::string bytes = ReadFile(first / "tarnwickplyr.dat");
        // The condition adds the record size before it compares, so a file shorter than one record
        // gives no iteration and an incomplete tail would not be decoded. Writing it as
        // bytes.size() - kPlayerRecordSize would wrap around for an empty file, because the type
        // is unsigned.
        for (size_t at = 0; at + kPlayerRecordSize <= bytes.size(); at += kPlayerRecordSize) {
            PlayerRecord r;
            DecodePlayerRecord(reinterpret_cast<const uint8_t*>(bytes.data() + at), &r);
            odd_stamina_multiple = odd_stamina_multiple || (r.stamina % 10 != 0);
            zero_stamina = zero_stamina || r.stamina == 0;
            unset_position = unset_position || r.position == -1;
            // pitching_stats[3] holds the innings counted in thirds, so a value below zero checks
            // that negative innings survive the way through the printed column and back.
            negative_thirds = negative_thirds || r.pitching_stats[3] < 0;
            unrepaired_rating = unrepaired_rating || r.batting < 50 || r.batting > 100;
        }
    }
    // These checks judge the generator, not the inspector. If one fails while the round trips
    // pass, the leagues no longer contain that kind of value and the loop above has tested less
    // than it seems to.
    EXPECT_TRUE(odd_stamina_multiple);
    EXPECT_TRUE(zero_stamina);
    EXPECT_TRUE(unset_position);
    EXPECT_TRUE(negative_thirds);
    EXPECT_TRUE(unrepaired_rating);
}

// A small league of named players for exact outputs.
std::string SmallPlayer(FieldTexts fields) {
    // These values replace columns of an otherwise default line, and the caller's fields are laid
    // over them last, so a caller can override any of them. Expected outputs elsewhere depend on
    // them: column 13 typed as 2 is stored as position 1, column 14 is the factor 1.1, the 70s are
    // the five ratings and column 62 typed as 60 is stored as stamina 600. A change here means
    // changing those texts too.
    const FieldTexts small = {{2, "Cyro"}, {13, "2"},   {14, "1.1"}, {23, "70"},  {24, "70"},
                              {25, "70"},  {26, "70"},  {27, "70"},  {56, "100"}, {57, "100"},
                              {58, "100"}, {59, "255"}, {61, "1"},   {62, "60"}};
    return QuotedLine(WithFields(WithFields(Columns(test::kPlayerColumns), small), fields));
}

// Builds one team.csv line of 38 columns. Player IDs go into the columns from 13 on, and slots
// without a player keep "0", which is why a diff later shows an empty slot as 0. The roster may
// hold at most 25 IDs, since 13 + 25 = 38 and the loop does not check the bound.
std::string SmallTeam(const std::string& abbreviation, const std::vector<int>& roster) {
    std::vector<std::string> f(38, "0");
    f[0] = abbreviation;
    f[1] = "City";
    f[2] = "Name";
    f[3] = "";
    for (size_t s = 0; s < roster.size(); ++s) {
        f[13 + s] = std::to_string(roster[s]);
    }
    return QuotedLine(f);
}

// Gives each test a fresh export of three players, Ashford and Birch on LAA and Croft on HOU.
// Their 200-byte records stand in that order in the player file, at offsets 0, 200 and 400, and
// the patches and cuts in the tests rely on these offsets. The members are public because the
// lambdas in the test cases reach them through an InspectFiles reference, which C++ would refuse
// for protected members from inside a derived test class.
class InspectFiles : public ::testing::Test {
   public:
    // Besides running before each test, this is called again by BadFilesAreReportedWithoutOutput
    // to undo the damage of the case before. It therefore has to work in a folder that already
    // holds an export.
    void SetUp() override {
        WriteFile(dir_ / "player.csv",
                  SmallPlayer({{0, "Ashford"}, {1, "Ann"}, {4, "1"}, {5, "LAA"}}) +
                      SmallPlayer({{0, "Birch"}, {1, "Bo"}, {4, "2"}, {5, "LAA"}}) +
                      SmallPlayer({{0, "Croft"}, {1, "Cy"}, {4, "3"}, {5, "HOU"}}));
        WriteFile(dir_ / "team.csv", SmallTeam("LAA", {1, 2}) + SmallTeam("HOU", {3}));
        ASSERT_EQ(RunExporter(dir_.path()).exit_code, 0);
    }

    // The export's file with bytes replaced from offset on.
    void Patch(const std::string& name, size_t offset, std::string_view bytes) {
        std::string file = ReadFile(dir_ / name);
        // An offset equal to the file's size appends, which is how one case turns 600 bytes into
        // 601. Inside the file the size stays the same as long as the new bytes do not run past
        // the end. An offset beyond the end makes std::string throw.
        file.replace(offset, bytes.size(), bytes);
        WriteFile(dir_ / name, file);
    }

    ScratchFolder dir_;
};

TEST_F(InspectFiles, BadFilesAreReportedWithoutOutput) {
    // A null spoil leaves the fresh export as it is, for cases where the arguments alone cause the
    // error. A null message marks the one case whose text contains the size of team.csv, which is
    // worked out when the case runs.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::function<void(InspectFiles&)> spoil;
        const char* message;
    };
    // Twelve bytes fill the whole first_name field. Written at 200 + 24 they cover bytes 24 to 35
    // of the second record, so no NUL is left in the field. The case for text_b does the same with
    // 32 bytes from offset 64.
    const std::string twelve(12, 'x');
    const Case cases[] = {
        {"player file of 601 bytes",
         {"players", "tarnwickplyr.dat"},
         [](InspectFiles& t) { t.Patch("tarnwickplyr.dat", 600, "x"); },
         "tarnwickplyr.dat: 601 bytes is not a whole number of 200-byte player records\n"},
        {"team file of 4380 bytes",
         {"team", "HOU.DAT", "LAA.DAT"},
         [](InspectFiles& t) {
             // Cuts off the last byte of the second file named on the command line. HOU.DAT before
             // it is still good, so the case also checks that no line for HOU is printed ahead of
             // the error.
             WriteFile(t.dir_ / "LAA.DAT", ReadFile(t.dir_ / "LAA.DAT").substr(0, 4380));
         },
         "LAA.DAT: 4380 bytes; a team data file has 4381\n"},
        {"missing player file",
         {"players", "nothing.dat"},
         nullptr,
         "nothing.dat: cannot open: No such file or directory\n"},
        {"missing team file",
         {"team", "LAA.DAT", "NYY.DAT"},
         nullptr,
         "NYY.DAT: cannot open: No such file or directory\n"},
        {"a folder", {"players", "."}, nullptr, ".: not a data file: it is a folder\n"},
        {"a folder with a bad team file",
         {"team", "."},
         [](InspectFiles& t) {
             // The folder is given as ".", so the message is expected to name the file with the
             // folder in front, as ./HOU.DAT.
             WriteFile(t.dir_ / "HOU.DAT", ReadFile(t.dir_ / "HOU.DAT").substr(0, 4380));
         },
         "./HOU.DAT: 4380 bytes; a team data file has 4381\n"},
        {"player text without NUL",
         {"players", "tarnwickplyr.dat"},
         [twelve](InspectFiles& t) { t.Patch("tarnwickplyr.dat", 200 + 24, twelve); },
         "tarnwickplyr.dat: record 2 (ID 2): first_name has no NUL within its 12 bytes\n"},
        {"team text without NUL",
         {"team", "LAA.DAT"},
         [](InspectFiles& t) { t.Patch("LAA.DAT", 64, std::string(32, 'y')); },
         "LAA.DAT: text_b has no NUL within its 32 bytes\n"},
        {"show of a file that is not the player file",
         {"show", "LAA.DAT", "team.csv"},
         nullptr,
         nullptr},
        {"diff of a folder without an export",
         {"diff", ".", "/nonexistent-folder"},
         nullptr,
         "/nonexistent-folder: cannot open: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Writes the input files and runs the exporter again, so a case does not see the bytes
        // that an earlier one patched or cut. For the first case this repeats what the framework
        // has just done.
        SetUp();
        if (c.spoil) {
            c.spoil(*this);
        }
        RunResult result = RunInspector(c.args, dir_.path());
        EXPECT_EQ(result.exit_code, 1);
        // Nothing may reach stdout, even where an earlier argument could be read, as in the show
        // case where LAA.DAT is a good file and only team.csv is refused. A redirected output then
        // never holds half a result.
        EXPECT_EQ(result.out, "");
        if (c.message != nullptr) {
            EXPECT_EQ(result.err, std::string("tarnwick-inspect: ") + c.message);
        } else {
            // The size is read from the file because team.csv is built by SmallTeam, and a fixed
            // number would break with each change to that line. LAA.DAT, the first argument of
            // this case, is valid, so the message has to name the second.
            size_t size = ReadFile(dir_ / "team.csv").size();
            EXPECT_EQ(result.err, "tarnwick-inspect: team.csv: " + std::to_string(size) +
                                      " bytes; a team data file has 4381\n");
        }
    }
}

TEST_F(InspectFiles, UnreproducibleFieldsAreNamedAndTheLinesStillPrinted) {
    // The output before any damage is the reference for the check below that the same lines are
    // still printed afterwards.
    RunResult clean = RunInspector({"players", "tarnwickplyr.dat"}, dir_.path());
    ASSERT_EQ(clean.exit_code, 0);
    // batting_stats[2] of record 1, stamina 601 in record 3, a reserved byte
    // of a team file.
    Patch("tarnwickplyr.dat", 148, std::string("\x07\x00", 2));
    // The two bytes are little-endian: 0x59 0x02 is 0x0259, or 601. Offset 400 is the start of the
    // third record and 78 the place of stamina in it. The strings here are built with an explicit
    // length because one of them contains a zero byte, which would otherwise end it early.
    Patch("tarnwickplyr.dat", 400 + 78, std::string("\x59\x02", 2));
    Patch("LAA.DAT", 4000, "\x01");

    RunResult players = RunInspector({"players", "tarnwickplyr.dat"}, dir_.path());
    // The exit code is 1 although the lines are printed in full, so a script can tell that these
    // lines would not export to the same bytes.
    EXPECT_EQ(players.exit_code, 1);
    // Neither patch can show in the printed columns. batting_stats[2] has no column of its own, as
    // the exporter derives it from columns 37 to 40, and stamina 601 prints as 60 just as 600
    // does. Only stderr tells the two files apart.
    EXPECT_EQ(players.out, clean.out);
    EXPECT_EQ(players.err,
              "tarnwick-inspect: tarnwickplyr.dat: record 1 (ID 1, Ann Ashford): batting_stats[2] "
              "7 is not batting_stats[1] - [3] - [4] - [5] = 0, which the exporter stores\n"
              "tarnwick-inspect: tarnwickplyr.dat: record 3 (ID 3, Cy Croft): stamina 601 is odd; "
              "column 62 stores ten times a whole number, which is even (printed 60, which stores "
              "600)\n");

    // LAA.DAT is damaged and HOU.DAT is not. The expected text has one message for the first and
    // none for the second, while both lines appear on stdout in the order of the arguments.
    RunResult teams = RunInspector({"team", "LAA.DAT", "HOU.DAT"}, dir_.path());
    EXPECT_EQ(teams.exit_code, 1);
    // The team lines come back exactly as they were written.
    EXPECT_EQ(teams.out, SmallTeam("LAA", {1, 2}) + SmallTeam("HOU", {3}));
    EXPECT_EQ(teams.err,
              "tarnwick-inspect: LAA.DAT: reserved_c holds non-zero bytes; the exporter writes "
              "zeros there\n");
}

TEST_F(InspectFiles, PlayerRecordsOutOfTeamOrderOrBeyondTheTeamSize) {
    // Records 1 and 3 swapped: the HOU player now stands before two of LAA.
    std::string file = ReadFile(dir_ / "tarnwickplyr.dat");
    // The third record moves to the front and the other two keep their order, so the IDs now run
    // 3, 1, 2. Each LAA player after the HOU one is reported, not just the first, and the record
    // numbers in the messages are places in the file counted from 1, not IDs.
    WriteFile(dir_ / "tarnwickplyr.dat", file.substr(400, 200) + file.substr(0, 400));
    RunResult result = RunInspector({"players", "tarnwickplyr.dat"}, dir_.path());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err,
              "tarnwick-inspect: tarnwickplyr.dat: record 2 (ID 1, Ann Ashford): team LAA comes "
              "after team HOU; the exporter writes the players in team order\n"
              "tarnwick-inspect: tarnwickplyr.dat: record 3 (ID 2, Bo Birch): team LAA comes "
              "after team HOU; the exporter writes the players in team order\n");

    // Twenty-six copies of Ashford's record make a file of 5200 bytes in which team order is not
    // broken. The first 25 fill the team, so the only message is for record 26. The repeated ID
    // draws no message of its own.
    std::string many;
    for (int i = 0; i < 26; ++i) {
        many += file.substr(0, 200);
    }
    WriteFile(dir_ / "tarnwickplyr.dat", many);
    result = RunInspector({"players", "tarnwickplyr.dat"}, dir_.path());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err,
              "tarnwick-inspect: tarnwickplyr.dat: record 26 (ID 1, Ann Ashford): team LAA "
              "already has 25 players; the exporter drops this one\n");
}

TEST_F(InspectFiles, DiffNamesEachChangedField) {
    ScratchFolder changed;
    // Compared with the fixture, Ashford's batting goes from 70 to 80, Birch is gone, Croft gets
    // innings and Dunmore is new. Each of these gives one line of the expected diff. The innings
    // typed as 6.1 are expected back as plain 6, because diff prints what the stored thirds stand
    // for and not the text that was typed.
    WriteFile(changed / "player.csv",
              SmallPlayer({{0, "Ashford"}, {1, "Ann"}, {4, "1"}, {5, "LAA"}, {23, "80"}}) +
                  SmallPlayer({{0, "Croft"}, {1, "Cy"}, {4, "3"}, {5, "HOU"}, {53, "6.1"}}) +
                  SmallPlayer({{0, "Dunmore"}, {1, "Di"}, {4, "4"}, {5, "HOU"}}));
    // HOU has no line here although two players still name it. The export then holds those players
    // but no HOU.DAT, so diff has to compare the players as usual and report only the team as
    // removed. In LAA the second slot goes from ID 2 to ID 4.
    WriteFile(changed / "team.csv", SmallTeam("LAA", {1, 4}));
    ASSERT_EQ(RunExporter(changed.path()).exit_code, 0);

    // A folder compared with itself must be silent and exit with 0, the counterpart of the exit
    // code 1 that the next run expects for differences.
    RunResult same = RunInspector({"diff", dir_.path(), dir_.path()}, dir_.path());
    EXPECT_EQ(same.exit_code, 0);
    EXPECT_EQ(same.out, "");
    EXPECT_EQ(same.err, "");

    RunResult result = RunInspector({"diff", dir_.path(), changed.path()}, dir_.path());
    EXPECT_EQ(result.exit_code, 1);
    // Exit code 1 here means that differences were found, not that something failed, so stderr has
    // to stay empty. In the expected output the players come first, by ID, and the teams after
    // them.
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              "player 1 (Ann Ashford): batting: 70 -> 80\n"
              "player 2 (Bo Birch): removed (team LAA)\n"
              "player 3 (Cy Croft): innings_pitched: 0 -> 6\n"
              "player 4 (Di Dunmore): added (team HOU)\n"
              "team LAA: slot_1: 2 -> 4\n"
              "team HOU: removed (no HOU.DAT in " +
                  changed.path() + ")\n");
}

TEST_F(InspectFiles, ShowPrintsEveryFieldByName) {
    // Leaves only Croft's record in the file. It is then record 1 of 1 at file offset 0, and the
    // offsets in the table are offsets within the record.
    WriteFile(dir_ / "tarnwickplyr.dat", ReadFile(dir_ / "tarnwickplyr.dat").substr(400, 200));
    // Sets the third byte of the 33 reserved bytes at 111. A reserved field that is all zero is
    // shown as the word zero, but this one has to be printed byte by byte. The others stay
    // untouched, so both forms appear in the expected table.
    Patch("tarnwickplyr.dat", 111 + 2, "\x05");
    RunResult result = RunInspector({"show", "tarnwickplyr.dat"}, dir_.path());
    // show only describes the bytes, so a non-zero reserved byte is not an error here, unlike in
    // the players and team commands, which exit with 1 for a field that the exporter would not
    // write.
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              "tarnwickplyr.dat: player record 1 of 1, file offset 0\n"
              "offset  field              column  value         typed\n"
              "     0  id                 4       3             3\n"
              "     4  last_name          0       \"Croft\"       \"Croft\"\n"
              "    24  first_name         1       \"Cy\"          \"Cy\"\n"
              "    36  attribute_a        6       0             0\n"
              "    37  specific_name      2       \"Cyro\"        \"Cyro\"\n"
              "    46  extra_name         3       \"\"            \"\"\n"
              "    64  factor             14      1.10000002    1.1\n"
              "    68  reserved_68                zero\n"
              "    71  position           13      1             2\n"
              "    72  position_copy      13      1\n"
              "    73  reserved_73                zero\n"
              "    76  attribute_b        7       0             0\n"
              "    77  attribute_c        8       0             0\n"
              "    78  stamina            62      600           60\n"
              "    80  pitch_kind[0]      28      0             0\n"
              "    81  pitch_kind[1]      29      0             0\n"
              "    82  pitch_kind[2]      30      0             0\n"
              "    83  pitch_kind[3]      31      0             0\n"
              "    84  pitch_rating[0]    32      0             0\n"
              "    85  pitch_rating[1]    33      0             0\n"
              "    86  pitch_rating[2]    34      0             0\n"
              "    87  pitch_rating[3]    35      0             0\n"
              "    88  batting            23      70            70\n"
              "    89  power              24      70            70\n"
              "    90  speed              25      70            70\n"
              "    91  fielding           26      70            70\n"
              "    92  arm                27      70            70\n"
              "    93  stretch            12      0             0\n"
              "    94  delivery           11      0             0\n"
              "    95  windup             10      0             0\n"
              "    96  attribute_d        9       0             0\n"
              "    97  reserved_97                zero\n"
              "   102  nibbles[0]         16/15   0/0           0/0\n"
              "   103  nibbles[1]         17/19   0/0           0/0\n"
              "   104  nibbles[2]         22/20   0/0           0/0\n"
              "   105  nibbles[3]         18/21   0/0           0/0\n"
              "   106  skin_color[0]      56      100           100\n"
              "   107  skin_color[1]      57      100           100\n"
              "   108  skin_color[2]      58      100           100\n"
              "   109  skin_color[3]      59      255           255\n"
              "   110  team_index         5       1 (HOU)       HOU\n"
              "   111  reserved_111               00 00 05 00 00 00 00 00 00 00 00 00 00 00 00 00 "
              "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
              "   144  batting_stats[0]   45      0             0\n"
              "   146  batting_stats[1]   37      0             0\n"
              "   148  batting_stats[2]   37..40  0\n"
              "   150  batting_stats[3]   38      0             0\n"
              "   152  batting_stats[4]   39      0             0\n"
              "   154  batting_stats[5]   40      0             0\n"
              "   156  batting_stats[6]   46      0             0\n"
              "   158  batting_stats[7]   41      0             0\n"
              "   160  batting_stats[8]   43      0             0\n"
              "   162  batting_stats[9]   44      0             0\n"
              "   164  batting_stats[10]  36      0             0\n"
              "   166  batting_stats[11]  42      0             0\n"
              "   168  reserved_168               zero\n"
              "   184  pitching_stats[0]  52      0             0\n"
              "   186  pitching_stats[1]  51      0             0\n"
              "   188  pitching_stats[2]  50      0             0\n"
              "   190  pitching_stats[3]  53      0             0\n"
              "   192  pitching_stats[4]  47      0             0\n"
              "   194  pitching_stats[5]  48      0             0\n"
              "   196  pitching_stats[6]  49      0             0\n"
              "   198  pitching_stats[7]  54      0             0\n");

    RunResult team = RunInspector({"show", "HOU.DAT"}, dir_.path());
    EXPECT_EQ(team.exit_code, 0);
    // Calling rfind with position 0 can match only at the very start, so a result of 0 means that
    // the output begins with this text. The long remainder of the team table is not compared,
    // apart from the one roster row below.
    EXPECT_EQ(team.out.rfind("HOU.DAT: team data file\n"
                             "offset  field              column  value         typed\n"
                             "     0  abbreviation       0       \"HOU\"         \"HOU\"\n"
                             "    32  text_a             1       \"City\"        \"City\"\n"
                             "    64  text_b             2       \"Name\"        \"Name\"\n"
                             "    96  reserved_a                 zero\n",
                             0),
              0u);
    EXPECT_NE(team.out.find("  4281  roster[0]          13      3             3\n"),
              std::string::npos);
}

TEST_F(InspectFiles, TextsShowTheirControlBytesEscaped) {
    ScratchFolder changed;
    // Copies the data files without the two CSV files. The diff at the end of this test therefore
    // works on a folder that holds only what an exporter would write, plus the subfolder made
    // below.
    for (const char* name : {"tarnwickplyr.dat", "LAA.DAT", "HOU.DAT"}) {
        WriteFile(changed / name, ReadFile(dir_ / name));
    }
    // Croft's last name with control bytes, 8-bit bytes (0x80 is a C1 control
    // to a terminal only: piped, it stays the name's byte) and a byte after
    // its NUL, and a first name that fills its field up to its NUL.
    std::string record = ReadFile(dir_ / "tarnwickplyr.dat").substr(400, 200);
    // The explicit length of 20 is the size of last_name, which runs from offset 4 up to
    // first_name at 24, and it keeps the zero bytes in the string. The name itself is the first 11
    // bytes. The byte 1F stands after the NUL, where it is no part of the name but still makes the
    // stored field different.
    record.replace(4, 20, std::string("\x1b]0;t\x07\t\n\x7f\x80\xe9\0\x1f\0\0\0\0\0\0\0\0", 20));
    // The literal is split after \x02 because a hex escape takes as many hex digits as follow, and
    // the a to f of the name would be read as part of it. Two control bytes, nine letters and the
    // NUL make exactly the 12 bytes of the field.
    record.replace(24, 12,
                   std::string("\x01\x02"
                               "abcdefghi\0",
                               12));
    std::string players = ReadFile(changed / "tarnwickplyr.dat");
    players.replace(400, 200, record);
    WriteFile(changed / "tarnwickplyr.dat", players);
    std::string team = ReadFile(changed / "HOU.DAT");
    // Replaces the five bytes of "City" and its NUL, so the rest of text_a stays zero. The literal
    // is split for the same reason as above: c is a hex digit and would join the escape before it.
    team.replace(32, 5,
                 std::string("C\x1b"
                             "c\r\0",
                             5));
    WriteFile(changed / "HOU.DAT", team);
    // A file with this single record goes into a subfolder, so the show output below begins with
    // Croft's row offsets at 0, while the full player file stays in place for the diff.
    ASSERT_TRUE(std::filesystem::create_directory(changed / "one"));
    WriteFile(changed / "one/tarnwickplyr.dat", record);

    RunResult player = RunInspector({"show", "one/tarnwickplyr.dat"}, changed.path());
    EXPECT_EQ(player.exit_code, 0) << player.err;
    // The stored cell mentions the byte after the NUL, but the typed cell does not, because a
    // column holds only the text up to the NUL. Both cells are longer than the 12 characters of
    // the value column, so just the two separating spaces stand between them.
    EXPECT_NE(
        player.out.find("     4  last_name          0       "
                        "\"\\x1B]0;t\\x07\\x09\\x0A\\x7F\x80\xe9\" (bytes after the NUL: 1F)  "
                        "\"\\x1B]0;t\\x07\\x09\\x0A\\x7F\x80\xe9\"\n"
                        "    24  first_name         1       "
                        "\"\\x01\\x02abcdefghi\"  \"\\x01\\x02abcdefghi\"\n"),
        std::string::npos)
        << player.out;
    RunResult shown = RunInspector({"show", "HOU.DAT"}, changed.path());
    EXPECT_EQ(shown.exit_code, 0);
    EXPECT_NE(
        shown.out.find("    32  text_a             1       \"C\\x1Bc\\x0D\"  \"C\\x1Bc\\x0D\"\n"),
        std::string::npos)
        << shown.out;

    // A changed player is named as in the first export.
    RunResult diff = RunInspector({"diff", changed.path(), dir_.path()}, dir_.path());
    EXPECT_EQ(diff.exit_code, 1) << diff.err;
    // The addition in brackets with the stored values appears for last_name alone, because there
    // the bytes differ in a way that the typed texts do not tell. The names in front of each line
    // are escaped in the same way as the values.
    EXPECT_EQ(diff.out,
              "player 3 (\\x01\\x02abcdefghi \\x1B]0;t\\x07\\x09\\x0A\\x7F\x80\xe9): "
              "last_name: \"\\x1B]0;t\\x07\\x09\\x0A\\x7F\x80\xe9\" -> \"Croft\" (stored last_name "
              "\"\\x1B]0;t\\x07\\x09\\x0A\\x7F\x80\xe9\" (bytes after the NUL: 1F) -> \"Croft\")\n"
              "player 3 (\\x01\\x02abcdefghi \\x1B]0;t\\x07\\x09\\x0A\\x7F\x80\xe9): "
              "first_name: \"\\x01\\x02abcdefghi\" -> \"Cy\"\n"
              "team HOU: text_a: \"C\\x1Bc\\x0D\" -> \"City\"\n");
}

using Settings = std::vector<std::pair<int, std::string>>;

// Cy Croft's line of the small league, on HOU, with these columns set.
std::string CroftWith(const Settings& settings) {
    // Starts from the same line as the fixture's third player and splits it into columns, so an
    // empty list of settings gives exactly that player.
    Columns columns = SplitQuotedLine(SmallPlayer({{0, "Croft"}, {1, "Cy"}, {4, "3"}, {5, "HOU"}}));
    // Settings are applied in order and a later one for the same column wins. The typed-values
    // test relies on this when it appends the values from show to the settings of a case.
    for (const auto& [column, text] : settings) {
        columns[static_cast<size_t>(column)] = text;
    }
    return QuotedLine(columns);
}

// What show prints for a field after its offset, name and column cells.
std::string ShownValues(const std::string& out, const std::string& field) {
    for (const std::string& line : SplitLines(out)) {
        // The field's name starts at character 8 of a row. The space added to it keeps position
        // from matching the row of position_copy. The length check comes first because both the
        // start at 35 and the subtraction of 36 need a line longer than that.
        if (line.size() > 36 && line.compare(8, field.size() + 1, field + " ") == 0) {
            // The value cell starts at character 35. A count of size - 36 runs from there to just
            // before the line's last character, which is left off.
            return line.substr(35, line.size() - 36);
        }
    }
    // The text in place of a missing row makes the comparison in the caller fail with the name of
    // the field, where an empty string would say nothing.
    return "(no row for " + field + ")";
}

// The stored value and the typed one padded into show's last two cells.
std::string ShowCells(const std::string& stored, const std::string& typed) {
    // A field without a typed value ends right after its stored value, with no padding behind it,
    // as the rows of position_copy and the derived statistic do.
    if (typed.empty()) {
        return stored;
    }
    // The stored value is filled up to 12 characters and two spaces follow. For example,
    // 0.870000005 has 11 characters and gets one space of padding and then the two. The condition
    // is needed because 12 minus a larger size would wrap around to a huge unsigned count.
    return stored + std::string(stored.size() < 12 ? 12 - stored.size() : 0, ' ') + "  " + typed;
}

// Every kind of column: show gives the stored value and the one typed, and
// the typed ones, put back in their columns, export to the same bytes.
TEST(InspectTypedValues, ShowGivesEachColumnKindAsTypedAndTheTypedValuesExportTheSameBytes) {
    struct Case {
        const char* what;
        Settings settings;         // columns of Croft's line
        std::string field;         // the row of show
        std::string stored;        // its value
        std::string typed;         // its typed value, "" for none
        std::vector<int> columns;  // where the typed value (split at '/') goes back
    };
    // In some cases the typed value differs from the setting, since show can only give back what
    // was stored. A factor of 2.5 is stored as 0.6, a stamina of 0 as 500 and so typed as 50, and
    // innings of 6.2 as 19 thirds, typed as 6.3. The derived statistic is 20 - 3 - 2 - 5 = 10. A
    // position is stored as one less than its column, and an empty column as -1.
    const Case cases[] = {
        {"a text", {{0, "Croft"}}, "last_name", "\"Croft\"", "\"Croft\"", {0}},
        {"an ID", {{4, "3"}}, "id", "3", "3", {4}},
        {"a team word", {{5, "HOU"}}, "team_index", "1 (HOU)", "HOU", {5}},
        {"a signed byte", {{6, "-5"}}, "attribute_a", "-5", "-5", {6}},
        {"an unsigned byte", {{56, "200"}}, "skin_color[0]", "200", "200", {56}},
        {"a catcher", {{13, "2"}}, "position", "1", "2", {13}},
        {"a pitcher", {{13, "1"}}, "position", "0", "1", {13}},
        {"an unset position", {{13, ""}}, "position", "-1", "\"\"", {13}},
        {"the copy of the position", {{13, "2"}}, "position_copy", "1", "", {}},
        {"a factor", {{14, "0.87"}}, "factor", "0.870000005", "0.87", {14}},
        {"a factor out of range", {{14, "2.5"}}, "factor", "0.600000024", "0.6", {14}},
        {"the two nibbles of a byte",
         {{15, "3"}, {16, "12"}},
         "nibbles[0]",
         "12/3",
         "12/3",
         {16, 15}},
        {"innings in thirds", {{53, "6.2"}}, "pitching_stats[3]", "19", "6.3", {53}},
        {"a stamina", {{62, "60"}}, "stamina", "600", "60", {62}},
        {"a stamina below 40", {{62, "0"}}, "stamina", "500", "50", {62}},
        {"a statistic", {{36, "12"}}, "batting_stats[10]", "12", "12", {36}},
        {"a statistic that derives another",
         {{37, "20"}, {40, "5"}},
         "batting_stats[5]",
         "5",
         "5",
         {40}},
        {"the derived statistic, which no column holds",
         {{37, "20"}, {38, "3"}, {39, "2"}, {40, "5"}},
         "batting_stats[2]",
         "10",
         "",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder first;
        WriteFile(first / "player.csv", CroftWith(c.settings));
        // Croft is the only player in this export, so the file holds one record and the first row
        // found for a field is his.
        WriteFile(first / "team.csv", SmallTeam("HOU", {3}));
        ASSERT_EQ(RunExporter(first.path()).exit_code, 0);
        RunResult shown = RunInspector({"show", "tarnwickplyr.dat"}, first.path());
        ASSERT_EQ(shown.exit_code, 0) << shown.err;
        EXPECT_EQ(ShownValues(shown.out, c.field), ShowCells(c.stored, c.typed));

        // The values that show gave are added behind the original settings and so replace them.
        // Settings of columns that the case does not list stay, as with column 37 in the case that
        // puts back only column 40.
        Settings typed = c.settings;
        std::string rest = c.typed;
        // Hands out the parts of the typed value to the columns in turn. For 12/3 with columns 16
        // and 15, the first pass puts 12 in column 16 and leaves 3, and the second puts 3 in
        // column 15 and leaves nothing. Without a slash the whole text goes to the one column.
        for (int column : c.columns) {
            size_t slash = rest.find('/');
            std::string text = rest.substr(0, slash);
            // show puts texts in quotes, but CroftWith quotes the line itself, so the outer pair
            // is taken off. An unset position, shown as two quotes, becomes the empty column that
            // it was. The size check keeps a lone quote from being cut.
            if (text.size() >= 2 && text.front() == '"') {
                text = text.substr(1, text.size() - 2);
            }
            typed.emplace_back(column, text);
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        }
        ScratchFolder second;
        WriteFile(second / "player.csv", CroftWith(typed));
        WriteFile(second / "team.csv", SmallTeam("HOU", {3}));
        ASSERT_EQ(RunExporter(second.path()).exit_code, 0);
        // This is the real promise of the typed column: 6.3 need not equal the 6.2 that was typed,
        // but both have to lead to the same stored bytes.
        EXPECT_TRUE(ReadFile(first / "tarnwickplyr.dat") == ReadFile(second / "tarnwickplyr.dat"));
    }
}

// diff against the small league's export: one line per changed column, by
// its name, the values as typed.
TEST_F(InspectFiles, DiffSpeaksInColumnsAndTypedValues) {
    // The columns are changed before the export and the patch is applied after it. The patch is
    // for states that typing a column does not produce in these cases, such as an odd stamina or a
    // position copy that disagrees with the position.
    struct Case {
        const char* what;
        Settings settings;     // Croft's changed columns
        std::string teams;     // team.csv, "" for the first export's
        int patch_at;          // a byte of Croft's record patched after the export, or -1
        std::string patch;     // the bytes there
        std::string expected;  // diff's output, each line after "player 3 (Cy Croft): "
                               // unless it names a team
    };
    const std::string croft = "player 3 (Cy Croft): ";
    // A changed column is listed by the column's name and in typed form. Where that would hide the
    // change, as with stamina 600 and 601 that both print as 60, the stored values follow in
    // brackets. A field without a column is listed under its field name: setting column 37 to 7
    // also makes the derived batting_stats[2] 7 - 0 - 0 - 0 = 7, so two lines are expected.
    const Case cases[] = {
        {"a player moved to another team as another position",
         {{5, "LAA"}, {13, "1"}},
         SmallTeam("LAA", {1, 2, 3}) + SmallTeam("HOU", {}),
         -1,
         "",
         croft + "position: 2 -> 1\n" + croft + "team: HOU -> LAA\n" +
             "team LAA: slot_2: 0 -> 3\n"
             "team HOU: slot_0: 3 -> 0\n"},
        {"a factor", {{14, "0.87"}}, "", -1, "", croft + "factor: 1.1 -> 0.87\n"},
        {"a factor the exporter replaces",
         {{14, "2.5"}},
         "",
         -1,
         "",
         croft + "factor: 1.1 -> 0.6\n"},
        {"a statistic and the derived one, which no column holds",
         {{37, "7"}},
         "",
         -1,
         "",
         croft + "batting_stat_2: 0 -> 7\n" + croft + "batting_stats[2]: 0 -> 7\n"},
        {"one nibble of a byte", {{16, "5"}}, "", -1, "", croft + "nibble_2: 0 -> 5\n"},
        {"innings", {{53, "6.2"}}, "", -1, "", croft + "innings_pitched: 0 -> 6.3\n"},
        {"a stamina below 40", {{62, "0"}}, "", -1, "", croft + "stamina: 60 -> 50\n"},
        {"an unset position", {{13, ""}}, "", -1, "", croft + "position: 2 -> \"\"\n"},
        {"an odd stamina, typed as the even one below",
         {},
         "",
         78,
         std::string("\x59\x02", 2),
         croft + "stamina: 60 -> 60 (stored stamina 600 -> 601)\n"},
        {"a copy of the position that differs from it",
         {},
         "",
         72,
         std::string("\0", 1),
         croft + "position_copy: 1 -> 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder changed;
        // Ashford and Birch are written exactly as in the fixture, so a line about either of them
        // would be a false difference and fail the exact comparison below.
        WriteFile(changed / "player.csv",
                  SmallPlayer({{0, "Ashford"}, {1, "Ann"}, {4, "1"}, {5, "LAA"}}) +
                      SmallPlayer({{0, "Birch"}, {1, "Bo"}, {4, "2"}, {5, "LAA"}}) +
                      CroftWith(c.settings));
        WriteFile(changed / "team.csv",
                  c.teams.empty() ? SmallTeam("LAA", {1, 2}) + SmallTeam("HOU", {3}) : c.teams);
        ASSERT_EQ(RunExporter(changed.path()).exit_code, 0);
        if (c.patch_at >= 0) {
            std::string players = ReadFile(changed / "tarnwickplyr.dat");
            // Two records of 200 bytes stand before Croft's, so patch_at counts from the start of
            // his record. This holds for the cases that patch, where he stays on HOU and is
            // written after the two LAA players.
            players.replace(2 * 200 + static_cast<size_t>(c.patch_at), c.patch.size(), c.patch);
            WriteFile(changed / "tarnwickplyr.dat", players);
        }
        RunResult result = RunInspector({"diff", dir_.path(), changed.path()}, dir_.path());
        // The folder of the fixture is the old side and the changed one the new, so the values
        // read as old -> new. Exit code 1 is expected even if a single patched byte is the only
        // difference.
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, c.expected);
    }
}

// An export of five teams, whose team order (LAA HOU ATL BOS NYY) is neither
// the order of their names nor that of team.csv, beside files that are not
// the export's.
class InspectFolders : public ::testing::Test {
   public:
    void SetUp() override {
        // The teams are listed in the reverse of the export's team order and get the IDs 1 to 5,
        // so NYY has player 1 and LAA player 5. Output that follows the input order would come out
        // reversed, and the roster IDs show which team a line belongs to.
        const char* teams[] = {"NYY", "BOS", "ATL", "HOU", "LAA"};
        std::string players;
        std::string lines;
        for (int i = 0; i < 5; ++i) {
            std::string id = std::to_string(i + 1);
            players += SmallPlayer({{0, "Last" + id}, {1, "First"}, {4, id}, {5, teams[i]}});
            lines += SmallTeam(teams[i], {i + 1});
        }
        WriteFile(export_ / "player.csv", players);
        WriteFile(export_ / "team.csv", lines);
        ASSERT_EQ(RunExporter(export_.path()).exit_code, 0);
        // The content is a valid team file under a name that is not one of the export's teams. If
        // a folder were taken as every .DAT file in it, this one would be read without an error
        // and add a line, which the comparisons with the named files would catch.
        WriteFile(export_ / "XYZ.DAT", ReadFile(export_ / "LAA.DAT"));
        WriteFile(export_ / "notes.txt", "not data\n");
    }

    // The arguments with each of these names joined to the folder.
    static std::vector<std::string> Named(std::vector<std::string> args, const std::string& folder,
                                          const std::vector<std::string>& names) {
        // The names are joined with a single slash and appended to what args already holds. Calls
        // can therefore be nested, as in the case that gives the same folder twice.
        for (const std::string& name : names) {
            args.push_back(folder + "/" + name);
        }
        return args;
    }

    // Holds the input files, the export made from them and the two extra files. The tests only
    // read it after SetUp.
    ScratchFolder export_;
    // Stays empty and serves as the working directory for runs that name the export by its path,
    // so a file wrongly looked up in the current folder would not be found.
    ScratchFolder elsewhere_;
};

TEST_F(InspectFolders, AFolderGivesTheBytesOfItsFilesNamedInTeamOrder) {
    // This is the order that a folder is expected to stand for. It differs from alphabetical
    // order, where ATL would come first, and from the order of team.csv, where NYY does.
    const std::vector<std::string> teams = {"LAA.DAT", "HOU.DAT", "ATL.DAT", "BOS.DAT", "NYY.DAT"};
    std::vector<std::string> all = {"tarnwickplyr.dat"};
    all.insert(all.end(), teams.begin(), teams.end());
    const std::string& path = export_.path();
    // Each case runs the inspector twice, once with the folder and once with its files spelled
    // out, and the two runs have to agree. The expected exit code is stated as well: it is 1 where
    // a team file is given more than once, even though the lines are still printed.
    struct Case {
        const char* what;
        std::vector<std::string> folder_args;
        std::vector<std::string> named_args;
        bool in_export;  // run in the export folder, else elsewhere
        int exit_code;
    };
    const Case cases[] = {
        {"team, the current folder",
         {"team", "--header", "."},
         Named({"team", "--header"}, ".", teams),
         true,
         0},
        {"team, a path", {"team", path}, Named({"team"}, path, teams), false, 0},
        {"team, a path ending in a separator",
         {"team", path + "/"},
         Named({"team"}, path, teams),
         false,
         0},
        {"team, a folder beside a file",
         {"team", "HOU.DAT", "."},
         Named({"team", "HOU.DAT"}, ".", teams),
         true,
         1},
        {"team, a folder twice",
         {"team", ".", "."},
         Named(Named({"team"}, ".", teams), ".", teams),
         true,
         1},
        {"show, the current folder", {"show", "."}, Named({"show"}, ".", all), true, 0},
        {"show, a path", {"show", path}, Named({"show"}, path, all), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& cwd = c.in_export ? path : elsewhere_.path();
        RunResult folder = RunInspector(c.folder_args, cwd);
        RunResult named = RunInspector(c.named_args, cwd);
        EXPECT_EQ(folder.exit_code, c.exit_code);
        EXPECT_EQ(folder.exit_code, named.exit_code);
        // The messages are compared as well as the output, so the file names have to be built in
        // the same way. A path that already ends in a separator must not lead to a doubled one.
        EXPECT_EQ(folder.out, named.out);
        EXPECT_EQ(folder.err, named.err);
        // Two runs that both print nothing would agree with each other, so the output is also
        // required not to be empty.
        EXPECT_NE(folder.out, "");
    }
    // The team lines read back to the same team files.
    RunResult teams_csv = RunInspector({"team", "."}, path);
    // The rosters run from 5 down to 1 because SetUp gave out the IDs in the reverse of the team
    // order.
    EXPECT_EQ(teams_csv.out, SmallTeam("LAA", {5}) + SmallTeam("HOU", {4}) + SmallTeam("ATL", {3}) +
                                 SmallTeam("BOS", {2}) + SmallTeam("NYY", {1}));
}

TEST_F(InspectFolders, AFolderWithoutTheFilesItStandsForIsAnError) {
    ScratchFolder empty;
    ScratchFolder players_only;
    // This folder has the player file and team data under names that do not belong to the export.
    // It is an error for team, which finds nothing to read, but not for show, which still has the
    // player file.
    WriteFile(players_only / "tarnwickplyr.dat", ReadFile(export_ / "tarnwickplyr.dat"));
    // XYZ.DAT is a good team file by its content, so the refusal below has to come from its name.
    WriteFile(players_only / "XYZ.DAT", ReadFile(export_ / "LAA.DAT"));
#ifndef _WIN32
    // Names in another case are not the exporter's (on Windows they would
    // be the same file).
    WriteFile(players_only / "laa.dat", ReadFile(export_ / "LAA.DAT"));
    WriteFile(players_only / "Hou.DAT", ReadFile(export_ / "HOU.DAT"));
#endif
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {"team, an empty folder",
         {"team", empty.path()},
         empty.path() + ": no team data file in this folder\n"},
        {"team, a folder with only the player file",
         {"team", "--header", players_only.path()},
         players_only.path() + ": no team data file in this folder\n"},
        {"team, an empty folder after a file",
         {"team", export_ / "LAA.DAT", empty.path()},
         empty.path() + ": no team data file in this folder\n"},
        {"show, an empty folder",
         {"show", export_.path(), empty.path()},
         empty.path() + ": no data file in this folder\n"},
    };
    // The runs start in an unrelated empty folder, and the message has to repeat the path as it
    // was given. Two cases put something readable before the empty folder and still expect no
    // output, so a folder is refused before anything is printed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult result = RunInspector(c.args, elsewhere_.path());
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "tarnwick-inspect: " + c.message);
    }
    // show takes the player file alone.
    RunResult shown = RunInspector({"show", players_only.path()}, elsewhere_.path());
    // The same file named directly is the reference, so neither XYZ.DAT nor the names in another
    // case may add a table to the folder's output.
    RunResult named = RunInspector({"show", players_only / "tarnwickplyr.dat"}, elsewhere_.path());
    EXPECT_EQ(shown.exit_code, 0);
    EXPECT_EQ(shown.err, "");
    EXPECT_EQ(shown.out, named.out);
    EXPECT_NE(shown.out, "");
}

// Gives the whole of stderr for a usage error, including the hint at the end. The tests compare it
// in full, so an extra line or a second message would fail them.
std::string UsageMessage(const std::string& message) {
    return "tarnwick-inspect: " + message +
           "\nTry 'tarnwick-inspect --help' for more information.\n";
}

TEST(InspectUsage, ErrorsExitWithTwo) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // With this many operands the inspector is expected to refuse the command line as a whole. The
    // message is about the number of arguments and not about the first file x, which does not
    // exist.
    const std::vector<std::string> too_many(4096, "x");
    std::vector<std::string> too_many_args = {"team"};
    too_many_args.insert(too_many_args.end(), too_many.begin(), too_many.end());
    const Case cases[] = {
        {{}, "missing command"},
        {{"--header"}, "missing command"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"help", "frobnicate"}, "unknown command 'frobnicate'"},
        {{"help", "team", "show"}, "help takes at most one command"},
        {{"players"}, "players takes one player data file"},
        {{"players", "a.dat", "b.dat"}, "players takes one player data file"},
        {{"team"}, "team takes one or more team data files"},
        {{"show"}, "show takes one or more data files"},
        {{"diff", "old"}, "diff takes two export folders"},
        {{"diff", "old", "new", "newer"}, "diff takes two export folders"},
        {{"normalize", "in.csv"}, "normalize takes an input and an output file"},
        {{"check", "a", "b"}, "check takes at most one league folder"},
        {{"build", "a", "b"}, "build takes at most one league folder"},
        {{"players", "-x", "a.dat"}, "unknown option '-x'"},
        {{"players", "--header=1", "a.dat"}, "unknown option '--header=1'"},
        {{"edit", "--portal"}, "unknown option '--portal'"},
        {too_many_args, "too many arguments"},
        {{"edit", "a", "b"}, "edit takes at most one league folder"},
        {{"edit", "--port", "http"}, "'http' is not a port: give a number from 0 to 65535"},
        {{"edit", "--port=65536"}, "'65536' is not a port: give a number from 0 to 65535"},
        {{"edit", "--port=-1"}, "'-1' is not a port: give a number from 0 to 65535"},
        {{"edit", "--port"}, "--port needs a number"},
        {{"build", "--delimiter"}, "--delimiter needs a character"},
        {{"build", "--delimiter=ab"},
         "'ab' is not a delimiter: give one character or comma, semicolon, tab"},
        {{"build", "--delimiter", "\""},
         "'\"' is not a delimiter: give one character or comma, semicolon, tab"},
        {{"check", "--encoding"}, "--encoding needs a character set"},
        {{"check", "--port", "8080"}, "--port goes with edit only"},
        {{"build", "--no-browser"}, "--no-browser goes with edit only"},
        // An option that goes with no command given is told before the
        // command is found unknown.
        {{"frobnicate", "--force"}, "--force goes with build and workbook only"},
    };
    // The folder is empty, so names such as a.dat in the cases stand for no file. Usage errors
    // must be found before a file is opened, or these runs would end with exit code 1 and a
    // message that the file cannot be opened.
    ScratchFolder dir;
    for (const Case& c : cases) {
        RunResult result = RunInspector(c.args, dir.path());
        // Exit code 2 is kept for a wrong command line. Files that cannot be read and differences
        // found by diff give 1, so a script can tell a mistyped call from a result.
        EXPECT_EQ(result.exit_code, 2) << c.message;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, UsageMessage(c.message));
    }
    // After -- an argument is an operand even if it starts with a dash. The run therefore fails
    // with 1 because there is no file named -x, and not with 2 for an unknown option.
    RunResult dashed = RunInspector({"players", "--", "-x"}, dir.path());
    EXPECT_EQ(dashed.exit_code, 1);
    EXPECT_EQ(dashed.err, "tarnwick-inspect: -x: cannot open: No such file or directory\n");

    RunResult version = RunInspector({"--version"}, dir.path());
    EXPECT_EQ(version.exit_code, 0);
    // TARNWICK_VERSION is joined to the texts around it by the compiler, so the macro has to be a
    // string literal.
    EXPECT_EQ(version.out, "tarnwick-inspect " TARNWICK_VERSION "\n");
}

// What each command takes: its operands as its usage shows them, operands
// that it refuses, and the options that go with it, in the helps' order.
struct CommandForm {
    const char* name;
    const char* operands;
    // Empty where giving no operand at all is already refused, as for players. Otherwise there is
    // one too few, like the single "a" for diff, or one too many, like "a", "b" and "1" for
    // restore.
    std::vector<std::string> wrong_operands;
    // The end of the usage message, after the command's name and the word takes.
    const char* takes;
    // Written exactly as the help lists them, with the short form and the name of the value. The
    // tests compare whole entries, so the order and the spelling both count. The entry for help
    // itself is left out here and added by the test.
    std::vector<std::string> options;
};

// The table is built on the first call and shared by the two tests that walk through it. A new
// command or option has to be entered here for its help and its refusals to be checked.
const std::vector<CommandForm>& CommandForms() {
    static const std::vector<CommandForm> forms = {
        {"players", "FILE", {}, "one player data file", {"--header", "--encoding NAME"}},
        {"team", "FILE...", {}, "one or more team data files", {"--header", "--encoding NAME"}},
        {"show", "FILE...", {}, "one or more data files", {}},
        {"diff", "OLD NEW", {"a"}, "two export folders", {"--encoding NAME"}},
        {"check", "[DIR]", {"a", "b"}, "at most one league folder", {"--encoding NAME"}},
        {"normalize",
         "IN OUT",
         {"a"},
         "an input and an output file",
         {"--encoding NAME", "--delimiter C"}},
        {"build",
         "[DIR]",
         {"a", "b"},
         "at most one league folder",
         {"--encoding NAME", "--delimiter C", "--force", "--prune", "--changes", "--dry-run",
          "--keep-history N"}},
        {"edit",
         "[DIR]",
         {"a", "b"},
         "at most one league folder",
         {"--encoding NAME", "--port N", "--no-browser", "--keep-history N"}},
        {"history", "[DIR]", {"a", "b"}, "at most one league folder", {}},
        {"restore",
         "[DIR] N",
         {"a", "b", "1"},
         "a set number, after at most one league folder",
         {"--keep-history N"}},
        {"workbook",
         "[DIR]",
         {"a", "b"},
         "at most one league folder",
         {"--encoding NAME", "--force", "-o, --output FILE"}},
        {"help", "[COMMAND]", {"a", "b"}, "at most one command", {}},
    };
    return forms;
}

// The option entries of a help's "Options:" block, up to the first run of
// two spaces on each line.
std::vector<std::string> HelpOptions(const std::string& help) {
    std::vector<std::string> options;
    size_t at = help.find("\nOptions:\n");
    // A help without the block gives an empty list. This fails the comparison in the caller, which
    // expects at least the entry for -h.
    if (at == std::string::npos) {
        return options;
    }
    // The text searched for is 10 characters long with its two line breaks, so at + 10 is the
    // start of the first option line.
    for (const std::string& line : SplitLines(help.substr(at + 10))) {
        if (line.empty()) {
            break;
        }
        if (line.rfind("  -", 0) == 0) {
            // The entry starts after the two spaces of the indent and ends before the next run of
            // two. The single spaces in "-o, --output FILE" thus stay part of it. If a line has no
            // such run, find gives npos and substr takes the rest of the line.
            options.push_back(line.substr(2, line.find("  ", 2) - 2));
        }
    }
    return options;
}

TEST(InspectUsage, EachCommandHasItsHelp) {
    ScratchFolder dir;
    RunResult general = RunInspector({"--help"}, dir.path());
    ASSERT_EQ(general.exit_code, 0);
    // Only the first line is checked here. The whole general help then serves as the reference for
    // the other ways of asking for it.
    EXPECT_EQ(general.out.rfind("Usage: tarnwick-inspect COMMAND ARGUMENT...\n", 0), 0u);
    // Before a command's word --help is the general help, and so is help alone.
    EXPECT_EQ(RunInspector({"help"}, dir.path()).out, general.out);
    EXPECT_EQ(RunInspector({"--help", "team"}, dir.path()).out, general.out);
    // Asking for help wins over the unknown command: the general help is printed where the word
    // alone would be a usage error.
    EXPECT_EQ(RunInspector({"frobnicate", "--help"}, dir.path()).out, general.out);
    for (const CommandForm& form : CommandForms()) {
        SCOPED_TRACE(form.name);
        RunResult help = RunInspector({form.name, "--help"}, dir.path());
        EXPECT_EQ(help.exit_code, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.out.rfind(std::string("Usage: tarnwick-inspect ") + form.name +
                                     " [OPTION]... " + form.operands + "\n",
                                 0),
                  0u);
        std::vector<std::string> options = form.options;
        // The help option is expected last in each list, after the command's own options, and also
        // for commands that have no others.
        options.push_back("-h, --help");
        EXPECT_EQ(HelpOptions(help.out), options);
        // The command's line of the general help is its usage's.
        EXPECT_NE(general.out.find(std::string("\n  ") + form.name + " " + form.operands + "  "),
                  std::string::npos);
        // help COMMAND and -h print the same.
        EXPECT_EQ(RunInspector({"help", form.name}, dir.path()).out, help.out);
        EXPECT_EQ(RunInspector({form.name, "-h"}, dir.path()).out, help.out);
    }
}

TEST(InspectUsage, EachOptionGoesWithTheCommandsWhoseHelpListsIt) {
    // Each option given to each command with operands it refuses: the
    // options it takes get as far as the operands' message, the others are
    // refused by name.
    struct Option {
        // args is what goes on the command line, entry is the option as the helps spell it and
        // goes_with the list of commands in the refusal. The options that need a value are given a
        // valid one, so a complaint about the value cannot get in before the message that is
        // tested.
        std::vector<std::string> args;
        std::string entry;
        std::string goes_with;
    };
    // Both spellings of the output option share one entry, because the message is expected to use
    // the long name whichever was typed.
    const Option options[] = {
        {{"--header"}, "--header", "players and team"},
        {{"--encoding", "latin1"},
         "--encoding NAME",
         "players, team, diff, normalize, check, build, edit and workbook"},
        {{"--delimiter=;"}, "--delimiter C", "normalize and build"},
        {{"--force"}, "--force", "build and workbook"},
        {{"-o", "a.xlsx"}, "-o, --output FILE", "workbook"},
        {{"--output=a.xlsx"}, "-o, --output FILE", "workbook"},
        {{"--prune"}, "--prune", "build"},
        {{"--changes"}, "--changes", "build"},
        {{"--dry-run"}, "--dry-run", "build"},
        {{"--port", "0"}, "--port N", "edit"},
        {{"--no-browser"}, "--no-browser", "edit"},
    };
    ScratchFolder dir;
    for (const CommandForm& form : CommandForms()) {
        for (const Option& option : options) {
            SCOPED_TRACE(std::string(form.name) + " " + option.entry);
            std::vector<std::string> args = {form.name};
            // The option stands before the operands and the operands are wrong for the command. No
            // combination can therefore start real work, such as a build or the edit server, and a
            // command line with two mistakes shows which is reported first.
            args.insert(args.end(), option.args.begin(), option.args.end());
            args.insert(args.end(), form.wrong_operands.begin(), form.wrong_operands.end());
            // The entry has to equal one in the command's table as a whole, so a different
            // spelling in the two tables would count as an option that the command does not take.
            bool takes = std::find(form.options.begin(), form.options.end(), option.entry) !=
                         form.options.end();
            RunResult result = RunInspector(args, dir.path());
            // Both outcomes are usage errors with the same exit code, so only the message below
            // tells whether the option was accepted.
            EXPECT_EQ(result.exit_code, 2);
            // The long name, as the messages say it.
            std::string name = option.entry.substr(option.entry.rfind("--"));
            // Cuts off the name of the value. For "-o, --output FILE" the line above leaves
            // "--output FILE" and this one "--output". An entry without a value has no space, so
            // find gives npos and the name stays whole.
            name = name.substr(0, name.find(' '));
            // If the command takes the option, the complaint has to be about its operands. If not,
            // it has to name the option and the commands it goes with, although the operands are
            // wrong too, so options are checked before operands.
            EXPECT_EQ(result.err,
                      UsageMessage(takes ? std::string(form.name) + " takes " + form.takes
                                         : name + " goes with " + option.goes_with + " only"));
        }
    }
}

}  // namespace
}  // namespace tarnwick::inspect
