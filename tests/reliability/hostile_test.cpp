// Hostile inputs, end to end: random bytes, runs of commas, quotes or NULs,
// Ctrl-Z, CR line ends, bytes 0x80-0xFF in every text, numbers of
// thousands of digits, thousands of unmatched players and of lines for one
// team.  Every run must end normally with status 0, complete output lines,
// well-formed data files and a small peak memory (the exporter streams its
// input through a fixed buffer); where the outcome is known, it is checked
// exactly.  The inputs are made at test time.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "expectations.h"
#include "files.h"
#include "hostile_support.h"
#include "league.h"
#include "lines.h"
#include "output_checks.h"
#include "tools.h"

namespace tarnwick::test {
namespace {

std::string RandomBytes(uint32_t seed, size_t size, std::string_view alphabet = {}) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        uint32_t r = random();
        c = alphabet.empty() ? static_cast<char>(r & 0xFF) : alphabet[r % alphabet.size()];
    }
    return bytes;
}

TEST(HostileInput, RandomBytes) {
    // Uniform bytes end early at their first Ctrl-Z, so also try them
    // without it, and bytes drawn from what the line rules react to.
    const std::string csv_alphabet = std::string("\"\",,,\n\r\x1a\0 09-+.eE\x80\xff", 20) + "LAAFA";
    struct Case {
        const char* name;
        std::string players;
        std::string teams;
    } cases[] = {
        {"uniform", RandomBytes(1, 1 << 20), RandomBytes(2, 1 << 18)},
        {"uniform without Ctrl-Z", RandomBytes(3, 1 << 20), RandomBytes(4, 1 << 18)},
        {"line-rule bytes", RandomBytes(5, 1 << 20, csv_alphabet),
         RandomBytes(6, 1 << 18, csv_alphabet)},
    };
    for (char& c : cases[1].players) {
        c = c == '\x1a' ? 'z' : c;
    }
    for (char& c : cases[1].teams) {
        c = c == '\x1a' ? 'z' : c;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        ASSERT_TRUE(WriteFile(dir / "player.csv", c.players));
        ASSERT_TRUE(WriteFile(dir / "team.csv", c.teams));
        RunResult run = RunExporter(InFolder(dir.path()));
        ExpectSoundRun(dir, run);
    }
}

