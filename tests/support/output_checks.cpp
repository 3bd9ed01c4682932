// The shape of an export's console output and data files.
#include "output_checks.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "files.h"

namespace tarnwick::test {

namespace {

// Checks an export's results against rules that hold for any input, returning an empty string or a
// description of the first rule broken. CheckExportFolder walks the folder, hands each data file
// to CheckPlayerFile or CheckTeamFile by its name, then compares the files found with the run's
// status and console text. CheckConsole looks at the text alone. The offset tables below drive the
// byte checks, and each checker tests the size first because the later reads rely on it.
struct Span {
    size_t offset;
    size_t size;
};

// Player record: texts, reserved blocks and the bytes checked on their own.
constexpr Span kPlayerTexts[] = {{4, 20}, {24, 12}, {37, 9}, {46, 18}};
// Bytes that no table or constant here covers, such as byte 36, may hold any value.
constexpr Span kPlayerReserved[] = {{68, 3}, {73, 3}, {97, 5}, {111, 33}, {168, 16}};
constexpr size_t kPosition = 71;
constexpr size_t kPositionCopy = 72;
constexpr size_t kTeamIndex = 110;

// Team file: abbreviation and texts, then reserved bytes up to the attributes.
constexpr Span kTeamTexts[] = {{0, 32}, {32, 32}, {64, 32}};
// Covers bytes 96 to 4271; the attributes start at 4272.
constexpr Span kTeamReserved = {96, 4272 - 96};

// The format may use up to two %ld, which is why callers widen their sizes to long. Text beyond
// 159 characters is cut off.
std::string Describe(const char* format, long a, long b = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// A NUL-terminated text field, zero after its terminator.
bool IsZeroFilledText(std::string_view bytes, Span span) {
    // The terminator must lie inside the field, so a 20-byte field holds at most 19 characters. An
    // all-zero field passes as an empty text, while a stray byte after the first NUL fails.
    std::string_view field = bytes.substr(span.offset, span.size);
    size_t nul = field.find('\0');
    return nul != std::string_view::npos &&
           field.find_first_not_of('\0', nul) == std::string_view::npos;
}

bool IsZero(std::string_view bytes, Span span) {
    return bytes.substr(span.offset, span.size).find_first_not_of('\0') == std::string_view::npos;
}

// The bytes of a file, or of what a link names; false when that is not a
// regular file or cannot be opened.
bool ReadWhole(const std::string& path, std::string* bytes) {
    std::error_code error;
    // The error_code form returns false for a missing path instead of throwing. The trial open
    // finds a file that exists but cannot be read, and on failure *bytes is left alone.
    if (!std::filesystem::is_regular_file(path, error) || !std::ifstream(path).is_open()) {
        return false;
    }
    *bytes = ReadFile(path);
    return true;
}

// Compares the exact name, upper-case extension included, and gives -1 for any other name.
int TeamIndexOfFileName(const std::string& name) {
    for (size_t t = 0; t < kTeams.size(); ++t) {
        if (name == std::string(kTeams[t]) + ".DAT") {
            return static_cast<int>(t);
        }
    }
    return -1;
}

}  // namespace

std::string CheckPlayerFile(std::string_view bytes) {
    // Whole records keep every offset below in range. An empty file passes as zero records.
    if (bytes.size() % kPlayerRecordBytes != 0) {
        return Describe("player file of %ld bytes is not whole records", long(bytes.size()));
    }
    size_t records = bytes.size() / kPlayerRecordBytes;
    if (records > kTeams.size() * kMaxTeamPlayers) {
        return Describe("player file holds %ld records", long(records));
    }
    int previous_team = 0;
    size_t in_team = 0;
    for (size_t i = 0; i < records; ++i) {
        std::string_view r = bytes.substr(i * kPlayerRecordBytes, kPlayerRecordBytes);
        // Read as a signed byte, so 0xFF becomes -1 and fails the range check.
        int team = static_cast<int8_t>(r[kTeamIndex]);
        if (team < 0 || team >= static_cast<int>(kTeams.size())) {
            return Describe("record %ld has team index %ld", long(i), team);
        }
        // Records must be grouped by rising team index. Teams may be skipped, but a return to an
        // earlier one fails.
        if (team < previous_team) {
            return Describe("record %ld goes back to team %ld", long(i), team);
        }
        // The count restarts at 1 with each new team: records of teams 0, 0, 2 count 1, 2, 1.
        in_team = team == previous_team && i > 0 ? in_team + 1 : 1;
        if (in_team > kMaxTeamPlayers) {
            return Describe("team %ld has more than 25 records (record %ld)", team, long(i));
        }
        previous_team = team;
        if (r[kPosition] != r[kPositionCopy]) {
            return Describe("record %ld: the two position bytes differ", long(i));
        }
        for (Span span : kPlayerTexts) {
            if (!IsZeroFilledText(r, span)) {
                return Describe("record %ld: text at %ld is not a zero-filled text", long(i),
                                long(span.offset));
            }
        }
        for (Span span : kPlayerReserved) {
            if (!IsZero(r, span)) {
                return Describe("record %ld: reserved bytes at %ld are not zero", long(i),
                                long(span.offset));
            }
        }
    }
    return "";
}

// t must be a valid index into kTeams; CheckExportFolder takes it from the file's name, which ties
// the name to the contents.
std::string CheckTeamFile(std::string_view bytes, int t) {
    if (bytes.size() != kTeamFileBytes) {
        return Describe("team file %ld has %ld bytes", t, long(bytes.size()));
    }
    std::string abbreviation(kTeams[static_cast<size_t>(t)]);
    // Padding to 32 bytes makes the comparison cover the whole field, so bytes after the
    // abbreviation must be zero too.
    abbreviation.resize(32, '\0');
    if (bytes.substr(0, 32) != abbreviation) {
        return Describe("team file %ld does not start with its abbreviation", t);
    }
    for (Span span : kTeamTexts) {
        if (!IsZeroFilledText(bytes, span)) {
            return Describe("team file %ld: text at %ld is not a zero-filled text", t,
                            long(span.offset));
        }
    }
    if (!IsZero(bytes, kTeamReserved)) {
        return Describe("team file %ld: reserved bytes are not zero", t);
    }
    return "";
}

std::string CheckConsole(std::string_view output, int status) {
    if (output.substr(0, kBanner.size()) != kBanner) {
        return "output does not start with the banner";
    }
    // The banner check above has to come first, as back() needs output that is not empty.
    if (output.back() != '\n') {
        return "the last line of output has no line end";
    }
    if (output.find('\0') != std::string_view::npos) {
        return "output holds a NUL byte";
    }
    // The search starts before the final LF to find the one that ends the previous line: in
    // "a\nbc\n" it finds index 1, so the last line starts at 2. With no earlier LF, npos + 1 wraps
    // to 0.
    size_t start = output.rfind('\n', output.size() - 2) + 1;
    std::string_view last = output.substr(start);
    if (status == 0 && last != "Sucess!\n") {
        return "a run with status 0 does not end with its success line";
    }
    if (status == -1 && last.substr(0, 9) != "** Error ") {
        return "a run with status -1 does not end with an error line";
    }
    if (status != 0 && status != -1) {
        return Describe("status %ld", status);
    }
    return "";
}

std::string CheckExportFolder(const std::string& dir, const std::string_view* output, int status) {
    std::error_code error;
    std::filesystem::directory_iterator folder(dir, error);
    if (error) {
        return "cannot list " + dir;
    }
    std::vector<int> teams;
    bool player_file = false;
    size_t player_records = 0;
    std::string problem;
    for (; folder != std::filesystem::directory_iterator(); folder.increment(error)) {
        std::string name = folder->path().filename().string();
        if (name == "player.csv" || name == "team.csv") {
            // The inputs are skipped, not required.
            continue;
        }
        std::string bytes;
        if (name == "tarnwickplyr.dat") {
            player_file = true;
            problem = ReadWhole(dir + "/" + name, &bytes) ? CheckPlayerFile(bytes)
                                                          : "cannot read " + name;
            // Used only after the loop, which a malformed player file never gets past.
            player_records = bytes.size() / kPlayerRecordBytes;
        } else if (int t = TeamIndexOfFileName(name); t >= 0) {
            teams.push_back(t);
            problem = ReadWhole(dir + "/" + name, &bytes) ? CheckTeamFile(bytes, t)
                                                          : "cannot read " + name;
        } else {
            problem = "unexpected file left in the folder: " + name;
        }
        // Each file overwrites problem, so going on would let a good file hide a bad one.
        if (!problem.empty()) {
            break;
        }
    }
    if (!problem.empty()) {
        return problem;
    }
    // Checked after the file shapes, so a malformed file left by a failed load is reported for its
    // shape.
    if (status == -1) {
        return player_file || !teams.empty() ? "a failed load left data files" : "";
    }
    if (!player_file) {
        return "no player data file";
    }
    if (output == nullptr) {
        return "";
    }
    // Each team file was announced, in team order, and nothing else was.
    std::string expected;
    // The folder lists its files in no fixed order; marking teams by index restores team order for
    // the comparison.
    std::vector<bool> present(kTeams.size(), false);
    for (int t : teams) {
        present[static_cast<size_t>(t)] = true;
    }
    for (size_t t = 0; t < kTeams.size(); ++t) {
        if (present[t]) {
            expected += std::string("Writing  ") + kTeams[t] + ".DAT \n";
        }
    }
    std::string announced;
    for (size_t at = output->find("Writing  "); at != std::string_view::npos;
         at = output->find("Writing  ", at + 1)) {
        // Counts the words only at the start of a line, so the same text inside another message is
        // not taken for an announcement.
        if (at == 0 || (*output)[at - 1] == '\n') {
            size_t end = output->find('\n', at);
            announced += output->substr(at, end + 1 - at);
        }
    }
    // One comparison covers missing, extra, repeated and misordered lines.
    if (announced != expected) {
        return "the Writing lines do not match the team files written";
    }
    char wrote[80];
    // The leading line end ties the match to the start of a line, and the count comes from the
    // file's size, not from the console.
    std::snprintf(wrote, sizeof wrote, "\nWrote out %zu players  (200 bytes each) \n",
                  player_records);
    if (output->find(wrote) == std::string_view::npos) {
        return "the Wrote out line does not match the player data file";
    }
    return "";
}

}  // namespace tarnwick::test
