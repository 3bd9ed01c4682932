// Fixture leagues and the console and files of their export.
#include "league.h"

#include "files.h"
#include "formats.h"

namespace tarnwick::test {

// Builds matching pairs of exporter input and expected output, so that a test can feed in one side
// and compare the run with the other. PlayerColumns and TeamColumns give input lines,
// DefaultRecord and TeamFile the bytes for such lines, and the report functions the console text,
// so a value changed on one side has to change on the other. The MiniLeague functions join these
// pieces into one three-team run, sharing SlotCode and one ID numbering so that lines, rosters and
// records agree. The last functions move whole sets of data files between a folder and a
// name-to-bytes map.
std::string LastName(int id) {
    return "Vale" + std::to_string(id);
}

std::string Label(int id) {
    return "Ren " + LastName(id) + " (ID:" + std::to_string(id) + ")";
}

// Columns 3, 55 and 60 are left as empty strings; the others are filled in, most of them with "0"
// or "70".
Columns PlayerColumns(int id, const std::string& team, int code) {
    Columns c(kPlayerColumns);
    c[0] = LastName(id);
    c[1] = "Ren";
    c[2] = "Vale";
    c[4] = std::to_string(id);
    c[5] = team;
    for (int k = 6; k <= 12; ++k) {
        c[k] = "0";
    }
    // The input line counts positions from 1 and the record from 0: a pitcher is "1" here and 0 in
    // DefaultRecord.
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

// Follows PlayerColumns value for value: columns 28 to 31 become bytes 80 to 83, and columns 56 to
// 59 become bytes 106 to 109. The team word turns into its index, so the caller must pass the
// index that belongs to the same team.
Bytes DefaultRecord(int id, int team_index, int code) {
    Bytes r(kPlayerRecordBytes);
    r.Put32(0, id).PutText(4, 20, LastName(id)).PutText(24, 12, "Ren").PutText(37, 9, "Vale");
    // The code goes in twice because CheckPlayerFile rejects a record whose bytes 71 and 72
    // differ.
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

int SlotCode(int slot) {
    // Slot 8 must be caught before the ranges below, where slot - 8 would give it code 0, a
    // pitcher.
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

Roster RosterIds(int first_id) {
    Roster roster{};
    for (int s = 0; s < 25; ++s) {
        roster[static_cast<size_t>(s)] = first_id + s;
    }
    return roster;
}

std::vector<Columns> RosterPlayers(int first_id, const std::string& team) {
    std::vector<Columns> players;
    for (int s = 0; s < 25; ++s) {
        players.push_back(PlayerColumns(first_id + s, team, SlotCode(s)));
    }
    return players;
}

// The roster starts at column 13, after four texts and nine attributes; TeamLine relies on the
// same layout.
Columns TeamColumns(const std::string& abbreviation, const Roster& roster) {
    Columns c = {abbreviation, "Ardmoor", "Larks", "Field"};
    for (int k = 1; k <= 9; ++k) {
        c.push_back(std::to_string(k));
    }
    for (int64_t id : roster) {
        c.push_back(std::to_string(id));
    }
    return c;
}

std::string TeamFile(const std::string& abbreviation, const std::string& text_a,
                     const std::string& text_b, const std::array<int, 9>& attributes,
                     const Roster& roster) {
    Bytes f(kTeamFileBytes);
    f.PutText(0, 32, abbreviation).PutText(32, 32, text_a).PutText(64, 32, text_b);
    for (size_t k = 0; k < 9; ++k) {
        f.Put8(4272 + k, attributes[k]);
    }
    for (size_t s = 0; s < 25; ++s) {
        // Each slot takes four bytes, so slot 2 lies 8 bytes past kRosterOffset.
        f.Put32(kRosterOffset + 4 * s, roster[s]);
    }
    return f.str();
}

std::string DefaultTeamFile(const std::string& abbreviation, const Roster& roster) {
    return TeamFile(abbreviation, "Ardmoor", "Larks", {1, 2, 3, 4, 5, 6, 7, 8, 9}, roster);
}

std::string TeamCountReport(std::initializer_list<std::pair<int, int>> counts) {
    // Starting from zero makes an unlisted team report 0 records; a listed count of 1 silences its
    // line. An index must be below 30, and for a repeated index the last count wins.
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

// Gives one line per slot from from_slot to 24: 20 yields five lines, 25 an empty string.
std::string EmptyRosterWarnings(const std::string& team, int from_slot) {
    std::string text;
    for (int s = from_slot; s < 25; ++s) {
        text += "CheckTeamPlayers() Warning: Empty Roster:  " + team + "  posn " +
                std::to_string(s) + " \n";
    }
    return text;
}

std::string SavingLines(int players) {
    return "Saving  tarnwickplyr.dat ....\nWrote out " + std::to_string(players) +
           " players  (200 bytes each) \n";
}

// The teams must come in the order the exporter writes them, since the text keeps the order given.
// CheckConsole expects the same last line.
std::string SaveReport(int players, const std::vector<std::string>& teams) {
    std::string text = SavingLines(players);
    for (const std::string& team : teams) {
        text += "Writing  " + team + ".DAT \n";
    }
    return text + "Sucess!\n";
}

std::string Summary(int total) {
    return total > 0 ? "***Warning*** " + std::to_string(total) + " Database consistency errors\n"
                     : "Consistency check ok\n";
}

std::string RecordAt(const std::string& file, size_t index) {
    // A record cut short counts as absent: with 200-byte records, index 1 of a 399-byte file gives
    // an empty string.
    if (file.size() < (index + 1) * kPlayerRecordBytes) {
        return std::string();
    }
    return file.substr(index * kPlayerRecordBytes, kPlayerRecordBytes);
}

League MiniLeague() {
    League league;
    for (int t = 0; t < 3; ++t) {
        // Team t starts at ID 1 + 25 * t, so team 1 owns 26 to 50. The roster below uses the same
        // start, which keeps each listed ID tied to a player of that team.
        league.players += Lines(RosterPlayers(1 + 25 * t, kTeams[static_cast<size_t>(t)]));
        league.teams +=
            QuotedLine(TeamColumns(kTeams[static_cast<size_t>(t)], RosterIds(1 + 25 * t)));
    }
    return league;
}

bool WriteLeague(const std::string& dir, const League& league) {
    // When player.csv cannot be written, team.csv is not attempted.
    return WriteFile(dir + "/player.csv", league.players) &&
           WriteFile(dir + "/team.csv", league.teams);
}

// Records run by team and then by slot, the order in which MiniLeague lists its players.
std::string MiniLeaguePlayerFile() {
    std::string bytes;
    for (int t = 0; t < 3; ++t) {
        for (int s = 0; s < 25; ++s) {
            bytes += DefaultRecord(1 + 25 * t + s, t, SlotCode(s)).str();
        }
    }
    return bytes;
}

std::string LoadedHead() {
    return kBanner + "Loading player.csv ....\nLoading team.csv ....\n";
}

std::string MiniLeagueHead() {
    // The 27 teams without a line each get an error line in the count report, yet the consistency
    // total stays 0.
    return LoadedHead() + TeamCountReport({{0, 1}, {1, 1}, {2, 1}}) + Summary(0);
}

std::string MiniLeagueSuccess() {
    return MiniLeagueHead() + SaveReport(75, {"LAA", "HOU", "OAK"});
}

std::vector<std::string> DataFileNames() {
    std::vector<std::string> names = {"tarnwickplyr.dat"};
    for (const char* team : kTeams) {
        names.push_back(std::string(team) + ".DAT");
    }
    return names;
}

FileSet DataFilesIn(const std::string& dir) {
    FileSet files;
    for (const std::string& name : DataFileNames()) {
        std::string path = dir + "/" + name;
        // An absent file gets no entry, so comparing two sets also shows which files are missing.
        // Names outside DataFileNames are not looked at.
        if (Exists(path)) {
            files[name] = IsRegularFile(path) ? ReadFile(path) : "<not a regular file>";
        }
    }
    return files;
}

// Stops at the first failure and leaves the files already written in place.
bool WriteFiles(const std::string& dir, const FileSet& files) {
    for (const auto& [name, bytes] : files) {
        if (!WriteFile(dir + "/" + name, bytes)) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> ListingWith(const FileSet& files) {
    std::vector<std::string> names = {"player.csv", "team.csv"};
    for (const auto& entry : files) {
        names.push_back(entry.first);
    }
    // The inputs were put in front of the map's names, so the whole list has to be sorted again.
    return Sorted(names);
}

}  // namespace tarnwick::test
