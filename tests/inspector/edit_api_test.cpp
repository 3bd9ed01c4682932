// The league editor's JSON API through a real HTTP client: a server on a
// free port of 127.0.0.1 over the sample league in a scratch folder, the
// answers compared with what check, build and the exporter say and write
// for the same league saved, and each of the server's refusals tried.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "editor/edit_server.h"
#include "files.h"
#include "league.h"
#include "sheet/charset.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

using Json = nlohmann::ordered_json;
using tarnwick::inspect::EditServer;

// Drives the editor's API over HTTP and compares its answers with what the command-line tools
// print and write. The InspectEditApi fixture writes the sample league, starts the server on a
// thread and gives each test a client that carries the token; derived fixtures change the
// character set or the players before that setup runs. Most tests send an edit through Call, then
// look at the JSON that comes back or save and run a tool on the folder. Saving has to come before
// such a run, because the tools read the CSV files and not the league the server holds in memory.
constexpr const char* kDataFiles[] = {"tarnwickplyr.dat", "LAA.DAT", "HOU.DAT", "NYY.DAT"};

class InspectEditApi : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        ASSERT_TRUE(WriteFile(dir_ / "player.csv", players_.empty() ? SamplePlayers() : players_));
        ASSERT_TRUE(WriteFile(dir_ / "team.csv", SampleTeams()));
        std::string error;
        server_ = inspect::StartEditServer(nullptr, 0, text_set_, &error, sets_kept_);
        ASSERT_TRUE(server_) << error;
        std::string address = inspect::EditServerAddress(*server_);
        size_t colon = address.rfind(':');
        port_ = std::stoi(address.substr(colon + 1));
        token_ = address.substr(address.find("token=") + 6);
        serving_ = std::thread([this] { inspect::ServeEditRequests(*server_); });
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
        client_->set_default_headers({{"X-Tarnwick-Token", token_}});
        // Wait until it answers.
        for (int i = 0; i < 200 && !client_->Get("/api/problems"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Call("GET", "/api/league", "", 200);
    }

    void TearDown() override {
        // gtest runs TearDown even when an assertion has ended SetUp early. Then there may be no
        // server and no started thread, and join on such a thread would throw.
        if (server_) {
            // The stop comes first, because join waits for ServeEditRequests to return.
            inspect::StopEditServer(*server_);
            serving_.join();
        }
    }

    // The answer's body as JSON; the status is expected.
    Json Call(const std::string& method, const std::string& path, const std::string& body,
              int status) {
        httplib::Result result = method == "GET"   ? client_->Get(path)
                                 : method == "PUT" ? client_->Put(path, body, "application/json")
                                 : method == "DELETE"
                                     ? client_->Delete(path)
                                     : client_->Post(path, body, "application/json");
        EXPECT_TRUE(result) << method << " " << path;
        if (!result) {
            return Json();
        }
        EXPECT_EQ(result->status, status) << method << " " << path << ": " << result->body;
        last_size_ = result->body.size();
        Json answer = Json::parse(result->body, nullptr, false);
        TakeProblems(answer);
        return answer;
    }

    // Follows the problems through the answers as the page does: an edit's
    // answer carries its changes since the answer before, made into the
    // whole list under "problems" here; the league's answer carries all.
    void TakeProblems(Json& answer) {
        if (!answer.is_object() || !answer.contains("version")) {
            return;
        }
        if (answer.contains("problem_changes")) {
            EXPECT_EQ(answer["problems_from"], version_) << "an answer missed";
            for (const Json& shift : answer["shifts"]) {
                int64_t index = shift["index"];
                int64_t by = shift["by"];
                for (Json& p : shown_) {
                    if (p["file"] == "player.csv" && !p["row"].is_null() &&
                        (by > 0 ? p["row"] >= index : p["row"] > index)) {
                        p["row"] = p["row"].get<int64_t>() + by;
                        p["line"] = p["line"].get<int64_t>() + by;
                    }
                }
            }
            Json problems = Json::array();
            size_t from = 0;
            for (const Json& change : answer["problem_changes"]) {
                size_t at = change["at"];
                for (; from < at; ++from) {
                    problems.push_back(shown_[from]);
                }
                for (const Json& p : change["put"]) {
                    problems.push_back(p);
                }
                from = at + change["drop"].get<size_t>();
            }
            for (; from < shown_.size(); ++from) {
                problems.push_back(shown_[from]);
            }
            answer["problems"] = problems;
        }
        shown_ = answer["problems"];
        version_ = answer["version"];
    }

    // What check prints, made again from the problems the API gives.
    static std::string CheckText(const Json& problems) {
        std::string text;
        for (const Json& p : problems) {
            if (!p["file"].is_null()) {
                text += p["file"].get<std::string>();
                if (p["line"].get<int64_t>() > 0) {
                    text += ":" + std::to_string(p["line"].get<int64_t>());
                }
                text += ": ";
            }
            std::string kind = p["kind"].get<std::string>();
            // The other kinds are printed without their name, so their text follows the file and
            // line directly.
            if (kind == "stop" || kind == "warning") {
                text += kind + ": ";
            }
            text += p["text"].get<std::string>() + "\n";
            for (const Json& hint : p["hints"]) {
                text += "  " + hint.get<std::string>() + "\n";
            }
        }
        return text;
    }

    // An edit of the first player's name, saved, then an Export of it.
    void ExportANewName(int k);

    const inspect::Charset* text_set_ = nullptr;
    int sets_kept_ = inspect::kNoSetsKeptGiven;  // edit's --keep-history
    std::string players_;                        // player.csv, when not the sample's
    ScratchDir dir_;
    std::unique_ptr<EditServer, void (*)(EditServer*)> server_{nullptr, nullptr};
    std::thread serving_;
    std::unique_ptr<httplib::Client> client_;
    int port_ = 0;
    std::string token_;
    Json shown_;            // the problems as the answers so far leave them
    Json version_ = 0;      // and their version
    size_t last_size_ = 0;  // the last answer's bytes
};

TEST_F(InspectEditApi, LoadsEveryRowUnderItsColumnNames) {
    Json league = Call("GET", "/api/league", "", 200);
    ASSERT_EQ(league["players"].size(), 756u);
    ASSERT_EQ(league["teams"].size(), 30u);
    EXPECT_EQ(league["columns"]["player"].size(), 63u);
    EXPECT_EQ(league["columns"]["team"].size(), 38u);
    const Json& first = league["players"][0];
    // ordered_json keeps the keys in the order they were sent, so begin() is the first column.
    // With the plain json type it would be the first in the alphabet.
    EXPECT_EQ(first.begin().key(), "last_name");
    EXPECT_EQ(first["last_name"], "Brindgate");
    // Cells are text even in numeric columns, so that a value is shown just as the file spells it.
    EXPECT_EQ(first["factor"], "1.21");
    EXPECT_EQ(first["line"], 1);
    EXPECT_EQ(league["players"][755]["line"], 756);
    EXPECT_EQ(league["teams"][1]["team"], "HOU");
    EXPECT_EQ(league["columns"]["player"][23]["name"], "batting");
    EXPECT_EQ(league["columns"]["player"][23]["kind"], "integer");
    EXPECT_EQ(league["saved"], true);
}

// After each edit the problems are those check prints for the league
// saved, in its order, hints and all.
TEST_F(InspectEditApi, ProblemsAfterEachEditAreWhatCheckPrintsForTheSavedLeague) {
    struct Edit {
        const char* method;
        const char* path;
        const char* body;
        int status;
    };
    // The edits pile up on one league. Row 0 keeps its batting of 306 to the end, which is a stop,
    // so check is expected to exit with 1 after each of them.
    const Edit edits[] = {
        {"PUT", "/api/players/0", R"({"batting": "306"})", 200},
        {"PUT", "/api/players/3", R"({"factor": "2.5", "stamina": "12"})", 200},
        {"PUT", "/api/teams/1", R"({"slot_24": "0"})", 200},
        {"POST", "/api/move", R"({"player": 40, "team": "HOU"})", 200},
        {"PUT", "/api/teams/2", R"({"team": "OAX"})", 200},
        {"POST", "/api/players", R"({"copy": 5})", 201},
        {"DELETE", "/api/players/7", "", 200},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(std::string(edit.method) + " " + edit.path + " " + edit.body);
        Json answer = Call(edit.method, edit.path, edit.body, edit.status);
        Json problems = Call("GET", "/api/problems", "", 200);
        // An edit's answer carries the full list of problems, the same as a separate request for
        // it gives.
        EXPECT_EQ(answer["problems"], problems);
        Call("POST", "/api/save", "", 200);
        RunResult check = RunInspector({"check", dir_.path()}, dir_.path());
        EXPECT_EQ(CheckText(problems), check.out);
        EXPECT_EQ(check.exit_code, 1);
    }
}

TEST_F(InspectEditApi, AnEditNamesItsCellAndItsFixTakesTheProblemAway) {
    Json answer = Call("PUT", "/api/players/0", R"({"batting": "306"})", 200);
    // All three must match, because the same edit may raise a warning or a problem of another cell
    // as well.
    auto at_cell = [](const Json& problems) {
        for (const Json& p : problems) {
            if (p["row"] == 0 && p["column"] == "batting" && p["kind"] == "stop") {
                return true;
            }
        }
        return false;
    };
    EXPECT_EQ(answer["row"]["batting"], "306");
    EXPECT_TRUE(at_cell(answer["problems"])) << answer["problems"].dump(1);
    answer = Call("PUT", "/api/players/0", R"({"batting": "62"})", 200);
    EXPECT_FALSE(at_cell(answer["problems"]));
    // Putting the value right is an edit of its own, so two steps can be undone.
    EXPECT_EQ(answer["undo"], 2);
}

// The problems of one row, as "kind column" words.
std::vector<std::string> ProblemsOfRow(const Json& problems, int row) {
    std::vector<std::string> found;
    for (const Json& p : problems) {
        // Rows of both files count from 0, so the file has to be compared too, or team 0's
        // problems would be taken for player 0's.
        if (p["file"] == "player.csv" && p["row"] == row) {
            found.push_back(p["kind"].get<std::string>() + " " +
                            (p["column"].is_null() ? "-" : p["column"].get<std::string>()));
        }
    }
    return found;
}

// Without --encoding, UTF-8 typed in a name is warned of at its cell.
TEST_F(InspectEditApi, UnconvertedUtf8IsWarnedOfAtItsCell) {
    Json answer = Call("PUT", "/api/players/0", R"({"last_name": "M\u00fcller"})", 200);
    EXPECT_EQ(answer["row"]["last_name"], "M\xc3\xbcller");
    EXPECT_EQ(ProblemsOfRow(answer["problems"], 0), std::vector<std::string>{"warning last_name"});
}

class InspectEditApiInWindows1252 : public InspectEditApi {
   protected:
    void SetUp() override {
        // Set before the base SetUp, which hands the pointer to StartEditServer. set_ already has
        // its value, since gtest calls SetUp after construction.
        text_set_ = &set_;
        InspectEditApi::SetUp();
    }
    const inspect::Charset set_ = inspect::Charset::kWindows1252;
};

