// Journals of the editor's save planted in a league folder, by another user
// of a shared folder or by a hand edit: each is opened by the built build,
// the editor (its load) and check, each in a folder of its own.  None may
// read, replace or remove a file outside the save's own set, leave a mixed
// pair it did not find, or wait on a FIFO; a journal that is not one this
// user's save wrote whole is left alone with the files it names, and said in
// one line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "editor_runs.h"
#include "files.h"
#include "lines.h"
#include "test_platform.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

constexpr const char* kJournal = ".tarnwick-save-journal";
constexpr const char* kPlayerTemp = ".player.csv.tarnwick-AAAAAA";
constexpr const char* kTeamTemp = ".team.csv.tarnwick-AAAAAA";
constexpr const char* kVictimBytes = "notes that are no one's league\n";

constexpr const char* kLeftAlone =
    "tarnwick-inspect: .tarnwick-save-journal cannot be read as the journal of a save, so an "
    "interrupted save is neither completed nor rolled back and the folder is left as it is: see "
    "that player.csv and team.csv (or the .bak pair) are the pair you want, then remove "
    ".tarnwick-save-journal\n";
constexpr const char* kRolledBack =
    "tarnwick-inspect: an interrupted save was rolled back: the folder holds the pair it had\n";

// A file's size and digest as a journal gives them.
std::string DigestField(const std::string& bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (char c : bytes) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    }
    char field[48];
    std::snprintf(field, sizeof field, "%zu %016" PRIx64, bytes.size(), hash);
    return field;
}

// One line of a journal; old is "- -" or a DigestField.
std::string Line(const std::string& name, const std::string& temp, const std::string& bytes,
                 const std::string& old) {
    return std::to_string(name.size()) + " " + name + " " + std::to_string(temp.size()) + " " +
           temp + " " + DigestField(bytes) + " " + old + "\n";
}

// A journal of the lines, whole: header and the end line's digest.
std::string Journal(const std::string& lines) {
    std::string text = "tarnwick-inspect save journal 1\n" + lines;
    std::string digest = DigestField(text);
    return text + "end " + digest.substr(digest.find(' ') + 1) + "\n";
}

// A folder being staged: the league, a folder beside it with a file no save
// has any business with, and the writing ends of FIFOs the test holds open.
struct Stage {
    std::string league;      // the league folder
    std::string victim;      // the file outside it, by its full path
    std::vector<int>* held;  // FIFOs held open for writing, so that a read would wait
};

std::string PlantedPlayers() {
    return SampleTeams();  // any bytes that are no league's player.csv
}

// A valid line for player.csv, its temporary file holding PlantedPlayers().
std::string PlayerLine(const std::string& temp = kPlayerTemp) {
    return Line("player.csv", temp, PlantedPlayers(), DigestField(SamplePlayers()));
}

void MakeFifo(const Stage& s, const std::string& path) {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    s.held->push_back(fd);
}

