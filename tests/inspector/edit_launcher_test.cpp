// The Windows launcher of the editor, tarnwick-edit.cmd, as Explorer starts
// it when a league folder is dropped on it: cmd.exe runs it with the folder
// as its argument, it finds tarnwick-inspect.exe beside itself, and the
// editor it starts serves that folder's league until the page's Quit,
// having opened the browser on a launch page in the user's temporary
// folder, which is gone once it ends.
#include <gtest/gtest.h>
#include <httplib.h>
#include <windows.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "files.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

std::wstring Wide(const std::string& text) {
    return std::filesystem::path(text).wstring();
}

// The launch page in the user's temporary folder of the editor whose token
// it is, or "".
std::string LaunchPage(const std::string& token) {
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), error)) {
        std::filesystem::path page = entry.path() / "tarnwick-edit.html";
        if (entry.path().filename().string().rfind("tarnwick-edit-", 0) == 0 &&
            ReadFile(page.string()).find(token) != std::string::npos) {
            return page.string();
        }
    }
    return "";
}

TEST(InspectEditLauncher, ServesTheFolderDroppedOnItAndOpensItsLaunchPage) {
    ScratchFolder tools;
    ScratchFolder place;
    const std::string league = place / "my league";
    std::filesystem::create_directory(league);
    ASSERT_TRUE(WriteFile(league + "/player.csv", SamplePlayers()));
    ASSERT_TRUE(WriteFile(league + "/team.csv", SampleTeams()));
    std::filesystem::copy_file(InspectorPath(), tools / "tarnwick-inspect.exe");
    std::filesystem::copy_file(TARNWICK_EDIT_LAUNCHER, tools / "tarnwick-edit.cmd");

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inherit, 0));
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = write_end;
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    // cmd /c takes the whole line between its outer quotes.
    std::wstring line =
        L"cmd.exe /c \"\"" + Wide(tools / "tarnwick-edit.cmd") + L"\" \"" + Wide(league) + L"\"\"";
    PROCESS_INFORMATION child = {};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &start, &child));
    CloseHandle(write_end);

    // The editor's first line: its address.
    std::string first;
    char c = 0;
    DWORD got = 0;
    while (::ReadFile(read_end, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
        first += c;
    }
    if (!first.empty() && first.back() == '\r') {
        first.pop_back();
    }
    ASSERT_EQ(first.rfind("http://127.0.0.1:", 0), 0u) << first;
    size_t slash = first.find('/', 17);
    int port = std::stoi(first.substr(17, slash - 17));
    std::string token = first.substr(first.find("token=") + 6);
    // The browser is opened on a page in the user's temporary folder that
    // forwards to the token's address; it is written just after that line.
    std::string launch;
    for (int i = 0; i < 500 && launch.empty(); ++i) {
        launch = LaunchPage(token);
        Sleep(10);
    }
    ASSERT_FALSE(launch.empty()) << "no launch page in " << std::filesystem::temp_directory_path();
    EXPECT_NE(
        ReadFile(launch).find("url=" + first.substr(0, first.find('?')) + "#token=" + token + "\""),
        std::string::npos);
    httplib::Client client("127.0.0.1", port);
    client.set_default_headers({{"X-Tarnwick-Token", token}});
    httplib::Result answer = client.Get("/api/league");
    ASSERT_TRUE(answer);
    nlohmann::json body = nlohmann::json::parse(answer->body, nullptr, false);
    EXPECT_EQ(std::filesystem::path(body["folder"].get<std::string>()),
              std::filesystem::path(league));
    EXPECT_EQ(body["players"].size(), 756u);
    ASSERT_TRUE(client.Post("/api/quit", "", "application/json"));

    EXPECT_EQ(WaitForSingleObject(child.hProcess, 30000), WAIT_OBJECT_0);
    DWORD status = 1;
    GetExitCodeProcess(child.hProcess, &status);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(LaunchPage(token), "") << "the launch page is left behind";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(launch).parent_path()));
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    CloseHandle(read_end);
}

}  // namespace
}  // namespace tarnwick::test