// With --encoding, the text is checked in the game's set: a character it
// holds passes, one it cannot hold stops at its cell, as check says.
TEST_F(InspectEditApiInWindows1252, TextIsCheckedInTheGamesSet) {
    Json league = Call("GET", "/api/league", "", 200);
    EXPECT_EQ(league["encoding"], "windows-1252");
    Json answer = Call("PUT", "/api/players/0", R"({"last_name": "M\u00fcller"})", 200);
    EXPECT_TRUE(ProblemsOfRow(answer["problems"], 0).empty()) << answer["problems"].dump(1);
    answer = Call("PUT", "/api/players/1", R"({"last_name": "\u0141ukasz"})", 200);
    EXPECT_EQ(ProblemsOfRow(answer["problems"], 1), std::vector<std::string>{"stop last_name"});
    Call("POST", "/api/save", "", 200);
    EXPECT_EQ(ReadFile(dir_ / "player.csv").substr(0, 10), "\"M\xc3\xbcller\",");
    RunResult check =
        RunInspector({"check", "--encoding", "windows-1252", dir_.path()}, dir_.path());
    EXPECT_EQ(CheckText(Call("GET", "/api/problems", "", 200)), check.out);
}

// Names whose bytes the JSON text must escape or cannot carry, each as the
// first player's last name in turn, and the text every answer shows for it:
// bytes that are not UTF-8 become U+FFFD, one for each cut-short sequence.
struct OddText {
    const char* bytes;
    const char* shown;
};
// The first two texts are valid UTF-8, control characters included, and come back unchanged. In
// the others a sequence that began well and was cut, such as E2 82, counts as one U+FFFD, while
// bytes that can never form a character count singly: the surrogate ED A0 80 gives three. The
// literal is split before B because B is a hex digit and would be read as part of the escape \x82.
constexpr OddText kOddTexts[] = {
    {"M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x98\x80", "M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x98\x80"},
    {"tab\tback\\ \x01\x1f\x7f", "tab\tback\\ \x01\x1f\x7f"},
    {"A\xe2\x82"
     "B",
     "A\xef\xbf\xbd"
     "B"},
    {"A\xe2\x82", "A\xef\xbf\xbd"},
    {"\xf0\x9f\x98"
     "x",
     "\xef\xbf\xbd"
     "x"},
    {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
    {"\xe0\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    {"\xff\xfe", "\xef\xbf\xbd\xef\xbf\xbd"},
};

class InspectEditApiOddText : public InspectEditApi {
   protected:
    void SetUp() override {
        players_ = SamplePlayers();
        size_t start = 0;
        for (const OddText& odd : kOddTexts) {
            // start is at the opening quote of a row and end at the closing quote of its first
            // field. For "Brindgate" these are 0 and 10, so the 9 characters from position 1 are
            // replaced and the quotes stay.
            size_t end = players_.find("\",\"", start);
            players_.replace(start + 1, end - start - 1, odd.bytes);
            // Searched for after the replacement, whose length may differ from the old name's.
            // None of the texts holds a line break, so the next one found ends this row.
            start = players_.find('\n', start) + 1;
        }
        InspectEditApi::SetUp();
    }
};

// The whole league's rows are written as text straight from the league, an
// edit's row by the JSON library: both show every name alike.
TEST_F(InspectEditApiOddText, EveryAnswerShowsARowsTextAlike) {
    Json league = Call("GET", "/api/league", "", 200);
    for (size_t i = 0; i < std::size(kOddTexts); ++i) {
        EXPECT_EQ(league["players"][i]["last_name"], kOddTexts[i].shown) << i;
        // The edit touches another column, so the name in the answer comes from the stored league
        // and not from the request.
        Json answer = Call("PUT", "/api/players/" + std::to_string(i), R"({"batting": "80"})", 200);
        EXPECT_EQ(answer["row"]["last_name"], kOddTexts[i].shown) << i;
    }
}

// A league where every player has a stop: his batting rating is 306.
class InspectEditApiManyProblems : public InspectEditApi {
   protected:
    void SetUp() override {
        std::string sample = SamplePlayers();
        size_t start = 0;
        while (start < sample.size()) {
            size_t end = sample.find('\n', start);
            std::string line = sample.substr(start, end - start);
            size_t field = 0;
            for (int k = 0; k < 23; ++k) {
                field = line.find("\",\"", field) + 3;
            }
            line.replace(field, line.find('"', field) - field, "306");
            players_ += line + "\n";
            start = end + 1;
        }
        InspectEditApi::SetUp();
    }
};

// Each edit's answer, undo's and redo's too, carries the rows it changed
// and the problems' changes, not the league's problems: made into the whole
// list, they are what the editor has.
TEST_F(InspectEditApiManyProblems, AnEditsAnswerCarriesWhatChangedNotEveryProblem) {
    Json all = Call("GET", "/api/problems", "", 200);
    ASSERT_GE(all.size(), 756u);
    const size_t all_size = last_size_;
    struct Edit {
        const char* method;
        const char* path;
        const char* body;
        int status;
    };
    const Edit edits[] = {
        {"PUT", "/api/players/3", R"({"batting": "70"})", 200},
        {"DELETE", "/api/players/0", "", 200},
        {"POST", "/api/players", R"({"copy": 10})", 201},
        {"POST", "/api/move", R"({"player": 40, "team": "HOU"})", 200},
        {"POST", "/api/undo", "", 200},
        {"POST", "/api/undo", "", 200},
        {"POST", "/api/undo", "", 200},
        {"POST", "/api/redo", "", 200},
        {"PUT", "/api/teams/1", R"({"slot_24": "0"})", 200},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(std::string(edit.method) + " " + edit.path + " " + edit.body);
        Json answer = Call(edit.method, edit.path, edit.body, edit.status);
        EXPECT_LT(last_size_, all_size / 20);
        EXPECT_EQ(answer["problems"], Call("GET", "/api/problems", "", 200));
    }
    Json league = Call("GET", "/api/league", "", 200);
    EXPECT_EQ(league["players"].size(), 756u);
    EXPECT_EQ(league["players"][0]["batting"], "306") << "the delete of row 0 is undone";
}

// A move puts the team cell, takes the ID out of the old roster and puts it
// in the new team's first free slot that takes the player's position.
TEST_F(InspectEditApi, MoveUpdatesBothRostersAndUndoesInOneStep) {
    Json league = Call("GET", "/api/league", "", 200);
    // Player row 40 is LAA's? Find a pitcher of LAA (position 1) by its slot.
    const Json& laa = league["teams"][0];
    std::string id = laa["slot_20"];
    size_t row = 0;
    for (; row < league["players"].size(); ++row) {
        if (league["players"][row]["player_id"] == id) {
            break;
        }
    }
    ASSERT_LT(row, league["players"].size());
    Call("PUT", "/api/teams/1", R"({"slot_3": "0", "slot_22": "0"})", 200);
    // HOU is full: the player of its emptied slot_3 (row 28) goes first.
    Call("POST", "/api/release", R"({"player": 28})", 200);
    Json moved = Call("POST", "/api/move",
                      R"({"player": )" + std::to_string(row) + R"(, "team": "HOU"})", 200);
    EXPECT_EQ(moved["row"]["team"], "HOU");
    ASSERT_EQ(moved["teams"].size(), 2u);
    EXPECT_EQ(moved["teams"][0]["index"], 0);
    EXPECT_EQ(moved["teams"][0]["row"]["slot_20"], "0");
    EXPECT_EQ(moved["teams"][1]["index"], 1);
    EXPECT_EQ(moved["teams"][1]["row"]["slot_3"], "0") << "a fielder's slot does not take him";
    EXPECT_EQ(moved["teams"][1]["row"]["slot_22"], id);
    // Undo and redo answer with the rows they changed, and only those.
    auto step_row = [](const Json& answer, const char* table, size_t index) {
        for (const Json& step : answer["steps"]) {
            if (step["table"] == table && step["index"] == index) {
                return step["row"];
            }
        }
        return Json();
    };
    Json undone = Call("POST", "/api/undo", "", 200);
    EXPECT_EQ(undone["steps"].size(), 3u);
    EXPECT_EQ(step_row(undone, "players", row)["team"], "LAA");
    EXPECT_EQ(step_row(undone, "teams", 0)["slot_20"], id);
    EXPECT_EQ(step_row(undone, "teams", 1)["slot_22"], "0");
    EXPECT_EQ(undone["redo"], 1);
    Json redone = Call("POST", "/api/redo", "", 200);
    EXPECT_EQ(step_row(redone, "teams", 1)["slot_22"], id);
    EXPECT_EQ(step_row(redone, "players", row)["team"], "HOU");
    EXPECT_EQ(redone["problems"], Call("GET", "/api/problems", "", 200));
}

// A roster slot's player as the league stands.
std::string SlotOf(const Json& league, size_t team, int slot) {
    return league["teams"][team]["slot_" + std::to_string(slot)];
}

// The league's rows, to compare.
std::string RowsOf(const Json& league) {
    return league["players"].dump() + league["teams"].dump();
}

TEST_F(InspectEditApi, AFullTeamTakesAPlayerOnlyForOneItReleasesInTheSameStep) {
    // LAA's row 0 (ID 1, slot_0) to HOU, whose 25 players fill it.
    const std::string before = RowsOf(Call("GET", "/api/league", "", 200));
    Json refused = Call("POST", "/api/move", R"({"player": 0, "team": "HOU"})", 409);
    EXPECT_NE(refused["error"].get<std::string>().find("HOU is full: it has 25 players"),
              std::string::npos)
        << refused["error"];
    EXPECT_EQ(RowsOf(Call("GET", "/api/league", "", 200)), before)
        << "a refusal changed the league";
    // HOU's row 25 (ID 26, slot_0) released for him: one edit.
    Json moved = Call("POST", "/api/move", R"({"player": 0, "team": "HOU", "release": 25})", 200);
    EXPECT_EQ(moved["undo"], 1);
    Json league = Call("GET", "/api/league", "", 200);
    EXPECT_EQ(league["players"][0]["team"], "HOU");
    EXPECT_EQ(league["players"][25]["team"], "FA");
    EXPECT_EQ(SlotOf(league, 0, 0), "0");
    EXPECT_EQ(SlotOf(league, 1, 0), "1") << "the mover takes the slot the released one left";
    // The free agent is signed back only with a release, a player of a team never.
    Call("POST", "/api/sign", R"({"player": 25, "team": "HOU"})", 409);
    Call("POST", "/api/sign", R"({"player": 26, "team": "LAA"})", 409);
    Call("POST", "/api/sign", R"({"player": 25, "team": "LAA"})", 200);
    league = Call("GET", "/api/league", "", 200);
    EXPECT_EQ(league["players"][25]["team"], "LAA");
    EXPECT_EQ(SlotOf(league, 0, 0), "26");
    Call("POST", "/api/undo", "", 200);
    Json undone = Call("POST", "/api/undo", "", 200);
    EXPECT_EQ(undone["redo"], 2);
    EXPECT_EQ(RowsOf(Call("GET", "/api/league", "", 200)), before)
        << "one undo did not take back the release and the move together";
}

TEST_F(InspectEditApi, ADeleteClearsItsSlotsInOneStepAndASharedIdKeepsTheOthers) {
    const std::string before = RowsOf(Call("GET", "/api/league", "", 200));
    // Row 3 of LAA, ID 4 in slot_3: deleted with his slot, put back whole.
    Json deleted = Call("DELETE", "/api/players/3", "", 200);
    EXPECT_EQ(deleted["undo"], 1);
    EXPECT_EQ(SlotOf(Call("GET", "/api/league", "", 200), 0, 3), "0");
    Call("POST", "/api/undo", "", 200);
    EXPECT_EQ(RowsOf(Call("GET", "/api/league", "", 200)), before);
    // A copy gets the smallest free ID; given row 3's ID, the two share it.
    Json copy = Call("POST", "/api/players", R"({"copy": 3})", 201);
    EXPECT_EQ(copy["row"]["player_id"], "757");
    EXPECT_EQ(Call("POST", "/api/players", "{}", 201)["row"]["player_id"], "758");
    const std::string copied = std::to_string(copy["index"].get<size_t>());
    Call("PUT", "/api/players/" + copied, R"({"player_id": "4"})", 200);
    // LAA is full, so the copy was made a free agent; signed with a release.
    EXPECT_EQ(copy["row"]["team"], "FA");
    Call("POST", "/api/sign", R"({"player": )" + copied + R"(, "team": "LAA", "release": 24})",
         200);
    Call("POST", "/api/move", R"({"player": )" + copied + R"(, "team": "HOU", "release": 49})",
         200);
    Json league = Call("GET", "/api/league", "", 200);
    EXPECT_EQ(SlotOf(league, 0, 3), "4") << "moving the copy emptied the original's slot";
    Call("DELETE", "/api/players/" + copied, "", 200);
    league = Call("GET", "/api/league", "", 200);
    EXPECT_EQ(SlotOf(league, 0, 3), "4") << "deleting the copy emptied the original's slot";
    for (int s = 0; s < 25; ++s) {
        EXPECT_NE(SlotOf(league, 1, s), "4") << "HOU kept the deleted copy's slot_" << s;
    }
}

TEST_F(InspectEditApi, ManyRowsAreDeletedAsOneStepEachWithItsSlots) {
    const Json league = Call("GET", "/api/league", "", 200);
    const std::string before = RowsOf(league);
    // Row 4 of LAA given row 3's ID 4: the two share slot_3.
    Call("PUT", "/api/players/4", R"({"player_id": "4"})", 200);
    const std::string shared = RowsOf(Call("GET", "/api/league", "", 200));
    Call("POST", "/api/delete", R"({"players": [3]})", 200);
    EXPECT_EQ(SlotOf(Call("GET", "/api/league", "", 200), 0, 3), "4")
        << "deleting one of two rows that share an ID emptied its slot";
    Call("POST", "/api/undo", "", 200);
    // Named in any order, both of them and HOU's row 25 (ID 26, slot_0).
    Json deleted = Call("POST", "/api/delete", R"({"players": [25, 3, 4]})", 200);
    EXPECT_EQ(deleted["undo"], 2);
    Json after = Call("GET", "/api/league", "", 200);
    EXPECT_EQ(after["players"].size(), league["players"].size() - 3);
    EXPECT_EQ(SlotOf(after, 0, 3), "0") << "the shared ID's slot outlived both its rows";
    EXPECT_EQ(SlotOf(after, 1, 0), "0");
    EXPECT_EQ(after["players"][3]["player_id"], "6");
    EXPECT_EQ(after["players"][23]["player_id"], "27");
    EXPECT_EQ(deleted["problems"], Call("GET", "/api/problems", "", 200));
    Json undone = Call("POST", "/api/undo", "", 200);
    EXPECT_EQ(undone["undo"], 1);
    EXPECT_EQ(RowsOf(Call("GET", "/api/league", "", 200)), shared)
        << "one undo did not put every row and slot back";
    Call("POST", "/api/undo", "", 200);
    EXPECT_EQ(RowsOf(Call("GET", "/api/league", "", 200)), before);
    for (const char* body :
         {"{}", R"({"players": 3})", R"({"players": []})", R"({"players": [3, "4"]})",
          R"({"players": [3, -1]})", R"({"players": [3, 756]})", R"({"players": [3, 5, 3]})"}) {
        Json refused = Call("POST", "/api/delete", body, 400);
        EXPECT_NE(refused["error"].get<std::string>().find("each named once"), std::string::npos)
            << body;
    }
    EXPECT_EQ(RowsOf(Call("GET", "/api/league", "", 200)), before);
}

TEST_F(InspectEditApi, ATeamCellKeepsTheRosterRulesOfAMove) {
    const std::string before = RowsOf(Call("GET", "/api/league", "", 200));
    // HOU is full: row 0 (LAA, ID 1, slot_0) joins it by no cell edit.
    Json one = Call("PUT", "/api/players/0", R"({"team": "HOU", "first_name": "Ulric"})", 409);
    const std::string why = one["error"];
    EXPECT_EQ(why,
              "team HOU is full: it has 25 players, the most the game takes for a team; use "
              "Move to choose whom to release");
    const std::string cells = R"({"cells": [
        {"row": 1, "column": "first_name", "text": "Ulric"},
        {"row": 0, "column": "team", "text": "HOU"}], "refused": )";
    Json whole = Call("POST", "/api/cells", cells + R"("refuse"})", 422);
    EXPECT_EQ(whole["refused"],
              Json::parse(R"([{"row": 0, "column": "team", "text": "HOU", "why": )" +
                          Json(why).dump() + "}]"));
    EXPECT_EQ(RowsOf(Call("GET", "/api/league", "", 200)), before) << "a refusal changed it";
    Json kept = Call("POST", "/api/cells", cells + R"("keep"})", 200);
    EXPECT_EQ(kept["refused"].size(), 1u);
    EXPECT_EQ(kept["rows"].size(), 1u);
    EXPECT_EQ(kept["teams"], Json::array());
    Call("POST", "/api/undo", "", 200);

    // With one place free on HOU, the first row named takes it, the next is refused.
    Call("POST", "/api/release", R"({"player": 25})", 200);
    const std::string released = RowsOf(Call("GET", "/api/league", "", 200));
    Json joined = Call("POST", "/api/cells", R"({"refused": "keep", "cells": [
        {"row": 0, "column": "team", "text": "HOU"},
        {"row": 3, "column": "team", "text": "HOU"}]})",
                       200);
    ASSERT_EQ(joined["refused"].size(), 1u);
    EXPECT_EQ(joined["refused"][0]["row"], 3);
    EXPECT_EQ(joined["undo"], 2);
    Json league = Call("GET", "/api/league", "", 200);
    EXPECT_EQ(league["players"][0]["team"], "HOU");
    EXPECT_EQ(league["players"][3]["team"], "LAA");
    EXPECT_EQ(SlotOf(league, 0, 0), "0") << "he kept his old team's slot";
    EXPECT_EQ(SlotOf(league, 1, 0), "1") << "the new team's free slot did not take him";
    EXPECT_EQ(joined["teams"].size(), 2u);
    Call("POST", "/api/undo", "", 200);
    EXPECT_EQ(RowsOf(Call("GET", "/api/league", "", 200)), released)
        << "one undo did not take back the team cell and its slots";

    // The single cell does the same; a word that names no team makes a free agent.
    Json put = Call("PUT", "/api/players/0", R"({"team": "HOU"})", 200);
    EXPECT_EQ(put["teams"].size(), 2u);
    EXPECT_EQ(put["undo"], 2);
    for (const char* word : {"", "hou ", "XYZ"}) {
        Call("PUT", "/api/players/3", Json({{"team", word}}).dump(), 200);
        league = Call("GET", "/api/league", "", 200);
        EXPECT_EQ(league["players"][3]["team"], word) << "the word is kept as typed";
        EXPECT_EQ(SlotOf(league, 0, 3), "0") << "'" << word << "' kept his LAA slot";
        Call("POST", "/api/undo", "", 200);
        EXPECT_EQ(SlotOf(Call("GET", "/api/league", "", 200), 0, 3), "4");
    }
}

