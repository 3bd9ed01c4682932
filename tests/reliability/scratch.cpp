// Scratch folders, files and input lines for the reliability tests.
#include "scratch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "output_checks.h"

namespace tarnwick::reliability {

// Gives each test a private folder, writes and reads files in it through raw descriptors, and
// builds sample input records. The writers share one path: CreateFile opens, AppendToFile loops
// until all bytes are out, and CloseFile gives the last verdict, so success means that all three
// steps worked. Failures come back as false, an empty path or a marker text, not as exceptions
// from the filesystem calls. DataFilesIn joins the expected names to ReadFile, so that two folder
// states can be compared as maps.
ScratchFolder::ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = base != nullptr && *base != '\0' ? base : "/tmp";
    pattern += "/tarnwick-reliability-XXXXXX";
    // mkdtemp replaces the X's in the string itself. On failure path_ stays empty, which tells the
    // destructor that there is nothing to remove.
    if (mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
        // mkdtemp creates the folder with mode 0700, which would keep out a child that runs as
        // another user.
        chmod(path_.c_str(), 0755);
    }
}

ScratchFolder::~ScratchFolder() {
    if (path_.empty()) {
        return;
    }
    // Tests take write and search rights away; give them back to clean up.
    std::error_code ignored;
    // The walk yields a folder before it enters it, so the chmod in the body comes in time for
    // increment to open that folder.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // is_directory follows links and so does chmod, so without the link test a link to a
        // folder elsewhere would change that folder's mode.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            chmod(it->path().c_str(), 0755);
        }
    }
    chmod(path_.c_str(), 0755);
    std::filesystem::remove_all(path_, ignored);
}

int CreateFile(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// One write may take only part of the bytes: if 4 of 10 are taken, the view shrinks to the last 6
// and the loop goes on. Empty input succeeds without a write.
bool AppendToFile(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A result of zero counts as failure too, since retrying it could loop for ever.
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool CloseFile(int fd) {
    return close(fd) == 0;
}

bool WriteFile(const std::string& path, std::string_view bytes) {
    int fd = CreateFile(path);
    if (fd < 0) {
        return false;
    }
    bool ok = AppendToFile(fd, bytes);
    // CloseFile stands first so that the descriptor is closed even when the write failed; with the
    // operands swapped, && would skip it.
    return CloseFile(fd) && ok;
}

std::string ReadFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "<missing>";
    }
    std::string bytes;
    char chunk[1 << 15];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) {
        bytes.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    // Zero is the end of the file. After a read error the bytes so far are dropped, so a partial
    // read can't pass for the content.
    return n == 0 ? bytes : "<unreadable>";
}

bool Exists(const std::string& path) {
    struct stat st;
    // lstat looks at the name itself, so a link whose target is gone still exists here.
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListFolder(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* folder = opendir(dir.c_str())) {
        while (struct dirent* entry = readdir(folder)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(folder);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void EmptyFolder(const std::string& dir) {
    std::error_code ignored;
    // ListFolder has closed its listing by now, so the removals don't disturb a folder that is
    // still being read.
    for (const std::string& name : ListFolder(dir)) {
        std::filesystem::remove_all(dir + "/" + name, ignored);
    }
}

bool WriteRepeated(const std::string& path, std::string_view pattern, uint64_t size,
                   std::string_view tail) {
    int fd = CreateFile(path);
    if (fd < 0) {
        return false;
    }
    // A whole number of patterns, so each block goes on where the last ended.
    std::string block;
    // Needs a non-empty pattern, as the loop ends only at 1 MiB or more. A 3-byte pattern gives
    // 349526 copies, or 1048578 bytes.
    while (block.size() < (1 << 20)) {
        block += pattern;
    }
    bool ok = true;
    // With that block, a size of 2500000 goes out as 1048578, 1048578 and 402844 bytes; the last
    // piece may end inside a pattern.
    for (uint64_t left = size; left > 0 && ok;) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
        ok = AppendToFile(fd, std::string_view(block).substr(0, n));
        left -= n;
    }
    ok = ok && AppendToFile(fd, tail);
    return CloseFile(fd) && ok;
}

std::string SamplePlayers() {
    return ReadFile(TARNWICK_EXAMPLES_DIR "/player.csv");
}

std::string SampleTeams() {
    return ReadFile(TARNWICK_EXAMPLES_DIR "/team.csv");
}

namespace {

// Fields filled from {column, text} pairs, "0" elsewhere.  Built as new
// strings rather than assigned from literals, which g++ 12 at -O2 warns
// about wrongly.
template <size_t N>
std::array<std::string, N> Fields(std::initializer_list<std::pair<size_t, std::string_view>> set) {
    std::array<std::string, N> fields;
    fields.fill(std::string(1, '0'));
    for (const auto& [column, text] : set) {
        // A column given twice keeps its last text. Columns aren't checked against N, so callers
        // must stay below it.
        fields[column] = std::string(text);
    }
    return fields;
}

}  // namespace

PlayerFields DefaultPlayer(int32_t id, std::string_view team) {
    std::string number = std::to_string(id);
    // Empty columns such as 3 and 55 have to be listed, because a column left out becomes "0" and
    // not an empty field.
    return Fields<63>({{0, "Ledger"}, {1, "Orrin"}, {2, "Ledger"}, {3, ""},     {4, number},
                       {5, team},     {13, "2"},  // a catcher
                       {14, "1.0"},   {23, "75"},   {24, "75"},    {25, "75"},  {26, "75"},
                       {27, "75"},    {55, ""},     {56, "128"},   {57, "128"}, {58, "128"},
                       {59, "255"},   {60, ""},     {61, "1"},     {62, "50"}});
}

TeamFields DefaultTeam(std::string_view abbreviation) {
    return Fields<38>(
        {{0, abbreviation}, {1, "Ardenmoor"}, {2, "Lanterns"}, {3, "Ardenmoor Field"}});
}

std::vector<std::string> DataFileNames() {
    std::vector<std::string> names = {"tarnwickplyr.dat"};
    for (const char* team : kTeams) {
        names.push_back(std::string(team) + ".DAT");
    }
    return names;
}

std::map<std::string, std::string> DataFilesIn(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : DataFileNames()) {
        struct stat st;
        std::string path = dir + "/" + name;
        // A name that is absent gets no entry, so a missing file differs from an empty one, which
        // maps to "".
        if (lstat(path.c_str(), &st) == 0) {
            files[name] = S_ISREG(st.st_mode) ? ReadFile(path) : "<not a regular file>";
        }
    }
    return files;
}

}  // namespace tarnwick::reliability