// A file of one repeated byte and no line end: every read of 4094
// characters is a line of its own, and the split of each is known.
TEST(HostileInput, FilesOfOneRepeatedByte) {
    constexpr uint64_t kSize = 1000000;
    const uint64_t pieces = (kSize + 4093) / 4094;
    const uint64_t last = kSize - 4094 * (pieces - 1);
    struct Case {
        const char* name;
        char byte;
        // Lines expected in the output for each piece of player.csv and of
        // team.csv, counted by their start.
        std::vector<std::pair<std::string, uint64_t>> counts;
    } cases[] = {
        {"only commas",
         ',',
         {{"Error: Mismatch in number of fields 0 vs. 63", pieces},
          {"Error: Mismatch in number of fields 0 vs. 38", pieces},
          {"Error: No Team match for team record: \n", pieces}}},
        {"NUL-filled",
         '\0',
         {{"Error: Mismatch in number of fields 0 vs. 63", pieces},
          {"Error: Mismatch in number of fields 0 vs. 38", pieces},
          {"Error: No Team match for team record: \n", pieces}}},
        // One field per piece: column 0, too long for both records.
        {"only quotes",
         '"',
         {{"Error: Mismatch in number of fields 1 vs. 63", pieces},
          {"Error: Mismatch in number of fields 1 vs. 38", pieces},
          {"Warning: Text too long in column 0, cut to 19 characters: " + std::string(19, '"') +
               "\n",
           pieces - (last - 2 <= 19 ? 1 : 0)},
          {"Warning: Text too long in column 0, cut to 31 characters: " + std::string(31, '"') +
               "\n",
           pieces - (last - 2 <= 31 ? 1 : 0)},
          {"Error: No Team match for team record: " + std::string(31, '"') + "\n", pieces}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        ASSERT_TRUE(WriteRepeated(dir / "player.csv", std::string(1, c.byte), kSize));
        ASSERT_TRUE(WriteRepeated(dir / "team.csv", std::string(1, c.byte), kSize));
        RunOptions options = InFolder(dir.path());
        for (const auto& count : c.counts) {
            options.count_lines.push_back(count.first);
        }
        options.count_lines.push_back("Error:  0 team records for ");
        RunResult run = RunExporter(options);
        ExpectSoundRun(dir, run);
        for (const auto& [prefix, expected] : c.counts) {
            EXPECT_EQ(run.counts[prefix], expected) << prefix;
        }
        EXPECT_EQ(run.counts["Error:  0 team records for "], 30u);
        EXPECT_EQ(ReadFile(dir / "tarnwickplyr.dat"), "");
    }
}

// A Ctrl-Z ends the file wherever it is: the export equals that of the file
// cut there, console and data files alike.
TEST(HostileInput, CtrlZEndsTheFileWhereItStands) {
    const std::string players = SamplePlayers();
    const std::string teams = SampleTeams();
    size_t second_line = players.find('\n') + 1;
    struct Case {
        const char* name;
        size_t player_cut;
        size_t team_cut;
    } cases[] = {
        {"first byte of both files", 0, 0},
        {"first byte of player.csv", 0, teams.size()},
        {"after the first player line", second_line, teams.size()},
        {"inside a player line", second_line + 40, teams.size()},
        {"in the middle of both", players.size() / 2, teams.size() / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string cut_players = players.substr(0, c.player_cut);
        std::string cut_teams = teams.substr(0, c.team_cut);
        Reference expected = CleanExport(cut_players, cut_teams);
        ScratchFolder dir;
        ASSERT_TRUE(
            WriteFile(dir / "player.csv", cut_players + "\x1a" + players.substr(c.player_cut)));
        ASSERT_TRUE(WriteFile(dir / "team.csv", cut_teams + "\x1a" + teams.substr(c.team_cut)));
        RunResult run = RunExporter(InFolder(dir.path()));
        ExpectSoundRun(dir, run);
        EXPECT_EQ(run.out, expected.output);
        EXPECT_EQ(DataFilesIn(dir.path()), expected.files);
    }
}

TEST(HostileInput, LineEnds) {
    auto replace = [](std::string text, const std::string& with) {
        std::string out;
        for (char c : text) {
            out += c == '\n' ? with : std::string(1, c);
        }
        return out;
    };
    const Reference& clean = CleanSampleExport();
    {
        SCOPED_TRACE("CR LF reads as LF");
        ScratchFolder dir;
        ASSERT_TRUE(WriteFile(dir / "player.csv", replace(SamplePlayers(), "\r\n")));
        ASSERT_TRUE(WriteFile(dir / "team.csv", replace(SampleTeams(), "\r\n")));
        RunResult run = RunExporter(InFolder(dir.path()));
        ExpectSoundRun(dir, run);
        EXPECT_EQ(run.out, clean.output);
        EXPECT_EQ(DataFilesIn(dir.path()), clean.files);
    }
    {
        // A lone CR is an ordinary character: each file is one long line,
        // read in pieces of 4094 characters.
        SCOPED_TRACE("CR only");
        ScratchFolder dir;
        ASSERT_TRUE(WriteFile(dir / "player.csv", replace(SamplePlayers(), "\r")));
        ASSERT_TRUE(WriteFile(dir / "team.csv", replace(SampleTeams(), "\r")));
        RunOptions options = InFolder(dir.path());
        options.count_lines = {"Error: Mismatch in number of fields "};
        RunResult run = RunExporter(options);
        ExpectSoundRun(dir, run);
        uint64_t pieces =
            (SamplePlayers().size() + 4093) / 4094 + (SampleTeams().size() + 4093) / 4094;
        EXPECT_EQ(run.counts["Error: Mismatch in number of fields "], pieces);
    }
}

// Bytes 0x80 to 0xFF are text like any other: they reach the data files and
// the console unchanged, and none of them is taken for white space.
TEST(HostileInput, HighBytesPassThroughUnchanged) {
    std::string high;
    for (int b = 0x80; b <= 0xFF; ++b) {
        high += static_cast<char>(b);
    }
    auto take = [&high](size_t at, size_t n) {
        std::string text;
        for (size_t i = 0; i < n; ++i) {
            text += high[(at + i) % high.size()];
        }
        return text;
    };
    std::vector<std::string> player_lines = SplitLines(SamplePlayers());
    std::vector<std::string> team_lines = SplitLines(SampleTeams());
    // The first three players (of LAA) get high bytes in all four texts,
    // the full width of each field: 55 bytes a player, all 128 in three.
    const size_t widths[] = {19, 11, 8, 17};
    size_t at = 0;
    std::vector<std::array<std::string, 4>> names;
    for (size_t p = 0; p < 3; ++p) {
        std::vector<std::string> fields = SplitQuotedLine(player_lines[p]);
        std::array<std::string, 4> texts;
        for (size_t c = 0; c < 4; ++c) {
            texts[c] = take(at, widths[c]);
            at += widths[c];
            fields[c] = texts[c];
        }
        names.push_back(texts);
        player_lines[p] = QuotedLine(fields);
    }
    // A free agent whose team word is 15 high bytes, 0x85 and 0xA0 among them.
    std::vector<std::string> agent = SplitQuotedLine(player_lines.back());
    agent[5] = take(0, 15);
    agent[61] = "1";
    std::string agent_line = QuotedLine(agent);
    // Two teams get high bytes in both texts.
    std::vector<std::string> team_texts;
    for (size_t t = 0; t < 2; ++t) {
        std::vector<std::string> fields = SplitQuotedLine(team_lines[t]);
        for (size_t c = 1; c <= 2; ++c) {
            fields[c] = take(at, 31);
            at += 31;
            team_texts.push_back(fields[c]);
        }
        team_lines[t] = QuotedLine(fields);
    }

    ScratchFolder dir;
    std::string players;
    for (const std::string& line : player_lines) {
        players += line;
    }
    ASSERT_TRUE(WriteFile(dir / "player.csv", players + agent_line));
    std::string teams;
    for (const std::string& line : team_lines) {
        teams += line;
    }
    ASSERT_TRUE(WriteFile(dir / "team.csv", teams));
    RunResult run = RunExporter(InFolder(dir.path()));
    ExpectSoundRun(dir, run);

    std::string player_file = ReadFile(dir / "tarnwickplyr.dat");
    ASSERT_GE(player_file.size(), 3 * kPlayerRecordBytes);
    const size_t offsets[] = {4, 24, 37, 46};
    for (size_t p = 0; p < 3; ++p) {
        std::string record = player_file.substr(p * kPlayerRecordBytes, kPlayerRecordBytes);
        for (size_t c = 0; c < 4; ++c) {
            EXPECT_EQ(record.substr(offsets[c], widths[c] + 1), names[p][c] + '\0')
                << "player " << p << " text " << c;
        }
    }
    std::string team_a = ReadFile(dir / "LAA.DAT");
    std::string team_b = ReadFile(dir / "HOU.DAT");
    EXPECT_EQ(team_a.substr(32, 32), team_texts[0] + '\0');
    EXPECT_EQ(team_a.substr(64, 32), team_texts[1] + '\0');
    EXPECT_EQ(team_b.substr(32, 32), team_texts[2] + '\0');
    EXPECT_EQ(team_b.substr(64, 32), team_texts[3] + '\0');
    std::string expected_agent =
        "Error: No Team match for " + agent[1] + " " + agent[0] + "  team: " + agent[5] + "\n";
    EXPECT_NE(run.out.find(expected_agent), std::string::npos);
}

// Numbers of thousands of digits in every numeric column: 3,800 digits fit
// in one read, 10,000 do not and spill into lines of their own.
TEST(HostileInput, NumbersOfThousandsOfDigits) {
    const std::string nines(3800, '9');  // 10^3800 - 1, which is -1 modulo 2^32
    const std::string long_digits = [] {
        std::string digits;
        while (digits.size() < 10000) {
            digits += "1234567890";
        }
        return digits;
    }();
    std::string players;
    int32_t id = 1;
    for (int column = 4; column < 63; ++column) {
        if (column == 5) {
            continue;  // the team word
        }
        for (const std::string* digits : {&nines, &long_digits}) {
            Columns fields = DefaultPlayer(id, kTeams[static_cast<size_t>(id) % 30]);
            ++id;
            fields[static_cast<size_t>(column)] = *digits;
            players += QuotedLine(fields);
        }
    }
    // Exact results where the digits fit: the ID wraps to -1, the factor
    // (column 14) is out of range and becomes 0.6, the innings (column 53)
    // overflow single precision and store 0.
    Columns wrapped_id = DefaultPlayer(0, "NYY");
    wrapped_id[4] = nines;
    Columns huge_factor = DefaultPlayer(9001, "NYY");
    huge_factor[14] = nines;
    Columns huge_innings = DefaultPlayer(9002, "NYY");
    huge_innings[53] = nines + ".5";
    players += QuotedLine(wrapped_id) + QuotedLine(huge_factor) + QuotedLine(huge_innings);

    std::string teams;
    for (int column = 4; column < 38; ++column) {
        for (const std::string* digits : {&nines, &long_digits}) {
            Columns fields = DefaultTeam(kTeams[static_cast<size_t>(column) % 30]);
            fields[static_cast<size_t>(column)] = *digits;
            teams += QuotedLine(fields);
        }
    }
    ScratchFolder dir;
    ASSERT_TRUE(WriteFile(dir / "player.csv", players));
    ASSERT_TRUE(WriteFile(dir / "team.csv", teams));
    RunResult run = RunExporter(InFolder(dir.path()));
    ExpectSoundRun(dir, run);

    std::string player_file = ReadFile(dir / "tarnwickplyr.dat");
    auto record_of = [&player_file](uint32_t wanted) {
        for (size_t at = 0; at + kPlayerRecordBytes <= player_file.size();
             at += kPlayerRecordBytes) {
            if (U32At(player_file, at) == wanted) {
                return player_file.substr(at, kPlayerRecordBytes);
            }
        }
        return std::string();
    };
    EXPECT_EQ(record_of(0xFFFFFFFFu).size(), kPlayerRecordBytes) << "no record with ID -1";
    std::string factor = record_of(9001);
    ASSERT_EQ(factor.size(), kPlayerRecordBytes);
    float stored;
    uint32_t bits = U32At(factor, 64);
    std::memcpy(&stored, &bits, sizeof stored);
    EXPECT_EQ(stored, 0.6f);
    std::string innings = record_of(9002);
    ASSERT_EQ(innings.size(), kPlayerRecordBytes);
    EXPECT_EQ(innings.substr(190, 2), std::string(2, '\0'));
}

TEST(HostileInput, FiveThousandUnmatchedPlayers) {
    ScratchFolder dir;
    ASSERT_TRUE(WriteLines(dir / "player.csv", 5000, [](uint64_t i) {
        Columns fields = DefaultPlayer(static_cast<int32_t>(i + 1), "ZZZ");
        fields[1] = "P" + std::to_string(i);
        return QuotedLine(fields);
    }));
    ASSERT_TRUE(WriteFile(dir / "team.csv", SampleTeams()));
    RunResult run = RunExporter(InFolder(dir.path()));
    ExpectSoundRun(dir, run);
    // The first 1000 are kept in the unassigned list; each later one is
    // dropped, and says so right after its No Team match line.
    std::vector<std::string> lines = SplitLines(run.out);
    uint64_t unmatched = 0;
    uint64_t dropped = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].rfind("Error: No Team match for P", 0) != 0) {
            continue;
        }
        std::string who = "P" + std::to_string(unmatched) + " Ledger  team: ZZZ\n";
        EXPECT_EQ(lines[k], "Error: No Team match for " + who);
        bool drop = k + 1 < lines.size() &&
                    lines[k + 1] == "Error: Unassigned list full, player dropped: " + who;
        EXPECT_EQ(drop, unmatched >= 1000) << lines[k];
        dropped += drop ? 1 : 0;
        ++unmatched;
    }
    EXPECT_EQ(unmatched, 5000u);
    EXPECT_EQ(dropped, 4000u);
    EXPECT_EQ(ReadFile(dir / "tarnwickplyr.dat"), "");
}