TEST_F(InspectEditApi, SaveIsStrictKeepsTheFirstPairAndRefusesAFileChangedOnDisk) {
    // Read before the first save, as the bytes that the .bak files must hold from then on.
    const std::string players = ReadFile(dir_ / "player.csv");
    const std::string teams = ReadFile(dir_ / "team.csv");
    Call("PUT", "/api/players/0", R"({"first_name": "Ulric"})", 200);
    Json saved = Call("POST", "/api/save", "", 200);
    EXPECT_EQ(saved["kept"], Json({"player.csv.bak", "team.csv.bak"}));
    EXPECT_EQ(ReadFile(dir_ / "player.csv.bak"), players);
    EXPECT_EQ(ReadFile(dir_ / "team.csv.bak"), teams);
    std::string written = ReadFile(dir_ / "player.csv");
    EXPECT_EQ(written.substr(0, 40), R"("Brindgate","Ulric","Brindgat","","1","L)");
    // Nothing in the teams was edited, so saving must write back the very same bytes.
    EXPECT_EQ(ReadFile(dir_ / "team.csv"), teams);
    // The second save of the session keeps the pair the user had.
    Call("PUT", "/api/players/0", R"({"first_name": "Ulf"})", 200);
    Call("POST", "/api/save", "", 200);
    // Still the original bytes. A backup made at each save would now hold "Ulric" and the user's
    // own file would be lost.
    EXPECT_EQ(ReadFile(dir_ / "player.csv.bak"), players);
    // A spreadsheet saves player.csv meanwhile: the save refuses, nothing changes.
    ASSERT_TRUE(WriteFile(dir_ / "player.csv", players));
    Call("PUT", "/api/players/0", R"({"first_name": "Ugo"})", 200);
    Json refused = Call("POST", "/api/save", "", 409);
    EXPECT_NE(refused["error"].get<std::string>().find("player.csv was changed on disk"),
              std::string::npos);
    EXPECT_EQ(ReadFile(dir_ / "player.csv"), players);
    // Reload takes the version on disk and drops the unsaved "Ugo", after which the league counts
    // as saved again.
    Json reloaded = Call("POST", "/api/reload", "", 200);
    EXPECT_EQ(reloaded["players"][0]["first_name"], "Ulel");
    EXPECT_EQ(reloaded["saved"], true);
    // The exact list also shows that neither the saves nor the refused one left a temporary file
    // behind.
    std::vector<std::string> names = Sorted(ListFolder(dir_.path()));
    EXPECT_EQ(names, (std::vector<std::string>{"player.csv", "player.csv.bak", "team.csv",
                                               "team.csv.bak"}));
}

