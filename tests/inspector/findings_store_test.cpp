// The findings of build held to the data files that `build --force` writes
// from the same league: generated leagues with the common mistakes mixed in
// (ratings out of range or past their 8 bits, a date Calc made of "3/4" in
// an integer cell, IDs taken twice across teams and by free agents, teams
// over 25 players whose slots name the players left out, characters that
// windows-1252 cannot hold), each finding's claim read against the records
// the files hold, decoded by the inspector's reader.
//
// Every player line gets the first name "P<n>", n its number, so that the
// record of a finding is found by its name whatever else the line holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "column_rules.h"
#include "columns.h"
#include "datafiles/data_files.h"
#include "files.h"
#include "generated_league.h"
#include "lines.h"
#include "player_database.h"
#include "random.h"
#include "sheet/charset.h"
#include "tools.h"
#include "utf8.h"

namespace tarnwick {
namespace {

using test::Columns;
using test::ReadFile;
using test::RunInspector;
using test::RunResult;
using test::ScratchFolder;
using test::WriteFile;

constexpr const Column& kLastName = *FindPlayerColumn("last_name");
constexpr const Column& kFirstName = *FindPlayerColumn("first_name");
constexpr const Column& kId = *FindPlayerColumn("player_id");
constexpr const Column& kTeam = *FindPlayerColumn("team");
constexpr const Column& kExportFlag = *FindPlayerColumn("export_flag");
constexpr const char* kRefused = "\xC4\x80";  // A macron: not in windows-1252

std::string Tag(size_t n) {
    return "P" + std::to_string(n);
}

// A generated league with the mistakes mixed in; the player lines that the
// strict form cannot split back, or whose texts hold a quote (which the
// loader splits elsewhere), are left out, so that every line has its tag.
struct MixedLeague {
    std::string players;                    // player.csv
    std::string teams;                      // team.csv
    std::set<std::string> refused_tags;     // lines given a character windows-1252 lacks
    std::set<std::string> free_agent_tags;  // free agents given the ID of a player before
};

MixedLeague MixMistakes(uint64_t seed, bool refusals) {
    test::League generated = test::GenerateLeague(seed);
    test::Random random{seed * 7919 + 1};
    MixedLeague league;
    std::vector<Columns> rows;
    for (const std::string& line : test::SplitLines(generated.players)) {
        Columns fields = test::SplitQuotedLine(line);
        bool whole = fields.size() == kPlayerColumns.size() && test::QuotedLine(fields) == line &&
                     std::none_of(fields.begin(), fields.end(), [](const std::string& text) {
                         return text.find('"') != std::string::npos;
                     });
        if (whole) {
            rows.push_back(fields);
        }
    }
    static const char* const kRatings[] = {"batting", "power", "speed", "fielding", "arm"};
    static const char* const kOddRatings[] = {"300", "46450", "30", "-129", "330", "75"};
    for (size_t n = 0; n < rows.size(); ++n) {
        Columns& f = rows[n];
        f[static_cast<size_t>(kFirstName.number)] = Tag(n + 1);
        if (random.OneIn(3)) {
            const Column& rating = *FindPlayerColumn(random.Pick(kRatings));
            f[static_cast<size_t>(rating.number)] = random.Pick(kOddRatings);
        }
        if (n > 0 && random.OneIn(15)) {
            // A row copied: the ID of an earlier line, on any team.
            const Columns& earlier = rows[static_cast<size_t>(random.Between(0, n - 1))];
            f[static_cast<size_t>(kId.number)] = earlier[static_cast<size_t>(kId.number)];
            if (random.OneIn(2)) {
                f[static_cast<size_t>(kTeam.number)] = "FA";
                f[static_cast<size_t>(kExportFlag.number)] = "1";
                league.free_agent_tags.insert(Tag(n + 1));
            }
        }
        if (refusals && random.OneIn(10)) {
            f[static_cast<size_t>(kLastName.number)] = std::string("M") + kRefused + "ller";
            league.refused_tags.insert(Tag(n + 1));
        }
    }
    // A team made full by rows copied onto it, the last ones left out, and a
    // slot of its line naming the last of them.
    const std::string full = std::string(TeamAbbreviations[random.Next() % kTeamCount]);
    const size_t generated_rows = rows.size();
    int32_t last_id = 0;
    for (int k = 0; k < kTeamPlayerCapacity + 2; ++k) {
        Columns f = rows[static_cast<size_t>(random.Between(0, generated_rows - 1))];
        f[static_cast<size_t>(kFirstName.number)] = Tag(rows.size() + 1);
        f[static_cast<size_t>(kTeam.number)] = full;
        f[static_cast<size_t>(kExportFlag.number)] = "1";
        last_id = 800000 + k;
        if (!random.OneIn(6)) {
            f[static_cast<size_t>(kId.number)] = std::to_string(last_id);
        }
        rows.push_back(f);
    }
    rows.back()[static_cast<size_t>(kId.number)] = std::to_string(last_id);
    for (const Columns& f : rows) {
        league.players += test::QuotedLine(f);
    }
    constexpr const Column& kLastSlot = *FindTeamColumn("slot_24");
    for (const std::string& line : test::SplitLines(generated.teams)) {
        Columns fields = test::SplitQuotedLine(line);
        if (fields.size() == kTeamColumns.size() && test::QuotedLine(fields) == line &&
            fields[0] == full) {
            fields[static_cast<size_t>(kLastSlot.number)] = std::to_string(last_id);
            league.teams += test::QuotedLine(fields);
        } else {
            league.teams += line;
        }
    }
    return league;
}

// The records the files hold: players by tag, with their order in the
// file, and the team files by abbreviation.
struct Written {
    std::vector<PlayerRecord> players;        // in file order
    std::map<std::string, size_t> by_tag;     // first name -> index in players
    std::map<std::string, TeamRecord> teams;  // abbreviation -> record
};

Written ReadWritten(const ScratchFolder& dir) {
    Written written;
    std::string file = ReadFile(dir / "tarnwickplyr.dat");
    for (size_t at = 0; at + kPlayerRecordSize <= file.size(); at += kPlayerRecordSize) {
        PlayerRecord record;
        inspect::DecodePlayerRecord(reinterpret_cast<const uint8_t*>(file.data() + at), &record);
        written.by_tag[record.first_name] = written.players.size();
        written.players.push_back(record);
    }
    for (std::string_view abbreviation : TeamAbbreviations) {
        std::string bytes = ReadFile(dir / (std::string(abbreviation) + ".DAT"));
        if (bytes.size() == kTeamFileSize) {
            TeamRecord record;
            inspect::DecodeTeamFile(reinterpret_cast<const uint8_t*>(bytes.data()), &record);
            written.teams[std::string(abbreviation)] = record;
        }
    }
    return written;
}

// The value of a column in a record, as the findings say what the game
// gets: a number as stored (a position as its column value), a factor or
// thirds as their column text, a text between quotes.
std::string ValueOf(const Column& c, const void* record) {
    const char* at = static_cast<const char*>(record) + c.offset;
    auto load = [at]<typename T>(T value) {
        std::memcpy(&value, at, sizeof value);
        return std::to_string(value);
    };
    char text[64];
    switch (c.kind) {
        case ColumnKind::kText:
            return "\"" + std::string(at, strnlen(at, static_cast<size_t>(c.width))) + "\"";
        case ColumnKind::kInt32:
            return load(int32_t{});
        case ColumnKind::kInt16:
        case ColumnKind::kDerivingStat:
        case ColumnKind::kStamina:
            return load(int16_t{});
        case ColumnKind::kThirds: {
            int16_t thirds;
            std::memcpy(&thirds, at, sizeof thirds);
            if (!WriteThirdsText(thirds, text, sizeof text)) {
                return std::to_string(thirds) + " thirds";
            }
            return text;
        }
        case ColumnKind::kFactor: {
            float factor;
            std::memcpy(&factor, at, sizeof factor);
            WriteFactorText(factor, text, sizeof text);
            return text;
        }
        case ColumnKind::kInt8:
            return load(int8_t{});
        case ColumnKind::kUint8:
            return load(uint8_t{});
        case ColumnKind::kNibbleLow:
            return std::to_string(LowNibble(static_cast<uint8_t>(*at)));
        case ColumnKind::kNibbleHigh:
            return std::to_string(HighNibble(static_cast<uint8_t>(*at)));
        case ColumnKind::kPosition:
            return std::to_string(PositionValue(static_cast<int8_t>(*at)));
        default:
            return "";
    }
}

// One finding of build's output: "FILE:LINE: KIND: WHO, COLUMN "TYPED": CLAIM".
struct Finding {
    std::string file;    // player.csv or team.csv
    long long line;      // the user's line
    std::string kind;    // stop or warning
    std::string who;     // "P<n> ... (ID ...)" or "team ABC"
    std::string column;  // empty when the finding names none
    std::string text;    // the whole line
};

std::vector<Finding> FindingsOf(const std::string& out) {
    std::vector<Finding> findings;
    for (const std::string& raw : test::SplitLines(out)) {
        std::string line = raw.substr(0, raw.size() - 1);
        size_t colon = line.find(':');
        if (colon == std::string::npos || (line.compare(0, colon, "player.csv") != 0 &&
                                           line.compare(0, colon, "team.csv") != 0)) {
            continue;
        }
        size_t kind = line.find(": ", colon + 1);
        size_t rest = kind == std::string::npos ? kind : line.find(": ", kind + 2);
        if (rest == std::string::npos) {
            continue;
        }
        Finding f;
        f.file = line.substr(0, colon);
        f.line = std::atoll(line.c_str() + colon + 1);
        f.kind = line.substr(kind + 2, rest - kind - 2);
        if (f.kind != "stop" && f.kind != "warning") {
            continue;
        }
        f.text = line;
        std::string about = line.substr(rest + 2);
        size_t who_end = std::string::npos;
        if (about.compare(0, 5, "team ") == 0) {
            who_end = 8;  // "team ABC"
        } else if (about.compare(0, 1, "P") == 0 && about.find(" (ID ") != std::string::npos) {
            who_end = about.find(')', about.find(" (ID ")) + 1;
        }
        if (who_end == std::string::npos) {
            continue;
        }
        f.who = about.substr(0, who_end);
        if (about.compare(who_end, 2, ", ") == 0) {
            size_t space = about.find(' ', who_end + 2);
            f.column = about.substr(who_end + 2, space - who_end - 2);
        }
        findings.push_back(f);
    }
    return findings;
}

std::string TagOf(const Finding& f) {
    return f.who.substr(0, f.who.find(' '));
}

// A finding's text in the game's 8-bit set: the findings show the text of
// a converted league in UTF-8 again, each character the set holds as it
// would be typed; bytes that are no character it holds stay as they are.
std::string InGameSet(const std::string& shown, inspect::Charset set) {
    std::string bytes;
    const auto* text = reinterpret_cast<const unsigned char*>(shown.data());
    for (size_t i = 0; i < shown.size();) {
        size_t length = WellFormedUtf8Length(text + i, shown.size() - i);
        char out[8];
        inspect::Conversion one =
            length > 1 ? inspect::ConvertFromUtf8(set, shown.data() + i, length, out, sizeof out)
                       : inspect::Conversion{inspect::ConvertStatus::kNotUtf8, 0, 0};
        if (one.status == inspect::ConvertStatus::kDone) {
            bytes.append(out, one.length);
            i += length;
        } else {
            bytes += shown[i++];
        }
    }
    return bytes;
}

// What a finding says the game gets: after the last "the game gets ", up to
// a note in brackets or a comma.
std::string GameGets(const Finding& f) {
    constexpr std::string_view kGets = "the game gets ";
    size_t at = f.text.rfind(kGets);
    if (at == std::string::npos) {
        return "";
    }
    std::string value = f.text.substr(at + kGets.size());
    if (value[0] == '"') {
        return value.substr(0, value.rfind('"') + 1);
    }
    if (value.compare(0, 6, "these ") == 0) {
        return "";  // the bytes as typed, not a value
    }
    return value.substr(0, value.find_first_of(" ,"));
}

// Each mixed league, with and without --encoding, built with --force; every
// finding's claim against the files.
TEST(InspectFindings, EveryClaimIsWhatTheDataFilesHold) {
    std::map<std::string, int> seen;  // the claims held, by what they claim
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        const bool encode = seed % 2 == 0;
        MixedLeague league = MixMistakes(seed, encode);
        ScratchFolder dir;
        WriteFile(dir / "player.csv", league.players);
        WriteFile(dir / "team.csv", league.teams);
        std::vector<std::string> args = {"build", "--force"};
        if (encode) {
            args.insert(args.end(), {"--encoding", "windows-1252"});
        }
        RunResult built = RunInspector(args, dir.path());
        SCOPED_TRACE("seed " + std::to_string(seed));
        ASSERT_EQ(built.err, "") << built.out;
        Written written = ReadWritten(dir);
        ASSERT_FALSE(written.players.empty());
        std::vector<Finding> findings = FindingsOf(built.out);
        std::set<std::string> left_out;
        std::set<std::string> duplicates;
        for (const Finding& f : findings) {
            if (f.text.find(" is left out: team ") != std::string::npos && f.column == "") {
                left_out.insert(TagOf(f));
                EXPECT_EQ(written.by_tag.count(TagOf(f)), 0u) << f.text;
                ++seen["left out"];
            }
            if (f.column == "player_id" && f.text.find(": also the ID of ") != std::string::npos) {
                EXPECT_EQ(f.kind, "stop") << f.text;
                duplicates.insert(TagOf(f));
            }
        }
        for (const Finding& f : findings) {
            std::string gets = GameGets(f);
            if (gets.empty() || f.column.empty()) {
                continue;
            }
            const void* record = nullptr;
            const Column* column = nullptr;
            if (f.file == "team.csv") {
                auto team = written.teams.find(f.who.substr(5));
                ASSERT_NE(team, written.teams.end()) << f.text;
                record = &team->second;
                column = FindTeamColumn(f.column);
            } else {
                auto player = written.by_tag.find(TagOf(f));
                ASSERT_NE(player, written.by_tag.end()) << "not in the files: " << f.text;
                record = &written.players[player->second];
                column = FindPlayerColumn(f.column);
            }
            ASSERT_NE(column, nullptr) << f.text;
            std::string stored = ValueOf(*column, record);
            if (column->kind == ColumnKind::kStamina &&
                f.text.find("(stored ") != std::string::npos) {
                stored = std::to_string(std::stoi(stored) / 10);  // "50 (stored 500)"
            }
            if (encode && column->kind == ColumnKind::kText) {
                gets = InGameSet(gets, inspect::Charset::kWindows1252);
            }
            EXPECT_EQ(gets, stored) << f.text;
            ++seen[f.column == "arm" || f.column == "batting" ? "a rating" : "another value"];
        }
        // A slot that names a player left out says so; one that names an ID
        // nobody has is not one of them.
        for (const Finding& f : findings) {
            size_t who = f.text.find(", who is left out: team ");
            if (f.file == "team.csv" && who != std::string::npos) {
                std::string holder = f.text.substr(f.text.rfind(": ", who) + 2);
                EXPECT_EQ(left_out.count(holder.substr(0, holder.find(' '))), 1u) << f.text;
                ++seen["slot of a player left out"];
            }
            if (f.text.find("an ID that no player has") != std::string::npos) {
                std::string id = f.text.substr(f.text.find('"') + 1);
                id = id.substr(0, id.find('"'));
                for (const Finding& g : findings) {
                    if (left_out.count(TagOf(g)) != 0 && g.column.empty()) {
                        EXPECT_EQ(g.who.find("(ID " + id + ")"), std::string::npos) << f.text;
                    }
                }
            }
        }
        // Every record whose ID a record before it in the file has is a stop,
        // and so is each free agent given a stored player's ID.
        std::set<int32_t> ids;
        for (const PlayerRecord& r : written.players) {
            if (!ids.insert(r.id).second) {
                EXPECT_EQ(duplicates.count(r.first_name), 1u) << r.first_name << " ID " << r.id;
                ++seen["duplicate"];
            }
        }
        for (const std::string& tag : league.free_agent_tags) {
            size_t n = std::stoul(tag.substr(1)) - 1;
            Columns fields = test::SplitQuotedLine(test::SplitLines(league.players)[n]);
            int32_t id = static_cast<int32_t>(std::stoll(fields[static_cast<size_t>(kId.number)]));
            bool stored = std::any_of(written.players.begin(), written.players.end(),
                                      [&](const PlayerRecord& r) { return r.id == id; });
            // One whose ID only another free agent has is a duplicate too,
            // which the files do not show.
            if (stored) {
                EXPECT_EQ(duplicates.count(tag), 1u) << tag << " ID " << id;
                ++seen["duplicate free agent"];
            }
        }
        // A refused character is a stop at its player's last_name cell when
        // he is in the files.
        for (const std::string& tag : league.refused_tags) {
            if (written.by_tag.count(tag) == 0) {
                continue;
            }
            bool said = std::any_of(findings.begin(), findings.end(), [&](const Finding& f) {
                return TagOf(f) == tag && f.kind == "stop" && f.column == "last_name" &&
                       f.text.find(std::string(": \"") + kRefused + "\" is not in windows-1252") !=
                           std::string::npos;
            });
            EXPECT_TRUE(said) << tag;
            ++seen["refused"];
        }
    }
    // The leagues hold every mistake the test is about.
    for (const char* claim : {"left out", "a rating", "another value", "slot of a player left out",
                              "duplicate", "duplicate free agent", "refused"}) {
        EXPECT_GT(seen[claim], 0) << claim;
    }
}

}  // namespace
}  // namespace tarnwick
