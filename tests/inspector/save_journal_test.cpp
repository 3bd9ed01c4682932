// A save of the editor cut off, staged in the test process with the save's
// own pieces (the pair written to temporary files, the journal, some of the
// moves), then opened as a user would open it next: the editor's load in
// the test process and the built tool's build in a copy of the folder.
// Each must find the pair saved or the pair it had, whole, and no file the
// save left behind.  Runs on both systems (under wine for Windows).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "editor/edit_league.h"
#include "files.h"
#include "platform.h"
#include "sheet/save_journal.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

// The sample league and the pair a save would write for it.
struct Pairs {
    std::string old_players, old_teams;  // the sample, as the folder holds it
    std::string new_players, new_teams;  // the saved pair: a cell of each changed
};

// In the current folder, which holds the sample.
Pairs MakePairs() {
    Pairs p = {SamplePlayers(), SampleTeams(), {}, {}};
    inspect::League league;
    std::string error;
    EXPECT_TRUE(inspect::LoadLeague(league, nullptr, &error)) << error;
    league.players[0][0] = "Brindgale";
    league.teams[0][3] = "Ardenmoor Yard";
    p.new_players = inspect::StrictText(league.players);
    p.new_teams = inspect::StrictText(league.teams);
    return p;
}

// How the staged save is cut off.
struct CutCase {
    const char* name;   // the test's name
    int moved;          // files put in place before the cut: none, player.csv, both
    long journal_cut;   // >0: cut while written, that many bytes in its temporary file;
                        // <0: that many bytes taken off its end once in place; 0: whole
    bool team_changed;  // team.csv written by another hand after the cut
    bool completed;     // the next open finds the saved pair
    const char* note;   // the line the next open says; "" for none
    bool left_alone;    // the next open changes nothing and opens nothing
};

void PrintTo(const CutCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr const char* kCompleted =
    "tarnwick-inspect: an interrupted save was completed: the folder holds the pair it saved\n";
constexpr const char* kLeftAlone =
    "tarnwick-inspect: .tarnwick-save-journal cannot be read as the journal of a save, so an "
    "interrupted save is neither completed nor rolled back and the folder is left as it is: see "
    "that player.csv and team.csv (or the .bak pair) are the pair you want, then remove "
    ".tarnwick-save-journal\n";
constexpr const char* kChangedTeamCsv =
    "tarnwick-inspect: an interrupted save was not completed: team.csv was changed after it; "
    "the folder is left as it is\n";

// team.csv as another hand wrote it: neither the pair's old form nor its new.
std::string ChangedTeams(const Pairs& p) {
    std::string teams = p.old_teams;
    return teams.replace(teams.find("Ardenmoor Field"), 15, "Ardenmoor Green");
}

// The save's steps up to the cut, in the current folder.
void StageCut(const CutCase& c, const Pairs& p) {
    OutputFile files[2];
    const std::string* bytes[2] = {&p.new_players, &p.new_teams};
    const char* names[2] = {"player.csv", "team.csv"};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(OpenOutputFile(files[i], names[i]));
        ASSERT_TRUE(WriteOutputFile(files[i], bytes[i]->data(), bytes[i]->size()));
        ASSERT_TRUE(FinishOutputFile(files[i]));
    }
    inspect::JournalEntry entries[2] = {{&files[0], p.new_players, &p.old_players},
                                        {&files[1], p.new_teams, &p.old_teams}};
    ASSERT_TRUE(inspect::WriteSaveJournal(nullptr, entries));
    int failed = 0;
    if (c.moved > 0) {
        ASSERT_TRUE(PlaceOutputFiles(files, c.moved, &failed));
    }
    if (c.journal_cut != 0) {
        std::string journal = ReadFile(inspect::kSaveJournalName);
        auto left = static_cast<size_t>(
            c.journal_cut > 0 ? c.journal_cut : static_cast<long>(journal.size()) + c.journal_cut);
        ASSERT_LT(left, journal.size());
        if (c.journal_cut > 0) {
            ASSERT_TRUE(std::filesystem::remove(inspect::kSaveJournalName));
        }
        const char* name = c.journal_cut > 0 ? "..tarnwick-save-journal.tarnwick-Ab3dE9"
                                             : inspect::kSaveJournalName;
        ASSERT_TRUE(WriteFile(name, journal.substr(0, left)));
    }
    if (c.team_changed) {
        ASSERT_TRUE(WriteFile("team.csv", ChangedTeams(p)));
    }
}

