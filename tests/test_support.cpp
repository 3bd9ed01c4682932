// Helpers shared by the unit tests.
#include "test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "console.h"

namespace tarnwick::test {

// Gives tests a console kept in a temporary file, a scratch working folder, whole-file reading and
// writing, and builders for input lines. ConsoleCapture and ScratchDir change state of the whole
// process: on destruction the first points the console at standard output, and the second returns
// to the folder it started from.
ConsoleCapture::ConsoleCapture() {
    FILE* file = std::tmpfile();
    // The duplicate keeps the temporary file alive after fclose; the file goes when fd_ is closed.
    fd_ = dup(fileno(file));
    std::fclose(file);
    SetConsoleDescriptor(fd_);
}

ConsoleCapture::~ConsoleCapture() {
    SetConsoleDescriptor(STDOUT_FILENO);
    close(fd_);
}

std::string ConsoleCapture::Take() {
    FlushConsole();
    std::string text;
    off_t size = lseek(fd_, 0, SEEK_END);
    text.resize(static_cast<size_t>(size));
    if (size > 0 && pread(fd_, text.data(), text.size(), 0) != size) {
        text.clear();
    }
    if (ftruncate(fd_, 0) != 0) {
        std::abort();
    }
    // pread and ftruncate leave the offset alone; without this the next write would start past the
    // end and leave zeros before it.
    lseek(fd_, 0, SEEK_SET);
    return text;
}

ScratchDir::ScratchDir() {
    char templ[] = "/tmp/tarnwick-unit-XXXXXX";
    path_ = mkdtemp(templ);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// lstat does not follow links, so a dangling symbolic link counts as existing.
bool FileExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

namespace {

std::string QuotedLine(std::vector<std::string> fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        line += i == 0 ? "\"" : ",\"";
        line += fields[i];
        line += '"';
    }
    return line + "\n";
}

}  // namespace

// Columns run from 0 to 62; those not named stay empty quoted fields, and a column named twice
// keeps the later text.
std::string PlayerLine(std::initializer_list<std::pair<int, std::string>> fields) {
    std::vector<std::string> columns(63);
    for (const auto& [column, text] : fields) {
        columns[static_cast<size_t>(column)] = text;
    }
    return QuotedLine(columns);
}

// Roster ids fill columns 13 to 37, so 25 at most, with "0" in the unused ones; columns 1 to 12
// stay empty.
std::string TeamLine(std::string_view abbreviation, std::initializer_list<int> roster) {
    std::vector<std::string> columns(38);
    columns[0] = abbreviation;
    size_t slot = 13;
    for (int id : roster) {
        columns[slot++] = std::to_string(id);
    }
    for (; slot < 38; ++slot) {
        columns[slot] = "0";
    }
    return QuotedLine(columns);
}

}  // namespace tarnwick::test