TEST(HostileInput, TenThousandLinesForOneTeam) {
    ScratchFolder dir;
    ASSERT_TRUE(WriteFile(dir / "player.csv", ""));
    ASSERT_TRUE(WriteLines(dir / "team.csv", 10000, [](uint64_t i) {
        Columns fields = DefaultTeam("LAA");
        fields[1] = "Line " + std::to_string(i);
        return QuotedLine(fields);
    }));
    RunResult run = RunExporter(InFolder(dir.path()));
    ExpectSoundRun(dir, run);
    EXPECT_NE(run.out.find("Error:  10000 team records for LAA\n"), std::string::npos);
    EXPECT_NE(run.out.find("Error:  0 team records for NYY\n"), std::string::npos);
    // The last line wins.
    std::string team_file = ReadFile(dir / "LAA.DAT");
    ASSERT_EQ(team_file.size(), kTeamFileBytes);
    EXPECT_EQ(team_file.substr(32, 10), std::string("Line 9999") + '\0');
    EXPECT_EQ(ListFolder(dir.path()),
              (std::vector<std::string>{"LAA.DAT", "player.csv", "tarnwickplyr.dat", "team.csv"}));
}

// Fields of one character lose both of it and are empty, not absent.
TEST(HostileInput, FieldsOfOneCharacter) {
    std::string player_line;
    for (int c = 0; c < 63; ++c) {
        player_line += c == 0 ? "x" : ",x";
    }
    std::string team_line;
    for (int c = 0; c < 38; ++c) {
        team_line += c == 0 ? "x" : ",x";
    }
    ScratchFolder dir;
    ASSERT_TRUE(WriteFile(dir / "player.csv", player_line + "\n"));
    ASSERT_TRUE(WriteFile(dir / "team.csv", team_line + "\n"));
    RunResult run = RunExporter(InFolder(dir.path()));
    ExpectSoundRun(dir, run);
    // The player is not exported (its flag reads 0); the team names nothing.
    EXPECT_EQ(run.out, LoadedHead() + "Error: No Team match for team record: \n" +
                           TeamCountReport({}) + Summary(0) + SaveReport(0, {}));
}

}  // namespace
}  // namespace tarnwick::test

