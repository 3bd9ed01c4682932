// Scratch folders and process runs for the inspector's tests.
#include "inspect_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace tarnwick::inspect::test {

// Makes folders that last as long as their object, and runs a program in a given folder as a child
// process with its output caught in files. Export and Inspect go through Run and add just the
// executable's path. The output files lie in a TempDir local to Run, so they are read back before
// Run returns and that folder is removed.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "inspect-test-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's in place, so pattern holds the real path
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error code remove_all reports a failure there instead of throwing, which a
    // destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ListFolder(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const std::string& cwd) {
    // Output goes to files of a folder of its own, so that the folder the
    // program runs in holds only what the program itself writes.
    TempDir capture;
    std::string out_path = capture / "stdout";
    std::string err_path = capture / "stderr";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0) {
            // _exit skips destructors and stdio flushing, so the child neither removes capture nor
            // writes the parent's buffered text a second time.
            _exit(126);
        }
        // execv searches no PATH and runs after chdir, so a relative program path would be looked
        // up from cwd.
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    RunResult result;
    // A child ended by signal 6 gives 134.
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    result.out = ReadFile(out_path);
    result.err = ReadFile(err_path);
    return result;
}

RunResult Export(const std::string& folder) {
    return Run(TARNWICK_EXPORT_PATH, {}, folder);
}

RunResult Inspect(const std::vector<std::string>& args, const std::string& folder) {
    return Run(TARNWICK_INSPECT_PATH, args, folder);
}

}  // namespace tarnwick::inspect::test