// The folder holds the pair expected and nothing a save leaves, or (when
// the journal is left alone) exactly what was staged.
void ExpectOpened(const CutCase& c, const Pairs& p, const std::string& dir,
                  const std::vector<std::string>& staged) {
    std::string players = c.completed || c.moved > 0 ? p.new_players : p.old_players;
    std::string teams = c.team_changed ? ChangedTeams(p) : c.completed ? p.new_teams : p.old_teams;
    EXPECT_EQ(ReadFile(dir + "/player.csv"), players);
    EXPECT_EQ(ReadFile(dir + "/team.csv"), teams);
    if (c.left_alone) {
        EXPECT_EQ(ListFolder(dir), staged);
        return;
    }
    for (const std::string& name : ListFolder(dir)) {
        EXPECT_NE(name[0], '.') << name << " left in " << dir;
    }
}

class CutSave : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutSave, NextOpenHasOnePairWhole) {
    const CutCase& c = GetParam();
    ScratchDir dir;
    ASSERT_TRUE(WriteFile("player.csv", SamplePlayers()));
    ASSERT_TRUE(WriteFile("team.csv", SampleTeams()));
    Pairs p = MakePairs();
    StageCut(c, p);
    std::vector<std::string> staged = ListFolder(dir.path());
    ScratchFolder copy;
    CopyFiles(dir.path(), copy.path());

    ScratchFolder checked;
    CopyFiles(dir.path(), checked.path());

    for (const char* command : {"build", "check"}) {
        SCOPED_TRACE(command);
        const std::string& folder = command[0] == 'b' ? copy.path() : checked.path();
        RunResult run = RunInspector({command}, folder);
        EXPECT_EQ(run.err.substr(0, std::string(c.note).size()), c.note);
        if (c.left_alone && command[0] == 'b') {
            EXPECT_EQ(run.exit_code, 1);
            EXPECT_EQ(run.err, c.note);
        }
        if (command[0] == 'c' && c.journal_cut > 0) {
            // No journal: check, which writes nothing, leaves the leftovers.
            EXPECT_EQ(ListFolder(folder), staged);
            continue;
        }
        ExpectOpened(c, p, folder, staged);
    }

    inspect::League league;
    std::string error;
    if (c.left_alone) {
        EXPECT_FALSE(inspect::LoadLeague(league, nullptr, &error));
        EXPECT_EQ("tarnwick-inspect: " + error + "\n", c.note);
        ExpectOpened(c, p, dir.path(), staged);
        return;
    }
    ASSERT_TRUE(inspect::LoadLeague(league, nullptr, &error)) << error;
    ExpectOpened(c, p, dir.path(), staged);
    if (!c.team_changed) {
        EXPECT_EQ(inspect::StrictText(league.players),
                  c.completed || c.moved > 0 ? p.new_players : p.old_players);
    }
}