namespace tarnwick::test {
namespace {

// The checks above (and the whole-run fuzzer) are only as good as the
// folder check: it must notice each kind of damage to a clean export.
TEST(OutputChecks, NoticeDamagedDataFiles) {
    const Reference& clean = CleanSampleExport();
    const std::string& players = clean.files.at("tarnwickplyr.dat");
    const std::string& team = clean.files.at("LAA.DAT");
    ASSERT_EQ(CheckPlayerFile(players), "");
    ASSERT_EQ(CheckTeamFile(team, 0), "");
    auto with_byte = [](std::string bytes, size_t at, char value) {
        bytes[at] = value;
        return bytes;
    };
    const size_t last = players.size() - kPlayerRecordBytes;
    struct Case {
        const char* name;
        std::string bytes;
    } player_cases[] = {
        {"part of a record", players.substr(0, players.size() - 1)},
        {"team index 30", with_byte(players, 110, 30)},
        {"team index going back", with_byte(players, last + 110, 0)},
        {"26 records for one team", players.substr(0, 25 * 200) + players.substr(0, 200)},
        {"reserved byte set", with_byte(players, 200 + 120, 1)},
        {"position copy differs", with_byte(players, 72, 9)},
        {"text without its NUL", with_byte(players, 4 + 19, 'x')},
        {"text with bytes after its NUL", with_byte(players, 24 + 11, 'x')},
    };
    for (const Case& c : player_cases) {
        EXPECT_NE(CheckPlayerFile(c.bytes), "") << c.name;
    }
    struct TeamCase {
        const char* name;
        std::string bytes;
        int team;
    } team_cases[] = {
        {"short team file", team.substr(1), 0},
        {"another team's file", team, 1},
        {"reserved byte set", with_byte(team, 4000, 1), 0},
        {"text without its NUL", std::string(team).replace(32, 32, 32, 'x'), 0},
    };
    for (const TeamCase& c : team_cases) {
        EXPECT_NE(CheckTeamFile(c.bytes, c.team), "") << c.name;
    }
    EXPECT_NE(CheckConsole(clean.output.substr(0, clean.output.size() - 1), 0), "");
    EXPECT_NE(CheckConsole(clean.output, -1), "");
    EXPECT_EQ(CheckConsole(clean.output, 0), "");
}

}  // namespace
}  // namespace tarnwick::test
