// Fuzz target for `tarnwick-inspect build` against normalize and the export.
//
// The input is split at the first "=team.csv=\n" into player.csv (before)
// and team.csv (after); without that marker there is no team.csv.  In one
// scratch folder build runs on the two files, not forced; in another each
// file is normalized and, when normalize takes both, the export runs on its
// output.  What holds:
//   - normalize takes both and build writes (exit 0): the data files in the
//     two folders are the same files, byte for byte, and build's folder
//     holds nothing else but its inputs, as they were;
//   - build stops (exit 1), which the editor's checks may do on files that
//     normalize takes: build's folder holds its inputs, as they were, and
//     nothing else;
//   - normalize refuses either file: build stops and writes nothing.
// Build's standard output, normalize's and build's standard error and the
// exporter's console go to the null device; with FUZZ_BUILD_STDERR set in
// the environment standard error is kept, to replay a finding.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "build/build.h"
#include "console.h"
#include "export_run.h"
#include "fuzz_check.h"
#include "platform.h"
#include "sheet/normalize.h"

namespace {

constexpr std::string_view kMarker = "=team.csv=\n";

char build_folder[256];   // where build runs
char export_folder[256];  // where normalize and the export run
int home_fd = -1;         // the folder the fuzzer was started in, for its own paths
int null_fd = -1;         // the null device, for the tools' output
int stderr_fd = -1;       // standard error as the fuzzer has it
bool keep_stderr = false;

using Folder = std::map<std::string, std::string>;  // file name to its bytes

void Enter(const char* folder) {
    FUZZ_CHECK(chdir(folder) == 0);
}

void GoHome() {
    FUZZ_CHECK(fchdir(home_fd) == 0);
}

void WriteInput(const char* name, std::string_view bytes) {
    FILE* file = std::fopen(name, "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    FUZZ_CHECK(std::fclose(file) == 0);
}

std::string ReadWhole(const char* name) {
    std::string bytes;
    FILE* file = std::fopen(name, "rb");
    FUZZ_CHECK(file != nullptr);
    char buffer[1 << 14];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, n);
    }
    FUZZ_CHECK(!std::ferror(file));
    std::fclose(file);
    return bytes;
}

// The files of the current folder; removes them when empty is set.
Folder ListFolder(bool empty) {
    Folder files;
    DIR* dir = opendir(".");
    FUZZ_CHECK(dir != nullptr);
    while (struct dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        if (empty) {
            unlink(entry->d_name);
        } else {
            files[entry->d_name] = ReadWhole(entry->d_name);
        }
    }
    closedir(dir);
    return files;
}

void EmptyFolder(const char* folder) {
    Enter(folder);
    ListFolder(true);
    GoHome();
}

void RemoveFolders() {
    for (const char* folder : {build_folder, export_folder}) {
        if (chdir(folder) == 0) {
            ListFolder(true);
        }
        if (fchdir(home_fd) == 0) {
            rmdir(folder);
        }
    }
}

// The tools' standard error to the null device while they run.
void MuteStderr() {
    if (!keep_stderr) {
        std::fflush(stderr);
        FUZZ_CHECK(dup2(null_fd, STDERR_FILENO) >= 0);
    }
}

void RestoreStderr() {
    if (!keep_stderr) {
        std::fflush(stderr);
        FUZZ_CHECK(dup2(stderr_fd, STDERR_FILENO) >= 0);
    }
}

void MakeFolder(char* folder, const char* base) {
    std::snprintf(folder, 256, "%s/tarnwick-fuzz-XXXXXX", base);
    FUZZ_CHECK(mkdtemp(folder) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Memory-backed folders where there are: each run writes up to 31 files
    // in each.
    struct stat st;
    const char* base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    home_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FUZZ_CHECK(home_fd >= 0);
    MakeFolder(build_folder, base);
    MakeFolder(export_folder, base);
    std::atexit(RemoveFolders);
    null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    stderr_fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    FUZZ_CHECK(null_fd >= 0 && stderr_fd >= 0);
    keep_stderr = std::getenv("FUZZ_BUILD_STDERR") != nullptr;
    // libFuzzer speaks on standard error; build's standard output and the
    // exporter's console are not looked at.
    std::fflush(stdout);
    FUZZ_CHECK(dup2(null_fd, STDOUT_FILENO) >= 0);
    tarnwick::SetConsoleDescriptor(tarnwick::OpenNullDevice());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    size_t marker = bytes.find(kMarker);
    bool has_teams = marker != std::string_view::npos;
    std::string_view players = bytes.substr(0, marker);
    std::string_view teams = has_teams ? bytes.substr(marker + kMarker.size()) : "";
    Folder inputs;
    inputs["player.csv"] = players;
    if (has_teams) {
        inputs["team.csv"] = teams;
    }

    EmptyFolder(build_folder);
    Enter(build_folder);
    for (const auto& [name, content] : inputs) {
        WriteInput(name.c_str(), content);
    }
    GoHome();
    MuteStderr();
    int built = tarnwick::inspect::RunBuild(build_folder, 0, false, false);
    RestoreStderr();
    GoHome();
    FUZZ_CHECK(built == 0 || built == 1);
    Enter(build_folder);
    Folder from_build = ListFolder(false);
    GoHome();

    EmptyFolder(export_folder);
    Enter(export_folder);
    WriteInput("player.sheet", players);
    if (has_teams) {
        WriteInput("team.sheet", teams);
    }
    MuteStderr();
    // Normalize reads a file that is not there as it reads any it cannot
    // open: it refuses it.
    bool taken = tarnwick::inspect::RunNormalize("player.sheet", "player.csv", 0) == 0;
    taken = tarnwick::inspect::RunNormalize("team.sheet", "team.csv", 0) == 0 && taken;
    RestoreStderr();
    int exported = -1;
    Folder from_export;
    if (taken) {
        exported = tarnwick::RunExport();
        from_export = ListFolder(false);
        for (const char* name : {"player.sheet", "team.sheet", "player.csv", "team.csv"}) {
            from_export.erase(name);
        }
    }
    GoHome();
    if (keep_stderr) {
        std::fprintf(stderr, "fuzz_build: build exit %d, normalize %s, export exit %d\n", built,
                     taken ? "took both" : "refused", exported);
    }

    // Build's inputs stay as they were, whatever it did.
    for (const auto& [name, content] : inputs) {
        FUZZ_CHECK(from_build.count(name) == 1 && from_build[name] == content);
        from_build.erase(name);
    }
    if (!taken) {
        // A record normalize refuses stops the build.
        FUZZ_CHECK(built == 1);
    }
    if (built == 1) {
        FUZZ_CHECK(from_build.empty());
        return 0;
    }
    // Both files exist, as normalize took them: the export does not fail.
    FUZZ_CHECK(exported == 0);
    FUZZ_CHECK(from_build.size() == from_export.size());
    for (const auto& [name, content] : from_export) {
        FUZZ_CHECK(from_build.count(name) == 1);
        FUZZ_CHECK(from_build[name] == content);
    }
    return 0;
}
