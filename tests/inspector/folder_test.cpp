// The commands on a league folder named by its path, from another current
// folder: they work in the league's folder alone and leave the current one
// as it was, still the process's current folder, with nothing made, read or
// removed there; and they say what they say run in the league's folder, the
// files named as the user knows them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "build/build.h"
#include "editor/edit_server.h"
#include "files.h"
#include "findings/check.h"
#include "platform.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr const char* kDataFiles[] = {"tarnwickplyr.dat", "LAA.DAT", "HOU.DAT", "NYY.DAT"};

// What a command working in the current folder would take for its own: a
// journal that does not read whole (which stops every command that reads
// it) and the leftover temporary files that build and the editor remove.
const std::vector<std::pair<std::string, std::string>> kBaits = {
    {".tarnwick-save-journal", "not a journal\n"},
    {".LAA.DAT.tarnwick-abc123", "a leftover data file"},
    {".player.csv.tarnwick-abc123", "a leftover save"},
    {".player.csv.strict.tarnwick-abc123", "a leftover spill"},
};

void PlantBaits(const std::string& dir) {
    for (const auto& [name, bytes] : kBaits) {
        ASSERT_TRUE(WriteFile(dir + "/" + name, bytes));
    }
}

// The sample league, with a leftover temporary file of its own that build
// removes.
void WriteLeague(const std::string& dir) {
    fs::create_directories(dir);
    ASSERT_TRUE(WriteFile(dir + "/player.csv", SamplePlayers()));
    ASSERT_TRUE(WriteFile(dir + "/team.csv", SampleTeams()));
    ASSERT_TRUE(WriteFile(dir + "/.HOU.DAT.tarnwick-xyz789", "left by a killed run"));
}

// check, build and the editor in this process, on a league named by a
// relative path: the process's current folder stays where it was.
TEST(InspectFolder, CommandsInTheProcessLeaveTheCurrentFolderAsItWas) {
    ScratchDir here;
    PlantBaits(here.path());
    const std::vector<std::string> planted = ListFolder(here.path());
    const fs::path current = fs::current_path();
    const std::string league = "league";
    WriteLeague(here / league);
    auto unchanged = [&](const char* after) {
        EXPECT_EQ(fs::current_path(), current) << after;
        std::vector<std::string> names = ListFolder(here.path());
        names.erase(std::find(names.begin(), names.end(), league));
        EXPECT_EQ(names, planted) << after;
    };

    inspect::RunCheck(league.c_str());
    std::fflush(stdout);
    unchanged("check");
    EXPECT_EQ(inspect::RunBuild(league.c_str(), '\0', false, false), 0);
    std::fflush(stdout);
    unchanged("build");
    EXPECT_FALSE(Exists(here / league + "/.HOU.DAT.tarnwick-xyz789"));

    // The data files the export replaces, for the build that it is compared with.
    ScratchFolder copy;
    for (const fs::directory_entry& entry : fs::directory_iterator(here / league)) {
        const std::string name = entry.path().filename().string();
        if (name == "tarnwickplyr.dat" || name.ends_with(".DAT")) {
            ASSERT_TRUE(WriteFile(copy / name, ReadFile(entry.path().string())));
        }
    }

    std::string error;
    auto server = inspect::StartEditServer(league.c_str(), 0, nullptr, &error);
    ASSERT_TRUE(server) << error;
    unchanged("the editor's start");
    std::thread serving([&] { inspect::ServeEditRequests(*server); });
    std::string address = inspect::EditServerAddress(*server);
    httplib::Client client("127.0.0.1", std::stoi(address.substr(address.rfind(':') + 1)));
    client.set_default_headers({{"X-Tarnwick-Token", address.substr(address.find("token=") + 6)}});
    for (int i = 0; i < 200 && !client.Get("/api/problems"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    httplib::Result edited =
        client.Put("/api/players/0", R"({"first_name": "Ulric"})", "application/json");
    httplib::Result saved = client.Post("/api/save", "", "application/json");
    httplib::Result exported = client.Post("/api/export", R"({"force": true})", "application/json");
    httplib::Result reloaded = client.Post("/api/reload", "", "application/json");
    inspect::StopEditServer(*server);
    serving.join();
    ASSERT_TRUE(edited && saved && exported && reloaded);
    EXPECT_EQ(saved->status, 200) << saved->body;
    EXPECT_EQ(reloaded->status, 200) << reloaded->body;
    ASSERT_EQ(exported->status, 200) << exported->body;
    unchanged("the editor's save and export");

    // The save and the export are the league folder's: the pair kept, the
    // data files the exporter writes from the pair saved, and the output
    // build prints for it in its own folder.
    EXPECT_EQ(ReadFile(here / league + "/player.csv.bak"), SamplePlayers());
    ASSERT_TRUE(WriteFile(copy / "player.csv", ReadFile(here / league + "/player.csv")));
    ASSERT_TRUE(WriteFile(copy / "team.csv", ReadFile(here / league + "/team.csv")));
    RunResult build = RunInspector({"build", "--force"}, copy.path());
    Json answer = Json::parse(exported->body, nullptr, false);
    EXPECT_EQ(answer["output"], build.out);
    EXPECT_EQ(answer["written"], true);
    for (const char* name : kDataFiles) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFile(here / league + "/" + name), ReadFile(copy / name));
    }
}

