// Fuzz target for a whole export run.
//
// The input is split at the first "=team.csv=\n" into player.csv (before)
// and team.csv (after); without that marker there is no team.csv.  Both
// are written into a scratch folder, the export runs in-process, and the
// run is checked against what holds for every input: it ends with status 0
// (-1 exactly when team.csv is missing), every line of output is complete,
// the player data file is whole 200-byte records in team order with zero
// reserved bytes, every team file is 4381 bytes with zero reserved bytes,
// each announced, and nothing else is left in the folder.  Before the run
// the two loaders load the same files on their own, and their console and
// store are compared with the reference loader's, byte for byte.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console.h"
#include "csv_import.h"
#include "export_run.h"
#include "output_checks.h"
#include "player_database.h"
#include "reference_loader.h"

namespace {

constexpr std::string_view kMarker = "=team.csv=\n";

char folder[256];
int console_fd = -1;
int home_fd = -1;  // the folder the fuzzer was started in, for its own paths

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_export: %s\n", what.c_str());
    std::abort();
}

void WriteInput(const char* name, std::string_view bytes) {
    FILE* file = std::fopen(name, "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
        Fail(std::string("cannot write ") + name);
    }
}

void EmptyFolder() {
    DIR* dir = opendir(".");
    if (dir == nullptr) {
        Fail("cannot list the scratch folder");
    }
    while (struct dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            unlink(entry->d_name);
        }
    }
    closedir(dir);
}

void RemoveFolder() {
    if (chdir(folder) == 0) {
        EmptyFolder();
    }
    if (fchdir(home_fd) == 0) {
        rmdir(folder);
    }
}

std::string TakeConsole() {
    off_t size = lseek(console_fd, 0, SEEK_END);
    std::string text(static_cast<size_t>(size), '\0');
    if (pread(console_fd, text.data(), text.size(), 0) != size || ftruncate(console_fd, 0) != 0 ||
        lseek(console_fd, 0, SEEK_SET) != 0) {
        Fail("cannot read the console");
    }
    return text;
}

// The loaders and the reference loader on the files in the current folder.
void CompareWithReferenceLoader(std::string_view players, std::string_view teams, bool has_teams) {
    tarnwick::test::ReferenceLeague expected = tarnwick::test::EmptyReferenceLeague();
    tarnwick::test::ReferenceLoadPlayers("player.csv", players, &expected);
    tarnwick::ResetDatabase();
    bool loaded = tarnwick::LoadPlayers("player.csv");
    if (has_teams) {
        tarnwick::test::ReferenceLoadTeams("team.csv", teams, &expected);
        loaded = tarnwick::LoadTeams("team.csv") && loaded;
    }
    tarnwick::FlushConsole();
    if (!loaded) {
        Fail("a load failed");
    }
    tarnwick::test::ReferenceLeague got = tarnwick::test::LeagueInStore(tarnwick::database);
    got.console = TakeConsole();
    std::string problem = tarnwick::test::DescribeDifference(expected, got);
    if (!problem.empty()) {
        Fail("the loaders and the reference loader differ: " + problem);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A memory-backed folder where there is one: each run writes 31 files.
    struct stat st;
    const char* base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    std::snprintf(folder, sizeof folder, "%s/tarnwick-fuzz-XXXXXX", base);
    home_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home_fd < 0 || mkdtemp(folder) == nullptr) {
        Fail("cannot make a scratch folder");
    }
    std::atexit(RemoveFolder);
    console_fd = memfd_create("fuzz-console", 0);
    if (console_fd < 0) {
        Fail("cannot make the console file");
    }
    tarnwick::SetConsoleDescriptor(console_fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // libFuzzer keeps paths relative to where it started; the export runs
    // in the scratch folder.
    if (chdir(folder) != 0) {
        Fail("cannot enter the scratch folder");
    }
    EmptyFolder();
    size_t marker = bytes.find(kMarker);
    bool has_teams = marker != std::string_view::npos;
    WriteInput("player.csv", bytes.substr(0, marker));
    std::string_view teams = has_teams ? bytes.substr(marker + kMarker.size()) : "";
    if (has_teams) {
        WriteInput("team.csv", teams);
    }
    CompareWithReferenceLoader(bytes.substr(0, marker), teams, has_teams);

    int status = tarnwick::RunExport();
    std::string output = TakeConsole();
    if (fchdir(home_fd) != 0) {
        Fail("cannot go back to the starting folder");
    }

    if (status != (has_teams ? 0 : -1)) {
        Fail("status " + std::to_string(status));
    }
    std::string problem = tarnwick::test::CheckConsole(output, status);
    if (problem.empty()) {
        std::string_view view = output;
        problem = tarnwick::test::CheckExportFolder(folder, &view, status);
    }
    if (!has_teams && problem.empty() &&
        output.compare(output.size() - 26, 26, "** Error opening team.csv\n") != 0) {
        problem = "a missing team.csv is not reported last";
    }
    if (!problem.empty()) {
        Fail(problem);
    }
    return 0;
}
