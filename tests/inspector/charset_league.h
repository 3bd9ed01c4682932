// The sample league with names that hold windows-1252 bytes, for the
// end-to-end tests of --encoding: the texts changed, as stored and in UTF-8.
#ifndef TARNWICK_TESTS_CHARSET_LEAGUE_H
#define TARNWICK_TESTS_CHARSET_LEAGUE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "files.h"
#include "tools.h"

namespace tarnwick::inspect {

// The text changed in the sample league, as stored (windows-1252) and in
// UTF-8: umlaut and accents, the euro sign at 0x80, an S caron, and 0x81,
// a byte windows-1252 leaves undefined.
struct Changed {
    const char* sample;  // the sample's text
    const char* stored;  // what replaces it, in windows-1252
    const char* utf8;    // the same text in UTF-8
};
constexpr Changed kPlayerTexts[] = {
    {"\"Brindgate\",\"Ulel\"", "\"M\xFCller\",\"J\xE9r\xF4me\x81\"",
     "\"M\xC3\xBCller\",\"J\xC3\xA9r\xC3\xB4me\xC2\x81\""},
    {"\"Tarning\"", "\"\x8Atarni\xF1g\"", "\"\xC5\xA0tarni\xC3\xB1g\""},
};
constexpr Changed kTeamTexts[] = {
    {"\"Ardenmoor\"", "\"Ard\xE9nmoor \x80\"", "\"Ard\xC3\xA9nmoor \xE2\x82\xAC\""},
};

inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

template <size_t N>
std::string WithStored(std::string text, const Changed (&changes)[N]) {
    for (const Changed& c : changes) {
        text = Replaced(text, c.sample, c.stored);
    }
    return text;
}

// The printed lines of an export in windows-1252 with each changed text in
// UTF-8 instead.
template <size_t N>
std::string InUtf8(std::string text, const Changed (&changes)[N]) {
    for (const Changed& c : changes) {
        text = Replaced(text, c.stored, c.utf8);
    }
    return text;
}

// The line of text, from 1, that holds the first what, as a number's text.
inline std::string LineOf(const std::string& text, const std::string& what) {
    size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return std::to_string(
        1 + std::count(text.begin(),
                       text.begin() + static_cast<std::ptrdiff_t>(std::min(at, text.size())),
                       '\n'));
}

// A file the exporter wrote, in a folder that holds only its input and
// output.
inline bool IsDataFile(const std::string& name) {
    return name != "player.csv" && name != "team.csv";
}

// The sample league with the changed texts, exported.
inline void ExportLeague(const ::tarnwick::test::ScratchFolder& folder) {
    ::tarnwick::test::WriteFile(folder / "player.csv",
                                WithStored(::tarnwick::test::SamplePlayers(), kPlayerTexts));
    ::tarnwick::test::WriteFile(folder / "team.csv",
                                WithStored(::tarnwick::test::SampleTeams(), kTeamTexts));
    ASSERT_EQ(::tarnwick::test::RunExporter(folder.path()).exit_code, 0);
}

// The exported league printed back as a spreadsheet takes it: a header row
// first, the text in UTF-8 from windows-1252.
inline void PrintForSheet(const ::tarnwick::test::ScratchFolder& game,
                          ::tarnwick::test::RunResult* players,
                          ::tarnwick::test::RunResult* teams) {
    *players = ::tarnwick::test::RunInspector(
        {"players", "--header", "--encoding", "windows-1252", "tarnwickplyr.dat"}, game.path());
    *teams = ::tarnwick::test::RunInspector({"team", "--header", "--encoding", "windows-1252", "."},
                                            game.path());
    ASSERT_EQ(players->exit_code, 0) << players->err;
    ASSERT_EQ(teams->exit_code, 0) << teams->err;
}

}  // namespace tarnwick::inspect

#endif
