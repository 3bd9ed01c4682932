// Helpers for the inspector's tests: scratch folders, whole-file reads and
// writes, and running the real executables with their output captured.
#ifndef TARNWICK_INSPECT_SUPPORT_H
#define TARNWICK_INSPECT_SUPPORT_H

#include <string>
#include <string_view>
#include <vector>

#include "test_support.h"

namespace tarnwick::inspect::test {

// A fresh temporary folder, removed with everything in it when destroyed.
class TempDir {
   public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

   private:
    std::string path_;
};

using tarnwick::test::ReadFile;
using tarnwick::test::WriteFile;

// Names of the entries of a folder, sorted.
std::vector<std::string> ListFolder(const std::string& path);

struct RunResult {
    int status;  // exit code, or 128 + signal number
    std::string out;
    std::string err;
};

// Runs program with these arguments in folder cwd and waits for it.
RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const std::string& cwd);

// Runs the exporter in folder, which holds player.csv and team.csv.
RunResult Export(const std::string& folder);

// Runs the inspector in folder.
RunResult Inspect(const std::vector<std::string>& args, const std::string& folder);

}  // namespace tarnwick::inspect::test

#endif
