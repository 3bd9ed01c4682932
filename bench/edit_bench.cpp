// The league editor's server under load: a league of 1,750 players (the
// sample league's 750 on rosters and 1,000 free agents) in a scratch folder,
// served on a free port and asked through a real HTTP client.  It times the
// league's load, an edit answered with its problems, and an undo and a redo,
// each over many requests, with the size of their answers, reads the
// process's resident memory over 10,000 edits, and times 20 saves of an edit
// each (the pair and its journal flushed to disk).
//
// Usage: tarnwick-edit-bench [EDITS]   (default 10000)
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/edit_server.h"

#ifndef TARNWICK_EXAMPLES_DIR
// Fallback when the build does not define the folder. Being relative, it is found only when the
// bench starts in the folder that holds examples.
#define TARNWICK_EXAMPLES_DIR "examples"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Returns the bytes unchanged, line ends included. A file that cannot be opened gives an empty
// string, which is how WriteLeague notices a missing sample.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The sample league with 1,000 free agents more: copies of its first free
// agent under new IDs.
bool WriteLeague(const std::string& dir) {
    std::string players = ReadAll(std::string(TARNWICK_EXAMPLES_DIR) + "/player.csv");
    std::string teams = ReadAll(std::string(TARNWICK_EXAMPLES_DIR) + "/team.csv");
    if (players.empty() || teams.empty()) {
        return false;
    }
    // The sample's rostered players, then free agents up to 1,000.
    std::vector<std::string> lines;
    std::istringstream in(players);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // Each match below overwrites the one before, so the last line with a quoted FA field becomes
    // the template. All such lines are left out of the copy, so the new free agents replace the
    // sample's own instead of adding to them.
    std::string free_agent;
    std::string out;
    for (const std::string& line : lines) {
        if (line.find("\"FA\"") != std::string::npos) {
            free_agent = line;
        } else {
            out += line + "\n";
        }
    }
    if (free_agent.empty()) {
        return false;
    }
    // "last","first","specific","extra","ID",...: the fifth field is the ID.
    size_t start = 0;
    // Each step moves past one more comma, so after four of them start is at the opening quote of
    // the fifth field. This counts plain commas, so the first four fields must not contain one.
    for (int k = 0; k < 4; ++k) {
        start = free_agent.find(',', start) + 1;
    }
    size_t end = free_agent.find(',', start);
    // Only the ID differs between copies: the text before start and from the comma at end onwards
    // is reused. The IDs run from 5001 to 6000, so no two copies share one.
    for (int i = 0; i < 1000; ++i) {
        out += free_agent.substr(0, start) + "\"" + std::to_string(5001 + i) + "\"" +
               free_agent.substr(end) + "\n";
    }
    // The unnamed stream is closed at the end of its statement, so both files are fully written
    // before the server loads them.
    std::ofstream(dir + "/player.csv", std::ios::binary) << out;
    std::ofstream(dir + "/team.csv", std::ios::binary) << teams;
    return true;
}

// Resident memory of this process as Linux reports it, or -1 when there is no VmRSS line. The
// server runs on a thread of this same process, so the figure covers server, client and the
// bench's own lists.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

struct Spread {
    double median;
    double p95;
    double worst;
};

struct Sizes {
    size_t median;
    size_t largest;
};

// Takes its list by value because sorting would disturb the caller's order. The list must not be
// empty. With an even count the median is the upper of the middle two: of 200 sizes, index 100.
Sizes SizesOf(std::vector<size_t> bytes) {
    std::sort(bytes.begin(), bytes.end());
    return {bytes[bytes.size() / 2], bytes.back()};
}

// The p95 index is rounded down: 50 runs give 47, the 48th fastest. With 20 runs it is 19, the
// last one, so for the saves p95 and worst are the same figure.
Spread SpreadOf(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back()};
}