// The header row of a table, as `players --header` and `team --header`
// print it, from the column names the league's answer gives.
std::string HeaderOf(const Json& league, const char* table) {
    std::string line;
    for (const Json& column : league["columns"][table]) {
        line += (line.empty() ? "\"" : ",\"") + column["name"].get<std::string>() + "\"";
    }
    return line + "\n";
}

// A file loaded with a header row (and an empty row) is saved with the
// header row; the problems and the rows carry the lines of the file on
// disk before the save and after it, and after it they are what check
// prints for the saved files.
TEST_F(InspectEditApi, SaveKeepsTheHeaderRowAndTheLinesAreTheFilesOnDisk) {
    Json league = Call("GET", "/api/league", "", 200);
    const std::string players_header = HeaderOf(league, "player");
    const std::string teams_header = HeaderOf(league, "team");
    const std::string teams = SampleTeams();
    ASSERT_TRUE(WriteFile(dir_ / "player.csv", players_header + SamplePlayers()));
    ASSERT_TRUE(WriteFile(dir_ / "team.csv", teams_header + "\n" + teams));
    league = Call("POST", "/api/reload", "", 200);
    EXPECT_EQ(league["players"][0]["line"], 2);
    EXPECT_EQ(league["teams"][1]["line"], 4);
    auto line_of = [](const Json& problems, const char* file, int row) -> int64_t {
        for (const Json& p : problems) {
            if (p["file"] == file && p["row"] == row) {
                return p["line"];
            }
        }
        return -1;
    };
    Json edited = Call("PUT", "/api/teams/1", R"({"slot_0": "99999"})", 200);
    EXPECT_EQ(edited["row"]["line"], 4);
    EXPECT_EQ(line_of(Call("GET", "/api/problems", "", 200), "team.csv", 1), 4);

    Json saved = Call("POST", "/api/save", "", 200);
    EXPECT_EQ(saved["lines_moved"], true);  // the empty row is gone
    std::string written = ReadFile(dir_ / "team.csv");
    EXPECT_EQ(written.substr(0, teams_header.size()), teams_header);
    EXPECT_EQ(ReadFile(dir_ / "player.csv"), players_header + SamplePlayers());
    Json problems = Call("GET", "/api/problems", "", 200);
    EXPECT_EQ(line_of(problems, "team.csv", 1), 3);
    // Build reads the header row as the header; its findings are the editor's.
    RunResult build = RunInspector({"build", dir_.path()}, dir_.path());
    EXPECT_EQ(build.out.substr(0, CheckText(problems).size()), CheckText(problems));
    EXPECT_NE(build.out.find("team.csv:3: "), std::string::npos) << build.out;
    EXPECT_EQ(Call("GET", "/api/league", "", 200)["teams"][1]["line"], 3);
    // A second save leaves the lines where they are.
    Call("PUT", "/api/players/0", R"({"first_name": "Ulf"})", 200);
    EXPECT_EQ(Call("POST", "/api/save", "", 200)["lines_moved"], false);
}

// Columns of the user's in a header row are not kept: the load says so at
// the header row, and the first save that would drop them asks first (a
// 409 naming them); asked, it drops them and keeps the files as they were
// as .bak.
TEST_F(InspectEditApi, ColumnsOfTheUsersAreSaidAtLoadAndASaveAsksBeforeDroppingThem) {
    Json league = Call("GET", "/api/league", "", 200);
    auto with_columns = [](std::string header, const std::string& rows, const char* names,
                           const char* cells) {
        header.insert(header.size() - 1, names);
        std::string text = header;
        for (size_t at = 0, end; (end = rows.find('\n', at)) != std::string::npos; at = end + 1) {
            text += rows.substr(at, end - at) + cells + "\n";
        }
        return text;
    };
    const std::string players =
        with_columns(HeaderOf(league, "player"), SamplePlayers(), ",\"notes\"", ",\"fast\"");
    const std::string teams =
        with_columns(HeaderOf(league, "team"), SampleTeams(), ",Coach, Ground ", ",Ann,Park");
    ASSERT_TRUE(WriteFile(dir_ / "player.csv", players));
    ASSERT_TRUE(WriteFile(dir_ / "team.csv", teams));
    league = Call("POST", "/api/reload", "", 200);
    ASSERT_GE(league["problems"].size(), 2u);
    const Json said = Json::parse(R"j([
        {"file": "player.csv", "line": 1, "kind": "warning",
         "text": "\"notes\" is none of the columns of player.csv, and not read",
         "hints": ["Save drops the column notes of player.csv (the spreadsheet's own)"]},
        {"file": "team.csv", "line": 1, "kind": "warning",
         "text": "\"Coach\", \"Ground\" are none of the columns of team.csv, and not read",
         "hints": ["Save drops the columns Coach, Ground of team.csv (the spreadsheet's own)"]}])j");
    for (size_t k = 0; k < said.size(); ++k) {
        for (const auto& [key, value] : said[k].items()) {
            EXPECT_EQ(league["problems"][k][key], value) << key;
        }
    }

    Call("PUT", "/api/players/0", R"({"first_name": "Ulf"})", 200);
    Json asked = Call("POST", "/api/save", "", 409);
    EXPECT_EQ(asked["drops"], Json({"player.csv", "team.csv"}));
    EXPECT_EQ(asked["error"],
              "Save drops the column notes of player.csv (the spreadsheet's own); Save drops the "
              "columns Coach, Ground of team.csv (the spreadsheet's own); this save keeps the "
              "files as they are as player.csv.bak and team.csv.bak, and Save As downloads the "
              "league and leaves the folder as it is");
    EXPECT_EQ(ReadFile(dir_ / "player.csv"), players) << "a save that asks wrote";
    Call("POST", "/api/save", R"({"drop": "yes"})", 400);

    Call("POST", "/api/save", R"({"drop": true})", 200);
    EXPECT_EQ(ReadFile(dir_ / "player.csv.bak"), players);
    EXPECT_EQ(ReadFile(dir_ / "team.csv.bak"), teams);
    EXPECT_EQ(ReadFile(dir_ / "player.csv").find("notes"), std::string::npos);
    EXPECT_NE(Call("GET", "/api/problems", "", 200)[0]["kind"], "warning");
    Call("PUT", "/api/players/0", R"({"first_name": "Ugo"})", 200);
    Call("POST", "/api/save", "", 200);
}

// Undo goes back through a save: the edit saved is undone, the league is
// then unsaved (export refuses), and saved again it is the pair as before.
TEST_F(InspectEditApi, AnEditSavedCanBeUndoneAndSavedAgain) {
    const std::string players = ReadFile(dir_ / "player.csv");
    Call("PUT", "/api/players/0", R"({"first_name": "Ulric"})", 200);
    Json saved = Call("POST", "/api/save", "", 200);
    EXPECT_EQ(saved["undo"], 1);
    EXPECT_EQ(saved["saved"], true);
    Json undone = Call("POST", "/api/undo", "", 200);
    EXPECT_EQ(undone["saved"], false);
    Call("POST", "/api/export", R"({"force": false})", 409);
    Call("POST", "/api/save", "", 200);
    EXPECT_EQ(ReadFile(dir_ / "player.csv"), players);
    EXPECT_EQ(Call("POST", "/api/redo", "", 200)["saved"], false);
    EXPECT_EQ(Call("POST", "/api/undo", "", 200)["saved"], true);
    // The state saved, undone and replaced by another edit, is gone for good.
    Call("PUT", "/api/players/0", R"({"first_name": "Ulf"})", 200);
    Call("POST", "/api/save", "", 200);
    Call("POST", "/api/undo", "", 200);
    EXPECT_EQ(Call("PUT", "/api/players/0", R"({"first_name": "Ugo"})", 200)["saved"], false);
    EXPECT_EQ(Call("POST", "/api/undo", "", 200)["saved"], false);
}

// A file changed on disk stops the save, named; a save over it, with the
// file named, writes the league and keeps what it replaced as .bak.
TEST_F(InspectEditApi, ASaveOverAFileChangedOnDiskTakesItsName) {
    std::string theirs = ReadFile(dir_ / "player.csv");
    theirs.replace(theirs.find("Ulel"), 4, "Ulla");
    ASSERT_TRUE(WriteFile(dir_ / "player.csv", theirs));
    Call("PUT", "/api/players/0", R"({"first_name": "Ulric"})", 200);
    Json refused = Call("POST", "/api/save", "", 409);
    EXPECT_EQ(refused["changed"], Json({"player.csv"}));
    Call("POST", "/api/save", R"({"over": ["team.csv"]})", 409);
    Call("POST", "/api/save", R"({"over": ["nobody.csv"]})", 400);
    Call("POST", "/api/save", R"({"over": "player.csv"})", 400);
    EXPECT_EQ(ReadFile(dir_ / "player.csv"), theirs);
    Call("POST", "/api/save", R"({"over": ["player.csv"]})", 200);
    EXPECT_EQ(ReadFile(dir_ / "player.csv").substr(0, 22), R"("Brindgate","Ulric","B)");
    EXPECT_EQ(ReadFile(dir_ / "player.csv.bak"), theirs);
    // Saved, the file is the league's again: a plain save goes through.
    Call("PUT", "/api/players/0", R"({"first_name": "Ulf"})", 200);
    Call("POST", "/api/save", "", 200);
}

