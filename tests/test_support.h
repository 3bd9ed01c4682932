// Helpers shared by the unit tests: capturing the console and working in a
// scratch folder.
#ifndef TARNWICK_TEST_SUPPORT_H
#define TARNWICK_TEST_SUPPORT_H

#include <string>
#include <string_view>

namespace tarnwick::test {

// Sends the exporter's console output to a temporary file while alive.
class ConsoleCapture {
   public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Everything printed since the last call.
    std::string Take();

   private:
    int fd_;
};

// A fresh temporary folder that is the current folder while alive.
class ScratchDir {
   public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }

   private:
    std::string path_;
    std::string previous_;
};

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// A player.csv line of 63 quoted fields, each empty but the ones given as
// {column, text} pairs, ending in LF.
std::string PlayerLine(std::initializer_list<std::pair<int, std::string>> fields);

// A team.csv line of 38 quoted fields for the abbreviation with these
// roster IDs (missing slots are 0), ending in LF.
std::string TeamLine(std::string_view abbreviation, std::initializer_list<int> roster);

}  // namespace tarnwick::test

#endif