// A completion that cannot put a file in place (here a folder has taken
// team.csv's name) fails the load and keeps what it needs to try again.
TEST(InspectSaveJournal, ACompletionThatFailsIsTriedAgainAtTheNextOpen) {
    ScratchDir dir;
    ASSERT_TRUE(WriteFile("player.csv", SamplePlayers()));
    ASSERT_TRUE(WriteFile("team.csv", SampleTeams()));
    Pairs p = MakePairs();
    StageCut(CutCase{"", 1, 0, false, true, "", false}, p);
    ASSERT_TRUE(std::filesystem::remove("team.csv"));
    ASSERT_TRUE(std::filesystem::create_directory("team.csv"));
    std::vector<std::string> staged = ListFolder(dir.path());

    inspect::League league;
    std::string error;
    EXPECT_FALSE(inspect::LoadLeague(league, nullptr, &error));
    EXPECT_EQ(error.substr(0, 60), "an interrupted save cannot be completed: cannot write team.c");
    EXPECT_EQ(ListFolder(dir.path()), staged);

    ASSERT_TRUE(std::filesystem::remove("team.csv"));
    ASSERT_TRUE(WriteFile("team.csv", SampleTeams()));
    ASSERT_TRUE(inspect::LoadLeague(league, nullptr, &error)) << error;
    ExpectOpened(CutCase{"", 1, 0, false, true, "", false}, p, dir.path(), staged);
}

#ifndef _WIN32
// A .bak that is no regular file ("no backups": a link to the null device)
// is written in place and moves nothing; a save cut off after player.csv
// was moved is completed all the same, never taken for one cut before it.
TEST(InspectSaveJournal, ASaveWithABakWrittenInPlaceIsCompleted) {
    ScratchDir dir;
    ASSERT_TRUE(WriteFile("player.csv", SamplePlayers()));
    ASSERT_TRUE(WriteFile("team.csv", SampleTeams()));
    std::filesystem::create_symlink("/dev/null", "player.csv.bak");
    Pairs p = MakePairs();
    OutputFile files[4];
    const char* names[4] = {"player.csv.bak", "team.csv.bak", "player.csv", "team.csv"};
    const std::string* bytes[4] = {&p.old_players, &p.old_teams, &p.new_players, &p.new_teams};
    inspect::JournalEntry entries[4];
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(OpenOutputFile(files[i], names[i]));
        ASSERT_TRUE(WriteOutputFile(files[i], bytes[i]->data(), bytes[i]->size()));
        ASSERT_TRUE(FinishOutputFile(files[i]));
        entries[i] = {&files[i], *bytes[i], i < 2 ? nullptr : bytes[i - 2]};
    }
    ASSERT_TRUE(files[0].in_place);
    ASSERT_TRUE(inspect::WriteSaveJournal(nullptr, entries));
    int failed = 0;
    ASSERT_TRUE(PlaceOutputFiles(files, 3, &failed));
    ScratchFolder copy;
    CopyFiles(dir.path(), copy.path());

    RunResult built = RunInspector({"build"}, copy.path());
    EXPECT_EQ(built.err.substr(0, std::strlen(kCompleted)), kCompleted);
    EXPECT_EQ(ReadFile(copy / "team.csv"), p.new_teams);
    inspect::League league;
    std::string error;
    ASSERT_TRUE(inspect::LoadLeague(league, nullptr, &error)) << error;
    EXPECT_EQ(ReadFile("player.csv"), p.new_players);
    EXPECT_EQ(ReadFile("team.csv"), p.new_teams);
    EXPECT_EQ(ReadFile("team.csv.bak"), p.old_teams);
    EXPECT_EQ(ReadLink("player.csv.bak"), "/dev/null");
    EXPECT_FALSE(Exists(inspect::kSaveJournalName));
}
#endif

INSTANTIATE_TEST_SUITE_P(
    InspectSaveJournal, CutSave,
    ::testing::Values(
        CutCase{"BeforeAnyMove", 0, 0, false, true, kCompleted, false},
        CutCase{"BetweenTheMoves", 1, 0, false, true, kCompleted, false},
        CutCase{"BeforeTheJournalIsRemoved", 2, 0, false, true, kCompleted, false},
        CutCase{"WhileTheJournalIsWritten", 0, 40, false, false, "", false},
        CutCase{"AJournalDamagedBeforeAnyMove", 0, -1, false, false, kLeftAlone, true},
        CutCase{"AJournalDamagedBetweenTheMoves", 1, -1, false, false, kLeftAlone, true},
        CutCase{"AndTeamCsvChangedSince", 1, 0, true, false, kChangedTeamCsv, false}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tarnwick::test
