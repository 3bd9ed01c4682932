// The plain loaders: each column of each line converted by its rule.
#include "reference_loader.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bytes.h"
#include "formats.h"
#include "player_database.h"
#include "reference_rules.h"

namespace tarnwick::test {

namespace {

// Works out, by one plain rule per column, the record bytes and console messages that loading
// player and team text should give, and compares such results. The two load functions split the
// input into lines and fields, store each field at its byte place in a record, and append messages
// to the league's console in the order they arise. A league should start from
// EmptyReferenceLeague, because the team loader replaces only the records it finds lines for.
// LeagueInStore brings a PlayerDatabase into the same byte form, and DescribeDifference names the
// first place where two leagues differ.
constexpr int kLinePlayerColumns = 63;
constexpr int kLineTeamColumns = 38;
constexpr int kTeamPlayersMax = 25;
constexpr int kUnassignedMax = 1000;
constexpr size_t kTeamWordMax = 15;

// Byte places of the player record's fields.
constexpr size_t kId = 0;
// Each text field runs up to the next place: 24 - 4 = 20 bytes here, then 12, 9 and 18 for the
// other three. The widths in ConvertPlayerColumn must agree with these places.
constexpr size_t kLastName = 4;
constexpr size_t kFirstName = 24;
constexpr size_t kAttributeA = 36;
constexpr size_t kSpecificName = 37;
constexpr size_t kExtraName = 46;
constexpr size_t kFactor = 64;
constexpr size_t kPosition = 71;
constexpr size_t kPositionCopy = 72;
constexpr size_t kAttributeB = 76;
constexpr size_t kAttributeC = 77;
constexpr size_t kStamina = 78;
constexpr size_t kPitchKind = 80;
constexpr size_t kPitchRating = 84;
constexpr size_t kRatings = 88;  // batting, power, speed, fielding, arm
constexpr size_t kStretch = 93;
constexpr size_t kDelivery = 94;
constexpr size_t kWindup = 95;
constexpr size_t kAttributeD = 96;
constexpr size_t kNibbles = 102;
constexpr size_t kSkinColor = 106;
constexpr size_t kTeamIndex = 110;
constexpr size_t kBattingStats = 144;
constexpr size_t kPitchingStats = 184;

// Team record places, as in the team data file.
constexpr size_t kTeamTextWidth = 32;
constexpr size_t kTeamAttributes = 4272;

template <typename... Values>
std::string Format(const char* format, Values... values) {
    // Output past 511 characters is cut, so PutText appends the kept text to the console
    // separately.
    char text[512];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

int16_t Low16(int32_t value) {
    // Keeps the low 16 bits: 70000 becomes 4464 and 65535 becomes -1.
    return static_cast<int16_t>(value);
}

int16_t StoredI16(const Bytes& r, size_t offset) {
    return I16At(r.str(), offset);
}

// A NUL-terminated text of the record, as %s prints it.
std::string TextAt(const Bytes& r, size_t offset, size_t width) {
    std::string_view field = std::string_view(r.str()).substr(offset, width);
    // Without a NUL in the field, the whole width is taken.
    return std::string(field.substr(0, field.find('\0')));
}

// Copies text into its field, cut to width - 1 characters with a warning.
void PutText(Bytes* r, size_t offset, size_t width, std::string_view text, int column,
             std::string* console) {
    // One byte is held back for the NUL, so a 25-character text in a 20-byte field keeps 19
    // characters and gives a warning.
    std::string_view kept = text.substr(0, width - 1);
    r->PutText(offset, width, kept);
    if (kept.size() < text.size()) {
        *console += Format("Warning: Text too long in column %d, cut to %d characters: ", column,
                           static_cast<int>(kept.size()));
        *console += kept;
        *console += '\n';
    }
}

// Innings pitched as thirds of an inning: times 3, plus 0.5, truncated;
// a value no 32-bit integer holds gives 0.
int16_t Thirds(float value) {
    // 5.33 gives 15.99 + 0.5 = 16.49, so 16 thirds. Truncation goes toward zero, so -1 gives -2.5
    // and then -2.
    double thirds = std::trunc(static_cast<double>(value) * 3.0 + 0.5);
    // Written as a negated range test so that NaN, for which both comparisons are false, also
    // gives 0. The cast below would be undefined for such values.
    if (!(thirds >= -2147483648.0 && thirds <= 2147483647.0)) {
        return 0;
    }
    return Low16(static_cast<int32_t>(thirds));
}

// The byte and half of the nibble columns 15 to 22.
struct Nibble {
    size_t byte;
    bool high;
};
// Columns 15 and 16 share byte 0, 19 and 17 byte 1, 20 and 22 byte 2, 21 and 18 byte 3, low half
// first. Each half has exactly one column, so no column overwrites another.
constexpr Nibble kNibbleOfColumn[8] = {{0, false}, {0, true},  {1, true},  {3, true},
                                       {1, false}, {2, false}, {3, false}, {2, true}};

// The batting statistic element of columns 36 to 46 and the pitching one of
// 47 to 54.
constexpr int kBattingElement[11] = {10, 1, 3, 4, 5, 7, 11, 8, 9, 0, 6};
constexpr int kPitchingElement[8] = {4, 5, 6, 2, 1, 0, 3, 7};

// One player.csv line: its record, team word and export flag.
struct PlayerLine {
    Bytes record{kPlayerRecordBytes};
    // Stays empty when the line ends before column 5.
    std::string team_word;
    // A line that ends before column 61 keeps 0 here and is therefore never placed.
    int32_t export_flag = 0;
};

// Stores one field. Columns must come in ascending order: column 40 uses the statistics stored by
// 37 to 39, and column 62 reads the position from 13 and the names from 0 and 1.
void ConvertPlayerColumn(int column, std::string_view text, PlayerLine* line,
                         std::string* console) {
    Bytes& r = line->record;
    const int32_t value = ReferenceInteger(text);
    if (column <= 3) {
        constexpr size_t kPlaces[4][2] = {
            {kLastName, 20}, {kFirstName, 12}, {kSpecificName, 9}, {kExtraName, 18}};
        PutText(&r, kPlaces[column][0], kPlaces[column][1], text, column, console);
    } else if (column == 4) {
        r.Put32(kId, value);
    } else if (column == 5) {
        line->team_word = std::string(ReferenceWord(text).substr(0, kTeamWordMax));
    } else if (column <= 12) {
        constexpr size_t kPlaces[] = {kAttributeA, kAttributeB, kAttributeC, kAttributeD,
                                      kWindup,     kDelivery,   kStretch};
        r.Put8(kPlaces[column - 6], value);
    } else if (column == 13) {
        // The file counts positions from 1 and the record from 0, so 1 is stored as 0. The
        // unsigned subtraction lets the lowest integer wrap instead of overflowing.
        const int position = static_cast<int>(static_cast<uint32_t>(value) - 1u);
        r.Put8(kPosition, position).Put8(kPositionCopy, position);
    } else if (column == 14) {
        float factor = ReferenceReal(text);
        // Both limits are accepted: 1.5 is kept, while 1.6 becomes 0.6.
        r.PutFloat(kFactor, factor < 0.5f || factor > 1.5f ? 0.6f : factor);
    } else if (column <= 22) {
        const Nibble n = kNibbleOfColumn[column - 15];
        // The byte is read back so that the other column's half survives. With 0x05 stored, the
        // value 3 gives 0x35 in the high half and 0x03 in the low one. Only four bits of the value
        // count, so 18 acts as 2.
        const int old = static_cast<uint8_t>(r.str()[kNibbles + n.byte]);
        const int bits = value & 0x0F;
        r.Put8(kNibbles + n.byte, n.high ? (old & 0x0F) | (bits << 4) : (old & 0xF0) | bits);
    } else if (column <= 27) {
        r.Put8(kRatings + static_cast<size_t>(column - 23), value);
    } else if (column <= 31) {
        r.Put8(kPitchKind + static_cast<size_t>(column - 28), value);
    } else if (column <= 35) {
        r.Put8(kPitchRating + static_cast<size_t>(column - 32), value);
    } else if (column <= 46) {
        const size_t element = static_cast<size_t>(kBattingElement[column - 36]);
        r.Put16(kBattingStats + 2 * element, value);
        if (column == 40) {
            // Hits less doubles, triples and home runs, from what was stored.
            const uint32_t singles = static_cast<uint32_t>(StoredI16(r, kBattingStats + 2)) -
                                     static_cast<uint32_t>(StoredI16(r, kBattingStats + 6)) -
                                     static_cast<uint32_t>(StoredI16(r, kBattingStats + 8)) -
                                     static_cast<uint32_t>(value);
            // With 150 hits, 30 doubles, 5 triples and 20 home runs, this stores 95. The sum is
            // unsigned and cut to 16 bits, so inconsistent input wraps instead of overflowing.
            r.Put16(kBattingStats + 4, static_cast<int>(singles & 0xFFFF));
        }
    } else if (column <= 54) {
        const size_t element = static_cast<size_t>(kPitchingElement[column - 47]);
        // Column 53 is the one statistic read as a real number; the others keep the low 16 bits of
        // the integer.
        r.Put16(kPitchingStats + 2 * element,
                column == 53 ? Thirds(ReferenceReal(text)) : Low16(value));
    } else if (column >= 56 && column <= 59) {
        r.Put8(kSkinColor + static_cast<size_t>(column - 56), value);
    } else if (column == 61) {
        line->export_flag = value;
    } else if (column == 62) {
        // Multiplied as unsigned, so that a huge value wraps rather than overflows.
        const int32_t tenfold = static_cast<int32_t>(static_cast<uint32_t>(value) * 10u);
        // 45 is stored as 450, but 39 gives 390, below the limit, and becomes 500, as do zero and
        // negative values. The warning appears only when the stored position is 0.
        if (tenfold >= 400) {
            r.Put16(kStamina, tenfold);
        } else {
            r.Put16(kStamina, 500);
            if (r.str()[kPosition] == 0) {
                *console += "Warning: Defaulting Stamina : " + TextAt(r, kFirstName, 12) + " " +
                            TextAt(r, kLastName, 20) + " \n";
            }
        }
    }
    // Columns 55 and 60 are not stored.
}

// The match is exact, including letter case; -1 means that no team has this word.
int TeamIndexOf(std::string_view word) {
    for (size_t t = 0; t < kTeams.size(); ++t) {
        if (word == kTeams[t]) {
            return static_cast<int>(t);
        }
    }
    return -1;
}

// Appends the finished record to its team or to the unassigned list. Only whole records are
// appended, so a list's size divided by the record size is its player count.
void PlacePlayer(PlayerLine* line, ReferenceLeague* league) {
    Bytes& r = line->record;
    const std::string names = TextAt(r, kFirstName, 12) + " " + TextAt(r, kLastName, 20);
    const int t = TeamIndexOf(line->team_word);
    if (t < 0) {
        league->console +=
            "Error: No Team match for " + names + "  team: " + line->team_word + "\n";
        // The "No Team match" message is given whether or not there is room; a full list adds a
        // second message and drops the player.
        if (league->unassigned.size() / kPlayerRecordBytes >= kUnassignedMax) {
            league->console += "Error: Unassigned list full, player dropped: " + names +
                               "  team: " + line->team_word + "\n";
        } else {
            league->unassigned += r.str();
        }
        return;
    }
    std::string& team = league->team_players[static_cast<size_t>(t)];
    // The 26th player of a team is dropped with a message, not moved to the unassigned list.
    if (team.size() / kPlayerRecordBytes >= kTeamPlayersMax) {
        league->console += Format("Error: Team size overflow : %s     Players : %d \n",
                                  line->team_word.c_str(), kTeamPlayersMax);
        return;
    }
    // Set only for a player who gets a place on a team.
    r.Put8(kTeamIndex, t);
    team += r.str();
}

// The messages every line gets after its columns: one per column past the
// last, and the count when it is not the expected one.
void ReportFieldCount(size_t count, int expected, std::string* console) {
    for (size_t column = static_cast<size_t>(expected); column < count; ++column) {
        *console += "Unhandled field\n";
    }
    if (count != static_cast<size_t>(expected)) {
        *console += Format("Error: Mismatch in number of fields %d vs. %d\n",
                           static_cast<int>(count), expected);
    }
}

}  // namespace

ReferenceLeague EmptyReferenceLeague() {
    ReferenceLeague league;
    // Full-length zero records mean that a team without a line still compares at the right size.
    league.teams.fill(std::string(kTeamFileBytes, '\0'));
    return league;
}

void ReferenceLoadPlayers(std::string_view path, std::string_view bytes, ReferenceLeague* league) {
    league->console += "Loading " + std::string(path) + " ....\n";
    for (const std::string& text : ReferenceLines(bytes)) {
        const std::vector<std::string_view> fields = ReferenceFields(text);
        // A fresh record for each line, so that a short line inherits nothing from the one before.
        PlayerLine line;
        for (size_t column = 0; column < fields.size() && column < kLinePlayerColumns; ++column) {
            ConvertPlayerColumn(static_cast<int>(column), ReferenceFieldText(fields[column]), &line,
                                &league->console);
        }
        // Reported after the column warnings and before the placement errors. This order matters
        // because consoles are compared byte by byte.
        ReportFieldCount(fields.size(), kLinePlayerColumns, &league->console);
        if (line.export_flag != 0) {
            PlacePlayer(&line, league);
        }
    }
}

void ReferenceLoadTeams(std::string_view path, std::string_view bytes, ReferenceLeague* league) {
    league->console += "Loading " + std::string(path) + " ....\n";
    // Counts the matched lines of each team for the check at the end.
    std::array<int, kReferenceTeams> lines_of_team{};
    for (const std::string& text : ReferenceLines(bytes)) {
        const std::vector<std::string_view> fields = ReferenceFields(text);
        Bytes record(kTeamFileBytes);
        for (size_t column = 0; column < fields.size() && column < kLineTeamColumns; ++column) {
            const std::string_view field = ReferenceFieldText(fields[column]);
            // Column 3 falls into none of these branches and is not stored.
            if (column <= 2) {
                PutText(&record, column * kTeamTextWidth, kTeamTextWidth, field,
                        static_cast<int>(column), &league->console);
            } else if (column >= 4 && column <= 12) {
                record.Put8(kTeamAttributes + column - 4, ReferenceInteger(field));
            } else if (column >= 13) {
                // Columns 13 to 37 fill 25 roster entries of four bytes each, the last at
                // kRosterOffset + 96.
                record.Put32(kRosterOffset + 4 * (column - 13), ReferenceInteger(field));
            }
        }
        ReportFieldCount(fields.size(), kLineTeamColumns, &league->console);
        // The team is looked up by the stored text, which is already cut to 31 characters.
        const std::string abbreviation = TextAt(record, 0, kTeamTextWidth);
        const int t = TeamIndexOf(abbreviation);
        if (t < 0) {
            league->console += "Error: No Team match for team record: " + abbreviation + "\n";
            continue;
        }
        ++lines_of_team[static_cast<size_t>(t)];
        // When a team has several lines, the last one wins, and the check below reports their
        // number.
        league->teams[static_cast<size_t>(t)] = record.str();
    }
    for (size_t t = 0; t < kTeams.size(); ++t) {
        // Runs after all lines, so both missing teams (0) and repeated ones (2 or more) are
        // reported, in team order.
        if (lines_of_team[t] != 1) {
            league->console +=
                Format("Error:  %d team records for %s\n", lines_of_team[t], kTeams[t]);
        }
    }
}

// Leaves the console empty, so a caller comparing messages must fill it in.
ReferenceLeague LeagueInStore(const PlayerDatabase& store) {
    ReferenceLeague league = EmptyReferenceLeague();
    for (size_t t = 0; t < kTeams.size(); ++t) {
        const int count = store.team_player_count[t];
        // Players are copied as raw memory, so the comparison relies on PlayerRecord having the
        // same layout as the byte places above.
        league.team_players[t].assign(reinterpret_cast<const char*>(store.team_players[t]),
                                      static_cast<size_t>(count) * sizeof(PlayerRecord));
        const TeamRecord& team = store.teams[t];
        Bytes record(kTeamFileBytes);
        record.PutBytes(0, std::string_view(team.abbreviation, sizeof team.abbreviation))
            .PutBytes(kTeamTextWidth, std::string_view(team.text_a, sizeof team.text_a))
            .PutBytes(2 * kTeamTextWidth, std::string_view(team.text_b, sizeof team.text_b));
        // The three reserved parts follow each other from byte 96, so at moves on by the size of
        // each one.
        size_t at = 3 * kTeamTextWidth;
        record.PutBytes(at, std::string_view(reinterpret_cast<const char*>(team.reserved_a),
                                             sizeof team.reserved_a));
        at += sizeof team.reserved_a;
        record.PutBytes(at, std::string_view(reinterpret_cast<const char*>(team.reserved_b),
                                             sizeof team.reserved_b));
        at += sizeof team.reserved_b;
        record.PutBytes(at, std::string_view(reinterpret_cast<const char*>(team.reserved_c),
                                             sizeof team.reserved_c));
        for (size_t k = 0; k < std::size(team.attributes); ++k) {
            record.Put8(kTeamAttributes + k, team.attributes[k]);
        }
        for (size_t s = 0; s < std::size(team.roster); ++s) {
            record.Put32(kRosterOffset + 4 * s, team.roster[s]);
        }
        league.teams[t] = record.str();
    }
    league.unassigned.assign(reinterpret_cast<const char*>(store.unassigned_players),
                             static_cast<size_t>(store.unassigned_count) * sizeof(PlayerRecord));
    return league;
}

// Returns an empty string when the leagues are equal. Otherwise it reports one difference, looking
// at the console first, then each team's players and record, and last the unassigned players.
std::string DescribeDifference(const ReferenceLeague& expected, const ReferenceLeague& got) {
    if (expected.console != got.console) {
        size_t at = 0;
        // Also stops at the end of the shorter text, so a missing tail is reported at that length.
        while (at < expected.console.size() && at < got.console.size() &&
               expected.console[at] == got.console[at]) {
            ++at;
        }
        // Finds the start of the line holding the difference. For "ab\ncd" against "ab\nce", at is
        // 4, the newline is found at 2, and the excerpts start at 3 with "cd" and "ce".
        size_t line = expected.console.rfind('\n', at == 0 ? 0 : at - 1);
        line = line == std::string::npos ? 0 : line + 1;
        return "the console differs from byte " + std::to_string(at) + ": expected \"" +
               expected.console.substr(line, 200) + "\", got \"" + got.console.substr(line, 200) +
               "\"";
    }
    auto differ = [](const std::string& a, const std::string& b, const std::string& what) {
        if (a == b) {
            return std::string();
        }
        if (a.size() != b.size()) {
            return what + ": " + std::to_string(a.size()) + " bytes expected, " +
                   std::to_string(b.size()) + " got";
        }
        size_t at = 0;
        // Needs no bounds check: the sizes are equal and the contents are not, so a differing byte
        // must turn up.
        while (a[at] == b[at]) {
            ++at;
        }
        return what + ": byte " + std::to_string(at) + " differs";
    };
    for (size_t t = 0; t < kTeams.size(); ++t) {
        std::string problem = differ(expected.team_players[t], got.team_players[t],
                                     std::string(kTeams[t]) + " players");
        if (problem.empty()) {
            problem =
                differ(expected.teams[t], got.teams[t], std::string(kTeams[t]) + " team record");
        }
        if (!problem.empty()) {
            return problem;
        }
    }
    return differ(expected.unassigned, got.unassigned, "unassigned players");
}

}  // namespace tarnwick::test