double Milliseconds(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv) {
    int edits = argc > 1 ? std::atoi(argv[1]) : 10000;
    char folder[] = "/tmp/tarnwick-edit-bench-XXXXXX";
    // mkdtemp fills in the Xs of folder in place, so the array must be writable.
    const char* made = mkdtemp(folder);
    std::string dir = made != nullptr ? made : "";
    if (dir.empty() || !WriteLeague(dir)) {
        std::fprintf(stderr, "cannot make the league in %s\n", folder);
        return 1;
    }
    std::string error;
    auto server = tarnwick::inspect::StartEditServer(dir.c_str(), 0, nullptr, &error);
    if (!server) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::string address = tarnwick::inspect::EditServerAddress(*server);
    // The port follows the last colon, and atoi stops at the first character that is not a digit.
    // The token is everything after "token=".
    int port = std::atoi(address.c_str() + address.rfind(':') + 1);
    std::string token = address.substr(address.find("token=") + 6);
    std::thread serving([&] { tarnwick::inspect::ServeEditRequests(*server); });
    httplib::Client client("127.0.0.1", port);
    // One connection is reused, so the timings leave out reconnecting, and no-delay keeps small
    // requests from being held back.
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_default_headers({{"X-Tarnwick-Token", token}});

    std::vector<double> loads;
    for (int i = 0; i < 50; ++i) {
        Clock::time_point start = Clock::now();
        httplib::Result league = client.Get("/api/league");
        loads.push_back(Milliseconds(start));
        if (!league || league->status != 200) {
            std::fprintf(stderr, "GET /api/league failed\n");
            return 1;
        }
    }
    std::vector<double> answers;
    std::vector<size_t> answer_bytes;
    long after_warmup = 0;
    for (int i = 0; i < edits; ++i) {
        // Ratings in and out of range, on players all over the league.
        std::string body = "{\"batting\": \"" + std::to_string(40 + i % 70) + "\"}";
        // 37 and 1750 share no factor, so any 1750 edits in a row touch each player index once.
        // The ratings cycle from 40 to 109.
        std::string path = "/api/players/" + std::to_string((i * 37) % 1750);
        Clock::time_point start = Clock::now();
        httplib::Result answer = client.Put(path, body, "application/json");
        answers.push_back(Milliseconds(start));
        if (!answer || answer->status != 200) {
            std::fprintf(stderr, "PUT %s failed\n", path.c_str());
            return 1;
        }
        answer_bytes.push_back(answer->body.size());
        // The baseline is taken after 100 edits, so that start-up allocations do not count as
        // growth.
        if (i == 99) {
            after_warmup = ResidentKiB();
        }
    }
    long at_end = ResidentKiB();
    // An undo and a redo of the last edits, in turn.
    std::vector<double> steps;
    std::vector<size_t> step_bytes;
    // Undo comes first so that each redo has something to restore. The even count ends on a redo.
    for (int i = 0; i < 200; ++i) {
        const char* path = i % 2 == 0 ? "/api/undo" : "/api/redo";
        Clock::time_point start = Clock::now();
        httplib::Result answer = client.Post(path, "", "application/json");
        steps.push_back(Milliseconds(start));
        if (!answer || answer->status != 200) {
            std::fprintf(stderr, "POST %s failed\n", path);
            return 1;
        }
        step_bytes.push_back(answer->body.size());
    }
    std::vector<double> saves;
    for (int i = 0; i < 20; ++i) {
        // The rating changes every round, 50 to 69, so each save has a new edit to write. The
        // clock starts after the edit, which leaves only the save in the time.
        std::string body = "{\"batting\": \"" + std::to_string(50 + i) + "\"}";
        httplib::Result edit = client.Put("/api/players/3", body, "application/json");
        Clock::time_point start = Clock::now();
        httplib::Result saved = client.Post("/api/save", "", "application/json");
        saves.push_back(Milliseconds(start));
        if (!edit || !saved || saved->status != 200) {
            std::fprintf(stderr, "POST /api/save failed\n");
            return 1;
        }
    }
    Spread load = SpreadOf(loads);
    Spread edit = SpreadOf(answers);
    Spread step = SpreadOf(steps);
    Sizes edit_size = SizesOf(answer_bytes);
    Sizes step_size = SizesOf(step_bytes);
    std::printf("league of 1750 players, %d edits\n", edits);
    std::printf("GET /api/league:        median %.2f ms, p95 %.2f ms, worst %.2f ms (%zu runs)\n",
                load.median, load.p95, load.worst, loads.size());
    std::printf(
        "edit with its problems: median %.2f ms, p95 %.2f ms, worst %.2f ms (%zu runs); "
        "target under 20 ms: %s\n",
        edit.median, edit.p95, edit.worst, answers.size(), edit.p95 < 20.0 ? "met" : "NOT met");
    std::printf("edit's answer:          median %zu bytes, largest %zu bytes\n", edit_size.median,
                edit_size.largest);
    std::printf(
        "undo or redo:           median %.2f ms, p95 %.2f ms, worst %.2f ms (%zu runs); "
        "answer median %zu bytes, largest %zu bytes\n",
        step.median, step.p95, step.worst, steps.size(), step_size.median, step_size.largest);
    Spread save = SpreadOf(saves);
    std::printf("save of an edit:        median %.2f ms, p95 %.2f ms, worst %.2f ms (%zu runs)\n",
                save.median, save.p95, save.worst, saves.size());
    std::printf("resident memory: %ld KiB after 100 edits, %ld KiB after %d (%+ld KiB)\n",
                after_warmup, at_end, edits, at_end - after_warmup);
    // The serving thread must end before join can return, and it uses server by reference, so the
    // join has to come before main gives server up.
    client.Post("/api/quit", "", "application/json");
    serving.join();
    std::error_code ignored;
    // The error code overload does not throw, so a failed clean-up leaves the results and exit
    // status alone.
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