void GiveToNobody(const std::string& path) {
    ASSERT_EQ(chown(path.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
}

struct PlantCase {
    const char* name;                         // the test's name
    bool as_root;                             // needs root, to give a file to another user
    bool whole;                               // the journal reads whole: it is dropped
    std::function<void(const Stage&)> plant;  // plants the journal and its files
};

void PrintTo(const PlantCase& c, std::ostream* out) {
    *out << c.name;
}

const PlantCase kCases[] = {
    {"ATempByItsFullPath", false, false,
     [](const Stage& s) {
         ASSERT_TRUE(WriteFile(s.league + "/" + kJournal,
                               Journal(Line("player.csv", s.victim, kVictimBytes, "- -"))));
     }},
    {"ATempInTheFolderAbove", false, false,
     [](const Stage& s) {
         ASSERT_TRUE(WriteFile(s.league + "/" + kJournal,
                               Journal(Line("player.csv", "../outside/.notes", kVictimBytes,
                                            DigestField(SamplePlayers())))));
     }},
    {"ATempOfAnotherName", false, false,
     [](const Stage& s) {
         ASSERT_TRUE(WriteFile(s.league + "/" + kTeamTemp, PlantedPlayers()));
         ASSERT_TRUE(WriteFile(s.league + "/" + kJournal, Journal(PlayerLine(kTeamTemp))));
     }},
    {"ATempThatIsALink", false, true,
     [](const Stage& s) {
         std::filesystem::create_symlink(s.victim, s.league + "/" + kPlayerTemp);
         ASSERT_TRUE(WriteFile(
             s.league + "/" + kJournal,
             Journal(Line("player.csv", kPlayerTemp, kVictimBytes, DigestField(SamplePlayers())))));
     }},
    {"ATempThatIsAFifo", false, true,
     [](const Stage& s) {
         MakeFifo(s, s.league + "/" + kPlayerTemp);
         ASSERT_TRUE(WriteFile(s.league + "/" + kJournal, Journal(PlayerLine())));
     }},
    {"ATempOfAnotherUser", true, true,
     [](const Stage& s) {
         ASSERT_TRUE(WriteFile(s.league + "/" + kPlayerTemp, PlantedPlayers()));
         GiveToNobody(s.league + "/" + kPlayerTemp);
         ASSERT_TRUE(WriteFile(s.league + "/" + kJournal, Journal(PlayerLine())));
     }},
    {"AJournalThatIsALink", false, false,
     [](const Stage& s) {
         ASSERT_TRUE(WriteFile(s.league + "/" + kPlayerTemp, PlantedPlayers()));
         std::string elsewhere = s.victim + ".journal";
         ASSERT_TRUE(WriteFile(elsewhere, Journal(PlayerLine())));
         std::filesystem::create_symlink(elsewhere, s.league + "/" + kJournal);
     }},
    {"AJournalThatIsAFifo", false, false,
     [](const Stage& s) { MakeFifo(s, s.league + "/" + kJournal); }},
    {"AJournalOfAnotherUser", true, false,
     [](const Stage& s) {
         ASSERT_TRUE(WriteFile(s.league + "/" + kPlayerTemp, PlantedPlayers()));
         ASSERT_TRUE(WriteFile(s.league + "/" + kJournal, Journal(PlayerLine())));
         GiveToNobody(s.league + "/" + kJournal);
     }},
    {"AnyOldBytesForPlayerCsv", false, false,
     [](const Stage& s) {
         ASSERT_TRUE(WriteFile(s.league + "/" + kPlayerTemp, PlantedPlayers()));
         ASSERT_TRUE(WriteFile(s.league + "/" + kJournal,
                               Journal(Line("player.csv", kPlayerTemp, PlantedPlayers(), "- -"))));
     }},
    {"AnEntryGivenTwice", false, false,
     [](const Stage& s) {
         ASSERT_TRUE(WriteFile(s.league + "/" + kPlayerTemp, PlantedPlayers()));
         ASSERT_TRUE(WriteFile(s.league + "/" + kJournal, Journal(PlayerLine() + PlayerLine())));
     }},
    // As an earlier save wrote a .bak written in place, cut off after
    // player.csv was moved: the folder holds a mixed pair, and team.csv's
    // temporary file is what completes it.
    {"ABakInPlaceWithNoTemp", false, false,
     [](const Stage& s) {
         std::string new_teams = SampleTeams() + "\n";
         ASSERT_TRUE(WriteFile(s.league + "/" + kTeamTemp, new_teams));
         ASSERT_TRUE(WriteFile(s.league + "/player.csv", PlantedPlayers()));
         std::filesystem::create_symlink("/dev/null", s.league + "/player.csv.bak");
         ASSERT_TRUE(WriteFile(
             s.league + "/" + kJournal,
             Journal("14 player.csv.bak 0  " + DigestField(SamplePlayers()) + " - -\n" +
                     PlayerLine() +
                     Line("team.csv", kTeamTemp, new_teams, DigestField(SampleTeams())))));
     }},
    {"AJournalThatDoesNotReadWhole", false, false,
     [](const Stage& s) {
         ASSERT_TRUE(WriteFile(s.league + "/" + kPlayerTemp, PlantedPlayers()));
         std::string journal = Journal(PlayerLine());
         journal[journal.size() - 2] ^= 1;
         ASSERT_TRUE(WriteFile(s.league + "/" + kJournal, journal));
     }},
};

// What a folder holds: each name with its bytes, or what it is when it is
// no regular file.
std::vector<std::string> Contents(const std::string& dir) {
    std::vector<std::string> contents;
    for (const std::string& name : ListFolder(dir)) {
        std::string path = dir + "/" + name;
        std::string what = IsSymlink(path)       ? "link to " + ReadLink(path)
                           : IsRegularFile(path) ? ReadFile(path)
                                                 : "not a file";
        contents.push_back(name + ": " + what);
    }
    return contents;
}

// Runs one open of the folder; fails the test (and lets go of the FIFOs, so
// that it ends) when it is still going after a while: a guard, not a timing.
template <typename Run>
auto Guarded(std::vector<int>& held, Run run) {
    auto running = std::async(std::launch::async, run);
    if (running.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "still running after 20 s: it waits on a FIFO";
        for (int fd : held) {
            close(fd);
        }
        held.clear();
    }
    return running.get();
}

class PlantedJournal : public ::testing::TestWithParam<PlantCase> {};

TEST_P(PlantedJournal, OpensTouchNothingOutsideTheSetAndNeverWait) {
    const PlantCase& c = GetParam();
    if (c.as_root && geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a file to another user";
    }
    ScratchFolder logs;
    for (const char* command : {"build", "edit", "check"}) {
        SCOPED_TRACE(command);
        ScratchFolder outer;
        std::string league = outer / "league";
        std::string outside = outer / "outside";
        ASSERT_TRUE(std::filesystem::create_directory(league));
        ASSERT_TRUE(std::filesystem::create_directory(outside));
        ASSERT_TRUE(WriteFile(league + "/player.csv", SamplePlayers()));
        ASSERT_TRUE(WriteFile(league + "/team.csv", SampleTeams()));
        ASSERT_TRUE(WriteFile(outside + "/.notes", kVictimBytes));
        std::vector<int> held;
        Stage stage = {league, outside + "/.notes", &held};
        c.plant(stage);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        std::vector<std::string> staged = Contents(league);
        std::vector<std::string> outside_staged = Contents(outside);

        std::string err;
        if (command[0] == 'e') {
            std::string err_path = logs / "edit.err";
            Guarded(held, [&] {
                Editor editor;
                if (StartEditor(league, {}, err_path, &editor)) {
                    QuitEditor(editor);
                }
                return WaitForEditor(editor);
            });
            err = ReadFile(err_path);
        } else {
            RunResult run = Guarded(held, [&] { return RunInspector({command}, league); });
            err = run.err;
            if (command[0] == 'b' && !c.whole) {
                EXPECT_EQ(run.exit_code, 1);
            }
        }
        for (int fd : held) {
            close(fd);
        }

        EXPECT_EQ(Contents(outside), outside_staged);
        std::string said = SplitLines(err).empty() ? "" : SplitLines(err)[0];
        if (c.whole) {
            // Nothing it names may be taken: nothing is there to complete.
            EXPECT_EQ(said, kRolledBack);
            staged.erase(std::find_if(staged.begin(), staged.end(), [](const std::string& e) {
                return e.rfind(std::string(kJournal) + ":", 0) == 0;
            }));
            std::vector<std::string> now = Contents(league);
            for (const std::string& entry : staged) {
                EXPECT_NE(std::find(now.begin(), now.end(), entry), now.end()) << entry;
            }
        } else {
            EXPECT_EQ(said, kLeftAlone);
            if (command[0] != 'c') {
                EXPECT_EQ(err, kLeftAlone);  // nothing else is read, written or said
            }
            EXPECT_EQ(Contents(league), staged);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SaveJournal, PlantedJournal, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PlantCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace tarnwick::test
