// Scratch folders, file helpers and input builders for the reliability
// tests.  Large inputs are written as a stream from a small buffer, so the
// test process stays small whatever it hands the exporter.
#ifndef TARNWICK_RELIABILITY_SCRATCH_H
#define TARNWICK_RELIABILITY_SCRATCH_H

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::reliability {

// A fresh folder (mode 0755) under TMPDIR or /tmp, removed with everything
// in it when the object goes.
class ScratchFolder {
   public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

   private:
    std::string path_;
};

bool WriteFile(const std::string& path, std::string_view bytes);
// The file's bytes; "<missing>" when it cannot be read.
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// Every name in the folder but "." and "..", sorted.
std::vector<std::string> ListFolder(const std::string& dir);
// Removes everything in the folder, keeping the folder.
void EmptyFolder(const std::string& dir);

// Writes a file of `size` bytes made of `pattern` repeated (cut at the end),
// then `tail`, through a small buffer.
bool WriteRepeated(const std::string& path, std::string_view pattern, uint64_t size,
                   std::string_view tail = {});

// Writes a file line by line: line(i) for i in [0, count).
template <typename Line>
bool WriteLines(const std::string& path, uint64_t count, Line line);

// The sample league of examples/.
std::string SamplePlayers();
std::string SampleTeams();

// Input lines.  A player line has 63 quoted fields and a team line 38, each
// ending in LF.
using PlayerFields = std::array<std::string, 63>;
using TeamFields = std::array<std::string, 38>;
// A valid, exported catcher with the given ID and team word.
PlayerFields DefaultPlayer(int32_t id, std::string_view team);
// A team line with no roster.
TeamFields DefaultTeam(std::string_view abbreviation);
template <size_t N>
std::string QuoteLine(const std::array<std::string, N>& fields);

// The names of the data files that an export of the sample league writes,
// in the order it writes them.
std::vector<std::string> DataFileNames();

// The files of a folder that an export writes, by name, with their bytes
// ("<not a regular file>" for a link, folder or device of that name).
std::map<std::string, std::string> DataFilesIn(const std::string& dir);

// ---- templates ----

bool AppendToFile(int fd, std::string_view bytes);
int CreateFile(const std::string& path);
bool CloseFile(int fd);

template <typename Line>
bool WriteLines(const std::string& path, uint64_t count, Line line) {
    int fd = CreateFile(path);
    if (fd < 0) {
        return false;
    }
    std::string buffer;
    bool ok = true;
    for (uint64_t i = 0; i < count && ok; ++i) {
        buffer += line(i);
        if (buffer.size() >= (1 << 16)) {
            ok = AppendToFile(fd, buffer);
            buffer.clear();
        }
    }
    ok = ok && AppendToFile(fd, buffer);
    return CloseFile(fd) && ok;
}

template <size_t N>
std::string QuoteLine(const std::array<std::string, N>& fields) {
    std::string line;
    for (size_t i = 0; i < N; ++i) {
        line += i == 0 ? "\"" : ",\"";
        line += fields[i];
        line += '"';
    }
    line += '\n';
    return line;
}

}  // namespace tarnwick::reliability

#endif