// The executables: a command on a league named by its path from another
// folder prints, returns and leaves in the league what it does run in the
// league's folder itself, and the other folder keeps what it holds.  That
// folder is locked by the test meanwhile, so a command that took its lock
// instead of the league's would wait there.
TEST(InspectFolder, ACommandOnAFolderNamedIsTheCommandRunInIt) {
    // HOU's text_a holds a comma and a player's name a character that
    // windows-1252 lacks: findings at lines of both files.
    std::string teams = SampleTeams();
    const std::string hou = "\"HOU\",\"Brackwater\"";
    teams.replace(teams.find(hou), hou.size(), "\"HOU\",\"Brack,water\"");
    std::string players = SamplePlayers();
    players.replace(players.find("Ulel"), 4,
                    "U\xC4\x80"
                    "el");
    const std::vector<std::vector<std::string>> commands = {
        {"check"},
        {"check", "--encoding", "windows-1252"},
        {"build"},
        {"build", "--force"},
        {"build", "--force", "--encoding", "windows-1252"},
    };
    for (const std::vector<std::string>& command : commands) {
        std::string name;
        for (const std::string& word : command) {
            name += word + " ";
        }
        SCOPED_TRACE(name);
        ScratchFolder in_place;
        ScratchFolder named;
        ScratchFolder elsewhere;
        for (const ScratchFolder* league : {&in_place, &named}) {
            ASSERT_TRUE(WriteFile(*league / "player.csv", players));
            ASSERT_TRUE(WriteFile(*league / "team.csv", teams));
            ASSERT_TRUE(WriteFile(*league / ".HOU.DAT.tarnwick-xyz789", "left by a killed run"));
        }
        PlantBaits(elsewhere.path());
        const std::vector<std::string> planted = ListFolder(elsewhere.path());

        RunResult there = RunInspector(command, in_place.path());
        std::vector<std::string> args = command;
        args.push_back(named.path());
        FolderLock held;
        ASSERT_TRUE(LockFolder(held, elsewhere.path().c_str(), false));
        RunResult from_elsewhere = RunInspector(args, elsewhere.path());
        UnlockFolder(held);

        EXPECT_NE(there.out.find("team.csv:"), std::string::npos) << there.out;
        EXPECT_EQ(from_elsewhere.out, there.out);
        EXPECT_EQ(from_elsewhere.err, there.err);
        EXPECT_EQ(from_elsewhere.exit_code, there.exit_code);
        EXPECT_EQ(ListFolder(named.path()), ListFolder(in_place.path()));
        for (const std::string& file : ListFolder(in_place.path())) {
            EXPECT_EQ(ReadFile(named / file), ReadFile(in_place / file)) << file;
        }
        EXPECT_EQ(ListFolder(elsewhere.path()), planted);
    }
}

}  // namespace
}  // namespace tarnwick::test