// Bytes in base64, as the page sends a file.
std::string Base64(std::string_view bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k) {
            group =
                group << 8 | (i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        for (size_t k = 0; k < 4; ++k) {
            text += i + k <= bytes.size() ? digits[(group >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return text;
}

std::string ImportBody(std::string_view file, bool apply) {
    return Json({{"file", Base64(file)}, {"apply", apply}}).dump();
}

// An imported file is previewed: the players it updates with their cells
// old and new, the ones it adds, its problems, by header names or by
// position; a file that is no player.csv, or no base64, is refused.
TEST_F(InspectEditApi, AnImportIsPreviewedByHeaderOrByPosition) {
    std::string first = SamplePlayers().substr(0, SamplePlayers().find('\n') + 1);
    std::string changed = first;
    changed.replace(changed.find("\"Ulel\""), 6, "\"Ulla\"");
    std::string added = first;
    added.replace(added.find(",\"1\",\"LAA\""), 10, ",\"9001\",\"FA\"");
    struct Case {
        const char* what;
        std::string file;
        int status;
        Json updated;  // [index, [column, before, after]...] per player updated
        Json added;    // the IDs added
        Json problems;
    };
    const Case cases[] = {
        {"by position", changed + added, 200, Json::parse(R"([[0, "first_name", "Ulel", "Ulla"]])"),
         Json({"9001"}), Json::array()},
        {"by its header, in any case, semicolons",
         "Player_ID;batting;first_name\r\n1;70;Ulel\r\n9002;50;Neve\r\n", 200,
         Json::parse(R"([[0, "batting", "62", "70"]])"), Json({"9002"}), Json::array()},
        {"rows it cannot take", "player_id,batting\nabc,50\n1,62\n1,61\n", 200, Json::array(),
         Json::array(),
         Json({"line 2: player_id \"abc\" is no player's ID: the row is left out",
               "line 4: player_id 1 comes again: only its first row is taken"})},
        {"a quote never closed", "player_id,first_name\n1,\"Ulla\n", 200, Json::array(),
         Json::array(),
         Json({"line 2: a quote opened in this field is never closed (first_name)"})},
        // Build's rule for the header row: spaces around a name, a field of
        // the user's not read and said, a name twice a stop.
        {"spaces around, a column of the user's",
         " player_id , Batting ,notes\n1,70,fast\n2,71,slow\n", 200,
         Json::parse(R"([[0, "batting", "62", "70"], [1, "batting", "72", "71"]])"), Json::array(),
         Json({"line 1: \"notes\" is none of the columns of player.csv, and not read"})},
        {"a name twice", "player_id,batting,BATTING\n1,70,71\n", 200, Json::array(), Json::array(),
         Json({"line 1: the header row names column BATTING twice, in columns 1 and 2"})},
        {"team.csv", SampleTeams(), 422, {}, {}, {}},
        {"a header naming no ID", "batting,first_name\n70,Ulla\n", 422, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json preview = Call("POST", "/api/import", ImportBody(c.file, false), c.status);
        if (c.status != 200) {
            EXPECT_TRUE(preview.contains("error"));
            continue;
        }
        Json updated = Json::array();
        for (const Json& u : preview["updated"]) {
            Json one = Json::array({u["index"]});
            for (const Json& cell : u["cells"]) {
                one.push_back(cell["column"]);
                one.push_back(cell["before"]);
                one.push_back(cell["after"]);
            }
            updated.push_back(one);
        }
        Json ids = Json::array();
        for (const Json& a : preview["added"]) {
            ids.push_back(a["row"]["player_id"]);
        }
        EXPECT_EQ(updated, c.updated);
        EXPECT_EQ(ids, c.added);
        EXPECT_EQ(preview["problems"], c.problems);
    }
    EXPECT_EQ(Call("GET", "/api/league", "", 200)["undo"], 0) << "a preview changed the league";
    Call("POST", "/api/import", R"({"file": "not base64!"})", 400);
    Call("POST", "/api/import", R"({"file": "QUJD", "apply": "yes"})", 400);
}

// Applied, an import is one edit: one undo takes it all back.
// The largest file an import takes is the one docs/editor.md and the page
// name: its preview's body is the API's whole 1 MiB.
TEST_F(InspectEditApi, AnImportTakesAFileUpToTheBodyLimit) {
    for (size_t size : {size_t{786411}, size_t{786412}}) {
        SCOPED_TRACE(size);
        std::string file(size, 'a');
        httplib::Result result =
            client_->Post("/api/import", ImportBody(file, false), "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status == 413, size > 786411) << result->status;
    }
}

TEST_F(InspectEditApi, AnImportAppliedIsOneEdit) {
    const std::string file = "player_id,batting\n1,70\n2,71\n9003,50\n";
    Json league = Call("POST", "/api/import", ImportBody(file, true), 200);
    ASSERT_EQ(league["players"].size(), 757u);
    EXPECT_EQ(league["players"][0]["batting"], "70");
    EXPECT_EQ(league["players"][1]["batting"], "71");
    EXPECT_EQ(league["players"][756]["player_id"], "9003");
    EXPECT_EQ(league["players"][756]["batting"], "50");
    EXPECT_EQ(league["undo"], 1);
    EXPECT_EQ(league["saved"], false);
    Json undone = Call("POST", "/api/undo", "", 200);
    EXPECT_EQ(undone["saved"], true);
    league = Call("GET", "/api/league", "", 200);
    EXPECT_EQ(league["players"].size(), 756u);
    EXPECT_EQ(league["players"][0]["batting"], "62");
    // A file of nothing but problems changes nothing and is not applied.
    Call("POST", "/api/import", ImportBody("player_id,batting\nabc,1\n", true), 422);
}

// Export is build on the saved league: its text, and the data files the
// exporter writes from the saved CSV files.
TEST_F(InspectEditApi, ExportIsBuildOnTheSavedLeague) {
    Call("PUT", "/api/players/0", R"({"batting": "306"})", 200);
    // The edit is not saved yet, so export answers 409: it would otherwise build from files that
    // lack the edit.
    Json refused = Call("POST", "/api/export", R"({"force": false})", 409);
    Call("POST", "/api/save", "", 200);
    // build runs in a folder of its own, so that files it writes cannot be taken for files the
    // server exported into dir_.
    ScratchFolder copy;
    ASSERT_TRUE(WriteFile(copy / "player.csv", ReadFile(dir_ / "player.csv")));
    ASSERT_TRUE(WriteFile(copy / "team.csv", ReadFile(dir_ / "team.csv")));
    RunResult build = RunInspector({"build", copy.path()}, copy.path());
    // A build stopped by problems is still an answered request: HTTP gives 200, while the build's
    // own exit code is in status and written says that no data file was made.
    Json stopped = Call("POST", "/api/export", R"({"force": false})", 200);
    EXPECT_EQ(stopped["output"], build.out);
    EXPECT_EQ(stopped["status"], 1);
    EXPECT_EQ(stopped["written"], false);
    EXPECT_FALSE(Exists(dir_ / "tarnwickplyr.dat"));

    RunResult forced = RunInspector({"build", "--force", copy.path()}, copy.path());
    Json written = Call("POST", "/api/export", R"({"force": true})", 200);
    EXPECT_EQ(written["output"], forced.out);
    EXPECT_EQ(written["written"], true);
    // A third folder, where the exporter itself makes the reference files. Comparing with them
    // shows that a forced export writes the same bytes as the exporter does on the saved CSV
    // files.
    ScratchFolder exported;
    ASSERT_TRUE(WriteFile(exported / "player.csv", ReadFile(dir_ / "player.csv")));
    ASSERT_TRUE(WriteFile(exported / "team.csv", ReadFile(dir_ / "team.csv")));
    RunExporter(exported.path());
    for (const char* name : kDataFiles) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Exists(exported / name));
        EXPECT_EQ(ReadFile(dir_ / name), ReadFile(exported / name));
    }
}

// The names of the whole entries of the folder's history, oldest first.
std::vector<std::string> HistoryEntries(const ScratchDir& dir) {
    std::vector<std::string> names;
    std::error_code failed;
    for (const auto& entry :
         std::filesystem::directory_iterator(dir / "tarnwick-history", failed)) {
        std::string name = entry.path().filename().string();
        if (name.find('.') == std::string::npos) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// edit given --keep-history: every Export and restore keeps that many.
class InspectEditApiKeepingTwo : public InspectEditApi {
   protected:
    void SetUp() override {
        sets_kept_ = 2;
        InspectEditApi::SetUp();
    }
};

// An edit saved and exported: a set different from the one before.
void InspectEditApi::ExportANewName(int k) {
    Call("PUT", "/api/players/0", Json({{"first_name", "Name" + std::to_string(k)}}).dump(), 200);
    Call("POST", "/api/save", "", 200);
    EXPECT_EQ(Call("POST", "/api/export", "{}", 200)["written"], true);
}

TEST_F(InspectEditApiKeepingTwo, ExportAndRestoreKeepTheNumberEditWasGiven) {
    for (int k = 0; k < 4; ++k) {
        ExportANewName(k);
    }
    EXPECT_EQ(HistoryEntries(dir_), (std::vector<std::string>{"000002", "000003"}));
    EXPECT_EQ(Call("POST", "/api/restore", R"({"set": 2})", 200)["restored"], true);
    EXPECT_EQ(HistoryEntries(dir_), (std::vector<std::string>{"000003", "000004"}));
}

// A history that a larger --keep-history made is not cut to the default by
// an Export or a restore of an editor given no number.
TEST_F(InspectEditApi, ALargerNumberGivenToABuildBeforeHolds) {
    std::string players = SamplePlayers();
    const size_t at = players.find("\"Brindgate\"");
    for (int k = 0; k < 22; ++k) {
        WriteFile(dir_ / "player.csv",
                  std::string(players).replace(at, 11, "\"Name" + std::to_string(100 + k) + "\""));
        RunResult build = RunInspector({"build", "--keep-history", "30"}, dir_.path());
        ASSERT_EQ(build.exit_code, 0) << build.err;
    }
    ASSERT_EQ(HistoryEntries(dir_).size(), 21u);
    Call("POST", "/api/reload", "", 200);
    ExportANewName(0);
    std::vector<std::string> entries = HistoryEntries(dir_);
    ASSERT_EQ(entries.size(), 21u);
    EXPECT_EQ(entries.front(), "000002");
    EXPECT_EQ(Call("POST", "/api/restore", R"({"set": 5})", 200)["restored"], true);
    EXPECT_EQ(HistoryEntries(dir_).size(), 21u);
}

// A restore that puts nothing back says why in "error", which the page shows.
TEST_F(InspectEditApi, ARestoreThatFailsSaysWhy) {
    ExportANewName(0);
    ExportANewName(1);
    const FileSet now = DataFilesIn(dir_.path());
    ASSERT_TRUE(WriteFile(dir_ / "tarnwick-history/000001/LAA.DAT", "cut"));
    Json failed = Call("POST", "/api/restore", R"({"set": 1})", 500);
    EXPECT_EQ(failed["restored"], false);
    EXPECT_EQ(failed["error"],
              "set 1 of tarnwick-history cannot be put back: LAA.DAT: not a whole data file; "
              "nothing is replaced");
    EXPECT_EQ(DataFilesIn(dir_.path()), now);
}

// An Export that replaces data files keeps them in the history, which the
// editor lists and restores from as restore does; every request that names
// no set of the history is refused.
TEST_F(InspectEditApi, TheHistoryIsListedAndASetRestored) {
    Json empty = Call("GET", "/api/history", "", 200);
    EXPECT_EQ(empty["folder"], "tarnwick-history");
    EXPECT_EQ(empty["sets"], Json::array());
    ASSERT_EQ(Call("POST", "/api/export", "", 200)["written"], true);
    const FileSet first = DataFilesIn(dir_.path());
    EXPECT_EQ(Call("GET", "/api/history", "", 200)["sets"], Json::array()) << "nothing replaced";
    ASSERT_EQ(Call("POST", "/api/export", "", 200)["written"], true);
    EXPECT_EQ(Call("GET", "/api/history", "", 200)["sets"], Json::array()) << "no byte changed";
    Call("PUT", "/api/players/0", R"({"first_name": "Olen"})", 200);
    Call("POST", "/api/save", "", 200);
    ASSERT_EQ(Call("POST", "/api/export", "", 200)["written"], true);
    const FileSet second = DataFilesIn(dir_.path());
    ASSERT_NE(first, second);

    Json sets = Call("GET", "/api/history", "", 200)["sets"];
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0]["number"], 1);
    EXPECT_EQ(sets[0]["files"], "tarnwickplyr.dat and 30 team files");
    EXPECT_EQ(sets[0]["account"],
              "changes to the data files in the folder: 1 player changed (1 field: first_name), "
              "0 added, 0 removed\n");
    const std::string time = sets[0]["time"];
    EXPECT_EQ(time.size(), 23u);

    const struct {
        const char* body;
        int status;
    } refusals[] = {
        {"[1]", 400},
        {"{}", 400},
        {R"({"set": "1"})", 400},
        {R"({"set": 0})", 400},
        {R"({"set": -1})", 400},
        {R"({"set": 1.5})", 400},
        {R"({"set": 2})", 404},
        {R"({"set": 1000000})", 400},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.body);
        Json refused = Call("POST", "/api/restore", r.body, r.status);
        EXPECT_TRUE(refused["error"].is_string());
        EXPECT_EQ(DataFilesIn(dir_.path()), second);
    }

    Json restored = Call("POST", "/api/restore", R"({"set": 1})", 200);
    EXPECT_EQ(restored["restored"], true);
    EXPECT_EQ(restored["output"],
              "restore: put back set 1 (" + time +
                  "): tarnwickplyr.dat and 30 team files\n"
                  "restore: the set it replaced is kept as set 2 (restore 2 puts it back)\n");
    EXPECT_EQ(restored["errors"], Json::array());
    EXPECT_EQ(DataFilesIn(dir_.path()), first);
    EXPECT_EQ(Call("GET", "/api/history", "", 200)["sets"].size(), 2u);

    // An Export whose replaced set cannot be kept writes nothing, and says why.
    std::filesystem::remove_all(dir_ / "tarnwick-history");
    ASSERT_TRUE(WriteFile(dir_ / "tarnwick-history", "not a folder"));
    Json unkept = Call("POST", "/api/export", "", 200);
    EXPECT_EQ(unkept["written"], false);
    EXPECT_NE(unkept["output"].get<std::string>().find("cannot keep the data files"),
              std::string::npos);
    EXPECT_EQ(DataFilesIn(dir_.path()), first);
    EXPECT_EQ(Call("GET", "/api/history", "", 500)["error"].get<std::string>().rfind(
                  "tarnwick-history: cannot list: ", 0),
              0u);
}

// A preview is build's dry run on the saved league: what it would change
// from the data files in the folder, in diff's parts, and nothing written.
TEST_F(InspectEditApi, ExportPreviewSaysWhatItChangesAndWritesNothing) {
    ASSERT_EQ(Call("POST", "/api/export", "{}", 200)["written"], true);
    Call("PUT", "/api/players/0", R"({"batting": "63"})", 200);
    Call("POST", "/api/save", "", 200);
    ScratchFolder copy;
    std::map<std::string, std::string> before;
    for (const std::string& name : ListFolder(dir_.path())) {
        before[name] = ReadFile(dir_ / name);
        ASSERT_TRUE(WriteFile(copy / name, before[name]));
    }
    RunResult dry = RunInspector({"build", "--dry-run", copy.path()}, copy.path());
    ASSERT_EQ(dry.exit_code, 0) << dry.out;

    Json preview = Call("POST", "/api/export", R"({"preview": true})", 200);
    EXPECT_EQ(preview["output"], dry.out);
    EXPECT_EQ(preview["status"], 0);
    EXPECT_EQ(preview["preview"], true);
    EXPECT_EQ(preview["written"], false);
    EXPECT_EQ(preview["would_write"], true);
    EXPECT_EQ(preview["account"],
              "build: changes to the data files in the folder: 1 player changed (1 field: "
              "batting), 0 added, 0 removed\n");
    ASSERT_EQ(preview["changes"].size(), 1u) << preview.dump();
    const Json& change = preview["changes"][0];
    EXPECT_EQ(change["kind"], "field");
    EXPECT_EQ(change["label"], "player 1 (Ulel Brindgate)");
    EXPECT_EQ(change["id"], 1);
    EXPECT_EQ(change["column"], "batting");
    EXPECT_EQ(change["old"], "62");
    EXPECT_EQ(change["new"], "63");
    EXPECT_EQ(change["line"], "player 1 (Ulel Brindgate): batting: 62 -> 63\n");
    for (const std::string& name : ListFolder(dir_.path())) {
        EXPECT_EQ(ReadFile(dir_ / name), before[name]) << name;
    }
    EXPECT_EQ(ListFolder(dir_.path()).size(), before.size());
    Call("POST", "/api/export", R"({"preview": "yes"})", 400);

    Json written = Call("POST", "/api/export", "{}", 200);
    EXPECT_EQ(written["written"], true);
    EXPECT_EQ(written["changes"].size(), 1u);
    ScratchFolder exported;
    ASSERT_TRUE(WriteFile(exported / "player.csv", ReadFile(dir_ / "player.csv")));
    ASSERT_TRUE(WriteFile(exported / "team.csv", ReadFile(dir_ / "team.csv")));
    RunExporter(exported.path());
    for (const char* name : kDataFiles) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFile(dir_ / name), ReadFile(exported / name));
    }
}

// Every refusal: its status, and the league as it was.
// Many cells in one request: one change, so one undo step; a cell its
// column refuses is named with the words a row's edit refuses it with, and
// the rest kept or the whole request refused, as asked.
TEST_F(InspectEditApi, ManyCellsAreOneStepAndEachRefusedCellIsNamed) {
    const Json league = Call("GET", "/api/league", "", 200);
    const std::string cells = R"({"cells": [
        {"row": 2, "column": "batting", "text": "71"},
        {"row": 2, "column": "last_name", "text": "Venn, Jr"},
        {"row": 5, "column": "first_name", "text": ""},
        {"row": 2, "column": "battting", "text": "70"},
        {"row": 756, "column": "batting", "text": "70"},
        {"row": 5, "column": "speed", "text": "12"},
        {"row": 5, "column": "speed", "text": "13"}], "refused": )";
    // The same refusals as a row's edit says them.
    std::vector<std::string> whys;
    for (const char* path_body :
         {R"(/api/players/2|{"last_name": "Venn, Jr"})", R"(/api/players/2|{"battting": "70"})",
          R"(/api/players/756|{"batting": "70"})"}) {
        std::string both = path_body;
        size_t bar = both.find('|');
        whys.push_back(Call("PUT", both.substr(0, bar), both.substr(bar + 1), 400)["error"]
                           .get<std::string>());
    }
    auto expect_refused = [&](const Json& refused) {
        ASSERT_EQ(refused.size(), 3u) << refused.dump(1);
        EXPECT_EQ(
            refused[0],
            Json({{"row", 2}, {"column", "last_name"}, {"text", "Venn, Jr"}, {"why", whys[0]}}));
        EXPECT_EQ(refused[1]["column"], "battting");
        EXPECT_EQ(refused[1]["why"], whys[1]);
        EXPECT_EQ(refused[2]["row"], 756);
        EXPECT_EQ(refused[2]["why"], whys[2]);
    };

    Json whole = Call("POST", "/api/cells", cells + R"("refuse"})", 422);
    EXPECT_NE(whole["error"].get<std::string>().find("3 cells were refused"), std::string::npos);
    expect_refused(whole["refused"]);
    EXPECT_EQ(Call("POST", "/api/cells", cells + "null}", 400).size(), 1u);
    EXPECT_EQ(Call("GET", "/api/league", "", 200).dump(), league.dump()) << "nothing changed";

    Json kept = Call("POST", "/api/cells", cells + R"("keep"})", 200);
    expect_refused(kept["refused"]);
    ASSERT_EQ(kept["rows"].size(), 2u);
    EXPECT_EQ(kept["rows"][0]["index"], 2);
    EXPECT_EQ(kept["rows"][0]["row"]["batting"], "71");
    EXPECT_EQ(kept["rows"][0]["row"]["last_name"], league["players"][2]["last_name"]);
    EXPECT_EQ(kept["rows"][1]["index"], 5);
    EXPECT_EQ(kept["rows"][1]["row"]["first_name"], "");
    EXPECT_EQ(kept["rows"][1]["row"]["speed"], "13") << "the later text of a cell named twice";
    EXPECT_EQ(kept["undo"], 1);
    EXPECT_EQ(kept["problems"], Call("GET", "/api/problems", "", 200));

    Json undone = Call("POST", "/api/undo", "", 200);
    EXPECT_EQ(undone["steps"].size(), 2u);
    EXPECT_EQ(undone["undo"], 0);
    EXPECT_EQ(Call("GET", "/api/league", "", 200)["players"], league["players"]);

    // Cells that change nothing make no step; none at all is no edit either.
    Json same = Call("POST", "/api/cells",
                     R"({"cells": [{"row": 0, "column": "batting", "text": )" +
                         league["players"][0]["batting"].dump() + "}]}",
                     200);
    EXPECT_EQ(same["rows"], Json::array());
    EXPECT_EQ(same["refused"], Json::array());
    EXPECT_EQ(Call("POST", "/api/cells", R"({"cells": []})", 200)["undo"], 0);
}

