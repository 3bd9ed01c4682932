// Generated leagues: player and team lines from the normal range of every
// column most of the time and from every awkward corner of the conversions
// the rest of the time.
#include "generated_league.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "formats.h"
#include "lines.h"
#include "random.h"

namespace tarnwick::test {

namespace {

constexpr int kTeamSlots = static_cast<int>(kTeams.size());

int TeamIndexOf(const std::string& word) {
    for (int t = 0; t < kTeamSlots; ++t) {
        if (word == kTeams[static_cast<size_t>(t)]) {
            return t;
        }
    }
    return -1;
}

std::string Number(long long value) {
    return std::to_string(value);
}

// Text that a field can carry, sometimes longer than any record field.
std::string Text(Random& random, int longest) {
    static const char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ '\"-.\t\xE9\xFF\r";
    std::string text;
    long long length = random.Between(0, longest);
    for (long long i = 0; i < length; ++i) {
        text += kAlphabet[random.Next() % (sizeof kAlphabet - 1)];
    }
    return text;
}

std::string Real(Random& random, double lowest, double highest) {
    double value =
        lowest + (highest - lowest) * static_cast<double>(random.Next() >> 11) / 9007199254740992.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", static_cast<int>(random.Between(0, 9)), value);
    return text;
}

std::string Statistic(Random& random) {
    if (random.OneIn(10)) {
        return Number(random.Between(-70000, 70000));  // beyond 16 bits
    }
    if (random.OneIn(50)) {
        return "4294967297";
    }
    return Number(random.Between(-50, 900));
}

// One player.csv line of a generated league.  Values come from the normal
// range most of the time and from every awkward corner of the conversions
// the rest of the time.
std::string PlayerCsvLine(Random& random, const std::string& team_word, bool pitcher_heavy,
                          int* next_id) {
    static const char* const kPositions[] = {"",  "0", "1", "2", "3",  "4",   "5",
                                             "6", "7", "8", "9", "-3", "300", "x"};
    static const char* const kFactors[] = {"",    "0.5", "1.5", "1e0",       "15e-1",
                                           ".75", "abc", "0.4", "1.50000001"};
    static const char* const kThirds[] = {"1e39", "-1e39",     "",    "-0.1", "0.2",
                                          "6.1",  "12345.678", "1e4", "-1.0", "x"};
    static const char* const kStaminas[] = {"429496770",   "429496730", "",      "x",
                                            "-2147483648", "6553",      "32768", "99999999999"};
    std::vector<std::string> f(63);
    f[0] = Text(random, 24);
    f[1] = Text(random, 14);
    f[2] = random.OneIn(8) ? "" : Text(random, 10);
    f[3] = Text(random, 20);
    f[4] = random.OneIn(20) ? Number(static_cast<int32_t>(random.Next()))
                            : Number((*next_id)++ - (random.OneIn(30) ? 5 : 0));
    f[5] = team_word;
    for (int c = 6; c <= 12; ++c) {
        f[c] = random.OneIn(4) ? Number(random.Between(-300, 300)) : Number(random.Between(0, 4));
    }
    f[13] = pitcher_heavy && random.OneIn(2) ? "1" : random.Pick(kPositions);
    f[14] = random.OneIn(4) ? random.Pick(kFactors) : Real(random, 0.3, 1.7);
    for (int c = 15; c <= 22; ++c) {
        f[c] = Number(random.Between(-20, 40));
    }
    for (int c = 23; c <= 27; ++c) {
        f[c] =
            random.OneIn(6) ? Number(random.Between(-200, 300)) : Number(random.Between(45, 105));
    }
    for (int c = 28; c <= 35; ++c) {
        f[c] = Number(random.Between(-5, 110));
    }
    for (int c = 36; c <= 54; ++c) {
        f[c] = Statistic(random);
    }
    f[53] = random.OneIn(5) ? random.Pick(kThirds) : Real(random, -100.0, 11000.0);
    f[55] = Text(random, 5);
    for (int c = 56; c <= 59; ++c) {
        f[c] = Number(random.Between(0, 300));
    }
    if (random.OneIn(6)) {
        f[59] = random.OneIn(2) ? "0" : "";
    }
    f[60] = Text(random, 5);
    f[61] = random.OneIn(15) ? random.OneIn(2) ? "0" : "-1" : "1";
    long long kind = random.Between(0, 9);
    f[62] = kind < 5   ? Number(random.Between(40, 120))
            : kind < 7 ? Number(random.Between(-50, 39))
            : kind < 8 ? Number(static_cast<int32_t>(random.Next()))
                       : random.Pick(kStaminas);
    if (random.OneIn(25)) {
        f.pop_back();  // no column 62: the record keeps stamina 0
    }
    return QuotedLine(f);
}

std::string TeamCsvLine(Random& random, const std::string& abbreviation, int highest_id) {
    std::vector<std::string> f(38);
    f[0] = abbreviation;
    f[1] = Text(random, 40);
    f[2] = Text(random, 40);
    f[3] = Text(random, 20);
    for (int c = 4; c <= 12; ++c) {
        f[c] = Number(random.Between(-300, 300));
    }
    for (int c = 13; c <= 37; ++c) {
        f[c] = random.OneIn(10)   ? "0"
               : random.OneIn(20) ? Number(static_cast<int32_t>(random.Next()))
                                  : Number(random.Between(1, highest_id));
    }
    if (random.OneIn(10)) {
        f.pop_back();
    }
    return QuotedLine(f);
}

}  // namespace

// A league with teams of 0 to 27 exported players in shuffled file order,
// free agents, dropped lines, teams with too many pitchers (whose players
// the exporter does not validate), and missing, repeated and unknown team
// lines.
League GenerateLeague(uint64_t seed) {
    Random random{seed};
    League league;
    std::vector<std::string> words;
    for (int t = 0; t < kTeamSlots; ++t) {
        long long count = random.Between(0, 27);
        for (long long i = 0; i < count; ++i) {
            words.push_back(std::string(kTeams[static_cast<size_t>(t)]));
        }
    }
    static const char* const kOddWords[] = {
        "FA", "laa", "LAAX", "  LAA", "NYY x", "", "ABCDEFGHIJKLMNOPQRS"};
    for (int i = 0; i < 12; ++i) {
        words.push_back(random.Pick(kOddWords));
    }
    for (size_t i = words.size(); i > 1; --i) {
        std::swap(words[i - 1], words[random.Next() % i]);
    }
    bool pitcher_heavy[kTeamSlots];
    for (bool& heavy : pitcher_heavy) {
        heavy = random.OneIn(4);
    }
    int next_id = 1;
    for (const std::string& word : words) {
        int t = TeamIndexOf(word);
        league.players += PlayerCsvLine(random, word, t >= 0 && pitcher_heavy[t], &next_id);
    }
    for (int t = 0; t < kTeamSlots; ++t) {
        if (random.OneIn(8)) {
            continue;  // no line: no team file
        }
        league.teams += TeamCsvLine(random, std::string(kTeams[static_cast<size_t>(t)]), next_id);
        if (random.OneIn(8)) {
            league.teams +=
                TeamCsvLine(random, std::string(kTeams[static_cast<size_t>(t)]), next_id);
        }
    }
    league.teams += TeamCsvLine(random, "XYZ", next_id);
    return league;
}

}  // namespace tarnwick::test
