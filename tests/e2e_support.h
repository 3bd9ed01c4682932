// Helpers for the end-to-end tests: a scratch folder per test, input files
// written byte for byte, runs of the real exporter with its console captured,
// builders for input lines, and the expected bytes of the data files.
#ifndef TARNWICK_E2E_SUPPORT_H
#define TARNWICK_E2E_SUPPORT_H

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::e2e {

// The fixed team table; a team index is a position in it.
inline constexpr std::array<const char*, 30> kTeams = {
    "LAA", "HOU", "OAK", "TOR", "ATL", "MIL", "STL", "CHC", "TBD", "ARI",
    "LAD", "SFG", "CLE", "SEA", "FLA", "NYM", "WSH", "BAL", "SDP", "PHI",
    "PIT", "TEX", "CIN", "BOS", "COL", "KCR", "DET", "MIN", "CHW", "NYY"};

inline constexpr int kRecordSize = 200;
inline constexpr int kTeamFileSize = 4381;
inline constexpr int kRosterOffset = 4281;

inline const std::string kBanner =
    "Tarnwick Player Database Exporter\n"
    "---------------------------------\n";

// A fresh folder under the system's temporary folder, removed with all its
// contents when the test ends.
class ScratchFolder {
   public:
    ScratchFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tarnwick-e2e-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr) {
            path_ = buffer.data();
        }
    }
    ~ScratchFolder() {
        if (!path_.empty()) {
            chmod(path_.c_str(), 0700);
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

   private:
    std::string path_;
};

struct RunOptions {
    std::vector<std::string> args;
    // Largest file the exporter may write, in bytes; 0 leaves the limit alone.
    long file_size_limit = 0;
    // Starts the exporter with its standard output closed.
    bool close_stdout = false;
};

struct RunResult {
    std::string out;
    std::string err;
    int exit_code = -1;  // -1 when the process did not exit normally
};

// Runs the built exporter with `folder` as its current folder and collects its
// standard output, standard error and exit code.
inline RunResult RunExporter(const std::string& folder, const RunOptions& options = {}) {
    RunResult result;
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0) {
        return result;
    }
    if (pipe(err_pipe) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return result;
    }
    std::vector<std::string> words;
    words.push_back("tarnwick-export");
    words.insert(words.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        const int null_in = open("/dev/null", O_RDONLY);
        if (null_in >= 0) {
            dup2(null_in, 0);
            close(null_in);
        }
        if (options.close_stdout) {
            close(1);
        } else {
            dup2(out_pipe[1], 1);
        }
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[0]);
        close(err_pipe[1]);
        if (options.file_size_limit > 0) {
            // An oversized write must fail with EFBIG instead of killing the process.
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                         static_cast<rlim_t>(options.file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(TARNWICK_EXPORT_PATH, argv.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (pid < 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        return result;
    }
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char chunk[65536];
            const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                sinks[i]->append(chunk, static_cast<size_t>(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    }
    return result;
}

inline bool WriteFile(const std::string& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return close(fd) == 0;
}

inline std::string ReadFile(const std::string& path) {
    std::string bytes;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return bytes;
    }
    char chunk[65536];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0) {
        bytes.append(chunk, static_cast<size_t>(got));
    }
    close(fd);
    return bytes;
}

inline bool IsRegularFile(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

inline bool IsDirectory(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

inline bool IsSymlink(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

inline std::string ReadLink(const std::string& path) {
    char target[4096];
    const ssize_t got = readlink(path.c_str(), target, sizeof target);
    return got > 0 ? std::string(target, static_cast<size_t>(got)) : std::string();
}

// Every entry of a folder, hidden ones included, sorted.
inline std::vector<std::string> ListFolder(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

inline std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Little-endian reads at a byte offset.
inline uint32_t U32At(std::string_view bytes, size_t offset) {
    uint32_t value = 0;
    for (int k = 3; k >= 0; --k) {
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<size_t>(k)]);
    }
    return value;
}
inline int32_t I32At(std::string_view bytes, size_t offset) {
    return static_cast<int32_t>(U32At(bytes, offset));
}
inline int16_t I16At(std::string_view bytes, size_t offset) {
    return static_cast<int16_t>(static_cast<unsigned char>(bytes[offset]) |
                                (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}
inline int8_t I8At(std::string_view bytes, size_t offset) {
    return static_cast<int8_t>(bytes[offset]);
}

// Sixteen bytes per line with offsets, so that a mismatch shows where it is.
inline std::string Hex(std::string_view bytes) {
    std::string text;
    char cell[32];
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) {
            std::snprintf(cell, sizeof cell, "%s%5zu:", i == 0 ? "" : "\n", i);
            text += cell;
        }
        std::snprintf(cell, sizeof cell, " %02x", static_cast<unsigned char>(bytes[i]));
        text += cell;
    }
    return text + "\n";
}

// A fixed-layout byte image built field by field, little-endian.
class Bytes {
   public:
    explicit Bytes(size_t size) : bytes_(size, '\0') {}
    Bytes& Put8(size_t offset, int value) {
        bytes_[offset] = static_cast<char>(value & 0xFF);
        return *this;
    }
    Bytes& Put16(size_t offset, int value) {
        Put8(offset, value);
        return Put8(offset + 1, value >> 8);
    }
    Bytes& Put32(size_t offset, int64_t value) {
        const auto bits = static_cast<uint32_t>(value);
        for (size_t k = 0; k < 4; ++k) {
            bytes_[offset + k] = static_cast<char>((bits >> (8 * k)) & 0xFF);
        }
        return *this;
    }
    Bytes& PutFloat(size_t offset, float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return Put32(offset, bits);
    }
    // Text, NUL-terminated and zero-filled to its width.
    Bytes& PutText(size_t offset, size_t width, std::string_view text) {
        for (size_t k = 0; k < width; ++k) {
            bytes_[offset + k] = k < text.size() ? text[k] : '\0';
        }
        return *this;
    }
    const std::string& str() const { return bytes_; }

   private:
    std::string bytes_;
};

// ---- Input lines -------------------------------------------------------

using Columns = std::vector<std::string>;

// Every column wrapped in double quotes, joined by commas, then `end`.
inline std::string QuotedLine(const Columns& columns, std::string_view end = "\n") {
    std::string line;
    for (size_t i = 0; i < columns.size(); ++i) {
        line += i == 0 ? "\"" : ",\"";
        line += columns[i];
        line += "\"";
    }
    return line + std::string(end);
}

inline std::string LastName(int id) {
    return "Vale" + std::to_string(id);
}

// How the exporter names a player in its validation messages.
inline std::string Label(int id) {
    return "Ren " + LastName(id) + " (ID:" + std::to_string(id) + ")";
}

// A valid player line: every check passes for it. `code` is the position code
// (column 13 holds code + 1; code 0 is a pitcher).
inline Columns PlayerColumns(int id, const std::string& team, int code) {
    Columns c(63);
    c[0] = LastName(id);
    c[1] = "Ren";
    c[2] = "Vale";
    c[4] = std::to_string(id);
    c[5] = team;
    for (int k = 6; k <= 12; ++k) {
        c[k] = "0";
    }
    c[13] = std::to_string(code + 1);
    c[14] = "1.0";
    for (int k = 15; k <= 22; ++k) {
        c[k] = "0";
    }
    for (int k = 23; k <= 27; ++k) {
        c[k] = "70";
    }
    for (int k = 0; k < 4; ++k) {
        c[28 + k] = std::to_string(k + 1);
        c[32 + k] = "70";
    }
    for (int k = 36; k <= 54; ++k) {
        c[k] = "0";
    }
    c[56] = "200";
    c[57] = "150";
    c[58] = "100";
    c[59] = "255";
    c[61] = "1";
    c[62] = "60";
    return c;
}

// The record that PlayerColumns(id, team, code) loads into, in team `team_index`.
inline Bytes DefaultRecord(int id, int team_index, int code) {
    Bytes r(kRecordSize);
    r.Put32(0, id).PutText(4, 20, LastName(id)).PutText(24, 12, "Ren").PutText(37, 9, "Vale");
    r.PutFloat(64, 1.0f).Put8(71, code).Put8(72, code).Put16(78, 600);
    for (int k = 0; k < 4; ++k) {
        r.Put8(80 + static_cast<size_t>(k), k + 1).Put8(84 + static_cast<size_t>(k), 70);
    }
    for (size_t k = 88; k <= 92; ++k) {
        r.Put8(k, 70);
    }
    r.Put8(106, 200).Put8(107, 150).Put8(108, 100).Put8(109, 255).Put8(110, team_index);
    return r;
}

// The position code that fits roster slot s: 1 in slot 0, 2 to 8 in slots 1
// to 7, 1 in slot 8, 1 to 5 in slots 9 to 13, pitchers in slots 14 to 24.
inline int SlotCode(int slot) {
    if (slot == 0 || slot == 8) {
        return 1;
    }
    if (slot <= 7) {
        return slot + 1;
    }
    if (slot <= 13) {
        return slot - 8;
    }
    return 0;
}

using Roster = std::array<int64_t, 25>;

// IDs first_id to first_id + 24 in slots 0 to 24.
inline Roster RosterIds(int first_id) {
    Roster roster{};
    for (int s = 0; s < 25; ++s) {
        roster[static_cast<size_t>(s)] = first_id + s;
    }
    return roster;
}

// The 25 players of a full, valid team, in slot order.
inline std::vector<Columns> RosterPlayers(int first_id, const std::string& team) {
    std::vector<Columns> players;
    for (int s = 0; s < 25; ++s) {
        players.push_back(PlayerColumns(first_id + s, team, SlotCode(s)));
    }
    return players;
}

inline std::string Lines(const std::vector<Columns>& rows, std::string_view end = "\n") {
    std::string text;
    for (const Columns& row : rows) {
        text += QuotedLine(row, end);
    }
    return text;
}

// A team line of 38 columns: abbreviation, two texts, an ignored column, nine
// attributes 1 to 9 and the roster.
inline Columns TeamColumns(const std::string& abbreviation, const Roster& roster) {
    Columns c = {abbreviation, "Ardmoor", "Larks", "Field"};
    for (int k = 1; k <= 9; ++k) {
        c.push_back(std::to_string(k));
    }
    for (int64_t id : roster) {
        c.push_back(std::to_string(id));
    }
    return c;
}

// The team data file of a team line.
inline std::string TeamFile(const std::string& abbreviation, const std::string& text_a,
                            const std::string& text_b, const std::array<int, 9>& attributes,
                            const Roster& roster) {
    Bytes f(kTeamFileSize);
    f.PutText(0, 32, abbreviation).PutText(32, 32, text_a).PutText(64, 32, text_b);
    for (size_t k = 0; k < 9; ++k) {
        f.Put8(4272 + k, attributes[k]);
    }
    for (size_t s = 0; s < 25; ++s) {
        f.Put32(kRosterOffset + 4 * s, roster[s]);
    }
    return f.str();
}

inline std::string DefaultTeamFile(const std::string& abbreviation, const Roster& roster) {
    return TeamFile(abbreviation, "Ardmoor", "Larks", {1, 2, 3, 4, 5, 6, 7, 8, 9}, roster);
}

// ---- Expected console text ---------------------------------------------

// The per-team count report after team.csv: every team whose line count
// (given as {index, count}; unlisted teams have 0) is not 1.
inline std::string TeamCountReport(std::initializer_list<std::pair<int, int>> counts) {
    std::array<int, 30> count{};
    for (const auto& [index, n] : counts) {
        count[static_cast<size_t>(index)] = n;
    }
    std::string text;
    for (size_t t = 0; t < 30; ++t) {
        if (count[t] != 1) {
            text += "Error:  " + std::to_string(count[t]) + " team records for " + kTeams[t] + "\n";
        }
    }
    return text;
}

inline std::string EmptyRosterWarnings(const std::string& team, int from_slot = 0) {
    std::string text;
    for (int s = from_slot; s < 25; ++s) {
        text += "CheckTeamPlayers() Warning: Empty Roster:  " + team + "  posn " +
                std::to_string(s) + " \n";
    }
    return text;
}

inline std::string SavingLines(int players) {
    return "Saving  tarnwickplyr.dat ....\nWrote out " + std::to_string(players) +
           " players  (200 bytes each) \n";
}

// Everything from the player file to the success line.
inline std::string SaveReport(int players, const std::vector<std::string>& teams) {
    std::string text = SavingLines(players);
    for (const std::string& team : teams) {
        text += "Writing  " + team + ".DAT \n";
    }
    return text + "Sucess!\n";
}

inline std::string Summary(int total) {
    return total > 0 ? "***Warning*** " + std::to_string(total) + " Database consistency errors\n"
                     : "Consistency check ok\n";
}

// The record at `index` of a player data file.
inline std::string RecordAt(const std::string& file, size_t index) {
    if (file.size() < (index + 1) * kRecordSize) {
        return std::string();
    }
    return file.substr(index * kRecordSize, kRecordSize);
}

// A small league used by several tests: LAA (IDs 1-25), HOU (26-50) and OAK
// (51-75), full valid rosters, every other team without a line.
struct League {
    std::string players;
    std::string teams;
};

inline League MiniLeague() {
    League league;
    for (int t = 0; t < 3; ++t) {
        league.players += Lines(RosterPlayers(1 + 25 * t, kTeams[static_cast<size_t>(t)]));
        league.teams +=
            QuotedLine(TeamColumns(kTeams[static_cast<size_t>(t)], RosterIds(1 + 25 * t)));
    }
    return league;
}

// The console of MiniLeague up to and including the consistency summary.
inline std::string MiniLeagueHead() {
    return kBanner + "Loading player.csv ....\nLoading team.csv ....\n" +
           TeamCountReport({{0, 1}, {1, 1}, {2, 1}}) + Summary(0);
}

inline std::string MiniLeagueSuccess() {
    return MiniLeagueHead() + SaveReport(75, {"LAA", "HOU", "OAK"});
}

}  // namespace tarnwick::e2e

#endif  // TARNWICK_E2E_SUPPORT_H