TEST_F(InspectEditApi, RefusesWhatItMustAndKeepsTheLeague) {
    const std::string before = Call("GET", "/api/league", "", 200).dump();
    const std::string port = std::to_string(port_);
    struct Case {
        const char* what;
        std::string method;
        std::string path;
        std::string body;
        httplib::Headers headers;
        int status;
    };
    httplib::Headers token = {{"X-Tarnwick-Token", token_}};
    const Case cases[] = {
        {"no token", "GET", "/api/league", "", {}, 403},
        {"a wrong token",
         "GET",
         "/api/league",
         "",
         {{"X-Tarnwick-Token", std::string(32, 'a')}},
         403},
        {"a token in the query of an API path", "GET", "/api/league?token=" + token_, "", {}, 403},
        {"a token in the query of an edit",
         "PUT",
         "/api/players/0?token=" + token_,
         R"({"batting": "1"})",
         {},
         403},
        {"no token for a file that is not the page's", "GET", "/player.csv", "", {}, 403},
        {"a bad Host",
         "GET",
         "/api/league",
         "",
         {{"X-Tarnwick-Token", token_}, {"Host", "evil.example:" + port}},
         403},
        {"another port in Host",
         "GET",
         "/api/league",
         "",
         {{"X-Tarnwick-Token", token_}, {"Host", "127.0.0.1:1"}},
         403},
        {"a foreign Origin",
         "PUT",
         "/api/players/0",
         R"({"batting": "1"})",
         {{"X-Tarnwick-Token", token_}, {"Origin", "http://evil.example"}},
         403},
        {"1 MiB and one byte", "PUT", "/api/players/0",
         R"({"last_name": ")" + std::string((1 << 20) - 16, 'x') + R"("})", token, 413},
        {"malformed JSON", "PUT", "/api/players/0", R"({"batting": )", token, 400},
        {"not an object", "PUT", "/api/players/0", R"(["batting"])", token, 400},
        {"an unknown column", "PUT", "/api/players/0", R"({"battting": "70"})", token, 400},
        {"a number for a text", "PUT", "/api/players/0", R"({"batting": 70})", token, 400},
        {"a comma in a text", "PUT", "/api/players/0", R"({"last_name": "Venn, Jr"})", token, 400},
        {"a line break in a text", "PUT", "/api/teams/0", R"({"text_a": "a\nb"})", token, 400},
        {"a row out of range", "PUT", "/api/players/756", R"({"batting": "70"})", token, 400},
        {"../ in a row number", "PUT", "/api/players/../0", R"({"batting": "70"})", token, 400},
        {"a negative row", "DELETE", "/api/players/-1", "", token, 400},
        {"a move to no team", "POST", "/api/move", R"({"player": 0, "team": "XXX"})", token, 400},
        {"a move of no player", "POST", "/api/move", R"({"player": "0", "team": "HOU"})", token,
         400},
        {"a move into a full team", "POST", "/api/move", R"({"player": 0, "team": "HOU"})", token,
         409},
        {"a release of a player of another team", "POST", "/api/move",
         R"({"player": 0, "team": "HOU", "release": 1})", token, 400},
        {"a release of no player", "POST", "/api/release", R"({"player": 756})", token, 400},
        {"a release of a free agent", "POST", "/api/release", R"({"player": 750})", token, 409},
        {"a signing of a player of a team", "POST", "/api/sign", R"({"player": 0, "team": "HOU"})",
         token, 409},
        {"cells that are no list", "POST", "/api/cells", R"({"cells": {"row": 0}})", token, 400},
        {"no cells", "POST", "/api/cells", R"({"refused": "keep"})", token, 400},
        {"a cell without its text", "POST", "/api/cells",
         R"({"cells": [{"row": 0, "column": "batting"}]})", token, 400},
        {"a cell's number for a text", "POST", "/api/cells",
         R"({"cells": [{"row": 0, "column": "batting", "text": 70}]})", token, 400},
        {"a cell's negative row", "POST", "/api/cells",
         R"({"cells": [{"row": -1, "column": "batting", "text": "70"}]})", token, 400},
        {"cells refused in no known way", "POST", "/api/cells",
         R"({"cells": [], "refused": "skip"})", token, 400},
        {"cells of 1 MiB and one byte", "POST", "/api/cells",
         R"({"cells": [{"row": 0, "column": "last_name", "text": ")" +
             std::string((1 << 20) - 57, 'x') + R"("}]})",
         token, 413},
        {"a path outside the page", "GET", "/../player.csv", "", token, 404},
        {"the league file by name", "GET", "/player.csv", "", token, 404},
        {"an unknown API", "GET", "/api/files", "", token, 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        httplib::Client client("127.0.0.1", port_);
        httplib::Result result =
            c.method == "GET"      ? client.Get(c.path, c.headers)
            : c.method == "PUT"    ? client.Put(c.path, c.headers, c.body, "application/json")
            : c.method == "DELETE" ? client.Delete(c.path, c.headers)
                                   : client.Post(c.path, c.headers, c.body, "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status) << result->body;
        Json body = Json::parse(result->body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << result->body;
        EXPECT_TRUE(body.contains("error"));
        EXPECT_EQ(body.size(), 1u) << "a refusal says why and nothing else";
        EXPECT_FALSE(result->has_header("Access-Control-Allow-Origin"));
    }
    EXPECT_EQ(Call("GET", "/api/league", "", 200).dump(), before);
}

// A connection made by hand, for the requests that a client library does
// not make: the bytes sent as they are, the answer read until the editor
// closes the connection.
struct RawConnection {
    explicit RawConnection(int port) {
        httplib::Error error = httplib::Error::Success;
        socket = httplib::detail::create_client_socket(
            "127.0.0.1", "127.0.0.1", port, AF_INET, true, nullptr, 5, 0, 10, 0, 10, 0, "", error);
    }
    ~RawConnection() {
        if (socket != INVALID_SOCKET) {
            httplib::detail::close_socket(socket);
        }
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = httplib::detail::send_socket(socket, bytes.data(), bytes.size(), 0);
            if (n <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

    // The status and the body of the answer.
    std::pair<int, std::string> Answer() {
        std::string text;
        char buffer[4096];
        for (;;) {
            ssize_t n = httplib::detail::read_socket(socket, buffer, sizeof buffer, 0);
            if (n <= 0) {
                break;
            }
            text.append(buffer, static_cast<size_t>(n));
        }
        int status = text.size() > 12 ? std::atoi(text.c_str() + 9) : 0;
        size_t body = text.find("\r\n\r\n");
        return {status, body == std::string::npos ? "" : text.substr(body + 4)};
    }

    socket_t socket = INVALID_SOCKET;
};

class InspectEditLimits : public InspectEditApi {
   protected:
    void SetUp() override {
#ifndef _WIN32
        // A send to a connection the editor closed fails instead of ending the test.
        std::signal(SIGPIPE, SIG_IGN);
#endif
        InspectEditApi::SetUp();
    }

    // The request line and the headers every request needs, then extra.
    std::string Head(const std::string& line, const std::string& extra) const {
        return line + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
               "\r\nX-Tarnwick-Token: " + token_ + "\r\n" + extra + "\r\n";
    }
};

// Every form of body is held to the limit and the type, and each refusal
// says its own reason.
TEST_F(InspectEditLimits, BodiesAreHeldToTheirLimitAndTypeInEveryForm) {
    const std::string json = "Content-Type: application/json\r\n";
    const std::string big = R"({"last_name": ")" + std::string(9000, 'x') + R"("})";
    struct Case {
        const char* what;
        std::string request;
        int status;
        const char* reason;  // in the error's text
    };
    const Case cases[] = {
        {"a chunked body",
         Head("PUT /api/players/0", json + "Transfer-Encoding: chunked\r\n") +
             "6\r\n{\"batt\r\nb\r\ning\": \"71\"}\r\n0\r\n\r\n",
         200, nullptr},
        {"cells in chunks",
         Head("POST /api/cells", json + "Transfer-Encoding: chunked\r\n") +
             "11\r\n{\"cells\": [{\"row\"\r\n"
             "26\r\n: 1, \"column\": \"speed\", \"text\": \"9\"}]}\r\n0\r\n\r\n",
         200, nullptr},
        {"cells over the limit, body unsent",
         Head("POST /api/cells", json + "Content-Length: 1048577\r\n"), 413, "larger than 1 MiB"},
        {"malformed chunks",
         Head("PUT /api/players/0", json + "Transfer-Encoding: chunked\r\n") +
             "zz\r\n{}\r\n0\r\n\r\n",
         400, "its chunks cannot be read"},
        {"JSON sent as a form",
         Head("PUT /api/players/0",
              "Content-Type: application/x-www-form-urlencoded\r\n"
              "Content-Length: " +
                  std::to_string(big.size()) + "\r\n") +
             big,
         415, "must be JSON"},
        {"a body without a type", Head("PUT /api/players/0", "Content-Length: 2\r\n") + "{}", 415,
         "must be JSON"},
        {"a gzip body",
         Head("PUT /api/players/0", json + "Content-Encoding: gzip\r\nContent-Length: 2\r\n") +
             "{}",
         415, "uncompressed"},
        {"a length over the limit, body unsent",
         Head("PUT /api/players/0", json + "Content-Length: 2000000\r\n"), 413,
         "larger than 1 MiB"},
        {"a POST without a length", Head("POST /api/undo", ""), 400, "Content-Length: 0"},
        {"a length that is no number",
         Head("PUT /api/players/0", json + "Content-Length: 2x\r\n") + "{}", 400, "not a number"},
        {"another transfer coding",
         Head("PUT /api/players/0", json + "Transfer-Encoding: gzip\r\n"), 400, "chunked"},
        {"a length and chunks",
         Head("PUT /api/players/0", json + "Transfer-Encoding: chunked\r\n"
                                           "Content-Length: 5\r\n") +
             "0\r\n\r\n",
         400, "both"},
        {"a DELETE with a body",
         Head("DELETE /api/players/3", json + "Content-Length: 2\r\n") + "{}", 400,
         "takes no body"},
        {"another method", Head("PATCH /api/players/0", json + "Content-Length: 2\r\n") + "{}", 405,
         "GET, PUT, POST and DELETE"},
        {"a line that is no request", "NOT HTTP\r\n\r\n", 400, "request line"},
        {"a head that never ends", "GET /api/league HTTP/1.1\r\nHost: x\r\n", 408, "in time"},
        {"a range of an answer", Head("GET /api/problems", "Range: bytes=0-5\r\n"), 200, nullptr},
        {"ranges of an answer", Head("GET /api/problems", "Range: bytes=0-1,3-4,100000-200000\r\n"),
         200, nullptr},
        {"a body asked for without the token",
         "POST /api/save HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
             "\r\nExpect: 100-continue\r\n" + json + "Content-Length: 2\r\n\r\n",
         403, "token"},
        {"a body over the limit asked for",
         Head("PUT /api/players/0", json + "Expect: 100-continue\r\nContent-Length: 2000000\r\n"),
         413, "larger than 1 MiB"},
        {"a body to a path that takes none",
         Head("POST /api/nothing", json + "Transfer-Encoding: chunked\r\n") +
             "2\r\n{}\r\n0\r\n\r\n",
         404, "not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawConnection raw(port_);
        ASSERT_TRUE(raw.Send(c.request));
        auto [status, body] = raw.Answer();
        EXPECT_EQ(status, c.status) << body;
        Json answer = Json::parse(body, nullptr, false);
        EXPECT_FALSE(answer.is_discarded()) << "not whole JSON: " << body;
        if (c.reason != nullptr) {
            ASSERT_TRUE(answer.is_object()) << body;
            EXPECT_NE(answer["error"].get<std::string>().find(c.reason), std::string::npos)
                << answer["error"];
        }
    }
    Json league = Call("GET", "/api/league", "", 200);
    EXPECT_EQ(league["players"][0]["batting"], "71");
    EXPECT_EQ(league["players"][1]["speed"], "9");
    EXPECT_EQ(league["players"].size(), 756u);
    EXPECT_EQ(league["undo"], 2) << "two edits, the chunked ones";
}

// A chunked body over the limit is refused once the limit is passed, not
// after it was read whole.
TEST_F(InspectEditLimits, AChunkedBodyOverTheLimitIsRefusedBeforeItIsRead) {
    RawConnection raw(port_);
    ASSERT_TRUE(raw.Send(Head("PUT /api/players/0",
                              "Content-Type: application/json\r\n"
                              "Transfer-Encoding: chunked\r\n") +
                         "10000\r\n{\"last_name\": \"" + std::string(0x10000 - 15, 'x') + "\r\n"));
    constexpr size_t kSent = size_t{256} << 20;
    std::atomic<size_t> sent{0};
    std::thread sender([&] {
        const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
        while (sent < kSent && raw.Send(chunk)) {
            sent += 0x10000;
        }
    });
    auto [status, body] = raw.Answer();
    sender.join();
    EXPECT_EQ(status, 413) << body;
    EXPECT_EQ(Json::parse(body, nullptr, false),
              Json({{"error", "the body is larger than 1 MiB"}}));
    EXPECT_LT(sent.load(), kSent) << "the editor read the whole body";
    EXPECT_EQ(Call("GET", "/api/league", "", 200)["undo"], 0);
}

// Connections that send a header line now and then, without the token, hold
// no one back: the user's requests are answered meanwhile.  (The client's
// timeout is only a guard against a hang.)
TEST_F(InspectEditLimits, SlowConnectionsDoNotHoldTheUsersRequestsBack) {
    constexpr int kSlow = 60;
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < kSlow; ++i) {
        slow.push_back(std::make_unique<RawConnection>(port_));
        slow.back()->Send("GET /api/league HTTP/1.1\r\n");
    }
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        for (int round = 0; !done; ++round) {
            for (auto& connection : slow) {
                connection->Send("X-Slow-" + std::to_string(round) + ": 1\r\n");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    httplib::Client user("127.0.0.1", port_);
    user.set_default_headers({{"X-Tarnwick-Token", token_}});
    user.set_connection_timeout(10);
    user.set_read_timeout(10);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        httplib::Result result = user.Get("/api/problems");
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, 200);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    done = true;
    trickle.join();
}

// A port that an editor holds is refused to a second one, never shared.
TEST_F(InspectEditApi, ATakenPortIsRefusedNotShared) {
    std::string port = std::to_string(port_);
    RunResult second =
        RunInspector({"edit", "--no-browser", "--port", port, dir_.path()}, dir_.path());
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "tarnwick-inspect: port " + port + " is in use\n");
    EXPECT_EQ(Call("GET", "/api/league", "", 200)["players"].size(), 756u);
}

// A league too large to edit is refused at load, its size and the limit
// named.
TEST(InspectEdit, ALeagueTooLargeToEditIsRefusedAtLoad) {
    ScratchFolder dir;
    ASSERT_TRUE(WriteFile(dir / "player.csv", SamplePlayers()));
    ASSERT_TRUE(WriteFile(dir / "team.csv", SampleTeams()));
    uint64_t teams = SampleTeams().size();
    std::filesystem::resize_file(std::filesystem::path(dir / "player.csv"), (uint64_t{40} << 20));
    RunResult run = RunInspector({"edit", "--no-browser", dir.path()}, dir.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "tarnwick-inspect: the league is too large to edit: player.csv and team.csv hold " +
                  std::to_string((uint64_t{40} << 20) + teams) +
                  " bytes, and the editor takes at most 33554432 (32 MiB); a league the "
                  "game can hold is far smaller\n");
}

// A league that cannot be loaded is said as normalize says it, and nothing
// is served.
TEST(InspectEdit, ALeagueThatCannotBeLoadedIsNamedAndNotServed) {
    ScratchFolder dir;
    std::string players = SamplePlayers();
    // The search text is 9 characters long with its quotes. The name stands in the second row,
    // which is why the message below says player.csv:2, and the comma is inside the quotes, so it
    // is part of the field and no separator.
    players.replace(players.find("\"Tarning\""), 9, "\"Tar,ning\"");
    ASSERT_TRUE(WriteFile(dir / "player.csv", players));
    ASSERT_TRUE(WriteFile(dir / "team.csv", SampleTeams()));
    // --no-browser keeps the test from opening a window should the command get that far.
    // RunInspector waits for the command to end, so its returning with an exit code means that no
    // server was left running.
    RunResult run = RunInspector({"edit", "--no-browser", dir.path()}, dir.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "tarnwick-inspect: player.csv:2: a comma in the field, which the strict form cannot "
              "carry (last_name)\n");
    // A folder that does not exist ends the same way. Just the code and the empty output are
    // checked here, not the wording.
    RunResult missing = RunInspector({"edit", "--no-browser", dir / "none"}, dir.path());
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.out, "");
}

// Each way a league is refused at load, as printed: one reason on the
// tool's line, several problems one a line under a heading.
TEST(InspectEdit, EachLoadRefusalIsPrintedWhole) {
    struct Case {
        const char* name;     // what is wrong
        std::string players;  // player.csv
        std::string teams;    // team.csv
        const char* folder;   // the folder given, in the scratch folder
        std::string err;      // standard error
    };
    std::string two_problems = SamplePlayers();
    two_problems.replace(two_problems.find("\"Tarning\""), 9, "\"Tar,ning\"");
    size_t third = two_problems.find('\n', two_problems.find('\n') + 1) + 1;
    two_problems.insert(third + 1, 1, '\0');
    const Case cases[] = {
        {"another file's records", SamplePlayers(), SamplePlayers(), ".",
         "tarnwick-inspect: team.csv: 63 fields, not 38: the records of another file\n"},
        {"no CSV", SamplePlayers(), "x\n", ".",
         "tarnwick-inspect: team.csv: not a spreadsheet's CSV of this file's 38 columns "
         "(tarnwick-inspect build says more)\n"},
        {"two problems", two_problems, SampleTeams(), ".",
         "tarnwick-inspect: the league cannot be loaded until these are mended:\n"
         "player.csv:2: a comma in the field, which the strict form cannot carry (last_name)\n"
         "player.csv:3: a NUL byte in the field, which the strict form cannot carry "
         "(last_name)\n"},
        {"no folder", SamplePlayers(), SampleTeams(), "nowhere",
         "tarnwick-inspect: nowhere: cannot enter: " + std::string(std::strerror(ENOENT)) + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        ASSERT_TRUE(WriteFile(dir / "player.csv", c.players));
        ASSERT_TRUE(WriteFile(dir / "team.csv", c.teams));
        RunResult run = RunInspector({"edit", "--no-browser", c.folder}, dir.path());
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}

// The page's own files come without the token and set no cookie; a cookie
// that holds the token admits nothing.
TEST_F(InspectEditApi, ThePageNeedsNoTokenAndNoCookieAdmits) {
    httplib::Client browser("127.0.0.1", port_);
    for (const std::string& path : std::vector<std::string>{"/", "/?token=" + token_, "/index.html",
                                                            "/main.js", "/editor.css"}) {
        SCOPED_TRACE(path);
        httplib::Result file = browser.Get(path);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->status, 200);
        EXPECT_FALSE(file->has_header("Set-Cookie"));
        EXPECT_EQ(file->get_header_value("Referrer-Policy"), "no-referrer");
    }
    EXPECT_NE(browser.Get("/")->body.find("<script type=\"module\" src=\"/main.js\""),
              std::string::npos);
    // A browser runs a module only when it comes as JavaScript.
    for (const char* module :
         {"/main.js", "/state.js", "/api.js", "/problems.js", "/teams.js", "/players.js"}) {
        httplib::Result file = browser.Get(module);
        ASSERT_TRUE(file) << module;
        EXPECT_EQ(file->status, 200) << module;
        EXPECT_EQ(file->get_header_value("Content-Type"), "text/javascript; charset=utf-8")
            << module;
    }
    for (const char* cookie : {"tarnwick_token=", "a=b; tarnwick_token="}) {
        httplib::Result league = browser.Get(
            "/api/league",
            {{"Cookie", cookie + token_}, {"Origin", "http://127.0.0.1:" + std::to_string(port_)}});
        ASSERT_TRUE(league);
        EXPECT_EQ(league->status, 403) << cookie;
    }
}

#ifndef _WIN32
// The browser is opened on a private file, never on the token: a fake
// opener first on PATH keeps its arguments, the file and their modes, then
// ends the editor by the page's Quit (through bash's /dev/tcp) or by a
// signal (Ctrl-C, kill, a closed terminal, the quit key); either way the
// file and its folder are gone after.
TEST(InspectEdit, OpensTheBrowserOnAPrivatePageThatForwardsToTheToken) {
    const char* opener = R"sh(#!/bin/bash
printf '%s\n' "$@" > "$FAKE_LOG/argv"
stat -c '%a' "$1" "$(dirname "$1")" > "$FAKE_LOG/modes"
cp "$1" "$FAKE_LOG/page.html"
if [ "$FAKE_END" = quit ]; then
    address=$(grep -o 'http://127.0.0.1:[0-9]*/#token=[0-9a-f]*' "$1" | head -n 1)
    port=${address#http://127.0.0.1:}; port=${port%%/*}
    if [ -n "$address" ] && exec 3<>"/dev/tcp/127.0.0.1/$port"; then
        printf 'POST /api/quit HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nX-Tarnwick-Token: %s\r\nContent-Length: 0\r\nConnection: close\r\n\r\n' "$port" "${address##*=}" >&3
        cat <&3 > /dev/null
    else
        kill -TERM "$PPID"  # no page to quit by: the test fails, but ends
    fi
else
    kill -"$FAKE_END" "$PPID"
fi
)sh";
    const std::pair<std::string, int> ends[] = {
        {"quit", 0}, {"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}, {"QUIT", SIGQUIT}};
    for (const auto& [end, signal_number] : ends) {
        SCOPED_TRACE(end);
        ScratchFolder dir;
        ASSERT_TRUE(WriteFile(dir / "player.csv", SamplePlayers()));
        ASSERT_TRUE(WriteFile(dir / "team.csv", SampleTeams()));
        const std::string bin = dir / "bin";
        const std::string runtime = dir / "runtime";
        const std::string log = dir / "log";
        for (const std::string& folder : {bin, runtime, log}) {
            std::filesystem::create_directory(folder);
        }
        ASSERT_TRUE(WriteFile(bin + "/xdg-open", opener));
        std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
        RunOptions options = InFolder(
            dir.path(), {"PATH=" + bin + ":" + std::getenv("PATH"), "XDG_RUNTIME_DIR=" + runtime,
                         "FAKE_LOG=" + log, "FAKE_END=" + end});
        options.args = {"edit", "--port", "0"};
        RunResult run = RunTool(InspectorPath(), options);
        if (signal_number == 0) {
            EXPECT_EQ(run.exit_code, 0) << run.err;
        } else {
            EXPECT_EQ(run.signal, signal_number) << run.err;
        }
        EXPECT_EQ(run.err, "");
        const std::string address = run.out.substr(0, run.out.find('\n'));
        const std::string token = address.substr(address.find("?token=") + 7);
        ASSERT_EQ(token.size(), 32u) << run.out;

        const std::string argv = ReadFile(log + "/argv");
        EXPECT_EQ(argv.find(token), std::string::npos) << argv;
        const std::string page = argv.substr(0, argv.find('\n'));
        EXPECT_EQ(argv, page + "\n") << "one argument, the page's path";
        EXPECT_EQ(page.rfind(runtime + "/tarnwick-edit-", 0), 0u) << page;
        EXPECT_EQ(ReadFile(log + "/modes"), "600\n700\n");
        EXPECT_NE(
            ReadFile(log + "/page.html")
                .find("url=" + address.substr(0, address.find('?')) + "#token=" + token + "\""),
            std::string::npos);
        EXPECT_TRUE(ListFolder(runtime).empty()) << "the page and its folder are left behind";
    }
}
#endif

}  // namespace
}  // namespace tarnwick::test
