// End-to-end runs of the Windows executables in what only Windows has: a
// data file that another program holds open without sharing it, a data file
// marked read-only, and file names outside ASCII given to the inspector
// through the wide-character command line.  (A folder in the way of a data
// file is a failure of both systems, in e2e_failures_test.cpp.)
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "league.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

std::wstring Wide(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

// A file opened by "another program", with the given sharing, while alive.
class HeldFile {
   public:
    HeldFile(const std::string& path, DWORD share)
        : handle_(CreateFileW(Wide(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldFile() { Release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Release() {
        if (ok()) {
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
    }

   private:
    HANDLE handle_;
};

struct HoldCase {
    const char* name;  // the test's name
    DWORD share;       // what the holder lets others do with the file
};

void PrintTo(const HoldCase& c, std::ostream* out) {
    *out << c.name;
}

class HeldDataFile : public ::testing::TestWithParam<HoldCase> {};

// The exporter needs to write the file and put another in its place; a
// holder that does not share both keeps it from doing so.
TEST_P(HeldDataFile, FailsToOpenAndIsLeftAsItWas) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(WriteLeague(dir.path(), MiniLeague()));
    ASSERT_TRUE(WriteFile(dir / "LAA.DAT", "older LAA"));
    ASSERT_TRUE(WriteFile(dir / "HOU.DAT", "older HOU"));
    HeldFile holder(dir / "HOU.DAT", GetParam().share);
    ASSERT_TRUE(holder.ok());

    const RunResult run = RunExporter(dir.path());
    holder.Release();

    EXPECT_EQ(run.out, MiniLeagueHead() + SavingLines(75) + "Writing  LAA.DAT \n" +
                           "** Error opening HOU.DAT\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 255);
    // Nothing is put in place: the files written before it are dropped too.
    EXPECT_EQ(ReadFile(dir / "LAA.DAT"), "older LAA");
    EXPECT_EQ(ReadFile(dir / "HOU.DAT"), "older HOU");
    EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "team.csv", "LAA.DAT", "HOU.DAT"}));
}

INSTANTIATE_TEST_SUITE_P(
    e2eWindows, HeldDataFile,
    ::testing::Values(HoldCase{"NotShared", 0}, HoldCase{"SharedForReading", FILE_SHARE_READ},
                      HoldCase{"SharedButNotForDeleting", FILE_SHARE_READ | FILE_SHARE_WRITE}),
    [](const ::testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

TEST(e2eWindows, ReadOnlyDataFileFailsToOpenAndIsLeftAsItWas) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(WriteLeague(dir.path(), MiniLeague()));
    ASSERT_TRUE(WriteFile(dir / "tarnwickplyr.dat", "older players"));
    ASSERT_TRUE(
        SetFileAttributesW(Wide(dir / "tarnwickplyr.dat").c_str(), FILE_ATTRIBUTE_READONLY));

    const RunResult run = RunExporter(dir.path());

    EXPECT_EQ(run.out, MiniLeagueHead() + "** Error opening tarnwickplyr.dat\n");
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(ReadFile(dir / "tarnwickplyr.dat"), "older players");
    EXPECT_EQ(ListFolder(dir.path()), Sorted({"player.csv", "team.csv", "tarnwickplyr.dat"}));
    SetFileAttributesW(Wide(dir / "tarnwickplyr.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Copies a file to a name given in UTF-8.
bool CopyTo(const std::string& from, const std::string& to) {
    return CopyFileW(Wide(from).c_str(), Wide(to).c_str(), FALSE) != 0;
}

TEST(e2eWindows, InspectorTakesNamesOutsideAscii) {
    ScratchFolder dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(WriteLeague(dir.path(), MiniLeague()));
    ASSERT_EQ(RunExporter(dir.path()).exit_code, 0);
    const std::string team_name =
        "\xC3\x89quipe \xC3\xB1 \xE6\x97\xA5\xE6\x9C\xAC.DAT";  // Équipe ñ 日本
    const std::string folder = "Saison \xC3\xA9t\xC3\xA9";      // Saison été
    ASSERT_TRUE(CopyTo(dir / "LAA.DAT", dir / team_name));
    ASSERT_TRUE(CreateDirectoryW(Wide(dir / folder).c_str(), nullptr));
    for (const char* name : {"tarnwickplyr.dat", "LAA.DAT", "HOU.DAT", "OAK.DAT"}) {
        ASSERT_TRUE(CopyTo(dir / name, dir / folder + "/" + name));
    }

    RunResult by_ascii = RunInspector({"team", "LAA.DAT"}, dir.path());
    RunResult by_name = RunInspector({"team", team_name}, dir.path());
    EXPECT_EQ(by_name.exit_code, 0) << by_name.err;
    EXPECT_EQ(by_name.out, by_ascii.out);
    EXPECT_EQ(by_name.err, "");

    RunResult shown = RunInspector({"show", team_name}, dir.path());
    EXPECT_EQ(shown.out.substr(0, team_name.size() + 1), team_name + ":");

    RunResult same = RunInspector({"diff", ".", folder}, dir.path());
    EXPECT_EQ(same.exit_code, 0) << same.out << same.err;

    const std::string missing = "n\xC3\xB6pe.DAT";  // nöpe.DAT
    RunResult absent = RunInspector({"show", missing}, dir.path());
    EXPECT_EQ(absent.exit_code, 1);
    EXPECT_EQ(absent.err,
              "tarnwick-inspect: " + missing + ": cannot open: No such file or directory\n");
}

}  // namespace
}  // namespace tarnwick::test
