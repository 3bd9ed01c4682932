// End-to-end runs of --encoding: data files whose names hold windows-1252
// bytes printed as UTF-8 by players and team (the text fields only), those
// lines built back into the same data files byte for byte, and the
// characters build refuses, at their line and character.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "charset_league.h"
#include "files.h"
#include "tools.h"

namespace tarnwick::inspect {
namespace {

using namespace ::tarnwick::test;

TEST(InspectCharset, PlayersAndTeamPrintTheTextInUtf8AndBuildStoresItBack) {
    ScratchFolder game;
    ScratchFolder sheet;
    ExportLeague(game);
    RunResult plain = RunInspector({"players", "--header", "tarnwickplyr.dat"}, game.path());
    RunResult plain_teams = RunInspector({"team", "--header", "."}, game.path());
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    ASSERT_EQ(plain_teams.exit_code, 0) << plain_teams.err;

    RunResult players = RunInspector(
        {"players", "--header", "--encoding", "windows-1252", "tarnwickplyr.dat"}, game.path());
    RunResult teams = RunInspector({"team", "--header", "--encoding=CP1252", "."}, game.path());
    ASSERT_EQ(players.exit_code, 0) << players.err;
    ASSERT_EQ(teams.exit_code, 0) << teams.err;
    EXPECT_EQ(players.err, "");
    // Only the text fields change, and only where they hold bytes past ASCII.
    EXPECT_EQ(players.out, InUtf8(plain.out, kPlayerTexts));
    EXPECT_EQ(teams.out, InUtf8(plain_teams.out, kTeamTexts));
    // utf-8: the stored bytes are UTF-8 already, and printed as they are.
    RunResult as_is = RunInspector(
        {"players", "--header", "--encoding", "utf-8", "tarnwickplyr.dat"}, game.path());
    EXPECT_EQ(as_is.out, plain.out);
    // In iso-8859-1, 0x80 is a control character, not the euro sign.
    RunResult latin1 = RunInspector({"team", "--encoding", "iso-8859-1", "LAA.DAT"}, game.path());
    EXPECT_NE(latin1.out.find("\"Ard\xC3\xA9nmoor \xC2\x80\""), std::string::npos) << latin1.out;

    WriteFile(sheet / "player.csv", players.out);
    WriteFile(sheet / "team.csv", teams.out);
    RunResult built = RunInspector({"build", "--encoding", "windows-1252"}, sheet.path());
    ASSERT_EQ(built.exit_code, 0) << built.out << built.err;
    // Converted to the game's set, the names hold no UTF-8 to warn of; left
    // as they are, they do.
    EXPECT_EQ(built.out.find("holds UTF-8"), std::string::npos) << built.out;
    ScratchFolder unsaid;
    WriteFile(unsaid / "player.csv", players.out);
    WriteFile(unsaid / "team.csv", teams.out);
    RunResult as_bytes = RunInspector({"build"}, unsaid.path());
    EXPECT_EQ(as_bytes.exit_code, 0) << as_bytes.out;
    EXPECT_NE(as_bytes.out.find("warning: "), std::string::npos) << as_bytes.out;
    EXPECT_NE(as_bytes.out.find("holds UTF-8"), std::string::npos) << as_bytes.out;
    std::vector<std::string> names;
    for (const std::string& name : ListFolder(game.path())) {
        if (IsDataFile(name)) {
            names.push_back(name);
        }
    }
    ASSERT_EQ(names.size(), 31u);
    for (const std::string& name : names) {
        EXPECT_TRUE(ReadFile(game / name) == ReadFile(sheet / name)) << name << " differs";
    }
    EXPECT_EQ(ReadFile(sheet / "player.csv"), players.out) << "build rewrote its input";
}

// Each refused character is a finding that stops the build, at the line of
// the file (the header row is line 1) and the character in that line.
TEST(InspectCharset, BuildRefusesWhatTheSetCannotHold) {
    ScratchFolder game;
    ScratchFolder sheet;
    ExportLeague(game);
    RunResult players;
    RunResult teams;
    ASSERT_NO_FATAL_FAILURE(PrintForSheet(game, &players, &teams));
    // Line 2 is Müller's; line 3 gets an A macron (not in windows-1252) and
    // line 4 a byte that is not UTF-8.
    std::string edited = Replaced(players.out, "\xC5\xA0tarni", "\xC5\xA0t\xC4\x80rni");
    edited = Replaced(edited, "\"Harlthorpe\"", "\"Harl\xFFthorpe\"");
    WriteFile(sheet / "player.csv", edited);
    WriteFile(sheet / "team.csv", teams.out);

    RunResult built = RunInspector({"build", "--encoding", "windows-1252"}, sheet.path());
    EXPECT_EQ(built.exit_code, 1) << built.out << built.err;
    // Said at the player, the column and the cell, in UTF-8 as typed.
    EXPECT_NE(
        built.out.find("player.csv:3: stop: Yoran \xC5\xA0t\xC4\x80rni\xC3\xB1g (ID 2), last_name "
                       "\"\xC5\xA0t\xC4\x80rni\xC3\xB1g\": \"\xC4\x80\" is not in "
                       "windows-1252\n"),
        std::string::npos)
        << built.out;
    EXPECT_NE(built.out.find("player.csv:4: stop: Alley Harl\xFFthorpe (ID 3), last_name "
                             "\"Harl\xFFthorpe\": byte 0xFF is not UTF-8 (--encoding windows-1252 "
                             "reads UTF-8)\n"),
              std::string::npos)
        << built.out;
    for (const std::string& name : ListFolder(sheet.path())) {
        EXPECT_FALSE(IsDataFile(name)) << name << " written";
    }
    // iso-8859-1 has no S caron either, which is at line 3 too.
    built = RunInspector({"build", "--encoding", "latin1"}, sheet.path());
    EXPECT_EQ(built.exit_code, 1);
    EXPECT_NE(
        built.out.find("player.csv:3: stop: Yoran \xC5\xA0t\xC4\x80rni\xC3\xB1g (ID 2), last_name "
                       "\"\xC5\xA0t\xC4\x80rni\xC3\xB1g\": \"\xC5\xA0\" is not in iso-8859-1\n"),
        std::string::npos)
        << built.out;
}

// check converts its UTF-8 input as build does: the messages are those of
// the 8-bit strict files, with no UTF-8 to warn of, and a refused character
// stops at its line (the strict files have no header row).
TEST(InspectCharset, CheckConvertsTheInputFirst) {
    ScratchFolder game;
    ScratchFolder sheet;
    ExportLeague(game);
    // The league's strict files with their texts in UTF-8.
    std::string players = InUtf8(ReadFile(game / "player.csv"), kPlayerTexts);
    WriteFile(sheet / "player.csv", players);
    WriteFile(sheet / "team.csv", InUtf8(ReadFile(game / "team.csv"), kTeamTexts));

    RunResult strict = RunInspector({"check"}, game.path());
    RunResult converted = RunInspector({"check", "--encoding", "windows-1252"}, sheet.path());
    EXPECT_EQ(converted.exit_code, strict.exit_code) << converted.out;
    EXPECT_EQ(converted.out, strict.out);
    EXPECT_EQ(converted.out.find("UTF-8"), std::string::npos) << converted.out;
    RunResult unsaid = RunInspector({"check"}, sheet.path());
    EXPECT_NE(unsaid.out.find("holds UTF-8"), std::string::npos) << unsaid.out;

    // An A macron, which windows-1252 has not, in Tarning's line.
    std::string edited = Replaced(players, "\xC5\xA0tarni", "\xC5\xA0t\xC4\x80rni");
    std::string line = LineOf(edited, "\xC4\x80");
    WriteFile(sheet / "player.csv", edited);
    RunResult refused = RunInspector({"check", "--encoding=windows-1252"}, sheet.path());
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.out.find("player.csv:" + line +
                               ": stop: Yoran \xC5\xA0t\xC4\x80rni\xC3\xB1g (ID 2), last_name "
                               "\"\xC5\xA0t\xC4\x80rni\xC3\xB1g\": \"\xC4\x80\" is not in "
                               "windows-1252\n"),
              std::string::npos)
        << refused.out;
    // The same as the first byte past ASCII in the file, before any
    // character has shrunk in the conversion in place.
    WriteFile(sheet / "player.csv", "\"\xC4\x80" + players.substr(1));
    refused = RunInspector({"check", "--encoding=windows-1252"}, sheet.path());
    size_t said = refused.out.find("player.csv:1: stop: ");
    ASSERT_NE(said, std::string::npos) << refused.out;
    const std::string finding = refused.out.substr(said, refused.out.find('\n', said) - said);
    const std::string cell =
        "(ID 1), last_name \"\xC4\x80M\xC3\xBCller\": \"\xC4\x80\" is not in windows-1252";
    EXPECT_EQ(finding.substr(finding.size() - std::min(finding.size(), cell.size())), cell);
}

// normalize converts before it reads: the strict file in the game's set,
// byte for byte, also where a window of the input ends inside a character
// (lines of euro signs, 3 bytes each in UTF-8, shifted by 0 to 3 bytes).
TEST(InspectCharset, NormalizeWritesTheStrictFileInTheSet) {
    ScratchFolder game;
    ExportLeague(game);
    std::string strict = ReadFile(game / "player.csv");
    std::string header = RunInspector({"players", "--header", "tarnwickplyr.dat"}, game.path()).out;
    header = header.substr(0, header.find('\n') + 1);
    ScratchFolder dir;
    WriteFile(dir / "in.csv", "\xEF\xBB\xBF" + header + InUtf8(strict, kPlayerTexts));
    RunResult run =
        RunInspector({"normalize", "--encoding", "windows-1252", "in.csv", "out.csv"}, dir.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(ReadFile(dir / "out.csv") == strict);

    std::string first = strict.substr(0, strict.find('\n') + 1);
    const std::string names = kPlayerTexts[0].stored;
    std::string euros = Replaced(first, names, "\"" + std::string(999, '\x80') + "\",\"Jo\"");
    std::string signs;
    for (int i = 0; i < 999; ++i) {
        signs += "\xE2\x82\xAC";
    }
    std::string euros_utf8 = Replaced(first, names, "\"" + signs + "\",\"Jo\"");
    for (size_t shift = 0; shift < 4; ++shift) {
        std::string in;
        std::string expected;
        std::string pad = Replaced(first, names, "\"M" + std::string(shift, 'u') + "\",\"Jo\"");
        in += pad;
        expected += pad;
        while (in.size() < (size_t{5} << 20) / 2) {
            in += euros_utf8;
            expected += euros;
        }
        WriteFile(dir / "in.csv", in);
        run =
            RunInspector({"normalize", "--encoding=windows-1252", "in.csv", "out.csv"}, dir.path());
        ASSERT_EQ(run.exit_code, 0) << shift << run.err;
        EXPECT_TRUE(ReadFile(dir / "out.csv") == expected) << "shifted by " << shift;
    }

    // A refused character is a problem at its line (the header row is line
    // 1), and nothing is written.
    ScratchFolder refused;
    std::string edited =
        header + Replaced(InUtf8(strict, kPlayerTexts), "\xC5\xA0tarni", "\xC5\xA0t\xC4\x80rni");
    std::string line = LineOf(edited, "\xC4\x80");
    WriteFile(refused / "in.csv", edited);
    run = RunInspector({"normalize", "--encoding", "windows-1252", "in.csv", "out.csv"},
                       refused.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("in.csv:" + line +
                           ": character 4 of the line, \"\xC4\x80\", is not in "
                           "windows-1252\n"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(Exists(refused / "out.csv"));
}

TEST(InspectCharset, UsageErrors) {
    ScratchFolder game;
    ExportLeague(game);
    const std::vector<std::vector<std::string>> cases = {
        {"players", "--encoding", "ebcdic", "tarnwickplyr.dat"},
        {"players", "tarnwickplyr.dat", "--encoding"},
        {"show", "--encoding", "utf-8", "LAA.DAT"},
    };
    for (const std::vector<std::string>& args : cases) {
        RunResult run = RunInspector(args, game.path());
        EXPECT_EQ(run.exit_code, 2) << args[1] << args[2];
        EXPECT_EQ(run.out, "");
    }
    RunResult unknown = RunInspector(cases[0], game.path());
    EXPECT_NE(unknown.err.find("'ebcdic' is not a character set: give one of windows-1252, "
                               "iso-8859-1, utf-8"),
              std::string::npos)
        << unknown.err;
}

}  // namespace
}  // namespace tarnwick::inspect
